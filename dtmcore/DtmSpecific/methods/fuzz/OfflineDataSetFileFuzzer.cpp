#include "dtmcore/DtmSpecific/methods/fuzz/OfflineDataSetFileFuzzEntry.h"
#include "tools/fuzzing/FuzzTarget.h"

ZELK_FUZZ_TARGET(methods::fuzz::OfflineDataSetFileFuzzEntry)
