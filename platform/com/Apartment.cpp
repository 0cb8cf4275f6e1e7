// Apartments, the COM-aware wait, logical thread ids and calls between apartments.
#include "platform/com/Apartment.h"

#include "platform/win32/Clock.h"
#include "platform/win32/Debug.h"
#include "platform/win32/ErrorMessages.h"
#include "platform/win32/KernelInternals.h"
#include "platform/win32/Messages.h"
#include "platform/win32/QueueInternals.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/Threads.h"

#include <exception>
#include <string>
#include <vector>

namespace platform {

class Apartment {
public:
    ApartmentKind kind = ApartmentKind::None;
    DWORD thread = 0;  // the owning thread of a single-threaded apartment
    bool alive = true; // kernel lock
};

} // namespace platform

using namespace platform;

namespace {

struct ThreadApartment {
    ApartmentRef apartment;
    int initCount = 0;
    GUID logicalId{};
    bool hasLogicalId = false;
    // The calls of other apartments that run here, the innermost last: the caller's logical id and
    // the threads that wait for the call to return (its caller and whoever waits for that one).
    struct IncomingCall {
        GUID callerId;
        std::vector<DWORD> waitingThreads;
    };
    std::vector<IncomingCall> incomingCalls;
    // Work that waits until the thread runs no call of another apartment.
    std::vector<std::function<void()>> afterCalls;
    ~ThreadApartment();
};

thread_local ThreadApartment t_apartment;

ApartmentRef& MultiThreaded()
{
    static auto* mta = new ApartmentRef;
    return *mta;
}
int g_mtaThreads = 0; // kernel lock

void RunWork(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        OutputDebugStringA((std::string("Work after the incoming calls failed: ") + e.what() + "\n").c_str());
    } catch (...) {
        OutputDebugStringA("Work after the incoming calls failed\n");
    }
}

// Runs the work that waited for the incoming calls, once none runs any more.
void RunAfterCallsWork()
{
    while (t_apartment.incomingCalls.empty() && !t_apartment.afterCalls.empty()) {
        std::vector<std::function<void()>> work;
        work.swap(t_apartment.afterCalls);
        for (const auto& item : work)
            RunWork(item);
    }
}

void Leave()
{
    // Nothing waits any more for the thread's calls: what was left for their end runs now.
    {
        std::vector<std::function<void()>> work;
        work.swap(t_apartment.afterCalls);
        for (const auto& item : work)
            RunWork(item);
    }
    ApartmentRef apartment = std::move(t_apartment.apartment);
    t_apartment.initCount = 0;
    if (!apartment)
        return;
    if (apartment->kind == ApartmentKind::SingleThreaded) {
        {
            std::lock_guard<std::mutex> lock(kernel::Lock());
            apartment->alive = false;
        }
        queue::DropCalls(apartment->thread);
    } else {
        std::lock_guard<std::mutex> lock(kernel::Lock());
        if (--g_mtaThreads == 0) {
            apartment->alive = false;
            MultiThreaded().reset();
        }
    }
}

ThreadApartment::~ThreadApartment()
{
    if (apartment)
        Leave();
}

} // namespace

