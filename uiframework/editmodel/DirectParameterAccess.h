// The parameter descriptors of a control, as the edit model and the built-in views reach them.
#pragma once

#include "uiframework/editmodel/ParameterDescription.h"

class IDirectParameterAccess {
public:
    virtual ~IDirectParameterAccess() = default;
    // The refreshed descriptor of the parameter, owned by the access; null when the parameter's
    // kind has none.
    virtual IParameterDescription* GetParameterDescription(LONG uiKind, ULONG parameterId) = 0;
};
