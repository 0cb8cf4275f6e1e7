// COM apartments: a single-threaded apartment per thread that asks for one, with the thread's
// queue of messages and calls; one multithreaded apartment for the process. Logical thread ids
// follow calls across apartments.
#pragma once

#include "platform/com/Guid.h"
#include "platform/win32/Handles.h"

#include <functional>
#include <memory>

enum COINIT : DWORD {
    COINIT_MULTITHREADED = 0x0,
    COINIT_APARTMENTTHREADED = 0x2,
    COINIT_DISABLE_OLE1DDE = 0x4,
    COINIT_SPEED_OVER_MEMORY = 0x8,
};

enum COWAIT_FLAGS : DWORD {
    COWAIT_DEFAULT = 0,
    COWAIT_WAITALL = 1,
    COWAIT_ALERTABLE = 2,
    COWAIT_INPUTAVAILABLE = 4,
};

constexpr HRESULT RPC_S_CALLPENDING = static_cast<HRESULT>(0x80010115u);
constexpr HRESULT RPC_E_DISCONNECTED = static_cast<HRESULT>(0x80010108u);

// S_OK for the first call on a thread, S_FALSE for a repeated one of the same kind,
// RPC_E_CHANGED_MODE when the thread is already in the other kind of apartment.
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
// Each successful CoInitialize(Ex) needs one. The last one leaves the apartment: calls still
// queued for a single-threaded apartment fail with RPC_E_DISCONNECTED.
void CoUninitialize();

// Waits for the handles. In a single-threaded apartment it serves the thread's queue meanwhile
// (queued calls and posted messages; keyboard and mouse input stays queued). S_OK with the index
// (WAIT_ABANDONED_0 + i for an abandoned mutex), RPC_S_CALLPENDING on time-out.
HRESULT CoWaitForMultipleHandles(DWORD flags, DWORD milliseconds, ULONG count, const HANDLE* handles, DWORD* index);

// A stable GUID per thread; a call that runs in another apartment on behalf of a caller runs
// under the caller's id.
HRESULT CoGetCurrentLogicalThreadId(GUID* id);

namespace platform {

enum class ApartmentKind { None, SingleThreaded, MultiThreaded };

class Apartment;
using ApartmentRef = std::shared_ptr<Apartment>;

// The calling thread's apartment; null when the thread has not initialised COM.
ApartmentRef CurrentApartment();
ApartmentKind KindOf(const ApartmentRef& apartment);
// Whether a call from the calling thread into the apartment can run directly (same apartment,
// or both in the multithreaded apartment).
bool IsCallerInside(const ApartmentRef& apartment);
// Whether the apartment's thread is still in it.
bool IsAlive(const ApartmentRef& apartment);

// Runs call in the apartment and returns its result. Into a single-threaded apartment of another
// thread the call is queued to that thread, runs when the thread serves its queue, under the
// caller's logical thread id, and the caller waits as CoWaitForMultipleHandles does. Exceptions
// thrown by call reach the caller. RPC_E_DISCONNECTED when the apartment has ended.
HRESULT CallInApartment(const ApartmentRef& apartment, const std::function<HRESULT()>& call);
// Runs work in the apartment without waiting (directly when the caller is inside, or when the
// apartment has ended).
void PostToApartment(const ApartmentRef& apartment, std::function<void()> work);

// Whether the calling thread is running a call that another apartment made through
// CallInApartment, whose caller waits for it to return.
bool IsServingIncomingCall();
// Whether the thread waits for the calling thread to return: it made a call of another apartment
// that the calling thread runs, or a call through other apartments that led to one. Waiting for
// such a thread here would never end.
bool IsWaitedForBy(DWORD threadId);
// Runs work on the calling thread once it runs no such call: at once when it runs none, else
// right after the outermost one has returned and its caller has its answer. Work still waiting
// when the thread leaves its apartment runs then. An exception of work goes no further than a
// line on the debugger output.
void RunAfterIncomingCalls(std::function<void()> work);

} // namespace platform
