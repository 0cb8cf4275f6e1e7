/*
 * Keeps the current life-cycle state and answers from two fixed tables which state may follow and
 * which incoming call may run. The static functions do the lookups for any given state, and the
 * instance methods feed them the current one. SetState is the only writer: under the lock it
 * checks and stores, then leaves the lock and notifies the tracker. The state is atomic, so the
 * permission queries read it without the lock, and their answers hold only for the moment of the
 * read.
 */
#include "dtmframework/base/DTMStateMachine.h"

#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"

namespace {

constexpr FrameworkErrorCode InvalidStateTransition = 518;

// Row = current state, column = new state.
constexpr unsigned char StateTransitionTable[DtmStateCount * DtmStateCount] = {
    // 0  1  2  3  4  5  6  7  8  9 10 11
    0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, // Up
    0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, // NewCreated
    0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, // NewEnabled
    0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, // ExistingCreated
    0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, // Running
    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, // Configured
    0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, // GoingOffline
    0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, // Online
    0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, // GoingOnline
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, // Destroyed
    0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, // CommunicationSet
    0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, // Zombie
};

// Row = call, column = current state.
constexpr unsigned char TriggerPermissionTable[DtmTriggerCount * DtmStateCount] = {
    // 0  1  2  3  4  5  6  7  8  9 10 11
    1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, // 0 IPersistXXX::InitNew
    1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, // 1 IPersistXXX::Load
    0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, // 2 IPersistXXX::Save
    0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, // 3 IDtm::Environment
    0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 4 IDtm::InitNew
    0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, // 5 IDtm::Config
    0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, // 6 IDtm::SetCommunication
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, // 7 IDtm::ReleaseCommunication
    0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, // 8 IDtm::PreparedToDelete
    0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, // 9 IDtm::PrepareToRelease
    0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, // 10 IDtm::SetLanguage
    0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, // 11 IDtm::InvokeFunctionRequest
    0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0, // 12 IDtm::PrepareToReleaseCommunication
    0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, // 13 IDtm::PrivateDialogEnabled
    0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0, // 14 IDtm::GetFunctions
    0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0, // 15 IDtmActiveXInformation
    0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, // 16 IDtmApplication
    0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0, // 17 IDtmChannel
    0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, // 18 IDtmDocumentation
    0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, // 19 IDtmDiagnosis
    0, 0, 1, 0, 1, 1, 1, 1, 1, 0, 1, 0, // 20 IDtmInformation
    0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, // 21 IDtmImportExport
    0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, // 22 IDtmOnlineDiagnosis
    0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, // 23 IDtmOnlineParameter
    0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, // 24 IDtmParameter
    0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0, // 25 IFdtCommunicationEvents
    0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0, // 26 IFdtEvents
    0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0, // 27 IFdtChannel
    0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0, // 28 IFdtChannelActiveXInformation
    0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0, // 29 IFdtChannelSubTopology::OnAddChild
    0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0, // 30 IFdtChannelSubTopology::OnRemoveChild
    0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, // 31 IFdtChannelSubTopology::ScanRequest
    0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0, // 32 IFdtChannelSubTopology::ValidateAddChild
    0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0, // 33 IFdtChannelSubTopology::ValidateRemoveChild
    0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0, // 34 IFdtCommunication::Abort
    0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0, // 35 IFdtCommunication::ConnectRequest
    0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0, // 36 IFdtCommunication::DisconnectRequest
    0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0, // 37 IFdtCommunication::TransactionRequest
    0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, // 38 IFdtCommunication::GetSupportedProtocols
    0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0, // 39 IFdtCommunication::SequenceBegin
    0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0, // 40 IFdtCommunication::SequenceStart
    0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0, // 41 IFdtCommunication::SequenceEnd
    0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, // 42 IFdtFunctionBlockData
    0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, // 43 IDtm2::Environment2
    0, 0, 1, 0, 1, 1, 1, 1, 1, 0, 1, 0, // 44 IDtm2::SetSystemGuiLabel
    0, 0, 1, 0, 1, 1, 1, 1, 1, 0, 1, 0, // 45 IDtmInformation2
    0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0, // 46 IDtmHardwareIdentification
    0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0, // 47 IFdtCommunicationEvents2
    0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0, // 48 IFdtChannelSubTopology2::SetChildrenAddresses
    0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, // 49 IFdtChannelScan::ScanRequest
    0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, // 50 IFdtChannelScan::CancelAction
    0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, // 51 IDtmSingleInstanceDataAccess::GetItemList
    0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, // 52 IDtmSingleInstanceDataAccess::Read
    0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, // 53 IDtmSingleInstanceDataAccess::Write
    0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0, // 54 IDtmSingleDeviceDataAccess::CancelRequest
    0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, // 55 IDtmSingleDeviceDataAccess::ItemListRequest
    0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, // 56 IDtmSingleDeviceDataAccess::ReadRequest
    0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, // 57 IDtmSingleDeviceDataAccess::WriteRequest
};

// Indexed by the state number, so the order must follow DtmState. A missing entry would still
// compile and leave a null pointer at the end.
constexpr const wchar_t* StateNames[DtmStateCount] = {
    L"Up",           L"NewCreated", L"NewEnabled",  L"ExistingCreated", L"Running",          L"Configured",
    L"GoingOffline", L"Online",     L"GoingOnline", L"Destroyed",       L"CommunicationSet", L"Zombie",
};

// Indexed by the trigger number. A new call needs its enum value, its name here and its row in the
// permission table at the same position, and DtmTriggerCount raised with them.
constexpr const wchar_t* TriggerNames[DtmTriggerCount] = {
    L"IPersistXXX::InitNew",
    L"IPersistXXX::Load",
    L"IPersistXXX::Save",
    L"IDtm::Environment",
    L"IDtm::InitNew",
    L"IDtm::Config",
    L"IDtm::SetCommunication",
    L"IDtm::ReleaseCommunication",
    L"IDtm::PreparedToDelete",
    L"IDtm::PrepareToRelease",
    L"IDtm::SetLanguage",
    L"IDtm::InvokeFunctionRequest",
    L"IDtm::PrepareToReleaseCommunication",
    L"IDtm::PrivateDialogEnabled",
    L"IDtm::GetFunctions",
    L"IDtmActiveXInformation",
    L"IDtmApplication",
    L"IDtmChannel",
    L"IDtmDocumentation",
    L"IDtmDiagnosis",
    L"IDtmInformation",
    L"IDtmImportExport",
    L"IDtmOnlineDiagnosis",
    L"IDtmOnlineParameter",
    L"IDtmParameter",
    L"IFdtCommunicationEvents",
    L"IFdtEvents",
    L"IFdtChannel",
    L"IFdtChannelActiveXInformation",
    L"IFdtChannelSubTopology::OnAddChild",
    L"IFdtChannelSubTopology::OnRemoveChild",
    L"IFdtChannelSubTopology::ScanRequest",
    L"IFdtChannelSubTopology::ValidateAddChild",
    L"IFdtChannelSubTopology::ValidateRemoveChild",
    L"IFdtCommunication::Abort",
    L"IFdtCommunication::ConnectRequest",
    L"IFdtCommunication::DisconnectRequest",
    L"IFdtCommunication::TransactionRequest",
    L"IFdtCommunication::GetSupportedProtocols",
    L"IFdtCommunication::SequenceBegin",
    L"IFdtCommunication::SequenceStart",
    L"IFdtCommunication::SequenceEnd",
    L"IFdtFunctionBlockData",
    L"IDtm2::Environment2",
    L"IDtm2::SetSystemGuiLabel",
    L"IDtmInformation2",
    L"IDtmHardwareIdentification",
    L"IFdtCommunicationEvents2",
    L"IFdtChannelSubTopology2::SetChildrenAddresses",
    L"IFdtChannelScan::ScanRequest",
    L"IFdtChannelScan::CancelAction",
    L"IDtmSingleInstanceDataAccess::GetItemList",
    L"IDtmSingleInstanceDataAccess::Read",
    L"IDtmSingleInstanceDataAccess::Write",
    L"IDtmSingleDeviceDataAccess::CancelRequest",
    L"IDtmSingleDeviceDataAccess::ItemListRequest",
    L"IDtmSingleDeviceDataAccess::ReadRequest",
    L"IDtmSingleDeviceDataAccess::WriteRequest",
};

// Takes a LONG because both enums have a signed base, so a cast value may be negative as well as
// too large.
bool IsState(LONG state)
{
    return state >= 0 && state < DtmStateCount;
}

} // namespace

