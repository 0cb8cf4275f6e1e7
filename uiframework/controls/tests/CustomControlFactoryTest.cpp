// The custom control factory over all its names: the class each builds, the description's enabled
// flag where a type reads it, label lines, size overrides, automatic ids, and strict readers that
// fail without leaving a window behind.
#include "uiframework/controls/CustomControlFactory.h"
#include "uiframework/controls/FdtAnalogDisplayControl.h"
#include "uiframework/controls/FdtBitControl.h"
#include "uiframework/controls/FdtCustomComboBoxControl.h"
#include "uiframework/controls/FdtCustomDialogControl.h"
#include "uiframework/controls/FdtDatePickerControl.h"
#include "uiframework/controls/FdtEnumTextControl.h"
#include "uiframework/controls/FdtFloatBarControl.h"
#include "uiframework/controls/FdtGaugeDisplayControl.h"
#include "uiframework/controls/FdtHartTimePickerControl.h"
#include "uiframework/controls/FdtLEDControl.h"
#include "uiframework/controls/FdtLEDControl2.h"
#include "uiframework/controls/FdtLabelButtonControl.h"
#include "uiframework/controls/FdtNumericControl.h"
#include "uiframework/controls/FdtStaticControl.h"
#include "uiframework/controls/FdtStaticEditControl.h"
#include "uiframework/controls/tests/ComponentRegistration.h"
#include "uiframework/controls/tests/ControlTestSupport.h"
#include "uiframework/shell/DefaultLabelWidth.h"
#include "uiframework/shell/FdtControlFactory.h"

#include <functional>
#include <stdexcept>
#include <typeindex>

