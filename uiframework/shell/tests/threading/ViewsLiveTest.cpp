// Views shown live on an X server (the test command starts a virtual one): a click through X on a
// tab of a tabbed view shows its page, and a wheel notch through X scrolls a long view three lines.
#include "platform/ui/WindowManager.h"
#include "uiframework/shell/GenericApplicationView.h"
#include "uiframework/shell/GenericTabbedApplicationView.h"
#include "uiframework/shell/tests/FakeControls.h"
#include "uiframework/shell/tests/ShellFakes.h"
#include "uiframework/shell/tests/ShellTestWindows.h"
#include "uiframework/shell/tests/TreeNavigation.h"

#include <gtest/gtest.h>

#include "platform/ui/tests/LiveTest.h"

#include <string>

// (The leak suppression of cairo's X rendering is the control shell's live test's, in this binary.)

namespace {

using namespace shelltest;

class ViewsLiveTest : public livetest::LiveTest<> {
protected:
    void SetUp() override
    {
        if (!OpenLive())
            return;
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
        CloseLive();
    }
    void Load(const std::wstring& views)
    {
        controller.LoadLayout(_bstr_t((L"<L><ApplicationArea>" + views + L"</ApplicationArea></L>").c_str()));
    }
    // One notch away from the user (button 5 of X).
    void WheelDown(HWND window, POINT client)
    {
        ClientToScreen(window, &client);
        ClickAt(client.x, client.y, 5);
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
    livetest::PumpUntil([] { return false; });
    CTabbedControl& tabs = view->GetTabControl();
    RECT second{};
    SendMessageW(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    ClickAt(tabs, POINT{(second.left + second.right) / 2, (second.top + second.bottom) / 2});
    EXPECT_TRUE(livetest::PumpUntil([&] { return tabs.GetCurrentIndex() == 1; })) << "the second tab's page";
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
    livetest::PumpUntil([] { return false; });
    SIZE line{};
    view->GetScrollLine(line);
    ASSERT_GT(line.cy, 0);
    WheelDown(view->m_hWnd, POINT{5, 40});
    POINT offset{};
    EXPECT_TRUE(livetest::PumpUntil([&] {
        view->GetScrollOffset(offset);
        return offset.y != 0;
    }));
    EXPECT_EQ(offset.y, 3 * line.cy);
}

} // namespace
