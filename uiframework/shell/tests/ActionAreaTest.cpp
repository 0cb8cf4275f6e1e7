// The action area: the row's geometry, buttons that fire one action each by click or Return, a
// row replaced during its own click, the title and the keyed picture.
#include "uiframework/shell/ActionArea.h"

#include "platform/ui/Input.h"
#include "platform/ui/Render.h"
#include "platform/win32/FilePaths.h"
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

// With ZELK_PICTURE_DIR set, the picture is also written there for people to look at.
void KeepPicture(const platform::RenderedImage& picture, const std::string& name)
{
    if (const char* folder = std::getenv("ZELK_PICTURE_DIR"))
        picture.WritePng(std::string(folder) + "/" + name + ".png");
}

// Gives the window's rectangle in the client coordinates of its parent, the system in which the
// area lays out its row, so the expected numbers don't depend on where the host stands on the
// screen.
RECT Placed(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    // A RECT is two POINTs in a row, so a count of 2 maps both corners in one call; the null
    // source window means screen coordinates.
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Each test gets a visible host, an area 300 wide inside it, and a controller joined to the fake
// edit model in both directions. Actions travel from a button through the area and the controller
// to the edit model, which records them in events and log.
class ActionAreaTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The host is 400 wide so that a test can widen the area from 300 to 400 and still render
        // all of it.
        host = CreateTestWindow(WS_POPUP | WS_VISIBLE, 0, 0, 400, 100);
        ASSERT_NE(area.Create(host), nullptr);
        // The width of 300 is the base of the expected positions: a right button 100 wide starts
        // at 300 - 10 - 100 = 190.
        area.MoveWindow(0, 0, 300, area.GetHeight());
        area.ShowWindow(SW_SHOW);
        area.SetController(&controller);
        controller.SetEditModel(&edit);
        edit.controller = &controller;
        // The process id in the name keeps test processes that run at the same time out of each
        // other's pictures.
        folder = std::filesystem::temp_directory_path() / ("zelk-action-area-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        // The child window goes before its host, and the pump handles what is still queued while
        // the controller and the edit model exist.
        area.DestroyWindow();
        DestroyWindow(host);
        Pump();
        std::filesystem::remove_all(folder);
    }
    // Counts since the start of the test, so a test that fires twice expects 1 and then 2.
    long ActionEvents() const { return std::count(edit.events.begin(), edit.events.end(), kActionEventKind); }

    // Declared before the edit model that is built on it: members are destroyed in reverse order,
    // so the log outlives its writer.
    CallLog log;
    FakeEditModel edit{log};
    CUIController controller;
    CActionArea area;
    HWND host = nullptr;
    std::filesystem::path folder;
};

TEST_F(ActionAreaTest, TheTemplateGivesTheAreaItsHeight)
{
    // 28 dialog units of Tahoma 8: 46 pixels, 26 of them for the title or the picture.
    EXPECT_EQ(area.GetHeight(), 46);
}

TEST_F(ActionAreaTest, TheRowPlacesLeftButtonsUntilTheLimitAndRightButtonsAlways)
{
    struct Case {
        const char* what;
        std::vector<int> groups; // 1 left, 0 right, each 100 wide
        std::vector<int> x;
        std::vector<bool> shown;
    };
    // Buttons keep 10 pixels from the edge and from each other. Without right buttons the limit is
    // 300 - 20 = 280: the third left button would span 230 to 330 and is hidden, yet keeps its
    // place. A right button at 190 lowers the limit to 190 - 20 = 170, so the second left button,
    // ending at 220, is hidden too.
    const Case cases[] = {
        {"three left buttons: the third passes the limit 280", {1, 1, 1}, {10, 120, 230}, {true, true, false}},
        {"a right button stays and moves the limit to 170", {1, 1, 0}, {10, 120, 190}, {true, false, true}},
        {"right buttons from the last one backwards", {0, 0}, {80, 190}, {true, true}},
    };
    for (const Case& c : cases) {
        // Emptying the row first lets each case use the ids from 1 again.
        area.RemoveAllActions();
        for (std::size_t i = 0; i < c.groups.size(); ++i) {
            const RECT size{0, 0, 100, 28};
            ASSERT_TRUE(area.AddAction(static_cast<long>(i + 1), L"Action", c.groups[i], &size));
        }
        const std::vector<HWND> buttons = area.Buttons();
        ASSERT_EQ(buttons.size(), c.x.size());
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(Placed(buttons[i]).left, c.x[i]) << c.what << " button " << i;
            // A button 28 high is centred in the area's 46: 23 - 14 = 9.
            EXPECT_EQ(Placed(buttons[i]).top, 46 / 2 - 14) << c.what;
            EXPECT_EQ(IsWindowVisible(buttons[i]) != FALSE, c.shown[i]) << c.what << " button " << i;
        }
    }
    // The last case left the ids 1 and 2 in the row, so 1 is a duplicate and 99 is unknown.
    const RECT size{0, 0, 100, 28};
    EXPECT_FALSE(area.AddAction(1, L"Again", 1, &size)) << "an id is added once";
    EXPECT_FALSE(area.RemoveAction(99));
    EXPECT_FALSE(area.SetActionText(L"x", 99));
    EXPECT_TRUE(area.SetActionText(L"Renamed", 1));
}