namespace {

using namespace controltest;

// Create turns a piece of XML into a control on the test window, and Children tells whether a
// failed creation left something there. The controls are locals of the tests, so they are
// destroyed before the fixture's factory, view and window.
class CustomControlFactoryTest : public ControlFixture {
protected:
    void SetUp() override
    {
        // If this fails, SetUp ends here and Google Test skips the test's body.
        ASSERT_TRUE(RegisterComponentLibraries());
        ControlFixture::SetUp();
        DefaultLabelWidth() = 120;
    }
    // The returned pointer takes ownership of the control and is null when the factory builds
    // none; errors thrown by the factory pass through to the test. The snippet lives only until
    // Create returns, so later checks see what the control took over from it.
    std::unique_ptr<IFdtControl> Create(const std::wstring& xml)
    {
        Snippet snippet = Parse(xml);
        return std::unique_ptr<IFdtControl>(factory.CreateControl(snippet.node, view.get(), &controller));
    }
    // Counts the direct children of the test window only; windows nested inside a control are not
    // included.
    int Children() const
    {
        int count = 0;
        for (HWND child = GetWindow(window.m_hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            ++count;
        return count;
    }

    CDefaultLabelWidthScope labelWidth;
    CCustomControlFactory factory;
};

// One row ties an element name to the class the factory must build for it and to the text that
// object returns from GetTypeName.
struct NameCase {
    const wchar_t* name;
    std::type_index type;
    const char* typeName;
};

// The element name and the reported type name are not always equal: the static edit, analog
// display, enumeration text and gauge rows report a different one. Code that looks a control up by
// one of them cannot use the other in its place.
const NameCase kNames[] = {
    {L"FdtStaticControl", typeid(CFdtStaticControl), "FdtStaticControl"},
    {L"FdtStaticEditControl", typeid(CFdtStaticEditControl), "FdtStaticTextControl"},
    {L"FdtBitControl", typeid(CFdtBitControl), "FdtBitControl"},
    {L"FdtAnalogDisplayControl", typeid(CFdtAnalogDisplayControl), "FdtAnalogDisplay"},
    {L"FdtDatePickerControl", typeid(CFdtDatePickerControl), "FdtDatePickerControl"},
    {L"FdtHartTimePickerControl", typeid(CFdtHartTimePickerControl), "FdtHartTimePickerControl"},
    {L"FdtLEDControl", typeid(CFdtLEDControl), "FdtLEDControl"},
    {L"FdtLEDControl2", typeid(CFdtLEDControl2), "FdtLEDControl2"},
    {L"FdtNumericControl", typeid(CFdtNumericControl), "FdtNumericControl"},
    {L"FdtCustomComboBoxControl", typeid(CFdtCustomComboBoxControl), "FdtCustomComboBoxControl"},
    {L"FdtLabelButtonControl", typeid(CFdtLabelButtonControl), "FdtLabelButtonControl"},
    {L"FdtEnumTextControl", typeid(CFdtEnumTextControl), "FdtTextControl"},
    {L"FdtFloatBarControl", typeid(CFdtFloatBarControl), "FdtFloatBarControl"},
    {L"FdtGaugeDisplayControl", typeid(CFdtGaugeDisplayControl), "FdtGaugeDisplay"},
};

TEST_F(CustomControlFactoryTest, EachNameGivesItsClassAndANameInAnotherCaseNone)
{
    for (const NameCase& c : kNames) {
        const std::wstring name = c.name;
        std::unique_ptr<IFdtControl> control = Create(L"<" + name + L" tag='7'/>");
        ASSERT_TRUE(control) << c.typeName;
        // typeid on a reference to a polymorphic object gives the class of the object itself, so a
        // row that built some other control behind the same interface would fail.
        const IFdtControl& built = *control;
        EXPECT_EQ(std::type_index(typeid(built)), c.type) << c.typeName;
        EXPECT_EQ(control->GetTypeName().utf8(), std::string(c.typeName));
        // Two spellings are tried, all capitals and a small first letter only, to show that the
        // name is compared with its case.
        std::wstring upper = name;
        for (wchar_t& ch : upper)
            ch = towupper(ch);
        EXPECT_EQ(Create(L"<" + upper + L" tag='7'/>"), nullptr) << _bstr_t(upper.c_str()).utf8();
        std::wstring lower = name;
        lower[0] = L'f';
        EXPECT_EQ(Create(L"<" + lower + L" tag='7'/>"), nullptr) << _bstr_t(lower.c_str()).utf8();
    }
    // Built by their own branch, and until then none here.
    EXPECT_EQ(Create(L"<FdtTextControl/>"), nullptr);
}

TEST_F(CustomControlFactoryTest, ADescriptionDisabledActsOnlyWhereTheTypeReadsIt)
{
    // Casts across from the interface to the window base class and gives null for a control that
    // is not itself a window. Inside this test the name hides the fixture's window.
    const auto window = [](IFdtControl* control) -> HWND {
        if (auto* w = dynamic_cast<ATL::CWindow*>(control))
            return w->m_hWnd;
        return nullptr;
    };
    // The rows show four outcomes of enabled='0'. The pickers are read-only with a disabled
    // window; the numeric, combo box, enumeration text and bar are read-only with an enabled one;
    // the label button only has its window disabled; the bit, LED and static edit controls ignore
    // the flag.
    const struct {
        const wchar_t* name;
        bool windowEnabled;
        bool readOnly;
    } cases[] = {
        {L"FdtDatePickerControl", false, true},   {L"FdtHartTimePickerControl", false, true},
        {L"FdtNumericControl", true, true},       {L"FdtCustomComboBoxControl", true, true},
        {L"FdtEnumTextControl", true, true},      {L"FdtFloatBarControl", true, true},
        {L"FdtLabelButtonControl", false, false}, {L"FdtBitControl", true, false},
        {L"FdtLEDControl", true, false},          {L"FdtStaticEditControl", true, false},
    };
    for (const auto& c : cases) {
        std::unique_ptr<IFdtControl> control = Create(L"<" + std::wstring(c.name) + L" enabled='0'/>");
        ASSERT_TRUE(control) << _bstr_t(c.name).utf8();
        auto* base = dynamic_cast<CFdtControlBase*>(control.get());
        ASSERT_TRUE(base);
        EXPECT_EQ(base->IsReadOnly(), c.readOnly) << _bstr_t(c.name).utf8();
        HWND main = window(control.get());
        // The enumeration text is judged by its box window, where its text stands, instead of the
        // window the cast finds.
        if (auto* label = dynamic_cast<CFdtEnumTextControl*>(control.get()))
            main = label->GetBoxWindow();
        ASSERT_TRUE(main) << _bstr_t(c.name).utf8();
        EXPECT_EQ(bool(IsWindowEnabled(main)), c.windowEnabled) << _bstr_t(c.name).utf8();
    }
}

TEST_F(CustomControlFactoryTest, AHeadingsTagIsItsLabelAndItsErrorsGiveNone)
{
    // The description gives both a tag and a label; the tag 'X' is dropped and the label 'Status'
    // takes its place.
    std::unique_ptr<IFdtControl> heading =
        Create(L"<FdtStaticControl label='Status' tag='X' helpContextID='12'><Location newRow='0' column='1'/>"
               L"</FdtStaticControl>");
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->GetTag(), _bstr_t(L"Status"));
    auto* base = dynamic_cast<CFdtControlBase*>(heading.get());
    EXPECT_EQ(base->GetHelpContextId(), 12u);
    EXPECT_FALSE(base->GetNewRow());
    EXPECT_EQ(base->GetColumn(), 1);
    // The heading is destroyed first, so the count below starts without its window.
    heading.reset();

    const int before = Children();
    // Both help ids are bad: one is no number, the other is 2^32, one more than 32 bits can hold.
    // For a heading the factory answers with null and lets no exception out, unlike the types in
    // the next test.
    for (const wchar_t* xml : {L"<FdtStaticControl label='Status' helpContextID='x'/>",
                               L"<FdtStaticControl label='Status' helpContextID='4294967296'/>"}) {
        // Declared outside the macro so that the result can still be checked after it.
        std::unique_ptr<IFdtControl> none;
        EXPECT_NO_THROW(none = Create(xml)) << _bstr_t(xml).utf8();
        EXPECT_EQ(none, nullptr) << _bstr_t(xml).utf8();
        EXPECT_EQ(Children(), before) << "no window is left: " << _bstr_t(xml).utf8();
    }
}

// For these types a bad attribute ends in an exception that reaches the caller. By then a window
// may already have been created, so each row also compares the number of children.
TEST_F(CustomControlFactoryTest, StrictReadersFailAndLeaveNoWindowBehind)
{
    // An attribute that is present but empty gives its own message, while one that is left out is
    // no error, as other tests here show. The number readers take no hexadecimal prefix ('0x10')
    // and no negative value or help id ('-1', '-3').
    const struct {
        const wchar_t* xml;
        const char* error;
    } cases[] = {
        {L"<FdtBitControl bitMask='0x10'/>", "Input format is not valid"},
        {L"<FdtFloatBarControl horizontalBar='yes'/>", "Input format is not valid"},
        {L"<FdtStaticEditControl><OverwriteSize controlWidth='wide'/></FdtStaticEditControl>",
         "Input format is not valid"},
        {L"<FdtLEDControl groupType='two'/>", "Input format is not valid"},
        {L"<FdtLEDControl2 value='-1'/>", "Input format is not valid"},
        {L"<FdtCustomComboBoxControl helpContextID='-3'/>", "Input format is not valid"},
        {L"<FdtLabelButtonControl groupType=''/>", "Input is empty"},
        {L"<FdtDatePickerControl><OverwriteLabelLines labelLines='x'/></FdtDatePickerControl>",
         "Input format is not valid"},
        {L"<FdtHartTimePickerControl><OverwriteSize controlHeight='tall'/></FdtHartTimePickerControl>",
         "Input format is not valid"},
        {L"<FdtNumericControl><OverwriteSize controlWidth=''/></FdtNumericControl>", "Input is empty"},
        {L"<FdtNumericControl helpContextID='x'/>", "Input format is not valid"},
    };
    // Counted once for the whole table, so a window left by one row also makes the rows after it
    // fail.
    const int before = Children();
    for (const auto& c : cases) {
        try {
            Create(c.xml);
            // Reached only when Create returns normally. Its result was a temporary and is already
            // destroyed, so the count below is not disturbed.
            ADD_FAILURE() << "no error for " << _bstr_t(c.xml).utf8();
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), c.error) << _bstr_t(c.xml).utf8();
        }
        EXPECT_EQ(Children(), before) << "no window is left: " << _bstr_t(c.xml).utf8();
    }
}

