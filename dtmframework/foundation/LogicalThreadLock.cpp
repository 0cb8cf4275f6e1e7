/*
 * Serialises callers by COM logical thread rather than by OS thread. Lock and Unlock keep the
 * owner, the recursion depth and the number of waiters under m_section. A caller that cannot enter
 * leaves the section, so that Unlock can get in, and waits on m_event. Each Lock needs one Unlock;
 * CScopedLock pairs them.
 */
#include "dtmframework/foundation/LogicalThreadLock.h"

#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/OsAbstraction.h"
#include "platform/com/Apartment.h"

#include <stdexcept>

namespace Threading {

CScopedLock::CScopedLock(ILockable* lockable) : m_lockable(lockable)
{
    if (m_lockable)
        m_lockable->Lock();
}

CScopedLock::~CScopedLock()
{
    if (m_lockable) {
        ILockable* lockable = m_lockable;
        m_lockable = nullptr;
        lockable->Unlock();
    }
}

CLogicalThreadLock::CLogicalThreadLock() : m_event(false, false), m_owner(), m_pending(0), m_recursion(0) {}

CLogicalThreadLock::~CLogicalThreadLock() = default;

void CLogicalThreadLock::Lock()
{
    GUID id{};
    COsAbstraction::LogicalThreadIdFunction getId = COsAbstraction::GetInstance().GetLogicalThreadIdFunction();
    if (!getId || FAILED(getId(&id)))
        throw std::runtime_error("::CoGetCurrentLogicalThreadId failed!");

    auto take = [&] {
        if (m_recursion == 0)
            m_owner = id;
        --m_pending;
        ++m_recursion;
    };
    {
        CAutoLock lock(m_section.Get());
        // The count includes this caller, so 1 below means that nobody else waits; a newcomer that
        // finds the lock free but one waiter queued counts 2 and waits too.
        ++m_pending;
        // A free lock is taken only by a caller that has nobody waiting before it.
        if ((m_recursion == 0 && m_pending == 1) || (m_recursion > 0 && m_owner == id)) {
            take();
            return;
        }
    }
    HANDLE event = m_event.GetHandle();
    DWORD index = 0;
    HRESULT hr = CoWaitForMultipleHandles(0, INFINITE, 1, &event, &index);
    if (FAILED(hr) || index != WAIT_OBJECT_0) {
        {
            CAutoLock lock(m_section.Get());
            --m_pending;
        }
        m_event.Reset();
        throw std::runtime_error("::WaitForEvent failed!");
    }
    CAutoLock lock(m_section.Get());
    take();
}

void CLogicalThreadLock::Unlock()
{
    CAutoLock lock(m_section.Get());
    // A nested Unlock, say from depth 2 to 1, signals nothing. The outermost one signals the
    // event, and the woken waiter records itself as owner in take().
    if (m_recursion-- == 1 && m_pending > 0) {
        m_owner = GUID{};
        m_event.Set();
    }
}

} // namespace Threading
