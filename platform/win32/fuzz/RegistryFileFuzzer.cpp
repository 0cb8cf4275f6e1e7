#include "platform/win32/fuzz/RegistryFileFuzzEntry.h"
#include "tools/fuzzing/FuzzTarget.h"

ZELK_FUZZ_TARGET(platform::win32::fuzz::RegistryFileFuzzEntry)
