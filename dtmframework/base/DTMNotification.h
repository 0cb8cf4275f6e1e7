// What the DTM base offers its services for reporting to the frame application (IDTMNotification)
// and the status of the DTM (IDTMStatus). The operations that other code only forwards have
// harmless defaults, so that small implementations override what they serve.
#pragma once

#include "dtmframework/foundation/ProgressTarget.h"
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

// The path through which the DTM tells the frame application that something happened. Every
// operation fetches the frame interface it needs for the one call, logs a failed call and never
// throws; a frame that lacks the interface gets no event. The operations keep their slot order;
// the progress report is the one the foundation's progress ticker also calls (IProgressTarget).
class IDTMNotification : public IProgressTarget {
public:
    virtual ~IDTMNotification() = default;
    // OnParameterChanged with an empty text: the frame reads the parameters again.
    virtual void SignalParameterChanged() {}
    // Asks the frame to store the DTM; true only when it accepted.
    virtual bool SignalSaveRequest() { return false; }
    virtual void SignalFunctionChanged() {}
    // The end of a frame request, sent with the request's invoke id.
    virtual void SignalFunctionFinished(const _bstr_t& /*invokeId*/, bool /*success*/) {}
    virtual void SingalApplicationClosed(const _bstr_t& /*invokeId*/) {}
    virtual void SignalPreparedToRelease() {}
    // The result of a topology scan: an FDT 1.2 scan document goes to IDtmEvents, any other to
    // the scan events interface.
    virtual void SignalScanResponse(const _bstr_t& /*invokeId*/, const _bstr_t& /*response*/) {}
    // Sends the already translated message to the frame.
    virtual void SignalError(const _bstr_t& message) = 0;
    virtual void SignalOnlineStateChanged(bool /*online*/) {}
    virtual void SignalPreparedToReleaseCommunication() {}
    // The translated title and the percentage (0 to 100) handed on; any thread.
    void SignalProgress(const _bstr_t& title, SHORT percentage, bool show) override = 0;
    // On success the device's data counts as loaded and is published before the event.
    virtual void SignalUploadFinished(const _bstr_t& /*invokeId*/, bool /*success*/) {}
    virtual void SignalDownloadFinished(const _bstr_t& /*invokeId*/, bool /*success*/) {}
    // OnPrint with the function-call document of the function; with checkPrintable a function
    // that is not printable sends nothing.
    virtual void SignalPrint(LONG /*functionId*/, bool /*checkPrintable*/) {}
    // Opens (start) or closes an audit-trail transaction; true when the frame accepted.
    virtual bool SignalAuditTrailTransaction(bool /*start*/) { return false; }
    // One validated audit-trail event document.
    virtual void SignalAuditTrailEvent(const _bstr_t& /*document*/) {}
    // The explorer frame's first, fourth and third request; the texts are handed on unchanged.
    virtual void SignalExplorerRequest1(const _bstr_t& /*first*/, const _bstr_t& /*second*/) {}
    virtual void SignalExplorerRequest4(const _bstr_t& /*first*/, const _bstr_t& /*second*/) {}
    virtual void SignalExplorerRequest3(const _bstr_t& /*first*/, const _bstr_t& /*second*/) {}
};

// The activity form of the communicating flag.
enum CommunicationActivity : LONG {
    CommunicationEnded = 1,
    CommunicationStarted = 2,
    // Traffic flows right now; the controls hear of it at most every 100 ms.
    CommunicationPulse = 3,
};

// The DTM's status fields, the life-cycle state and the checks of incoming and outgoing calls.
// Every change of a displayed field goes to the open controls as a one-attribute DTMInfo text.
// The operations keep their slot order.
class IDTMStatus {
public:
    virtual ~IDTMStatus() = default;
    // Raises 518 when the transition table refuses the move and force is false; the current
    // state again changes nothing.
    virtual void SetState(DtmState /*state*/, bool /*force*/, const _bstr_t& /*changeText*/) {}
    // Stores the data-set state (1 "validModified", 2 "invalidModified", 3 "allDataLoaded", any
    // other value "default") and tells the controls when it changed.
    virtual void SetDataSetState(LONG dataSetState) = 0;
    virtual void SetIsCommunicating(CommunicationActivity /*mode*/) {}
    virtual void SetIsCommunicating(bool /*communicating*/) {}
    // The current life-cycle state, read under the state machine's lock.
    virtual DtmState GetState() { return DtmStateUp; }
    // The data-set state: 0 default, 1 validModified, 2 invalidModified, 3 allDataLoaded.
    virtual LONG GetDataSetState() { return 0; }
    // Raise 525 when the call may not run now (outgoing: the version extender decides;
    // incoming: the state machine).
    virtual void VerifyCondition(FdtCondition /*condition*/) {}
    virtual void VerifyCondition(DtmTrigger /*call*/) {}
    virtual bool IsBusy() { return false; }
    virtual void SetBusy(bool /*busy*/) {}
    // The DTM's tag, the source of every log record of the DTM base.
    virtual _bstr_t GetTag() { return _bstr_t(L"_tag_not_available"); }
    virtual _bstr_t GetSystemTag() { return _bstr_t(L""); }
    virtual _bstr_t GetVersionInfo() { return _bstr_t(L""); }
    virtual bool IsPrivateDialogEnabled() { return false; }
    virtual void CanOpenPrivateDialog(bool /*enabled*/) {}
    // The FDT version of the frame, as the version extender reports it: 0 FDT 1.2, 1 FDT 1.2.1;
    // 0 while no extender is selected.
    virtual LONG GetFdtVersion() { return 0; }
    virtual _bstr_t GetStatusText() { return _bstr_t(L""); }
    virtual void SetStatusText(const _bstr_t& /*text*/) {}
    // Stores whether the device holds data modified by the DTM and tells the controls.
    virtual void SetIsModifiedInDevice(bool modified) = 0;
    virtual bool GetIsModifiedInDevice() { return false; }
    // The language id (LCID) as decimal digits.
    virtual _bstr_t GetCurrentLanguage() { return _bstr_t(L""); }
};
