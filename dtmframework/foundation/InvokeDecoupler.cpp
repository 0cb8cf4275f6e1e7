#include "dtmframework/foundation/InvokeDecoupler.h"

#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CriticalSection.h"
#include "dtmframework/foundation/Event.h"
#include "platform/com/Apartment.h"
#include "platform/win32/Threads.h"

#include <atomic>

namespace {

// Decoupled threads are detached; the count lets the library wait for them before it unloads.
struct RunningThreads {
    Threading::CCriticalSection lock;
    Threading::CEvent idle{true, true};
    LONG count = 0;

    void Add()
    {
        CAutoLock guard(lock.Get());
        if (count++ == 0)
            idle.Reset();
    }
    void Remove()
    {
        CAutoLock guard(lock.Get());
        if (--count == 0)
            idle.Set();
    }
};

// Made at the first use and freed at unload by the wait below, whatever the order in which the
// library's static objects end.
std::atomic<RunningThreads*> g_running{nullptr};

RunningThreads& Running()
{
    static RunningThreads* const running = g_running = new RunningThreads;
    return *running;
}

// While the library unloads, its static objects are destroyed: a decoupled thread that still runs
// would then run code that is gone. The wait is bounded so that a thread that hangs cannot hold
// the process's end forever; such a thread keeps the count it still uses.
constexpr DWORD kUnloadWaitMilliseconds = 10000;

struct WaitAtUnload {
    ~WaitAtUnload()
    {
        RunningThreads* running = g_running.load();
        if (!running || !CInvokeDecoupler::WaitForRunningThreads(kUnloadWaitMilliseconds))
            return;
        {
            // The last thread signals idle while it holds the lock: let it leave first.
            CAutoLock guard(running->lock.Get());
        }
        g_running = nullptr;
        delete running;
    }
} g_waitAtUnload;

unsigned DecoupledThread(void* argument)
{
    auto* functionObject = static_cast<IDecoupledFunctionObject*>(argument);
    if (functionObject) {
        HRESULT com = CoInitialize(nullptr);
        try {
            functionObject->Execute();
        } catch (...) {
            LogCurrentException(FRAMEWORK_LOCATION(L""));
        }
        if (SUCCEEDED(com))
            CoUninitialize();
        delete functionObject;
    }
    Running().Remove();
    return 0;
}

} // namespace

bool CInvokeDecoupler::Invoke(IDecoupledFunctionObject* functionObject)
{
    if (!functionObject)
        return false;
    Running().Add();
    unsigned id = 0;
    std::uintptr_t handle = _beginthreadex(nullptr, 0, &DecoupledThread, functionObject, 0, &id);
    if (handle == 0) {
        Running().Remove();
        return false;
    }
    CloseHandle(reinterpret_cast<HANDLE>(handle));
    return true;
}

LONG CInvokeDecoupler::GetRunningCount()
{
    CAutoLock guard(Running().lock.Get());
    return Running().count;
}

bool CInvokeDecoupler::WaitForRunningThreads(DWORD milliseconds)
{
    return WaitForSingleObject(Running().idle.GetHandle(), milliseconds) == WAIT_OBJECT_0;
}
