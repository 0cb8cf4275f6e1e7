/*
 * Each critical section owns a heap-allocated recursive mutex from initialisation to deletion;
 * entering or leaving a null or uninitialised section does nothing, and trying to enter one
 * returns FALSE.
 */
#include "platform/win32/CriticalSection.h"

void InitializeCriticalSection(LPCRITICAL_SECTION cs)
{
    if (cs)
        cs->mutex = new std::recursive_mutex;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD)
{
    InitializeCriticalSection(cs);
    return TRUE;
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs)
{
    if (cs) {
        delete cs->mutex;
        // Calls after deletion then find no mutex.
        cs->mutex = nullptr;
    }
}

void EnterCriticalSection(LPCRITICAL_SECTION cs)
{
    if (cs && cs->mutex)
        cs->mutex->lock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs)
{
    return cs && cs->mutex && cs->mutex->try_lock();
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs)
{
    if (cs && cs->mutex)
        cs->mutex->unlock();
}
