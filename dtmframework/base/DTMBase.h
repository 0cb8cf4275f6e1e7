// The framework's base of the DTM business object: one handler per incoming FDT call, named
// after the call with a leading underscore. Every handler writes an entry record, checks its out
// pointers (E_POINTER), asks the state machine whether the call may run and ends any failure in
// the catch ladder, answering S_OK with VARIANT_FALSE (the IPersistStreamInit calls: E_FAIL).
// The decisions that belong to the device go to the IDTMBaseCallback operations, whose defaults
// are here.
#pragma once

#include "dtmframework/base/DTMBaseImpl.h"
#include "dtmframework/communication/ChannelHandler.h"
#include "dtmframework/documents/FunctionManager.h"

#include <memory>

class CDTMBase : public IDTMNotification,
                 public IContainerServices,
                 public IDTMStatus,
                 public IDTMBaseCallback,
                 public IFdtInterfaceAccess,
                 public IChannelAdministration,
                 public IDecoupledMessages,
                 public IDTMBaseCustomization {
public:
    // How _PrepareToRelease announces the end.
    enum PreparedToReleaseStrategy : LONG { ReleaseDirectly = 0, ReleaseDecoupled = 1, ReleaseThread = 2 };

    // The factory makes the UI collaborators of the implementation object; it must outlive the object.
    explicit CDTMBase(IDTMBaseFactory& factory);
    CDTMBase(const CDTMBase&) = delete;
    CDTMBase& operator=(const CDTMBase&) = delete;
    ~CDTMBase() override;

    // IDTMNotification, forwarded.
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

    // With an outer object the release runs through the message decoupler (strategy 1).
    virtual bool Initialize(HMODULE module, IUnknown* outer);
    // Strategy 2: the release thread.
    virtual bool Initialize(HMODULE module);
    virtual void CreateMessageDecoupler();
    virtual void Terminate();
    virtual void SetFdtVersion(LONG version);
    virtual _bstr_t GetDeviceDescription();
    virtual void LoadFrameSchemas();
    virtual void PublishBeforeRelease();
    virtual void RunPreparedToReleaseStrategyThread();
    virtual void PostDecoupledMessage();

    CUIManager* GetUIManager();
    CDTMParameterDocumentImpl* GetParameterDocument();
    CPersistenceManager* GetPersistenceManager();
    CDTMStateMachine* GetStateMachine();
    CDeviceType* GetDeviceType();
    CUserInfo* GetUserInfo();
    CDTMBaseImpl* GetImpl() { return m_pImpl.get(); }
    LONG GetReleaseStrategy() const { return m_nReleaseStrategy; }

    // IDtm
    HRESULT _Environment(BSTR systemTag, IFdtContainer* container, VARIANT_BOOL* result);
    HRESULT _InitNew(BSTR deviceType, VARIANT_BOOL* result);
    HRESULT _Config(BSTR userInformation, VARIANT_BOOL* result);
    HRESULT _SetCommunication(IFdtCommunication* communication, VARIANT_BOOL* result);
    HRESULT _PrepareToReleaseCommunication(VARIANT_BOOL* result);
    HRESULT _ReleaseCommunication(VARIANT_BOOL* result);
    HRESULT _PrepareToDelete(VARIANT_BOOL* result);
    HRESULT _PrepareToRelease(VARIANT_BOOL* result);

    // IPersistStreamInit
    HRESULT _GetClassID(CLSID* classId);
    HRESULT _IsDirty();
    HRESULT _Load(IStream* stream);
    HRESULT _Save(IStream* stream, BOOL clearDirty);
    HRESULT _GetSizeMax(ULARGE_INTEGER* size);
    HRESULT _InitNew();

    // IDtmParameter
    HRESULT _GetParameters(BSTR parameterPath, BSTR* parameters);
    HRESULT _SetParameters(BSTR parameterPath, BSTR parameters, VARIANT_BOOL* result);

    // IFdtEvents
    HRESULT _OnChildParameterChanged(BSTR text);
    HRESULT _OnParameterChanged(BSTR systemTag, BSTR parameters);
    HRESULT _OnLockDataSet(BSTR systemTag, BSTR invokeId);
    HRESULT _OnUnlockDataSet(BSTR systemTag, BSTR invokeId, VARIANT_BOOL* result);

    // IDtmInformation, IDtmInformation2
    HRESULT _GetInformation(BSTR* information);
    HRESULT _GetDeviceIdentificationInformation(BSTR deviceType, BSTR protocolId, BSTR* information);

    _bstr_t BuildDTMInformation();
    bool ExistsInSchemaFolder(const _bstr_t& name);
    void LockPublishUnlockSequence();
    void ReleaseOuterObject();

    // IContainerServices, forwarded.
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

    // IDTMStatus, forwarded; GetTag and GetVersionInfo answer through the callbacks.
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

    // IFdtInterfaceAccess, forwarded.
    CComPtr<IFdtCommunication> GetFdtCommunication() override;
    CComPtr<IDtmEvents> GetDtmEvents() override;
    CComPtr<IDtmEvents2> GetDtmEvents2() override;
    CComPtr<IDtmScanEvents> GetDtmScanEvents() override;
    CComPtr<IDtmAuditTrailEvents> GetDtmAuditTrailEvents() override;

    // IChannelAdministration, forwarded.
    LONG GetChannelCount() override;
    HRESULT GetChannel(LONG index, IFdtChannel** channel) override;
    void AddChannel(const _bstr_t& name, IUnknown* channel) override;
    CComPtr<IChannelCollection> GetChannelCollection() override;
    // A channel object of this DTM (CChannel) with this base as its owner. The channel calls no
    // handlers here: any callback object given is refused (551).
    void CreateChannel(CComPtr<IUnknown>& channel, LONG channelType, IChannelAdministration* owner, IUnknown* callback1,
                       IUnknown* callback2, IUnknown* callback3) override;

    // IDecoupledMessages
    void OnDecoupledMessage(UINT message, WPARAM first, LPARAM second) override;
    void AsynchronousReleaseDTM() override;

    // The DTM's functions; null (the function calls then fail with 528) before Initialize and
    // after Terminate.
    virtual CFunctionManager* GetFunctionManager() { return m_pImpl ? &m_pImpl->GetFunctionManager() : nullptr; }

    // IDtm, IDtmActiveXInformation, IDtmChannel: language, functions, controls and channels.
    HRESULT _SetLanguage(LONG languageId, VARIANT_BOOL* result);
    HRESULT _GetFunctions(BSTR operationState, BSTR* functions);
    HRESULT _InvokeFunctionRequest(BSTR invokeId, BSTR functionCall, VARIANT_BOOL* result);
    HRESULT _PrivateDialogEnabled(VARIANT_BOOL enabled, VARIANT_BOOL* result);
    HRESULT _GetActiveXGuid(BSTR functionCall, BSTR* guid);
    HRESULT _GetActiveXProgId(BSTR functionCall, BSTR* progId);
    HRESULT _GetChannels(IChannelCollection** channels);

    // IDTMBaseServices: the satellite calls of the DTM's own controls, served in every state.
    HRESULT _CloseRequest(BSTR invokeId);
    HRESULT _GetLanguageText(BSTR key, BSTR* text);
    HRESULT _LockDataSet(VARIANT_BOOL* result);
    HRESULT _UnlockDataSet(VARIANT_BOOL* result);
    HRESULT _GetVersionInfo(BSTR* versionInformation);
    HRESULT _GetDTMInfo(BSTR* dtmInfo);
    HRESULT _GetItem(BSTR name, VARIANT* value);
    HRESULT _SetItem(BSTR name, VARIANT value, VARIANT_BOOL* result);
    HRESULT _RegisterActiveXControl(BSTR progId, BSTR invokeId, IDtmActiveXControl* control, VARIANT_BOOL lockRequest,
                                    VARIANT_BOOL* result);
    HRESULT _UnregisterActiveXControl(BSTR invokeId, VARIANT_BOOL unlockRequest, VARIANT_BOOL* result);

    // IDTMBaseCustomization: the framework's channel dictionary; 534 when it cannot be created.
    CComPtr<IChannelCollection> OnCreateChannelCollection() override;

    // Whether the text is a GUID in its 8-4-4-4-12 form, with or without braces.
    static bool IsGuidText(const _bstr_t& text);

protected:
    // Starts the release thread with the data block; false when no thread was started.
    virtual bool StartReleaseThread(unsigned (*procedure)(void*), void* data);

private:
    struct PreparedToReleaseThreadData;
    static unsigned PreparedToReleaseThreadProc(void* data);

    bool InitializeImpl(HMODULE module);
    // The implementation object for a handler; after termination it raises the handler's refusal.
    CDTMBaseImpl& Impl(DtmTrigger trigger);
    void Verify(DtmTrigger trigger);
    void EntryRecord(const wchar_t* method, int line, const _bstr_t& message = L"");
    void Record(LogLevel level, const _bstr_t& location, const _bstr_t& message, const _bstr_t& details);
    void LogCaught(int line);
    void ReturnedDocumentCheck(_bstr_t& document, void (CXMLTagFilterBase::*filter)(_bstr_t&), const _bstr_t& location);
    void SignalFrameworkError(const _bstr_t& location, WORD code);
    template <class Body> HRESULT RunBoolHandler(const wchar_t* method, int line, VARIANT_BOOL* result, Body&& body);
    template <class Body> HRESULT RunPersistHandler(const wchar_t* method, int line, HRESULT failure, Body&& body);

    IDTMBaseFactory& m_factory;
    std::unique_ptr<CDTMBaseImpl> m_pImpl;
    // The DTM's own COM identity given to Initialize, not counted: a counted reference from the
    // start would keep the object alive for ever when the frame releases it without
    // PrepareToRelease. m_spOuter counts it only while the decoupled release is under way.
    IUnknown* m_pOuter = nullptr;
    CComPtr<IUnknown> m_spOuter;
    LONG m_nReleaseStrategy = ReleaseDirectly;
    std::unique_ptr<IMessageDecoupler> m_pMessageDecoupler;
    // Set once PrepareToRelease has succeeded: every later call is refused.
    bool m_bReleased = false;
    // What the channels of this DTM ask of it; made with the first channel.
    std::unique_ptr<IChannelOwner> m_pChannelOwner;
};

template <class Body>
inline HRESULT CDTMBase::RunBoolHandler(const wchar_t* method, int line, VARIANT_BOOL* result, Body&& body)
{
    EntryRecord(method, line);
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    try {
        if (body())
            *result = VARIANT_TRUE;
    } catch (...) {
        LogCaught(__LINE__);
    }
    return S_OK;
}
