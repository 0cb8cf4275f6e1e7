// Pictures made in memory for the control tests: solid bitmaps and icons.
#pragma once

#include "platform/ui/Images.h"

namespace picturetest {

// A 32-bit bitmap of one colour.
HBITMAP SolidBitmap(int width, int height, COLORREF color);
// A square icon of one colour (through an image list, as the controls' users make theirs).
HICON SquareIcon(int size, COLORREF color);

} // namespace picturetest
