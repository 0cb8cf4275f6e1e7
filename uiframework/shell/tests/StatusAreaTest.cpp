// The status bar of a control: its ten panes, each setter's icon, text and tooltip, the traffic
// icon and its clear after 100 ms, the diagnostic pane's click and hand cursor, and the DTMInfo
// texts.
#include "uiframework/shell/StatusArea.h"

#include "platform/controls/ProgressBar.h"
#include "platform/controls/StatusBar.h"
#include "platform/ui/Input.h"
#include "platform/ui/Render.h"
#include "platform/win32/Clock.h"
#include "uiframework/shell/TextProvider.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/tests/ShellFakes.h"
#include "uiframework/shell/tests/ShellTestWindows.h"
#include "uiframework/shell/tests/StateIconLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

using namespace shelltest;
namespace ui = platform::ui;

// Puts a real status area at the bottom of a host window and connects it to a controller whose
// edit model is a fake. The helpers read the panes back through status bar messages, so the tests
// compare what the bar holds and not what the area remembers.
class StatusAreaTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(icons.Loaded());
        host = CreateTestWindow(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 800, 200);
        ASSERT_NE(area.Create(host), nullptr);
        // Places the bar along the lower edge of the 800 x 200 host at its own height.
        area.Move(0, 200 - area.GetHeight(), 800, area.GetHeight(), true);
        area.SetTextResource(&texts);
        controller.SetEditModel(&edit);
        area.SetController(&controller);
        // Notes the pane and the second id of status area events and answers true to every event.
        // The kind is checked first because the static_cast is valid for that kind alone.
        edit.onEvent = [this](CUIEventBase* event) {
            if (event->GetKind() == kStatusAreaEventKind) {
                auto* click = static_cast<CStatusAreaEvent*>(event);
                clicks.emplace_back(click->GetPaneId(), click->GetSecondId());
            }
            return true;
        };
    }
    void TearDown() override
    {
        // A test may have destroyed the host itself. The pump afterwards takes out messages still
        // queued, so that they don't run during the next test.
        if (IsWindow(host))
            DestroyWindow(host);
        Pump();
    }
    std::wstring Text(int pane)
    {
        // Zeroed so that a pane without text reads as empty. SB_GETTEXTW is given no buffer size,
        // so the texts used here have to stay below 256 characters.
        wchar_t buffer[256] = {};
        SendMessageW(area.StatusBar(), SB_GETTEXTW, static_cast<WPARAM>(pane), reinterpret_cast<LPARAM>(buffer));
        return buffer;
    }
    std::wstring Tip(int pane)
    {
        wchar_t buffer[256] = {};
        // This message does take a size: the low word is the pane, the high word the room in
        // characters.
        SendMessageW(area.StatusBar(), SB_GETTIPTEXTW, MAKEWPARAM(pane, 256), reinterpret_cast<LPARAM>(buffer));
        return buffer;
    }
    HICON Icon(int pane)
    {
        return reinterpret_cast<HICON>(SendMessageW(area.StatusBar(), SB_GETICON, static_cast<WPARAM>(pane), 0));
    }
    // The rectangle is in the bar's client coordinates; a caller that needs screen positions must
    // convert it.
    RECT PaneRect(int pane)
    {
        RECT r{};
        SendMessageW(area.StatusBar(), SB_GETRECT, static_cast<WPARAM>(pane), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    POINT PaneMiddle(int pane)
    {
        const RECT r = PaneRect(pane);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // The order of the members matters: they are destroyed from the bottom up, so the area goes
    // before the controller, the edit model, the texts and the icons it was given, and the log
    // outlives the model that holds a reference to it.
    StateIconLibrary icons{"zelk-status-icons"};
    CTextProvider texts;
    CallLog log;
    FakeEditModel edit{log};
    CUIController controller;
    CStatusArea area;
    HWND host = nullptr;
    std::vector<std::pair<long, long>> clicks;
};

TEST_F(StatusAreaTest, TenPanesOfFixedWidthsWithTheProgressBarInsidePaneEight)
{
    HWND bar = area.StatusBar();
    EXPECT_EQ(GetDlgCtrlID(bar), CStatusArea::kStatusBarId);
    EXPECT_EQ(GetParent(bar), host);
    int edges[12] = {};
    // Room for twelve edges is offered and ten are reported, which shows that there are no further
    // panes.
    ASSERT_EQ(SendMessageW(bar, SB_GETPARTS, 12, reinterpret_cast<LPARAM>(edges)), 10);
    // Each edge: the previous one, the pane's width and the 2 pixels between parts.
    const int expected[10] = {122, 148, 286, 312, 338, 364, 390, 532, 634, -1};
    // Pane 1, for instance, is 148 - 122 - 2 = 24 pixels wide and pane 8 is 634 - 532 - 2 = 100.
    // The last edge, -1, makes pane 9 take the rest of the bar.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(edges[i], expected[i]) << "pane " << i;
    EXPECT_EQ(CStatusArea::PaneId(0), 500);
    EXPECT_EQ(CStatusArea::PaneId(9), 509);
    EXPECT_GT(area.GetHeight(), 0);

    HWND progress = area.ProgressBar();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(GetParent(progress), bar);
    EXPECT_FALSE(IsWindowVisible(progress)) << "hidden until shown";
    EXPECT_TRUE(GetWindowLongW(progress, GWL_STYLE) & PBS_SMOOTH);
    RECT place{};
    GetWindowRect(progress, &place);
    // GetWindowRect answers in screen coordinates, while the pane's rectangle is relative to the
    // bar. The RECT is converted as two points, its upper left and lower right corners.
    MapWindowPoints(nullptr, bar, reinterpret_cast<POINT*>(&place), 2);
    const RECT pane = PaneRect(8);
    EXPECT_EQ(place.left, pane.left + 2);
    EXPECT_EQ(place.top, pane.top + 2);
    EXPECT_EQ(place.right, pane.right - 2);
    EXPECT_EQ(place.bottom, pane.bottom - 2);
    area.ShowProgress(true);
    EXPECT_TRUE(IsWindowVisible(progress));

    area.SetVisible(false);
    EXPECT_FALSE(area.IsVisible());
    EXPECT_FALSE(IsWindowVisible(bar));
    area.SetVisible(true);
    EXPECT_TRUE(IsWindowVisible(bar));
}

// Runs a table of setter calls on one area, one after the other. Nothing is reset in between, so
// the order carries meaning: a case that expects nothing usually follows one that filled the same
// pane and thereby checks that the old content is removed.
TEST_F(StatusAreaTest, EachSetterShowsItsIconTextAndTooltip)
{
    struct Case {
        const char* what;
        std::function<void(CStatusArea&)> set;
        int pane;
        int icon; // 0: none
        const wchar_t* text;
        const wchar_t* tip;
    };
    // Values outside the known ones differ by pane: online state 17 is shown like state 1, with
    // icon 2 and "Disconnected", while data source 6 and device status 8 empty their panes. The
    // data set states 1 and 2 look the same, and 3 between them clears the pane so that the second
    // is seen to set it again.
    const Case cases[] = {
        {"online", [](CStatusArea& a) { a.SetOnlineState(0); }, 0, 5, L"Connected", L""},
        {"not online", [](CStatusArea& a) { a.SetOnlineState(1); }, 0, 2, L"Disconnected", L""},
        {"going online", [](CStatusArea& a) { a.SetOnlineState(2); }, 0, 4, L"Connecting", L""},
        {"going offline", [](CStatusArea& a) { a.SetOnlineState(3); }, 0, 3, L"Disconnecting", L""},
        {"communication set", [](CStatusArea& a) { a.SetOnlineState(4); }, 0, 38, L"Stand by", L""},
        {"aborted", [](CStatusArea& a) { a.SetOnlineState(5); }, 0, 1, L"Disturbed", L""},
        {"other online state", [](CStatusArea& a) { a.SetOnlineState(17); }, 0, 2, L"Disconnected", L""},
        {"valid modified", [](CStatusArea& a) { a.SetDataSetState(1); }, 3, 41, L"",
         L"Instance data set not equal device data set"},
        {"all data loaded", [](CStatusArea& a) { a.SetDataSetState(3); }, 3, 0, L"", L""},
        {"invalid modified", [](CStatusArea& a) { a.SetDataSetState(2); }, 3, 41, L"",
         L"Instance data set not equal device data set"},
        {"default data set", [](CStatusArea& a) { a.SetDataSetState(0); }, 3, 0, L"", L""},
        {"data set", [](CStatusArea& a) { a.SetDataSource(0); }, 2, 6, L"Data set", L""},
        {"data set locked", [](CStatusArea& a) { a.SetDataSource(1); }, 2, 7, L"Data set locked", L""},
        {"device", [](CStatusArea& a) { a.SetDataSource(2); }, 2, 8, L"Device", L""},
        {"device locked", [](CStatusArea& a) { a.SetDataSource(3); }, 2, 9, L"Device locked", L""},
        {"device and data set", [](CStatusArea& a) { a.SetDataSource(4); }, 2, 39, L"Device/Data set", L""},
        {"both locked", [](CStatusArea& a) { a.SetDataSource(5); }, 2, 40, L"Device/Data set locked", L""},
        {"other source", [](CStatusArea& a) { a.SetDataSource(6); }, 2, 0, L"", L""},
        {"diagnosis off", [](CStatusArea& a) { a.SetDeviceStatus(0); }, 6, 42, L"", L"Diagnosis deactivated"},
        {"failure", [](CStatusArea& a) { a.SetDeviceStatus(1); }, 6, 12, L"", L"Failure"},
        {"functional check", [](CStatusArea& a) { a.SetDeviceStatus(2); }, 6, 13, L"", L"Functional check"},
        {"off specification", [](CStatusArea& a) { a.SetDeviceStatus(3); }, 6, 35, L"", L"Off specification"},
        {"maintenance", [](CStatusArea& a) { a.SetDeviceStatus(4); }, 6, 11, L"", L"Maintenance required"},
        {"ok", [](CStatusArea& a) { a.SetDeviceStatus(5); }, 6, 36, L"", L"OK"},
        {"other device status", [](CStatusArea& a) { a.SetDeviceStatus(8); }, 6, 0, L"", L""},
        {"direct mode", [](CStatusArea& a) { a.SetDirectMode(true); }, 5, 15, L"", L"Direct mode"},
        {"no direct mode", [](CStatusArea& a) { a.SetDirectMode(false); }, 5, 0, L"", L""},
        {"insecure", [](CStatusArea& a) { a.SetValueStatus(0); }, 4, 29, L"", L"Insecure value"},
        {"invalid", [](CStatusArea& a) { a.SetValueStatus(1); }, 4, 30, L"", L"Invalid modified"},
        {"modified", [](CStatusArea& a) { a.SetValueStatus(2); }, 4, 31, L"", L"Modified"},
        {"no value status", [](CStatusArea& a) { a.SetValueStatus(3); }, 4, 0, L"", L""},
        {"observer", [](CStatusArea& a) { a.SetUserLevel(0); }, 7, 0, L"Observer", L""},
        {"operator", [](CStatusArea& a) { a.SetUserLevel(1); }, 7, 0, L"Operator", L""},
        {"maintenance level", [](CStatusArea& a) { a.SetUserLevel(2); }, 7, 0, L"Maintenance personnel", L""},
        {"planning", [](CStatusArea& a) { a.SetUserLevel(3); }, 7, 0, L"Planning Engineer", L""},
        {"administrator", [](CStatusArea& a) { a.SetUserLevel(4); }, 7, 0, L"Administrator", L""},
        {"oem", [](CStatusArea& a) { a.SetUserLevel(5); }, 7, 0, L"OEM Service", L""},
        {"no level", [](CStatusArea& a) { a.SetUserLevel(6); }, 7, 0, L"", L""},
        {"message", [](CStatusArea& a) { a.SetMessageText(L"Upload finished"); }, 9, 0, L"Upload finished", L""},
    };
    for (const Case& c : cases) {
        c.set(area);
        // Handles are compared, so the pane must hold the icon table's own icon. A 0 in the table
        // means an empty pane and is never looked up.
        EXPECT_EQ(Icon(c.pane), c.icon ? GetIconById(c.icon) : nullptr) << c.what;
        EXPECT_EQ(Text(c.pane), c.text) << c.what;
        EXPECT_EQ(Tip(c.pane), c.tip) << c.what;
    }

    // Without a text provider the panes show their icons and no text.
    area.SetTextResource(nullptr);
    // Pane 0 last showed "Disconnected" for state 17. After this call it has to hold icon 5 and an
    // empty text, with nothing of the old text left.
    area.SetOnlineState(0);
    EXPECT_EQ(Icon(0), GetIconById(5));
    EXPECT_EQ(Text(0), L"");
}

// Time comes from a manual clock that starts at 1000 and moves by Advance, so the 100 ms can be
// checked to the millisecond without waiting. Each advance is followed by a pump, which gives a
// timer that has come due the chance to run.
TEST_F(StatusAreaTest, TrafficTogglesTheIconAndItsEndClearsThePaneAfter100Milliseconds)
{
    auto clock = std::make_shared<platform::ManualClock>(1000);
    platform::ScopedClockForTesting useIt(clock);
    area.SetCommunicating(true);
    EXPECT_EQ(Icon(1), GetIconById(16));
    EXPECT_EQ(Tip(1), L"Communication with device is in progress");
    area.SetCommunicating(true);
    EXPECT_EQ(Icon(1), GetIconById(44)) << "each report flips the icon";
    area.SetCommunicating(true);
    EXPECT_EQ(Icon(1), GetIconById(16));

    // The end of the traffic removes the tooltip at once, but the icon stays until the timer
    // clears it.
    area.SetCommunicating(false);
    EXPECT_EQ(Tip(1), L"");
    EXPECT_EQ(Icon(1), GetIconById(16)) << "the icon stays for a moment";
    // 99 ms is the last moment before the limit; the single millisecond that follows reaches it.
    clock->Advance(99);
    Pump();
    EXPECT_EQ(Icon(1), GetIconById(16));
    clock->Advance(1);
    Pump();
    EXPECT_EQ(Icon(1), nullptr) << "cleared after 100 ms";
    EXPECT_EQ(Tip(1), L"");
    // Lets any timer still running come due before the second part starts.
    clock->Advance(500);
    Pump();

    // Traffic again within the 100 ms cancels the clear.
    area.SetCommunicating(true);
    area.SetCommunicating(false);
    clock->Advance(50);
    Pump();
    area.SetCommunicating(true);
    // Icon 44 is the second of the pair, so the first of these two reports showed 16 again: the
    // clear had started the alternation afresh. The end in between, whose clear had not yet run,
    // did not.
    EXPECT_EQ(Icon(1), GetIconById(44));
    // 50 ms had already passed, so another 200 go well beyond the point where the first clear
    // would have come.
    clock->Advance(200);
    Pump();
    EXPECT_EQ(Icon(1), GetIconById(44)) << "the clear was cancelled";
    EXPECT_EQ(Tip(1), L"Communication with device is in progress");
}

TEST_F(StatusAreaTest, AClickOnTheDiagnosticPaneIsAnEventAndTheCursorAHandOverIt)
{
    // Moves the mouse to the middle of a pane and answers the shape of the cursor afterwards. The
    // arrow is set first so that a hand left from an earlier call can't count. MoveMouse takes
    // screen coordinates, hence the conversion, whereas Click below is given the bar and a
    // position within it.
    auto over = [&](int pane) {
        POINT screen = PaneMiddle(pane);
        ClientToScreen(area.StatusBar(), &screen);
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        ui::MoveMouse(screen);
        Pump();
        return ui::CursorShape(GetCursor());
    };
    EXPECT_EQ(over(6), 0) << "nothing shown: no hand";
    ui::Click(area.StatusBar(), PaneMiddle(6));
    Pump();
    EXPECT_TRUE(clicks.empty());

    area.SetDeviceStatus(1);
    EXPECT_EQ(over(6), 1) << "the hand over a shown state";
    EXPECT_EQ(over(5), 0);
    ui::Click(area.StatusBar(), PaneMiddle(6));
    Pump();
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], std::make_pair(6L, 1L)) << "the pane's index (not its id 506) and the state";
    ui::Click(area.StatusBar(), PaneMiddle(5));
    Pump();
    EXPECT_EQ(clicks.size(), 1u) << "another pane is no event";

    // The state stays 1 and its icon remains; switching off the reaction takes away both the hand
    // and the event.
    area.SetDeviceStatusClickable(false);
    EXPECT_EQ(over(6), 0);
    ui::Click(area.StatusBar(), PaneMiddle(6));
    Pump();
    EXPECT_EQ(clicks.size(), 1u);
    area.SetDeviceStatusClickable(true);

    // The state shown again changes nothing on the pane.
    SendMessageW(area.StatusBar(), SB_SETICON, 6, reinterpret_cast<LPARAM>(GetIconById(20)));
    // Icon 20 was put into the pane directly, without the area knowing. Had the repeated state
    // been drawn again, the pane would show icon 12; state 4 is a real change and replaces it with
    // 11.
    area.SetDeviceStatus(1);
    EXPECT_EQ(Icon(6), GetIconById(20));
    area.SetDeviceStatus(4);
    EXPECT_EQ(Icon(6), GetIconById(11));

    // 12 is not kept as the state but turned into kNoDiagnosticState, which empties the pane and
    // stops clicks, although clicking was switched on again above.
    area.SetDeviceStatus(12);
    EXPECT_EQ(area.GetDiagnosticState(), CStatusArea::kNoDiagnosticState);
    EXPECT_EQ(Icon(6), nullptr);
    ui::Click(area.StatusBar(), PaneMiddle(6));
    Pump();
    EXPECT_EQ(clicks.size(), 1u) << "a value outside 0 to 5 stops the pane reacting";

    // State 2 is valid and makes the pane clickable again, so the absent controller is the one
    // reason left for the missing event.
    area.SetController(nullptr);
    area.SetDeviceStatus(2);
    ui::Click(area.StatusBar(), PaneMiddle(6));
    Pump();
    EXPECT_EQ(clicks.size(), 1u) << "no controller, no event";
}