TEST_F(CustomControlFactoryTest, LabelLinesSizeOverridesAndAutomaticIds)
{
    // The height of one text line, from which the height of a label with three lines is worked out
    // below.
    const int line = GetTextHeight(window.m_hWnd, L"(", nullptr);
    for (const wchar_t* name : {L"FdtStaticEditControl", L"FdtDatePickerControl", L"FdtHartTimePickerControl",
                                L"FdtNumericControl", L"FdtEnumTextControl"}) {
        // Numbers below 1 are raised to 1, so -2 and 0 both give one line, and no error is thrown
        // for the negative one. From 1 up the number is taken as it is.
        for (const auto& [lines, expected] : std::vector<std::pair<int, int>>{{-2, 1}, {0, 1}, {1, 1}, {3, 3}}) {
            std::unique_ptr<IFdtControl> control =
                Create(L"<" + std::wstring(name) + L"><OverwriteLabelLines labelLines='" + std::to_wstring(lines) +
                       L"'/></" + name + L">");
            auto* base = dynamic_cast<CFdtControlBase*>(control.get());
            ASSERT_TRUE(base) << _bstr_t(name).utf8();
            EXPECT_EQ(base->GetLabelLines(), expected) << _bstr_t(name).utf8() << " " << lines;
            // Only the row with three lines checks the height, which must be three times that of a
            // single line.
            if (expected == 3) {
                EXPECT_EQ(base->GetLabelHeight(), 3 * line) << _bstr_t(name).utf8();
            }
        }
    }

    // Width 0 leaves the pickers' own width but sets the enumeration text's and the numeric's.
    for (const std::wstring name : {L"FdtDatePickerControl", L"FdtHartTimePickerControl"}) {
        // The zeros count as "not given" here, so the pickers keep 150 by 24.
        std::unique_ptr<IFdtControl> picker =
            Create(L"<" + name + L"><OverwriteSize controlWidth='0' controlHeight='0'/></" + name + L">");
        EXPECT_EQ(dynamic_cast<CFdtControlBase*>(picker.get())->GetControlWidth(), 150);
        EXPECT_EQ(dynamic_cast<CFdtControlBase*>(picker.get())->GetControlHeight(), 24);
    }
    // The numeric control takes the width of 0 as it stands but passes over the height of 40 and
    // stays at 24.
    std::unique_ptr<IFdtControl> numeric =
        Create(L"<FdtNumericControl><OverwriteSize controlWidth='0' controlHeight='40'/></FdtNumericControl>");
    EXPECT_EQ(dynamic_cast<CFdtControlBase*>(numeric.get())->GetControlWidth(), 0);
    EXPECT_EQ(dynamic_cast<CFdtControlBase*>(numeric.get())->GetControlHeight(), 24) << "no height override";
    std::unique_ptr<IFdtControl> text =
        Create(L"<FdtEnumTextControl><OverwriteSize controlWidth='0'/></FdtEnumTextControl>");
    EXPECT_EQ(dynamic_cast<CFdtControlBase*>(text.get())->GetControlWidth(), 0);
    // The two sizes are judged separately: 260 is applied, while the height of 0 leaves the panel
    // at 20.
    std::unique_ptr<IFdtControl> led =
        Create(L"<FdtLEDControl2><OverwriteSize controlWidth='260' controlHeight='0'/></FdtLEDControl2>");
    EXPECT_EQ(dynamic_cast<CFdtControlBase*>(led.get())->GetControlWidth(), 260);
    EXPECT_EQ(dynamic_cast<CFdtControlBase*>(led.get())->GetControlHeight(), 20);

    // Auto size only together with a string length.
    std::unique_ptr<IFdtControl> noLength = Create(L"<FdtEnumTextControl autoSize='1'/>");
    EXPECT_FALSE(dynamic_cast<CFdtEnumTextControl*>(noLength.get())->GetAutoWidth());
    std::unique_ptr<IFdtControl> withLength = Create(L"<FdtEnumTextControl autoSize='1' stringLength='8'/>");
    EXPECT_TRUE(dynamic_cast<CFdtEnumTextControl*>(withLength.get())->GetAutoWidth());

    // Id 0 takes the next id of the counter the first library's factory shares.
    for (const NameCase& c : kNames) {
        // Read again in each round, because creating a control with id 0 uses up a number. The
        // call itself does not: the control created next must get the very id it returned.
        const long next = uiframework::testing::NextAutomaticControlId();
        std::unique_ptr<IFdtControl> control = Create(L"<" + std::wstring(c.name) + L" controlId='0'/>");
        ASSERT_TRUE(control) << c.typeName;
        EXPECT_EQ(control->GetControlId(), next) << c.typeName;
        // An id other than 0 is used as given. The first control of the round still exists at this
        // point.
        std::unique_ptr<IFdtControl> own = Create(L"<" + std::wstring(c.name) + L" controlId='42'/>");
        EXPECT_EQ(own->GetControlId(), 42) << c.typeName;
    }
}

