/*
 * Runs a worker thread with a COM apartment and a message-only window, and gives other threads two
 * ways to run work on it. Run goes through the apartment and brings back a result, while Post
 * sends a heap-allocated job to WindowProcedure as a window message. The constructor blocks until
 * Main has set the thread id, the apartment and the window, so later calls read them without a
 * lock. The destructor ends the loop with WM_QUIT and joins the thread, so it must run on another
 * thread.
 */
#include "tools/testframe/FrameThread.h"

#include "platform/win32/Messages.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/Threads.h"

#include <memory>
#include <mutex>
#include <stdexcept>

namespace testframe {

namespace {

constexpr UINT kRunJob = WM_APP + 0x51;
constexpr const wchar_t* kWindowClass = L"ZelkTestFrameJobs";

using Job = std::function<void()>;

void RegisterWindowClass(WNDPROC procedure)
{
    static std::once_flag once;
    std::call_once(once, [procedure] {
        WNDCLASSEXW windowClass{};
        windowClass.lpfnWndProc = procedure;
        windowClass.lpszClassName = kWindowClass;
        RegisterClassExW(&windowClass);
    });
}

} // namespace

CFrameThread::CFrameThread() : m_ready(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    m_thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CFrameThread::Main, this, 0, nullptr));
    if (!m_thread || !m_ready) {
        throw std::runtime_error("the frame thread did not start");
    }
    WaitForSingleObject(m_ready, INFINITE);
    CloseHandle(m_ready);
    m_ready = nullptr;
    if (!m_apartment) {
        // Main signals the event on its failure paths too and enters no loop without a window, so
        // this wait ends by itself.
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        throw std::runtime_error("the frame thread has no apartment");
    }
}

CFrameThread::~CFrameThread()
{
    PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
}

unsigned CFrameThread::Main(void* argument)
{
    auto* self = static_cast<CFrameThread*>(argument);
    self->m_threadId = GetCurrentThreadId();
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        SetEvent(self->m_ready);
        return 1;
    }
    self->m_apartment = platform::CurrentApartment();
    RegisterWindowClass(&CFrameThread::WindowProcedure);
    self->m_window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!self->m_window) {
        self->m_apartment.reset();
    }
    MSG message{};
    // Ensures the thread's message queue exists before the constructor returns, because the
    // destructor posts WM_QUIT to it.
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    SetEvent(self->m_ready);
    if (self->m_window) {
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Jobs posted before the end still run, then the window goes.
        while (PeekMessageW(&message, self->m_window, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
        DestroyWindow(self->m_window);
    }
    CoUninitialize();
    return 0;
}

bool CFrameThread::IsCurrent() const
{
    return GetCurrentThreadId() == m_threadId;
}

HRESULT CFrameThread::Run(const std::function<HRESULT()>& work) const
{
    if (IsCurrent()) {
        return work();
    }
    return platform::CallInApartment(m_apartment, work);
}

LRESULT CFrameThread::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kRunJob) {
        // Takes back the ownership that Post gave up, so the job is freed after it ran.
        std::unique_ptr<Job> job(reinterpret_cast<Job*>(lParam));
        (*job)();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void CFrameThread::Post(std::function<void()> work) const
{
    auto job = std::make_unique<Job>(std::move(work));
    // Only a posted message owns the job; when posting fails, the unique_ptr still deletes it.
    if (PostMessageW(m_window, kRunJob, 0, reinterpret_cast<LPARAM>(job.get()))) {
        job.release();
    }
}

void CFrameThread::Drain() const
{
    if (IsCurrent()) {
        return;
    }
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Messages posted to one window are taken in order, so this job runs after those posted
    // earlier.
    Post([done] { SetEvent(done); });
    WaitForSingleObject(done, INFINITE);
    CloseHandle(done);
}

} // namespace testframe
