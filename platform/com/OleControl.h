// The OLE control interface of the controls that a frame embeds: the natural extent that the frame
// asks before it sizes the window it sites the control in.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/win32/Window.h"

// A size in HIMETRIC units (0.01 mm).
using SIZEL = SIZE;

// The aspect of an object's presentation: its content.
constexpr DWORD DVASPECT_CONTENT = 1;
constexpr HRESULT DV_E_DVASPECT = hresult(0x8004006Bu);

struct IOleObject : IUnknown {
    PLATFORM_INTERFACE_ID("00000112-0000-0000-C000-000000000046")
    // The object's natural size in HIMETRIC for the aspect; DV_E_DVASPECT for an aspect other than
    // the content.
    virtual HRESULT GetExtent(DWORD drawAspect, SIZEL* size) = 0;
};
inline constexpr IID IID_IOleObject = IOleObject::iid_;
