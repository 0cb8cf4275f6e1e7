/*
 * Hands the entry function to the macro that declares a fuzz target.
 */
#include "platform/ui/fuzz/ImageFileFuzzEntry.h"
#include "platform/fuzz/FuzzTarget.h"

ZELK_FUZZ_TARGET(platform::ui::fuzz::ImageFileFuzzEntry)