TEST_F(CustomControlFactoryTest, TheLEDAndLabelButtonRowsApplyTheirDescriptions)
{
    // The value attribute makes the description serve as the panel's first data too. Value 2
    // contains the bit of the second enumerator (2 & 2 = 2) but not that of the first (2 & 1 = 0),
    // so the LED at index 1 must be lit.
    std::unique_ptr<IFdtControl> panel = Create(
        L"<FdtLEDControl label='Device status' tag='st' groupType='3' value='2'><Location newRow='0' x='10' y='40'/>"
        L"<BitEnumerator value='1' label='Bit 1'/><BitEnumerator value='2' label='Bit 2'/></FdtLEDControl>");
    auto* leds = dynamic_cast<CFdtLEDControl*>(panel.get());
    ASSERT_TRUE(leds);
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(leds->m_hWnd), _bstr_t(L"Device status"));
    EXPECT_EQ(leds->GetTag(), _bstr_t(L"st"));
    EXPECT_EQ(leds->GetGroupType(), 3);
    EXPECT_FALSE(leds->GetNewRow());
    EXPECT_EQ(leds->GetPosition().x, 10);
    EXPECT_EQ(leds->GetPosition().y, 40);
    // A fatal check, because the next line reads element 1 and would run past the end of a shorter
    // list.
    ASSERT_EQ(leds->GetLeds().size(), 2u) << "the description's own data";
    EXPECT_TRUE(leds->GetLeds()[1]->IsLit());

    std::unique_ptr<IFdtControl> bits =
        Create(L"<FdtLEDControl2 label='Bits'><BitEnumerator value='4' label='Bit 4'/></FdtLEDControl2>");
    ASSERT_TRUE(dynamic_cast<CFdtLEDControl2*>(bits.get()));
    // The panel gets one LED for the single enumerator, although the description carries no value.
    EXPECT_EQ(dynamic_cast<CFdtLEDControl2*>(bits.get())->GetLeds().size(), 1u);

    std::unique_ptr<IFdtControl> start =
        Create(L"<FdtLabelButtonControl label='Loop test' tag='lt' actionId='14' buttonText='Start' groupType='1'/>");
    auto* button = dynamic_cast<CFdtLabelButtonControl*>(start.get());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->GetActionId(), 14);
    EXPECT_EQ(button->GetTag(), _bstr_t(L"lt"));
    EXPECT_EQ(button->GetButtonText(), _bstr_t(L"Start"));
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(button->GetLabelWindow()), _bstr_t(L"Loop test"));
    EXPECT_EQ(button->GetGroupType(), 1);
    EXPECT_EQ(button->GetIconId(), 0) << "no icon named, none loaded";
    EXPECT_TRUE(IsWindowEnabled(button->m_hWnd));

    // Without an actionId attribute the button reports -1.
    std::unique_ptr<IFdtControl> noAction = Create(L"<FdtLabelButtonControl/>");
    EXPECT_EQ(dynamic_cast<CFdtLabelButtonControl*>(noAction.get())->GetActionId(), -1);

    // &#10; is needed for the line break, since XML turns a plain line break inside an attribute
    // into a space. The control changes the line feed to CR LF, the form in which a multiline edit
    // box breaks lines.
    std::unique_ptr<IFdtControl> edit =
        Create(L"<FdtStaticEditControl label='Label' staticText='Line 1&#10;Line 2' tag='t' groupType='2'>"
               L"<OverwriteSize controlWidth='200' controlHeight='80'/></FdtStaticEditControl>");
    auto* box = dynamic_cast<CFdtStaticEditControl*>(edit.get());
    ASSERT_TRUE(box);
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(box->m_hWnd), _bstr_t(L"Line 1\r\nLine 2")) << "the static text shows";
    EXPECT_EQ(box->GetTag(), _bstr_t(L"t"));
    EXPECT_EQ(box->GetGroupType(), 2);
    EXPECT_EQ(box->GetSize().cx, 200);
    EXPECT_EQ(box->GetSize().cy, 80);
    // The label is shown when there is no static text; in the description above, which has both,
    // the static text wins.
    std::unique_ptr<IFdtControl> labelOnly = Create(L"<FdtStaticEditControl label='Only the label'/>");
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(dynamic_cast<CFdtStaticEditControl*>(labelOnly.get())->m_hWnd),
              _bstr_t(L"Only the label"));
}

