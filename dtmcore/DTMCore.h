// The DTM's one creatable COM class. It holds no logic of its own: every interface method passes
// its arguments unchanged to a handler of the DTM base or to the core object, and returns the
// handler's answer. The final construction step loads the DTM's information and initialises the
// base; the final release terminates it.
#pragma once

#include "dtmcore/DTMCoreImpl.h"
#include "dtmcore/DTMCoreInterfaces.h"
#include "platform/com/ComModule.h"
#include "platform/fdt/CommunicationInterfaces.h"
#include "platform/fdt/SatelliteInterfaces.h"

using DTMCoreObject =
    platform::AggregatableComObject<IDTMCore, IDtm, IDtmActiveXInformation, IDTMBaseServices, IDtmInformation,
                                    IDtmParameter, IFdtEvents, IPersistStreamInit, IDtmChannel, IDtmOnlineParameter,
                                    IDtmDocumentation, IFdtCommunicationEvents, IZelkParameterAccess,
                                    IZelkUserInteraction, IZelkMethodInteraction, IDtmInformation2, IObserveUIAccess>;

class CDTMCore : public DTMCoreObject {
public:
    CDTMCore() = default;

    // IDtm
    HRESULT Environment(BSTR systemTag, IFdtContainer* container, VARIANT_BOOL* result) override;
    HRESULT InitNew(BSTR deviceType, VARIANT_BOOL* result) override;
    HRESULT Config(BSTR userInformation, VARIANT_BOOL* result) override;
    HRESULT SetCommunication(IFdtCommunication* communication, VARIANT_BOOL* result) override;
    HRESULT PrepareToRelease(VARIANT_BOOL* result) override;
    HRESULT PrepareToReleaseCommunication(VARIANT_BOOL* result) override;
    HRESULT ReleaseCommunication(VARIANT_BOOL* result) override;
    HRESULT PrepareToDelete(VARIANT_BOOL* result) override;
    HRESULT SetLanguage(LONG languageId, VARIANT_BOOL* result) override;
    HRESULT GetFunctions(BSTR operationState, BSTR* functions) override;
    HRESULT InvokeFunctionRequest(BSTR invokeId, BSTR functionCall, VARIANT_BOOL* result) override;
    HRESULT PrivateDialogEnabled(VARIANT_BOOL enabled, VARIANT_BOOL* result) override;

    // IDtmActiveXInformation
    HRESULT GetActiveXGuid(BSTR functionCall, BSTR* classId) override;
    HRESULT GetActiveXProgId(BSTR functionCall, BSTR* progId) override;

    // IDTMBaseServices
    HRESULT CloseRequest(BSTR invokeId) override;
    HRESULT GetLanguageText(BSTR key, BSTR* text) override;
    HRESULT LockDataSet(VARIANT_BOOL* locked) override;
    HRESULT UnlockDataSet(VARIANT_BOOL* unlocked) override;
    HRESULT GetVersionInfo(BSTR* versionInformation) override;
    HRESULT GetDTMInfo(BSTR* dtmInfo) override;
    HRESULT GetItem(BSTR name, VARIANT* value) override;
    HRESULT SetItem(BSTR name, VARIANT value, VARIANT_BOOL* result) override;
    HRESULT RegisterActiveXControl(BSTR progId, BSTR invokeId, IDtmActiveXControl* control, VARIANT_BOOL lockRequest,
                                   VARIANT_BOOL* result) override;
    HRESULT UnregisterActiveXControl(BSTR invokeId, VARIANT_BOOL registrationResult, VARIANT_BOOL* result) override;

    // IDtmInformation, IDtmInformation2
    HRESULT GetInformation(BSTR* information) override;
    HRESULT GetDeviceIdentificationInformation(BSTR deviceType, BSTR protocolId, BSTR* information) override;

    // IDtmParameter
    HRESULT GetParameters(BSTR parameterPath, BSTR* parameters) override;
    HRESULT SetParameters(BSTR parameterPath, BSTR parameters, VARIANT_BOOL* result) override;

    // IFdtEvents
    HRESULT OnChildParameterChanged(BSTR systemTag) override;
    HRESULT OnParameterChanged(BSTR systemTag, BSTR parameters) override;
    HRESULT OnLockDataSet(BSTR systemTag, BSTR invokeId) override;
    HRESULT OnUnlockDataSet(BSTR systemTag, BSTR invokeId, VARIANT_BOOL* result) override;

    // IPersistStreamInit
    HRESULT GetClassID(CLSID* classId) override;
    HRESULT IsDirty() override;
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override;
    HRESULT InitNew() override;

