// The numeric control: the characters its value type and edit format let through, the check of the
// whole text with its message, the trimmed value, the hexadecimal text sent in decimal, and its
// right-aligned box.
#include "platform/controls/Clipboard.h"
#include "platform/ui/Input.h"
#include "platform/ui/Render.h"
#include "uiframework/controls/FdtNumericControl.h"
#include "uiframework/controls/tests/ControlTestSupport.h"
#include "uiframework/shell/DefaultLabelWidth.h"

#include <cstring>

namespace {

using namespace controltest;
namespace ui = platform::ui;

const char kFormatMessage[] = "##VALIDATION_ERROR_NOTMATCH_EDITFORMAT";

// Drives the control through its real box window: a test builds one with Make, sends keys or a
// paste, pumps the messages, and reads the text, the state and the tooltip back. What the control
// sends out arrives in edit.onEvent and is collected in values. Setting refusal makes the handler
// refuse from then on.
class NumericControlTest : public ControlFixture {
protected:
    // The base fixture goes first, because the handler and the button below need its edit model
    // and its window.
    void SetUp() override
    {
        ControlFixture::SetUp();
        // A text event is recorded with its value and its validity in one string, such as "12x
        // invalid". Recording comes before the refusal, so a refused value still shows up in
        // values.
        edit.onEvent = [this](CUIEventBase* event) {
            if (auto* text = dynamic_cast<CTextDataSetEvent*>(event))
                values.push_back(text->GetValue().utf8() + (text->IsValueValid() ? " valid" : " invalid"));
            if (!refusal.empty())
                event->SetError(_bstr_t(refusal.c_str()));
            // The result stays true even for a refused event; the refusal travels in the error set
            // on the event.
            return true;
        };
        // A second window that can take the focus, so that a test can make the box lose it.
        other = CreatePlainButton(window.m_hWnd, 400, 300);
    }
    // A control as the factory leaves it (edit format of the description), then its ControlData.
    std::unique_ptr<CFdtNumericControl> Make(const wchar_t* controlData, const wchar_t* descriptionFormat = L"")
    {
        // The caller owns the control, and its windows must go before the fixture's view and
        // controller, to which it holds pointers. A local unique_ptr in the test body gives that
        // order.
        auto control = std::make_unique<CFdtNumericControl>(12, view.get(), &controller, true, false);
        control->Create();
        control->SetTag(L"4100");
        control->SetViewId(7);
        // The description's format is set before Update, so a value type or format in the
        // ControlData is applied on top of it. Reversing the two would change which pattern wins.
        // An empty string leaves the control without a description format.
        if (*descriptionFormat)
            control->SetEditFormat(descriptionFormat);
        // The parsed snippet is a temporary that lasts to the end of this statement. A test that
        // reads the node again after Update keeps its own Snippet.
        control->Update(Parse(controlData).node);
        return control;
    }
    static std::string Text(HWND window) { return CFdtControlBase::GetWindowTextOf(window).utf8(); }
    // Types into the emptied box.
    std::string TypeInto(CFdtNumericControl& control, const std::wstring& keys)
    {
        HWND box = control.GetBoxWindow();
        SetFocus(box);
        // The value from Make is cleared first, so the filter judges the keys from an empty text
        // onwards.
        SetWindowTextW(box, L"");
        ui::Type(keys, box);
        Pump();
        return Text(box);
    }
    void Paste(HWND box, const wchar_t* text)
    {
        // A failed assertion leaves just this helper, not the calling test; the test then goes on
        // and fails at its own checks.
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        // The terminating zero is copied too, since CF_UNICODETEXT is read up to it: "12x" takes
        // four characters.
        const size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
        // The clipboard wants a movable block, which therefore has to be locked for the copy and
        // unlocked before it is handed over.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
        std::memcpy(GlobalLock(block), text, bytes);
        GlobalUnlock(block);
        // From here on the system owns the block, so it is not freed here.
        SetClipboardData(CF_UNICODETEXT, block);
        // The clipboard is closed before WM_PASTE, because the box has to open it itself to read
        // the text.
        CloseClipboard();
        ::SendMessageW(box, WM_PASTE, 0, 0);
        Pump();
    }

