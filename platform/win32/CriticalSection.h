// Win32 critical sections: re-entrant for the owning thread.
#pragma once

#include "platform/com/Types.h"

#include <mutex>

struct CRITICAL_SECTION {
    // Null before initialisation and after deletion. A copy of the structure shares the mutex, so
    // only one of the copies may be deleted.
    std::recursive_mutex* mutex = nullptr;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION cs);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);
