// The HART time picker control: its time texts over the replaceable clock, geometry, the input
// path through keys and spin buttons, view data that arrive while the user edits, the look and the
// refusals while editing is not allowed, and its states.
#include "platform/ui/Input.h"
#include "platform/ui/Render.h"
#include "uiframework/controls/FdtHartTimePickerControl.h"
#include "uiframework/controls/tests/ControlTestSupport.h"
#include "uiframework/shell/DefaultLabelWidth.h"

#include <functional>

namespace {

using namespace controltest;
namespace ui = platform::ui;

// Drives the picker as a user would, with focus, keys and clicks, and mixes in Update calls that
// stand for the device's data. SetUp freezes the clock and hooks the edit model, so each set event
// that goes out is recorded as text in sent. A test can then let something happen in the middle of
// a send through duringSend, or refuse the value through refusal. After simulated input the tests
// pump the message queue before they look at the result. TearDown puts the clock back.
class HartTimePickerTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        DefaultLabelWidth() = 120;
        // 01:30:00.250 of 15 March 2024 at UTC+02:00: 23:30:00 of 14 March in UTC.
        previous = platform::SetLocalTimeSourceForTesting([] {
            platform::LocalTime now{};
            // SYSTEMTIME has the weekday before the day: the 5 is Friday and the 15 is the day of
            // the month.
            now.time = SYSTEMTIME{2024, 3, 5, 15, 1, 30, 0, 250};
            // The offset is subtracted to get UTC: 01:30 minus 120 minutes is 23:30 on the day
            // before, so a mix-up of local time and UTC shows in both hour and date.
            now.utcOffsetMinutes = 120;
            return now;
        });
        // The order counts: the value is recorded first, then duringSend runs, then the refusal is
        // set. A value is therefore in the list even if the hook destroys the view or the model
        // refuses it.
        edit.onEvent = [this](CUIEventBase* event) {
            if (event->GetKind() == kGenericSetEventKind)
                sent.push_back(static_cast<CGenericSetEvent*>(event)->GetValue().utf8() +
                               (static_cast<CGenericSetEvent*>(event)->IsValueValid() ? "" : " invalid"));
            if (duringSend)
                duringSend();
            // The refusal travels in the event's error text; the handler returns true either way.
            if (!refusal.empty())
                event->SetError(_bstr_t(refusal.c_str()));
            return true;
        };
        // A second window that can take the focus; moving it there is how the tests leave the
        // picker.
        other = CreatePlainButton(window.m_hWnd, 400, 300);
    }
    void TearDown() override
    {
        // The time source is not part of the fixture, so without this the frozen clock would stay
        // in place for later tests.
        platform::SetLocalTimeSourceForTesting(previous);
        ControlFixture::TearDown();
    }
    std::unique_ptr<CFdtHartTimePickerControl> Make(const wchar_t* controlData, bool iconTooltip = false)
    {
        auto control = std::make_unique<CFdtHartTimePickerControl>(9, view.get(), &controller, iconTooltip, false);
        control->Create();
        control->SetTag(L"time");
        control->Update(Parse(controlData).node);
        return control;
    }
    static std::string Shown(const CFdtHartTimePickerControl& control)
    {
        return CFdtHartTimePickerControl::TimeText(control.GetShownTime()).utf8();
    }
    // Focuses the picker and moves to the field (0 hours, 1 minutes, 2 seconds).
    static void FocusField(HWND picker, int field)
    {
        SetFocus(picker);
        // Relies on the picker starting at the hours when it gets the focus; each right arrow then
        // moves one field on.
        for (int i = 0; i < field; ++i)
            ui::Key(VK_RIGHT, 0, picker);
        Pump();
    }
    // A click on the upper (up) or lower (down) half of the spin buttons.
    static void Spin(HWND picker, bool up)
    {
        RECT client{};
        GetClientRect(picker, &client);
        // The spin buttons sit at the right edge: 8 pixels in from it, and 4 from the top or the
        // bottom, hits the upper or the lower one.
        ui::Click(picker, POINT{client.right - 8, up ? 4 : client.bottom - 4});
        Pump();
    }
    HICON IconOf(const CFdtHartTimePickerControl& control)
    {
        // The static window only lends its icon, so the handle must not be destroyed. Tests
        // compare it by handle with GetIconById.
        return reinterpret_cast<HICON>(::SendMessageW(control.GetIconWindow(), STM_GETICON, 0, 0));
    }

    platform::LocalTimeSource previous;
    // The texts in the order sent, with " invalid" added when the event says its value is not
    // valid.
    std::vector<std::string> sent;
    // Runs inside the send, while the control is still waiting for the event to return.
    std::function<void()> duringSend;
    std::string refusal;
    HWND other = nullptr;
    CDefaultLabelWidthScope labelWidth;
};

