// What a control that owns child check boxes hears from them.
#pragma once

#include "platform/com/Types.h"

class ICallbackToParentControl {
public:
    virtual ~ICallbackToParentControl() = default;
    // The user switched the box of mask on (checked) or off.
    virtual void OnBitChanged(ULONG /*mask*/, bool /*checked*/) {}
};
