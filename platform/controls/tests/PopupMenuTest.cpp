// Popup menus: answered ahead, or driven through the input path while the owner hears
// WM_ENTERIDLE; their placement, commands and picture.
#include "platform/controls/PopupMenus.h"
#include "platform/controls/tests/ControlTestSupport.h"
#include "platform/controls/tests/Golden.h"

#include "platform/ui/Input.h"
#include "platform/win32/Debug.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using controltest::CountColor;
using controltest::CountDark;
using controltest::Parent;
using controltest::Pump;

// Runs popup menus through TrackPopupMenu, which returns only when the menu has closed, so
// whatever happens meanwhile is done from the owner's message handler. On WM_ENTERIDLE for a menu
// the handler stores the menu's window and calls idle with a rising step number. A test puts its
// keys, clicks or rendering into idle and picks the step at which each happens. Menus answered
// beforehand show no window, and commands posted to the owner are collected afterwards by
// Commands.
class PopupMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        menu = CreatePopupMenu();
        ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 100, L"Collapse"));
        ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 101, L"Expand"));
        parent.handler = [this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT&) {
            if (message == WM_INITMENUPOPUP)
                initialised = reinterpret_cast<HMENU>(wParam);
            if (message == WM_ENTERIDLE && wParam == MSGF_MENU) {
                menuWindow = reinterpret_cast<HWND>(lParam);
                // The old value is passed, so the first call gets 0. After 50 calls no more
                // scripted input follows.
                if (idle && step < 50)
                    idle(step++);
            }
            // The handler only listens, so the messages go on to their normal handling.
            return false;
        };
    }
    void TearDown() override
    {
        DestroyMenu(menu);
        // An answer left unused would otherwise be taken by the first menu of a later test.
        platform::controls::ClearPopupMenuAnswers();
    }
    // The commands the owner got (posted after the menu closed).
    std::vector<WORD> Commands()
    {
        // Dropping the earlier notes before pumping leaves only what was still queued, so each
        // call reports only commands posted since the last one.
        parent.Clear();
        Pump();
        std::vector<WORD> ids;
        for (const auto& n : parent.notes)
            if (n.message == WM_COMMAND)
                ids.push_back(n.id);
        return ids;
    }
    POINT ItemCentre(int index) const
    {
        RECT r;
        GetWindowRect(menuWindow, &r);
        // Screen coordinates: a border of 3, rows of 17 and half a row. Item 1 lies 28 below the
        // top. This holds only while no separator comes before the item.
        return POINT{r.left + 30, r.top + 3 + 17 * index + 8};
    }

    Parent parent;
    HMENU menu = nullptr;
    HMENU initialised = nullptr;
    HWND menuWindow = nullptr;
    int step = 0;
    std::function<void(int)> idle;
};

TEST_F(PopupMenuTest, AnAnsweredMenuPostsItsCommandToTheOwner)
{
    EXPECT_EQ(GetMenuItemCount(menu), 2);
    platform::controls::AnswerNextPopupMenu(101);
    EXPECT_TRUE(TrackPopupMenu(menu, TPM_RIGHTBUTTON, 300, 200, 0, parent.Window(), nullptr));
    // An answered menu still announces itself with WM_INITMENUPOPUP, so the owner can prepare it.
    EXPECT_EQ(initialised, menu);
    EXPECT_EQ(menuWindow, nullptr) << "no window was shown";
    EXPECT_EQ(Commands(), std::vector<WORD>{101});
    // With TPM_RETURNCMD the id is the answer and nothing is posted.
    platform::controls::AnswerNextPopupMenu(100);
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 300, 200, 0, parent.Window(), nullptr), 100);
    EXPECT_TRUE(Commands().empty());
    // An id that is no enabled item dismisses the menu.
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 102, L"Grayed");
    platform::controls::AnswerNextPopupMenu(102);
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 300, 200, 0, parent.Window(), nullptr), 0);
}

