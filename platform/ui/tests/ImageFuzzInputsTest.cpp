#include "platform/ui/fuzz/ImageFileFuzzEntry.h"
#include "tools/fuzzing/KeptInputs.h"

TEST(ImageFuzzInputs, PictureFilesHoldTheirProperties)
{
    fuzzing::ExpectKeptInputsHold(platform::ui::fuzz::ImageFileFuzzEntry, ZELK_FUZZ_CORPUS, "ImageFile");
}
