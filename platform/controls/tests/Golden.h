// Golden pictures of the controls: a rendered picture compared with tests/data/golden/<name>.png
// with a small tolerance (fonts and smoothing may differ a little between machines);
// ZELK_UPDATE_GOLDEN=1 writes the pictures instead.
#pragma once

#include "platform/ui/RenderedImage.h"

#include <string>

namespace goldentest {

void ExpectGolden(const platform::RenderedImage& image, const std::string& name);

} // namespace goldentest
