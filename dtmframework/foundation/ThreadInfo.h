// Handle and id of a thread. Copies share the handle; only Close closes it.
#pragma once

#include "platform/win32/Handles.h"

namespace Threading {

class ThreadInfo {
public:
    ThreadInfo() = default;
    ThreadInfo(HANDLE handle, DWORD id) : m_handle(handle), m_id(id) {}
    ThreadInfo(const ThreadInfo& other) = default;
    ThreadInfo& operator=(const ThreadInfo& other) = default;
    virtual ~ThreadInfo() = default;

    // The handle is neither null nor INVALID_HANDLE_VALUE.
    bool IsValid() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }
    // Closes a valid handle and resets to none.
    void Close();

    HANDLE GetHandle() const { return m_handle; }
    DWORD GetId() const { return m_id; }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    DWORD m_id = 0;
};

} // namespace Threading
