// A control of the shell shown live on an X server (the test command starts a virtual one): Tab
// and a button click sent through X (the XTEST extension, as a person's keyboard and mouse) walk the
// control's windows and reach the edit model, and the X window shows what the headless rendering
// shows.
#include "uiframework/shell/FdtActiveXImpl.h"

#include "platform/ui/LiveDisplay.h"
#include "platform/ui/Render.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/shell/tests/FakeDtm.h"
#include "uiframework/shell/tests/ShellFakes.h"
#include "uiframework/shell/tests/ShellTestControl.h"
#include "uiframework/shell/tests/ShellTestWindows.h"

#include <gtest/gtest.h>

#include "platform/ui/tests/LiveTest.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

// What cairo's X rendering keeps per screen after the first copy to an X window is not freed when
// the connection closes.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this hook by its unmangled name. The pattern drops leak reports with a
    // libcairo.so frame in their stack, so leaks made elsewhere still fail the run.
    return "leak:libcairo.so\n";
}

namespace {

using namespace shelltest;

const wchar_t kCall[] = L"<FDT xmlns=\"x-schema:DTMFunctionCallSchema.xml\"><FunctionCall functionId=\"3\"/></FDT>";

// Builds a complete control in this process: the shell on a fake edit model, a fake DTM, two
// actions, a view with a button and a header with a button. These are the stops of the Tab walk.
class ControlShellLiveTest : public livetest::LiveTest<> {
protected:
    void SetUp() override
    {
        // Without a live display nothing is built and control stays null, which TearDown checks
        // for.
        if (!OpenLive())
            return;
        control = new ShellTestControl;
        // This reference is held through a raw pointer and is given back by Release in TearDown.
        control->AddRef();
        control->SetProgId(L"ZELK_HART_PELTO_Test.UICtrl");
        control->EnableDeferredUpdates(true);
        control->SetEditModel(&edit);
        ASSERT_NE(control->CreateAndInitialise(804, 360), nullptr);
        // A place of its own on the screen, clear of the other folders' live windows.
        control->MoveWindow(1000, 60, 804, 360);
        services = new FakeDtmServices;
        services->dtmInfo = L"<DTMInfo name='PELTO 3051' deviceDescription='Pressure transmitter'/>";
        dtm = new FakeDtm(services);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(control->Init(_bstr_t(L"invoke-1").GetBSTR(), _bstr_t(kCall).GetBSTR(), dtm, &result), S_OK);
        ASSERT_TRUE(control->ActionArea().AddActionAutoWidth(1, L"Upload", 1, true));
        ASSERT_TRUE(control->ActionArea().AddActionAutoWidth(2, L"Close", 0, true));
        // Both test views carry WS_EX_CONTROLPARENT; without it Tab would not enter them to reach
        // their buttons.
        viewWindow = CreateTestWindow(WS_CHILD, 0, 0, 100, 100, control->Splitter(), WS_EX_CONTROLPARENT);
        viewButton = CreateButton(viewWindow, 10, 10);
        ASSERT_TRUE(control->Controller().RegisterView(5, new FakeView(log, "view", viewWindow)));
        control->Controller().ActivateView(5);
        headerView =
            CreateTestWindow(WS_CHILD | WS_VISIBLE, 0, 0, 100, 40, control->IdentificationArea(), WS_EX_CONTROLPARENT);
        headerButton = CreateButton(headerView, 4, 4);
        auto* embedded = new FakeView(log, "header", headerView, false);
        embedded->preferred = SIZE{100, 40};
        control->IdentificationArea().SetEmbeddedView(embedded);
        // The condition is never true, so this pumps for the whole waiting time and lets the first
        // layout and painting settle before a test sends input.
        livetest::PumpUntil([] { return false; });
    }
    void TearDown() override
    {
        if (control) {
            // The window goes first, then the messages still queued are handled while the control
            // object exists, and only then is the reference dropped. The display closes last,
            // after everything that draws on it.
            if (control->IsWindow())
                control->DestroyWindow();
            Pump();
            control->Release();
        }
        CloseLive();
    }
    long ActionEvents() const { return std::count(edit.events.begin(), edit.events.end(), kActionEventKind); }

