#include "DeviceModel/parameters/fuzz/ParameterTextFuzzEntry.h"
#include "tools/fuzzing/FuzzTarget.h"

ZELK_FUZZ_TARGET(model::fuzz::ParameterTextFuzzEntry)
