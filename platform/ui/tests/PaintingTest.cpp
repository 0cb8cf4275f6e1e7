// Painting through messages and rendered pictures probed pixel by pixel: system colour fills,
// etched lines, transparent blits, text inside its rectangle, clipping of children, WM_PAINT
// from the queue, paint locks and WM_SETREDRAW.
#include "platform/ui/CairoCanvas.h"
#include "platform/ui/Render.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace uitest;

namespace {

// Renders windows into pictures or draws on bitmaps and compares pixels, and also checks which
// paint messages and update areas windows get. For a picture, a WM_PAINT handler is installed with
// On and RenderWindow makes the window paint into an image, even if it was never shown. The
// message tests first Pump away the painting due from creation and clear the log, then cause one
// change and Pump again, so a count belongs to that change. The DIB section tests read the pixel
// memory directly, where a pixel is 0x00RRGGBB and rows may run bottom-up.
class PaintingTest : public ::testing::Test {
protected:
    Windows windows;
};

// All three channels must be below 100, so a pure red or blue does not count as dark, nor does the
// pale edge of smoothed text.
bool IsDark(COLORREF c)
{
    return GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100;
}

// The separator of the caption controls: the face colour, then two one-pixel lines in the shadow
// and highlight colours from x = 2 to x = width - 2 (end excluded) at the middle row.
void PaintEtchedLine(HWND window)
{
    PAINTSTRUCT ps;
    // BeginPaint also settles the window's update area. A handler that left it out would keep
    // being sent WM_PAINT.
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    // A client height of 9 gives y = 0 + (9 - 0 - 1) / 2 = 4, so the shadow is in row 4 and the
    // highlight in row 5.
    const int y = client.top + (client.bottom - client.top - 1) / 2;
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HPEN highlight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HGDIOBJ old = SelectObject(dc, shadow);
    MoveToEx(dc, client.left + 2, y, nullptr);
    // LineTo leaves out its end point: at a width of 60 it is given x = 58 and the last pixel
    // drawn is 57.
    LineTo(dc, client.right - 2, y);
    SelectObject(dc, highlight);
    MoveToEx(dc, client.left + 2, y + 1, nullptr);
    LineTo(dc, client.right - 2, y + 1);
    // The pens must be out of the device context before they are deleted.
    SelectObject(dc, old);
    DeleteObject(shadow);
    DeleteObject(highlight);
    EndPaint(window, &ps);
}

TEST_F(PaintingTest, AnEtchedLineHasItsTwoPensOnAFaceColouredGround)
{
    HWND top = windows.Create(WS_POPUP, 0, 0, 60, 9);
    windows.On(top, [](HWND w, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message != WM_PAINT)
            return false;
        PaintEtchedLine(w);
        return true;
    });
    platform::RenderedImage image = platform::RenderWindow(top);
    ASSERT_EQ(image.Width(), 60);
    ASSERT_EQ(image.Height(), 9);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(image.Pixel(2, 4), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(image.Pixel(57, 4), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(image.Pixel(2, 5), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(image.Pixel(57, 5), GetSysColor(COLOR_BTNHIGHLIGHT));
    // The line ends before its end point, and starts at x = 2.
    EXPECT_EQ(image.Pixel(58, 4), face);
    EXPECT_EQ(image.Pixel(1, 4), face);
    // The rows right above and below the pair are still bare, so each line is just one pixel
    // thick.
    EXPECT_EQ(image.Pixel(30, 3), face);
    EXPECT_EQ(image.Pixel(30, 6), face);
}

TEST_F(PaintingTest, TheClassBrushErasesTheBackground)
{
    WNDCLASSEXW cls;
    GetClassInfoExW(nullptr, L"UiTest.Window", &cls);
    cls.lpszClassName = L"UiTest.FaceWindow";
    // A class brush may be a system colour index plus one, cast to a handle. The one is added
    // because index 0 is a colour too and would otherwise read as no brush.
    cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_BTNFACE + 1));
    RegisterClassExW(&cls);
    HWND window =
        CreateWindowExW(0, L"UiTest.FaceWindow", L"", WS_POPUP, 0, 0, 20, 10, nullptr, nullptr, nullptr, nullptr);
    windows.ClearLog();
    platform::RenderedImage image = platform::RenderWindow(window);
    EXPECT_EQ(image.Pixel(0, 0), GetSysColor(COLOR_BTNFACE));
    // This is the last pixel of the 20 by 10 window, so with (0, 0) both ends of the fill are
    // covered.
    EXPECT_EQ(image.Pixel(19, 9), GetSysColor(COLOR_BTNFACE));
    const auto messages = windows.MessagesOf(window);
    // The colour alone could have come from elsewhere; the log shows that the erasing went through
    // the window's own message.
    EXPECT_NE(std::find(messages.begin(), messages.end(), WM_ERASEBKGND), messages.end());
    DestroyWindow(window);
    UnregisterClassW(L"UiTest.FaceWindow", nullptr);
}

TEST_F(PaintingTest, ATransparentBlitLeavesTheKeyedColourOut)
{
    HWND top = windows.Create(WS_POPUP, 0, 0, 20, 20);
    windows.On(top, [](HWND w, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message != WM_PAINT)
            return false;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT all{0, 0, 20, 20};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &all, red);
        // A 10 x 10 picture: magenta (the key) with a blue 4 x 4 square at (3, 3).
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP picture = CreateCompatibleBitmap(dc, 10, 10);
        HGDIOBJ old = SelectObject(memory, picture);
        HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        RECT whole{0, 0, 10, 10};
        RECT square{3, 3, 7, 7};
        FillRect(memory, &whole, magenta);
        FillRect(memory, &square, blue);
        // The key is read back from the bitmap, so it is the colour the bitmap really holds,
        // whatever its format made of magenta.
        const COLORREF key = GetPixel(memory, 0, 0);
        // Both sizes are 10 by 10, so nothing is scaled and source (x, y) lands on (x + 5, y + 5).
        // The blue square at 3 to 6 therefore covers 8 to 11 in the window.
        TransparentBlt(dc, 5, 5, 10, 10, memory, 0, 0, 10, 10, key);
        // A bitmap cannot be deleted while it is selected, so the old one goes back before the
        // picture and its device context are freed.
        SelectObject(memory, old);
        DeleteObject(picture);
        DeleteDC(memory);
        DeleteObject(red);
        DeleteObject(magenta);
        DeleteObject(blue);
        EndPaint(w, &ps);
        return true;
    });
    platform::RenderedImage image = platform::RenderWindow(top);
    EXPECT_EQ(image.Pixel(5, 5), RGB(255, 0, 0));   // keyed: the ground shows
    EXPECT_EQ(image.Pixel(14, 14), RGB(255, 0, 0)); // keyed
    EXPECT_EQ(image.Pixel(8, 8), RGB(0, 0, 255));   // the square
    EXPECT_EQ(image.Pixel(11, 11), RGB(0, 0, 255));
    // This is source pixel (7, 7), just past the exclusive edge of the square, so it is magenta
    // and left out.
    EXPECT_EQ(image.Pixel(12, 12), RGB(255, 0, 0));
}