    // IDtmChannel
    HRESULT GetChannels(IChannelCollection** channels) override;

    // IDtmOnlineParameter
    HRESULT CancelAction(BSTR invokeId, VARIANT_BOOL* result) override;
    HRESULT DownloadRequest(BSTR invokeId, BSTR parameterPath, VARIANT_BOOL* result) override;
    HRESULT UploadRequest(BSTR invokeId, BSTR parameterPath, VARIANT_BOOL* result) override;

    // IDtmDocumentation
    HRESULT GetDocumentation(BSTR functionCall, BSTR* documentation) override;

    // IFdtCommunicationEvents: the communication answers arrive through the communication
    // provider's own sink, so these only acknowledge.
    HRESULT OnAbort(BSTR) override { return S_OK; }
    HRESULT OnConnectResponse(BSTR, BSTR) override { return S_OK; }
    HRESULT OnDisconnectResponse(BSTR, BSTR) override { return S_OK; }
    HRESULT OnTransactionResponse(BSTR, BSTR) override { return S_OK; }

    // IZelkParameterAccess
    HRESULT GetLayoutDescription(BSTR progId, LONG uiKind, BSTR* layout) override;
    HRESULT GetViewData(BSTR progId, LONG uiKind, LONG viewId, BSTR* viewData) override;
    HRESULT GetViewDataForControls(LONG uiKind, LONG option, BSTR controls, BSTR* viewData) override;
    HRESULT GetParameterDescription(LONG uiKind, LONG reserved, LONG parameterId, LONG* controlKind,
                                    BSTR* controlData) override;
    HRESULT SetEngineeringValue(LONG uiKind, LONG parameterId, BSTR value, BSTR* errorText) override;
    HRESULT RequestParameterRead(LONG uiKind, BSTR control, LONG parameterId, VARIANT_BOOL front,
                                 VARIANT_BOOL* posted) override;
    HRESULT RequestApplyData(LONG uiKind, BSTR applyData, LONG parameterId, BSTR value, VARIANT_BOOL front,
                             VARIANT_BOOL* posted) override;
    HRESULT CancelParameterReads(BSTR control, VARIANT_BOOL all, VARIANT_BOOL* done) override;
    HRESULT CancelApplyData(BSTR applyData, VARIANT_BOOL all, VARIANT_BOOL* done) override;
    HRESULT ManageEditSession(LONG uiKind, LONG operation, BSTR text, VARIANT_BOOL* result) override;
    HRESULT GetDataSourceOfFunction(BSTR functionCall, LONG* dataSource) override;
    HRESULT GetMenuLayoutDescription(BSTR progId, LONG uiKind, LONG viewId, BSTR* layout) override;
    HRESULT ParameterExists(LONG uiKind, LONG parameterId, VARIANT_BOOL* exists) override;

    // IZelkUserInteraction
    HRESULT ShowMessage(LONG type, BSTR title, BSTR text) override;
    HRESULT AskUser(LONG type, BSTR title, BSTR text, LONG buttons, LONG defaultButton, LONG* answer) override;

    // IZelkMethodInteraction
    HRESULT ExecuteMethod(BSTR control, BSTR methodName, VARIANT_BOOL* posted) override;
    HRESULT AbortMethod(LONG reserved, VARIANT_BOOL* aborted) override;
    HRESULT SetMethodResponse(BSTR response, VARIANT_BOOL* accepted) override;

    // IObserveUIAccess
    HRESULT GetPVChartParameters(BSTR* parameters) override;

    CDTMCoreImpl& Core() { return m_core; }

    // Run by the class factory after construction and by the last release.
    HRESULT FinalConstruct() override;
    void FinalRelease() override;
    // The last release may come inside a call that a thread of this DTM makes into the frame and
    // waits for (an event of the worker, the shut-down or the progress); the end waits for those
    // threads, so it comes right after that call has returned.
    void DestroyObject() override;

protected:
    // FinalRelease and the deletion. Threads of the DTM that still run, the base they use with
    // them, are left to the end thread, which joins them (without time limit) before the deletion.
    void End(bool onEndThread = false);
    // Starts the thread that ends the object (when the last release came on a thread of the DTM,
    // or threads of the DTM still run); logs and keeps the object when it does not start.
    void EndOnItsOwnThread();
    // False when the end thread did not start.
    bool StartEndThread();
    static unsigned EndThread(void* argument);

    // IDispatch is answered with IDtm.
    void* FindBaseInterface(REFIID iid) override;

private:
    CDTMCoreImpl m_core;
};