HRESULT CoInitialize(LPVOID reserved)
{
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

HRESULT CoInitializeEx(LPVOID, DWORD coInit)
{
    const ApartmentKind wanted =
        (coInit & COINIT_APARTMENTTHREADED) ? ApartmentKind::SingleThreaded : ApartmentKind::MultiThreaded;
    if (t_apartment.apartment) {
        if (t_apartment.apartment->kind != wanted)
            return RPC_E_CHANGED_MODE;
        ++t_apartment.initCount;
        return S_FALSE;
    }
    DWORD tid = GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(kernel::Lock());
    if (wanted == ApartmentKind::SingleThreaded) {
        auto apartment = std::make_shared<Apartment>();
        apartment->kind = wanted;
        apartment->thread = tid;
        queue::EnsureQueueLocked(tid);
        t_apartment.apartment = std::move(apartment);
    } else {
        if (!MultiThreaded()) {
            MultiThreaded() = std::make_shared<Apartment>();
            MultiThreaded()->kind = wanted;
        }
        ++g_mtaThreads;
        t_apartment.apartment = MultiThreaded();
    }
    t_apartment.initCount = 1;
    return S_OK;
}

void CoUninitialize()
{
    if (t_apartment.initCount == 0)
        return;
    if (--t_apartment.initCount == 0)
        Leave();
}

HRESULT CoWaitForMultipleHandles(DWORD flags, DWORD milliseconds, ULONG count, const HANDLE* handles, DWORD* index)
{
    if (!index || !handles || count == 0)
        return E_INVALIDARG;
    *index = 0;
    const bool waitAll = (flags & COWAIT_WAITALL) != 0;
    DWORD result;
    if (t_apartment.apartment && t_apartment.apartment->kind == ApartmentKind::SingleThreaded) {
        // Calls and posted messages are served; input stays queued.
        const DWORD served = QS_POSTMESSAGE | QS_SENDMESSAGE | QS_PAINT | QS_TIMER | QS_HOTKEY | QS_ALLPOSTMESSAGE;
        const DWORD start = GetTickCount();
        bool quit = false;
        int quitCode = 0;
        DWORD remaining = milliseconds;
        for (;;) {
            result = MsgWaitForMultipleObjects(count, handles, waitAll, remaining, served);
            if (result != WAIT_OBJECT_0 + count)
                break;
            MSG msg;
            bool signalled = false;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE | PM_QS_PAINT)) {
                if (msg.message == WM_QUIT) {
                    // Kept for the thread's own message loop: posted again when the wait ends.
                    quit = true;
                    quitCode = static_cast<int>(msg.wParam);
                    continue;
                }
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
                // The wait ends as soon as its handles are signalled, also while messages keep coming
                // (they are served by whoever waits next, or by the thread's own loop).
                result = WaitForMultipleObjects(count, handles, waitAll, 0);
                if (result != WAIT_TIMEOUT) {
                    signalled = true;
                    break;
                }
            }
            if (signalled)
                break;
            if (milliseconds == INFINITE)
                continue;
            DWORD elapsed = GetTickCount() - start;
            if (elapsed >= milliseconds) {
                // One last look without waiting, so that a handle signalled meanwhile still counts.
                result = WaitForMultipleObjects(count, handles, waitAll, 0);
                break;
            }
            remaining = milliseconds - elapsed;
        }
        if (quit)
            PostQuitMessage(quitCode);
    } else {
        result = WaitForMultipleObjects(count, handles, waitAll, milliseconds);
    }
    if (result == WAIT_TIMEOUT)
        return RPC_S_CALLPENDING;
    if (result == WAIT_FAILED)
        return HRESULT_FROM_WIN32(GetLastError());
    *index = result;
    return S_OK;
}

HRESULT CoGetCurrentLogicalThreadId(GUID* id)
{
    if (!id)
        return E_INVALIDARG;
    if (!t_apartment.incomingCalls.empty()) {
        *id = t_apartment.incomingCalls.back().callerId;
        return S_OK;
    }
    if (!t_apartment.hasLogicalId) {
        if (UuidCreate(&t_apartment.logicalId) != 0)
            return E_FAIL;
        t_apartment.hasLogicalId = true;
    }
    *id = t_apartment.logicalId;
    return S_OK;
}