TEST_F(PaintingTest, LabelTextIsDarkInsideItsRectangleAndNowhereElse)
{
    HWND top = windows.Create(WS_POPUP, 0, 0, 120, 40);
    // 13 pixels high, one text cell of the default font, so the text fits vertically and only its
    // right end is cut.
    const RECT label{10, 10, 90, 23};
    windows.On(top, [&](HWND w, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message != WM_PAINT)
            return false;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT all{0, 0, 120, 40};
        FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        // DrawTextW takes a rectangle it may write to, so the constant one is copied.
        RECT r = label;
        // Longer than the rectangle: the end is clipped at its right edge.
        DrawTextW(dc, L"Device Status WWWWWWWWWW", -1, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
        SelectObject(dc, old);
        EndPaint(w, &ps);
        return true;
    });
    platform::RenderedImage image = platform::RenderWindow(top);
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const POINT p{x, y};
            // PtInRect leaves out the right and bottom edges, as clipping does, so a dark pixel at
            // x = 90 or y = 23 counts as outside.
            if (IsDark(image.Pixel(x, y)))
                ++(PtInRect(&label, p) ? inside : outside);
        }
    // A lower bound on the dark pixels is needed, since a picture without text would pass the
    // check for the outside too.
    EXPECT_GT(inside, 40);
    EXPECT_EQ(outside, 0);
}

TEST_F(PaintingTest, ClipChildrenKeepsAParentsPaintOffItsChildren)
{
    for (const bool clip : {true, false}) {
        HWND top = windows.Create(WS_POPUP | (clip ? WS_CLIPCHILDREN : 0), 0, 0, 40, 40);
        HWND child = windows.Create(WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, top, 1);
        windows.PaintWith(top, RGB(255, 0, 0));
        // The child paints nothing: what the parent left there shows.
        windows.On(child, [](HWND w, UINT message, WPARAM, LPARAM, LRESULT&) {
            if (message != WM_PAINT)
                return false;
            PAINTSTRUCT ps;
            // An empty BeginPaint and EndPaint pair settles the child's painting without touching
            // a pixel.
            BeginPaint(w, &ps);
            EndPaint(w, &ps);
            return true;
        });
        platform::RenderedImage image = platform::RenderWindow(top);
        EXPECT_EQ(image.Pixel(5, 5), RGB(255, 0, 0));
        // With the flag the parent's fill skips the child's area and the picture's white ground
        // stays; without it the parent's red runs through.
        EXPECT_EQ(image.Pixel(20, 20), clip ? RGB(255, 255, 255) : RGB(255, 0, 0)) << "clip " << clip;
        DestroyWindow(top);
    }
}