TEST_F(ActionAreaTest, AutoWidthButtonsAreAtLeast100Wide)
{
    // The expected width holds only if the test measures with the same font as the area.
    const HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const wchar_t* texts[] = {L"OK", L"Upload from device", L"Download the whole data set to the device now"};
    long id = 1;
    for (const wchar_t* text : texts) {
        const int measured = GetTextWidth(area, text, font);
        ASSERT_TRUE(area.AddActionAutoWidth(id, text, 0, true));
        RECT r = Placed(area.Buttons().back());
        // The text gets 10 pixels of room, but the button never falls below 100: a text of 130
        // gives 140, one of 40 gives 100.
        EXPECT_EQ(r.right - r.left, std::max(100, measured + 10)) << _bstr_t(text).utf8();
        // Adding 100 keeps these ids apart from 1 to 3. Without measuring, even the longest text
        // gets the plain width of 100.
        ASSERT_TRUE(area.AddActionAutoWidth(id + 100, text, 0, false));
        r = Placed(area.Buttons().back());
        EXPECT_EQ(r.right - r.left, 100) << "unmeasured";
        ++id;
    }
}

TEST_F(ActionAreaTest, ATitleMovesTheLeftGroupAndIsPlacedWithoutButtonsToo)
{
    ASSERT_TRUE(area.SetTitle(L"PELTO", nullptr, RGB(200, 0, 0)));
    // Read before any button exists, which shows that the title alone is enough to have it placed.
    // Its 10 above, 26 of content and 10 below make up the height of 46.
    const RECT title = area.DecorationRect();
    EXPECT_EQ(title.left, 10);
    EXPECT_EQ(title.top, 10);
    EXPECT_EQ(title.bottom - title.top, 26) << "the content height";
    EXPECT_GT(title.right - title.left, 3);
    const RECT size{0, 0, 60, 28};
    ASSERT_TRUE(area.AddAction(1, L"Go", 1, &size));
    // The left group moves from 10 to the title's width plus 23: a title 40 wide puts the first
    // button at 63.
    EXPECT_EQ(Placed(area.Buttons()[0]).left, (title.right - title.left) + 13 + 10);

    // The title's pixels in its colour.
    area.MoveWindow(0, 0, 400, 46);
    const RECT right{0, 0, 90, 28};
    ASSERT_TRUE(area.AddAction(2, L"Cancel", 0, &right));
    const platform::RenderedImage picture = platform::RenderWindow(host);
    KeepPicture(picture, "action-area-title");
    // Only pixels of exactly the title's colour count. Smoothed glyph edges differ from it and the
    // shapes depend on the font, hence a lower bound and no exact number.
    int red = 0;
    for (int y = title.top; y < title.bottom; ++y)
        for (int x = title.left; x < title.right; ++x)
            red += picture.Pixel(x, y) == RGB(200, 0, 0);
    EXPECT_GT(red, 20) << "the title is drawn in its colour";
}

