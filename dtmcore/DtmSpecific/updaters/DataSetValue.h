// Typed access to the current value of one parameter of a data set, as the device's update rules and
// services use it: reads and writes go to the working buffer (the main buffer when the data set has
// no working copy); CommitValue copies the value on into the committed buffer.
#pragma once

#include "platform/com/Types.h"

class IVirtualMemory;

namespace DataSetValue {

// Both throw for a parameter that the data set does not hold or that carries no 8-bit value.
BYTE GetUInt8(IVirtualMemory* dataSet, LONG parameterId);
void SetUInt8(IVirtualMemory* dataSet, LONG parameterId, BYTE value);

// Copies the parameter's value from the working buffer into the committed buffer, so that a value
// the DTM set itself does not count as an unapplied user edit. Throws for a parameter that the data
// set does not hold or that carries no value.
void CommitValue(IVirtualMemory* dataSet, LONG parameterId);

} // namespace DataSetValue
