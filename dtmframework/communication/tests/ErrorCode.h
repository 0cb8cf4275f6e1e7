// The framework error a call ends with: its code (0 when it does not fail, 0xFFFF for a COM
// error) and, when asked, its message.
#pragma once

#include "dtmframework/foundation/BaseException.h"

#include <functional>
#include <string>

namespace comm_test {

inline WORD ErrorCodeOf(const std::function<void()>& call, std::wstring* message = nullptr)
{
    try {
        call();
    } catch (const CBaseException& e) {
        if (message)
            *message = e.GetMessage().wstr();
        return e.GetErrorCode();
    } catch (const _com_error&) {
        return 0xFFFF;
    }
    return 0;
}

} // namespace comm_test
