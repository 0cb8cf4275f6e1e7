// The life-cycle state of one DTM: which state may follow which, and which incoming FDT call may
// run in which state.
#pragma once

#include "dtmframework/base/StateTracker.h"

#include <atomic>
#include <memory>

// The incoming FDT calls that are checked against the state before they run.
enum DtmTrigger : LONG {
    DtmTriggerPersistInitNew = 0,
    DtmTriggerPersistLoad = 1,
    DtmTriggerPersistSave = 2,
    DtmTriggerEnvironment = 3,
    DtmTriggerInitNew = 4,
    DtmTriggerConfig = 5,
    DtmTriggerSetCommunication = 6,
    DtmTriggerReleaseCommunication = 7,
    DtmTriggerPrepareToDelete = 8,
    DtmTriggerPrepareToRelease = 9,
    DtmTriggerSetLanguage = 10,
    DtmTriggerInvokeFunctionRequest = 11,
    DtmTriggerPrepareToReleaseCommunication = 12,
    DtmTriggerPrivateDialogEnabled = 13,
    DtmTriggerGetFunctions = 14,
    DtmTriggerActiveXInformation = 15,
    DtmTriggerApplication = 16,
    DtmTriggerChannel = 17,
    DtmTriggerDocumentation = 18,
    DtmTriggerDiagnosis = 19,
    DtmTriggerInformation = 20,
    DtmTriggerImportExport = 21,
    DtmTriggerOnlineDiagnosis = 22,
    DtmTriggerOnlineParameter = 23,
    DtmTriggerParameter = 24,
    DtmTriggerCommunicationEvents = 25,
    DtmTriggerFdtEvents = 26,
    DtmTriggerFdtChannel = 27,
    DtmTriggerChannelActiveXInformation = 28,
    DtmTriggerSubTopologyOnAddChild = 29,
    DtmTriggerSubTopologyOnRemoveChild = 30,
    DtmTriggerSubTopologyScanRequest = 31,
    DtmTriggerSubTopologyValidateAddChild = 32,
    DtmTriggerSubTopologyValidateRemoveChild = 33,
    DtmTriggerCommunicationAbort = 34,
    DtmTriggerCommunicationConnectRequest = 35,
    DtmTriggerCommunicationDisconnectRequest = 36,
    DtmTriggerCommunicationTransactionRequest = 37,
    DtmTriggerCommunicationGetSupportedProtocols = 38,
    DtmTriggerCommunicationSequenceBegin = 39,
    DtmTriggerCommunicationSequenceStart = 40,
    DtmTriggerCommunicationSequenceEnd = 41,
    DtmTriggerFunctionBlockData = 42,
    DtmTriggerEnvironment2 = 43,
    DtmTriggerSetSystemGuiLabel = 44,
    DtmTriggerInformation2 = 45,
    DtmTriggerHardwareIdentification = 46,
    DtmTriggerCommunicationEvents2 = 47,
    DtmTriggerSubTopology2SetChildrenAddresses = 48,
    DtmTriggerChannelScanRequest = 49,
    DtmTriggerChannelScanCancelAction = 50,
    DtmTriggerSingleInstanceGetItemList = 51,
    DtmTriggerSingleInstanceRead = 52,
    DtmTriggerSingleInstanceWrite = 53,
    DtmTriggerSingleDeviceCancelRequest = 54,
    DtmTriggerSingleDeviceItemListRequest = 55,
    DtmTriggerSingleDeviceReadRequest = 56,
    DtmTriggerSingleDeviceWriteRequest = 57,
};
constexpr LONG DtmTriggerCount = 58;

class CDTMStateMachine {
public:
    CDTMStateMachine();
    CDTMStateMachine(const CDTMStateMachine&) = delete;
    CDTMStateMachine& operator=(const CDTMStateMachine&) = delete;
    virtual ~CDTMStateMachine();

    DtmState GetState();
    // Raises 518 ("<current> -> <new>") when force is false and the table refuses the move;
    // observers run after the lock is left. A forced move to the current state does nothing.
    void SetState(DtmState newState, bool force, const _bstr_t& text);
    // A number outside the tables is refused.
    bool IsTriggerAllowed(DtmTrigger trigger);
    bool IsTransitionAllowed(DtmState newState);
    bool IsCommunicationSet();
    static bool IsCommunicationSetState(DtmState state);
    static bool IsTriggerAllowedIn(DtmTrigger trigger, DtmState state);
    static bool IsTransitionAllowedFrom(DtmState current, DtmState newState);

    static _bstr_t GetTriggerName(LONG trigger);
    static _bstr_t GetStateName(LONG state);

    CStateTracker* GetStateTracker() { return m_pTracker.get(); }

private:
    DtmState ReadState() const;

    std::atomic<LONG> m_state;
    CRITICAL_SECTION m_lock;
    std::unique_ptr<CStateTracker> m_pTracker;
};