    // The log is declared before the edit model, which is constructed with a reference to it and
    // is destroyed first.
    CallLog log;
    FakeEditModel edit{log};
    ShellTestControl* control = nullptr;
    CComPtr<FakeDtmServices> services;
    CComPtr<FakeDtm> dtm;
    HWND viewWindow = nullptr;
    HWND viewButton = nullptr;
    HWND headerView = nullptr;
    HWND headerButton = nullptr;
};

TEST_F(ControlShellLiveTest, TabWalksTreeViewActionsAndHeaderAndAClickReachesTheEditModel)
{
    HWND tree = control->NavigationTree();
    // The click gives the walk a known start; if the tree did not get the focus, the expected
    // order below would mean nothing.
    ClickAt(tree, POINT{20, 20});
    ASSERT_TRUE(livetest::PumpUntil([&] { return GetFocus() == tree; })) << "a click gives the tree the focus";
    const std::vector<HWND> buttons = control->ActionArea().Buttons();
    // Starting from the tree, five Tabs pass the view's button, both actions and the header's
    // button and come back to the tree, which shows that the ring closes.
    const HWND walk[] = {viewButton, buttons[0], buttons[1], headerButton, tree};
    for (HWND expected : walk) {
        // Keys sent through X arrive some time later, so each step waits for its focus change
        // before the next Tab is sent.
        Keys({XK_Tab});
        EXPECT_TRUE(livetest::PumpUntil([&] { return GetFocus() == expected; }));
    }
    // The walk ended on the tree, so one step back must land on the header's button, its
    // predecessor in the ring.
    KeysHolding(XK_Shift_L, {XK_Tab});
    EXPECT_TRUE(livetest::PumpUntil([&] { return GetFocus() == headerButton; })) << "Shift+Tab back";

    ClickAt(buttons[0], POINT{20, 10});
    // Counting the events and searching the log check two records: what kind of event the edit
    // model received and that its HandleEvent was called.
    EXPECT_TRUE(livetest::PumpUntil([&] { return ActionEvents() == 1; })) << "action events: " << ActionEvents();
    EXPECT_TRUE(std::find(log.begin(), log.end(), "edit:HandleEvent 3 dispatching") != log.end());
}

TEST_F(ControlShellLiveTest, TheXWindowShowsWhatTheHeadlessRenderingShows)
{
    const auto xwindow = static_cast<Window>(platform::ui::LiveDisplay::XWindowOf(*control));
    ASSERT_NE(xwindow, 0u);
    // The order matters: pending painting is pumped out, the drawing side is synchronised, then
    // the probe's connection. A screenshot taken earlier could show a half painted window. False
    // keeps the events queued for the probe.
    livetest::PumpUntil([] { return false; });
    platform::ui::LiveDisplay::Sync();
    XSync(probe, False);
    // The size is the one SetUp gave the control, so both pictures can be compared pixel by pixel.
    const platform::RenderedImage live = livetest::Screenshot(probe, xwindow, 804, 360);
    ASSERT_FALSE(live.Empty());
    const platform::RenderedImage headless = platform::RenderWindow(*control);
    if (const char* folder = std::getenv("ZELK_PICTURE_DIR")) {
        live.WritePng(std::string(folder) + "/control-shell-live.png");
        headless.WritePng(std::string(folder) + "/control-shell-headless.png");
    }
    const std::size_t differing = live.CountDifferences(headless, 48);
    // One pixel in a hundred may differ: 804 by 360 is 289440 pixels, which allows 2894.
    EXPECT_LE(differing, live.Pixels().size() / 100) << differing << " pixels differ";
    // Two blank pictures would agree with each other, so one pixel is also held to a fixed colour.
    EXPECT_EQ(live.Pixel(700, 30), RGB(0xFF, 0xFF, 0xFF)) << "not a blank picture: the header band";
}

} // namespace