TEST_F(PopupMenuTest, WithoutALiveDisplayAnUnansweredMenuIsDismissedWhenItIdles)
{
    std::wstring logged;
    const auto previous = platform::SetDebugOutputSink([&](const std::wstring& text) { logged += text; });
    EXPECT_TRUE(TrackPopupMenu(menu, 0, 300, 200, 0, parent.Window(), nullptr));
    // The sink writes to a local string, so the previous one is put back before that string goes
    // away.
    platform::SetDebugOutputSink(previous);
    EXPECT_NE(menuWindow, nullptr) << "the owner heard WM_ENTERIDLE";
    // The stored handle is not null, but the window behind it must be gone.
    EXPECT_FALSE(IsWindow(menuWindow));
    EXPECT_TRUE(Commands().empty());
    EXPECT_NE(logged.find(L"dismissed"), std::wstring::npos);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(PopupMenuTest, TheArrowKeysAndEnterChooseAnItem)
{
    // All keys are given at step 0. With nothing chosen at first, Down goes to item 0, item 1 and
    // around to item 0, which Enter takes.
    idle = [&](int n) {
        if (n == 0) {
            platform::ui::Key(VK_DOWN, 0, parent.Window());
            platform::ui::Key(VK_DOWN, 0, parent.Window());
            platform::ui::Key(VK_DOWN, 0, parent.Window());
            platform::ui::Key(VK_RETURN, 0, parent.Window());
        }
    };
    EXPECT_TRUE(TrackPopupMenu(menu, TPM_RIGHTBUTTON, 300, 200, 0, parent.Window(), nullptr));
    EXPECT_EQ(Commands(), std::vector<WORD>{100}) << "down three times around two items";
}

TEST_F(PopupMenuTest, EscapeAndAPressOutsideDismissTheMenu)
{
    idle = [&](int n) {
        if (n == 0)
            platform::ui::Key(VK_ESCAPE, 0, parent.Window());
    };
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 300, 200, 0, parent.Window(), nullptr), 0);
    // The script acts only at step 0, so the count must start again before each further menu.
    step = 0;
    idle = [&](int n) {
        if (n == 0)
            platform::ui::Click(POINT{10, 10});
    };
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 300, 200, 0, parent.Window(), nullptr), 0);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(PopupMenuTest, AButtonReleaseOverAnItemChoosesItTheRightOneOnlyWithRightButtonTracking)
{
    idle = [&](int n) {
        if (n == 0)
            platform::ui::Click(ItemCentre(1), platform::ui::Button::Right);
    };
    // The right button counts because of TPM_RIGHTBUTTON, and item 1 has the ID 101.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, 300, 200, 0, parent.Window(), nullptr), 101);
    step = 0;
    idle = [&](int n) {
        if (n == 0)
            platform::ui::Click(ItemCentre(1), platform::ui::Button::Right);
        else if (n == 1)
            platform::ui::Click(ItemCentre(0));
    };
    // Without that flag the right click is ignored and the menu stays open, so step 1 comes and
    // the left click on item 0 gives 100.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 300, 200, 0, parent.Window(), nullptr), 100);
}

TEST_F(PopupMenuTest, TheMenuOpensAtThePointAndStaysInTheWorkArea)
{
    RECT placed{};
    idle = [&](int n) {
        if (n == 0) {
            // Measured while the menu is open, since its window is gone once TrackPopupMenu
            // returns.
            GetWindowRect(menuWindow, &placed);
            platform::ui::Key(VK_ESCAPE, 0, parent.Window());
        }
    };
    TrackPopupMenu(menu, 0, 300, 200, 0, parent.Window(), nullptr);
    EXPECT_EQ(placed.left, 300);
    EXPECT_EQ(placed.top, 200);
    // Two rows of 17 and a border of 3 above and below make 40.
    EXPECT_EQ(placed.bottom - placed.top, 2 * 17 + 6);
    EXPECT_GT(placed.right - placed.left, 60);
    const LONG width = placed.right - placed.left;
    step = 0;
    // The same script runs again; at this point the menu has no room to the right or below, so it
    // opens to the other side of both.
    TrackPopupMenu(menu, 0, 1900, 1070, 0, parent.Window(), nullptr);
    EXPECT_EQ(placed.right, 1900) << "left of the point";
    EXPECT_EQ(placed.bottom, 1070) << "above the point";
    EXPECT_EQ(placed.right - placed.left, width);
}

