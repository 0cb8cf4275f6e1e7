/*
 * Builds the fuzz target that feeds its inputs to RegistryFileFuzzEntry.
 */
#include "platform/win32/fuzz/RegistryFileFuzzEntry.h"
#include "platform/fuzz/FuzzTarget.h"

ZELK_FUZZ_TARGET(platform::win32::fuzz::RegistryFileFuzzEntry)