TEST_F(ActionAreaTest, APictureIsScaledToTheContentHeightAndKeyedByItsCorner)
{
    struct Case {
        int width, height;
        int shownWidth, shownHeight;
    };
    // The content height is 26. 200 x 100 becomes 200 * 26 / 100 = 52 wide, 201 x 100 gives 52.26
    // and is cut to 52, and 40 x 20 already fits and is not enlarged.
    for (const Case c : {Case{200, 100, 52, 26}, Case{201, 100, 52, 26}, Case{40, 20, 40, 20}}) {
        const std::string path = (folder / ("picture" + std::to_string(c.width) + ".bmp")).string();
        // A magenta frame (the key, from the top-left pixel) around a green middle.
        ASSERT_TRUE(WriteBitmap(path, c.width, c.height, [&](int x, int y) -> std::uint32_t {
            // The frame takes a quarter on each side: at 200 x 100 the green part is x 50 to 149
            // and y 25 to 74, so the centre stays green after scaling.
            const bool frame = x < c.width / 4 || x >= c.width * 3 / 4 || y < c.height / 4 || y >= c.height * 3 / 4;
            return frame ? 0xFF00FF : 0x00A000;
        }));
        ASSERT_TRUE(area.SetBackgroundImage(platform::FromSystemPath(path).c_str()));
        const RECT r = area.DecorationRect();
        EXPECT_EQ(r.right - r.left, c.shownWidth) << c.width << "x" << c.height;
        EXPECT_EQ(r.bottom - r.top, c.shownHeight) << c.width << "x" << c.height;
        const platform::RenderedImage picture = platform::RenderWindow(host);
        KeepPicture(picture, "action-area-picture" + std::to_string(c.width));
        EXPECT_EQ(picture.Pixel(r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2), RGB(0, 0xA0, 0));
        // One pixel inside the corner still lies in the scaled frame, where the background must
        // show through.
        EXPECT_NE(picture.Pixel(r.left + 1, r.top + 1), RGB(0xFF, 0, 0xFF)) << "the key colour is not drawn";
    }
    EXPECT_FALSE(area.SetBackgroundImage(L"/nowhere/missing.bmp"));
}

TEST_F(ActionAreaTest, AClickOrReturnFiresOneActionEach)
{
    const RECT size{0, 0, 100, 28};
    ASSERT_TRUE(area.AddAction(42, L"Apply", 1, &size));
    HWND button = area.Buttons()[0];
    // The point is the centre of the 100 x 28 button in its own client coordinates.
    ui::Click(button, POINT{50, 14});
    Pump();
    EXPECT_EQ(ActionEvents(), 1);
    SetFocus(button);
    ui::Key(VK_RETURN, 0, button);
    Pump();
    EXPECT_EQ(ActionEvents(), 2);
    EXPECT_TRUE(std::find(log.begin(), log.end(), "edit:HandleEvent 3 dispatching") != log.end());
    // The key-up of a Return pressed elsewhere (one that closed a dialog and gave the focus back)
    // starts nothing.
    ui::KeyUp(VK_RETURN, button);
    Pump();
    EXPECT_EQ(ActionEvents(), 2);

    // The help icon's click (a command of code 0 as well) asks for help and fires no action.
    area.ShowIcon(true);
    HWND icon = area.HelpIcon();
    ASSERT_TRUE(IsWindowVisible(icon));
    const RECT placed = Placed(icon);
    EXPECT_EQ(placed.right, 300 - 10);
    ui::Click(icon, POINT{4, 4});
    Pump();
    EXPECT_EQ(ActionEvents(), 2);
    EXPECT_TRUE(std::find(log.begin(), log.end(), "edit:ShowHelp 0 0") != log.end());
}

TEST_F(ActionAreaTest, TheRowMayBeReplacedInsideAClick)
{
    const RECT size{0, 0, 100, 28};
    ASSERT_TRUE(area.AddAction(1, L"Next", 1, &size));
    ASSERT_TRUE(area.AddAction(2, L"Cancel", 0, &size));
    // A copy of the handles, because the row that held them is emptied during the click.
    const std::vector<HWND> before = area.Buttons();
    // Runs inside the click's own message, while the clicked button's code is still on the call
    // stack. Destroying that window at once would pull it away under its caller, so the area has
    // to let it live until the click is done.
    edit.onEvent = [&](CUIEventBase*) {
        area.RemoveAllActions();
        area.AddAction(3, L"Finish", 1, &size);
        return true;
    };
    ui::Click(before[0], POINT{50, 14});
    Pump();
    // Without this reset the second click would replace the row once more.
    edit.onEvent = nullptr;
    EXPECT_EQ(ActionEvents(), 1);
    ASSERT_EQ(area.Buttons().size(), 1u);
    EXPECT_FALSE(IsWindow(before[0])) << "the clicked button went once its click was handled";
    EXPECT_FALSE(IsWindow(before[1]));
    ui::Click(area.Buttons()[0], POINT{50, 14});
    Pump();
    EXPECT_EQ(ActionEvents(), 2);
}

} // namespace
