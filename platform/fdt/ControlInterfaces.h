// The interfaces of a DTM's user-interface controls: the FDT initialisation by the frame and the
// notifications from the DTM.
#pragma once

#include "platform/fdt/FdtTypes.h"

struct IDtmActiveXControl : IDispatch {
    PLATFORM_INTERFACE_ID("036D1486-387B-11D4-86E1-00E0987270B9")
    virtual HRESULT Init(BSTR invokeId, BSTR functionCall, IDtm* dtm, VARIANT_BOOL* result) = 0;
    virtual HRESULT PrepareToRelease(VARIANT_BOOL* result) = 0;
};

struct IUpdateUI : IDispatch {
    PLATFORM_INTERFACE_ID("B8464836-297A-4AD8-9862-E5A5B78FBB18")
    // text holds a VT_BSTR.
    virtual HRESULT UpdateUI(LONG code, VARIANT text) = 0;
};

inline constexpr IID IID_IDtmActiveXControl = IDtmActiveXControl::iid_;
inline constexpr IID IID_IUpdateUI = IUpdateUI::iid_;
