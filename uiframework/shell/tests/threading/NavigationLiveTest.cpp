// The navigation tree of a control shown live on an X server (the test command starts a virtual
// one): a click on an entry through X (the XTEST extension, as a person's mouse) switches the view,
// and a right click opens the context menu, whose Expand item, clicked through X, expands the tree.
#include "uiframework/shell/FdtActiveXImpl.h"

#include "uiframework/shell/PopupHandler.h"
#include "uiframework/shell/tests/FakeDtm.h"
#include "uiframework/shell/tests/ShellFakes.h"
#include "uiframework/shell/tests/ShellTestControl.h"
#include "uiframework/shell/tests/ShellTestWindows.h"

#include <gtest/gtest.h>

#include "platform/ui/tests/LiveTest.h"

#include <cstring>
#include <functional>
#include <string>

// (The leak suppression of cairo's X rendering is the binary's, in ControlShellLiveTest.cpp.)

namespace {

using namespace shelltest;

const wchar_t kCall[] = L"<FDT xmlns=\"x-schema:DTMFunctionCallSchema.xml\"><FunctionCall functionId=\"3\"/></FDT>";
// Three entries for the three views registered in SetUp. Identity (23) lies under Device (21),
// which gives the Expand item something to open, while Service (22) is at the top level and so can
// be clicked with Device still collapsed.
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
    // A menu's modal loop sends WM_ENTERIDLE to its owner with MSGF_MENU and the menu's window in
    // lParam; a dialog's loop sends it too, hence the test of wParam. Clearing handled passes the
    // message on to the tree's own procedure.
    LRESULT OnEnterIdle(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
    {
        if (wParam == MSGF_MENU && onIdle)
            onIdle(reinterpret_cast<HWND>(lParam));
        handled = FALSE;
        return 0;
    }
};

class NavigationLiveTest : public livetest::LiveTest<> {
protected:
    // Without a live display this returns before the control exists, which is why TearDown tests
    // the pointer.
    void SetUp() override
    {
        if (!OpenLive())
            return;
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
        // The views are registered before the layout is loaded, since its entries refer to them by
        // id.
        for (long id : {21L, 22L, 23L}) {
            HWND window = CreateTestWindow(WS_CHILD, 0, 0, 100, 100, control->Splitter());
            control->Controller().RegisterView(id, new FakeView(log, "view" + std::to_string(id), window, false));
        }
        control->Controller().LoadLayout(kLayout);
        control->NavigationArea().SetPopupHandler(
            new CDefaultPopupHandler(&control->NavigationArea(), control->Controller().GetTextResource()));
        // The condition is never true, so the pump ends only at its time limit; meanwhile the new
        // windows get their messages before a test clicks on them.
        livetest::PumpUntil([] { return false; });
    }
    // The window goes first and its last messages are pumped while the control is still
    // referenced; the reference is given up next, and the display closes last.
    void TearDown() override
    {
        if (control) {
            if (control->IsWindow())
                control->DestroyWindow();
            Pump();
            control->Release();
        }
        CloseLive();
    }
    // TVM_GETITEMRECT reads the item's handle from the start of the same RECT it then fills, so
    // the handle is copied in first. TRUE asks for the text's rectangle alone. A text from 20 to
    // 60 across and 18 to 34 down gives (40, 26), then turned into screen coordinates for the
    // click.
    POINT ItemMiddle(HTREEITEM item)
    {
        RECT r{};
        std::memcpy(static_cast<void*>(&r), &item, sizeof item);
        SendMessageW(control->NavigationTree(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
        POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(control->NavigationTree(), &middle);
        return middle;
    }
    // Declared before edit, which is built from it: members are initialised in the order of their
    // declaration.
    CallLog log;
    FakeEditModel edit{log};
    ShellTestControl* control = nullptr;
    CComPtr<FakeDtmServices> services;
    CComPtr<FakeDtm> dtm;
};

TEST_F(NavigationLiveTest, AClickOnAnEntrySwitchesTheView)
{
    CUIController& controller = control->Controller();
    ASSERT_EQ(controller.GetCurrentViewId(), 21) << "the first entry's view";
    const POINT entry = ItemMiddle(control->NavigationArea().FindByViewId(22));
    ClickAt(entry.x, entry.y);
    EXPECT_TRUE(livetest::PumpUntil([&] { return controller.GetCurrentViewId() == 22; }))
        << "current view " << controller.GetCurrentViewId();
    // The view id alone could change without the picture; this checks that the right pane holds
    // the new view's window.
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
    // The menu runs its own message loop, so the click on its item has to be sent from inside that
    // loop. Idle messages can come repeatedly: place.right stays 0 until the first has recorded
    // the menu's position, and later ones return at once. The click lands 30 pixels right of and
    // 28 below the menu's corner.
    spy.onIdle = [&](HWND menu) {
        if (place.right != 0)
            return;
        GetWindowRect(menu, &place);
        viewWhileShown = control->Controller().GetCurrentViewId();
        // The second item, "Expand".
        ClickAt(place.left + 30, place.top + 3 + 17 + 8);
    };
    // Button 3 is the right button in X.
    ClickAt(at.x, at.y, 3);
    EXPECT_TRUE(livetest::PumpUntil([&] { return place.right != 0; })) << "no menu";
    EXPECT_EQ(viewWhileShown, 22) << "the right click selected the entry";
    EXPECT_EQ(place.left, at.x) << "the menu opens at the click";
    EXPECT_EQ(place.top, at.y);
    EXPECT_TRUE(livetest::PumpUntil([&] {
        return SendMessageW(control->NavigationTree(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(device),
                            TVIS_EXPANDED) != 0;
    }));
    // The spy is a local and the tree outlives it, so the tree gets its own procedure back here.
    spy.UnsubclassWindow();
}

} // namespace
