// What the DTM base offers its services for reporting to the frame application (IDTMNotification)
// and the status of the DTM (IDTMStatus). The operations that other code only forwards have
// harmless defaults, so that small implementations override what they serve.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

// The incoming FDT calls that the state machine checks (DTMStateMachine.h) and the outgoing frame
// calls that the FDT version extender checks (documents/FdtVersionExtender.h).
enum DtmTrigger : LONG;
enum FdtCondition : LONG;

// The twelve life-cycle states of a DTM.
enum DtmState : LONG {
    DtmStateUp = 0,
    DtmStateNewCreated = 1,
    DtmStateNewEnabled = 2,
    DtmStateExistingCreated = 3,
    DtmStateRunning = 4,
    DtmStateConfigured = 5,
    DtmStateGoingOffline = 6,
    DtmStateOnline = 7,
    DtmStateGoingOnline = 8,
    DtmStateDestroyed = 9,
    DtmStateCommunicationSet = 10,
    DtmStateZombie = 11,
};
constexpr LONG DtmStateCount = 12;

// True for the states in which the frame's communication is set: GoingOffline, Online,
// GoingOnline and CommunicationSet.
constexpr bool IsCommunicationSetState(LONG state)
{
    return state == DtmStateGoingOffline || state == DtmStateOnline || state == DtmStateGoingOnline ||
           state == DtmStateCommunicationSet;
}

class IDTMNotification {
public:
    virtual ~IDTMNotification() = default;
    // The frame's parameter-changed event; failures are logged, never raised.
    virtual void SignalParameterChanged(const _bstr_t& /*parameters*/) {}
    // Asks the frame to save the DTM; failures are logged, never raised.
    virtual void SignalSaveRequest() {}
    virtual void SignalFunctionChanged() {}
    // The frame's OnInvokedFunctionFinished; failures are logged, never raised.
    virtual void SignalFunctionFinished(const _bstr_t& /*invokeId*/, bool /*success*/) {}
    virtual void SingalApplicationClosed(const _bstr_t& /*invokeId*/) {}
    // The frame's OnPreparedToRelease with the system tag; failures are logged, never raised.
    virtual void SignalPreparedToRelease() {}
    virtual void SignalScanResponse(const _bstr_t& /*invokeId*/, const _bstr_t& /*response*/) {}
    // Sends the text to the frame as an error message; a failure never reaches the caller.
    virtual void SignalError(const _bstr_t& text) = 0;
    virtual void SignalOnlineStateChanged(bool /*online*/) {}
    virtual void SignalPreparedToReleaseCommunication() {}
    // Reports progress to the frame; may be called from any thread; never raises.
    virtual void SignalProgress(const _bstr_t& text, SHORT percent, bool show) = 0;
    virtual void SignalUploadFinished(const _bstr_t& /*invokeId*/, bool /*success*/) {}
    virtual void SignalDownloadFinished(const _bstr_t& /*invokeId*/, bool /*success*/) {}
    virtual void SignalPrint(const _bstr_t& /*functionCall*/) {}
    virtual bool SignalAuditTrailTransaction(bool /*begin*/) { return false; }
    virtual void SignalAuditTrailEvent(const _bstr_t& /*event*/) {}
    virtual void SignalExplorerRequest1(const _bstr_t& /*first*/, const _bstr_t& /*second*/) {}
    virtual void SignalExplorerRequest2(const _bstr_t& /*first*/, const _bstr_t& /*second*/) {}
    virtual void SignalExplorerRequest3(const _bstr_t& /*first*/, const _bstr_t& /*second*/) {}
};

class IDTMStatus {
public:
    virtual ~IDTMStatus() = default;
    // Raises 518 when the transition table refuses the move and force is false.
    virtual void SetState(DtmState /*state*/, bool /*force*/, const _bstr_t& /*text*/) {}
    virtual void ReportCommunicationActivity(LONG /*mode*/) {}
    virtual void SetIsCommunicating(bool /*communicating*/) {}
    // Raise 525 when the call may not run now (outgoing: the version extender decides;
    // incoming: the state machine).
    virtual void VerifyCondition(FdtCondition /*condition*/) {}
    virtual void VerifyCondition(DtmTrigger /*trigger*/) {}
    virtual bool IsBusy() { return false; }
    virtual void SetBusy(bool /*busy*/) {}
    virtual _bstr_t GetSystemTag() { return _bstr_t(L""); }
    virtual _bstr_t GetVersionInfo() { return _bstr_t(L""); }
    virtual bool IsPrivateDialogEnabled() { return false; }
    virtual void CanOpenPrivateDialog(bool /*enabled*/) {}
    virtual _bstr_t GetStatusText() { return _bstr_t(L""); }
    virtual void SetStatusText(const _bstr_t& /*text*/) {}
    virtual _bstr_t GetLanguage() { return _bstr_t(L""); }
    // The current life-cycle state, read under the state machine's lock.
    virtual DtmState GetState() { return DtmStateUp; }
    // The data-set state: 0 default, 1 validModified, 2 invalidModified, 3 allDataLoaded.
    virtual LONG GetDataSetState() { return 0; }
    // The DTM's tag, the source of every log record of the DTM base.
    virtual _bstr_t GetTag() { return _bstr_t(L"_tag_not_available"); }
    // Stores whether the device holds data modified by the DTM and tells the controls.
    virtual void SetIsModifiedInDevice(bool modified) = 0;
    virtual bool IsModifiedInDevice() { return false; }
    // The FDT version of the frame, as the version extender reports it: 0 FDT 1.2, 1 FDT 1.2.1;
    // 0 while no extender is selected.
    virtual LONG GetFdtVersion() { return 0; }
    // Stores the data-set state (1 "validModified", 2 "invalidModified", 3 "allDataLoaded", any
    // other value "default") and tells the controls when it changed.
    virtual void SetDataSetState(LONG state) = 0;
};
