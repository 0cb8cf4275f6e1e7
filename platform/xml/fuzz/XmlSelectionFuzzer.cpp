/*
 * Hands the selection entry to the fuzz target macro as its argument.
 */
#include "platform/xml/fuzz/XmlSelectionFuzzEntry.h"
#include "platform/fuzz/FuzzTarget.h"

ZELK_FUZZ_TARGET(platform::xml::fuzz::XmlSelectionFuzzEntry)
