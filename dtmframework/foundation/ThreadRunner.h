// Runs a member function of an owner on a new thread.
#pragma once

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/ThreadInfo.h"
#include "platform/win32/Threads.h"

namespace Threading {

template <class Owner> class CThreadRunner {
public:
    using MemberFunction = unsigned (Owner::*)();

    // Starts owner->function() on a new thread; the answer is the thread's exit code. Returns the
    // thread's information (not valid when the thread could not be started); the caller closes
    // the handle. An exception that escapes the function is logged and ends the thread with 1.
    static ThreadInfo Run(Owner* owner, MemberFunction function)
    {
        auto* info = new InvokeInfo{owner, function};
        unsigned id = 0;
        std::uintptr_t handle = _beginthreadex(nullptr, 0, &ThreadEntry, info, 0, &id);
        if (handle == 0) {
            delete info;
            return ThreadInfo();
        }
        return ThreadInfo(reinterpret_cast<HANDLE>(handle), id);
    }

private:
    struct InvokeInfo {
        Owner* owner;
        MemberFunction function;
    };

    static unsigned ThreadEntry(void* argument)
    {
        InvokeInfo info = *static_cast<InvokeInfo*>(argument);
        delete static_cast<InvokeInfo*>(argument);
        try {
            return (info.owner->*info.function)();
        } catch (...) {
            LogCurrentException(FRAMEWORK_LOCATION(L"CThreadRunner::ThreadEntry"));
        }
        return 1;
    }
};

} // namespace Threading
