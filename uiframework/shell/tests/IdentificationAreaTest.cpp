// The identification area: pictures scaled to the band, the texts and the embedded view placed in
// the room left, links opened only when private dialogs are allowed; and the icon mapping.
#include "uiframework/shell/IdentificationArea.h"

#include "platform/controls/Shell.h"
#include "platform/controls/StaticControl.h"
#include "platform/ui/Input.h"
#include "platform/ui/Render.h"
#include "platform/win32/FilePaths.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIHelpers.h"
#include "uiframework/shell/tests/IconFiles.h"
#include "uiframework/shell/tests/ShellFakes.h"
#include "uiframework/shell/tests/ShellTestWindows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace shelltest;
namespace ui = platform::ui;

void KeepPicture(const platform::RenderedImage& picture, const std::string& name)
{
    // getenv gives null when the variable is not set, and then nothing is written; no check
    // depends on the saved picture.
    if (const char* folder = std::getenv("ZELK_PICTURE_DIR"))
        picture.WritePng(std::string(folder) + "/" + name + ".png");
}

RECT Placed(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    // GetWindowRect answers in screen coordinates. MapWindowPoints from a null window takes them
    // to the parent's client area, reading the RECT as two points, so the tests can compare with
    // the layout's own numbers.
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

SIZE SizeOf(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

HBITMAP PlainBitmap(int width, int height, COLORREF colour)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(colour);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    // The bitmap must be selected out before it is handed on, since a bitmap can be selected into
    // only one DC at a time. The caller owns the result and deletes it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

class IdentificationAreaTest : public testing::Test {
protected:
    void SetUp() override
    {
        host = CreateTestWindow(WS_POPUP | WS_VISIBLE, 0, 0, 800, 120);
        ASSERT_NE(area.Create(host), nullptr);
        // The area is 700 wide inside a host of 800, so the right edge that the logo's place is
        // reckoned from is 700.
        area.MoveWindow(0, 0, 700, area.GetHeight());
        area.ShowWindow(SW_SHOW);
        area.SetController(&controller);
        folder = std::filesystem::temp_directory_path() / ("zelk-identification-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        platform::controls::RecordShellRequests(true);
        platform::controls::ClearRecordedShellRequests();
    }
    void TearDown() override
    {
        platform::controls::RecordShellRequests(false);
        platform::controls::ClearRecordedShellRequests();
        area.DestroyWindow();
        DestroyWindow(host);
        Pump();
        std::filesystem::remove_all(folder);
    }
    std::string Bitmap(const std::string& name, int width, int height, std::uint32_t rgb)
    {
        const std::string path = (folder / name).string();
        EXPECT_TRUE(WriteBitmap(path, width, height, [rgb](int, int) { return rgb; }));
        return path;
    }

    // Members are destroyed in reverse order, so log and controller outlive area. That order
    // matters: the area owns its embedded view, and a FakeView writes to log when it is deleted.
    CallLog log;
    CUIController controller;
    CIdentificationArea area;
    HWND host = nullptr;
    std::filesystem::path folder;
};

TEST_F(IdentificationAreaTest, TheTemplateGivesTheBandItsHeight)
{
    // 43 dialog units of Tahoma 8.
    EXPECT_EQ(area.GetHeight(), 70);
    EXPECT_EQ(area.MaxPictureHeight(), 64);
    EXPECT_NE(area.DevicePictureWindow(), nullptr);
    EXPECT_NE(area.CompanyLogoWindow(), nullptr);
    EXPECT_EQ(GetWindowLongW(area.DevicePictureWindow(), GWL_STYLE), static_cast<LONG>(0x5000010E));
    // Without SS_NOPREFIX a static control takes an ampersand as a mark for the next letter; with
    // it a text such as Tag & Long Tag is drawn as written.
    for (int id : {108, 109, 110})
        EXPECT_TRUE(GetWindowLongW(area.GetDlgItem(id), GWL_STYLE) & SS_NOPREFIX) << id;
}

TEST_F(IdentificationAreaTest, PicturesTallerThanTheBandAreScaledByTheExactRatio)
{
    // Only the height limits the size, and the width follows by the same ratio with the fraction
    // cut off: 100 x 129 gives 100 * 64 / 129 = 49.6, shown as 49. A picture of 64 or less in
    // height keeps its size and is not enlarged.
    struct Case {
        int width, height;
        int shownWidth, shownHeight;
    };
    // The band's pictures are at most 64 high.
    const Case cases[] = {{100, 128, 50, 64}, {100, 129, 49, 64}, {100, 64, 100, 64}, {100, 30, 100, 30}};
    for (const Case& c : cases) {
        HBITMAP bitmap = PlainBitmap(c.width, c.height, RGB(0, 0xA0, 0));
        area.SetDevicePicture(bitmap);
        DeleteObject(bitmap); // the area shows its own copy
        EXPECT_EQ(SizeOf(area.DevicePictureWindow()).cx, c.shownWidth) << c.width << "x" << c.height;
        EXPECT_EQ(SizeOf(area.DevicePictureWindow()).cy, c.shownHeight) << c.width << "x" << c.height;

        const std::string path = Bitmap("logo" + std::to_string(c.height) + ".bmp", c.width, c.height, 0x0000C0);
        area.SetCompanyLogoFromFile(platform::FromSystemPath(path).c_str());
        EXPECT_EQ(SizeOf(area.CompanyLogoWindow()).cx, c.shownWidth) << "logo " << c.width << "x" << c.height;
        EXPECT_EQ(SizeOf(area.CompanyLogoWindow()).cy, c.shownHeight) << "logo " << c.width << "x" << c.height;
        EXPECT_EQ(Placed(area.CompanyLogoWindow()).left, 700 - c.shownWidth - 3);
        EXPECT_EQ(Placed(area.DevicePictureWindow()).left, 3);
    }
    // The last row left a picture 100 wide. A null bitmap leaves it in place, whereas a file or
    // resource that cannot be loaded takes the old picture away.
    area.SetDevicePicture(nullptr);
    EXPECT_EQ(SizeOf(area.DevicePictureWindow()).cx, 100) << "a null picture is ignored";
    area.SetCompanyLogoFromFile(L"/nowhere/missing.bmp");
    EXPECT_EQ(SizeOf(area.CompanyLogoWindow()).cx, 0) << "a failed load leaves the logo empty";
    area.SetDevicePictureFromResource(999);
    EXPECT_EQ(SizeOf(area.DevicePictureWindow()).cx, 0) << "a missing resource leaves the picture empty";
}

TEST_F(IdentificationAreaTest, TextsStandBesideThePictureAsWideAsTheWidest)
{
    HBITMAP bitmap = PlainBitmap(40, 30, RGB(0, 0xA0, 0));
    area.SetDevicePicture(bitmap);
    DeleteObject(bitmap);
    area.SetDeviceName(L"PELTO 3051 Pressure");
    area.SetDeviceDescription(L"");
    HWND name = area.GetDlgItem(108);
    // Measured in the font the label itself uses, as another font would give a different width and
    // the comparison below would fail.
    const int width =
        GetTextWidth(name, L"PELTO 3051 Pressure", reinterpret_cast<HFONT>(SendMessageW(name, WM_GETFONT, 0, 0)));
    const int h = SizeOf(name).cy;
    EXPECT_EQ(Placed(name).left, 40 + 20);
    // The three texts are stacked 4 apart from a top of 10: the second starts at 10 + h + 4 and
    // the third at 10 + 2 * (h + 4). With h = 13 that is 27 and 44. Id 110 stands above 109.
    EXPECT_EQ(Placed(name).top, 10);
    EXPECT_EQ(SizeOf(name).cx, width + 1) << "the name alone sets the width";
    EXPECT_EQ(Placed(area.GetDlgItem(110)).top, h + 14);
    EXPECT_EQ(Placed(area.GetDlgItem(109)).top, 2 * h + 18);
    EXPECT_EQ(SizeOf(area.GetDlgItem(110)).cx, width + 1);

    area.SetAdditionalText(L"Tag & Long Tag of the transmitter");
    const platform::RenderedImage picture = platform::RenderWindow(host);
    KeepPicture(picture, "identification-area");
    EXPECT_EQ(picture.Pixel(3 + 20, 3 + 15), RGB(0, 0xA0, 0)) << "the device picture";
    EXPECT_EQ(picture.Pixel(690, 60), RGB(0xFF, 0xFF, 0xFF)) << "the white band";
    // Dark pixels are counted instead of comparing whole pictures, so the test shows that text is
    // there without depending on the exact shape of the letters.
    int dark = 0;
    const RECT r = Placed(name);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            dark += GetRValue(picture.Pixel(x, y)) < 0x80;
    EXPECT_GT(dark, 20) << "the name is drawn";
}

TEST_F(IdentificationAreaTest, AnEmbeddedViewIsHiddenWithoutRoomAndShownAgainWhenWidened)
{
    HWND window = CreateTestWindow(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, area);
    bool deleted = false;
    auto* view = new FakeView(log, "header", window, false, &deleted);
    view->preferred = SIZE{200, 30};
    area.SetDeviceName(L"PELTO");
    // The label is one wider than its text, so taking 1 off gives the text's own width, from which
    // the view's place is reckoned.
    const int widest = SizeOf(area.GetDlgItem(108)).cx - 1;
    area.SetEmbeddedView(view);
    EXPECT_TRUE(view->active);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(Placed(window).left, widest + 44);
    EXPECT_EQ(SizeOf(window).cx, 200);
    EXPECT_EQ(SizeOf(window).cy, area.GetHeight());

    // Room = width - 50 - 200 must exceed the texts' width + 1.
    area.MoveWindow(0, 0, 250 + widest + 1, area.GetHeight());
    EXPECT_FALSE(IsWindowVisible(window)) << "no room left";
    // With a text 30 wide the area was 281 above, and 281 - 250 = 31 does not exceed 31. One pixel
    // more gives 32, and the view comes back.
    area.MoveWindow(0, 0, 250 + widest + 2, area.GetHeight());
    EXPECT_TRUE(IsWindowVisible(window)) << "widened again";
    area.ShowEmbeddedView(false);
    EXPECT_FALSE(IsWindowVisible(window));
    area.ShowEmbeddedView(true);
    EXPECT_TRUE(IsWindowVisible(window));

    area.UpdateUI(7, L"status");
    EXPECT_EQ(log.back(), "header:UpdateUI 7 status");
    area.SetEmbeddedView(nullptr);
    EXPECT_TRUE(deleted) << "the area owns its view";
    // The call after the deletion must reach no view: the last log entry stays the one written
    // when the view was deleted.
    area.UpdateUI(8, L"more");
    EXPECT_EQ(log.back(), "header:deleted");
}

TEST_F(IdentificationAreaTest, ALogoClickOpensItsLinkOnlyWithPrivateDialogs)
{
    HBITMAP bitmap = PlainBitmap(40, 30, RGB(0, 0, 0xC0));
    area.SetCompanyLogo(bitmap);
    area.SetDevicePicture(bitmap);
    DeleteObject(bitmap);
    HWND logo = area.CompanyLogoWindow();
    HWND picture = area.DevicePictureWindow();

    // The arrow is set first, so a cursor left from before cannot pass for the answer.
    // WM_SETCURSOR carries the window under the pointer in wParam, which tells the area which
    // picture is meant.
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    area.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(logo), 0);
    EXPECT_EQ(ui::CursorShape(GetCursor()), 0) << "no link, no hand";

    area.SetCompanyHomePage(L"https://www.example.com/pelto");
    controller.SetPrivateDialogEnabled(false);
    ui::Click(logo, POINT{5, 5});
    Pump();
    EXPECT_TRUE(platform::controls::RecordedShellRequests().empty()) << "the flag is off";
    area.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(logo), 0);
    EXPECT_EQ(ui::CursorShape(GetCursor()), 1) << "the hand is shown whatever the flag";

    controller.SetPrivateDialogEnabled(true);
    ui::Click(picture, POINT{5, 5});
    Pump();
    EXPECT_TRUE(platform::controls::RecordedShellRequests().empty()) << "the picture has no link";
    ui::Click(logo, POINT{5, 5});
    Pump();
    auto requests = platform::controls::RecordedShellRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, L"https://www.example.com/pelto");
    EXPECT_EQ(requests[0].show, SW_SHOWNORMAL);

    area.SetDevicePictureLink(L"https://www.example.com/device; rm -rf /");
    ui::Click(picture, POINT{5, 5});
    Pump();
    requests = platform::controls::RecordedShellRequests();
    EXPECT_EQ(requests.size(), 1u) << "the shell refuses what is no plain address";

    // The logo's link and the flag are as they were when the click worked, so the missing
    // controller alone stops it: with nobody to ask, the area opens nothing.
    area.SetController(nullptr);
    ui::Click(logo, POINT{5, 5});
    Pump();
    EXPECT_EQ(platform::controls::RecordedShellRequests().size(), 1u) << "no controller";
}

