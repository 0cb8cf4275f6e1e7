// The control shell with its navigation tree and status bar: the controller gets both areas, the
// tree filled from a layout description switches the view on a click, the DTM's status reaches the
// panes, and a click on the diagnostic pane reaches the edit model.
#include "uiframework/shell/FdtActiveXImpl.h"

#include "platform/controls/StatusBar.h"
#include "platform/ui/Input.h"
#include "platform/ui/Render.h"
#include "uiframework/shell/tests/FakeDtm.h"
#include "uiframework/shell/tests/ShellFakes.h"
#include "uiframework/shell/tests/ShellTestControl.h"
#include "uiframework/shell/tests/ShellTestWindows.h"
#include "uiframework/shell/tests/StateIconLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

using namespace shelltest;
namespace ui = platform::ui;

// Runs a control window against a fake DTM and reads back what its tree and status bar show,
// through window messages, screen rectangles and rendered pixels. The fixture creates the window
// and then calls Init, because the first status in the panes comes from the DTM info that is
// fetched then. From there a test calls the control or clicks into a child window, pumps the
// message queue and looks at the controller, the fake views or the fake edit model. Views are
// registered before the layout is loaded, since loading selects the first entry and switches to
// its view.
const wchar_t kCall[] = L"<FDT xmlns=\"x-schema:DTMFunctionCallSchema.xml\"><FunctionCall functionId=\"3\"/></FDT>";
const wchar_t kLayout[] = L"<UILayoutDescription progId='ZelkTest.UICtrl'><NavigationArea hide='0'>"
                          L"<Entry label='Device' assignedApplicationViewId='1005001' tag='RootItem'>"
                          L"<Entry label='Identity' assignedApplicationViewId='1005002'/></Entry>"
                          L"<Entry label='Service' assignedApplicationViewId='1005010' tag='RootItem'/>"
                          L"</NavigationArea></UILayoutDescription>";