// Two kinds of bad text are told apart in these rows. Three parts with a number out of range, such
// as 12:60:00 or 24:00:00, give midnight. Text that does not have the form at all, such as 12:34,
// abc or 123:00:00, gives the current UTC time, here 23:30:00.
TEST_F(HartTimePickerTest, TimeTextsAndTheirParseOnTheReplaceableClock)
{
    const struct {
        const wchar_t* text;
        const char* time;
    } cases[] = {
        {L"07:05:09", "07:05:09"}, {L"7:5:9", "07:05:09"},     {L"12:34", "23:30:00"},    {L"24:00:00", "00:00:00"},
        {L"23:59:59", "23:59:59"}, {L"12:60:00", "00:00:00"},  {L"-1:00:00", "00:00:00"}, {L"", "23:30:00"},
        {L"abc", "23:30:00"},      {L"123:00:00", "23:30:00"},
    };
    for (const auto& c : cases) {
        const SYSTEMTIME parsed = CFdtHartTimePickerControl::ParseTime(c.text);
        EXPECT_EQ(CFdtHartTimePickerControl::TimeText(parsed).utf8(), c.time) << _bstr_t(c.text).utf8();
        // Date and milliseconds stay those of the current UTC time.
        EXPECT_EQ(parsed.wDay, 14) << _bstr_t(c.text).utf8();
        EXPECT_EQ(parsed.wMilliseconds, 250) << _bstr_t(c.text).utf8();
    }
    // Single digits are accepted and shown with two places.
    auto control = Make(L"<ControlData value='7:5:9'/>");
    EXPECT_EQ(Shown(*control), "07:05:09");
    control->Update(Parse(L"<ControlData value='24:00:00'/>").node);
    EXPECT_EQ(Shown(*control), "00:00:00");
    control->Update(Parse(L"<ControlData value='12:34'/>").node);
    EXPECT_EQ(Shown(*control), "23:30:00") << "the current UTC time";
    control->Update(Parse(L"<ControlData/>").node);
    EXPECT_EQ(Shown(*control), "23:30:00") << "without a value the picker keeps its time";
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(control->m_hWnd).utf8(), "23:30:00") << "the display format";
}

// From left to right: label 0 to 120, icon 120 to 136, a gap of 10, then the picker from 146, 150
// wide. The size is the picker's right edge by the label's height of 32, since the picker is only
// 24 high.
TEST_F(HartTimePickerTest, GeometryAtLabelWidth120AndMovingAsOne)
{
    auto control = Make(L"<ControlData/>");
    EXPECT_EQ(PlacedIn(window.m_hWnd, control->GetLabelWindow()), (RECT{0, 0, 120, 32}));
    EXPECT_EQ(PlacedIn(window.m_hWnd, control->GetIconWindow()), (RECT{120, 0, 136, 16}));
    EXPECT_EQ(PlacedIn(window.m_hWnd, control->m_hWnd), (RECT{146, 0, 296, 24}));
    EXPECT_EQ(control->GetSize().cx, 296);
    EXPECT_EQ(control->GetSize().cy, 32);
    // This style gives the picker spin buttons in place of the drop-down calendar; the Spin helper
    // depends on it.
    EXPECT_TRUE(GetWindowLongPtrW(control->m_hWnd, GWL_STYLE) & DTS_UPDOWN);
    control->SetPosition(10, 50);
    EXPECT_EQ(control->GetPosition().x, 10);
    EXPECT_EQ(control->GetPosition().y, 50);
    EXPECT_EQ(PlacedIn(window.m_hWnd, control->m_hWnd), (RECT{156, 50, 306, 74}));
    EXPECT_EQ(PlacedIn(window.m_hWnd, control->GetIconWindow()), (RECT{130, 50, 146, 66}));

    CFdtHartTimePickerControl larger(10, view.get(), &controller, false, false);
    // Width and height are set before Create, which uses them for the new window: 146 + 200 = 346.
    larger.SetControlWidth(200);
    larger.SetControlHeight(30);
    larger.Create();
    EXPECT_EQ(PlacedIn(window.m_hWnd, larger.m_hWnd), (RECT{146, 0, 346, 30}));
    larger.SetLabel(L"Time");
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(larger.GetLabelWindow()).utf8(), "Time");
    larger.Destroy();
    EXPECT_FALSE(IsWindow(larger.GetIconWindow()));
    // Destroy also clears the control's own handle, so it does not keep the handle of a window
    // that is gone.
    EXPECT_FALSE(larger.m_hWnd);
}