// The texts are applied to one area in turn, and what a text doesn't set stays as the one before
// left it. The expected values are therefore those after the whole sequence so far, and moving a
// row changes the meaning of the rows below.
TEST_F(StatusAreaTest, TheDtmInfoSetsOnlineStateDataSetStateAndTraffic)
{
    struct Case {
        const wchar_t* info;
        int onlineIcon;
        const wchar_t* onlineText;
        bool dataSetDiffers;
        HICON traffic;
    };
    // Expected in every row. The first row reports traffic and shows icon 16; a second report
    // would flip the pane to 44, so none of the later values, "yes" and the empty one included,
    // counts as one.
    const HICON in = GetIconById(16);
    // The second row has no dataSetState and keeps icon 41 from the first. In the third, "online"
    // in lower case is not recognised and gives "Disconnected". The empty attributes and the
    // unfinished XML leave "Disturbed" from the fourth row. The seventh shows that the attributes
    // are also found on a nested element, and that an unknown dataSetState clears pane 3. The
    // empty text at the end changes nothing.
    const Case cases[] = {
        {L"<DTMInfo state='Online' dataSetState='validModified' isCommunicating='1'/>", 5, L"Connected", true, in},
        {L"<DTMInfo state='GoingOnline'/>", 4, L"Connecting", true, in},
        {L"<DTMInfo state='online' dataSetState='allDataLoaded'/>", 2, L"Disconnected", false, in},
        {L"<DTMInfo state='Aborted' dataSetState='invalidModified' isCommunicating='yes'/>", 1, L"Disturbed", true, in},
        {L"<DTMInfo state='' dataSetState='' isCommunicating=''/>", 1, L"Disturbed", true, in},
        {L"<DTMInfo state='Online'", 1, L"Disturbed", true, in},
        {L"<DTMInfo><Device state='CommunicationSet' dataSetState='nonsense'/></DTMInfo>", 38, L"Stand by", false, in},
        {L"", 38, L"Stand by", false, in},
    };
    for (const Case& c : cases) {
        area.UpdateUI(1, c.info);
        EXPECT_EQ(Icon(0), GetIconById(c.onlineIcon)) << _bstr_t(c.info).utf8();
        EXPECT_EQ(Text(0), c.onlineText) << _bstr_t(c.info).utf8();
        EXPECT_EQ(Icon(3), c.dataSetDiffers ? GetIconById(41) : nullptr) << _bstr_t(c.info).utf8();
        EXPECT_EQ(Icon(1), c.traffic) << _bstr_t(c.info).utf8();
    }
    // The text alone would give "Connected", so "Stand by" from the rows above shows that it was
    // not read.
    area.UpdateUI(2, L"<DTMInfo state='Online'/>");
    EXPECT_EQ(Text(0), L"Stand by") << "only code 1 is a DTMInfo";

    area.HideDataSetState();
    // Pane 3 is already empty here, and without the call before it this value would bring icon 41
    // back.
    area.UpdateUI(1, L"<DTMInfo dataSetState='validModified'/>");
    EXPECT_EQ(Icon(3), nullptr) << "after HideDataSetState the attribute is ignored";

    struct Level {
        const wchar_t* text;
        const wchar_t* shown;
    };
    const Level levels[] = {{L"observer", L"Observer"},
                            {L"operator", L"Operator"},
                            {L"maintenance", L"Maintenance personnel"},
                            {L"planningEngineer", L"Planning Engineer"},
                            {L"administrator", L"Administrator"},
                            {L"oemService", L"OEM Service"},
                            {L"Observer", L""},
                            {L"", L""}};
    for (const Level& l : levels) {
        // Starts each round from "Operator", so an empty result proves that an unknown name clears
        // the pane. "Observer" with a capital letter is such a name: the comparison minds the
        // case.
        area.SetUserLevelText(L"operator");
        area.SetUserLevelText(l.text);
        EXPECT_EQ(Text(7), l.shown) << _bstr_t(l.text).utf8();
    }
}

