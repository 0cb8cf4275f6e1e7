// The classic look of the common controls, drawn with the platform's GDI.
#include "platform/controls/CommonControlPainting.h"

#include "platform/ui/CairoCanvas.h"

#include <cstdint>
#include <vector>

namespace platform::controls::paint {

// Draws button, field and check box edges, arrows, dotted lines and disabled pictures straight
// into the caller's device context, taking colours as system colour indexes. Fill is the base:
// Edge builds a one-pixel border from four fills, and the raised and sunken boxes nest two Edge
// calls, the second one pixel further in, differing in their colour pairs. FocusFrame is likewise
// four DottedLine calls. No state is kept between calls. Brushes from GetSysColorBrush belong to
// the system and are not deleted, while brushes and bitmaps created here are released before
// returning.
void Fill(HDC dc, const RECT& r, int colorIndex)
{
    FillRect(dc, &r, GetSysColorBrush(colorIndex));
}

void Edge(HDC dc, const RECT& r, int topLeft, int bottomRight)
{
    // An empty or inverted rectangle draws nothing. The nested Edge calls rely on this when a box
    // is too small to have an inner ring.
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    // The top and left strips stop one pixel short, so the top-right and bottom-left corners take
    // the bottomRight colour. For r = {0, 0, 10, 10} the top strip covers x 0 to 8, while column 9
    // and row 9 are filled over their full length.
    Fill(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

void RaisedBox(HDC dc, const RECT& r)
{
    Fill(dc, r, COLOR_BTNFACE);
    Edge(dc, r, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
    Edge(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
}

void SunkenBox(HDC dc, const RECT& r)
{
    Edge(dc, r, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT);
    Edge(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, COLOR_BTNSHADOW, COLOR_3DLIGHT);
}

void SunkenField(HDC dc, const RECT& r)
{
    Edge(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    Edge(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
}

void Checkered(HDC dc, const RECT& r)
{
    ui::FillCheck(dc, r, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNHIGHLIGHT));
}

void Arrow(HDC dc, const RECT& r, Direction direction, bool enabled)
{
    HBRUSH brush = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    // Four one-pixel slices make a triangle seven pixels wide at its base and one at its tip. For
    // Down, i = 0 fills cx-3 to cx+3 on row cy-1, and i = 3 fills just cx on row cy+2. The other
    // directions grow or shrink in the same way along their own axis.
    for (int i = 0; i < 4; ++i) {
        RECT line;
        switch (direction) {
        case Direction::Up:
            line = RECT{cx - i, cy - 2 + i, cx + i + 1, cy - 1 + i};
            break;
        case Direction::Down:
            line = RECT{cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i};
            break;
        case Direction::Left:
            line = RECT{cx - 2 + i, cy - i, cx - 1 + i, cy + i + 1};
            break;
        default:
            line = RECT{cx - 1 + i, cy - 3 + i, cx + i, cy + 4 - i};
            break;
        }
        FillRect(dc, &line, brush);
    }
}

void CheckBox(HDC dc, int x, int y, bool checked, bool enabled)
{
    const RECT box{x, y, x + 13, y + 13};
    // The field is the 13-pixel box less a two-pixel edge on both sides, 9 x 9. SunkenBox paints
    // edges without filling, so the field has to be filled here.
    Fill(dc, RECT{x + 2, y + 2, x + 11, y + 11}, enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    SunkenBox(dc, box);
    if (!checked)
        return;
    // The check mark: a short stroke down and a long one up, three pixels thick.
    HBRUSH ink = GetSysColorBrush(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    for (int i = 0; i < 7; ++i) {
        const int px = x + 3 + i;
        // The stroke tops run y+5, y+6, y+7 for i = 0 to 2, then climb from y+6 at i = 3 to y+3 at
        // i = 6. With three pixels of height the lowest pixel is y+9, still inside the field,
        // which ends at y+10.
        const int py = i < 3 ? y + 5 + i : y + 7 - (i - 2);
        RECT stroke{px, py, px + 1, py + 3};
        FillRect(dc, &stroke, ink);
    }
}

void DottedLine(HDC dc, int x0, int y0, int x1, int y1, COLORREF color)
{
    // The dots filled in one drawing.
    std::vector<RECT> dots;
    // Dots are counted from the start point, which is always set when the line is not empty. From
    // x0 = 0 to x1 = 5 they fall on 0, 2 and 4. A line that is not horizontal is drawn as vertical
    // at x0, ignoring x1.
    if (y0 == y1)
        for (int x = x0; x < x1; x += 2)
            dots.push_back(RECT{x, y0, x + 1, y0 + 1});
    else
        for (int y = y0; y < y1; y += 2)
            dots.push_back(RECT{x0, y, x0 + 1, y + 1});
    HBRUSH brush = CreateSolidBrush(color);
    gdi::FillRects(dc, dots.data(), dots.size(), brush);
    DeleteObject(brush);
}

void FocusFrame(HDC dc, const RECT& r)
{
    const COLORREF color = GetSysColor(COLOR_WINDOWTEXT);
    DottedLine(dc, r.left, r.top, r.right, r.top, color);
    // Right and bottom are exclusive in a RECT, so the last row and column of the frame lie at
    // r.bottom - 1 and r.right - 1.
    DottedLine(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, color);
    DottedLine(dc, r.left, r.top, r.left, r.bottom, color);
    DottedLine(dc, r.right - 1, r.top, r.right - 1, r.bottom, color);
}

void DisabledImage(HIMAGELIST list, int index, HDC dc, int x, int y)
{
    int cx = 0;
    int cy = 0;
    if (!ImageList_GetIconSize(list, &cx, &cy) || cx <= 0 || cy <= 0)
        return;
    // The picture drawn once on white and once on black: where both keep their ground it is
    // transparent; elsewhere a dark pixel is ink.
    std::vector<std::uint32_t*> planes(2, nullptr);
    HBITMAP bitmaps[2] = {nullptr, nullptr};
    BITMAPINFO info;
    info.bmiHeader.biWidth = cx;
    // The negative height makes the bitmap top-down, so pixel (px, py) is at index py * cx + px.
    // At 32 bits per pixel the rows have no padding, which lets the loops below treat the bits as
    // one flat array.
    info.bmiHeader.biHeight = -cy;
    info.bmiHeader.biBitCount = 32;
    HDC memory = CreateCompatibleDC(dc);
    for (int i = 0; i < 2; ++i) {
        void* bits = nullptr;
        bitmaps[i] = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        planes[static_cast<std::size_t>(i)] = static_cast<std::uint32_t*>(bits);
        HGDIOBJ old = SelectObject(memory, bitmaps[i]);
        const RECT all{0, 0, cx, cy};
        FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(i == 0 ? WHITE_BRUSH : BLACK_BRUSH)));
        ImageList_Draw(list, index, memory, 0, 0, ILD_TRANSPARENT);
        // The bitmap must leave the context before the context is deleted and the bitmap freed,
        // since GDI does not delete a bitmap that is still selected.
        SelectObject(memory, old);
    }
    DeleteDC(memory);
    HBRUSH highlight = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
    HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW);
    std::vector<bool> ink(static_cast<std::size_t>(cx * cy), false);
    // If either bitmap could not be created its plane is null. The ink map then stays empty and
    // nothing is drawn.
    if (planes[0] && planes[1])
        for (int i = 0; i < cx * cy; ++i) {
            const std::uint32_t white = planes[0][i] & 0xFFFFFF;
            const std::uint32_t black = planes[1][i] & 0xFFFFFF;
            // An opaque white pixel is white on both grounds, so it passes this test and is
            // rejected by brightness below instead.
            if (white == 0xFFFFFF && black == 0)
                continue;
            const int r = static_cast<int>((white >> 16) & 0xFF);
            const int g = static_cast<int>((white >> 8) & 0xFF);
            const int b = static_cast<int>(white & 0xFF);
            // A pixel counts as ink when its average on the white ground is below 192: grey 128 is
            // drawn, grey 200 is left out.
            ink[static_cast<std::size_t>(i)] = (r + g + b) / 3 < 192;
        }
    // The highlight copy goes down first, one pixel right and down, and the shadow copy covers it
    // where they overlap. In the reverse order the highlight would erase parts of the picture. The
    // result reaches one pixel beyond cx and cy.
    for (int pass = 0; pass < 2; ++pass)
        for (int py = 0; py < cy; ++py)
            for (int px = 0; px < cx; ++px)
                if (ink[static_cast<std::size_t>(py * cx + px)]) {
                    const int offset = pass == 0 ? 1 : 0;
                    RECT dot{x + px + offset, y + py + offset, x + px + offset + 1, y + py + offset + 1};
                    FillRect(dc, &dot, pass == 0 ? highlight : shadow);
                }
    DeleteObject(bitmaps[0]);
    DeleteObject(bitmaps[1]);
}

} // namespace platform::controls::paint