TEST_F(PaintingTest, ClipSiblingsKeepsALowerSiblingOffTheOneAbove)
{
    HWND top = windows.Create(WS_POPUP | WS_CLIPCHILDREN, 0, 0, 40, 40);
    // The child created first stands above the later one. They overlap from (10, 10) to (19, 19),
    // and WS_CLIPSIBLINGS cuts that square out of what the lower one paints, so the order of
    // painting does not matter.
    HWND upper = windows.Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 20, 20, top, 1);
    HWND lower = windows.Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 10, 10, 20, 20, top, 2);
    windows.PaintWith(top, RGB(255, 255, 255));
    windows.PaintWith(upper, RGB(0, 255, 0));
    windows.PaintWith(lower, RGB(0, 0, 255));
    platform::RenderedImage image = platform::RenderWindow(top);
    EXPECT_EQ(image.Pixel(15, 15), RGB(0, 255, 0)); // overlap: the upper sibling keeps it
    EXPECT_EQ(image.Pixel(25, 25), RGB(0, 0, 255));
    EXPECT_EQ(image.Pixel(5, 5), RGB(0, 255, 0));
}

TEST_F(PaintingTest, InvalidationGivesOneWmPaintFromTheQueueAndUpdateWindowPaintsAtOnce)
{
    HWND top = windows.Create(WS_POPUP | WS_VISIBLE, 0, 0, 40, 40);
    Pump();
    windows.ClearLog();
    RECT part{0, 0, 10, 10};
    InvalidateRect(top, &part, TRUE);
    // The two calls join into one update area. The erase asked for by the first survives the FALSE
    // of the second, which is why one WM_PAINT and one WM_ERASEBKGND are expected.
    InvalidateRect(top, &part, FALSE);
    RECT update;
    // FALSE means the area is only looked at, with no erasing, so the counts below are not
    // disturbed.
    EXPECT_TRUE(GetUpdateRect(top, &update, FALSE));
    EXPECT_EQ(update.right, 10);
    Pump();
    const auto messages = windows.MessagesOf(top);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), WM_PAINT), 1);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), WM_ERASEBKGND), 1);
    EXPECT_FALSE(GetUpdateRect(top, &update, FALSE));

    windows.ClearLog();
    InvalidateRect(top, nullptr, FALSE);
    UpdateWindow(top);
    // UpdateWindow sends the message before it returns, without Pump. No WM_ERASEBKGND comes along
    // because this invalidation did not ask for one.
    EXPECT_EQ(windows.MessagesOf(top), (std::vector<UINT>{WM_PAINT}));
    windows.ClearLog();
    Pump();
    // The direct paint emptied the update area, so the queue has no second one to give.
    EXPECT_TRUE(windows.MessagesOf(top).empty());
}

// The painting due in a subtree follows it to a new parent; a destroyed window takes what was
// due for it and its children along and leaves what is due for its parent.
TEST_F(PaintingTest, DuePaintingFollowsAMovedSubtreeAndLeavesWithADestroyedOne)
{
    HWND first = windows.Create(WS_POPUP | WS_VISIBLE, 0, 0, 40, 40);
    HWND second = windows.Create(WS_POPUP | WS_VISIBLE, 50, 0, 40, 40);
    HWND view = windows.Create(WS_CHILD | WS_VISIBLE, 0, 0, 30, 30, first, 1);
    HWND leaf = windows.Create(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, view, 2);
    Pump();
    windows.ClearLog();
    InvalidateRect(leaf, nullptr, TRUE);
    // SetParent answers with the former parent. The leaf's painting is still due at this point and
    // has to survive the move.
    ASSERT_EQ(SetParent(view, second), first);
    Pump();
    auto paints = [&](HWND window) {
        const auto messages = windows.MessagesOf(window);
        return std::count(messages.begin(), messages.end(), WM_PAINT);
    };
    EXPECT_EQ(paints(leaf), 1);
    EXPECT_EQ(paints(first), 0);
    windows.ClearLog();
    InvalidateRect(second, nullptr, TRUE);
    // The view and its leaf go while the painting of second is still due. Dropping their share
    // must not drop that of the new parent.
    ASSERT_TRUE(DestroyWindow(view));
    Pump();
    EXPECT_EQ(paints(second), 1);
    windows.ClearLog();
    // A last round shows that the two top-level windows are still kept apart after the move: only
    // the one invalidated is painted.
    InvalidateRect(first, nullptr, TRUE);
    Pump();
    EXPECT_EQ(paints(first), 1);
    EXPECT_EQ(paints(second), 0);
}

