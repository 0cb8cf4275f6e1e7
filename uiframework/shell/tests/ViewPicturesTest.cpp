// Pictures of the views, checked by pixel probes: a double-column view with its etched divider and
// labelled controls, and a tabbed view before and after its second tab is chosen.
#include "platform/ui/Render.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/shell/GenericApplicationView.h"
#include "uiframework/shell/GenericTabbedApplicationView.h"
#include "uiframework/shell/tests/ViewTestFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace shelltest;

// The picture is written only when ZELK_PICTURE_DIR names a folder, so an ordinary run leaves no
// files behind. The probes read the picture in memory and do not depend on it.
void Keep(const platform::RenderedImage& picture, const char* name)
{
    if (const char* folder = std::getenv("ZELK_PICTURE_DIR"))
        picture.WritePng(std::string(folder) + "/" + name);
}

// Pixels darker than the button face inside the rectangle: text or lines drawn there.
int DarkPixels(const platform::RenderedImage& picture, RECT r)
{
    int dark = 0;
    // Right and bottom are exclusive, as in any RECT, so an empty rectangle counts 0. Only the red
    // channel is compared, which is enough for the grey and black drawing looked for here.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            dark += GetRValue(picture.Pixel(x, y)) < 0x60;
    return dark;
}

// The rectangle comes in screen coordinates and is mapped as two points, its upper left and lower
// right corners, into the client area of the ancestor. The tests use the result directly as
// picture coordinates, which holds because the view has no border.
RECT PlacedIn(HWND window, HWND ancestor)
{
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, ancestor, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class ViewPicturesTest : public ViewTestFixture {};

TEST_F(ViewPicturesTest, ADoubleColumnViewShowsItsEtchedDividerBetweenTheColumns)
{
    // Controls 1, 2 and 5 fill the left column and 3 and 4 the right, so the left one is longer by
    // a row. The widest left item, 230, is what the expected positions below start from.
    LoadViews(LR"(<GenericView viewId="1" layoutManager="DoubleColumnLayout" verticalDivider="1">
        <FakeTextControl controlId="1" label="Tag" value="PT-101" width="230"/>
        <FakeTextControl controlId="2" label="Descriptor" value="Inlet pressure" width="230"/>
        <FakeTextControl controlId="3" label="Upper range" value="10.0 bar" width="210"><Location column="1"
          newRow="0"/></FakeTextControl>
        <FakeTextControl controlId="4" label="Lower range" value="0.0 bar" width="210"><Location column="1"
          newRow="0"/></FakeTextControl>
        <FakeTextControl controlId="5" label="Damping" value="0.5 s" width="180"/></GenericView>)");
    auto* view = ViewOf<CGenericApplicationView>(1);
    ASSERT_NE(view, nullptr);
    controller.ActivateView(1);
    const platform::RenderedImage picture = platform::RenderWindow(view->m_hWnd);
    Keep(picture, "view-double-column.png");
    const int w0 = 230;
    // With the widest item at 230 the line is expected at x = 296, and the right column at 340, 44
    // pixels further on.
    const int x = w0 + 66;
    // The line runs from the top row to the end of the longer column, here the left one.
    const int bottom = FindMade(factory, 5)->position.y + 24 + 8;
    // The probes at 21 and bottom - 1 must hit the line, those at 10 and bottom + 2 must miss it.
    // The ends are therefore pinned to a few pixels: a line starting anywhere from 11 to 21
    // passes.
    EXPECT_EQ(picture.Pixel(x, 21), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(picture.Pixel(x, bottom - 1), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(picture.Pixel(x, bottom + 2), GetSysColor(COLOR_BTNFACE)) << "nothing below the longer column";
    EXPECT_EQ(picture.Pixel(x, 10), GetSysColor(COLOR_BTNFACE)) << "nothing above the first row";
    // A divider drawn as a shadow line with a highlight beside it would fail here, at x = 297.
    EXPECT_EQ(picture.Pixel(x + 1, 40), GetSysColor(COLOR_BTNFACE)) << "a one pixel line";
    // The right column starts 110 pixels after the widest left item, clear of the line.
    EXPECT_EQ(PlacedIn(FindMade(factory, 3)->labelWindow, view->m_hWnd).left, w0 + 110);
    for (long id : {1, 2, 3, 4, 5}) {
        const RECT label = PlacedIn(FindMade(factory, id)->labelWindow, view->m_hWnd);
        // A label that was placed but not painted would count no dark pixels, so its position
        // alone does not pass.
        EXPECT_GT(DarkPixels(picture, label), 10) << "the label of control " << id << " is drawn";
        const RECT box = PlacedIn(FindMade(factory, id)->boxWindow, view->m_hWnd);
        // Probed just inside the lower right corner, to miss both the frame and the short value
        // text.
        EXPECT_EQ(picture.Pixel(box.right - 3, box.bottom - 3), GetSysColor(COLOR_WINDOW)) << id;
        // Boxes 1, 2 and 5 must end left of the line at 296, while 3 and 4 only have to end before
        // 600.
        EXPECT_LT(box.right, id >= 3 && id <= 4 ? 600 : x) << "no control over the line";
    }
}

TEST_F(ViewPicturesTest, ATabbedViewShowsThePageOfTheSelectedTab)
{
    LoadViews(LR"(<TabbedContainer viewId="2">
        <GenericView viewId="21" label="General" layoutManager="SingleColumnLayout">
          <FakeTextControl controlId="1" label="Tag" value="PT-101"/></GenericView>
        <GenericView viewId="22" label="Range" layoutManager="SingleColumnLayout">
          <FakeTextControl controlId="2" label="Upper" value="10.0"/>
          <FakeTextControl controlId="3" label="Lower" value="0.0"/></GenericView></TabbedContainer>)");
    auto* view = ViewOf<CGenericTabbedApplicationView>(2);
    ASSERT_NE(view, nullptr);
    controller.ActivateView(2);
    HWND tabs = view->GetTabControl().m_hWnd;
    RECT first{}, second{};
    // The item rectangles are in the tab control's own client coordinates and are used unmapped on
    // the view's picture, so the tab control has to start at the view's upper left corner.
    SendMessageW(tabs, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    SendMessageW(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    const platform::RenderedImage before = platform::RenderWindow(view->m_hWnd);
    Keep(before, "view-tabs-first.png");
    EXPECT_GT(DarkPixels(before, first), 10) << "the first caption";
    EXPECT_GT(DarkPixels(before, second), 10) << "the second caption";
    const RECT tagBox = PlacedIn(FindMade(factory, 1)->boxWindow, view->m_hWnd);
    EXPECT_EQ(before.Pixel(tagBox.right - 3, tagBox.bottom - 3), GetSysColor(COLOR_WINDOW));
    const RECT page = view->GetTabControl().GetPageRect();
    EXPECT_GE(tagBox.top, page.top) << "the page lies below the tabs";

    // TCM_SETCURSEL moves the selection without sending TCN_SELCHANGE, so the page has to be
    // switched by an explicit call. Without ShowPage the caption would change and the first page
    // would stay.
    SendMessageW(tabs, TCM_SETCURSEL, 1, 0);
    view->GetTabControl().ShowPage(1);
    const RECT upperBox = PlacedIn(FindMade(factory, 2)->boxWindow, view->m_hWnd);
    const RECT lowerBox = PlacedIn(FindMade(factory, 3)->boxWindow, view->m_hWnd);
    const platform::RenderedImage after = platform::RenderWindow(view->m_hWnd);
    Keep(after, "view-tabs-second.png");
    EXPECT_EQ(after.Pixel(upperBox.right - 3, upperBox.bottom - 3), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(after.Pixel(lowerBox.right - 3, lowerBox.bottom - 3), GetSysColor(COLOR_WINDOW));
    // The second row is compared because the first page has only one. A first row box could show
    // the window colour in both pictures and would prove no change of page.
    EXPECT_NE(after.Pixel(lowerBox.right - 3, lowerBox.bottom - 3),
              before.Pixel(lowerBox.right - 3, lowerBox.bottom - 3))
        << "the second page's second row was not shown before";
}

TEST_F(ViewPicturesTest, ChildrenReachingUnderTheScrollBarsLeaveTheBarsAndTheirCornerWhole)
{
    // Rows wider and longer than the view: the boxes reach under the vertical bar, the last rows under
    // the horizontal one.
    std::wstring items;
    // The fixture puts the splitter at 200, so a width of 520 leaves at most 320 for the view,
    // less than the 420 of each row. Both scroll bars are needed.
    for (int id = 1; id <= 14; ++id)
        items += L"<FakeTextControl controlId=\"" + std::to_wstring(id) + L"\" label=\"Value " + std::to_wstring(id) +
                 L"\" value=\"" + std::to_wstring(id) + L".0\" width=\"420\"/>";
    LoadViews(L"<GenericView viewId=\"1\" layoutManager=\"SingleColumnLayout\">" + items + L"</GenericView>");
    auto* view = ViewOf<CGenericApplicationView>(1);
    ASSERT_NE(view, nullptr);
    controller.ActivateView(1);
    SetWindowPos(splitter, nullptr, 0, 0, 520, 260, SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
    RECT client{};
    GetClientRect(view->m_hWnd, &client);
    RECT outer{};
    GetWindowRect(view->m_hWnd, &outer);
    // The width lost to the vertical bar, for example 320 - 303 = 17. It also serves as the height
    // of the horizontal bar.
    const int bar = outer.right - outer.left - client.right; // the view has no border
    const RECT box = PlacedIn(FindMade(factory, 1)->boxWindow, view->m_hWnd);
    const RECT lastShown = PlacedIn(FindMade(factory, 8)->labelWindow, view->m_hWnd);
    // These two conditions keep the probes meaningful: if no child reached under the bars, the
    // pictures would pass without testing any overlap.
    ASSERT_GT(box.right, client.right + bar) << "a box reaches under the vertical bar";
    ASSERT_LT(lastShown.top, client.bottom + bar / 2) << "a label lies under the horizontal bar";
    const platform::RenderedImage picture = platform::RenderWindow(view->m_hWnd);
    Keep(picture, "view-scrolled.png");
    struct Probe {
        const char* what;
        int x;
        int y;
    };
    // The middle of each bar: with a bar of 17 this is 8 pixels past the client edge.
    const int v = client.right + bar / 2;
    const int h = client.bottom + bar / 2;
    // The thumbs are found where they lie while the view is unscrolled, at the top and at the
    // left. bar + 20 steps over the left arrow button onto the horizontal thumb, and the down
    // button is probed off its centre to miss the arrow.
    const Probe probes[] = {
        {"the vertical thumb beside the first box", v, (box.top + box.bottom) / 2},
        {"the down button beside the seventh box", client.right + 4, client.bottom - 5},
        {"the horizontal thumb under the eighth label", bar + 20, h},
        {"the corner between the bars", v, h},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(picture.Pixel(p.x, p.y), GetSysColor(COLOR_BTNFACE)) << p.what;
}

} // namespace