TEST_F(StatusAreaTest, ProgressOperationsPassToTheBarAndAnswerZeroWithoutIt)
{
    // Create is never called on this one, so it has neither bar nor progress control. The calls
    // without a result are checked by getting through them.
    CStatusArea unborn;
    EXPECT_EQ(unborn.SetProgressPos(5), 0);
    EXPECT_EQ(unborn.OffsetProgressPos(5), 0);
    EXPECT_EQ(unborn.SetProgressStep(5), 0);
    unborn.SetProgressRange(0, 10);
    unborn.ShowProgress(true);
    unborn.SetOnlineState(0);
    unborn.SetCommunicating(true);
    EXPECT_EQ(unborn.GetHeight(), 0);

    area.SetProgressRange(0, 200);
    // The position calls answer the value before the change: setting 40 gives 0, adding 10 gives
    // 40 and leaves 50, and setting 0 gives that 50.
    EXPECT_EQ(area.SetProgressPos(40), 0);
    EXPECT_EQ(area.OffsetProgressPos(10), 40);
    EXPECT_EQ(area.SetProgressPos(0), 50);
    // The first answer is the control's initial step, which the test doesn't fix; the second must
    // be the 7 set here.
    const int first = area.SetProgressStep(7);
    EXPECT_EQ(area.SetProgressStep(3), 7);
    (void)first;
    // With FALSE the message answers the upper limit of the range, with TRUE the lower.
    EXPECT_EQ(SendMessageW(area.ProgressBar(), PBM_GETRANGE, FALSE, 0), 200);
}