// The label is first created with a single letter, then gets longer texts through Update, whose
// result tells whether the layout changed. MoveWindow alters the label from outside between
// updates, to show that the control looks at the window's present size and not only at whether the
// text is new.
TEST_F(CustomControlFactoryTest, AGrowingLabelTakesTheHeightOfItsTextWrappedAtItsWidth)
{
    std::unique_ptr<IFdtControl> built = Create(L"<FdtEnumTextControl label='L' tag='t' autoIncreaseLabelHeight='1'/>");
    auto* text = dynamic_cast<CFdtTextControl*>(built.get());
    ASSERT_TRUE(text);
    HWND label = text->GetLabelWindow();
    const RECT first = PlacedIn(window.m_hWnd, label);
    // The height of the text wrapped at the width, as the label measures it.
    const auto wrapped = [&](const std::wstring& words, int width) {
        RECT needed{0, 0, width, 0};
        HDC dc = GetDC(label);
        HGDIOBJ old = SelectObject(dc, controls::GuiFont());
        // DrawTextExW takes a writable buffer, so it gets a copy of the constant text.
        std::wstring copy = words;
        DrawTextExW(dc, copy.data(), -1, &needed, DT_CALCRECT | DT_WORDBREAK, nullptr);
        // The old font goes back in before the device context is released.
        SelectObject(dc, old);
        ReleaseDC(label, dc);
        return needed.bottom - needed.top;
    };
    const std::wstring longer = L"A label of many words that wraps over several lines of the label";
    const std::wstring longest = longer + L" and then over several more lines of the label again";
    const auto update = [&](const std::wstring& words) {
        return built->Update(Parse(L"<ControlData label='" + words + L"'/>").node);
    };
    const int width = first.right - first.left;
    // The test's precondition: if the text already fitted the first height, the label would have
    // no reason to grow and the checks below would show nothing.
    ASSERT_GT(wrapped(longer, width), first.bottom - first.top);
    EXPECT_TRUE(update(longer));
    EXPECT_EQ(PlacedIn(window.m_hWnd, label),
              (RECT{first.left, first.top, first.right, first.top + wrapped(longer, width)}));
    // Neither the text nor the height needed has changed, so no new layout is asked for.
    EXPECT_FALSE(update(longer)) << "the same text keeps its height";
    // Sets the label back to its first height at the same width. The text is the one it already
    // has, so only a comparison with the window's actual height can bring the growth back.
    MoveWindow(label, first.left, first.top, width, first.bottom - first.top, TRUE);
    EXPECT_TRUE(update(longer)) << "a label made lower again grows again";
    EXPECT_EQ(PlacedIn(window.m_hWnd, label).bottom, first.top + wrapped(longer, width));
    EXPECT_TRUE(update(longest));
    EXPECT_EQ(PlacedIn(window.m_hWnd, label).bottom, first.top + wrapped(longest, width));
    // Half the width and the first height again, with the same text. The label must now reach the
    // height for width / 2, which a height remembered from the previous update would miss.
    MoveWindow(label, first.left, first.top, width / 2, first.bottom - first.top, TRUE);
    EXPECT_TRUE(update(longest));
    EXPECT_EQ(PlacedIn(window.m_hWnd, label).bottom, first.top + wrapped(longest, width / 2))
        << "measured at the new width";
}

