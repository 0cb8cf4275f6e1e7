// The number of decimals that a printf-like edit format gives a display: "%W.Pf" sets P, "%Wf",
// "%Wd", "%Wx" and "%WX" keep the current one; any other format keeps it too. A float width or a
// precision above 255, or an integer width beyond 32 bits, raises "Value is out of range".
#pragma once

#include "platform/com/Bstr.h"

unsigned char PrecisionOfEditFormat(const _bstr_t& format, unsigned char current);
