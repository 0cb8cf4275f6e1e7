// Start of the four variants on the DTM of the tests: the built-in views, the splitter share, the
// hidden navigation of the simulation control, the device state pane and timer 10; a DTM without
// parameter access; a start failing at a chosen call, then release and destruction.
#include "uiframework/editmodel/tests/EditModelTestSupport.h"

#include "platform/ui/Render.h"

#include <cstdlib>

namespace {

using namespace edittest;

// These tests start a real edit model and shell control against the fixture's fakes and check what
// the start leaves behind. Start runs Build, Init and the message queue, then clears the DTM's
// call log, so a test that needs the calls of the start itself runs Build and Init directly.
// Settings on the fake DTM are made before Init. Tests that cover several starts in one body cycle
// TearDown and SetUp themselves. The last test renders the started control and checks the layout
// by pixels.
class EditModelStartTest : public EditModelFixture {};

constexpr wchar_t kLayout[] = L"<UILayoutDescription><NavigationArea><Entry label='Device' "
                              L"assignedApplicationViewId='1005000' tag='RootItem'/></NavigationArea>"
                              L"</UILayoutDescription>";

TEST_F(EditModelStartTest, EachVariantStartsWithItsBuiltInViewsPanesAndTimers)
{
    struct Case {
        const EditModelFeatures* features;
        bool pvChart, linTable, dashboard;
        bool navigationHidden;
        int deviceStatus;
        bool clickable;
        bool timerRunning;
    };
    const Case cases[] = {
        {&kOnlineFeatures, true, true, true, false, 6, true, true},
        {&kObserveFeatures, true, false, true, false, -1, false, true},
        {&kSimulationFeatures, false, false, false, true, -1, false, false},
        {&kDiagnosisFeatures, false, false, false, false, -1, false, false},
    };
    // The status area is a fixture member that SetUp does not renew, so each round assigns a fresh
    // one; otherwise the device status 6 of the online case would still be there for the next. The
    // DTM is new after each SetUp, so its layout is set again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.features->name);
        status = FakeStatusArea();
        dtm->layout = kLayout;
        Start(*c.features);
        EXPECT_EQ(controller().GetView(kPVChartViewId) != nullptr, c.pvChart);
        EXPECT_EQ(controller().GetView(kLinTableViewId) != nullptr, c.linTable);
        EXPECT_EQ(controller().GetView(kDashboardViewId) != nullptr, c.dashboard);
        EXPECT_EQ(controller().IsNavigationAreaHidden(), c.navigationHidden);
        EXPECT_EQ(status.deviceStatus, c.deviceStatus);
        EXPECT_EQ(status.clickable, c.clickable);
        EXPECT_FALSE(status.progressShown);
        ASSERT_NE(edit->GetTimerView(), nullptr);
        // The timer's window is expected in every variant, even where the timer itself is not
        // running.
        EXPECT_TRUE(edit->GetTimerView()->IsWindow());
        EXPECT_EQ(edit->GetTimerView()->IsRefreshTimerRunning(), c.timerRunning);
        EXPECT_DOUBLE_EQ(controller().GetNavigationAreaRatio(), 0.2);
        EXPECT_EQ(navigation.entries.size(), 1u);
        // The tree's context menu expands and collapses it.
        EXPECT_NE(dynamic_cast<CDefaultPopupHandler*>(navigation.popupHandler.get()), nullptr);
        // The navigation fake outlives the control, so the handler is let go before TearDown
        // destroys the control and the edit model.
        navigation.popupHandler.reset();
        if (c.pvChart) {
            EXPECT_NE(std::find(factory.log.begin(), factory.log.end(), L"PVChart:StartUpdateTimer"),
                      factory.log.end());
        }
        // The framework calls SetUp before the body and TearDown after it, so the loop calls them
        // in reverse order: it ends on a SetUp, and the final TearDown again finds a DTM to
        // release.
        TearDown();
        SetUp();
        // The factory is kept across rounds too; an old StartUpdateTimer entry would satisfy the
        // search above for the next case.
        factory.log.clear();
    }
}

TEST_F(EditModelStartTest, TheSimulationControlWaitsForOnlineBeforeTimer10)
{
    Start(kSimulationFeatures);
    EXPECT_FALSE(edit->GetTimerView()->IsRefreshTimerRunning());
    edit->UpdateUI(1, L"<DTMInfo state='Online'/>");
    EXPECT_TRUE(edit->GetTimerView()->IsRefreshTimerRunning());
    EXPECT_TRUE(edit->IsOnline());
}

TEST_F(EditModelStartTest, ADtmWithoutParameterAccessStartsAndWritesNothing)
{
    dtm->offersAccess = false;
    // Build and Init stand in for Start because Start would clear the call log, and the check on
    // GetLayoutDescription has to cover the start.
    Build();
    ASSERT_EQ(Init(), S_OK);
    EXPECT_EQ(edit->GetParameterAccess(), nullptr);
    EXPECT_EQ(edit->GetParameterDescriptionFactory(), nullptr);
    EXPECT_EQ(controller().GetCustomControlFactory(), nullptr);
    EXPECT_TRUE(dtm->CallsOf(L"GetLayoutDescription").empty());
    CTextDataSetEventImpl text(1, 2, L"417", L"12", true, false);
    // Without parameter access the event counts as not handled, yet it carries no error back to
    // the control.
    EXPECT_FALSE(controller().FireEvent(&text));
    EXPECT_FALSE(text.IsError());
    EXPECT_TRUE(dtm->CallsOf(L"SetEngineeringValue").empty());
    EXPECT_TRUE(dtm->CallsOf(L"RequestApplyData").empty());
    EXPECT_TRUE(dtm->CallsOf(L"ManageEditSession").empty());
}

