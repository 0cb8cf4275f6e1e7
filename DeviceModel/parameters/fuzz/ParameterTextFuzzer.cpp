/*
 * Makes the parameter text check the function that this fuzz target runs.
 */
#include "DeviceModel/parameters/fuzz/ParameterTextFuzzEntry.h"
#include "platform/fuzz/FuzzTarget.h"

ZELK_FUZZ_TARGET(model::fuzz::ParameterTextFuzzEntry)
