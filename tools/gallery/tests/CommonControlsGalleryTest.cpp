// The gallery's common controls rendered headless: each control where its template puts it, in the
// state the gallery gives it (the tree focused with its selection, a checked and a disabled toolbar
// button, tabs on four sides, the read-only picker, the disabled address, the checked list rows),
// the popups over the picture, and golden pictures of the section and of the gallery with its
// popups.
#include "tools/gallery/CommonControlsSection.h"
#include "tools/gallery/Gallery.h"
#include "tools/gallery/Popups.h"

#include "platform/controls/DateTimePicker.h"
#include "platform/controls/IPAddress.h"
#include "platform/controls/ListView.h"
#include "platform/controls/TabControl.h"
#include "platform/controls/ToolTips.h"
#include "platform/controls/Toolbar.h"
#include "platform/controls/TreeView.h"
#include "platform/ui/Render.h"
#include "platform/ui/WindowManager.h"
#include "platform/win32/LocalTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace gallery::common;

SYSTEMTIME Today()
{
    SYSTEMTIME t{};
    t.wYear = 2023;
    t.wMonth = 7;
    t.wDay = 10;
    t.wHour = 9;
    return t;
}

class CommonControlsGalleryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = platform::SetLocalTimeSourceForTesting([] { return platform::LocalTime{Today(), 0}; });
        std::string error;
        gallery = gallery::CreateGallery(ZELK_GALLERY_RESOURCES, false, 0, 0, &error);
        ASSERT_NE(gallery, nullptr) << error;
    }
    void TearDown() override
    {
        if (IsWindow(gallery))
            DestroyWindow(gallery);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        platform::SetLocalTimeSourceForTesting(previous);
    }
    // The rectangle of a control in the gallery's picture.
    RECT InPicture(int id)
    {
        RECT r;
        GetWindowRect(Control(gallery, id), &r);
        RECT frame;
        GetWindowRect(gallery, &frame);
        OffsetRect(&r, -frame.left, -frame.top);
        return r;
    }
    static std::string Golden(const platform::RenderedImage& image, const std::string& name)
    {
        const std::string path = std::string(std::getenv("ZELK_TEST_DATA")) + "/golden/" + name + ".png";
        if (std::getenv("ZELK_UPDATE_GOLDEN"))
            return image.WritePng(path) ? "" : "cannot write " + path;
        platform::RenderedImage expected;
        std::string error;
        if (!platform::RenderedImage::ReadPng(path, expected, &error))
            return error;
        if (image.Width() != expected.Width() || image.Height() != expected.Height())
            return "the size differs";
        const std::size_t differing = image.CountDifferences(expected, 48);
        return differing <= image.Pixels().size() / 50 ? "" : std::to_string(differing) + " pixels differ";
    }
    platform::LocalTimeSource previous;
    HWND gallery = nullptr;
};

