// Locks that are re-entrant per COM logical thread, and the scoped holder of any lockable.
#pragma once

#include "dtmframework/foundation/CriticalSection.h"
#include "dtmframework/foundation/Event.h"
#include "platform/com/Guid.h"

namespace Threading {

class ILockable {
public:
    virtual ~ILockable() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

// Calls Lock on construction (when not null) and Unlock once on destruction.
class CScopedLock {
public:
    explicit CScopedLock(ILockable* lockable);
    virtual ~CScopedLock();
    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;

private:
    ILockable* m_lockable;
};

// Re-entry on the same logical thread passes (also from another OS thread of that logical
// thread, or through the message loop during an outgoing call). Other callers wait in a COM-aware
// wait, and a newcomer never overtakes callers that already wait. Must not be destroyed while
// callers wait.
class CLogicalThreadLock : public ILockable {
public:
    CLogicalThreadLock();
    ~CLogicalThreadLock() override;

    // Throws std::exception "::CoGetCurrentLogicalThreadId failed!" or "::WaitForEvent failed!".
    void Lock() override;
    void Unlock() override;

private:
    CCriticalSection m_section;
    CEvent m_event;
    GUID m_owner;
    LONG m_pending;
    LONG m_recursion;
};

} // namespace Threading
