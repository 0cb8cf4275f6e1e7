// The text and packed-ASCII controls: their windows where the geometry puts them, the state that
// ControlData and typing give, one TextDataSet event per confirmed change, and the edit commands and
// Ctrl+A on the box.
#include "platform/controls/Clipboard.h"
#include "platform/ui/Input.h"
#include "uiframework/controls/FdtPackedAsciiControl.h"
#include "uiframework/controls/FdtTextControl.h"
#include "uiframework/controls/tests/ControlTestSupport.h"
#include "uiframework/shell/DefaultLabelWidth.h"

#include <cstring>

namespace {

using namespace controltest;
namespace ui = platform::ui;

// The clipboard's text, and a text put on it.
std::wstring ClipboardText()
{
    // The result is empty both when the clipboard cannot be opened and when it holds no Unicode
    // text. The characters are copied before the clipboard is closed, because the handle belongs
    // to the clipboard and may not be used afterwards.
    std::wstring text;
    if (!OpenClipboard(nullptr))
        return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data)))
            text = chars;
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

void PutOnClipboard(const std::wstring& text)
{
    // ASSERT_TRUE returns from this helper only, and the calling test runs on. The macro also
    // needs a function that returns void.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The terminating null is counted, since a reader of CF_UNICODETEXT takes the text up to it:
    // "ab" needs 3 characters, 6 bytes on Windows.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(block), text.c_str(), bytes);
    GlobalUnlock(block);
    // Once this succeeds the system owns the block, so it must not be freed or written to here.
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

std::pair<DWORD, DWORD> Selection(HWND box)
{
    // The end is the position after the last selected character, so "Tag 42" selected whole gives
    // 0 and 6. Two equal numbers mean that nothing is selected and give the place of the caret.
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

// The helpers follow one path: Make builds a control with its windows, Apply feeds it ControlData,
// and Text and IconOf read back what its windows show. A test that cares about the values of the
// events calls RecordValues before it types.
class TextControlTest : public ControlFixture {
protected:
    // The caller owns the control. Its id 11 is what the view records in stateChanges. Create runs
    // before the tag and the view id are set, so the windows exist in every control a test gets.
    std::unique_ptr<CFdtTextControl> Make(bool packed = false, bool iconTooltip = true)
    {
        std::unique_ptr<CFdtTextControl> control;
        if (packed)
            control = std::make_unique<CFdtPackedAsciiControl>(11, view.get(), &controller, iconTooltip, false);
        else
            control = std::make_unique<CFdtTextControl>(11, view.get(), &controller, iconTooltip, false);
        control->Create();
        control->SetTag(L"4096");
        control->SetViewId(7);
        return control;
    }
    // The parsed document is a temporary that lives until Update has returned, so its node stays
    // valid for the call. The result of Update is dropped here, and tests that check it call
    // Update themselves.
    void Apply(CFdtTextControl& control, const std::wstring& xml) { control.Update(Parse(xml).node); }
    std::string Text(HWND window) { return CFdtControlBase::GetWindowTextOf(window).utf8(); }
    HICON IconOf(CFdtTextControl& control)
    {
        // The handle is compared with that of GetIconById, which works as long as one id gives the
        // same handle each time.
        return reinterpret_cast<HICON>(::SendMessageW(control.GetIconWindow(), STM_GETICON, 0, 0));
    }
    // The events the edit model got, as "value valid" texts.
    std::vector<std::string> values;
    void RecordValues()
    {
        // The handler takes the place of any earlier one and answers true to every event, but
        // writes down only the text events. It captures the fixture, which holds the list.
        edit.onEvent = [this](CUIEventBase* event) {
            if (auto* text = dynamic_cast<CTextDataSetEvent*>(event))
                values.push_back(text->GetValue().utf8() + (text->IsValueValid() ? " valid" : " invalid"));
            return true;
        };
    }
};

TEST_F(TextControlTest, WindowsSitWhereTheGeometryPutsThemAndMoveAsOne)
{
    // All x values below build on this width: the label ends at 120, the icon takes 16, a gap of
    // 10 leads to the box at 146, and after its 150 and another gap of 10 the unit starts at 306.
    // Another default width would make them all wrong, so the test stops here.
    ASSERT_EQ(DefaultLabelWidth(), 120);
    auto control = Make();
    HWND v = window.m_hWnd;
    EXPECT_EQ(PlacedIn(v, control->GetLabelWindow()), (RECT{0, 0, 120, 32}));
    EXPECT_EQ(PlacedIn(v, control->GetIconWindow()), (RECT{120, 0, 136, 16}));
    EXPECT_EQ(PlacedIn(v, control->GetBoxWindow()), (RECT{146, 0, 296, 24}));
    EXPECT_EQ(PlacedIn(v, control->GetUnitWindow()), (RECT{306, -2, 330, 22}));
    // The extent ends at the right edge of the box, 146 + 150 = 296, although the empty unit
    // window lies further right.
    EXPECT_EQ(control->GetSize().cx, 296) << "no unit text: the unit is not part of the control";
    EXPECT_EQ(control->GetSize().cy, 32);
    control->SetPosition(0, 100);
    EXPECT_EQ(PlacedIn(v, control->GetUnitWindow()), (RECT{306, 98, 330, 122})) << "an empty unit moves along";
    control->SetPosition(0, 0);

    // With a text the unit counts as part of the control, and its top at -2 becomes the top of the
    // whole. Placing the control at y 40 therefore puts the unit at 40 and the label at 42. In x
    // all windows shift by the same 10.
    control->SetUnit(L"mbar");
    EXPECT_EQ(control->GetPosition().y, -2) << "the unit window starts 2 px above the label";
    control->SetPosition(10, 40);
    EXPECT_EQ(control->GetPosition().x, 10);
    EXPECT_EQ(control->GetPosition().y, 40);
    EXPECT_EQ(PlacedIn(v, control->GetLabelWindow()).top, 42) << "a unit text moves the label down 2 px";
    EXPECT_EQ(PlacedIn(v, control->GetLabelWindow()).left, 10);
    EXPECT_EQ(PlacedIn(v, control->GetBoxWindow()).left, 156);
    EXPECT_EQ(PlacedIn(v, control->GetUnitWindow()).left, 316);
}

TEST_F(TextControlTest, TheUnitWindowFitsItsTextAndTheUpdateSaysSo)
{
    auto control = Make();
    EXPECT_TRUE(control->Update(Parse(L"<ControlData unit='kPa'/>").node)) << "a new width";
    EXPECT_FALSE(control->Update(Parse(L"<ControlData unit='kPa'/>").node)) << "the same unit again";
    // The text is measured in the stock GUI font, which the unit window has to use as well if the
    // two widths are to agree. The 10 pixels added below are the room around the text.
    const int width =
        GetTextWidth(control->GetUnitWindow(), L"kPa", static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    const RECT unit = PlacedIn(window.m_hWnd, control->GetUnitWindow());
    EXPECT_EQ(unit.right - unit.left, width + 10);
}

// The result of Update is compared with the size measured before and after, so that the two cannot
// drift apart. An empty unit on a new control changes nothing, whereas an empty unit after 'kPa'
// takes the unit out of the extent.
TEST_F(TextControlTest, TheUpdateReportsAChangedExtentOnlyWhenAShownUnitChangesIt)
{
    struct Case {
        const wchar_t* first;
        const wchar_t* second;
        bool changed;
    };
    const Case cases[] = {
        {L"<ControlData value='1'/>", nullptr, false},
        {L"<ControlData value='1' unit=''/>", nullptr, false},
        {L"<ControlData unit='kPa'/>", nullptr, true},
        {L"<ControlData unit='kPa'/>", L"<ControlData unit='mbar'/>", true},
        {L"<ControlData unit='kPa'/>", L"<ControlData unit=''/>", true},
    };
    for (const Case& c : cases) {
        auto control = Make();
        // Where there is no second text the first is the update under test and starts from a
        // control just made. Otherwise the first only prepares the control, before the size is
        // taken.
        const std::wstring last = c.second ? c.second : c.first;
        if (c.second)
            control->Update(Parse(c.first).node);
        const SIZE before = control->GetSize();
        EXPECT_EQ(control->Update(Parse(last).node), c.changed) << _bstr_t(last.c_str()).utf8();
        const SIZE after = control->GetSize();
        EXPECT_EQ(before.cx != after.cx || before.cy != after.cy, c.changed) << _bstr_t(last.c_str()).utf8();
    }
}

TEST_F(TextControlTest, ControlDataGivesStateIconAndTooltipInTheSharedMapping)
{
    struct Case {
        const wchar_t* controlData;
        int state;
        int icon;
        const char* tooltip; // with the icon tooltip on
    };
    // Only the digits count for available, refreshing and modified: 'false' and 'true' leave the
    // state at 0. Not available wins over modified, giving 6 and not 4. State 4 has the same icon
    // as state 0 and differs only in its tooltip. In the last row 12 lies above the maximum of 10,
    // so the validator supplies the error text.
    const Case cases[] = {
        {L"<ControlData value='1'/>", 0, 34, ""},
        {L"<ControlData value='1' available='0' modified='1'/>", 6, 29, "Value is not available!"},
        {L"<ControlData value='1' available='false'/>", 0, 34, ""},
        {L"<ControlData value='1' refreshing='1'/>", 1, 16, "This value is read from device periodically!"},
        {L"<ControlData value='1' refreshing='true'/>", 0, 34, ""},
        {L"<ControlData value='1' modified='1'/>", 4, 34, "This value is modified!"},
        {L"<ControlData value='1' modified='true'/>", 0, 34, ""},
        {L"<ControlData value='1' semanticError='Too large'/>", 5, 30, "Too large"},
        {L"<ControlData value='12' ><Validator type='numericRange' min='0' max='10'/></ControlData>", 5, 30,
         "Numeric value must be within 0 and 10"},
    };
    for (bool iconTooltip : {true, false}) {
        for (const Case& c : cases) {
            auto control = Make(false, iconTooltip);
            Apply(*control, c.controlData);
            EXPECT_EQ(control->GetState(), c.state) << _bstr_t(c.controlData).utf8();
            EXPECT_EQ(IconOf(*control), GetIconById(c.icon)) << _bstr_t(c.controlData).utf8();
            const bool errorState = c.state == 5;
            // With icon tooltips switched off an error still shows its text, since the user could
            // not learn the reason otherwise. The other states then show none.
            EXPECT_EQ(view->TooltipOf(control->GetIconWindow()), iconTooltip || errorState ? c.tooltip : "")
                << _bstr_t(c.controlData).utf8() << (iconTooltip ? " with" : " without") << " icon tooltips";
        }
    }
}

TEST_F(TextControlTest, NotAvailableAgainShowsItsTooltipAgain)
{
    auto control = Make();
    Apply(*control, L"<ControlData value='1' available='0'/>");
    EXPECT_EQ(view->TooltipOf(control->GetIconWindow()), "Value is not available!");
    Apply(*control, L"<ControlData value='1'/>");
    EXPECT_EQ(control->GetState(), 0);
    EXPECT_EQ(view->TooltipOf(control->GetIconWindow()), "");
    Apply(*control, L"<ControlData value='1' available='0'/>");
    EXPECT_EQ(view->TooltipOf(control->GetIconWindow()), "Value is not available!");
    // The three updates go from 0 to 6, back to 0 and to 6 again, with one call each. Making the
    // control adds no call of its own.
    EXPECT_EQ(view->stateChanges, (std::vector<int>{11, 11, 11})) << "the view hears of each change";
}

TEST_F(TextControlTest, FlagTextsOfEnabledAndVisible)
{
    auto control = Make();
    Apply(*control, L"<ControlData value='1' enabled='false'/>");
    EXPECT_TRUE(GetWindowLongPtrW(control->GetBoxWindow(), GWL_STYLE) & ES_READONLY);
    // A disabled box could not take the focus, so its text could not be selected or copied.
    EXPECT_TRUE(IsWindowEnabled(control->GetBoxWindow())) << "read-only, never disabled";
    Apply(*control, L"<ControlData value='1' enabled='true'/>");
    EXPECT_FALSE(GetWindowLongPtrW(control->GetBoxWindow(), GWL_STYLE) & ES_READONLY);
    Apply(*control, L"<ControlData value='1' visible='false'/>");
    EXPECT_FALSE(IsWindowVisible(control->GetBoxWindow()));
    EXPECT_FALSE(IsWindowVisible(control->GetLabelWindow()));
    Apply(*control, L"<ControlData value='1' visible='true'/>");
    // IsWindowVisible also asks the parents, so the window of the fixture has to be shown for this
    // to hold.
    EXPECT_TRUE(IsWindowVisible(control->GetBoxWindow()));
    // A text that is no flag is an error and not taken as false.
    EXPECT_THROW(Apply(*control, L"<ControlData enabled='yes'/>"), std::runtime_error);
    // The block of events ends with the failed update: typing is reported again.
    SetFocus(control->GetBoxWindow());
    ui::Type(L"5", control->GetBoxWindow());
    ui::Key(VK_RETURN, 0, control->GetBoxWindow());
    Pump();
    EXPECT_EQ(Events(kTextDataSetEventKind), 1);
}

TEST_F(TextControlTest, TypingAndReturnFireOneEventAndTabAfterwardsNone)
{
    RecordValues();
    auto control = Make();
    Apply(*control, L"<ControlData value='1.5'/>");
    HWND box = control->GetBoxWindow();
    // A second window that can take the focus, so that leaving the box can be tried without the
    // Return key.
    HWND other = CreatePlainButton(window.m_hWnd, 400, 300);
    SetFocus(box);
    ::SendMessageW(box, EM_SETSEL, 0, -1);
    ui::Type(L"2.5", box);
    Pump();
    EXPECT_EQ(control->GetState(), 4) << "a typed change shows as modified";
    ui::Key(VK_RETURN, 0, box);
    Pump();
    EXPECT_EQ(values, (std::vector<std::string>{"2.5 valid"}));
    SetFocus(other);
    Pump();
    EXPECT_EQ(values.size(), 1u) << "leaving the box after the commit sends nothing";
    // Leaving without a change sends nothing either.
    SetFocus(box);
    SetFocus(other);
    EXPECT_EQ(values.size(), 1u);
    // A change and the focus going elsewhere: one event.
    SetFocus(box);
    // The caret still stands behind the "2.5" typed before, because an edit control keeps it when
    // the focus goes and comes back. The 7 is therefore appended and the value becomes 2.57.
    ui::Type(L"7", box);
    Pump();
    SetFocus(other);
    Pump();
    EXPECT_EQ(values, (std::vector<std::string>{"2.5 valid", "2.57 valid"}));
}

TEST_F(TextControlTest, ARejectionShowsStateFiveUntilTheNextKey)
{
    // The handler returns true and still refuses the value: the error text set on the event is
    // what leads to state 5 and becomes the tooltip.
    edit.onEvent = [](CUIEventBase* event) {
        event->SetError(L"Value refused by the device");
        return true;
    };
    auto control = Make();
    Apply(*control, L"<ControlData value='1'/>");
    HWND box = control->GetBoxWindow();
    SetFocus(box);
    ui::Type(L"9", box);
    ui::Key(VK_RETURN, 0, box);
    Pump();
    EXPECT_EQ(Events(kTextDataSetEventKind), 1);
    EXPECT_EQ(control->GetState(), 5);
    EXPECT_EQ(view->TooltipOf(control->GetIconWindow()), "Value refused by the device");
    ui::Type(L"1", box);
    Pump();
    EXPECT_EQ(control->GetState(), 4) << "typing clears the refusal";
}

TEST_F(TextControlTest, AnUpdateWhileTypingFiresNothing)
{
    auto control = Make();
    Apply(*control, L"<ControlData value='1'/>");
    HWND box = control->GetBoxWindow();
    SetFocus(box);
    ui::Type(L"23", box);
    Pump();
    // The update replaces the half-typed text and also drops the pending change, so the state
    // returns to 0 and the Return below has nothing to report.
    Apply(*control, L"<ControlData value='5'/>");
    EXPECT_EQ(Text(box), "5");
    EXPECT_EQ(control->GetState(), 0);
    ui::Key(VK_RETURN, 0, box);
    Pump();
    EXPECT_EQ(Events(kTextDataSetEventKind), 0) << "the value from ControlData is no user change";
}

TEST_F(TextControlTest, TheKeyUpOfAReturnPressedElsewhereCommitsNothing)
{
    auto control = Make();
    Apply(*control, L"<ControlData value='1'/>");
    HWND box = control->GetBoxWindow();
    SetFocus(box);
    // The typed 4 leaves a change waiting. Without it the missing event would prove nothing, as an
    // unchanged box sends none anyway.
    ui::Type(L"4", box);
    Pump();
    ui::KeyUp(VK_RETURN, box);
    Pump();
    EXPECT_EQ(Events(kTextDataSetEventKind), 0);
}

TEST_F(TextControlTest, TheStringLengthCutsTheValue)
{
    auto control = Make();
    Apply(*control, L"<ControlData value='ABCDEFGH' stringLength='5'/>");
    HWND box = control->GetBoxWindow();
    EXPECT_EQ(Text(box), "ABCDE");
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // The caret is at the end and nothing is selected. The X typed below would therefore have to
    // be a sixth character and cannot replace one of the five.
    EXPECT_EQ(start, 5u);
    EXPECT_EQ(end, 5u);
    SetFocus(box);
    ui::Type(L"X", box);
    Pump();
    EXPECT_EQ(Text(box), "ABCDE") << "no sixth character";
}

TEST_F(TextControlTest, PackedAsciiTakesOnlyItsCharacters)
{
    auto control = Make(true);
    HWND box = control->GetBoxWindow();
    SetFocus(box);
    ui::Type(L"a", box);
    // The refused characters have codes of 0x60 and above. The letter a, 0x61, is let in but
    // turned into a capital.
    for (wchar_t refused : {L'`', L'{', L'~', L'\x7F', L'\xE9'})
        ui::Character(refused, box);
    Pump();
    EXPECT_EQ(Text(box), "A");

    auto paste = [&](const wchar_t* text) {
        PutOnClipboard(text);
        ::SendMessageW(box, WM_PASTE, 0, 0);
    };
    paste(L"b~c");
    EXPECT_EQ(Text(box), "A") << "one refused character refuses the whole paste";
    // The caret stands behind the A already there, so the pasted letters follow it, in capitals as
    // when typed.
    paste(L"ab");
    EXPECT_EQ(Text(box), "AAB");
}

TEST_F(TextControlTest, TheEditCommandsWorkOnTheBoxWithTheClipboard)
{
    RecordValues();
    auto control = Make();
    Apply(*control, L"<ControlData value='Tag 42'/>");
    HWND box = control->GetBoxWindow();
    // The command goes straight to the box, as a menu would send it, with the id in the low word.
    // It needs no focus, which is set only later for the Return key.
    const auto command = [&](WORD id) { ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(id, 0), 0); };
    command(ID_EDIT_SELECT_ALL);
    EXPECT_EQ(Selection(box), (std::pair<DWORD, DWORD>{0, 6}));
    command(ID_EDIT_COPY);
    EXPECT_EQ(ClipboardText(), L"Tag 42");
    ::SendMessageW(box, EM_SETSEL, 0, 4);
    // Positions 0 to 4 cover "Tag " with its space. The cut leaves "42", and the undo brings the
    // whole text back, so the paste at 6 gives "Tag 42Tag ".
    command(ID_EDIT_CUT);
    EXPECT_EQ(Text(box), "42");
    EXPECT_EQ(ClipboardText(), L"Tag ");
    command(ID_EDIT_UNDO);
    EXPECT_EQ(Text(box), "Tag 42");
    ::SendMessageW(box, EM_SETSEL, 6, 6);
    command(ID_EDIT_PASTE);
    EXPECT_EQ(Text(box), "Tag 42Tag ");
    ::SendMessageW(box, EM_SETSEL, 0, 4);
    command(ID_EDIT_CLEAR);
    EXPECT_EQ(Text(box), "42Tag ");
    command(ID_EDIT_CLEAR_ALL);
    EXPECT_EQ(Text(box), "");
    EXPECT_TRUE(values.empty()) << "a command fires nothing by itself";
    PutOnClipboard(L"Tag 7");
    // Clear all has left the box empty, so the pasted text is the whole value. The paste marks the
    // box as modified, and the event comes only with the Return key.
    command(ID_EDIT_PASTE);
    EXPECT_EQ(control->GetState(), 4) << "the pasted text counts as typed";
    SetFocus(box);
    ui::Key(VK_RETURN, 0, box);
    Pump();
    EXPECT_EQ(values, (std::vector<std::string>{"Tag 7 valid"}));

    // A box that may not be edited takes no change from a command, but selects and copies.
    Apply(*control, L"<ControlData value='Tag 42' enabled='false'/>");
    // A text unlike the value, so that a paste that got through would be seen. It also shows below
    // that the copy really replaces what the clipboard held.
    PutOnClipboard(L"other");
    for (WORD id : {ID_EDIT_PASTE, ID_EDIT_CUT, ID_EDIT_CLEAR_ALL, ID_EDIT_UNDO})
        command(id);
    EXPECT_EQ(Text(box), "Tag 42");
    command(ID_EDIT_SELECT_ALL);
    command(ID_EDIT_COPY);
    EXPECT_EQ(ClipboardText(), L"Tag 42");

    // The packed-ASCII control checks a pasted text as it checks typing.
    auto packed = Make(true);
    PutOnClipboard(L"b~c");
    ::SendMessageW(packed->GetBoxWindow(), WM_COMMAND, MAKEWPARAM(ID_EDIT_PASTE, 0), 0);
    EXPECT_EQ(Text(packed->GetBoxWindow()), "");
    PutOnClipboard(L"ab");
    ::SendMessageW(packed->GetBoxWindow(), WM_COMMAND, MAKEWPARAM(ID_EDIT_PASTE, 0), 0);
    EXPECT_EQ(Text(packed->GetBoxWindow()), "AB");
}

TEST_F(TextControlTest, CtrlASelectsTheWholeText)
{
    const struct {
        const wchar_t* controlData;
        const char* afterTyping;
    } cases[] = {
        {L"<ControlData value='1250.5'/>", "7"},
        {L"<ControlData value='1250.5' enabled='0'/>", "1250.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(_bstr_t(c.controlData).utf8());
        auto control = Make();
        Apply(*control, c.controlData);
        HWND box = control->GetBoxWindow();
        SetFocus(box);
        ::SendMessageW(box, EM_SETSEL, 3, 3);
        // The caret was in the middle, at 3, so a selection from 0 to 6 can only come from this
        // key. The text must be unchanged as well: Ctrl+A may not reach the box as a character and
        // replace anything.
        ui::Key('A', ui::kControl, box);
        Pump();
        EXPECT_EQ(Selection(box), (std::pair<DWORD, DWORD>{0, 6}));
        EXPECT_EQ(Text(box), "1250.5");
        // Typing then replaces it, where typing is allowed.
        ui::Type(L"7", box);
        Pump();
        // In the box that may be edited the 7 replaces all six characters. In the read-only one
        // the selection works too, but the text stays.
        EXPECT_EQ(Text(box), c.afterTyping);
    }
}

TEST_F(TextControlTest, APasswordShowsStarsAndCopiesNothing)
{
    auto control = Make();
    // Called when the windows already exist, so the style has to reach the box that is there.
    control->SetPasswordStyle();
    Apply(*control, L"<ControlData value='1234'/>");
    HWND box = control->GetBoxWindow();
    EXPECT_EQ(::SendMessageW(box, EM_GETPASSWORDCHAR, 0, 0), L'*');
    // A known text goes onto the clipboard first: if copy or cut put anything there, even an empty
    // text or the stars, "kept" would be gone.
    PutOnClipboard(L"kept");
    ::SendMessageW(box, EM_SETSEL, 0, -1);
    ::SendMessageW(box, WM_COPY, 0, 0);
    ::SendMessageW(box, WM_CUT, 0, 0);
    EXPECT_EQ(ClipboardText(), L"kept") << "the PIN never reaches the clipboard";
    // Text reads the real characters, as the stars are only the way the box draws them.
    EXPECT_EQ(Text(box), "1234") << "a cut keeps the text";
}

} // namespace
