// The two tables of the life-cycle state machine, cell by cell, and the notification of observers.
#include "dtmframework/base/DTMStateMachine.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Which calls may run in which state: one row per call, one column per state (x may run).
const char* const kPermissions[DtmTriggerCount] = {
    "x..........x", "x..........x", ".....xxxx.x.", ".x.x........", "..x.........", "....x.......", ".....x......",
    "..........x.", ".....x......", "..x..x...x..", "..x.xx.x..x.", ".....xxxx.x.", "......xxx.x.", ".....xxxx.x.",
    "....xxxxx.x.", "....xxxxx.x.", ".....xxxx.x.", "....xxxxx.x.", ".....xxxx.x.", ".....xxxx.x.", "..x.xxxxx.x.",
    ".....x......", ".......xx.x.", ".......xx.x.", ".....xxxx.x.", "......xxx.x.", "....xxxxx.x.", "....xxxxx.x.",
    "....xxxxx.x.", "....xxxxx.x.", "....xxxxx.x.", ".......xx.x.", "....xxxxx.x.", "....xxxxx.x.", "......xxx.x.",
    "......xxx.x.", "......xxx.x.", "......xxx.x.", ".....xxxx.x.", "......xxx.x.", "......xxx.x.", "......xxx.x.",
    ".....xxxx.x.", ".x.x........", "..x.xxxxx.x.", "..x.xxxxx.x.", "......xxx.x.", "......xxx.x.", "....xxxxx.x.",
    ".......xx.x.", ".......xx.x.", ".....xxxx.x.", ".....xxxx.x.", ".....xxxx.x.", "......xxx.x.", ".....xxxx.x.",
    ".......xx.x.", ".......xx.x.",
};

// Which state may follow which: one row per current state, one column per new state.
const char* const kTransitions[DtmStateCount] = {
    ".x.x........", "..x.........", "....x......x", "....x.......", ".....x......", ".........xxx",
    ".......x..x.", "......x...x.", ".......x..x.", "...........x", ".....x..x...", ".x.x........",
};

// Indexed by the numeric value of DtmState, so the order must follow the enumerators: 5 is
// Configured and 10 is CommunicationSet. The names serve twice, as the expected answers of
// GetStateName and as the two halves of the message of a refused transition.
const wchar_t* const kStateNames[DtmStateCount] = {
    L"Up",           L"NewCreated", L"NewEnabled",  L"ExistingCreated", L"Running",          L"Configured",
    L"GoingOffline", L"Online",     L"GoingOnline", L"Destroyed",       L"CommunicationSet", L"Zombie",
};

// Walks a fresh machine into the state along allowed moves (forced where the walk needs a shortcut).
void Reach(CDTMStateMachine& machine, DtmState state)
{
    // The true argument forces the move, so the state is set in one step whatever the transition
    // table says. Observers registered for that pair of states are still told.
    machine.SetState(state, true, L"");
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller goes on
    // with a machine in the wrong state and its own checks fail as well.
    ASSERT_EQ(machine.GetState(), state);
}

TEST(DTMStateMachine, EveryCallInEveryStateAnswersAsThePermissionTable)
{
    // The permissions are asked for without being used up: one machine per state is enough for all
    // triggers, since IsTriggerAllowed is only a question and does not move the machine.
    for (LONG state = 0; state < DtmStateCount; ++state) {
        CDTMStateMachine machine;
        // A new machine already stands in Up, so only the other states need the forced move.
        if (state != DtmStateUp)
            Reach(machine, static_cast<DtmState>(state));
        for (LONG trigger = 0; trigger < DtmTriggerCount; ++trigger) {
            // The row is the trigger and the column the state. Row 3 is ".x.x........", so trigger
            // 3 is expected to be allowed in NewCreated (1) and ExistingCreated (3) and refused in
            // the other ten states.
            EXPECT_EQ(machine.IsTriggerAllowed(static_cast<DtmTrigger>(trigger)), kPermissions[trigger][state] == 'x')
                << CDTMStateMachine::GetTriggerName(trigger).utf8() << " in " << state;
        }
    }
}