TEST_F(HartTimePickerTest, AChangeAndEnterSendItAndSpinningBackSendsNothing)
{
    auto control = Make(L"<ControlData value='07:05:09'/>");
    FocusField(control->m_hWnd, 2);
    ui::Key(VK_UP, 0, control->m_hWnd);
    Pump();
    EXPECT_TRUE(control->IsChanged());
    // Enter sends at once and leaves the focus in the picker, so the update that follows meets a
    // field still in use.
    ui::Key(VK_RETURN, 0, control->m_hWnd);
    Pump();
    EXPECT_EQ(sent, (std::vector<std::string>{"07:05:10"}));

    control->Update(Parse(L"<ControlData value='07:05:09'/>").node);
    EXPECT_EQ(Shown(*control), "07:05:10") << "the focused field keeps the user's time";
    SetFocus(other);
    Pump();
    EXPECT_EQ(sent.size(), 2u) << "still changed: leaving sends it again";
    // The same node as before, but now the picker has no focus, and so the value is taken.
    control->Update(Parse(L"<ControlData value='07:05:09'/>").node);
    EXPECT_EQ(Shown(*control), "07:05:09");

    sent.clear();
    FocusField(control->m_hWnd, 2);
    // One step up and one down must lead back to the start exactly. The comparison includes
    // milliseconds, so a picker that changed them would still count as changed.
    Spin(control->m_hWnd, true);
    EXPECT_EQ(Shown(*control), "07:05:10");
    Spin(control->m_hWnd, false);
    EXPECT_EQ(Shown(*control), "07:05:09");
    EXPECT_FALSE(control->IsChanged()) << "back at the shown time, milliseconds included";
    // Both ways of sending are tried, Enter and leaving the field, and neither may send an
    // unchanged time.
    ui::Key(VK_RETURN, 0, control->m_hWnd);
    Pump();
    SetFocus(other);
    Pump();
    EXPECT_TRUE(sent.empty());
}

TEST_F(HartTimePickerTest, AnUpdateDuringTheSendOfEnterIsApplied)
{
    auto control = Make(L"<ControlData value='07:05:09'/>");
    // Calls back into the control from inside its own send, as a model does that answers at once
    // with new data.
    duringSend = [&] { control->Update(Parse(L"<ControlData value='08:00:00' modified='1'/>").node); };
    FocusField(control->m_hWnd, 1);
    ui::Key(VK_UP, 0, control->m_hWnd);
    ui::Key(VK_RETURN, 0, control->m_hWnd);
    Pump();
    EXPECT_EQ(sent, (std::vector<std::string>{"07:06:09"}));
    // Normally a focused field keeps the user's time; during the send the answer wins, so the
    // value the model settled on is shown.
    EXPECT_EQ(Shown(*control), "08:00:00");
    EXPECT_FALSE(control->IsChanged());
    EXPECT_EQ(control->GetState(), 4);
    duringSend = nullptr;
    control->Update(Parse(L"<ControlData value='09:00:00'/>").node);
    EXPECT_EQ(Shown(*control), "08:00:00") << "after the send the focused field is the user's again";
    // 08:00:00 came from the last applied update and was not touched since, so leaving the field
    // has nothing to send.
    SetFocus(other);
    Pump();
    EXPECT_EQ(sent.size(), 1u) << "nothing changed since the last update";
}

