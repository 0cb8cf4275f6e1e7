// The date picker control: its date texts, geometry, the input path through keys and the calendar,
// the look when editing is not allowed, and the factory's row.
#include "platform/ui/Input.h"
#include "platform/ui/Render.h"
#include "uiframework/controls/CustomControlFactory.h"
#include "uiframework/controls/FdtDatePickerControl.h"
#include "uiframework/controls/tests/ControlTestSupport.h"
#include "uiframework/shell/DefaultLabelWidth.h"

namespace {

using namespace controltest;
namespace ui = platform::ui;

// F4 opens and closes the drop-down calendar of the Windows date picker.
constexpr int kF4 = 0x73;

// The fixture stops the local clock at a fixed time, so that today has a known date, and collects
// the values of the generic set events in sent, in the order they arrive.
class DatePickerTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        DefaultLabelWidth() = 120;
        // 01:30 of 15 March 2024 at UTC+02:00: 23:30 of 14 March in UTC.
        previous = platform::SetLocalTimeSourceForTesting([] {
            platform::LocalTime now{};
            // The third field of SYSTEMTIME is the day of the week, here 5 for Friday; the day of
            // the month, 15, comes after it.
            now.time = SYSTEMTIME{2024, 3, 5, 15, 1, 30, 0, 0};
            now.utcOffsetMinutes = 120;
            return now;
        });
        edit.onEvent = [this](CUIEventBase* event) {
            if (event->GetKind() == kGenericSetEventKind)
                sent.push_back(static_cast<CGenericSetEvent*>(event)->GetValue().utf8());
            return true;
        };
        other = CreatePlainButton(window.m_hWnd, 400, 300);
    }
    void TearDown() override
    {
        // The time source is not part of the fixture and outlives it, so the one found in SetUp is
        // put back for the tests that follow.
        platform::SetLocalTimeSourceForTesting(previous);
        ControlFixture::TearDown();
    }
    std::unique_ptr<CFdtDatePickerControl> Make(const wchar_t* controlData)
    {
        auto control = std::make_unique<CFdtDatePickerControl>(8, view.get(), &controller, false, false);
        control->Create();
        control->SetTag(L"date");
        control->Update(Parse(controlData).node);
        return control;
    }
    // Reads the date back from the picker, so a value that the control takes but does not pass on
    // to it is noticed.
    static std::string Shown(const CFdtDatePickerControl& control)
    {
        return CFdtDatePickerControl::DateText(control.GetPickerDate()).utf8();
    }
    // Drops the calendar down, moves its day by the keys and chooses it with Return.
    void ChooseInCalendar(HWND picker, std::initializer_list<int> keys)
    {
        ui::Key(kF4, 0, picker);
        for (int key : keys)
            ui::Key(key, 0, picker);
        ui::Key(VK_RETURN, 0, picker);
        Pump();
    }

    platform::LocalTimeSource previous;
    std::vector<std::string> sent;
    HWND other = nullptr;
    CDefaultLabelWidthScope labelWidth;
};

