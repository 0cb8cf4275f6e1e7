// An owned event handle.
#pragma once

#include "platform/win32/Synchronization.h"

namespace Threading {

// A failed create leaves a null handle; Set and Reset then answer false.
class CEvent {
public:
    CEvent(bool manualReset, bool initialState, LPCWSTR name = nullptr);
    virtual ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    bool Set();
    bool Reset();
    HANDLE GetHandle() const { return m_handle; }
    operator HANDLE() const { return m_handle; }

private:
    HANDLE m_handle;
};

} // namespace Threading