TEST_F(PaintingTest, NestedPaintLocksHoldPaintingBackUntilTheLastOneEnds)
{
    HWND top = windows.Create(WS_POPUP | WS_VISIBLE, 0, 0, 40, 40);
    HWND child = windows.Create(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, 1);
    Pump();
    windows.ClearLog();
    ASSERT_TRUE(LockWindowUpdate(top));
    // Locks are counted: a call with a window adds one, and a call with null takes one away and
    // answers false when none is left.
    ASSERT_TRUE(LockWindowUpdate(top)); // a second lock nests
    InvalidateRect(child, nullptr, TRUE);
    // UpdateWindow would normally paint at once; here the lock on the parent holds back even that.
    UpdateWindow(child);
    Pump();
    EXPECT_TRUE(windows.MessagesOf(child).empty());
    EXPECT_TRUE(LockWindowUpdate(nullptr));
    Pump();
    EXPECT_TRUE(windows.MessagesOf(child).empty()) << "one lock is still held";
    EXPECT_TRUE(LockWindowUpdate(nullptr));
    Pump();
    const auto messages = windows.MessagesOf(child);
    // The invalidation made under the locks was kept, not lost, and comes out as a single paint.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), WM_PAINT), 1);
    EXPECT_FALSE(LockWindowUpdate(nullptr)) << "no lock left to end";
}

TEST_F(PaintingTest, ALockedWindowDrawsNothingAndIsPaintedAgainWhenTheLockEnds)
{
    HWND top = windows.Create(WS_POPUP | WS_VISIBLE, 0, 0, 40, 40);
    Pump();
    LockWindowUpdate(top);
    HDC dc = GetDC(top);
    RECT box;
    // An empty clip region means that no drawing through this device context can reach a pixel
    // while the lock holds.
    EXPECT_EQ(GetClipBox(dc, &box), NULLREGION);
    ReleaseDC(top, dc);
    LockWindowUpdate(nullptr);
    windows.ClearLog();
    Pump();
    (void)box;
    // Without a picture to draw on there was nothing to lose; the lock ends without a repaint.
    EXPECT_TRUE(windows.MessagesOf(top).empty());
}

TEST_F(PaintingTest, SetRedrawFalseStopsPaintingAndTrueAllowsItAgain)
{
    HWND top = windows.Create(WS_POPUP | WS_VISIBLE, 0, 0, 40, 40);
    Pump();
    SendMessageW(top, WM_SETREDRAW, FALSE, 0);
    // The window is invalidated while its redrawing is off, so the silence checked below is not
    // for want of something to paint.
    InvalidateRect(top, nullptr, TRUE);
    windows.ClearLog();
    Pump();
    EXPECT_TRUE(windows.MessagesOf(top).empty());
    SendMessageW(top, WM_SETREDRAW, TRUE, 0);
    // The repaint is asked for explicitly once redrawing is on. RDW_FRAME is what brings the
    // WM_NCPAINT counted below, as RDW_INVALIDATE alone covers just the client area.
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    Pump();
    const auto messages = windows.MessagesOf(top);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), WM_PAINT), 1);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), WM_NCPAINT), 1);
}

TEST_F(PaintingTest, HidingAChildExposesItsPlaceInTheParent)
{
    // With WS_CLIPCHILDREN the parent has never painted beneath the child, so once the child is
    // hidden its place has to be painted.
    HWND top = windows.Create(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 40, 40);
    HWND child = windows.Create(WS_CHILD | WS_VISIBLE, 10, 10, 10, 10, top, 1);
    Pump();
    ShowWindow(child, SW_HIDE);
    RECT update;
    ASSERT_TRUE(GetUpdateRect(top, &update, FALSE));
    // The update area is in the parent's client coordinates and is just the child's 10 by 10
    // place, not the whole window.
    EXPECT_EQ(update.left, 10);
    EXPECT_EQ(update.top, 10);
    EXPECT_EQ(update.right, 20);
    EXPECT_EQ(update.bottom, 20);
}

