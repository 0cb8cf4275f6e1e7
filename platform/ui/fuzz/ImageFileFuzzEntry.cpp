/*
 * Feeds one input to the picture reader once for each wanted size and returns an empty text if the
 * properties hold, or a description of the first one broken.
 */
#include "platform/ui/fuzz/ImageFileFuzzEntry.h"

#include "platform/ui/ImageFiles.h"

#include <vector>

namespace platform::ui::fuzz {

std::string ImageFileFuzzEntry(const std::uint8_t* data, std::size_t size)
{
    // An exact copy, so that a read past the end is caught.
    const std::vector<std::uint8_t> bytes(data, data + size);
    for (const int wanted : {0, 16, 32}) {
        images::Picture picture;
        std::string error;
        const bool read = images::ReadPicture(bytes.data(), bytes.size(), wanted, picture, &error);
        if (!read) {
            if (error.empty())
                return "a refused picture gives no reason";
            // A refusal with a reason is a correct outcome, so the next size is still tried.
            continue;
        }
        if (picture.width <= 0 || picture.height <= 0 || picture.width > images::kMaxSide ||
            picture.height > images::kMaxSide)
            return "a picture of " + std::to_string(picture.width) + " x " + std::to_string(picture.height);
        // Both sides are widened before they are multiplied, so the product is not formed in int.
        if (picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
            return "the pixel count does not match the size";
    }
    return {};
}

} // namespace platform::ui::fuzz
