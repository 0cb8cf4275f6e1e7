// The device-specific DTM object: the framework's DTM base with the device's answers to the base's
// callbacks, the observer of the life-cycle state and of the tag parameter, the owner of the device
// model, and the holder of the DTM's settings.
#pragma once

#include "DeviceModel/parameters/ParameterObserver.h"
#include "dtmcore/DtmSpecific/devicemodel/ZelkPeltoDeviceModel.h"
#include "dtmframework/HART/HartAccessSynchron.h"
#include "dtmframework/HART/SlaveAddressInfo.h"
#include "dtmframework/base/DTMBase.h"
#include "dtmframework/base/StateTracker.h"
#include "dtmframework/communication/CommunicationProviderEx.h"
#include "dtmframework/foundation/CriticalSection.h"
#include "dtmframework/foundation/Event.h"
#include "dtmframework/foundation/StringObject.h"
#include "platform/fdt/DtmInterfaces.h"

#include <array>
#include <memory>

class CDTMCoreImpl : public CDTMBase, public IStateObserver, public IParameterObserver {
public:
    // Builds the members only: neither files nor the frame are touched.
    CDTMCoreImpl();
    CDTMCoreImpl(const CDTMCoreImpl&) = delete;
    CDTMCoreImpl& operator=(const CDTMCoreImpl&) = delete;
    ~CDTMCoreImpl() override;

    // The final construction step of the COM object: the module folder, the settings and the
    // base's initialisation (without message decoupler). False makes the creation fail.
    virtual bool LoadDTMInformation(HMODULE module, IDtm* outer);
    // Reads ".\XML\DTMSettings.xml" beside the library into the settings members.
    void ReadDTMSettings();

    // IDTMBaseCallback
    void Callback_LogConfiguration() override;
    void Callback_GetClassID(GUID* classId) override;
    _bstr_t Callback_GetTag() override;

    // IStateObserver
    void OnStateChanged(DtmState previous, DtmState current, const _bstr_t& text) override;
    // IParameterObserver
    void ParameterUpdated(LONG parameterId, LONG dataSetId) override;
    void ParameterChanged(LONG parameterId, LONG dataSetId) override;

    // IDtmDocumentation
    HRESULT _GetDocumentation(BSTR functionCall, BSTR* documentation);
    // IDtmOnlineParameter
    HRESULT CancelAction(BSTR invokeId, VARIANT_BOOL* result);
    HRESULT DownloadRequest(BSTR invokeId, BSTR parameterPath, VARIANT_BOOL* result);
    HRESULT UploadRequest(BSTR invokeId, BSTR parameterPath, VARIANT_BOOL* result);

    // IZelkParameterAccess
    HRESULT GetLayoutDescription(BSTR progId, LONG uiKind, BSTR* layout);
    HRESULT GetViewData(BSTR progId, LONG uiKind, LONG viewId, BSTR* viewData);
    HRESULT GetViewDataForControls(LONG uiKind, LONG option, BSTR controls, BSTR* viewData);
    HRESULT GetParameterDescription(LONG uiKind, LONG reserved, LONG parameterId, LONG controlKind, BSTR* controlData);
    HRESULT SetEngineeringValue(LONG uiKind, LONG parameterId, BSTR value, BSTR* errorText);
    HRESULT RequestParameterRead(LONG uiKind, BSTR control, LONG parameterId, VARIANT_BOOL front, VARIANT_BOOL* posted);
    HRESULT RequestApplyData(LONG uiKind, BSTR applyData, LONG parameterId, BSTR value, VARIANT_BOOL front,
                             VARIANT_BOOL* posted);
    HRESULT CancelParameterReads(BSTR control, VARIANT_BOOL all, VARIANT_BOOL* done);
    HRESULT CancelApplyData(BSTR applyData, VARIANT_BOOL all, VARIANT_BOOL* done);
    HRESULT _ManageEditSession(LONG uiKind, LONG operation, BSTR text, VARIANT_BOOL* result);
    HRESULT GetDataSourceOfFunction(BSTR functionCall, LONG* dataSource);
    HRESULT GetMenuLayoutDescription(BSTR progId, LONG uiKind, LONG viewId, BSTR* layout);
    HRESULT ParameterExists(LONG uiKind, LONG parameterId, VARIANT_BOOL* exists);

    // IZelkMethodInteraction
    HRESULT ExecuteMethodRequest(BSTR control, BSTR methodName, VARIANT_BOOL* posted);
    HRESULT AbortMethod(LONG reserved, VARIANT_BOOL* aborted);
    HRESULT SetMethodResponse(BSTR response, VARIANT_BOOL* accepted);
    // IZelkUserInteraction
    HRESULT ShowMessage(LONG type, BSTR title, BSTR text);
    HRESULT AskUser(LONG type, BSTR title, BSTR text, LONG buttons, LONG defaultButton, LONG* answer);
    // IObserveUIAccess
    HRESULT GetPVChartParameters(BSTR* parameters);

