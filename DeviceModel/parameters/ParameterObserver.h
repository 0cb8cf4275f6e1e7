// Told about the value changes of a parameter it observes.
#pragma once

#include "platform/com/Types.h"

class IParameterObserver {
public:
    virtual ~IParameterObserver() = default;
    // A value was written through a typed setter. Never throws.
    virtual void ParameterUpdated(LONG parameterId, LONG dataSetId) = 0;
    // A value was stored from raw bytes (as read from the device). Never throws.
    virtual void ParameterChanged(LONG parameterId, LONG dataSetId) = 0;
};
