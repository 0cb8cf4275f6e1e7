// An owned mutex handle.
#pragma once

#include "platform/win32/Synchronization.h"

namespace Threading {

class CMutex {
public:
    CMutex(bool initialOwner, LPCWSTR name = nullptr);
    virtual ~CMutex();
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    // True when the wait ends with the mutex owned, also when its previous owner ended without
    // releasing it; false on time-out or failure.
    bool Wait(DWORD milliseconds);
    bool Release();
    HANDLE GetHandle() const { return m_handle; }

private:
    HANDLE m_handle;
};

} // namespace Threading