// A child destroyed on its own exposes its place in the parent; the children that go with a
// destroyed parent expose nothing of it (nor of each other): no part of a window on its way out
// is due for painting.
TEST_F(PaintingTest, DestroyingAChildExposesItsPlaceButNotWhenItsParentGoes)
{
    HWND top = windows.Create(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 60, 40);
    HWND view = windows.Create(WS_CHILD | WS_VISIBLE, 0, 0, 60, 40, top, 1);
    HWND first = windows.Create(WS_CHILD | WS_VISIBLE, 5, 5, 10, 10, view, 2);
    HWND second = windows.Create(WS_CHILD | WS_VISIBLE, 20, 5, 10, 10, view, 3);
    HWND last = windows.Create(WS_CHILD | WS_VISIBLE, 35, 5, 10, 10, view, 4);
    Pump();
    RECT update;
    ASSERT_TRUE(DestroyWindow(second));
    // The second child stood at (20, 5) and was 10 by 10, so the area runs to (30, 15) and leaves
    // out the places of its siblings.
    ASSERT_TRUE(GetUpdateRect(view, &update, FALSE));
    EXPECT_EQ(update.left, 20);
    EXPECT_EQ(update.top, 5);
    EXPECT_EQ(update.right, 30);
    EXPECT_EQ(update.bottom, 15);
    Pump();
    // The painting has to be settled before the next part, or the view would be due from this step
    // and not from its own destruction.
    ASSERT_FALSE(GetUpdateRect(view, &update, FALSE));
    // The last child goes after the first: by then the first one's place would be due.
    bool viewDue = true;
    // Both flags start as true, so the test also fails if the WM_DESTROY handler never runs.
    bool topDue = true;
    // The question has to be put during WM_DESTROY: once DestroyWindow returns, the handles name
    // no window and have no update area to ask for.
    windows.On(last, [&](HWND, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message == WM_DESTROY) {
            RECT r;
            viewDue = GetUpdateRect(view, &r, FALSE) != FALSE;
            topDue = GetUpdateRect(top, &r, FALSE) != FALSE;
        }
        return false;
    });
    ASSERT_TRUE(DestroyWindow(top));
    EXPECT_FALSE(viewDue);
    EXPECT_FALSE(topDue);
    for (HWND w : {top, view, first, last})
        EXPECT_FALSE(IsWindow(w));
}

TEST_F(PaintingTest, BitmapsHoldTheirPixelsAsADibSectionHasThem)
{
    BITMAPINFO info;
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = 3; // bottom-up
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    HDC memory = CreateCompatibleDC(nullptr);
    SelectObject(memory, dib);
    RECT top{0, 0, 4, 1};
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    FillRect(memory, &top, green);
    // The picture's first row is the last row in memory.
    auto* pixels = static_cast<std::uint32_t*>(bits);
    // With 4 pixels to a row, the picture's top row is memory row 2 and starts at index 2 * 4 = 8.
    // Green 200 is 0xC8 in the second byte, which gives 0x0000C800.
    EXPECT_EQ(pixels[8], 0x0000C800u);
    // Index 0 is in the picture's bottom row, which was not drawn, and a new section starts out as
    // zeros.
    EXPECT_EQ(pixels[0], 0u);
    EXPECT_EQ(GetPixel(memory, 1, 0), RGB(0, 200, 0));
    // Memory holds red in the third byte, whereas a COLORREF holds it in the lowest, so 0x00FF0000
    // here reads back as RGB(255, 0, 0).
    pixels[0] = 0x00FF0000u; // the picture's bottom-left pixel, red
    EXPECT_EQ(GetPixel(memory, 0, 2), RGB(255, 0, 0));
    DIBSECTION section;
    ASSERT_EQ(GetObjectW(dib, sizeof section, &section), static_cast<int>(sizeof section));
    // The section reports the very pointer that was handed out at creation, not a copy of the
    // pixels.
    EXPECT_EQ(section.dsBm.bmBits, bits);
    EXPECT_EQ(section.dsBmih.biHeight, 3);
    // Deleting the device context first releases the bitmap, which is still selected in it.
    DeleteDC(memory);
    DeleteObject(dib);
    DeleteObject(green);
}

