// The working object behind the DTM base: it owns the framework's collaborators of one DTM, keeps
// the DTM's status fields and is the only place that talks to the frame's container. The frame's
// container and communication interfaces live in the global interface table and are fetched on
// every call, so any thread of the DTM may use the container services.
#pragma once

#include "dtmframework/base/ContainerServices.h"
#include "dtmframework/base/DTMBaseAccess.h"
#include "dtmframework/base/DTMBaseCallback.h"
#include "dtmframework/base/DTMBaseCollaborators.h"
#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/base/DTMStateMachine.h"
#include "dtmframework/base/FdtInterfaceAccess.h"
#include "dtmframework/base/InternalPersistenceAdapter.h"
#include "dtmframework/base/LinkedDTMListImpl.h"
#include "dtmframework/base/OnlineStateObserver.h"
#include "dtmframework/base/UIManager.h"
#include "dtmframework/documents/DTMParameterDocumentImpl.h"
#include "dtmframework/documents/DeviceType.h"
#include "dtmframework/documents/FdtVersionExtender.h"
#include "dtmframework/documents/FunctionManagerImpl.h"
#include "dtmframework/documents/PersistenceManager.h"
#include "dtmframework/documents/UserInfo.h"
#include "dtmframework/foundation/CriticalSection.h"
#include "dtmframework/foundation/Logger.h"
#include "platform/win32/Module.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class CDTMBaseImpl : public IDTMNotification,
                     public IContainerServices,
                     public IFdtInterfaceAccess,
                     public IDTMStatus,
                     public IDTMBaseAccess {
public:
    // Builds the members in their fixed order; a failing creation passes on.
    explicit CDTMBaseImpl(IDTMBaseFactory& factory);
    CDTMBaseImpl(const CDTMBaseImpl&) = delete;
    CDTMBaseImpl& operator=(const CDTMBaseImpl&) = delete;
    ~CDTMBaseImpl() override;

    // Keeps the callback, the customization, the channel administration of the DTM object and
    // the decoupler, makes sure the satellite server is registered, creates the channel
    // collection and starts the collaborators, in that order. Raises the failure of a step after
    // undoing the steps before it; the instance counts as initialised only on success.
    void Initialize(IDTMBaseCallback* callback, IDTMBaseCustomization* customization, HMODULE module,
                    IMessageDecoupler* decoupler, IChannelAdministration* channels);
    // Stops the online state observer, forgets the frame, removes the state observers, gives
    // back this instance's count (the last one of the process releases the XML schema cache and
    // the language texts) and releases the channel collection. Imbalances are warnings.
    void Terminate();
    // Registers the satellite server when its channel dictionary class cannot be created: its
    // library is loaded from the platform's library folder or the folder of module, and from
    // nowhere else. Nothing for a null module; 534 when the registration was needed and failed.
    void SelfRegistration(HMODULE module);
    // A new channel dictionary of the satellite server (created, run and asked for its
    // collection interface); null when the class cannot be created.
    static CComPtr<IChannelCollection> CreateChannelDictionary();
    // The DTM's channel of the name (one reference for the caller); 582 when there is none,
    // E_POINTER as a COM error without a channel collection.
    CComPtr<IFdtChannel> FindChannelByName(const _bstr_t& channelName);
    CFunctionManagerImpl& GetFunctionManager() { return m_functionManager; }

    CUIManager& GetUIManager() { return *m_pUIManager; }
    CDTMParameterDocumentImpl& GetParameterDocument() { return m_parameterDocument; }
    CDTMStateMachine& GetStateMachine() { return m_stateMachine; }
    CUserInfo& GetUserInfo() { return m_userInfo; }
    CLinkedDTMList& GetLinkedDTMList() { return m_linkedDTMList; }
    // The current extender; it stays alive while the caller holds it, also across SetFdtVersion.
    std::shared_ptr<CFdtVersionExtenderBase> GetVersionExtender();

    void SetSystemTag(const _bstr_t& systemTag);
    void SetDTMInformation(const _bstr_t& information);
    void SetContainer(IFdtContainer* container);
    void SetFdtCommunication(IFdtCommunication* communication);
    _bstr_t GetXmlSchemaPath();
    CComPtr<IChannelCollection> GetChannelCollection();
    void AddChannel(const _bstr_t& name, IUnknown* channel);
    LONG GetChannelCount();
    HRESULT GetChannel(LONG index, IFdtChannel** channel);
    // Loads the frame's user information; a refused document raises and changes nothing.
    void SetUserInfo(const _bstr_t& xml);
    void SetDeviceType(CDeviceType* deviceType);
    void SetFdtVersion(LONG version);
    void SetCurrentLanguage(const _bstr_t& languageId);
    // Which data-set events go to the customization callback (none after construction).
    void EnableDataSetEvent(LONG eventCode, bool enabled);

    // Process-wide counters: initialised DTM bases and DTMs obtained by system tag not given back.
    static LONG GetInitializationCount();
    static LONG GetObtainedDTMCount();

    // IDTMNotification
    void SignalParameterChanged() override;
    bool SignalSaveRequest() override;
    void SignalFunctionChanged() override;
    void SignalFunctionFinished(const _bstr_t& invokeId, bool success) override;
    void SingalApplicationClosed(const _bstr_t& invokeId) override;
    void SignalPreparedToRelease() override;
    void SignalScanResponse(const _bstr_t& invokeId, const _bstr_t& response) override;
    void SignalError(const _bstr_t& message) override;
    void SignalOnlineStateChanged(bool online) override;
    void SignalPreparedToReleaseCommunication() override;
    void SignalProgress(const _bstr_t& title, SHORT percentage, bool show) override;
    void SignalUploadFinished(const _bstr_t& invokeId, bool success) override;
    void SignalDownloadFinished(const _bstr_t& invokeId, bool success) override;
    void SignalPrint(LONG functionId, bool checkPrintable) override;
    bool SignalAuditTrailTransaction(bool start) override;
    void SignalAuditTrailEvent(const _bstr_t& document) override;
    void SignalExplorerRequest1(const _bstr_t& first, const _bstr_t& second) override;
    void SignalExplorerRequest4(const _bstr_t& first, const _bstr_t& second) override;
    void SignalExplorerRequest3(const _bstr_t& first, const _bstr_t& second) override;

    // IContainerServices
    bool OpenActiveXRequest(const _bstr_t& functionCall) override;
    bool CloseActiveXRequest(const _bstr_t& invokeId, bool decoupled) override;
    bool LockDataSet() override;
    bool UnlockDataSet() override;
    void GetDTMForSystemTag(CComPtr<IDtm>& result, const _bstr_t& systemTag) override;
    bool ReleaseDTMForSystemTag(const _bstr_t& systemTag) override;
    bool IsProtocolRequired(const _bstr_t& systemTag, const _bstr_t& protocolId) override;
    void GetLinkedDTMs(const _bstr_t& systemTag, const _bstr_t& channelPath, std::vector<_bstr_t>& tags) override;
    void UserDialog(_bstr_t& answer, const _bstr_t& userMessage) override;
    CComPtr<IFdtContainer> GetFdtContainer() override;
    void GetChildren(const _bstr_t& channelName, std::vector<_bstr_t>& tags) override;
    void DeleteChild(const _bstr_t& channelName, const _bstr_t& child) override;
    _bstr_t CreateChild(const _bstr_t& channelName, const _bstr_t& childDescription) override;
    LONG ShowUserMessage(const _bstr_t& userMessage) override;

    // IFdtInterfaceAccess
    CComPtr<IFdtCommunication> GetFdtCommunication() override;
    CComPtr<IDtmEvents> GetDtmEvents() override;
    CComPtr<IDtmEvents2> GetDtmEvents2() override;
    CComPtr<IDtmScanEvents> GetDtmScanEvents() override;
    CComPtr<IDtmAuditTrailEvents> GetDtmAuditTrailEvents() override;

    // IDTMStatus
    void SetState(DtmState state, bool force, const _bstr_t& changeText) override;
    void SetDataSetState(LONG dataSetState) override;
    void SetIsCommunicating(CommunicationActivity mode) override;
    void SetIsCommunicating(bool communicating) override;
    DtmState GetState() override;
    LONG GetDataSetState() override;
    void VerifyCondition(FdtCondition condition) override;
    void VerifyCondition(DtmTrigger call) override;
    bool IsBusy() override;
    void SetBusy(bool busy) override;
    _bstr_t GetTag() override;
    _bstr_t GetSystemTag() override;
    _bstr_t GetVersionInfo() override;
    bool IsPrivateDialogEnabled() override;
    void CanOpenPrivateDialog(bool enabled) override;
    LONG GetFdtVersion() override;
    _bstr_t GetStatusText() override;
    void SetStatusText(const _bstr_t& text) override;
    void SetIsModifiedInDevice(bool modified) override;
    bool GetIsModifiedInDevice() override;
    _bstr_t GetCurrentLanguage() override;

    // IDTMBaseAccess, for the DTM's parameter document.
    IDTMStatus* GetStatus() override { return this; }
    IDTMBaseCallback* GetCallback() override { return m_pCallback; }
    CPersistenceManager* GetPersistenceManager() override { return &m_persistenceManager; }
    CDeviceType* GetDeviceType() override { return &m_deviceType; }
    IChannelAdministration* GetChannelAdministration() override { return m_pChannelAdministration; }

private:
    template <class I> CComPtr<I> QueryContainer();
    void Log(LogLevel level, const _bstr_t& location, const _bstr_t& message, const _bstr_t& details = L"");
    void RaiseDataSetEvent(LONG eventCode);
    void NotifyStatus(const wchar_t* attribute, const _bstr_t& value);
    // Stores a field of the status lock; true when the value changed.
    template <class T> bool StoreGuarded(T& field, T value);
    // Events to the frame: one record for a failed frame call, one for anything caught.
    void LogFailedCall(const wchar_t* operation, int line, const wchar_t* frameMethod, HRESULT hr);
    void LogCaught(int line);
    template <class I, class Call>
    void CallFrame(const CComPtr<I>& target, const wchar_t* operation, int line, const wchar_t* frameMethod,
                   Call&& call);
    // The common form of the IDtmEvents events, inside the catch ladder.
    template <class Call>
    void RaiseDtmEvent(const wchar_t* operation, int line, const wchar_t* frameMethod, Call&& call);
    void FinishTransfer(bool success);
    void ExplorerRequest(HRESULT (IExplorerContainer::*request)(BSTR, BSTR), const _bstr_t& first,
                         const _bstr_t& second, int line);

    IDTMBaseFactory& m_factory;
    CPersistenceManager m_persistenceManager;
    CInternalPersistenceAdapter m_persistenceAdapter;
    CDeviceType m_deviceType;
    CDTMParameterDocumentImpl m_parameterDocument;
    CDTMStateMachine m_stateMachine;
    _bstr_t m_systemTag;
    _bstr_t m_dtmInformation;
    std::unique_ptr<CUIManager> m_pUIManager;
    CUserInfo m_userInfo;
    CComPtr<IChannelCollection> m_spChannelCollection;
    _bstr_t m_xmlSchemaPath;
    _bstr_t m_statusText;
    _bstr_t m_language;
    Threading::CCriticalSection m_statusLock;

    // Guards the texts above, the extender pointer and the enabled events.
    std::mutex m_fieldLock;
    std::atomic<bool> m_bPrivateDialogEnabled{false};
    std::atomic<bool> m_bBusy{false};
    std::atomic<DWORD> m_containerCookie{0};
    std::atomic<DWORD> m_communicationCookie{0};
    IDTMBaseCallback* m_pCallback = nullptr;
    IDTMBaseCustomization* m_pCustomization = nullptr;
    LONG m_dataSetState = 0;
    std::atomic<bool> m_bCommunicating{false};
    std::shared_ptr<CFdtVersionExtenderBase> m_pVersionExtender;
    bool m_bModifiedInDevice = false;
    IMessageDecoupler* m_pMessageDecoupler = nullptr;
    IChannelAdministration* m_pChannelAdministration = nullptr;
    std::vector<_bstr_t> m_channelNames;
    std::atomic<DWORD> m_lastActivityTick{0};
    bool m_bInitialized = false;
    std::set<LONG> m_enabledDataSetEvents;

    // Life cycle: the DTM's functions and the reporter of the online state.
    CFunctionManagerImpl m_functionManager;
    COnlineStateObserver m_onlineStateObserver;

    // The DTM's linked child DTMs, bound to these container services by Initialize.
    CLinkedDTMListImpl m_linkedDTMList;
};
