// An owned critical section, for CAutoLock.
#pragma once

#include "platform/win32/CriticalSection.h"

namespace Threading {

// Holds one section by value and lends out its address. Copying is deleted because an initialized
// CRITICAL_SECTION must stay where it is.
class CCriticalSection {
public:
    CCriticalSection();
    virtual ~CCriticalSection();
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    CRITICAL_SECTION* Get() { return &m_section; }
    operator CRITICAL_SECTION*() { return &m_section; }

private:
    CRITICAL_SECTION m_section;
};

} // namespace Threading