TEST_F(PopupMenuTest, GrayedItemsAndSeparatorsAreSkippedAndShownAsSuch)
{
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 102, L"Grayed");
    AppendMenuW(menu, MF_STRING, 103, L"Last");
    EXPECT_FALSE(AppendMenuW(menu, 0x0010 /* a submenu */, 104, L"Sub"));
    platform::RenderedImage picture;
    idle = [&](int n) {
        if (n == 0) {
            // With nothing chosen yet, Up starts from the end and lands on "Last".
            platform::ui::Key(VK_UP, 0, parent.Window());
        } else if (n == 1) {
            // Rendered one step after the key, when the highlight has moved, and before Enter
            // closes the window.
            picture = platform::RenderWindow(menuWindow);
            platform::ui::Key(VK_RETURN, 0, parent.Window());
        }
    };
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 300, 200, 0, parent.Window(), nullptr), 103);
    ASSERT_FALSE(picture.Empty());
    // The highlighted last item, the grayed one in the shadow colour, the etched separator.
    const int lastTop = 3 + 17 + 17 + 9 + 17;
    // lastTop is 63: the border, two rows of 17, the separator of 9 and the grayed row of 17.
    EXPECT_EQ(picture.Pixel(10, lastTop + 8), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_GT(CountColor(picture, RECT{17, lastTop, 60, lastTop + 17}, GetSysColor(COLOR_HIGHLIGHTTEXT)), 10);
    EXPECT_GT(CountColor(picture, RECT{17, lastTop - 17, 60, lastTop}, GetSysColor(COLOR_BTNSHADOW)), 10);
    EXPECT_EQ(CountDark(picture, RECT{17, lastTop - 17, 60, lastTop}), 0);
    // The separator begins at 37; its dark line is at 40 and its light line directly below at 41.
    EXPECT_EQ(picture.Pixel(40, 3 + 34 + 3), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(picture.Pixel(40, 3 + 34 + 4), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_GT(CountDark(picture, RECT{17, 3, 70, 20}), 10) << "\"Collapse\" in the menu text colour";
}

TEST_F(PopupMenuTest, TheShownMenuLooksAsItsGoldenPicture)
{
    platform::RenderedImage picture;
    idle = [&](int n) {
        if (n == 0) {
            platform::ui::Key(VK_DOWN, 0, parent.Window());
        } else if (n == 1) {
            // Taken before Escape, because closing the menu destroys the window to be rendered.
            picture = platform::RenderWindow(menuWindow);
            platform::ui::Key(VK_ESCAPE, 0, parent.Window());
        }
    };
    TrackPopupMenu(menu, 0, 300, 200, 0, parent.Window(), nullptr);
    goldentest::ExpectGolden(picture, "popup-menu");
}

TEST_F(PopupMenuTest, AMenuIsRefusedWithoutItemsOwnerOrWhileAnotherOneIsShown)
{
    HMENU empty = CreatePopupMenu();
    EXPECT_FALSE(TrackPopupMenu(empty, 0, 0, 0, 0, parent.Window(), nullptr));
    DestroyMenu(empty);
    // The handle is stale by now and must be refused just as the empty menu was.
    EXPECT_FALSE(TrackPopupMenu(empty, 0, 0, 0, 0, parent.Window(), nullptr));
    EXPECT_EQ(GetMenuItemCount(empty), -1);
    EXPECT_FALSE(TrackPopupMenu(menu, 0, 0, 0, 0, nullptr, nullptr));
    // Starts as TRUE, so the final check passes only if the inner call really ran and was refused.
    BOOL nested = TRUE;
    idle = [&](int n) {
        if (n == 0) {
            nested = TrackPopupMenu(menu, 0, 0, 0, 0, parent.Window(), nullptr);
            // Closes the outer menu, which the refused inner call must have left open.
            platform::ui::Key(VK_ESCAPE, 0, parent.Window());
        }
    };
    TrackPopupMenu(menu, 0, 300, 200, 0, parent.Window(), nullptr);
    EXPECT_FALSE(nested);
}

} // namespace
