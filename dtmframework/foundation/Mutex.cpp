/*
 * Wraps a system mutex handle: the constructor creates it, Wait and Release change its ownership,
 * and the destructor closes it without releasing the mutex first.
 */
#include "dtmframework/foundation/Mutex.h"

namespace Threading {

CMutex::CMutex(bool initialOwner, LPCWSTR name) : m_handle(CreateMutexW(nullptr, initialOwner, name)) {}

CMutex::~CMutex()
{
    if (m_handle)
        CloseHandle(m_handle);
}

bool CMutex::Wait(DWORD milliseconds)
{
    DWORD result = WaitForSingleObject(m_handle, milliseconds);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0;
}

bool CMutex::Release()
{
    return ReleaseMutex(m_handle) != FALSE;
}

} // namespace Threading