// Each drawing on a DIB section changes the pixels it draws, their top byte cleared, and leaves
// every pixel outside a tight bound of them as it was, byte for byte (the bits filled by hand with
// a top byte set); within the bound a pixel not drawn keeps its colour.
TEST_F(PaintingTest, ADrawingOnABitmapTouchesOnlyThePixelsItDraws)
{
    constexpr int kWidth = 16;
    constexpr int kHeight = 8;
    // Drawing clears the top byte, so 0xAB tells a pixel never written from one written back in
    // the same colour.
    constexpr std::uint32_t kUntouched = 0xAB123456u;
    const COLORREF green = RGB(0, 200, 0);
    HBRUSH brush = CreateSolidBrush(green);
    HPEN pen = CreatePen(PS_SOLID, 1, green);
    HDC screen = GetDC(nullptr);
    HDC source = CreateCompatibleDC(screen);
    HBITMAP sourceBitmap = CreateCompatibleBitmap(screen, 4, 4);
    SelectObject(source, sourceBitmap);
    const RECT sourceAll{0, 0, 4, 4};
    FillRect(source, &sourceAll, brush);
    // The drawn rectangle lies within the bound. Drawn pixels must be exactly green, pixels
    // outside the bound must keep all four bytes, and those in between may lose the top byte but,
    // unless text blackens them, not their colour.
    struct Case {
        const char* name;
        RECT drawn; // the picture's pixels the drawing makes green
        RECT bound; // and those it may touch
        std::function<void(HDC)> draw;
    };
    const Case cases[] = {
        {"FillRect",
         {2, 2, 5, 4},
         {2, 2, 5, 4},
         [&](HDC dc) {
             const RECT r{2, 2, 5, 4};
             FillRect(dc, &r, brush);
         }},
        {"SetPixel", {7, 3, 8, 4}, {7, 3, 8, 4}, [&](HDC dc) { SetPixel(dc, 7, 3, green); }},
        {"LineTo",
         {1, 6, 6, 7},
         {1, 6, 7, 7},
         [&](HDC dc) {
             SelectObject(dc, pen);
             MoveToEx(dc, 1, 6, nullptr);
             // The end point is left out, so x = 1 to 5 turn green. The bound also takes in x = 6,
             // whose top byte may be cleared while its colour stays.
             LineTo(dc, 6, 6);
         }},
        {"BitBlt", {9, 1, 12, 3}, {9, 1, 12, 3}, [&](HDC dc) { BitBlt(dc, 9, 1, 3, 2, source, 0, 0, SRCCOPY); }},
        {"PATCOPY",
         {12, 4, 15, 7},
         {12, 4, 15, 7},
         [&](HDC dc) {
             SelectObject(dc, brush);
             // PATCOPY fills with the selected brush and reads no source, so the source device
             // context may be null.
             BitBlt(dc, 12, 4, 3, 3, nullptr, 0, 0, PATCOPY);
         }},
        // Text is drawn in black within the rectangle it is clipped to.
        {"DrawTextW",
         {},
         {1, 1, 9, 7},
         [&](HDC dc) {
             RECT r{1, 1, 9, 7};
             SetBkMode(dc, TRANSPARENT);
             DrawTextW(dc, L"WWWW", -1, &r, DT_LEFT | DT_TOP | DT_SINGLELINE);
         }},
    };
    for (const bool bottomUp : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (bottomUp ? " bottom-up" : " top-down"));
            BITMAPINFO info{};
            info.bmiHeader.biWidth = kWidth;
            // A negative height puts the top row first in memory, a positive one the bottom row.
            info.bmiHeader.biHeight = bottomUp ? kHeight : -kHeight;
            info.bmiHeader.biBitCount = 32;
            void* bits = nullptr;
            HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
            ASSERT_NE(dib, nullptr);
            auto* pixels = static_cast<std::uint32_t*>(bits);
            std::fill(pixels, pixels + kWidth * kHeight, kUntouched);
            HDC memory = CreateCompatibleDC(nullptr);
            SelectObject(memory, dib);
            c.draw(memory);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    // Finds picture row y in memory. For y = 2, bottom-up starts at (8 - 1 - 2) *
                    // 16 = 80 and top-down at 2 * 16 = 32.
                    const std::uint32_t pixel = pixels[(bottomUp ? kHeight - 1 - y : y) * kWidth + x];
                    const POINT at{x, y};
                    // The text case has an empty drawn rectangle, which contains no point, so its
                    // pixels go to the later branches: untouched outside the bound, and black or
                    // unchanged in colour within it.
                    if (PtInRect(&c.drawn, at))
                        EXPECT_EQ(pixel, 0x0000C800u) << x << "," << y;
                    else if (!PtInRect(&c.bound, at))
                        EXPECT_EQ(pixel, kUntouched) << x << "," << y;
                    else if ((pixel & 0x00FFFFFFu) == 0) // text draws black
                        EXPECT_EQ(pixel, 0u) << x << "," << y;
                    else
                        EXPECT_EQ(pixel & 0x00FFFFFFu, kUntouched & 0x00FFFFFFu) << x << "," << y;
                }
            // A case may leave the shared pen or brush selected. Deleting the device context lets
            // go of it, and of the bitmap, before any of them is deleted.
            DeleteDC(memory);
            DeleteObject(dib);
        }
    DeleteDC(source);
    DeleteObject(sourceBitmap);
    ReleaseDC(nullptr, screen);
    DeleteObject(pen);
    DeleteObject(brush);
}

