/*
 * Registers the data set file's entry function as the fuzz target.
 */
#include "dtmcore/DtmSpecific/methods/fuzz/OfflineDataSetFileFuzzEntry.h"
#include "platform/fuzz/FuzzTarget.h"

ZELK_FUZZ_TARGET(methods::fuzz::OfflineDataSetFileFuzzEntry)
