#include "platform/xml/fuzz/XmlSelectionFuzzEntry.h"
#include "tools/fuzzing/FuzzTarget.h"

ZELK_FUZZ_TARGET(platform::xml::fuzz::XmlSelectionFuzzEntry)