TEST_F(CustomControlFactoryTest, TheNumericAndTimePickerRowsApplyTheirDescriptions)
{
    // The format '%4X' is read as hexadecimal with a width of 4. The description has no enabled
    // attribute, and the control comes out editable.
    std::unique_ptr<IFdtControl> built = Create(
        L"<FdtNumericControl label='Damping' tag='4100' editFormat='%4X' helpContextID='5' "
        L"autoIncreaseLabelHeight='1'><OverwriteSize controlWidth='80'/>"
        L"<Validator type='numericRange' min='0' max='10'/><Location newRow='0' column='1'/></FdtNumericControl>");
    auto* numeric = dynamic_cast<CFdtNumericControl*>(built.get());
    ASSERT_TRUE(numeric);
    EXPECT_EQ(numeric->GetTag(), _bstr_t(L"4100"));
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(numeric->GetLabelWindow()), _bstr_t(L"Damping"));
    EXPECT_EQ(numeric->GetFormatKind(), NumericFormatKind::Hexadecimal);
    EXPECT_EQ(numeric->GetDigitWidth(), 4u);
    // The box starts at 146, after the label and the icon. The override gives its right edge, 146
    // + 80 = 226, and the height stays at the standard 24.
    EXPECT_EQ(PlacedIn(window.m_hWnd, numeric->GetBoxWindow()), (RECT{146, 0, 226, 24}));
    EXPECT_TRUE(numeric->GetValidator()) << "the description's validator";
    EXPECT_EQ(numeric->GetHelpContextId(), 5u);
    EXPECT_FALSE(numeric->GetNewRow());
    EXPECT_EQ(numeric->GetColumn(), 1);
    EXPECT_FALSE(numeric->IsReadOnly());
    // Two flags meet here: the enabled of the description and the enabled of each later
    // ControlData. The second cannot lift the first, so the box keeps its read-only style after a
    // refresh with enabled='1'.
    std::unique_ptr<IFdtControl> locked = Create(L"<FdtNumericControl enabled='0'/>");
    HWND lockedBox = dynamic_cast<CFdtNumericControl*>(locked.get())->GetBoxWindow();
    EXPECT_TRUE(GetWindowLongPtrW(lockedBox, GWL_STYLE) & ES_READONLY);
    locked->Update(Parse(L"<ControlData value='1' enabled='1'/>").node);
    EXPECT_TRUE(GetWindowLongPtrW(lockedBox, GWL_STYLE) & ES_READONLY) << "described disabled stays read-only";

    // Unlike the numeric control, the picker takes both the width and the height of the override.
    std::unique_ptr<IFdtControl> clock =
        Create(L"<FdtHartTimePickerControl label='Time' tag='T' helpContextID='9'>"
               L"<OverwriteSize controlWidth='200' controlHeight='30'/><Location x='10' y='40'/>"
               L"</FdtHartTimePickerControl>");
    auto* picker = dynamic_cast<CFdtHartTimePickerControl*>(clock.get());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->GetTag(), _bstr_t(L"T"));
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(picker->GetLabelWindow()), _bstr_t(L"Time"));
    // The Location moves the whole control, so the picker starts at 10 + 146 = 156 and 40, and
    // with 200 by 30 it ends at 356 and 70.
    EXPECT_EQ(PlacedIn(window.m_hWnd, picker->m_hWnd), (RECT{156, 40, 356, 70}));
    EXPECT_EQ(picker->GetHelpContextId(), 9u);
    EXPECT_TRUE(IsWindowEnabled(picker->m_hWnd));
    // The same rule as for the locked numeric box, but here it shows as a disabled window and not
    // as a read-only style. The refresh brings a valid time along with enabled='1', and the picker
    // still does not become editable.
    std::unique_ptr<IFdtControl> frozen = Create(L"<FdtHartTimePickerControl enabled='0'/>");
    auto* frozenPicker = dynamic_cast<CFdtHartTimePickerControl*>(frozen.get());
    frozen->Update(Parse(L"<ControlData value='07:05:09' enabled='1'/>").node);
    EXPECT_FALSE(IsWindowEnabled(frozenPicker->m_hWnd)) << "described disabled: disabled for good";
    EXPECT_FALSE(frozenPicker->IsEditable());
}

} // namespace