TEST_F(EditModelStartTest, TheCyclicIntervalComesFromTheDtm)
{
    dtm->cyclicInterval = 1500;
    Start();
    EXPECT_EQ(edit->GetRefreshInterval(), 1500u);
}

// A start that fails at each of its DTM calls leaves an edit model that releases and goes cleanly.
TEST_F(EditModelStartTest, AStartFailingAtAnyCallIsReleasedAndDestroyedCleanly)
{
    const wchar_t* failingSteps[] = {L"QueryInterface", L"GetDTMInfo", L"GetLayoutDescription"};
    for (const wchar_t* failing : failingSteps) {
        SCOPED_TRACE(failing);
        dtm->layout = kLayout;
        // The access query has a result field of its own, while the other steps fail through the
        // map keyed by call name.
        if (std::wstring(failing) == L"QueryInterface")
            dtm->accessQueryResult = E_OUTOFMEMORY;
        else
            dtm->failures[failing] = E_FAIL;
        // The cancelling calls of the release fail as well, so ReleaseDtm has to get through
        // errors of its own after the broken start.
        dtm->failures[L"CancelParameterReads"] = E_FAIL;
        dtm->failures[L"ManageEditSession 1"] = E_FAIL;
        Build();
        EXPECT_NE(Init(), S_OK);
        // A null argument ends a window update lock; a false result is taken to mean that the
        // failed start held none.
        EXPECT_FALSE(LockWindowUpdate(nullptr)) << "no screen lock is left";
        edit->ReleaseDtm();
        // Reads and upload are cancelled through the parameter access, so the log is checked only
        // where the start got that far. Both names are expected: a failure of the first cancel
        // must not keep the second from running.
        if (edit->GetParameterAccess()) {
            EXPECT_TRUE(Logged(L"CancelParameterReads"));
            EXPECT_TRUE(Logged(L"CancelConsistencyUpload"));
        }
        TearDown();
        // The new DTM has no failures set, so each round breaks the start at one step only.
        SetUp();
    }
}

TEST_F(EditModelStartTest, ReleaseWhileAMethodRunsAbortsBeforeCancellingReads)
{
    Start();
    CActionEventImpl method(600);
    method.SetText(L"loop_test");
    controller().FireEvent(&method);
    ASSERT_EQ(edit->GetMethodProxy().GetState(), 1);
    dtm->calls.clear();
    // The user answers No: the control stays.
    EXPECT_FALSE(edit->CanClose());
    // CanClose may leave calls of its own; they are dropped because the comparison below takes the
    // whole log, in order.
    dtm->calls.clear();
    edit->ReleaseDtm();
    EXPECT_EQ(dtm->calls, (Calls{L"AbortMethod", std::wstring(L"CancelParameterReads ") + kProgId + L" own",
                                 L"ManageEditSession 1 2 CancelConsistencyUpload"}));
}

} // namespace

namespace {

using namespace edittest;

class EditModelPictureTest : public EditModelFixture {};

TEST_F(EditModelPictureTest, TheStartedControlShowsTheTreeOnAFifthOfTheWidth)
{
    Build(kOnlineFeatures);
    // The control gets its final size before Init, so the start lays out for it: 804 less an edge
    // of 2 on each side is 800, and a fifth of that is 160.
    control->MoveWindow(0, 0, 804, 420);
    ASSERT_EQ(Init(), S_OK);
    // Created without WS_VISIBLE, so its text reaches the picture only if activating the view
    // shows the window.
    HWND window = CreateWindowExW(0, L"STATIC", L"Setup of the transmitter", WS_CHILD, 0, 0, 300, 60,
                                  controller().GetMainWindow(), nullptr, nullptr, nullptr);
    controller().RegisterView(1005020, new TestView(viewLog, L"Setup", window));
    controller().ActivateView(1005020);
    Pump();
    const platform::RenderedImage picture = platform::RenderWindow(*control);
    // The picture is written only when the variable is set; no check depends on it.
    if (const char* folder = std::getenv("ZELK_PICTURE_DIR"))
        picture.WritePng(std::string(folder) + "/edit-model-started.png");
    ASSERT_EQ(picture.Width(), 804);
    // The splitter's client area is 800 wide inside its edge: the tree takes 160 pixels, then the bar.
    EXPECT_EQ(control->Splitter().GetSplitterPos(), 160);
    EXPECT_EQ(picture.Pixel(2 + 150, 150), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(picture.Pixel(2 + 160 + 3, 150), GetSysColor(COLOR_BTNFACE));
    int dark = 0;
    RECT view{};
    // These are screen coordinates used directly as picture coordinates, which needs the control's
    // corner at 0, 0 as placed above.
    GetWindowRect(window, &view);
    for (int y = view.top; y < view.top + 14; ++y)
        for (int x = view.left; x < view.left + 120; ++x)
            dark += GetRValue(picture.Pixel(x, y)) < 0x80;
    EXPECT_GT(dark, 20) << "the view's text right of the bar";
    // The edge of 2, the tree's 160 and a bar of 4 put the view at 166 or further right.
    EXPECT_GE(view.left, 2 + 160 + 4);
}

} // namespace
