// Screen updates of a window suspended for one scope: what is painted meanwhile shows at once when
// the scope ends. The lock nests and ends on every exit.
#pragma once

#include "platform/ui/Painting.h"

class CScreenLock {
public:
    explicit CScreenLock(HWND window) : m_locked(window && LockWindowUpdate(window) != FALSE) {}
    ~CScreenLock()
    {
        if (m_locked)
            LockWindowUpdate(nullptr);
    }
    CScreenLock(const CScreenLock&) = delete;
    CScreenLock& operator=(const CScreenLock&) = delete;

private:
    bool m_locked;
};