TEST(DTMStateMachine, EveryTransitionIsAllowedOrRefusedWithError518)
{
    for (LONG from = 0; from < DtmStateCount; ++from) {
        for (LONG to = 0; to < DtmStateCount; ++to) {
            // Each pair needs a fresh machine, because an allowed SetState moves it away from the
            // state under test.
            CDTMStateMachine machine;
            if (from != DtmStateUp)
                Reach(machine, static_cast<DtmState>(from));
            // The row is the current state and the column the new one. Row 0 has its marks in
            // columns 1 and 3, so Up may go to NewCreated or ExistingCreated. No row marks its own
            // column, so an unforced move to the same state counts as refused.
            const bool allowed = kTransitions[from][to] == 'x';
            EXPECT_EQ(machine.IsTransitionAllowed(static_cast<DtmState>(to)), allowed) << from << " -> " << to;
            // Both outcomes are checked against the table: a forbidden move that returns normally
            // fails just below, and an allowed move that throws fails in the handler.
            try {
                machine.SetState(static_cast<DtmState>(to), false, L"");
                EXPECT_TRUE(allowed) << from << " -> " << to;
                EXPECT_EQ(machine.GetState(), to);
            } catch (const CBaseException& error) {
                EXPECT_FALSE(allowed) << from << " -> " << to;
                EXPECT_EQ(error.GetErrorCode(), 518);
                // The message names both states, for example "Up -> Running" for the refused pair
                // 0 and 4.
                EXPECT_EQ(error.GetMessage().wstr(), std::wstring(kStateNames[from]) + L" -> " + kStateNames[to]);
                // A refused move must leave the machine where it was, so that the caller can carry
                // on from the old state.
                EXPECT_EQ(machine.GetState(), from);
            }
        }
    }
}

TEST(DTMStateMachine, NamesAndUnknownNumbers)
{
    for (LONG state = 0; state < DtmStateCount; ++state)
        EXPECT_EQ(CDTMStateMachine::GetStateName(state).wstr(), kStateNames[state]);
    // Twelve is one past the last state and -1 lies below the first. Both must give the fallback
    // text instead of an entry read from outside the table.
    EXPECT_EQ(CDTMStateMachine::GetStateName(12).wstr(), L"?Unknown State?");
    EXPECT_EQ(CDTMStateMachine::GetStateName(-1).wstr(), L"?Unknown State?");
    EXPECT_EQ(CDTMStateMachine::GetTriggerName(0).wstr(), L"IPersistXXX::InitNew");
    EXPECT_EQ(CDTMStateMachine::GetTriggerName(45).wstr(), L"IDtmInformation2");
    EXPECT_EQ(CDTMStateMachine::GetTriggerName(57).wstr(), L"IDtmSingleDeviceDataAccess::WriteRequest");
    EXPECT_EQ(CDTMStateMachine::GetTriggerName(58).wstr(), L"? Unknown Condition ?");
    // The casts make enumerators beyond the tables, 58 being one past the last trigger and 12 one
    // past the last state. The answer for them is a plain refusal, not an exception.
    EXPECT_FALSE(CDTMStateMachine::IsTriggerAllowedIn(static_cast<DtmTrigger>(58), DtmStateUp));
    EXPECT_FALSE(CDTMStateMachine::IsTransitionAllowedFrom(DtmStateUp, static_cast<DtmState>(12)));
}

TEST(DTMStateMachine, CommunicationStates)
{
    for (LONG state = 0; state < DtmStateCount; ++state) {
        // These are GoingOffline, Online, GoingOnline and CommunicationSet. Configured (5) and
        // Running (4) do not count.
        const bool expected = state == 6 || state == 7 || state == 8 || state == 10;
        EXPECT_EQ(CDTMStateMachine::IsCommunicationSetState(static_cast<DtmState>(state)), expected) << state;
    }
    CDTMStateMachine machine;
    EXPECT_FALSE(machine.IsCommunicationSet());
    Reach(machine, DtmStateOnline);
    EXPECT_TRUE(machine.IsCommunicationSet());
}

// One notification as an observer received it. The last field is what GetState answered during the
// callback, which shows whether the new state was already in place by then.
struct Call {
    std::string observer;
    DtmState previous;
    DtmState current;
    std::wstring text;
    DtmState seen;
};

// Several observers write to one shared vector, so its order is the order of notification across
// all of them. The vector and the machine are held by reference and must outlive the observer,
// which is why the tests declare them first.
class RecordingObserver : public IStateObserver {
public:
    RecordingObserver(std::string name, std::vector<Call>& calls, CDTMStateMachine& machine, bool throws = false)
        : name_(std::move(name)), calls_(calls), machine_(machine), throws_(throws)
    {
    }
    void OnStateChanged(DtmState previous, DtmState current, const _bstr_t& text) override
    {
        // The call is recorded before the throw, so a failing observer still appears in the list.
        calls_.push_back({name_, previous, current, text.wstr(), machine_.GetState()});
        if (throws_)
            throw std::runtime_error("observer failed");
    }

private:
    std::string name_;
    std::vector<Call>& calls_;
    CDTMStateMachine& machine_;
    bool throws_;
};

