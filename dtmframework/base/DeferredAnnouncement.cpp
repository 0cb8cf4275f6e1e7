/*
 * Posts a message to a hidden window of its own and calls the frame when that message is
 * dispatched; the object owns itself and ends with its window.
 */
#include "dtmframework/base/DeferredAnnouncement.h"

namespace {

constexpr UINT WM_ANNOUNCE_PREPARED_TO_RELEASE = WM_APP + 0x65;

} // namespace

CDeferredAnnouncement::CDeferredAnnouncement(IDtmEvents* events, const _bstr_t& systemTag)
    : m_spEvents(events), m_systemTag(systemTag.c_str())
{
}

bool CDeferredAnnouncement::Post(IDtmEvents* events, const _bstr_t& systemTag)
{
    auto* announcement = new CDeferredAnnouncement(events, systemTag);
    if (!announcement->CreateHidden()) {
        // Without a window OnFinalMessage never runs, so the object is deleted directly.
        delete announcement;
        return false;
    }
    if (!PostMessageW(announcement->m_hWnd, WM_ANNOUNCE_PREPARED_TO_RELEASE, 0, 0)) {
        DestroyWindow(announcement->m_hWnd); // deletes the announcement
        return false;
    }
    return true;
}

BOOL CDeferredAnnouncement::ProcessWindowMessage(HWND window, UINT message, WPARAM, LPARAM, LRESULT& result)
{
    if (message != WM_ANNOUNCE_PREPARED_TO_RELEASE)
        return FALSE;
    if (m_spEvents)
        m_spEvents->OnPreparedToRelease(m_systemTag.GetBSTR());
    // Must precede DestroyWindow, which deletes this object; no member may be touched afterwards.
    m_spEvents.Release();
    DestroyWindow(window);
    result = 0;
    return TRUE;
}

void CDeferredAnnouncement::OnFinalMessage(HWND)
{
    delete this;
}
