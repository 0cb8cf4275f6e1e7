/*
 * Ties the initialization and deletion of a Win32 critical section to one object's lifetime.
 */
#include "dtmframework/foundation/CriticalSection.h"

namespace Threading {

CCriticalSection::CCriticalSection()
{
    InitializeCriticalSection(&m_section);
}

CCriticalSection::~CCriticalSection()
{
    DeleteCriticalSection(&m_section);
}

} // namespace Threading
