/*
 * Closes a thread handle, then resets it so repeating Close does nothing.
 */
#include "dtmframework/foundation/ThreadInfo.h"

namespace Threading {

void ThreadInfo::Close()
{
    if (IsValid())
        CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    m_id = 0;
}

} // namespace Threading