// Dots every other pixel, two rows apart, and an empty rectangle.
std::vector<RECT> Dotted()
{
    std::vector<RECT> rects;
    for (int x = 1; x < 14; x += 2)
        rects.push_back(RECT{x, 2, x + 1, 3});
    // Left equals right, so the rectangle covers nothing although it is four rows high; filling
    // all at once must skip it as FillRect does.
    rects.push_back(RECT{5, 5, 5, 9});
    // These dots stand in column 9 at rows 3, 5 and 7. The first touches the dot at (9, 2) from
    // below, so the list has both touching and separate rectangles.
    for (int y = 3; y < 8; y += 2)
        rects.push_back(RECT{9, y, 10, y + 1});
    return rects;
}

TEST_F(PaintingTest, RectanglesFilledAtOnceHaveThePixelsOfFillRectOneByOne)
{
    HBRUSH brush = CreateSolidBrush(RGB(200, 0, 0));
    const std::vector<RECT> rects = Dotted();
    // On a window, and on a bitmap whose undrawn pixels keep their bytes.
    const auto draw = [&](HDC dc, bool atOnce) {
        const RECT all{0, 0, 16, 10};
        FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
        if (atOnce) {
            EXPECT_EQ(platform::gdi::FillRects(dc, rects.data(), rects.size(), brush), 1);
            return;
        }
        for (const RECT& r : rects)
            FillRect(dc, &r, brush);
    };
    // The loop runs with false first, so index 0 holds the one-by-one result that serves as the
    // reference and index 1 the one filled at once.
    std::vector<platform::RenderedImage> windowImages;
    for (const bool atOnce : {false, true}) {
        HWND top = windows.Create(WS_POPUP, 0, 0, 16, 10);
        windows.On(top, [&](HWND w, UINT message, WPARAM, LPARAM, LRESULT&) {
            if (message != WM_PAINT)
                return false;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            draw(dc, atOnce);
            EndPaint(w, &ps);
            return true;
        });
        windowImages.push_back(platform::RenderWindow(top));
    }
    ASSERT_EQ(windowImages[0].Width(), 16);
    EXPECT_EQ(windowImages[1].Pixels(), windowImages[0].Pixels());
    // Two equal but blank pictures would also pass the comparison, so a few dots and the gaps
    // between them are checked by colour.
    EXPECT_EQ(windowImages[1].Pixel(3, 2), RGB(200, 0, 0));
    EXPECT_EQ(windowImages[1].Pixel(4, 2), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(windowImages[1].Pixel(9, 5), RGB(200, 0, 0));
    EXPECT_EQ(windowImages[1].Pixel(9, 4), GetSysColor(COLOR_WINDOW));

    std::vector<std::vector<std::uint32_t>> bitmapPixels;
    for (const bool atOnce : {false, true}) {
        BITMAPINFO info{};
        info.bmiHeader.biWidth = 16;
        info.bmiHeader.biHeight = -10;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(dib, nullptr);
        auto* pixels = static_cast<std::uint32_t*>(bits);
        // 160 is 16 * 10, the whole bitmap. No ground is filled in this part, so bytes written
        // between the dots would show.
        std::fill(pixels, pixels + 160, 0xAB123456u);
        HDC memory = CreateCompatibleDC(nullptr);
        SelectObject(memory, dib);
        if (atOnce)
            EXPECT_EQ(platform::gdi::FillRects(memory, rects.data(), rects.size(), brush), 1);
        else
            for (const RECT& r : rects)
                FillRect(memory, &r, brush);
        bitmapPixels.emplace_back(pixels, pixels + 160);
        DeleteDC(memory);
        DeleteObject(dib);
    }
    EXPECT_EQ(bitmapPixels[1], bitmapPixels[0]);
    // Row 2, x = 4 is the gap between the dots at 3 and 5. The rows run top-down here, so the
    // index is simply y * 16 + x.
    EXPECT_EQ(bitmapPixels[1][2 * 16 + 4], 0xAB123456u);
    // Red 200 is 0xC8 in the third byte, with the top byte cleared by the drawing.
    EXPECT_EQ(bitmapPixels[1][2 * 16 + 3], 0x00C80000u);
    // Without a device context nothing is filled and the answer is 0, where the successful calls
    // above gave 1.
    EXPECT_EQ(platform::gdi::FillRects(nullptr, rects.data(), rects.size(), brush), 0);
    DeleteObject(brush);
}

TEST_F(PaintingTest, AHalftoneStretchAveragesAndAPlainOneTakesPixels)
{
    HDC screen = GetDC(nullptr);
    HDC source = CreateCompatibleDC(screen);
    HBITMAP pattern = CreateCompatibleBitmap(screen, 2, 2);
    SelectObject(source, pattern);
    // A checkerboard: black where x + y is even, white where it is odd.
    SetPixel(source, 0, 0, RGB(0, 0, 0));
    SetPixel(source, 1, 0, RGB(255, 255, 255));
    SetPixel(source, 0, 1, RGB(255, 255, 255));
    SetPixel(source, 1, 1, RGB(0, 0, 0));
    HDC dest = CreateCompatibleDC(screen);
    HBITMAP one = CreateCompatibleBitmap(screen, 1, 1);
    SelectObject(dest, one);
    SetStretchBltMode(dest, HALFTONE);
    StretchBlt(dest, 0, 0, 1, 1, source, 0, 0, 2, 2, SRCCOPY);
    const COLORREF averaged = GetPixel(dest, 0, 0);
    // Two black and two white pixels average about 127. The range is wide enough for rounding, but
    // a single pixel taken as it is would give 0 or 255 and fail.
    EXPECT_GT(GetRValue(averaged), 60);
    EXPECT_LT(GetRValue(averaged), 195);
    HBITMAP big = CreateCompatibleBitmap(screen, 4, 4);
    // Selecting the larger bitmap also releases the 1 by 1 one from the device context.
    SelectObject(dest, big);
    SetStretchBltMode(dest, COLORONCOLOR);
    StretchBlt(dest, 0, 0, 4, 4, source, 0, 0, 2, 2, SRCCOPY);
    EXPECT_EQ(GetPixel(dest, 1, 1), RGB(0, 0, 0));
    // Each source pixel becomes a 2 by 2 block, so (2, 1) comes from source (1, 0), which is
    // white, while (1, 1) comes from (0, 0) and (3, 3) from (1, 1), both black.
    EXPECT_EQ(GetPixel(dest, 2, 1), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dest, 3, 3), RGB(0, 0, 0));
    // The device contexts go before the bitmaps, as two of those are still selected in them.
    DeleteDC(dest);
    DeleteDC(source);
    DeleteObject(one);
    DeleteObject(big);
    DeleteObject(pattern);
    ReleaseDC(nullptr, screen);
}