TEST_F(CommonControlsGalleryTest, EveryControlOfTheSectionIsThereWithItsClass)
{
    const struct {
        int id;
        const wchar_t* cls;
    } controls[] = {
        {kTree, WC_TREEVIEWW},
        {kTabsTop, WC_TABCONTROLW},
        {kTabsLeft, WC_TABCONTROLW},
        {kToolbar, TOOLBARCLASSNAMEW},
        {kStatus, L"msctls_statusbar32"},
        {kProgressVertical, L"msctls_progress32"},
        {kDate, DATETIMEPICK_CLASSW},
        {kTimeReadOnly, DATETIMEPICK_CLASSW},
        {kAddress, WC_IPADDRESSW},
        {kAddressDisabled, WC_IPADDRESSW},
        {kList, WC_LISTVIEWW},
    };
    for (const auto& c : controls) {
        HWND window = Control(gallery, c.id);
        ASSERT_NE(window, nullptr) << c.id;
        wchar_t name[64];
        GetClassNameW(window, name, 64);
        EXPECT_STREQ(name, c.cls) << c.id;
        EXPECT_TRUE(GetWindowLongW(window, GWL_STYLE) & static_cast<LONG>(WS_VISIBLE))
            << c.id; // the gallery itself is hidden
    }
    // The tree and the top tabs are the splitter's panes.
    HWND splitter = GetParent(Control(gallery, kTree));
    EXPECT_EQ(GetParent(Control(gallery, kTabsTop)), splitter);
    EXPECT_EQ(GetParent(splitter), Section(gallery));
    EXPECT_EQ(SendMessageW(Control(gallery, kTabsTop), TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(Control(gallery, kList), LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_FALSE(IsWindowEnabled(GetWindow(Control(gallery, kAddressDisabled), GW_CHILD)));
}

TEST_F(CommonControlsGalleryTest, ProbesFindTheStatesTheGalleryShows)
{
    OpenPopups(gallery);
    const platform::RenderedImage image = platform::RenderWindow(gallery);
    // The focused tree's selection in the highlight colour.
    HWND tree = Control(gallery, kTree);
    EXPECT_EQ(GetFocus(), tree);
    RECT item{};
    const auto caret = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    std::memcpy(static_cast<void*>(&item), &caret, sizeof caret);
    ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&item)));
    POINT corner{item.left + 2, item.top + 2};
    ClientToScreen(tree, &corner);
    RECT frame;
    GetWindowRect(gallery, &frame);
    EXPECT_EQ(image.Pixel(corner.x - frame.left, corner.y - frame.top), GetSysColor(COLOR_HIGHLIGHT));
    // The read-only picker on the face colour, the other one on the window colour.
    const RECT readOnly = InPicture(kTimeReadOnly);
    const RECT time = InPicture(kTime);
    EXPECT_EQ(image.Pixel(readOnly.left + 60, readOnly.top + 4), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(image.Pixel(time.left + 60, time.top + 4), GetSysColor(COLOR_WINDOW));
    // The disabled address on the face colour.
    const RECT disabled = InPicture(kAddressDisabled);
    EXPECT_EQ(image.Pixel(disabled.left + 4, disabled.top + 4), GetSysColor(COLOR_BTNFACE));
    // The checked toolbar button is sunken.
    const RECT toolbar = InPicture(kToolbar);
    EXPECT_EQ(image.Pixel(toolbar.left, toolbar.top + 4), GetSysColor(COLOR_3DDKSHADOW));
    // The popups: the calendar below the dropped picker, the balloon over the list.
    HWND calendar = reinterpret_cast<HWND>(SendMessageW(Control(gallery, kDateDropped), DTM_GETMONTHCAL, 0, 0));
    ASSERT_NE(calendar, nullptr);
    EXPECT_TRUE(IsWindowVisible(calendar));
    const platform::RenderedImage all = gallery::RenderWithPopups(gallery);
    RECT dropped;
    GetWindowRect(calendar, &dropped);
    // The calendar's title bar is in the picture, over whatever lies below the picker.
    EXPECT_EQ(all.Pixel(dropped.left - frame.left + 60, dropped.top - frame.top + 8), GetSysColor(COLOR_ACTIVECAPTION));
    int balloon = 0;
    const COLORREF info = GetSysColor(COLOR_INFOBK);
    for (int y = 0; y < all.Height(); ++y)
        for (int x = 0; x < all.Width(); ++x)
            balloon += all.Pixel(x, y) == info ? 1 : 0;
    EXPECT_GT(balloon, 2000);
    EXPECT_EQ(Golden(all, "common-controls-popups"), "");
}

TEST_F(CommonControlsGalleryTest, TheSectionLooksAsItsGoldenPicture)
{
    const platform::RenderedImage section = platform::RenderWindow(Section(gallery));
    ASSERT_FALSE(section.Empty());
    EXPECT_EQ(Golden(section, "common-controls"), "");
}

} // namespace
