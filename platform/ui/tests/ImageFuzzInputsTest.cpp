/*
 * Runs the kept picture-file inputs through the fuzz entry as an ordinary test.
 */
#include "platform/ui/fuzz/ImageFileFuzzEntry.h"
#include "platform/fuzz/KeptInputs.h"

TEST(ImageFuzzInputs, PictureFilesHoldTheirProperties)
{
    fuzzing::ExpectKeptInputsHold(platform::ui::fuzz::ImageFileFuzzEntry, ZELK_FUZZ_CORPUS, "ImageFile");
}
