/*
 * Owns one Win32 event object from construction to destruction, and reports failed signalling as
 * false instead of throwing.
 */
#include "dtmframework/foundation/Event.h"

namespace Threading {

CEvent::CEvent(bool manualReset, bool initialState, LPCWSTR name)
    : m_handle(CreateEventW(nullptr, manualReset, initialState, name))
{
}

CEvent::~CEvent()
{
    if (m_handle)
        CloseHandle(m_handle);
}

bool CEvent::Set()
{
    return SetEvent(m_handle) != FALSE;
}

bool CEvent::Reset()
{
    return ResetEvent(m_handle) != FALSE;
}

} // namespace Threading
