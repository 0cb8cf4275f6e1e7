// The classic look of the standard controls.
#include "platform/controls/ControlDrawing.h"

#include <algorithm>

namespace platform::controls::draw {

namespace {

// Paints the edges, marks and arrows of the standard controls in system colours, without keeping
// state between calls. Most shapes come down to two helpers: Fill for solid runs and Dot for
// single pixels. Line turns into a one-pixel Fill, Frame is eight Lines in two nested rings, and
// the button face and sunken edge choose Frame's colours. Round and irregular marks are set pixel
// by pixel, and embossed shapes paint the highlight before the shadow so that the shadow wins
// where they meet.
void Fill(HDC dc, int left, int top, int right, int bottom, int color)
{
    if (right <= left || bottom <= top)
        return;
    const RECT r{left, top, right, bottom};
    FillRect(dc, &r, GetSysColorBrush(color));
}

void Dot(HDC dc, int x, int y, COLORREF color)
{
    SetPixel(dc, x, y, color);
}

} // namespace

void Line(HDC dc, int x0, int y0, int x1, int y1, int color)
{
    // The ends may come in either order, the larger coordinate being excluded: x 2 to 8 fills
    // pixels 2 to 7. A slanted line draws nothing.
    if (y0 == y1)
        Fill(dc, std::min(x0, x1), y0, std::max(x0, x1), y0 + 1, color);
    else if (x0 == x1)
        Fill(dc, x0, std::min(y0, y1), x0 + 1, std::max(y0, y1), color);
}

void Frame(HDC dc, const RECT& r, int outerTopLeft, int outerBottomRight, int innerTopLeft, int innerBottomRight)
{
    // The top and left lines stop one pixel short, leaving the top-right and bottom-left corners
    // to the bottom-right colour. For {0, 0, 10, 10} the top covers x 0 to 8 and the bottom x 0 to
    // 9. The inner ring repeats this one pixel further in.
    Line(dc, r.left, r.top, r.right - 1, r.top, outerTopLeft);
    Line(dc, r.left, r.top, r.left, r.bottom - 1, outerTopLeft);
    Line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, outerBottomRight);
    Line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, outerBottomRight);
    const RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    Line(dc, in.left, in.top, in.right - 1, in.top, innerTopLeft);
    Line(dc, in.left, in.top, in.left, in.bottom - 1, innerTopLeft);
    Line(dc, in.left, in.bottom - 1, in.right, in.bottom - 1, innerBottomRight);
    Line(dc, in.right - 1, in.top, in.right - 1, in.bottom - 1, innerBottomRight);
}

void ButtonFace(HDC dc, const RECT& r, bool pushed)
{
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    // The pushed look is a single shadow line on all four sides, so its border is one pixel thick
    // where the raised frame has two.
    if (pushed) {
        Line(dc, r.left, r.top, r.right, r.top, COLOR_BTNSHADOW);
        Line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, COLOR_BTNSHADOW);
        Line(dc, r.left, r.top, r.left, r.bottom, COLOR_BTNSHADOW);
        Line(dc, r.right - 1, r.top, r.right - 1, r.bottom, COLOR_BTNSHADOW);
        return;
    }
    Frame(dc, r, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT, COLOR_BTNSHADOW);
}

void SunkenEdge(HDC dc, const RECT& r)
{
    Frame(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
}

void EtchedHorizontal(HDC dc, int left, int right, int y)
{
    Line(dc, left, y, right, y, COLOR_BTNSHADOW);
    Line(dc, left, y + 1, right, y + 1, COLOR_BTNHIGHLIGHT);
}

void EtchedVertical(HDC dc, int x, int top, int bottom)
{
    Line(dc, x, top, x, bottom, COLOR_BTNSHADOW);
    Line(dc, x + 1, top, x + 1, bottom, COLOR_BTNHIGHLIGHT);
}

void EtchedFrame(HDC dc, const RECT& r)
{
    // The shadow frame with the highlight one pixel inside it on the left and top, outside it on
    // the right and bottom.
    const RECT shadow{r.left, r.top, r.right - 1, r.bottom - 1};
    const RECT light{r.left + 1, r.top + 1, r.right, r.bottom};
    // The two frames cross near the top-right and bottom-left corners. Drawing the highlight first
    // keeps the shadow frame unbroken there.
    FrameRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    FrameRect(dc, &shadow, GetSysColorBrush(COLOR_BTNSHADOW));
}

void FocusRect(HDC dc, const RECT& r, COLORREF color)
{
    // Below two pixels in either direction the opposite sides would coincide, so nothing is drawn.
    if (r.right - r.left < 2 || r.bottom - r.top < 2)
        return;
    for (int x = r.left; x < r.right; x += 2) {
        Dot(dc, x, r.top, color);
        Dot(dc, x, r.bottom - 1, color);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        Dot(dc, r.left, y, color);
        Dot(dc, r.right - 1, y, color);
    }
}

void GrayedText(HDC dc, const std::wstring& text, RECT r, UINT format)
{
    // With an opaque background the second text would wipe out the highlight copy beneath it. Mode
    // and text colour are put back at the end because the context belongs to the caller.
    const int mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF previous = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT shifted = r;
    OffsetRect(&shifted, 1, 1);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &shifted, format);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    SetTextColor(dc, previous);
    SetBkMode(dc, mode);
}