    // Texts of the received events in order of arrival. Building a new control does not empty it,
    // so tests that loop over cases clear it themselves.
    std::vector<std::string> values;
    // The error given to incoming events; while it is empty they are accepted.
    std::string refusal;
    HWND other = nullptr;
    CDefaultLabelWidthScope labelWidth;
};

// Refused characters are dropped one at a time and the following ones are still tried. In "1-2"
// the minus cannot follow a digit, but the 2 can, which leaves "12".
TEST_F(NumericControlTest, TypedCharactersAreTakenOnlyWhenTheTextCanStillBecomeANumber)
{
    struct Case {
        const wchar_t* controlData;
        const wchar_t* descriptionFormat;
        // A wide string object rather than a pointer, so that the case of 41 digits can be built
        // by repetition.
        std::wstring typed;
        std::string shown;
    };
    // The filter limits the shape and length of the text, not its range: EUInt8 takes 999 but no
    // fourth digit, and EInt8 takes a minus and three digits. With '%5.2f' the sixth integer digit
    // and the third decimal are dropped. With '%.0f' the point is dropped, so "12.5" becomes
    // "125". A control with neither value type nor format takes nothing.
    const Case cases[] = {
        {L"<ControlData valueType='EInt8'/>", L"", L"-128", "-128"},
        {L"<ControlData valueType='EInt8'/>", L"", L"-1234", "-123"},
        {L"<ControlData valueType='EInt8'/>", L"", L"1-2", "12"},
        {L"<ControlData valueType='EUInt8'/>", L"", L"-5", "5"},
        {L"<ControlData valueType='EUInt8'/>", L"", L"999", "999"},
        {L"<ControlData valueType='EUInt8'/>", L"", L"9999", "999"},
        {L"<ControlData valueType='EUInt32'/>", L"", L"12345678901", "1234567890"},
        {L"<ControlData valueType='EFloat'/>", L"", L"1.5e-3", "1.5e-3"},
        {L"<ControlData valueType='EFloat'/>", L"", L"1a", "1a"},
        {L"<ControlData valueType='EFloat'/>", L"", L"a1", "1"},
        {L"<ControlData valueType='EFloat'/>", L"", L"-2", "-2"},
        {L"<ControlData valueType='EFloat'/>", L"", L"1e5E", "1e5E"},
        {L"<ControlData valueType='EFloat'/>", L"", L"1E-", "1E-"},
        {L"<ControlData valueType='EFloat'/>", L"", std::wstring(41, L'7'), std::string(40, '7')},
        {L"<ControlData valueType='EFloat' editFormat='%5.2f'/>", L"", L"12345.67", "12345.67"},
        {L"<ControlData valueType='EFloat' editFormat='%5.2f'/>", L"", L"123456", "12345"},
        {L"<ControlData valueType='EFloat' editFormat='%5.2f'/>", L"", L"1.234", "1.23"},
        {L"<ControlData valueType='EFloat' editFormat='%.0f'/>", L"", L"12.5", "125"},
        {L"<ControlData valueType='EFloat' editFormat='%f'/>", L"", L"-3.5", "-35"},
        {L"<ControlData valueType='EUInt16' editFormat='%4X'/>", L"", L"FFFFF", "FFFF"},
        {L"<ControlData valueType='EUInt16' editFormat='%4X'/>", L"", L"a1g-", "a1"},
        {L"<ControlData valueType='EInt16' editFormat='%3d'/>", L"", L"-1234", "-123"},
        {L"<ControlData/>", L"", L"1", ""},
        {L"<ControlData/>", L"%3d", L"1234", "123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(_bstr_t(c.controlData).utf8() + " " + _bstr_t(c.descriptionFormat).utf8() + " typed " +
                     _bstr_t(c.typed.c_str()).utf8());
        // A fresh control for each case, so that no format or width of the case before remains.
        auto control = Make(c.controlData, c.descriptionFormat);
        EXPECT_EQ(TypeInto(*control, c.typed), c.shown);
    }
}

// The filter looks at the text as it would be with the character put in at the caret, so the same
// key can be taken at one place and refused at another.
TEST_F(NumericControlTest, AnExponentIsTakenOnlyWhereItCanFollowTheDigitsOfTheNumber)
{
    struct Case {
        const wchar_t* controlData;
        const wchar_t* before;
        // Characters in front of the caret: "-47110.000" is ten long, so 10 is its end and 1 lies
        // right behind the minus.
        int caret;
        const wchar_t* typed;
        const char* shown;
    };
    // The two controls differ in their pattern: this one has that of the fixed-point format, the
    // other that of the real value type. A second e is refused here, while the value type alone
    // lets "1e5E" through.
    const wchar_t* fixed = L"<ControlData valueType='EFloat' editFormat='%.3f'/>";
    const wchar_t* plain = L"<ControlData valueType='EFloat'/>";
    // In front of the minus even the digits of "1e500" are refused, since no number has a sign
    // behind a digit. In an empty box the same keys stop at "1e50". With "E-1" the E has no digits
    // to follow and is dropped, after which "-1" is an ordinary start.
    const Case cases[] = {
        {fixed, L"-47110.000", 0, L"1e500", "-47110.000"}, // in front of the number: nothing to take
        {fixed, L"-47110.000", 1, L"e", "-47110.000"},     // between its sign and its digits
        {fixed, L"-47110.000", 10, L"e-5", "-47110.000e-5"},
        {fixed, L"", 0, L"1e500", "1e50"}, // two exponent digits at the most
        {fixed, L"", 0, L"1.e5", "1.e5"},
        {fixed, L"", 0, L"1e5e", "1e5"},
        {plain, L"", 0, L"e", ""},
        {plain, L"", 0, L"E-1", "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(_bstr_t(c.controlData).utf8() + " " + _bstr_t(c.before).utf8() + " at " + std::to_string(c.caret) +
                     " typed " + _bstr_t(c.typed).utf8());
        auto control = Make(c.controlData);
        HWND box = control->GetBoxWindow();
        SetFocus(box);
        // The text goes in before the caret is placed, since the position counts its characters.
        // Equal start and end give a caret without a selection, so nothing is overwritten.
        SetWindowTextW(box, c.before);
        ::SendMessageW(box, EM_SETSEL, c.caret, c.caret);
        ui::Type(c.typed, box);
        Pump();
        EXPECT_EQ(Text(box), c.shown);
    }
    // A number beyond the limits is refused with the range of the validator.
    auto control = Make(L"<ControlData valueType='EFloat' editFormat='%.3f' value='-1.000'>"
                        L"<Validator type='numericRange_double' min='-2.2' max='2.2'/></ControlData>");
    HWND box = control->GetBoxWindow();
    SetFocus(box);
    ::SendMessageW(box, EM_SETSEL, 0, -1);
    ui::Type(L"1e500", box);
    Pump();
    // The last zero is dropped as a third exponent digit, so the validator judges 1e50, which the
    // pattern accepts but the range does not.
    EXPECT_EQ(Text(box), "1e50");
    // No Return was pressed: the state and the tooltip follow the typing itself.
    EXPECT_EQ(control->GetState(), 5);
    EXPECT_EQ(view->TooltipOf(control->GetIconWindow()), "Numeric value must be within -2.2 and 2.2");
}

TEST_F(NumericControlTest, ASelectionIsReplacedByTheTypedCharacter)
{
    // 999 already fills the three digits of EUInt8, so another digit gets in only if the selected
    // text is left out of the check.
    auto control = Make(L"<ControlData valueType='EUInt8' value='999'/>");
    HWND box = control->GetBoxWindow();
    SetFocus(box);
    ::SendMessageW(box, EM_SETSEL, 0, -1);
    ui::Type(L"5", box);
    Pump();
    EXPECT_EQ(Text(box), "5") << "the digit is checked alone, not after the old text";
    ::SendMessageW(box, EM_SETSEL, 0, 1);
    // The 1 replaces the selected 5 and the 2 is then added behind it, now without a selection.
    ui::Type(L"12", box);
    Pump();
    EXPECT_EQ(Text(box), "12");
}

// CheckText reports a fault, not a success: false means the text is accepted and true means it is
// refused. The expectations below read the other way round for that reason.
TEST_F(NumericControlTest, EditFormatsGiveKindWidthsAndPattern)
{
    struct Case {
        const wchar_t* format;
        NumericFormatKind kind;
        // A width of 0 sets no limit, so '%d' accepts nine digits and '%.1f' nine integer digits.
        // A precision of 0 does limit: '%.0f' and '%8f' allow no decimals. The minus is not
        // counted, which lets "-12" pass '%2d' and "-12345.67" pass '%5.2f'.
        unsigned digits, integer, precision;
        const wchar_t* accepted;
        const wchar_t* refused;
    };
    const Case cases[] = {
        {L"%5.2f", NumericFormatKind::FixedPoint, 0, 5, 2, L"-12345.67", L"1.234"},
        {L"%.1f", NumericFormatKind::FixedPoint, 0, 0, 1, L"123456789.5", L"1.25"},
        {L"%.0f", NumericFormatKind::FixedPoint, 0, 0, 0, L"-12", L"1.5"},
        {L"%8f", NumericFormatKind::FixedPoint, 0, 8, 0, L"12345678", L"123456789"},
        {L"%d", NumericFormatKind::Decimal, 0, 0, 0, L"-123456789", L"1.5"},
        {L"%2d", NumericFormatKind::Decimal, 2, 0, 0, L"-12", L"123"},
        {L"%x", NumericFormatKind::Hexadecimal, 0, 0, 0, L"deadBEEF", L"-1"},
        {L"%4X", NumericFormatKind::Hexadecimal, 4, 0, 0, L"FFFF", L"10000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(_bstr_t(c.format).utf8());
        // The control has no windows here, as Create is not called; formats and text checks work
        // without them.
        CFdtNumericControl control(1, view.get(), &controller, false, false);
        control.SetEditFormat(c.format);
        EXPECT_EQ(control.GetFormatKind(), c.kind);
        EXPECT_EQ(control.GetDigitWidth(), c.digits);
        EXPECT_EQ(control.GetIntegerWidth(), c.integer);
        EXPECT_EQ(control.GetPrecision(), c.precision);
        EXPECT_FALSE(control.CheckText(c.accepted));
        EXPECT_TRUE(control.CheckText(c.refused));
    }
    // A lone minus, a lone point and the empty text can still become a fixed-point number.
    CFdtNumericControl fixed(1, view.get(), &controller, false, false);
    fixed.SetEditFormat(L"%5.2f");
    // An exponent may be unfinished, as in "1e-", or have two digits, as in "1.5E12". This lets
    // the user pass through such texts while typing.
    for (const wchar_t* partial : {L"-", L".", L"", L"1e-", L"1.5E12"})
        EXPECT_FALSE(fixed.CheckText(partial)) << _bstr_t(partial).utf8();
    EXPECT_TRUE(fixed.CheckText(L"1e123"));
    // Formats that are none of these change nothing.
    for (const wchar_t* unknown : {L"%u", L"%e", L"%g", L"%ld", L"x%d", L"%d%", L"%5.f", L""}) {
        // The formats are put on the control that already holds '%5.2f', so anything they changed
        // would show.
        fixed.SetEditFormat(unknown);
        EXPECT_EQ(fixed.GetFormatKind(), NumericFormatKind::FixedPoint) << _bstr_t(unknown).utf8();
        // The kind alone would not reveal a lost precision; the refused third decimal shows that
        // the old pattern and widths still work.
        EXPECT_TRUE(fixed.CheckText(L"1.234")) << _bstr_t(unknown).utf8();
    }
}

// Without a format the value type supplies both the pattern and the greatest length. Range is no
// part of this check.
TEST_F(NumericControlTest, ValueTypesWithoutFormatCheckPatternAndLength)
{
    CFdtNumericControl control(1, view.get(), &controller, false, false);
    EXPECT_FALSE(control.CheckText(L"")) << "the initial pattern matches the empty text";
    EXPECT_TRUE(control.CheckText(L"1")) << "no value type yet: no text is short enough";
    control.SetValueType(L"euint8");
    EXPECT_EQ(control.GetValueClass(), NumericValueClass::None) << "the names are compared exactly";
    control.SetValueType(L"EDouble");
    EXPECT_EQ(control.GetValueClass(), NumericValueClass::Real);
    EXPECT_EQ(control.GetMaxTextLength(), 310u);
    EXPECT_FALSE(control.CheckText(L"-1.5e-308"));
    // A digit anywhere is enough for the real patterns, so "x1y" passes and "xy" does not. The
    // filter for typed characters is stricter and drops a leading letter.
    EXPECT_FALSE(control.CheckText(L"x1y")) << "the real patterns are unanchored";
    EXPECT_TRUE(control.CheckText(L"xy"));
    // 311 digits are one more than the length of 310 allowed for EDouble, so the length refuses
    // what the pattern would take.
    EXPECT_TRUE(control.CheckText(_bstr_t(std::wstring(311, L'1').c_str())));
    // Seven digits are allowed besides the minus, enough for the lowest 24-bit number, -8388608.
    // One more zero makes it too long, and a plus sign is not in the pattern.
    control.SetValueType(L"EInt24");
    EXPECT_FALSE(control.CheckText(L"-8388608"));
    EXPECT_TRUE(control.CheckText(L"-83886080"));
    EXPECT_TRUE(control.CheckText(L"+1"));
}

TEST_F(NumericControlTest, AValueTypeOfTheControlDataReplacesThePatternButKeepsTheFormatsWidths)
{
    // The description's '%4X' is applied first and EFloat second. Kind and width stay as the
    // format set them, while the pattern becomes that of a real number: "1.5" passes, and "12345"
    // fails on the width of four.
    auto control = Make(L"<ControlData valueType='EFloat' value='1'/>", L"%4X");
    EXPECT_EQ(control->GetFormatKind(), NumericFormatKind::Hexadecimal);
    EXPECT_EQ(control->GetDigitWidth(), 4u);
    EXPECT_FALSE(control->CheckText(L"1.5")) << "the real pattern decides now";
    EXPECT_TRUE(control->CheckText(L"12345")) << "the width of the description's format still holds";
    // Within one Update the value type is applied before the format, so '%.2f' has the last word
    // on kind and pattern.
    control->Update(Parse(L"<ControlData valueType='EFloat' editFormat='%.2f' value='1'/>").node);
    EXPECT_EQ(control->GetFormatKind(), NumericFormatKind::FixedPoint) << "a format of the ControlData comes last";
    EXPECT_EQ(control->GetDigitWidth(), 4u) << "widths a format does not give stay";
    EXPECT_TRUE(control->CheckText(L"1.234"));
}

TEST_F(NumericControlTest, TheValueIsShownTrimmedAndTheNodeKeepsItsText)
{
    auto control = Make(L"<ControlData valueType='EUInt8' value='7'/>");
    // The snippet is kept in a variable because its node is read again after the Update.
    Snippet snippet = Parse(L"<ControlData valueType='EUInt8' value='  12 '/>");
    control->Update(snippet.node);
    EXPECT_EQ(Text(control->GetBoxWindow()), "12");
    EXPECT_EQ(GetNodeValueByXPath(snippet.node, L"./@value", L"").utf8(), "  12 ") << "the caller's node is untouched";
    // The blanks raise no format error, as the check sees the trimmed text.
    EXPECT_EQ(control->GetState(), 0);
    Snippet withoutValue = Parse(L"<ControlData valueType='EUInt8'/>");
    control->Update(withoutValue.node);
    EXPECT_EQ(Text(control->GetBoxWindow()), "12") << "a node without a value leaves the field as it is";
    // The fallback "none" comes back, which shows that Update has not added a value attribute to
    // the node.
    EXPECT_EQ(GetNodeValueByXPath(withoutValue.node, L"./@value", L"none").utf8(), "none");
}

TEST_F(NumericControlTest, APasteIsNotFilteredShowsTheFormatErrorAndGoesOutInvalid)
{
    auto control = Make(L"<ControlData valueType='EUInt8' value='1'/>");
    HWND box = control->GetBoxWindow();
    SetFocus(box);
    ::SendMessageW(box, EM_SETSEL, 0, -1);
    // A paste does not pass the filter for typed characters, so the x gets into the box and the
    // check of the whole text has to find it.
    Paste(box, L"12x");
    EXPECT_EQ(Text(box), "12x");
    EXPECT_EQ(control->GetState(), 5);
    EXPECT_EQ(view->TooltipOf(control->GetIconWindow()), kFormatMessage);
    EXPECT_EQ(control->GetEditFormatMessage().utf8(), kFormatMessage);
    // A faulty text is not held back: Return sends it with its validity flag off, and the receiver
    // decides.
    ui::Key(VK_RETURN, 0, box);
    Pump();
    EXPECT_EQ(values, (std::vector<std::string>{"12x invalid"}));
    // Corrected, the error and its message go.
    ui::Key(VK_BACK, 0, box);
    Pump();
    EXPECT_EQ(Text(box), "12");
    // State 4 means modified. The corrected text is valid again but was entered by the user, so
    // the state does not return to 0.
    EXPECT_EQ(control->GetState(), 4);
    EXPECT_EQ(control->GetEditFormatMessage().utf8(), "");
}

TEST_F(NumericControlTest, TheValidatorsMessageComesBeforeTheFormatsAndPlaceholdersAreAlwaysValid)
{
    // The value type and the validator both apply: the first limits 999 to three digits, the
    // second knows the range 0 to 255.
    auto control = Make(L"<ControlData valueType='EUInt8' value='1'>"
                        L"<Validator type='numericRange' min='0' max='255'/></ControlData>");
    HWND box = control->GetBoxWindow();
    SetFocus(box);
    ::SendMessageW(box, EM_SETSEL, 0, -1);
    ui::Type(L"999", box);
    Pump();
    EXPECT_EQ(control->GetState(), 5) << "the control takes 999; the validator reports the range";
    EXPECT_EQ(view->TooltipOf(control->GetIconWindow()), "Numeric value must be within 0 and 255");
    for (const wchar_t* placeholder : {L">>>", L"<<<", L"-/-"}) {
        auto plain = Make(L"<ControlData valueType='EUInt8'/>");
        // The placeholder is set from code, because typing it would run into the filter, which
        // takes digits alone for EUInt8.
        SetWindowTextW(plain->GetBoxWindow(), placeholder);
        // Validate returns true for a valid text, the opposite sense to CheckText.
        EXPECT_TRUE(plain->Validate()) << _bstr_t(placeholder).utf8();
    }
}

// The text is converted as an unsigned 32-bit number when it is sent; the box itself is not
// rewritten.
TEST_F(NumericControlTest, AHexadecimalTextGoesOutInDecimalAndOneThatIsNoNumberEmptyAndInvalid)
{
    struct Case {
        const wchar_t* format;
        const wchar_t* pasted;
        // The value, a blank and the validity. A leading blank, as in " invalid", therefore means
        // that an empty value was sent.
        const char* sent;
    };
    // FFFF is 65535, and ffffffff is 4294967295, the largest value of 32 bits. 100000000 is one
    // more than that and cannot be converted. The minus and the 0x prefix are no hexadecimal
    // digits and fail as well.
    const Case cases[] = {
        {L"%4X", L"FFFF", "65535 valid"},
        {L"%x", L"ffffffff", "4294967295 valid"},
        {L"%x", L"0", "0 valid"},
        {L"%x", L"100000000", " invalid"}, // beyond 32 bits, though the pattern takes it
        {L"%x", L"-1", " invalid"},
        {L"%x", L"0x1F", " invalid"},
        {L"%x", L"", " invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(_bstr_t(c.pasted).utf8() + " in " + _bstr_t(c.format).utf8());
        // The cases share the list, and each expects exactly one entry.
        values.clear();
        // None of the pasted texts equals the initial 1, so each case is a real change; Return on
        // an unchanged box would send nothing.
        auto control = Make(L"<ControlData value='1'/>", c.format);
        HWND box = control->GetBoxWindow();
        SetFocus(box);
        ::SendMessageW(box, EM_SETSEL, 0, -1);
        // The empty case deletes the selected text with Backspace, which counts as the user's
        // change just as a paste does.
        if (*c.pasted)
            Paste(box, c.pasted);
        else
            ui::Key(VK_BACK, 0, box);
        ui::Key(VK_RETURN, 0, box);
        Pump();
        EXPECT_EQ(values, (std::vector<std::string>{c.sent}));
        EXPECT_EQ(Text(box), _bstr_t(c.pasted).utf8()) << "the box keeps what was typed";
    }
    // Typed through the input path.
    values.clear();
    auto control = Make(L"<ControlData valueType='EUInt16' editFormat='%4X' value='0'/>");
    HWND box = control->GetBoxWindow();
    SetFocus(box);
    ::SendMessageW(box, EM_SETSEL, 0, -1);
    // The fifth F is dropped by the width of four, so FFFF is sent as 65535.
    ui::Type(L"FFFFF", box);
    ui::Key(VK_RETURN, 0, box);
    Pump();
    EXPECT_EQ(values, (std::vector<std::string>{"65535 valid"}));
}

TEST_F(NumericControlTest, OneEventPerChangeAndARefusalShowsStateFive)
{
    auto control = Make(L"<ControlData valueType='EInt16' value='1'/>");
    HWND box = control->GetBoxWindow();
    SetFocus(box);
    // Return sends a changed text only, and nothing has been typed yet.
    ui::Key(VK_RETURN, 0, box);
    Pump();
    EXPECT_TRUE(values.empty()) << "nothing changed";
    ::SendMessageW(box, EM_SETSEL, 0, -1);
    ui::Type(L"-42", box);
    ui::Key(VK_RETURN, 0, box);
    Pump();
    // The change was already sent by Return, so losing the focus finds nothing left to send.
    SetFocus(other);
    Pump();
    EXPECT_EQ(values, (std::vector<std::string>{"-42 valid"})) << "Return sent it; leaving sends nothing more";
    // Set between two entries, so the first is accepted and the next one is refused.
    refusal = "Refused by the device";
    SetFocus(box);
    ::SendMessageW(box, EM_SETSEL, 3, 3);
    // The caret stands behind the three characters of "-42", so the digit makes it "-421".
    ui::Type(L"1", box);
    Pump();
    EXPECT_EQ(Text(box), "-421");
    // This time no Return is pressed, and leaving the box sends the change.
    SetFocus(other);
    Pump();
    EXPECT_EQ(values, (std::vector<std::string>{"-42 valid", "-421 valid"}));
    // The text matches its type, so the state comes from the handler's error alone, whose text is
    // also the tooltip.
    EXPECT_EQ(control->GetState(), 5);
    EXPECT_EQ(view->TooltipOf(control->GetIconWindow()), "Refused by the device");
}

TEST_F(NumericControlTest, TheBoxIsRightAlignedAndNamedByItsType)
{
    // A single digit keeps the drawn text narrow, so the position of its left edge tells the
    // alignment.
    auto control = Make(L"<ControlData valueType='EUInt16' value='8'/>");
    EXPECT_EQ(control->GetTypeName(), _bstr_t(L"FdtNumericControl"));
    HWND box = control->GetBoxWindow();
    EXPECT_TRUE(::GetWindowLongPtrW(box, GWL_STYLE) & ES_RIGHT);
    EXPECT_EQ(PlacedIn(window.m_hWnd, box), (RECT{146, 0, 296, 24}));
    const platform::RenderedImage picture = platform::RenderWindow(window.m_hWnd);
    const RECT field = PlacedIn(window.m_hWnd, box);
    // Starts at the right edge, so a box in which nothing is drawn keeps this value and fails the
    // last expectation.
    int leftmostInk = field.right;
    // Two pixels at the sides and four above and below are left out, so that the edge of the box
    // is not taken for text.
    for (int x = field.left + 2; x < field.right - 2; ++x)
        for (int y = field.top + 4; y < field.bottom - 4; ++y)
            if (picture.Pixel(x, y) != GetSysColor(COLOR_WINDOW))
                leftmostInk = std::min(leftmostInk, x);
    // With the right edge at 296, the leftmost drawn pixel has to lie between 277 and 293.
    // Left-aligned text would begin near 146.
    EXPECT_GT(leftmostInk, field.right - 20) << "the digit sits at the right edge";
    EXPECT_LT(leftmostInk, field.right - 2);
}

} // namespace