    // Whether the packed-ASCII set of a tag allows the character.
    bool IsTagCharacterAllowed(wchar_t character) const;

    // Framework callbacks of the device type, the communication, the parameter document and the functions.
    void Callback_DeviceTypeSet(CDeviceType* deviceType) override;
    bool Callback_SetCommunication() override;
    bool Callback_PrepareToReleaseCommunication(bool& eventFollowsLater) override;
    bool Callback_PrepareToRelease() override;
    bool Callback_ExecuteFunction(LONG functionId, const _bstr_t& invokeId, const _bstr_t& text,
                                  bool& handled) override;
    void Callback_FillParameterDocument(CDTMParameterDocument* document) override;
    bool Callback_SetParameterDocument(CDTMParameterDocument* document) override;
    void Callback_DataSetEvent(LONG eventCode) override;
    void Callback_GetFunctionInfo(IXMLDOMDocument2* functions, LONG operationPhase) override;

    // Items and language.
    void Callback_GetItem(const _bstr_t& name, VARIANT* value) override;
    bool Callback_SetItem(const _bstr_t& name, const VARIANT& value) override;
    void Callback_SetLanguage(const _bstr_t& languageId) override;
    // The language id to use for the LCID: itself, its primary language or "9".
    _bstr_t FindLanguage(const _bstr_t& languageFile, const _bstr_t& lcid, bool& found);
    // The help window of the help file at the context id, or null.
    virtual HWND ShowHtmlHelpContext(const _bstr_t& helpFile, LONG contextId);

    // Device model set-up and the small device-model operations.
    void InitializeDeviceModel(CDeviceType* deviceType);
    void RegisterFunctions();
    void LinkSlaveAddressWithDeviceModel();
    void DeleteDeviceModel();
    void CommitEditBuffer(LONG uiKind);
    bool RevertEditBuffer(LONG uiKind);
    void ResetReadOptimizer();
    static bool IsOnlineUIKind(LONG uiKind);
    // The data set behind a control's UI kind: 1 offline (1), every other kind online (2).
    static LONG UIKindToDataSource(LONG uiKind);

protected:
    // Joints to the worker queue: start the worker when it does not run (true when it runs), post
    // a request of the type with an empty invoke id at the back of the queue (true when queued).
    virtual bool StartWorker();
    virtual bool PostWorkerRequestBack(LONG requestType);
    // Removes every queued request and stops the worker, pumping window messages while it waits.
    virtual void StopWorkerFlushed();
    // Starts the shut-down thread; true when it runs.
    virtual bool StartShutdownThread();
    // Applies tag, bus information and exported variables of the document; answers whether they changed.
    bool ApplyParameterDocument(CDTMParameterDocument* document);
    // The device model's data set, or null without device model.
    IVirtualMemory* DataSet(LONG dataSetId);

    CStringObject m_tag;
    CCommunicationProviderEx m_communicationProvider;
    DWORD m_maxWorkerQueueItems = 20;
    std::unique_ptr<CZelkPeltoDeviceModel> m_pDeviceModel;
    _bstr_t m_uploadInvokeId{L""};
    _bstr_t m_downloadInvokeId{L""};
    LONG m_identityCheckState = 0;
    _bstr_t m_moduleFolder{L""};
    _bstr_t m_logFilename{L""};
    _bstr_t m_logLevel{L""};
    _bstr_t m_logTruncate{L""};
    _bstr_t m_logAppBaseRelativePath{L"Tavrik\\DTMlogging"};
    _bstr_t m_logMaxSizeInBytes{L""};
    _bstr_t m_logNumberOfMaxLogFiles{L""};
    bool m_dispatchMessageOnWaitForResponse = false;
    _bstr_t m_deviceTypeName{L""};
    DWORD m_cyclicTimeInterval = 10000;
    DWORD m_cyclicDashboardTimeInterval = 5000;
    Threading::CEvent m_documentationDone{false, false};
    _bstr_t m_documentationRequest{L""};
    _bstr_t m_documentationResult{L""};
    bool m_shuttingDown = false;
    bool m_editSessionRunning = false;
    Threading::CCriticalSection m_editLock;
    bool m_abortLinearisationWrite = false;
    CSlaveAddressInfo m_slaveAddressInfo;
    CHartAccessSynchron m_hartAccess;
    std::unique_ptr<std::array<BYTE, 128>> m_packedAsciiTable;
    _bstr_t m_lastNavigationStatus{L""};
    bool m_uiMethodRunning = false;
    bool m_dashboardRequestPending = false;
    bool m_linearisationReadPending = false;
    bool m_printDataSet = false;
};
