/*
 * Keeps the registrations of state observers and calls the matching ones when a new state is
 * notified. Register stores each trigger under a fresh id, which the caller needs to remove it
 * again. Notify compares the triggers with the last notified state and the new one, so its callers
 * pass only the new state.
 */
#include "dtmframework/base/StateTracker.h"

#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/IdGenerator.h"

#include <vector>

CTrigger::CTrigger(bool fromStateFilter, DtmState fromState, DtmState toState, IStateObserver* observer)
    : m_bFromStateFilter(fromStateFilter), m_fromState(fromStateFilter ? fromState : DtmStateUp), m_toState(toState),
      m_pObserver(observer)
{
}

bool CTrigger::Matches(DtmState previous, DtmState current) const
{
    // A null observer never matches, which is why Notify can use GetObserver without a check.
    return (!m_bFromStateFilter || m_fromState == previous) && m_toState == current && m_pObserver;
}

CStateTracker::CStateTracker(DtmState initialState) : m_lastNotifiedState(initialState)
{
    InitializeCriticalSection(&m_lock);
}

CStateTracker::~CStateTracker()
{
    // Takes the lock, so it must run before the critical section is deleted.
    RemoveAllTriggers();
    DeleteCriticalSection(&m_lock);
}

DWORD CStateTracker::Register(std::shared_ptr<CTrigger> trigger)
{
    const DWORD id = CIdGenerator().GetId();
    CAutoLock lock(&m_lock);
    m_triggers[id] = std::move(trigger);
    return id;
}

DWORD CStateTracker::RegisterTrigger(DtmState fromState, DtmState toState, IStateObserver* observer)
{
    return Register(std::make_shared<CTrigger>(true, fromState, toState, observer));
}

DWORD CStateTracker::RegisterTrigger(DtmState toState, IStateObserver* observer)
{
    return Register(std::make_shared<CTrigger>(false, DtmStateUp, toState, observer));
}

void CStateTracker::UnregisterTrigger(DWORD triggerId)
{
    // Declared before the lock and therefore destroyed after it, so a trigger is freed with the
    // lock already released.
    std::shared_ptr<CTrigger> removed;
    CAutoLock lock(&m_lock);
    const auto it = m_triggers.find(triggerId);
    if (it != m_triggers.end()) {
        removed = std::move(it->second);
        m_triggers.erase(it);
    }
}

void CStateTracker::RemoveAllTriggers()
{
    std::map<DWORD, std::shared_ptr<CTrigger>> removed;
    CAutoLock lock(&m_lock);
    removed.swap(m_triggers);
}

void CStateTracker::Notify(DtmState newState, const _bstr_t& text)
{
    // The walk runs on a snapshot so that observers can change the registrations; a trigger
    // removed before its turn is skipped.
    std::vector<std::pair<DWORD, std::shared_ptr<CTrigger>>> snapshot;
    DtmState previous;
    {
        CAutoLock lock(&m_lock);
        previous = m_lastNotifiedState;
        // The copied shared_ptr keeps a trigger alive even if its observer unregisters it during
        // its own call. A trigger added during the walk is first considered at the next change.
        snapshot.assign(m_triggers.begin(), m_triggers.end());
    }
    for (const auto& [id, trigger] : snapshot) {
        {
            CAutoLock lock(&m_lock);
            if (m_triggers.find(id) == m_triggers.end())
                continue;
        }
        if (!trigger->Matches(previous, newState))
            continue;
        try {
            trigger->GetObserver()->OnStateChanged(previous, newState, text);
        } catch (...) {
            ::LogCurrentException(FormatLocation(L"", L"StateTracker", __LINE__));
        }
    }
    // Stored after the walk: with Online as the last state, Notify(GoingOffline) gives each
    // observer Online as previous, and the next Notify starts from GoingOffline.
    CAutoLock lock(&m_lock);
    m_lastNotifiedState = newState;
}
