// Internal to the platform library: the classic three-dimensional look that the common controls
// draw with: edges, raised and sunken boxes, arrows, check marks, dotted lines, focus frames and
// pictures of an image list drawn as disabled.
#pragma once

#include "platform/ui/Images.h"

namespace platform::controls::paint {

void Fill(HDC dc, const RECT& r, int colorIndex);
// One-pixel edge: topLeft colour on the top and left sides, bottomRight on the others.
void Edge(HDC dc, const RECT& r, int topLeft, int bottomRight);
// The two-pixel raised look of a button (face filled), and the sunken look of a pressed one.
void RaisedBox(HDC dc, const RECT& r);
void SunkenBox(HDC dc, const RECT& r);
// The two-pixel sunken edge of a field (what WS_EX_CLIENTEDGE draws).
void SunkenField(HDC dc, const RECT& r);
// A fine check of the face and highlight colours (pressed check buttons, scroll tracks).
void Checkered(HDC dc, const RECT& r);

enum class Direction { Up, Down, Left, Right };
// A small filled triangle centred in r.
void Arrow(HDC dc, const RECT& r, Direction direction, bool enabled);
// A 13 x 13 sunken check box at (x, y), with its check mark when checked.
void CheckBox(HDC dc, int x, int y, bool checked, bool enabled);
// Every second pixel of a horizontal or vertical line (the end excluded), in the colour.
void DottedLine(HDC dc, int x0, int y0, int x1, int y1, COLORREF color);
// The dotted frame of the keyboard focus.
void FocusFrame(HDC dc, const RECT& r);
// The picture embossed in the highlight and shadow colours, as a disabled button shows it.
void DisabledImage(HIMAGELIST list, int index, HDC dc, int x, int y);

} // namespace platform::controls::paint