// The state and the tracker must start from the same value, otherwise the tracker would begin with
// a state the machine was never in.
CDTMStateMachine::CDTMStateMachine() : m_state(DtmStateUp), m_pTracker(std::make_unique<CStateTracker>(DtmStateUp))
{
    InitializeCriticalSection(&m_lock);
}

CDTMStateMachine::~CDTMStateMachine()
{
    // No other thread may still be using the machine here. The tracker is a member and is
    // destroyed only after this body, when the lock no longer exists.
    DeleteCriticalSection(&m_lock);
}

DtmState CDTMStateMachine::ReadState() const
{
    // The atomic load makes this usable with or without the lock held.
    return static_cast<DtmState>(m_state.load());
}

DtmState CDTMStateMachine::GetState()
{
    // Waits for a SetState that is between its check and its store. The state can still change as
    // soon as the lock is left.
    CAutoLock lock(&m_lock);
    return ReadState();
}

void CDTMStateMachine::SetState(DtmState newState, bool force, const _bstr_t& text)
{
    // Check and store must happen under one lock. From Configured the table allows both Destroyed
    // and CommunicationSet; without the lock two threads could each pass the check and the later
    // store would win. With it, the second thread is checked against the first one's new state and
    // refused.
    CAutoLock lock(&m_lock);
    const DtmState current = ReadState();
    // With force the table is not consulted at all.
    if (!force && !IsTransitionAllowedFrom(current, newState)) {
        throw CBaseException(FormatLocation(L"CDTMBase::SetState", L"DTMStateMachine", __LINE__),
                             InvalidStateTransition, GetStateName(current) + _bstr_t(L" -> ") + GetStateName(newState));
    }
    // Reached only with force when the states are equal: the diagonal of the transition table is
    // all zero, so an unforced move to the current state has already raised 518.
    if (newState == current)
        return;
    m_state = newState;
    // The lock is left first so that an observer waiting for another thread that needs the state
    // cannot deadlock. The price is that changes made on two threads may be notified in either
    // order, and that the machine may have moved on by then; the observers are therefore given the
    // state of this change.
    lock.Unlock();
    m_pTracker->Notify(newState, text);
}

