// Look-up of a method's local variables by name.
#pragma once

#include "platform/com/Bstr.h"

class CParameterBase;
class CPrimitiveParameter;
class CNumericParameter;

class ILocalVariableAccess {
public:
    virtual ~ILocalVariableAccess() = default;
    // Each answers null after an error record for a name that was never added.
    virtual CParameterBase* GetLocalVariable(const _bstr_t& name) = 0;
    virtual const CPrimitiveParameter* GetLocalPrimitiveVariable(const _bstr_t& name) = 0;
    virtual const CNumericParameter* GetLocalNumericVariable(const _bstr_t& name) = 0;
};