namespace platform {

ApartmentRef CurrentApartment()
{
    return t_apartment.apartment;
}

ApartmentKind KindOf(const ApartmentRef& apartment)
{
    return apartment ? apartment->kind : ApartmentKind::None;
}

bool IsCallerInside(const ApartmentRef& apartment)
{
    if (!apartment)
        return false;
    const ApartmentRef& mine = t_apartment.apartment;
    if (apartment->kind == ApartmentKind::MultiThreaded)
        return mine && mine->kind == ApartmentKind::MultiThreaded;
    return apartment->thread == GetCurrentThreadId();
}

bool IsAlive(const ApartmentRef& apartment)
{
    if (!apartment)
        return false;
    std::lock_guard<std::mutex> lock(kernel::Lock());
    return apartment->alive;
}

namespace {

// Runs a call on the home thread under the caller's logical thread id.
struct CallerScope {
    CallerScope(const GUID& id, std::vector<DWORD> waiting)
    {
        t_apartment.incomingCalls.push_back({id, std::move(waiting)});
    }
    ~CallerScope() { t_apartment.incomingCalls.pop_back(); }
};

// The calling thread and every thread that waits for it through the calls it runs.
std::vector<DWORD> WaitingForCaller()
{
    std::vector<DWORD> threads;
    for (const auto& call : t_apartment.incomingCalls)
        threads.insert(threads.end(), call.waitingThreads.begin(), call.waitingThreads.end());
    threads.push_back(GetCurrentThreadId());
    return threads;
}

} // namespace

HRESULT CallInApartment(const ApartmentRef& apartment, const std::function<HRESULT()>& call)
{
    if (!apartment)
        return E_INVALIDARG;
    if (apartment->kind == ApartmentKind::MultiThreaded || IsCallerInside(apartment)) {
        if (!IsAlive(apartment) && apartment->kind == ApartmentKind::SingleThreaded)
            return RPC_E_DISCONNECTED;
        return call();
    }
    struct Record {
        HRESULT result = RPC_E_DISCONNECTED;
        std::exception_ptr error;
        HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ~Record() { CloseHandle(done); }
    };
    auto record = std::make_shared<Record>();
    GUID caller{};
    CoGetCurrentLogicalThreadId(&caller);
    std::vector<DWORD> waiting = WaitingForCaller();
    const std::function<HRESULT()>* body = &call; // the caller waits until the call has run or was dropped
    // The apartment is checked together with the queueing: a call queued before the apartment
    // ends is dropped by its end, and none is queued after it.
    bool posted = queue::PostCall(
        apartment->thread,
        [record, body, caller, waiting = std::move(waiting)] {
            {
                CallerScope scope(caller, waiting);
                try {
                    record->result = (*body)();
                } catch (...) {
                    record->error = std::current_exception();
                }
            }
            SetEvent(record->done);
            // The caller has its answer: work left for the end of the call may wait for it now.
            RunAfterCallsWork();
        },
        [record] {
            record->result = RPC_E_DISCONNECTED;
            SetEvent(record->done);
        },
        [&apartment] { return apartment->alive; });
    if (!posted)
        return RPC_E_DISCONNECTED;
    DWORD index = 0;
    HRESULT waited = CoWaitForMultipleHandles(0, INFINITE, 1, &record->done, &index);
    if (FAILED(waited))
        return waited;
    if (record->error)
        std::rethrow_exception(record->error);
    return record->result;
}

bool IsServingIncomingCall()
{
    return !t_apartment.incomingCalls.empty();
}

bool IsWaitedForBy(DWORD threadId)
{
    for (const auto& call : t_apartment.incomingCalls)
        for (DWORD waiting : call.waitingThreads)
            if (waiting == threadId)
                return true;
    return false;
}

void RunAfterIncomingCalls(std::function<void()> work)
{
    if (!work)
        return;
    if (t_apartment.incomingCalls.empty()) {
        RunWork(work);
        return;
    }
    t_apartment.afterCalls.push_back(std::move(work));
}

void PostToApartment(const ApartmentRef& apartment, std::function<void()> work)
{
    if (!apartment || apartment->kind == ApartmentKind::MultiThreaded || IsCallerInside(apartment) ||
        !IsAlive(apartment)) {
        work();
        return;
    }
    auto shared = std::make_shared<std::function<void()>>(std::move(work));
    if (!queue::PostCall(
            apartment->thread, [shared] { (*shared)(); }, [shared] { (*shared)(); },
            [&apartment] { return apartment->alive; }))
        (*shared)();
}

} // namespace platform
