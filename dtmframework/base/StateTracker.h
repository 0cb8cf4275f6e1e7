// Observers of the DTM's life-cycle state and the tracker that tells them about state changes.
#pragma once

#include "dtmframework/base/DTMNotification.h"
#include "platform/com/Bstr.h"

#include "platform/win32/CriticalSection.h"

#include <map>
#include <memory>

class IStateObserver {
public:
    virtual ~IStateObserver() = default;
    // Called after the state changed; the state machine's lock is not held.
    virtual void OnStateChanged(DtmState previous, DtmState current, const _bstr_t& text) = 0;
};

// One registration: the observer, the state it waits for and, with the filter on, the state the
// DTM must come from.
class CTrigger {
public:
    CTrigger(bool fromStateFilter, DtmState fromState, DtmState toState, IStateObserver* observer);
    virtual ~CTrigger() = default;

    bool Matches(DtmState previous, DtmState current) const;
    IStateObserver* GetObserver() const { return m_pObserver; }

private:
    bool m_bFromStateFilter;
    DtmState m_fromState;
    DtmState m_toState;
    IStateObserver* m_pObserver;
};

// Registrations by trigger id. Registration, removal and notification are guarded by one lock
// that is never held while an observer runs, so observers may register or unregister (also
// themselves) from inside OnStateChanged.
class CStateTracker {
public:
    explicit CStateTracker(DtmState initialState);
    CStateTracker(const CStateTracker&) = delete;
    CStateTracker& operator=(const CStateTracker&) = delete;
    virtual ~CStateTracker();

    // The observer is told when the state becomes toState after the last notified state was fromState.
    DWORD RegisterTrigger(DtmState fromState, DtmState toState, IStateObserver* observer);
    // The observer is told whenever the state becomes toState.
    DWORD RegisterTrigger(DtmState toState, IStateObserver* observer);
    // An unknown id changes nothing.
    void UnregisterTrigger(DWORD triggerId);
    void RemoveAllTriggers();

    // Tells the matching observers, in the order of their ids, then remembers the new state.
    // An exception of an observer is logged and the walk goes on.
    void Notify(DtmState newState, const _bstr_t& text);

private:
    DWORD Register(std::shared_ptr<CTrigger> trigger);

    CRITICAL_SECTION m_lock;
    DtmState m_lastNotifiedState;
    std::map<DWORD, std::shared_ptr<CTrigger>> m_triggers;
};
