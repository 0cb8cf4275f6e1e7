// Thread start with ids and handles that are signalled when the thread ends.
#include "platform/win32/Threads.h"

#include "platform/win32/Clock.h"
#include "platform/win32/Debug.h"
#include "platform/win32/ErrorMessages.h"
#include "platform/win32/KernelInternals.h"
#include "platform/win32/Module.h"

#include <dlfcn.h>
#include <pthread.h>

#include <exception>
#include <map>
#include <string>
#include <system_error>
#include <thread>

using namespace platform;
using namespace platform::kernel;

namespace {

constexpr DWORD kEscapedExceptionExitCode = 0xE0000001u;

// Thrown by FreeLibraryAndExitThread on a thread of ours: unwinds the thread's frames, then the
// thread gives back its library reference from here, outside the library's code.
struct ExitThreadRequest {
    HMODULE module;
    DWORD exitCode;
};

// Running threads per module of their start routine.
std::map<void*, std::size_t>& RunningThreads()
{
    static auto* running = new std::map<void*, std::size_t>;
    return *running;
}

void* ModuleOfCode(const void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0)
        return nullptr;
    return info.dli_fbase;
}

// Set by FreeLibraryAndExitThread on a thread that is not ours: the reference is given back when
// the thread's exit has unwound its frames.
struct PendingFree {
    HMODULE module = nullptr;
    ~PendingFree()
    {
        if (module)
            FreeLibrary(module);
    }
};
thread_local PendingFree t_pendingFree;
thread_local bool t_platformThread = false;

void RunThread(std::shared_ptr<ThreadObject> record, _beginthreadex_proc_type start, void* argument, void* module)
{
    AssignCurrentThreadId(record->id);
    t_platformThread = true;
    DWORD exitCode = 0;
    HMODULE release = nullptr;
    try {
        exitCode = start(argument);
    } catch (const ExitThreadRequest& request) {
        exitCode = request.exitCode;
        release = request.module;
    } catch (const std::exception& e) {
        exitCode = kEscapedExceptionExitCode;
        OutputDebugStringA((std::string("Thread ended by an exception: ") + e.what() + "\n").c_str());
    } catch (...) {
        exitCode = kEscapedExceptionExitCode;
        OutputDebugStringA("Thread ended by an exception\n");
    }
    RunThreadExit();
    {
        std::lock_guard<std::mutex> lock(Lock());
        if (module) {
            auto it = RunningThreads().find(module);
            if (it != RunningThreads().end() && --it->second == 0)
                RunningThreads().erase(it);
        }
        RemoveStartedThreadLocked(record->id);
        record->exitCode = exitCode;
        record->ended = true;
        Signalled(*record);
        NotifyWatchers();
    }
    if (release)
        FreeLibrary(release);
}

} // namespace

std::uintptr_t _beginthreadex(void*, unsigned, _beginthreadex_proc_type start, void* argument, unsigned,
                              unsigned* threadId)
{
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto record = std::make_shared<ThreadObject>();
    record->id = NewThreadId();
    HANDLE handle;
    {
        // Counted among the started threads before it runs, so that it never rests unseen.
        std::lock_guard<std::mutex> lock(Lock());
        handle = Insert(record);
        AddStartedThreadLocked(record->id);
    }
    void* module = ModuleOfCode(reinterpret_cast<const void*>(start));
    {
        std::lock_guard<std::mutex> lock(Lock());
        if (module)
            ++RunningThreads()[module];
    }
    try {
        std::thread(RunThread, record, start, argument, module).detach();
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> lock(Lock());
        if (module && --RunningThreads()[module] == 0)
            RunningThreads().erase(module);
        RemoveStartedThreadLocked(record->id);
        Remove(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    if (threadId)
        *threadId = record->id;
    return reinterpret_cast<std::uintptr_t>(handle);
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode)
{
    std::lock_guard<std::mutex> lock(Lock());
    auto object = LookupAs<ThreadObject>(thread);
    if (!object || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = object->ended ? object->exitCode : STILL_ACTIVE;
    return TRUE;
}

void FreeLibraryAndExitThread(HMODULE module, DWORD exitCode)
{
    if (t_platformThread)
        throw ExitThreadRequest{module, exitCode};
    // A thread that the platform did not start: its exit unwinds the frames first, then the
    // thread's destructors give the reference back.
    t_pendingFree.module = module;
    pthread_exit(reinterpret_cast<void*>(static_cast<std::uintptr_t>(exitCode)));
}

namespace platform {

std::size_t ThreadsRunningIn(void* module)
{
    std::lock_guard<std::mutex> lock(Lock());
    auto it = RunningThreads().find(module);
    return it == RunningThreads().end() ? 0 : it->second;
}

bool WaitUntilOtherThreadsRest(std::chrono::milliseconds timeout)
{
    // The clock is fetched before the kernel lock, which GetClock takes itself.
    const std::shared_ptr<Clock> clock = GetClock();
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::unique_lock<std::mutex> lock(Lock());
    for (;;) {
        if (OtherThreadsRestLocked(clock->Now()))
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return false;
        // Watchers hear of every thread that begins to wait or ends; the look-again after a short
        // while does not depend on that.
        WatchCondition().wait_for(
            lock, std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(10)));
    }
}

} // namespace platform
