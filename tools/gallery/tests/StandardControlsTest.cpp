// The gallery's page of standard controls rendered headless, in the states that the controls use:
// pixel probes of each state and golden pictures, compared with a small tolerance.
#include "tools/gallery/StandardControls.h"
#include "tools/gallery/Gallery.h"
#include "tools/gallery/Popups.h"

#include "platform/controls/ButtonControl.h"
#include "platform/controls/ComboBoxControl.h"
#include "platform/controls/EditControl.h"
#include "platform/ui/Render.h"
#include "platform/ui/ScrollBars.h"
#include "platform/ui/WindowManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using gallery::StandardControlsPage;

// Counts exact matches of the color over the whole image, frame and background included, so
// callers compare the result with a floor such as 20 or 100 and not with an exact number.
int CountColor(const platform::RenderedImage& image, COLORREF color)
{
    int n = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            n += image.Pixel(x, y) == color ? 1 : 0;
    return n;
}

// Counts the pixels of r, in image coordinates with right and bottom excluded, whose red, green
// and blue are all below 100. Black text counts, while a mid gray such as RGB(128, 128, 128) does
// not; that is how the tests tell enabled text from grayed text.
int CountDark(const platform::RenderedImage& image, const RECT& r)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const COLORREF c = image.Pixel(x, y);
            n += c != CLR_INVALID && GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100 ? 1 : 0;
        }
    return n;
}

// Walks the top-level windows from the top of the z-order and returns the first visible one owned
// by owner, or null. The owner to pass is the dialog, not the combo box. Any other visible popup
// of the dialog would match too, so only the list may be open.
HWND DroppedList(HWND owner)
{
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
        if (IsWindowVisible(w) && GetWindow(w, GW_OWNER) == owner)
            return w;
    return nullptr;
}

class StandardControlsTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test's body but still run TearDown, so the tests
    // can use dialog and page without checking them.
    void SetUp() override
    {
        std::string error;
        dialog = gallery::CreateGallery(ZELK_GALLERY_RESOURCES, false, 0, 0, &error);
        ASSERT_NE(dialog, nullptr) << error;
        page = StandardControlsPage(dialog);
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override
    {
        // The dialog is null if its creation failed, and a test may already have destroyed it.
        if (IsWindow(dialog))
            DestroyWindow(dialog);
        // The tests share one thread and so one message queue: what the destroyed windows left in
        // it is taken out here, or the next test would start with it.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    platform::RenderedImage Render(int id) { return platform::RenderWindow(GetDlgItem(page, id)); }
    // The ASSERTs leave only this helper, so a test goes on after a failed comparison and still
    // reports its other pictures.
    void ExpectGolden(const platform::RenderedImage& image, const std::string& name)
    {
        ASSERT_FALSE(image.Empty());
        const std::string path = std::string(std::getenv("ZELK_TEST_DATA")) + "/golden/" + name + ".png";
        // Any value of the variable, even an empty one, switches to writing: the picture replaces
        // the golden file and nothing is compared.
        if (std::getenv("ZELK_UPDATE_GOLDEN")) {
            ASSERT_TRUE(image.WritePng(path));
            return;
        }
        platform::RenderedImage expected;
        std::string error;
        ASSERT_TRUE(platform::RenderedImage::ReadPng(path, expected, &error)) << error;
        // The sizes are checked first so that a resized control is reported as such, not as a
        // count of differing pixels.
        ASSERT_EQ(image.Width(), expected.Width()) << name;
        ASSERT_EQ(image.Height(), expected.Height()) << name;
        const std::size_t differing = image.CountDifferences(expected, 48);
        // Up to a fiftieth of the entries may differ, rounded down: a picture with 1536 entries
        // passes with 30 differences and fails with 31. Below 50 entries no difference is allowed.
        EXPECT_LE(differing, image.Pixels().size() / 50) << name << ": " << differing << " pixels differ";
    }
    HWND dialog = nullptr;
    HWND page = nullptr;
};

TEST_F(StandardControlsTest, ThePageSitsBelowTheWindowKindsAndHasEveryControl)
{
    RECT r;
    GetWindowRect(GetDlgItem(dialog, gallery::kStandardControls), &r);
    // GetWindowRect gives screen coordinates; the expected position is relative to the dialog's
    // client area.
    POINT origin{r.left, r.top};
    ScreenToClient(dialog, &origin);
    EXPECT_EQ(origin.x, 3);   // 2 dialog units
    // The numbers fit base units of 6 by 13 pixels: x is 2 * 6 / 4 = 3 and y is 156 * 13 / 8 =
    // 253.5, with halves rounded up. Another dialog font would change them all.
    EXPECT_EQ(origin.y, 254); // 156 dialog units: 253.5
    EXPECT_EQ(r.right - r.left, 393);
    EXPECT_EQ(r.bottom - r.top, 241); // 148 dialog units: 240.5
    using namespace gallery;
    // EXPECT and not ASSERT, so that one run lists the id of each missing control.
    for (int id : {kStdTagLabel,      kStdStateIcon, kStdTag,          kStdLongTag,    kStdSerial,        kStdRange,
                   kStdPassword,      kStdHigh,      kStdNotes,        kStdEllipsis,   kStdOutcome,       kStdRestart,
                   kStdStart,         kStdStop,      kStdBitmapButton, kStdIconButton, kStdUseSystemTime, kStdShowUnits,
                   kStdFactoryAccess, kStdPicture,   kStdUpdateRate,   kStdOneSecond,  kStdFiveSeconds,   kStdSpan,
                   kStdUnits,         kStdLocked,    kStdSaveAs})
        EXPECT_NE(GetDlgItem(page, id), nullptr) << id;
}

TEST_F(StandardControlsTest, TheTextBoxesShowTheirStates)
{
    const platform::RenderedImage plain = Render(gallery::kStdTag);
    // Five pixels from the right edge lies beyond the short text, so the probe meets the
    // background.
    EXPECT_EQ(plain.Pixel(plain.Width() - 5, 10), GetSysColor(COLOR_WINDOW));
    EXPECT_GT(CountDark(plain, RECT{2, 2, 60, 18}), 20);
    EXPECT_EQ(Render(gallery::kStdSerial).Pixel(100, 10), GetSysColor(COLOR_BTNFACE)) << "read-only";
    const platform::RenderedImage disabled = Render(gallery::kStdRange);
    EXPECT_EQ(CountDark(disabled, RECT{2, 2, 108, 18}), 0);
    EXPECT_GT(CountColor(disabled, GetSysColor(COLOR_GRAYTEXT)), 20);
    const platform::RenderedImage right = Render(gallery::kStdHigh);
    // Both halves are needed: no dark pixel on the left alone would also hold for an empty box.
    EXPECT_EQ(CountDark(right, RECT{2, 2, 80, 18}), 0) << "right-aligned";
    EXPECT_GT(CountDark(right, RECT{80, 2, 109, 18}), 10);
    wchar_t text[32];
    // The control hands out its real text; only the drawing uses the password character.
    GetDlgItemTextW(page, gallery::kStdPassword, text, 32);
    EXPECT_STREQ(text, L"secret");
    EXPECT_EQ(SendDlgItemMessageW(page, gallery::kStdPassword, EM_GETPASSWORDCHAR, 0, 0), L'*');
    EXPECT_EQ(GetScrollPos(GetDlgItem(page, gallery::kStdNotes), SB_VERT), 0);
    // This changes the focus and the selection, so the probes of the plain states come before it.
    // Images already rendered keep their pixels.
    gallery::ShowPictureStates(dialog);
    const platform::RenderedImage focused = Render(gallery::kStdLongTag);
    EXPECT_GT(CountColor(focused, GetSysColor(COLOR_HIGHLIGHT)), 100) << "the selection shows with the focus";
    ExpectGolden(focused, "std-edit-focused");
}

TEST_F(StandardControlsTest, TheButtonsShowTheirStates)
{
    const platform::RenderedImage start = Render(gallery::kStdStart);
    EXPECT_EQ(start.Pixel(0, 0), RGB(0, 0, 0)) << "the default button's frame";
    EXPECT_EQ(Render(gallery::kStdRestart).Pixel(0, 0), GetSysColor(COLOR_BTNHIGHLIGHT));
    const platform::RenderedImage stop = Render(gallery::kStdStop);
    // The inset of 4 pixels keeps the button's dark edges out of the count.
    EXPECT_EQ(CountDark(stop, RECT{4, 4, stop.Width() - 4, stop.Height() - 4}), 0) << "disabled";
    const platform::RenderedImage bitmap = Render(gallery::kStdBitmapButton);
    EXPECT_NE(bitmap.Pixel(bitmap.Width() / 2, bitmap.Height() / 2), GetSysColor(COLOR_BTNFACE)) << "its picture";
    EXPECT_EQ(CountDark(bitmap, RECT{4, 4, 8, bitmap.Height() - 4}), 0) << "no caption";
    EXPECT_EQ(SendDlgItemMessageW(page, gallery::kStdUseSystemTime, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendDlgItemMessageW(page, gallery::kStdShowUnits, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_GT(CountDark(Render(gallery::kStdUseSystemTime), RECT{3, 3, 10, 13}), 12) << "the check mark";
    EXPECT_EQ(CountDark(Render(gallery::kStdShowUnits), RECT{3, 3, 10, 13}), 0);
    const platform::RenderedImage locked = Render(gallery::kStdFactoryAccess);
    EXPECT_EQ(CountDark(locked, RECT{3, 4, 10, 11}), 0) << "checked and disabled: a grayed mark";
    // The text starts right of the check box, so columns from 16 on hold only the caption.
    EXPECT_EQ(CountDark(locked, RECT{16, 0, locked.Width(), locked.Height()}), 0) << "and grayed text";
    EXPECT_GT(CountColor(locked, GetSysColor(COLOR_GRAYTEXT)), 12);
    EXPECT_EQ(SendDlgItemMessageW(page, gallery::kStdOneSecond, BM_GETCHECK, 0, 0), BST_CHECKED);
    ExpectGolden(start, "std-button-default");
    ExpectGolden(Render(gallery::kStdUseSystemTime), "std-check-checked");
}

TEST_F(StandardControlsTest, TheListsShowTheirStatesAndOneIsDroppedInThePicture)
{
    // The index counts from zero: 1 is the second item, the one probed as highlighted below.
    EXPECT_EQ(SendDlgItemMessageW(page, gallery::kStdSpan, CB_GETCURSEL, 0, 0), 1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, gallery::kStdLocked)));
    EXPECT_EQ(Render(gallery::kStdLocked).Pixel(40, 10), GetSysColor(COLOR_BTNFACE));
    gallery::ShowPictureStates(dialog);
    EXPECT_TRUE(SendDlgItemMessageW(page, gallery::kStdSpan, CB_GETDROPPEDSTATE, 0, 0));
    HWND list = DroppedList(dialog);
    ASSERT_NE(list, nullptr);
    const platform::RenderedImage dropped = platform::RenderWindow(list);
    // One pixel of border, one item of 13 and 6 more give row 20, near the middle of the second
    // item, which covers rows 14 to 26.
    EXPECT_EQ(dropped.Pixel(30, 1 + 13 + 6), GetSysColor(COLOR_HIGHLIGHT)) << "the selected second item";
    ExpectGolden(dropped, "std-combo-list");
    // The program's picture draws the dropped list over the dialog, where it lies on the screen.
    const platform::RenderedImage whole = gallery::RenderWithPopups(dialog);
    RECT frame;
    RECT at;
    GetWindowRect(dialog, &frame);
    GetWindowRect(list, &at);
    // The picture starts at the dialog's top left corner on the screen, so the list's screen
    // position less the frame's gives its place there; the rest is the probe used on the list
    // alone.
    EXPECT_EQ(whole.Pixel(at.left - frame.left + 30, at.top - frame.top + 1 + 13 + 6), GetSysColor(COLOR_HIGHLIGHT));
    // Rendering the dialog by itself leaves the list out, so the two pictures must differ widely
    // even with exact comparison.
    EXPECT_GT(whole.CountDifferences(platform::RenderWindow(dialog), 0), 1000u);
}

TEST_F(StandardControlsTest, TheStaticsShowTheirPicturesAndLines)
{
    const platform::RenderedImage icon = Render(gallery::kStdStateIcon);
    EXPECT_EQ(icon.Width(), 16) << "the icon static takes its icon's size";
    const platform::RenderedImage picture = Render(gallery::kStdPicture);
    EXPECT_EQ(picture.Width(), 48);
    EXPECT_EQ(picture.Height(), 32);
    EXPECT_EQ(picture.Pixel(2, 2), RGB(255, 0, 255));
    const platform::RenderedImage line = Render(331);
    // The line is vertical and two pixels wide, a shadow column beside a highlight column; row 50
    // is just a point along it.
    EXPECT_EQ(line.Pixel(0, 50), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(line.Pixel(1, 50), GetSysColor(COLOR_BTNHIGHLIGHT));
    wchar_t outcome[128];
    GetDlgItemTextW(page, gallery::kStdOutcome, outcome, 128);
    EXPECT_NE(std::wstring(outcome).find(L"Right-click"), std::wstring::npos);
}

TEST_F(StandardControlsTest, ThePageInItsPictureStatesLooksAsItsGoldenPicture)
{
    gallery::ShowPictureStates(dialog);
    // Only the page is rendered here, so the dropped list, a top-level window of its own, is
    // compared separately as std-combo-list.
    ExpectGolden(platform::RenderWindow(page), "std-page");
}

} // namespace
