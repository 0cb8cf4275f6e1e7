// The frame's OnPreparedToRelease announced from the calling thread once its message loop runs
// again, after the current call has returned: the road of the release announcement when the
// release thread cannot carry it.
#pragma once

#include "dtmframework/base/WindowImplSafe.h"
#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"
#include "platform/fdt/FrameInterfaces.h"

class CDeferredAnnouncement : public CWindowImplSafe<CDeferredAnnouncement> {
public:
    // False when no window could be made on the calling thread (nothing will be announced).
    static bool Post(IDtmEvents* events, const _bstr_t& systemTag);

    BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnFinalMessage(HWND window) override;

private:
    CDeferredAnnouncement(IDtmEvents* events, const _bstr_t& systemTag);

    CComPtr<IDtmEvents> m_spEvents;
    _bstr_t m_systemTag;
};
