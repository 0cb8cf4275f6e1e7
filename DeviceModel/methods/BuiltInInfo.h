// The information page: the text alone, without buttons; the method goes on at once.
#pragma once

#include "DeviceModel/methods/BuiltInUIBase.h"

class CBuiltInInfo : public CBuiltInUIBase {
public:
    explicit CBuiltInInfo(const _bstr_t& title);

    bool WaitsForResponse() const override { return false; }

    // The page builders, run by the library entry in this order. The text is not expanded.
    void BuildLayout();
    void BuildControlData(const _bstr_t& text);
};
