// The frame's thread: a single-threaded apartment with a message loop, on which the frame creates
// and calls the DTM and on which every frame object lives.
#pragma once

#include "platform/com/Apartment.h"
#include "platform/win32/Window.h"

#include <functional>

namespace testframe {

class CFrameThread {
public:
    // Starts the thread and waits until its apartment serves calls.
    CFrameThread();
    // Ends the message loop and waits for the thread.
    ~CFrameThread();
    CFrameThread(const CFrameThread&) = delete;
    CFrameThread& operator=(const CFrameThread&) = delete;

    DWORD ThreadId() const { return m_threadId; }
    const platform::ApartmentRef& Apartment() const { return m_apartment; }
    bool IsCurrent() const;

    // Runs work on the frame thread and waits for its result (directly when called there).
    HRESULT Run(const std::function<HRESULT()>& work) const;
    // Queues work for the frame thread and returns at once, also when called there: the work runs
    // from the thread's message loop, or from any wait that serves the thread's messages.
    void Post(std::function<void()> work) const;
    // Waits until everything posted so far has run.
    void Drain() const;

private:
    static unsigned Main(void* argument);

    static LRESULT WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HANDLE m_thread = nullptr;
    HWND m_window = nullptr;
    HANDLE m_ready = nullptr;
    DWORD m_threadId = 0;
    platform::ApartmentRef m_apartment;
};

} // namespace testframe
