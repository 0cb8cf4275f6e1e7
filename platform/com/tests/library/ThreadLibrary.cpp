// A library of the activation tests: it serves no class and always answers that it may be unloaded,
// but it starts threads of its own code that run until they are told to end. The threads hold no
// reference on the library: only their running keeps it loaded.
#include "platform/com/Activation.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/Threads.h"

#define THREAD_LIBRARY_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

unsigned RunUntilEnded(void* argument)
{
    WaitForSingleObject(static_cast<HANDLE>(argument), INFINITE);
    return 0;
}

} // namespace

THREAD_LIBRARY_EXPORT HRESULT DllGetClassObject(REFCLSID, REFIID, void** object)
{
    if (object)
        *object = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

THREAD_LIBRARY_EXPORT HRESULT DllCanUnloadNow()
{
    return S_OK;
}

// Starts a thread of this library that runs until the event is set; its handle, or null.
THREAD_LIBRARY_EXPORT HANDLE StartLibraryThread(HANDLE end)
{
    return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &RunUntilEnded, end, 0, nullptr));
}
