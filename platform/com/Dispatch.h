// IDispatch only as the base of dual interfaces: no type libraries and no late binding.
#pragma once

#include "platform/com/Unknown.h"

struct IDispatch : IUnknown {
    PLATFORM_INTERFACE_ID("00020400-0000-0000-C000-000000000046")
};

using LPDISPATCH = IDispatch*;
inline constexpr IID IID_IDispatch = IDispatch::iid_;
