// Scoped guard of a critical section.
#pragma once

#include "platform/win32/CriticalSection.h"

class CAutoLock {
public:
    // Enters the critical section (null: guards nothing).
    explicit CAutoLock(CRITICAL_SECTION* section);
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;
    // Leaves the critical section if it is still held.
    virtual ~CAutoLock();

    // Leaves the critical section early and forgets it.
    void Unlock();

private:
    CRITICAL_SECTION* section_;
};