// Moving the focus inside the send makes the picker lose it while Enter is still being handled,
// and leaving a changed field is itself a reason to send. The time must go out once all the same.
// In the second round the picker's window disappears during that call.
TEST_F(HartTimePickerTest, AHandlerThatMovesTheFocusOrDestroysTheViewGetsTheTimeOnce)
{
    for (const bool destroyView : {false, true}) {
        SCOPED_TRACE(destroyView ? "the view destroyed" : "the focus moved");
        sent.clear();
        // A page of its own that the handler may destroy, with the picker on it.
        ViewWindow page;
        RECT place{0, 0, 400, 200};
        ASSERT_TRUE(page.Create(window.m_hWnd, place, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN));
        RecordingView pageView(page.m_hWnd);
        // This picker lives on the page's own view but uses the fixture's controller, so its
        // events still arrive in sent.
        auto control = std::make_unique<CFdtHartTimePickerControl>(9, &pageView, &controller, false, false);
        control->Create();
        control->Update(Parse(L"<ControlData value='07:05:09'/>").node);
        duringSend = [&] {
            if (destroyView)
                page.DestroyWindow();
            else
                SetFocus(other);
        };
        FocusField(control->m_hWnd, 2);
        ui::Key(VK_UP, 0, control->m_hWnd);
        ui::Key(VK_RETURN, 0, control->m_hWnd);
        Pump();
        // The hook refers to page, which ends with this round, so it must not stay set.
        duringSend = nullptr;
        EXPECT_EQ(sent, (std::vector<std::string>{"07:05:10"}));
        EXPECT_EQ(IsWindow(page.m_hWnd), !destroyView);
        // Destroyed while page and pageView still exist, because the control was given a pointer
        // to that view.
        control.reset();
        EXPECT_EQ(sent.size(), 1u) << "the control that goes sends nothing either";
    }
}

TEST_F(HartTimePickerTest, AnEnterWhoseKeyDownWentElsewhereSendsNothing)
{
    auto control = Make(L"<ControlData value='07:05:09'/>");
    FocusField(control->m_hWnd, 0);
    ui::Key(VK_UP, 0, control->m_hWnd);
    // Only the release reaches the picker, as when Enter was pressed in another window that has
    // closed since. A send needs the key-down here too.
    ui::KeyUp(VK_RETURN, control->m_hWnd);
    Pump();
    EXPECT_TRUE(sent.empty());
    SetFocus(other);
    Pump();
    EXPECT_EQ(sent, (std::vector<std::string>{"08:05:09"})) << "leaving the field sends the change";
}

TEST_F(HartTimePickerTest, NotEditableKeepsTheDTMsTimeAndIsFaceColoured)
{
    // The editable round is there for contrast: it checks that the same pixel has the normal
    // window colour.
    for (const bool editable : {true, false}) {
        SCOPED_TRACE(editable);
        sent.clear();
        auto control =
            Make(editable ? L"<ControlData value='07:05:09'/>" : L"<ControlData value='07:05:09' enabled='false'/>");
        EXPECT_TRUE(IsWindowEnabled(control->m_hWnd)) << "the picker is never disabled";
        const platform::RenderedImage picture = platform::RenderWindow(window.m_hWnd);
        const RECT field = PlacedIn(window.m_hWnd, control->m_hWnd);
        // The sampled point, 110 pixels from the left and 4 from the top, shows the field's
        // background.
        EXPECT_EQ(picture.Pixel(field.left + 110, field.top + 4), GetSysColor(editable ? COLOR_WINDOW : COLOR_BTNFACE));
        if (editable)
            continue;
        FocusField(control->m_hWnd, 2);
        ui::Key(VK_UP, 0, control->m_hWnd);
        // Digits are tried besides the arrow key because the picker takes typed numbers by another
        // path.
        ui::Type(L"3", control->m_hWnd);
        Pump();
        EXPECT_EQ(Shown(*control), "07:05:09") << "keys and digits are swallowed";
        Spin(control->m_hWnd, true);
        EXPECT_EQ(Shown(*control), "07:05:09") << "a spin click is put back";
        ui::Key(VK_RETURN, 0, control->m_hWnd);
        SetFocus(other);
        Pump();
        EXPECT_TRUE(sent.empty());
        EXPECT_FALSE(control->IsChanged());
        control->Update(Parse(L"<ControlData value='10:00:00' enabled='false'/>").node);
        EXPECT_EQ(Shown(*control), "10:00:00") << "a field that cannot be edited always follows the DTM";
    }
}

