// A check of a typed value against the range that the DTM describes for a parameter, with the
// message that the control shows when the check fails.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"

class IValidator {
public:
    virtual ~IValidator() = default;
    // True when the value (a text) is acceptable; clears the message first.
    virtual bool Validate(const VARIANT& value) = 0;
    // The message of the last failed Validate; empty after a success or before any call.
    virtual _bstr_t GetMessage() const = 0;
};