TEST_F(DatePickerTest, DateTextsAndTheirParse)
{
    // Three outcomes: a real date is taken, also with one-digit parts; a date that does not exist,
    // or lies too early like the year 99, becomes 1900-01-01; an empty text or one that is no date
    // becomes today. Today is counted in UTC, so it is 14 March, not the local 15.
    const struct {
        const wchar_t* text;
        const char* date;
    } cases[] = {
        {L"2023-02-30", "1900-01-01"}, {L"2023-7-5", "2023-07-05"},   {L"abc", "2024-03-14"},
        {L"2024-02-29", "2024-02-29"}, {L"2023-02-29", "1900-01-01"}, {L"0099-01-01", "1900-01-01"},
        {L"2024-13-01", "1900-01-01"}, {L"", "2024-03-14"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFdtDatePickerControl::DateText(CFdtDatePickerControl::ParseDate(c.text)).utf8(), c.date)
            << _bstr_t(c.text).utf8();
    // The weekday 5 must not be taken for the day: day 1 gives 2024-03-01, with month and day
    // filled to two digits.
    EXPECT_EQ(CFdtDatePickerControl::DateText(SYSTEMTIME{2024, 3, 5, 1, 0, 0, 0, 0}).utf8(), "2024-03-01");
    auto control = Make(L"<ControlData value='2023-7-5'/>");
    EXPECT_EQ(Shown(*control), "2023-07-05");
    control->Update(Parse(L"<ControlData value='2023-02-30'/>").node);
    EXPECT_EQ(Shown(*control), "1900-01-01");
}

TEST_F(DatePickerTest, The29thOfFebruaryIsADayInLeapYearsOnly)
{
    // Every fourth year, but of the hundredth only every fourth.
    const struct {
        const wchar_t* text;
        const char* date;
    } cases[] = {
        {L"2000-02-29", "2000-02-29"}, {L"2400-02-29", "2400-02-29"}, {L"2200-02-29", "1900-01-01"},
        {L"1900-02-29", "1900-01-01"}, {L"2100-02-29", "1900-01-01"}, {L"2024-02-29", "2024-02-29"},
        {L"2023-02-29", "1900-01-01"}, {L"2000-02-30", "1900-01-01"},
    };
    auto control = Make(L"<ControlData value='2023-07-05'/>");
    for (const auto& c : cases) {
        SCOPED_TRACE(_bstr_t(c.text).utf8());
        EXPECT_EQ(CFdtDatePickerControl::DateText(CFdtDatePickerControl::ParseDate(c.text)).utf8(), c.date);
        // The same control is updated throughout, so a refused day must replace the one shown
        // before: after 2400-02-29, the text 2200-02-29 has to show 1900-01-01.
        control->Update(Parse(std::wstring(L"<ControlData value='") + c.text + L"'/>").node);
        EXPECT_EQ(Shown(*control), c.date) << "the picker shows the day";
    }
}

TEST_F(DatePickerTest, AYearThePickerCannotShowIsTakenAsNoDate)
{
    // 1601-01-01 and 9999-12-31 are still taken; one day before the first, 1600-12-31, falls to
    // 1900-01-01.
    const struct {
        const wchar_t* text;
        const char* date;
    } cases[] = {
        {L"1600-12-31", "1900-01-01"},
        {L"0100-01-01", "1900-01-01"},
        {L"1601-01-01", "1601-01-01"},
        {L"9999-12-31", "9999-12-31"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFdtDatePickerControl::DateText(CFdtDatePickerControl::ParseDate(c.text)).utf8(), c.date)
            << _bstr_t(c.text).utf8();
    // The picker shows what the control holds as the DTM's date, never the date before.
    auto control = Make(L"<ControlData value='2023-07-05'/>");
    control->Update(Parse(L"<ControlData value='1500-06-01'/>").node);
    EXPECT_EQ(Shown(*control), "1900-01-01");
    // Read-only undoes a choice: VK_RIGHT would go to 2 January 1900. The control has to return to
    // the date it showed, neither to 1500-06-01 nor to the earlier 2023-07-05.
    control->SetReadOnly(true);
    SetFocus(control->m_hWnd);
    ChooseInCalendar(control->m_hWnd, {VK_RIGHT});
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(Shown(*control), "1900-01-01") << "a choice is undone to the date shown";
}

TEST_F(DatePickerTest, GeometryAtLabelWidth120)
{
    auto control = Make(L"<ControlData/>");
    // From left to right: a label of 120, an icon of 16, a gap of 10 and a picker of 150, which
    // makes 120 + 16 + 10 + 150 = 296. The height of 32 is that of the label; the picker is 24
    // high.
    EXPECT_EQ(PlacedIn(window.m_hWnd, control->GetLabelWindow()), (RECT{0, 0, 120, 32}));
    EXPECT_EQ(PlacedIn(window.m_hWnd, control->GetIconWindow()), (RECT{120, 0, 136, 16}));
    EXPECT_EQ(PlacedIn(window.m_hWnd, control->m_hWnd), (RECT{146, 0, 296, 24}));
    EXPECT_EQ(control->GetSize().cx, 296);
    EXPECT_EQ(control->GetSize().cy, 32);
}

TEST_F(DatePickerTest, ACalendarChoiceIsSentAtCloseUpAndChoosingBackSendsNothing)
{
    auto control = Make(L"<ControlData value='2023-07-05'/>");
    SetFocus(control->m_hWnd);
    ChooseInCalendar(control->m_hWnd, {VK_RIGHT});
    EXPECT_EQ(sent, (std::vector<std::string>{"2023-07-06"}));
    // The update makes 6 July the date held by the control, so that right and left in the calendar
    // end on that date and count as no change. The focus loss afterwards must not send it either.
    control->Update(Parse(L"<ControlData value='2023-07-06'/>").node);
    sent.clear();
    ChooseInCalendar(control->m_hWnd, {VK_RIGHT, VK_LEFT});
    EXPECT_TRUE(sent.empty()) << "the shown day again is no change";
    SetFocus(other);
    Pump();
    EXPECT_TRUE(sent.empty());
}

TEST_F(DatePickerTest, AnEditedDateGoesOnFocusLossAndAgainOnASecondOne)
{
    auto control = Make(L"<ControlData value='2023-07-05'/>");
    SetFocus(control->m_hWnd);
    ui::Key(VK_UP, 0, control->m_hWnd);
    Pump();
    EXPECT_TRUE(control->IsEdited());
    // Which part of the date VK_UP changes depends on the selected field, so the result is read
    // from the picker and just has to differ from the start.
    const std::string edited = Shown(*control);
    EXPECT_NE(edited, "2023-07-05");
    SetFocus(other);
    Pump();
    EXPECT_EQ(sent, (std::vector<std::string>{edited}));
    // No Update has confirmed the date in between, so it goes out again when the focus leaves a
    // second time, without another key.
    SetFocus(control->m_hWnd);
    SetFocus(other);
    Pump();
    EXPECT_EQ(sent, (std::vector<std::string>{edited, edited}));
}

TEST_F(DatePickerTest, AHandlerThatMovesTheFocusGetsTheDateOnce)
{
    auto control = Make(L"<ControlData value='2023-07-05'/>");
    // The handler takes the focus away while the date is being sent, so the focus loss, which also
    // sends an edited date, comes inside the first send. The value is recorded before SetFocus, so
    // a nested second send would show up in sent.
    edit.onEvent = [&](CUIEventBase* event) {
        if (event->GetKind() == kGenericSetEventKind)
            sent.push_back(static_cast<CGenericSetEvent*>(event)->GetValue().utf8());
        SetFocus(other);
        return true;
    };
    SetFocus(control->m_hWnd);
    ui::Key(VK_UP, 0, control->m_hWnd);
    ui::Key(VK_RETURN, 0, control->m_hWnd);
    Pump();
    EXPECT_EQ(sent, (std::vector<std::string>{Shown(*control)}));
    EXPECT_EQ(GetFocus(), other);
}

TEST_F(DatePickerTest, NotEditableIgnoresKeysUndoesTheCalendarAndIsFaceColoured)
{
    for (const bool editable : {true, false}) {
        SCOPED_TRACE(editable);
        auto control =
            Make(editable ? L"<ControlData value='2023-07-05'/>" : L"<ControlData value='2023-07-05' enabled='0'/>");
        // ControlData with enabled='0' leaves the window enabled: keys and calendar still reach
        // the control, which has to refuse or undo them itself. A description with enabled='0' is
        // different, as the test of the factory shows.
        EXPECT_TRUE(IsWindowEnabled(control->m_hWnd)) << "the picker is never disabled";
        const platform::RenderedImage picture = platform::RenderWindow(window.m_hWnd);
        const RECT field = PlacedIn(window.m_hWnd, control->m_hWnd);
        EXPECT_EQ(picture.Pixel(field.left + 100, field.top + 4), GetSysColor(editable ? COLOR_WINDOW : COLOR_BTNFACE));
        if (editable)
            continue;
        SetFocus(control->m_hWnd);
        ui::Key(VK_UP, 0, control->m_hWnd);
        ui::Type(L"9");
        Pump();
        EXPECT_EQ(Shown(*control), "2023-07-05");
        ChooseInCalendar(control->m_hWnd, {VK_RIGHT});
        EXPECT_EQ(Shown(*control), "2023-07-05") << "the choice is undone";
        SetFocus(other);
        Pump();
        EXPECT_TRUE(sent.empty());
    }
}

TEST_F(DatePickerTest, StatesFromSemanticErrorAvailabilityAndModified)
{
    auto control = Make(L"<ControlData value='2023-07-05'/>");
    control->SetSemanticError(L"refused");
    // The error set above is checked after UpdateStateIcon, the updates below without that call.
    // State 5 goes with the semantic error, 6 with available='0' and 4 with modified='1'.
    control->UpdateStateIcon();
    EXPECT_EQ(control->GetState(), 5);
    EXPECT_EQ(view->TooltipOf(control->GetIconWindow()), "refused");
    control->Update(Parse(L"<ControlData value='2023-07-05' available='0'/>").node);
    EXPECT_EQ(control->GetState(), 6);
    control->Update(Parse(L"<ControlData value='2023-07-05' modified='1'/>").node);
    EXPECT_EQ(control->GetState(), 4);
}

TEST_F(DatePickerTest, TheFactoryRow)
{
    CCustomControlFactory factory;
    struct Case {
        const wchar_t* xml;
        int width;
        bool enabled;
    };
    // Without OverwriteSize the picker is 150 wide; a controlWidth of 0 counts as not given, and
    // 200 is taken.
    const Case cases[] = {
        {L"<FdtDatePickerControl tag='D' label='Date'/>", 150, true},
        {L"<FdtDatePickerControl tag='D'><OverwriteSize controlWidth='0'/></FdtDatePickerControl>", 150, true},
        {L"<FdtDatePickerControl tag='D'><OverwriteSize controlWidth='200'/></FdtDatePickerControl>", 200, true},
        {L"<FdtDatePickerControl tag='D' enabled='0'/>", 150, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(_bstr_t(c.xml).utf8());
        Snippet snippet = Parse(c.xml);
        std::unique_ptr<IFdtControl> control(factory.CreateControl(snippet.node, view.get(), &controller));
        auto* picker = dynamic_cast<CFdtDatePickerControl*>(control.get());
        ASSERT_TRUE(picker);
        EXPECT_EQ(control->GetTag(), _bstr_t(L"D"));
        EXPECT_EQ(PlacedIn(window.m_hWnd, picker->m_hWnd).right - PlacedIn(window.m_hWnd, picker->m_hWnd).left,
                  c.width);
        // Described disabled: the factory disables the picker and makes it read-only.
        EXPECT_EQ(IsWindowEnabled(picker->m_hWnd) != FALSE, c.enabled);
        EXPECT_EQ(picker->IsReadOnly(), !c.enabled);
    }
}

} // namespace
