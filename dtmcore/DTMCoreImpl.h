// The device-specific DTM object: the framework's DTM base with the device's answers to the base's
// callbacks, the observer of the life-cycle state and of the tag parameter, the owner of the device
// model, and the holder of the DTM's settings.
#pragma once

#include "DeviceModel/BrandingManager.h"
#include "DeviceModel/parameters/ParameterObserver.h"
#include "dtmcore/CommandRequest.h"
#include "dtmcore/DtmSpecific/devicemodel/ZelkPeltoDeviceModel.h"
#include "dtmcore/DtmSpecific/pvchart/PVChartDataPreparator.h"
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
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class CDTMCoreImpl : public CDTMBase, public IStateObserver, public IParameterObserver {
public:
    // Age up to which values read from the device count as current: usually, and while the online
    // data are made consistent before online work.
    static constexpr DWORD kValueAgeLimitSeconds = 10;
    static constexpr DWORD kPreparationValueAgeLimitSeconds = 240;
    // How often a release that waits for the worker aborts a consistency upload (milliseconds).
    static constexpr DWORD kReleaseAbortInterval = 100;

    // Builds the members only: neither files nor the frame are touched.
    CDTMCoreImpl();
    CDTMCoreImpl(const CDTMCoreImpl&) = delete;
    CDTMCoreImpl& operator=(const CDTMCoreImpl&) = delete;
    ~CDTMCoreImpl() override;
    // The last release and the release thread's start: the worker and the shut-down end first
    // (serving this thread's apartment meanwhile, which their calls into the frame may need), then
    // the base ends. On a frame's thread the threads are only told to end: while one of them still
    // runs the base stays, for the end of the DTM on a thread of its own (CDTMCore::End).
    void Terminate() override;

    // The final construction step of the COM object: the module folder, the settings and the
    // base's initialisation (without message decoupler). False makes the creation fail.
    virtual bool LoadDTMInformation(HMODULE module, IDtm* outer);
    // Reads ".\XML\DTMSettings.xml" beside the library into the settings members.
    void ReadDTMSettings();
    // The factory access codes and the configuration-reset codes of the device methods.
    void ReadMethodSettings(IXMLDOMDocument2* document);

    // IDTMBaseCallback
    void Callback_LogConfiguration() override;
    void Callback_GetClassID(GUID* classId) override;
    _bstr_t Callback_GetTag() override;
    bool Callback_IsDeviceTypeSupported(CDeviceType* deviceType) override;
    void Callback_FillDeviceTypes(CDTMInformationDocument* document) override;
    _bstr_t Callback_GetDeviceIdentificationInformation(CDeviceType* deviceType, const _bstr_t& protocolId) override;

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
    HRESULT GetParameterDescription(LONG uiKind, LONG reserved, LONG parameterId, LONG* controlKind, BSTR* controlData);
    HRESULT SetEngineeringValue(LONG uiKind, LONG parameterId, BSTR value, BSTR* errorText);
    // The text that refuses a control's value of the parameter because its handling does not let
    // the user write it (read only, none); empty when the value may be set.
    _bstr_t HandlingRefusal(LONG dataSetId, LONG parameterId);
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

    // Worker queue: starting the worker thread, posting requests and their dispatch on the worker.
    // Starts the worker thread when it does not run; true when it runs.
    virtual bool StartWorker();
    bool IsWorkerRunning();
    // Posts a request of the type with an empty invoke id at the back; true when it was queued.
    virtual bool PostWorkerRequestBack(LONG requestType);
    // Removes every queued request and stops the worker, pumping window messages while it waits.
    virtual void StopWorkerFlushed();
    // Append or insert a request; false (the request stays the caller's) while the worker does not
    // run or while the queue already holds m_maxWorkerQueueItems requests.
    bool PostRequest(CommandRequest* request);
    bool PostRequestFirst(CommandRequest* request);
    // The post of both under the queue limit.
    bool PostWithinLimit(CommandRequest* request, bool front);
    // The queue's callback on the worker thread.
    void ProcessCommandRequest(CommandRequest* request);
    // One HART read (kind 1) or write (kind 2) command on the calling thread, its reply taken into
    // the online data set whichever data set is active; any other kind does nothing. A failure of
    // the command reaches the caller.
    void ExecuteCommandSynchron(LONG kind, LONG commandNumber, LONG transactionNumber);
    // Puts a run of the device method at the front of the worker queue; the method layer runs it
    // on the worker for the control of the UI id. False when the worker does not take it.
    bool PostMethodCall(LONG methodId, const _bstr_t& uiId);
    // Ends every wait of a running device method for the user, so that the method ends and frees
    // the worker: the DTM shuts down.
    void EndMethodWaits();
    // Aborts a running device method as the controls' abort does and ends its waits.
    void AbortRunningMethod();
    // Aborts a running consistency upload of the online data set: it stops after its current
    // exchange.
    void AbortConsistencyUpload();
    // The release's end of the worker: the queued requests the predicate matches are dropped, a
    // running method and a running consistency upload are aborted (the upload again while the
    // worker is awaited, and no new upload starts) and the worker is joined within the release's
    // time limit. False, logged, when the worker still runs after it: the worker keeps the core
    // (see WorkerOutlivedRelease). On a frame's thread, and while the worker waits for the caller,
    // only an idle worker is joined; a busy one is told to end after its request: false, not
    // logged.
    bool StopWorkerForRelease(const Threading::CPredicateBase<CommandRequest>& flush);
    // Whether a release gave up waiting for the worker: the core must then stay.
    bool WorkerOutlivedRelease() const { return m_workerOutlivedRelease.load(); }
    void SetReleaseWorkerWait(DWORD milliseconds) { m_releaseWorkerWait = milliseconds; }
    // Whether the caller is a thread of this DTM that its end joins: the worker or the thread that
    // notifies the controls.
    bool IsOwnThread();

    // Shut-down: one shut-down thread at a time, joined before the next one and before destruction.
    // False while a shut-down still runs or when its thread cannot be started.
    virtual bool StartShutdownThread();
    // Waits for a started shut-down thread to end and closes it.
    void WaitForShutdownThread();
    // Whether a thread of the DTM still has to end: the worker or the notification thread has not
    // been joined yet, or a shut-down is under way.
    bool HasThreadsToEnd();
    // Waits, without time limit, until the shut-down thread and the worker have ended; for the
    // thread that ends the DTM.
    void EndThreads();
    unsigned ShutdownThread();
    // Disconnects the HART access, or aborts it when the disconnect fails.
    void CloseConnection();

    // Upload, download and identity check on the worker thread.
    // Makes the order the pending one; false while another is pending or the communication shuts down.
    bool ReserveOrder(LONG type, const _bstr_t& invokeId);
    // Puts an upload or download order at the front of the queue; when the worker no longer takes it,
    // the order ends and the controls get the result code with the failure text.
    bool PostOrderFirst(LONG type, const _bstr_t& invokeId, LONG resultCode, const wchar_t* failure);
    // Runs a transfer under the data-set lock (locked tells whether it was taken), marked as the running
    // order so that a cancel reaches it; false when it failed, threw or did not run. An order cancelled
    // before the service starts is not run and ends as cancelled.
    bool RunTransfer(const std::function<bool(bool&)>& perform, const wchar_t* location, bool& locked, bool& canceled);
    // Whether the pending order was cancelled before its service started.
    bool IsOrderCanceledBeforeStart();
    // Ends the upload service's preparation when no upload followed it (see CUploadService).
    void EndUploadPreparation();
    // Gives back the data-set lock of a transfer.
    void UnlockTransfer(const wchar_t* location);
    void HandleUpload(const CommandRequest& request);
    void HandleDownload(const CommandRequest& request);
    bool HandleIdentityCheck();
    void PrepareOnlineAccess();
    // The identity state back to "not identified"; a check running meanwhile does not record its
    // result.
    void ResetIdentityCheck();
    // Records the state unless a reset came after the resets counted when the check began.
    void RecordIdentityCheck(LONG state, DWORD resetsAtStart);
    DWORD IdentityCheckResets();
    // An edit-session request on the worker; never lets an exception out.
    void HandleManageEditSession(CommandRequest& request);
    // The device work of an online view's operation after the online access is prepared; false
    // when the operation is not one of the online view's or the connected device is not the
    // expected one.
    bool ExecuteManageEditSessionFromOnlineView(LONG operation, const _bstr_t& text, CommandRequest& request);
    // Forgets that the values of the parameter's read command are on their way.
    void ReleaseClaimedRead(LONG parameterId);
    // The pre-edit actions of the parameters of a ListOfControls and the post-edit action of one
    // parameter, each after the identity check, on the data set of the UI kind; all controls get
    // 1601 at the end, however the action ended.
    virtual void PreEditAction(LONG uiKind, const _bstr_t& controlList);
    void PostEditAction(LONG uiKind, LONG parameterId);
    // The DashboardData element of the online data set.
    _bstr_t BuildDashboardData();
    // The close question of the offline user interface: true when the control may close.
    bool AskCloseOfflineUI(LONG uiKind);
    // A device method by name for a control, after the loop or drag-pointer warning its name calls for.
    void ExecuteMethodFromUI(const _bstr_t& methodName, const _bstr_t& control);
    // The documentation of a print request's function call, kept in the request, on the worker.
    void HandlePrintRequest(CommandRequest& request);
    // The question through the frame's dialog; the pressed button (CUserDialog::Result...), 0 when
    // the frame gave no answer.
    LONG AskUserQuestion(LONG type, const _bstr_t& title, const _bstr_t& text, LONG buttons, LONG defaultButton);
    // The chart stores of the online and the observe control.
    CPVChartDataPreparator& OnlinePVChartData() { return *m_pOnlinePVChartData; }
    CPVChartDataPreparator& ObservePVChartData() { return *m_pObservePVChartData; }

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
    // True for the online parameterization user interfaces (UI kinds 0 and 2).
    static bool IsOnlineUIKind(LONG uiKind);
    // The data set behind a control's UI kind: 1 offline (1); 0, 2, 4 and 12 online (2); any other
    // kind is taken as a data-set id itself.
    static LONG UIKindToDataSource(LONG uiKind);
    // After a value was set for the offline control: its navigation status, sent with code 131 and kept.
    void NotifyNavigationStatus(LONG uiKind, LONG parameterId);
    // The device model of the DTM (its menus, documentations and data sets); null before the
    // device type is set.
    CZelkPeltoDeviceModel* GetDeviceModel() const { return m_pDeviceModel.get(); }

protected:
    // Applies tag, bus information and exported variables of the document; answers whether they changed.
    bool ApplyParameterDocument(CDTMParameterDocument* document);
    // The device model's data set, or null without device model.
    IVirtualMemory* DataSet(LONG dataSetId);
    // The device model's UI service; throws while the device model has none.
    IUIService& UIService();
    // Posts at the front when front is VARIANT_TRUE, else at the back.
    bool PostEditRequest(CommandRequest* request, VARIANT_BOOL front);
    // Posts the read request of the parameter unless the communication's read optimizer says that
    // the read is not needed; the question, the posting and the pending record are one step against
    // the worker's reads. needed tells what the optimizer said (true without one); a posted request
    // is released to the queue.
    bool PostOptimizedRead(std::unique_ptr<CommandRequest>& request, LONG parameterId, VARIANT_BOOL front,
                           bool& needed);
    // The edit-session operations: those done at once (true: the operation was one of them), and
    // the queued ones after the queue limit was passed.
    bool ManageEditSessionAtOnce(LONG uiKind, LONG operation, const _bstr_t& text, VARIANT_BOOL& result);
    void ManageQueuedEditSession(LONG uiKind, LONG operation, const _bstr_t& text, VARIANT_BOOL& result);
    // Operations 15 and 19: the value of an ApplyData text set in the offline or the online data set.
    void ApplyDataAtOnce(LONG uiKind, const _bstr_t& applyData);
    // Operation 18: the menus of the access level shown and the online control told.
    void NotifyAccessStates(const _bstr_t& text);
    // Operation 20: the HART command of a CommandInfo text on the calling thread.
    void ExecuteCommandInfo(const _bstr_t& commandInfo);
    // The method page that the controls show while an edit action runs.
    _bstr_t BuildEditActionPage();
    // Operations 28 and 29: the export or the import method with the file path, for the online control.
    void RunFileMethod(LONG methodId, const _bstr_t& methodName, const _bstr_t& path);
    // The device work of the online view (see ExecuteManageEditSessionFromOnlineView).
    void WriteAppliedValue(CommandRequest& request);
    void ReadLinearisationTable();
    void WriteLinearisationTable();
    void TakePVChartSample(LONG operation);
    void ReadDashboardValues();
    // Removes the queued edit-session requests of the operation (all, or those with the filter
    // text) and resets the read optimizer; nothing while the worker does not run.
    void CancelQueuedEditRequests(LONG operation, const _bstr_t& filterText, VARIANT_BOOL all);

    CStringObject m_tag;
    CCommunicationProviderEx m_communicationProvider;
    // The queue length from which posts are refused; set by the frame, read by every poster.
    std::atomic<DWORD> m_maxWorkerQueueItems{20};
    std::unique_ptr<CZelkPeltoDeviceModel> m_pDeviceModel;
    _bstr_t m_uploadInvokeId{L""};
    _bstr_t m_downloadInvokeId{L""};
    // 0 not identified, 1 identified, 2 mismatch; read anywhere, written under m_editLock, so
    // that a reset (a control's cancel) is not overwritten by the result of a check it cut short.
    std::atomic<LONG> m_identityCheckState{0};
    // Counts the resets of m_identityCheckState; guarded by m_editLock.
    DWORD m_identityCheckResets = 0;
    _bstr_t m_moduleFolder{L""};
    _bstr_t m_logFilename{L""};
    _bstr_t m_logLevel{L""};
    _bstr_t m_logTruncate{L""};
    _bstr_t m_logAppBaseRelativePath{L"Tavrik\\DTMlogging"};
    _bstr_t m_logMaxSizeInBytes{L""};
    _bstr_t m_logNumberOfMaxLogFiles{L""};
    bool m_dispatchMessageOnWaitForResponse = false;
    CBrandingManager m_brandingManager;
    _bstr_t m_deviceTypeName{L""};
    DWORD m_cyclicTimeInterval = 10000;
    DWORD m_cyclicDashboardTimeInterval = 5000;
    std::atomic<bool> m_shuttingDown{false};
    // Written under m_editLock.
    std::atomic<bool> m_editSessionRunning{false};
    Threading::CCriticalSection m_editLock;
    std::atomic<bool> m_abortLinearisationWrite{false};
    CSlaveAddressInfo m_slaveAddressInfo;
    CHartAccessSynchron m_hartAccess;
    std::unique_ptr<std::array<BYTE, 128>> m_packedAsciiTable;
    _bstr_t m_lastNavigationStatus{L""};
    // A device method started from a control, the export or the import runs.
    std::atomic<bool> m_uiMethodRunning{false};
    std::atomic<bool> m_dashboardRequestPending{false};
    std::atomic<bool> m_linearisationReadPending{false};
    std::atomic<bool> m_printDataSet{false};
    std::unique_ptr<CPVChartDataPreparator> m_pOnlinePVChartData;
    std::unique_ptr<CPVChartDataPreparator> m_pObservePVChartData;

    // Worker queue, shut-down thread and transfer orders.
    // The notifications to the controls, through the UI manager when the base has one.
    virtual void NotifyAllControls(LONG code, const _bstr_t& text);
    virtual void NotifyOneControl(const _bstr_t& progId, LONG code, const _bstr_t& text);
    // The HART access on which the connection to the device is closed.
    virtual CHartAccessSynchron& GetHartAccess() { return m_hartAccess; }
    // The persistence manager whose counted lock a transfer holds and into which it publishes.
    virtual CPersistenceManager* GetTransferPersistence() { return GetPersistenceManager(); }
    // False when this device's download writes none of the offline data to the device.
    virtual bool IsDownloadSupported();
    // Finishes an order: clears the pending order when it is this one.
    void EndOrder(const CommandRequest& request);
    // Copies the offline data set into the online one, which is then consistent with the device;
    // the tag's observer learns of the online tag as of a read from the device.
    void TakeOfflineDataIntoOnlineDataSet();

    Threading::CWorkerQueue<CDTMCoreImpl, CommandRequest> m_workerQueue{true, Threading::WorkerQueueSingleThreaded};
    // How long a release waits for the worker to end its request (milliseconds).
    DWORD m_releaseWorkerWait = 20000;
    std::atomic<bool> m_workerOutlivedRelease{false};
    // Set when a release stops the worker: the online preparation then reads nothing more.
    std::atomic<bool> m_releasing{false};
    // The one upload or download accepted and not finished yet (type -1: none); whether it was
    // cancelled before its handler started the service (the handler then does not start it);
    // whether the service was started, and whether it runs, during which a cancel reaches it.
    // Guarded by m_orderLock.
    std::mutex m_orderLock;
    LONG m_pendingOrderType = -1;
    _bstr_t m_pendingOrderId{L""};
    bool m_pendingOrderCanceled = false;
    bool m_pendingOrderStarted = false;
    bool m_pendingOrderRunning = false;
    bool m_shutdownActive = false;
    // Serialises the posts, so that the queue limit holds.
    std::mutex m_postLock;
    // The shut-down thread; guarded by m_shutdownLock.
    std::mutex m_shutdownLock;
    Threading::ThreadInfo m_shutdownThread;
};