// Fills the panes through the setters, draws the bar into a picture and checks single pixels,
// which covers the drawing that the message-based tests can't see.
TEST_F(StatusAreaTest, ThePanesShowTheirIconsAndTexts)
{
    area.SetOnlineState(0);
    area.SetCommunicating(true);
    area.SetDataSource(2);
    area.SetDataSetState(1);
    area.SetValueStatus(2);
    area.SetDirectMode(true);
    area.SetDeviceStatus(5);
    area.SetUserLevel(3);
    area.ShowProgress(true);
    area.SetProgressRange(0, 100);
    area.SetProgressPos(50);
    area.SetMessageText(L"Upload finished");
    Pump();
    const platform::RenderedImage picture = platform::RenderWindow(area.StatusBar());
    // The picture is written to disk only when the variable names a folder; the checks below don't
    // need it.
    if (const char* folder = std::getenv("ZELK_PICTURE_DIR"))
        picture.WritePng(std::string(folder) + "/status-bar.png");
    struct Probe {
        int pane;
        int icon;
    };
    for (const Probe p :
         {Probe{0, 5}, Probe{1, 16}, Probe{2, 8}, Probe{3, 41}, Probe{4, 31}, Probe{5, 15}, Probe{6, 36}}) {
        const RECT r = PaneRect(p.pane);
        // The point lies 2 pixels of margin and half of a 16-pixel icon from the pane's left edge.
        // The library's icons are plain colours that differ by number, so one pixel identifies the
        // icon: number 5 is 0x501420 and number 16 is 0x004020.
        EXPECT_EQ(picture.Pixel(r.left + 2 + 8, (r.top + r.bottom) / 2), StateIconColorRef(p.icon)) << p.pane;
    }
    // Counts the pixels whose red and green are both below 0x60, leaving out 2 pixels along each
    // edge so that the pane's border doesn't count. Blue is not looked at.
    auto dark = [&](int pane) {
        const RECT r = PaneRect(pane);
        int count = 0;
        for (int y = r.top + 2; y < r.bottom - 2; ++y)
            for (int x = r.left + 2; x < r.right - 2; ++x)
                count += GetRValue(picture.Pixel(x, y)) < 0x60 && GetGValue(picture.Pixel(x, y)) < 0x60;
        return count;
    };
    EXPECT_GT(dark(0), 20) << "Connected";
    EXPECT_GT(dark(7), 20) << "Planning Engineer";
    EXPECT_GT(dark(9), 20) << "the message";
    const RECT progress = PaneRect(8);
    // At position 50 of 100 the fill reaches the middle of the bar. The bar starts 2 pixels inside
    // the pane, so this point is 8 pixels into it and well within the filled half.
    EXPECT_EQ(picture.Pixel(progress.left + 10, (progress.top + progress.bottom) / 2), GetSysColor(COLOR_HIGHLIGHT))
        << "half a progress bar";
}

} // namespace
