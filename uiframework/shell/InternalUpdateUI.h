// The receiver of the DTM's notifications inside a control: the areas, the edit model and the
// custom dialogs.
#pragma once

#include "platform/com/Bstr.h"

class IInternalUpdateUI {
public:
    virtual ~IInternalUpdateUI() = default;
    virtual void UpdateUI(long code, const _bstr_t& text) = 0;
};