TEST(IconMappingTest, StatesAndImagesLeadToEachOther)
{
    CIconMapping mapping;
    EXPECT_EQ(mapping.GetImage(3), 0) << "never set";
    mapping.SetImage(3, 5);
    EXPECT_EQ(mapping.GetImage(3), 5);
    EXPECT_EQ(mapping.GetState(5), 3);
    // Two directions are kept, state to image and image to state. From here states 3 and 4 both
    // show image 5, but the image has room for one state only and leads to the last one set.
    mapping.SetImage(4, 5);
    EXPECT_EQ(mapping.GetState(5), 4) << "image 5 leads back to state 4";
    EXPECT_EQ(mapping.GetImage(3), 5) << "states may share an image";
    // Moving state 4 to image 6 removes the way from 5 back to 4. State 3 still shows 5 but is not
    // put in its place, so GetState(5) answers 0, the same as an image does after Clear.
    mapping.SetImage(4, 6);
    EXPECT_EQ(mapping.GetState(5), 0) << "the stale reverse entry is dropped";
    EXPECT_EQ(mapping.GetImage(3), 5);
    EXPECT_EQ(mapping.GetState(6), 4);
    mapping.Clear();
    EXPECT_EQ(mapping.GetImage(4), 0);
    EXPECT_EQ(mapping.GetState(6), 0);
}

} // namespace
