// Runs one piece of work on a thread of its own that nobody waits for.
#pragma once

#include "dtmframework/foundation/DecoupledFunctionObject.h"
#include "platform/com/Types.h"

class CInvokeDecoupler {
public:
    virtual ~CInvokeDecoupler() = default;

    // Starts a thread that initialises COM (single-threaded apartment), runs Execute inside the
    // logging catch ladder, uninitialises COM and deletes the object. True when the thread was
    // started (it then owns the object); false for a null object or a failed start (the object
    // stays the caller's).
    bool Invoke(IDecoupledFunctionObject* functionObject);

    // Decoupled threads that have not finished yet. The library must not be unloaded while
    // this is above 0; its unloading waits up to 10 s for them.
    static LONG GetRunningCount();
    // Waits until no decoupled thread runs; false when the time ran out.
    static bool WaitForRunningThreads(DWORD milliseconds);
};
