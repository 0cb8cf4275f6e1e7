// Internal to the platform library: the classic look that the standard controls share: 3-D edges,
// focus rectangles, grayed text, check and radio marks and the drop-down arrow, in the system
// colours of the fixed palette.
#pragma once

#include "platform/ui/GdiText.h"
#include "platform/ui/Rectangles.h"

#include <string>

namespace platform::controls::draw {

// A one-pixel line of a system colour from (x0, y0) to (x1, y1), the end pixel excluded.
void Line(HDC dc, int x0, int y0, int x1, int y1, int color);
// The two-pixel frame inside r: outer top-left, outer bottom-right, inner top-left and inner
// bottom-right colours.
void Frame(HDC dc, const RECT& r, int outerTopLeft, int outerBottomRight, int innerTopLeft, int innerBottomRight);
// A raised button face (pushed: the flat pushed look), filled with COLOR_BTNFACE.
void ButtonFace(HDC dc, const RECT& r, bool pushed);
// The sunken edge of boxes and fields.
void SunkenEdge(HDC dc, const RECT& r);
// An etched line (shadow, then highlight next to it) or frame.
void EtchedHorizontal(HDC dc, int left, int right, int y);
void EtchedVertical(HDC dc, int x, int top, int bottom);
void EtchedFrame(HDC dc, const RECT& r);
// The dotted focus rectangle inside r, in the colour.
void FocusRect(HDC dc, const RECT& r, COLORREF color);
// Text of a disabled control: the highlight colour one pixel down and right, the shadow colour above.
void GrayedText(HDC dc, const std::wstring& text, RECT r, UINT format);
// The 13 x 13 check box with its mark at (x, y).
constexpr int kCheckSize = 13;
void CheckBox(HDC dc, int x, int y, bool checked, bool disabled, bool pushed);
// The 12 x 12 radio button circle with its dot at (x, y).
constexpr int kRadioSize = 12;
void RadioButton(HDC dc, int x, int y, bool checked, bool disabled, bool pushed);
// The black (grayed: shadow with highlight) triangle of a drop-down button, centred in r.
void DownArrow(HDC dc, const RECT& r, bool disabled);

} // namespace platform::controls::draw
