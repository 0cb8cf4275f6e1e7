// Optional check of a parameter's value, installed on a primitive parameter.
#pragma once

#include "platform/com/Bstr.h"

class CPrimitiveParameter;

class IParameterValidator {
public:
    virtual ~IParameterValidator() = default;
    // True when the value is acceptable; otherwise the message says why.
    virtual bool Validate(CPrimitiveParameter& parameter, _bstr_t& message) = 0;
    // Consulted when Validate failed and the parameter asks its validator again.
    virtual bool ValidateAgain(CPrimitiveParameter& parameter) = 0;
};