bool CDTMStateMachine::IsTriggerAllowed(DtmTrigger trigger)
{
    return IsTriggerAllowedIn(trigger, ReadState());
}

bool CDTMStateMachine::IsTransitionAllowed(DtmState newState)
{
    // A yes may be outdated when the caller acts on it, so SetState repeats the check under its
    // lock.
    return IsTransitionAllowedFrom(ReadState(), newState);
}

bool CDTMStateMachine::IsCommunicationSet()
{
    return IsCommunicationSetState(ReadState());
}

bool CDTMStateMachine::IsCommunicationSetState(DtmState state)
{
    // The leading :: selects the free function from DTMNotification.h. Without it the name would
    // find this member again and the call would recurse endlessly.
    return ::IsCommunicationSetState(state);
}

bool CDTMStateMachine::IsTriggerAllowedIn(DtmTrigger trigger, DtmState state)
{
    // Both numbers need the check. State 12 with trigger 0 would give index 12, which is the first
    // cell of the next row and holds a 1, so an invalid state would be permitted.
    if (trigger < 0 || trigger >= DtmTriggerCount || !IsState(state))
        return false;
    // Row times 12 plus column: SetCommunication (6) in Configured (5) is cell 77, a 1. In
    // CommunicationSet (10) it is cell 82, a 0, so communication cannot be set twice in a row.
    return TriggerPermissionTable[trigger * DtmStateCount + state] != 0;
}

bool CDTMStateMachine::IsTransitionAllowedFrom(DtmState current, DtmState newState)
{
    if (!IsState(current) || !IsState(newState))
        return false;
    // Configured (5) to CommunicationSet (10) is cell 70, a 1. Configured to Online (7) is cell
    // 67, a 0: the way there leads through CommunicationSet and GoingOnline.
    return StateTransitionTable[current * DtmStateCount + newState] != 0;
}

_bstr_t CDTMStateMachine::GetTriggerName(LONG trigger)
{
    // Any number yields a text, so callers can put it into a message without checking it first.
    if (trigger < 0 || trigger >= DtmTriggerCount)
        return _bstr_t(L"? Unknown Condition ?");
    return _bstr_t(TriggerNames[trigger]);
}

_bstr_t CDTMStateMachine::GetStateName(LONG state)
{
    // SetState builds its 518 text from this while handling a refusal, so an unknown number must
    // give a text too.
    if (!IsState(state))
        return _bstr_t(L"?Unknown State?");
    return _bstr_t(StateNames[state]);
}
