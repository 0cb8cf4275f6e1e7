// Thread start with ids and handles that are signalled when the thread ends.
#include "platform/win32/Threads.h"

#include "platform/win32/Debug.h"
#include "platform/win32/ErrorMessages.h"
#include "platform/win32/KernelInternals.h"

#include <exception>
#include <string>
#include <system_error>
#include <thread>

using namespace platform;
using namespace platform::kernel;

namespace {

constexpr DWORD kEscapedExceptionExitCode = 0xE0000001u;

void RunThread(std::shared_ptr<ThreadObject> record, _beginthreadex_proc_type start, void* argument)
{
    AssignCurrentThreadId(record->id);
    DWORD exitCode = 0;
    try {
        exitCode = start(argument);
    } catch (const std::exception& e) {
        exitCode = kEscapedExceptionExitCode;
        OutputDebugStringA((std::string("Thread ended by an exception: ") + e.what() + "\n").c_str());
    } catch (...) {
        exitCode = kEscapedExceptionExitCode;
        OutputDebugStringA("Thread ended by an exception\n");
    }
    RunThreadExit();
    std::lock_guard<std::mutex> lock(Lock());
    record->exitCode = exitCode;
    record->ended = true;
    Signalled(*record);
    NotifyAll();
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
        std::lock_guard<std::mutex> lock(Lock());
        handle = Insert(record);
    }
    try {
        std::thread(RunThread, record, start, argument).detach();
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> lock(Lock());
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