// The fine check of a scroll bar's track: the first colour where the sum of a pixel's logical
// coordinates is even, wherever the device origin lies, and nothing outside the rectangle.
TEST_F(PaintingTest, AFineCheckAlternatesByLogicalCoordinates)
{
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 12, 8);
    SelectObject(memory, bitmap);
    const RECT all{0, 0, 12, 8};
    // The ground is a colour different from both check colours, so a pixel painted outside the
    // rectangle would stand out.
    FillRect(memory, &all, GetSysColorBrush(COLOR_WINDOWTEXT));
    const COLORREF even = RGB(212, 208, 200);
    const COLORREF odd = RGB(255, 255, 255);
    // Logical x now lands one device pixel further right, so a check that went by device
    // coordinates would come out with its colours swapped.
    SetViewportOrgEx(memory, 1, 0, nullptr);
    ASSERT_TRUE(platform::ui::FillCheck(memory, RECT{2, 1, 9, 6}, even, odd));
    // The origin goes back to zero because GetPixel takes logical coordinates too, and the loop
    // below counts device pixels.
    SetViewportOrgEx(memory, 0, 0, nullptr);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) {
            const int lx = x - 1; // logical x
            const bool inside = lx >= 2 && lx < 9 && y >= 1 && y < 6;
            // Device pixel (3, 1) is logical (2, 1), the rectangle's first corner. Its sum is 3,
            // so the odd colour is expected, where the device sum of 4 would have given the even
            // one.
            const COLORREF expected = !inside ? GetSysColor(COLOR_WINDOWTEXT) : (lx + y) % 2 == 0 ? even : odd;
            EXPECT_EQ(GetPixel(memory, x, y), expected) << x << "," << y;
        }
    EXPECT_FALSE(platform::ui::FillCheck(nullptr, RECT{0, 0, 1, 1}, even, odd));
    DeleteDC(memory);
    DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
}

} // namespace
