// Blending a picture's background into a dialog: its key colour (the top-left pixel) and a copy with
// every pixel of that colour replaced. Colours compare by red, green and blue only.
#pragma once

#include "platform/ui/Gdi.h"

// The colour of the bitmap's top-left pixel; white for no bitmap.
COLORREF GetBitmapKeyColor(HBITMAP bitmap);
// A new 32-bit copy of the bitmap (the caller's) in which every pixel of the key colour has the
// replacement colour; null when the copy cannot be made. The source stays unchanged.
HBITMAP ReplaceBitmapColor(HBITMAP bitmap, COLORREF key, COLORREF replacement);
