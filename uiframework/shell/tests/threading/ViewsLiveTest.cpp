// Views shown live on an X server (the test command starts a virtual one): a click through X on a
// tab of a tabbed view shows its page, and a wheel notch through X scrolls a long view three lines.
#include "platform/ui/LiveDisplay.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/shell/GenericApplicationView.h"
#include "uiframework/shell/GenericTabbedApplicationView.h"
#include "uiframework/shell/tests/FakeControls.h"
#include "uiframework/shell/tests/ShellFakes.h"
#include "uiframework/shell/tests/ShellTestWindows.h"
#include "uiframework/shell/tests/TreeNavigation.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

// (The leak suppression of cairo's X rendering is the control shell's live test's, in this binary.)

namespace {

using namespace shelltest;

bool PumpUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done())
            return true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return done();
}

class ViewsLiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
            if (std::getenv("ZELK_REQUIRE_DISPLAY"))
                FAIL() << "the test command runs these tests on an X server of its own, but DISPLAY is not set";
            GTEST_SKIP() << "no X display (DISPLAY is not set)";
        }
        std::string error;
        ASSERT_TRUE(platform::ui::LiveDisplay::Open(nullptr, &error)) << error;
        probe = XOpenDisplay(nullptr);
        ASSERT_NE(probe, nullptr);
        int event, error1, major, minor;
        ASSERT_TRUE(XTestQueryExtension(probe, &event, &error1, &major, &minor)) << "the X server has no XTEST";
        // A place of its own on the screen, clear of the other folders' live windows.
        top = CreateTestWindow(WS_POPUP | WS_VISIBLE, 60, 560, 800, 420);
        RECT place{0, 0, 800, 420};
        ASSERT_NE(splitter.Create(top, place, nullptr, 0x56010000, 0x10200), nullptr);
        tree = CreateWindowExW(0, WC_TREEVIEWW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 200, 400, splitter,
                               nullptr, nullptr, nullptr);
        splitter.SetSplitterPane(WTL::SPLIT_PANE_LEFT, tree);
        splitter.SetSplitterPos(200);
        navigation = TreeNavigation(tree);
        controller.SetSplitter(&splitter);
        controller.SetDialogMessageHook(&key);
        controller.SetEditModel(&edit);
        controller.SetNavigationArea(&navigation);
        controller.SetCustomControlFactory(&factory);
        edit.controller = &controller;
    }
    void TearDown() override
    {
        controller.Reset();
        if (top && IsWindow(top))
            DestroyWindow(top);
        Pump();
        platform::ui::LiveDisplay::Close();
        if (probe)
            XCloseDisplay(probe);
    }
    void Load(const std::wstring& views)
    {
        controller.LoadLayout(_bstr_t((L"<L><ApplicationArea>" + views + L"</ApplicationArea></L>").c_str()));
    }
    void MoveTo(HWND window, POINT client)
    {
        ClientToScreen(window, &client);
        XTestFakeMotionEvent(probe, DefaultScreen(probe), client.x, client.y, CurrentTime);
        XFlush(probe);
    }
    void ClickAt(HWND window, POINT client)
    {
        MoveTo(window, client);
        XTestFakeButtonEvent(probe, 1, True, CurrentTime);
        XTestFakeButtonEvent(probe, 1, False, CurrentTime);
        XFlush(probe);
    }
    // One notch away from the user (button 5 of X).
    void WheelDown(HWND window, POINT client)
    {
        MoveTo(window, client);
        XTestFakeButtonEvent(probe, 5, True, CurrentTime);
        XTestFakeButtonEvent(probe, 5, False, CurrentTime);
        XFlush(probe);
    }

    CallLog log;
    FakeControlFactory factory{log};
    HWND top = nullptr;
    HWND tree = nullptr;
    CFdtSplitterWindow splitter;
    CDialogMessageHook key;
    FakeEditModel edit{log};
    CUIController controller;
    TreeNavigation navigation{nullptr};
    Display* probe = nullptr;
};

TEST_F(ViewsLiveTest, AClickOnATabThroughXShowsItsPage)
{
    Load(LR"(<TabbedContainer viewId="2">
        <GenericView viewId="21" label="General" layoutManager="SingleColumnLayout"><FakeTextControl/></GenericView>
        <GenericView viewId="22" label="Range" layoutManager="SingleColumnLayout"><FakeTextControl/></GenericView>
        </TabbedContainer>)");
    auto* view = dynamic_cast<CGenericTabbedApplicationView*>(controller.GetView(2));
    ASSERT_NE(view, nullptr);
    controller.ActivateView(2);
    PumpUntil([] { return false; });
    CTabbedControl& tabs = view->GetTabControl();
    RECT second{};
    SendMessageW(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    ClickAt(tabs, POINT{(second.left + second.right) / 2, (second.top + second.bottom) / 2});
    EXPECT_TRUE(PumpUntil([&] { return tabs.GetCurrentIndex() == 1; })) << "the second tab's page";
    EXPECT_TRUE(IsWindowVisible(tabs.GetPages()[1]->GetHwnd()));
    EXPECT_FALSE(IsWindowVisible(tabs.GetPages()[0]->GetHwnd()));
    EXPECT_TRUE(tabs.GetPages()[1]->IsActive());
}

TEST_F(ViewsLiveTest, AWheelNotchThroughXScrollsThreeLines)
{
    std::wstring rows;
    for (int i = 1; i <= 40; ++i)
        rows += L"<FakeTextControl controlId=\"" + std::to_wstring(i) + L"\"/>";
    Load(L"<GenericView viewId=\"3\" layoutManager=\"SingleColumnLayout\">" + rows + L"</GenericView>");
    auto* view = dynamic_cast<CGenericApplicationView*>(controller.GetView(3));
    ASSERT_NE(view, nullptr);
    controller.ActivateView(3);
    PumpUntil([] { return false; });
    SIZE line{};
    view->GetScrollLine(line);
    ASSERT_GT(line.cy, 0);
    WheelDown(view->m_hWnd, POINT{5, 40});
    POINT offset{};
    EXPECT_TRUE(PumpUntil([&] {
        view->GetScrollOffset(offset);
        return offset.y != 0;
    }));
    EXPECT_EQ(offset.y, 3 * line.cy);
}

} // namespace