TEST_F(HartTimePickerTest, AMalformedEnabledFlagEndsTheUpdateAndLeavesEventsOpen)
{
    auto control = Make(L"<ControlData value='07:05:09'/>");
    // The value is taken before the bad flag throws: the step up further down starts from 08:00:00
    // and gives 08:00:01.
    EXPECT_THROW(control->Update(Parse(L"<ControlData value='08:00:00' enabled='maybe'/>").node), std::runtime_error);
    FocusField(control->m_hWnd, 2);
    ui::Key(VK_UP, 0, control->m_hWnd);
    Pump();
    SetFocus(other);
    Pump();
    // Events are held back while an update sets the picker. If the exception left that block in
    // place, the user's change would never be sent.
    EXPECT_EQ(sent, (std::vector<std::string>{"08:00:01"})) << "the event block ended with the update";
}

TEST_F(HartTimePickerTest, StatesIconsAndTheValidator)
{
    struct Case {
        const wchar_t* controlData;
        int state;
        int icon;
        const char* tooltip;
    };
    // Rows to compare: the same validator gives state 5 with a tooltip, but with available='0' it
    // gives state 6 and no tooltip. For modified only '1' counts, and 'true' leaves state 0. The
    // validator rejects the time because "07:05:09" is not a whole number.
    const Case cases[] = {
        {L"<ControlData value='07:05:09'/>", 0, 34, ""},
        {L"<ControlData value='07:05:09' available='0'><Validator type='numericRange' min='0' max='1'/></ControlData>",
         6, 29, ""},
        {L"<ControlData value='07:05:09'><Validator type='numericRange' min='0' max='1'/></ControlData>", 5, 30,
         "Input is not a valid whole number"},
        {L"<ControlData value='07:05:09' semanticError='Not now'/>", 5, 30, "Not now"},
        {L"<ControlData value='07:05:09' modified='1'/>", 4, 31, ""},
        {L"<ControlData value='07:05:09' modified='true'/>", 0, 34, ""},
        {L"<ControlData value='07:05:09' refreshing='1'/>", 1, 16, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(_bstr_t(c.controlData).utf8());
        auto control = Make(c.controlData);
        EXPECT_EQ(control->GetState(), c.state);
        EXPECT_EQ(IconOf(*control), GetIconById(c.icon));
        EXPECT_EQ(view->TooltipOf(control->GetIconWindow()), c.tooltip);
    }
    // A time that the validator rejects is not sent.
    auto control =
        Make(L"<ControlData value='07:05:09'><Validator type='numericRange' min='0' max='1'/></ControlData>");
    FocusField(control->m_hWnd, 2);
    ui::Key(VK_UP, 0, control->m_hWnd);
    ui::Key(VK_RETURN, 0, control->m_hWnd);
    Pump();
    SetFocus(other);
    Pump();
    // The list is empty, without even an entry marked " invalid": the control holds the event back
    // itself and the model never sees it.
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(control->GetState(), 5);
}

TEST_F(HartTimePickerTest, ARefusalOfTheEditModelShowsStateFive)
{
    // Set in advance, but it takes effect only when an event is sent; Make sends none.
    refusal = "The device refused the time";
    auto control = Make(L"<ControlData value='07:05:09'/>");
    FocusField(control->m_hWnd, 0);
    ui::Key(VK_DOWN, 0, control->m_hWnd);
    Pump();
    SetFocus(other);
    Pump();
    // The value did reach the model, which separates this case from the validator's, where nothing
    // goes out.
    EXPECT_EQ(sent, (std::vector<std::string>{"06:05:09"}));
    EXPECT_EQ(control->GetState(), 5);
    // The tooltip is the error text that the handler put into the event.
    EXPECT_EQ(view->TooltipOf(control->GetIconWindow()), "The device refused the time");
}

} // namespace
