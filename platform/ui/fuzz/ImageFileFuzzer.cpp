#include "platform/ui/fuzz/ImageFileFuzzEntry.h"
#include "tools/fuzzing/FuzzTarget.h"

ZELK_FUZZ_TARGET(platform::ui::fuzz::ImageFileFuzzEntry)