class ControlShellAreasTest : public testing::Test {
protected:
    // A fatal assertion here makes the test framework skip the test body. The DTM info must be in
    // place before Init, or the panes would have no first status to show.
    void SetUp() override
    {
        ASSERT_TRUE(icons.Loaded());
        control = new ShellTestControl;
        control->AddRef();
        control->SetProgId(L"ZELK_HART_PELTO_Test.UICtrl");
        control->EnableDeferredUpdates(true);
        control->SetEditModel(&edit);
        ASSERT_NE(control->CreateAndInitialise(804, 400), nullptr);
        services = new FakeDtmServices;
        services->dtmInfo = L"<DTMInfo name='PELTO 3051' state='Online' dataSetState='validModified' "
                            L"userLevel='maintenance'/>";
        dtm = new FakeDtm(services);
        control->Controller().SetNavigationAreaRatio(0.25);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(control->Init(_bstr_t(L"invoke-1").GetBSTR(), _bstr_t(kCall).GetBSTR(), dtm, &result), S_OK);
        Pump();
    }
    // The window goes first, the messages it leaves are pumped while the control still exists, and
    // the reference taken in SetUp is dropped last.
    void TearDown() override
    {
        if (control->IsWindow())
            control->DestroyWindow();
        Pump();
        control->Release();
    }
    // SB_GETTEXTW is told no buffer size, so a pane's text has to stay below 256 characters.
    std::wstring PaneText(int pane)
    {
        wchar_t buffer[256] = {};
        SendMessageW(control->StatusBar(), SB_GETTEXTW, static_cast<WPARAM>(pane), reinterpret_cast<LPARAM>(buffer));
        return buffer;
    }
    HICON PaneIcon(int pane)
    {
        return reinterpret_cast<HICON>(SendMessageW(control->StatusBar(), SB_GETICON, static_cast<WPARAM>(pane), 0));
    }
    // TVM_GETITEMRECT expects the item handle in the first bytes of the rectangle it will
    // overwrite, hence the copy into r. TRUE limits the result to the label, and the point is in
    // the tree's client coordinates, as the click needs.
    POINT ItemMiddle(HTREEITEM item)
    {
        RECT r{};
        std::memcpy(static_cast<void*>(&r), &item, sizeof item);
        SendMessageW(control->NavigationTree(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // The window is a child of the splitter and starts hidden. The returned pointer is read after
    // registration, so the view has to stay alive while the test checks it.
    FakeView* AddView(long viewId, const std::string& name)
    {
        HWND window = CreateTestWindow(WS_CHILD, 0, 0, 100, 100, control->Splitter());
        auto* view = new FakeView(log, name, window, false);
        control->Controller().RegisterView(viewId, view);
        return view;
    }

    StateIconLibrary icons{"zelk-shell-area-icons"};
    // Declared before the edit model, whose initialiser takes it: members are built in the order
    // of declaration.
    CallLog log;
    FakeEditModel edit{log};
    ShellTestControl* control = nullptr;
    CComPtr<FakeDtmServices> services;
    CComPtr<FakeDtm> dtm;
};

TEST_F(ControlShellAreasTest, TheControllerGetsTheTreeAndTheStatusBarWithTheFirstStatus)
{
    CUIController& controller = control->Controller();
    EXPECT_EQ(controller.GetNavigationArea(), &control->NavigationArea());
    EXPECT_EQ(controller.GetStatusArea(), &control->StatusArea());
    EXPECT_EQ(control->NavigationTree(), control->Splitter().GetSplitterPane(WTL::SPLIT_PANE_LEFT));
    EXPECT_EQ(GetParent(control->StatusBar()), control->m_hWnd);
    EXPECT_EQ(GetDlgCtrlID(control->StatusBar()), CStatusArea::kStatusBarId);
    EXPECT_EQ(ImageList_GetImageCount(control->NavigationArea().GetImageList()), 6) << "the tree's state icons";
    // The DTM's first status: online, the data set differing, the user level.
    EXPECT_EQ(PaneText(0), L"Connected");
    // Icons are compared by handle, so this holds as long as the library hands out the same handle
    // for an id that the status area used.
    EXPECT_EQ(PaneIcon(0), GetIconById(5));
    EXPECT_EQ(PaneIcon(3), GetIconById(41));
    EXPECT_EQ(PaneText(7), L"Maintenance personnel");

    // No event is being dispatched, so the update goes through at once and the panes can be read
    // without pumping.
    control->UpdateUI(1, _variant_t(L"<DTMInfo state='GoingOffline' isCommunicating='1'/>"));
    EXPECT_EQ(PaneText(0), L"Disconnecting");
    EXPECT_EQ(PaneIcon(1), GetIconById(16)) << "the DTM's notifications reach the status area";

    RECT bar{};
    GetWindowRect(control->StatusBar(), &bar);
    // GetWindowRect answers in screen coordinates. Comparing with 400 and 804 directly works
    // because the control stands at the screen's origin.
    EXPECT_EQ(bar.bottom, 400);
    EXPECT_EQ(bar.right - bar.left, 804);
    control->Controller().HideStatusArea(true);
    Pump();
    EXPECT_FALSE(IsWindowVisible(control->StatusBar()));
    RECT splitter{};
    GetWindowRect(control->Splitter(), &splitter);
    // The 46 pixels are the action area, which stays shown: the splitter now ends at 400 - 46 =
    // 354.
    EXPECT_EQ(splitter.bottom, 400 - 46) << "the hidden status bar leaves its height to the splitter";
}

TEST_F(ControlShellAreasTest, TheLayoutsTreeSwitchesTheViewOnAClick)
{
    FakeView* device = AddView(1005001, "device");
    FakeView* service = AddView(1005010, "service");
    control->Controller().LoadLayout(kLayout);
    Pump();
    CNavigationArea& tree = control->NavigationArea();
    const HTREEITEM deviceItem = tree.FindByViewId(1005001);
    const HTREEITEM serviceItem = tree.FindByViewId(1005010);
    ASSERT_NE(deviceItem, nullptr);
    ASSERT_NE(serviceItem, nullptr);
    // Two entries carry this tag; the first in the layout is the one found.
    EXPECT_EQ(tree.FindByTag(L"RootItem")->item, deviceItem);
    EXPECT_EQ(control->Controller().GetCurrentViewId(), 1005001) << "the first entry is selected";
    EXPECT_TRUE(device->active);

    ui::Click(control->NavigationTree(), ItemMiddle(serviceItem));
    Pump();
    EXPECT_EQ(control->Controller().GetCurrentViewId(), 1005010);
    EXPECT_TRUE(service->active);
    EXPECT_FALSE(device->active);
    EXPECT_EQ(control->Splitter().GetSplitterPane(WTL::SPLIT_PANE_RIGHT), service->GetHwnd());

    const platform::RenderedImage picture = platform::RenderWindow(*control);
    if (const char* folder = std::getenv("ZELK_PICTURE_DIR"))
        picture.WritePng(std::string(folder) + "/control-shell-areas.png");
    int dark = 0;
    // The label measured is the device's and not the clicked one, so a dark selection colour
    // behind the text cannot be counted as lettering. Its middle is moved from tree to control
    // coordinates, and 30 x 10 = 300 pixels around it are searched.
    const POINT label = ItemMiddle(deviceItem);
    POINT at = label;
    MapWindowPoints(control->NavigationTree(), control->m_hWnd, &at, 1);
    for (int y = at.y - 5; y < at.y + 5; ++y)
        for (int x = at.x - 15; x < at.x + 15; ++x)
            dark += GetRValue(picture.Pixel(x, y)) < 0x60;
    EXPECT_GT(dark, 10) << "the tree shows its labels";
}

TEST_F(ControlShellAreasTest, AClickOnTheDiagnosticPaneReachesTheEditModel)
{
    control->StatusArea().SetDeviceStatus(4);
    RECT pane{};
    SendMessageW(control->StatusBar(), SB_GETRECT, CStatusArea::kDiagnosticPane, reinterpret_cast<LPARAM>(&pane));
    // Events from the start-up are dropped, so the count of exactly one belongs to the click.
    // Events of other kinds do not disturb it.
    edit.events.clear();
    ui::Click(control->StatusBar(), POINT{(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2});
    Pump();
    EXPECT_EQ(std::count(edit.events.begin(), edit.events.end(), kStatusAreaEventKind), 1);
}

} // namespace
