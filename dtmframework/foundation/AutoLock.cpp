/*
 * Holds a critical section for a scope; Unlock clears the pointer, so the destructor cannot leave
 * it twice.
 */
#include "dtmframework/foundation/AutoLock.h"

CAutoLock::CAutoLock(CRITICAL_SECTION* section) : section_(section)
{
    if (section_)
        EnterCriticalSection(section_);
}

CAutoLock::~CAutoLock()
{
    Unlock();
}

void CAutoLock::Unlock()
{
    if (section_) {
        LeaveCriticalSection(section_);
        section_ = nullptr;
    }
}