void CheckBox(HDC dc, int x, int y, bool checked, bool disabled, bool pushed)
{
    const RECT box{x, y, x + kCheckSize, y + kCheckSize};
    SunkenEdge(dc, box);
    Fill(dc, x + 2, y + 2, x + kCheckSize - 2, y + kCheckSize - 2, disabled || pushed ? COLOR_BTNFACE : COLOR_WINDOW);
    if (!checked)
        return;
    // The 7 x 7 pattern sits three pixels in from the box corner, which centres it: 3 + 7 + 3 =
    // 13.
    static const char* const mark[] = {"......X", ".....XX", "X...XXX", "XX.XXX.", "XXXXX..", ".XXX...", "..X...."};
    const COLORREF color = GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 7; ++column)
            if (mark[row][column] == 'X')
                Dot(dc, x + 3 + column, y + 3 + row, color);
}

void RadioButton(HDC dc, int x, int y, bool checked, bool disabled, bool pushed)
{
    // The rings and the dot by distance from the centre: outer ring shadow above and left of the
    // diagonal, highlight below; inner ring dark shadow and light.
    const double centre = (kRadioSize - 1) / 2.0;
    for (int row = 0; row < kRadioSize; ++row)
        for (int column = 0; column < kRadioSize; ++column) {
            const double dx = column - centre;
            const double dy = row - centre;
            const double d2 = dx * dx + dy * dy;
            // Pixels on the diagonal itself count as lower right. Column 0, row 5 gives d2 = 30.5,
            // within 5.9 squared (34.81), and 0 + 5 < 11, so it takes the outer shadow colour.
            // Column 0, row 0 gives 60.5 and keeps the background.
            const bool upperLeft = column + row < kRadioSize - 1;
            int color;
            if (d2 <= 3.6 * 3.6)
                color = disabled || pushed ? COLOR_BTNFACE : COLOR_WINDOW;
            else if (d2 <= 4.7 * 4.7)
                color = upperLeft ? COLOR_3DDKSHADOW : COLOR_3DLIGHT;
            else if (d2 <= 5.9 * 5.9)
                color = upperLeft ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT;
            else
                continue;
            Dot(dc, x + column, y + row, GetSysColor(color));
        }
    if (!checked)
        return;
    const COLORREF dot = GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
    for (int row = 0; row < kRadioSize; ++row)
        for (int column = 0; column < kRadioSize; ++column) {
            const double dx = column - centre;
            const double dy = row - centre;
            // Offsets from the centre are 0.5, 1.5 and so on: 0.5 with 1.5 gives 2.5 and is inside
            // 3.61, 1.5 with 1.5 gives 4.5 and is not. The dot is therefore a 4 x 4 square without
            // its corners.
            if (dx * dx + dy * dy <= 1.9 * 1.9)
                Dot(dc, x + column, y + row, dot);
        }
}

void DownArrow(HDC dc, const RECT& r, bool disabled)
{
    // The triangle is 7 wide and 4 high, with rows of 7, 5, 3 and 1 pixels. In a 16 x 16 rectangle
    // it starts 4 pixels from the left and 6 from the top.
    const int x = r.left + (r.right - r.left - 7) / 2;
    const int y = r.top + (r.bottom - r.top - 4) / 2;
    for (int row = 0; row < 4; ++row) {
        // The highlight row lies one pixel right and down, where the next shadow row then covers
        // most of it. What stays visible is two pixels at the right end of each row and one below
        // the tip.
        if (disabled)
            Fill(dc, x + row + 1, y + row + 1, x + 7 - row + 1, y + row + 2, COLOR_BTNHIGHLIGHT);
        Fill(dc, x + row, y + row, x + 7 - row, y + row + 1, disabled ? COLOR_BTNSHADOW : COLOR_BTNTEXT);
    }
}

} // namespace platform::controls::draw