TEST(DTMStateMachine, ObserversAreToldInRegistrationOrderWithoutTheLock)
{
    CDTMStateMachine machine;
    std::vector<Call> calls;
    RecordingObserver fromConfigured("fromConfigured", calls, machine);
    RecordingObserver any("any", calls, machine);
    RecordingObserver fromRunning("fromRunning", calls, machine);
    CStateTracker* tracker = machine.GetStateTracker();
    // With three arguments the observer is told only for that pair of previous and new state; with
    // two it is told of the new state whatever came before.
    tracker->RegisterTrigger(DtmStateConfigured, DtmStateCommunicationSet, &fromConfigured);
    tracker->RegisterTrigger(DtmStateCommunicationSet, &any);
    tracker->RegisterTrigger(DtmStateRunning, DtmStateCommunicationSet, &fromRunning);
    // The forced move also passes through the tracker, but nobody is registered for Configured as
    // the new state, so the list is still empty afterwards.
    Reach(machine, DtmStateConfigured);
    machine.SetState(DtmStateCommunicationSet, false, L"note");
    // The machine comes from Configured, so fromRunning stays silent and two calls remain.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].observer, "fromConfigured");
    EXPECT_EQ(calls[1].observer, "any");
    for (const Call& call : calls) {
        EXPECT_EQ(call.previous, DtmStateConfigured);
        EXPECT_EQ(call.current, DtmStateCommunicationSet);
        EXPECT_EQ(call.text, L"note");
        EXPECT_EQ(call.seen, DtmStateCommunicationSet); // GetState from inside takes the lock: not held
    }
}

TEST(DTMStateMachine, FirstNotificationComesFromUpAndForcedMovesNotify)
{
    CDTMStateMachine machine;
    std::vector<Call> calls;
    RecordingObserver observer("o", calls, machine);
    machine.GetStateTracker()->RegisterTrigger(DtmStateUp, DtmStateOnline, &observer);
    machine.SetState(DtmStateOnline, true, L"");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].previous, DtmStateUp);
    machine.SetState(DtmStateOnline, true, L""); // forced to itself: nothing
    EXPECT_EQ(calls.size(), 1u);
    // Without force the same move is looked up in the transition table, where no state may follow
    // itself.
    EXPECT_THROW(machine.SetState(DtmStateOnline, false, L""), CBaseException);
}

TEST(DTMStateMachine, AThrowingObserverIsLoggedAndTheWalkGoesOn)
{
    Testing::ScopedCapturingLogger logger;
    CDTMStateMachine machine;
    std::vector<Call> calls;
    RecordingObserver thrower("thrower", calls, machine, true);
    RecordingObserver next("next", calls, machine);
    RecordingObserver later("later", calls, machine);
    machine.GetStateTracker()->RegisterTrigger(DtmStateNewCreated, &thrower);
    machine.GetStateTracker()->RegisterTrigger(DtmStateNewCreated, &next);
    machine.GetStateTracker()->RegisterTrigger(DtmStateNewCreated, DtmStateNewEnabled, &later);
    // The exception of the first observer must not leave SetState: it is turned into one error
    // record, and the next observer still gets its turn.
    machine.SetState(DtmStateNewCreated, false, L"");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].observer, "next");
    const auto records = logger.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, LOG_LEVEL_ERROR);
    EXPECT_NE(records[0].location.find(L"StateTracker"), std::wstring::npos);
    // The last notified state moved on: the observer for NewCreated -> NewEnabled is told next.
    machine.SetState(DtmStateNewEnabled, false, L"");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].observer, "later");
}

TEST(DTMStateMachine, UnregisteringAndObserversThatChangeRegistrations)
{
    CDTMStateMachine machine;
    std::vector<Call> calls;
    RecordingObserver a("a", calls, machine);
    RecordingObserver b("b", calls, machine);
    CStateTracker* tracker = machine.GetStateTracker();
    tracker->UnregisterTrigger(0xFFFFFFF0u); // never issued: nothing changes
    // The id is handed over by address because b is registered after the remover, so its id is not
    // known when the remover is built.
    DWORD idB = 0;
    class Remover : public IStateObserver {
    public:
        Remover(CStateTracker* tracker, DWORD* id, IStateObserver* extra) : tracker_(tracker), id_(id), extra_(extra) {}
        void OnStateChanged(DtmState, DtmState, const _bstr_t&) override
        {
            // This runs in the middle of the notification walk, so the tracker has to cope with
            // its registrations changing under it, both by removal and by addition.
            tracker_->UnregisterTrigger(*id_);
            tracker_->RegisterTrigger(DtmStateNewCreated, extra_);
        }

    private:
        CStateTracker* tracker_;
        DWORD* id_;
        IStateObserver* extra_;
    } remover(tracker, &idB, &a);
    tracker->RegisterTrigger(DtmStateNewCreated, &remover);
    idB = tracker->RegisterTrigger(DtmStateNewCreated, &b);
    machine.SetState(DtmStateNewCreated, false, L"");
    // b was removed before its turn; a, registered during the walk, waits for the next change.
    EXPECT_TRUE(calls.empty());
    tracker->RemoveAllTriggers();
    // Zombie is chosen because the table lets NewCreated follow it, so the next move needs no
    // force. With the remover and a both dropped, entering NewCreated again records nothing.
    Reach(machine, DtmStateZombie);
    machine.SetState(DtmStateNewCreated, false, L"");
    EXPECT_TRUE(calls.empty());
}

} // namespace
