// The navigation tree of a control shown live on an X server (the test command starts a virtual
// one): a click on an entry through X (the XTEST extension, as a person's mouse) switches the view,
// and a right click opens the context menu, whose Expand item, clicked through X, expands the tree.
#include "uiframework/shell/FdtActiveXImpl.h"

#include "platform/ui/LiveDisplay.h"
#include "uiframework/shell/PopupHandler.h"
#include "uiframework/shell/tests/FakeDtm.h"
#include "uiframework/shell/tests/ShellFakes.h"
#include "uiframework/shell/tests/ShellTestControl.h"
#include "uiframework/shell/tests/ShellTestWindows.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>

// (The leak suppression of cairo's X rendering is the binary's, in ControlShellLiveTest.cpp.)

namespace {

using namespace shelltest;

const wchar_t kCall[] = L"<FDT xmlns=\"x-schema:DTMFunctionCallSchema.xml\"><FunctionCall functionId=\"3\"/></FDT>";
const wchar_t kLayout[] = L"<UILayoutDescription><NavigationArea>"
                          L"<Entry label='Device' assignedApplicationViewId='21'>"
                          L"<Entry label='Identity' assignedApplicationViewId='23'/></Entry>"
                          L"<Entry label='Service' assignedApplicationViewId='22'/>"
                          L"</NavigationArea></UILayoutDescription>";

// Watches the tree for the idle moments of its context menu's loop.
class MenuIdleSpy : public ATL::CWindowImpl<MenuIdleSpy> {
public:
    BEGIN_MSG_MAP(MenuIdleSpy)
    MESSAGE_HANDLER(WM_ENTERIDLE, OnEnterIdle)
    END_MSG_MAP()
    std::function<void(HWND menu)> onIdle;

private:
    LRESULT OnEnterIdle(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
    {
        if (wParam == MSGF_MENU && onIdle)
            onIdle(reinterpret_cast<HWND>(lParam));
        handled = FALSE;
        return 0;
    }
};

// Handles the thread's messages until done answers true or about five seconds have passed.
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

class NavigationLiveTest : public ::testing::Test {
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
        control = new ShellTestControl;
        control->AddRef();
        control->SetProgId(L"ZELK_HART_PELTO_Test.UICtrl");
        control->SetEditModel(&edit);
        ASSERT_NE(control->CreateAndInitialise(600, 300), nullptr);
        // A place of its own on the screen, clear of the other live tests' windows.
        control->MoveWindow(300, 500, 600, 300);
        services = new FakeDtmServices;
        dtm = new FakeDtm(services);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(control->Init(_bstr_t(L"invoke-1").GetBSTR(), _bstr_t(kCall).GetBSTR(), dtm, &result), S_OK);
        for (long id : {21L, 22L, 23L}) {
            HWND window = CreateTestWindow(WS_CHILD, 0, 0, 100, 100, control->Splitter());
            control->Controller().RegisterView(id, new FakeView(log, "view" + std::to_string(id), window, false));
        }
        control->Controller().LoadLayout(kLayout);
        control->NavigationArea().SetPopupHandler(
            new CDefaultPopupHandler(&control->NavigationArea(), control->Controller().GetTextResource()));
        PumpUntil([] { return false; });
    }
    void TearDown() override
    {
        if (control) {
            if (control->IsWindow())
                control->DestroyWindow();
            Pump();
            control->Release();
        }
        platform::ui::LiveDisplay::Close();
        if (probe)
            XCloseDisplay(probe);
    }
    POINT ItemMiddle(HTREEITEM item)
    {
        RECT r{};
        std::memcpy(static_cast<void*>(&r), &item, sizeof item);
        SendMessageW(control->NavigationTree(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
        POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(control->NavigationTree(), &middle);
        return middle;
    }
    void ClickAt(POINT screen, unsigned button = 1)
    {
        XTestFakeMotionEvent(probe, DefaultScreen(probe), screen.x, screen.y, CurrentTime);
        XTestFakeButtonEvent(probe, button, True, CurrentTime);
        XTestFakeButtonEvent(probe, button, False, CurrentTime);
        XFlush(probe);
    }

    CallLog log;
    FakeEditModel edit{log};
    ShellTestControl* control = nullptr;
    CComPtr<FakeDtmServices> services;
    CComPtr<FakeDtm> dtm;
    Display* probe = nullptr;
};

TEST_F(NavigationLiveTest, AClickOnAnEntrySwitchesTheView)
{
    CUIController& controller = control->Controller();
    ASSERT_EQ(controller.GetCurrentViewId(), 21) << "the first entry's view";
    ClickAt(ItemMiddle(control->NavigationArea().FindByViewId(22)));
    EXPECT_TRUE(PumpUntil([&] { return controller.GetCurrentViewId() == 22; }))
        << "current view " << controller.GetCurrentViewId();
    EXPECT_EQ(control->Splitter().GetSplitterPane(WTL::SPLIT_PANE_RIGHT), controller.GetView(22)->GetHwnd());
}

TEST_F(NavigationLiveTest, TheContextMenusExpandItemExpandsTheTree)
{
    CNavigationArea& tree = control->NavigationArea();
    const HTREEITEM device = tree.FindByViewId(21);
    ASSERT_FALSE(
        SendMessageW(control->NavigationTree(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(device), TVIS_EXPANDED));
    const POINT at = ItemMiddle(tree.FindByViewId(22));
    MenuIdleSpy spy;
    ASSERT_TRUE(spy.SubclassWindow(control->NavigationTree()));
    RECT place{};
    long viewWhileShown = 0;
    spy.onIdle = [&](HWND menu) {
        if (place.right != 0)
            return;
        GetWindowRect(menu, &place);
        viewWhileShown = control->Controller().GetCurrentViewId();
        // The second item, "Expand".
        ClickAt(POINT{place.left + 30, place.top + 3 + 17 + 8});
    };
    ClickAt(at, 3);
    EXPECT_TRUE(PumpUntil([&] { return place.right != 0; })) << "no menu";
    EXPECT_EQ(viewWhileShown, 22) << "the right click selected the entry";
    EXPECT_EQ(place.left, at.x) << "the menu opens at the click";
    EXPECT_EQ(place.top, at.y);
    EXPECT_TRUE(PumpUntil([&] {
        return SendMessageW(control->NavigationTree(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(device),
                            TVIS_EXPANDED) != 0;
    }));
    spy.UnsubclassWindow();
}

} // namespace
