// The enumeration text control: an enumeration or index value shown by its caption, any other
// value as it is, and the factory's row.
#include "uiframework/controls/CustomControlFactory.h"
#include "uiframework/controls/FdtEnumTextControl.h"
#include "uiframework/controls/tests/ControlTestSupport.h"
#include "uiframework/shell/DefaultLabelWidth.h"

#include <stdexcept>

namespace {

using namespace controltest;

// Two entries, tag 1 for Open and tag 2 for Closed. A value of 7 matches neither, which is what
// the row without a caption in the first test relies on.
const std::wstring kChoices = L"<ChoiceCollection><Choice caption='Open' tag='1'/><Choice caption='Closed' tag='2'/>"
                              L"</ChoiceCollection>";

// Each test takes a control from Make, feeds it a description from Node through Update, and reads
// back with Shown what the box window really displays.
class EnumTextTest : public ControlFixture {
protected:
    std::unique_ptr<CFdtEnumTextControl> Make()
    {
        auto control = std::make_unique<CFdtEnumTextControl>(5, view.get(), &controller, false, false);
        // Create has to run before the control is handed out, because Shown and the tests ask for
        // its box window.
        control->Create();
        return control;
    }
    static std::wstring Node(const std::wstring& attributes)
    {
        // The attributes are pasted in unescaped, so callers pass ready attribute text in single
        // quotes. The choices are in each node, which leaves the value type as the only reason for
        // a caption or a number.
        return L"<ControlData " + attributes + L">" + kChoices + L"</ControlData>";
    }
    static std::string Shown(CFdtEnumTextControl& control)
    {
        return CFdtControlBase::GetWindowTextOf(control.GetBoxWindow()).utf8();
    }
};

TEST_F(EnumTextTest, TheValueTypeDecidesBetweenCaptionAndNumber)
{
    // Value 2 shows as Closed under EEnum8 and EIndex16, but stays 2 under EUInt8 or with no type.
    // An enumeration value without a choice, here 7, empties the box instead of showing the
    // number. The type name is also accepted in capitals.
    const struct {
        const wchar_t* attributes;
        const char* shown;
    } cases[] = {
        {L"valueType='EEnum8' value='2'", "Closed"},   {L"valueType='EENUM32' value='1'", "Open"},
        {L"valueType='EIndex16' value='2'", "Closed"}, {L"valueType='EEnum8' value='7'", ""},
        {L"valueType='EUInt8' value='2'", "2"},        {L"value='2'", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(_bstr_t(c.attributes).utf8());
        // A new control for each row, since a value type stays with its control and would leak
        // into the last row, which names none.
        auto control = Make();
        control->Update(Parse(Node(c.attributes)).node);
        EXPECT_EQ(Shown(*control), c.shown);
        EXPECT_FALSE(SendMessageW(control->GetBoxWindow(), EM_GETMODIFY, 0, 0));
        EXPECT_FALSE(control->IsModified());
        EXPECT_EQ(control->GetTypeName(), _bstr_t(L"FdtTextControl"));
    }
}

TEST_F(EnumTextTest, TheValueTypeIsKeptForLaterNodesAndShowingACaptionFiresNothing)
{
    auto control = Make();
    control->SetTag(L"valve");
    control->Update(Parse(Node(L"valueType='EEnum8' value='1'")).node);
    // This node names no type. Had EEnum8 from the first node been dropped, the box would read 2.
    control->Update(Parse(Node(L"value='2'")).node);
    EXPECT_EQ(Shown(*control), "Closed");
    EXPECT_EQ(control->GetValueType(), EEnum8);
    // True is also the answer when there was nothing to send, so the event list has to be checked
    // separately.
    EXPECT_TRUE(control->SendValue());
    EXPECT_TRUE(edit.events.empty()) << "an unmodified caption is no user change";
}

TEST_F(EnumTextTest, AnUnknownValueTypeNameFailsAfterTheTextControlsWork)
{
    auto control = Make();
    try {
        control->Update(Parse(Node(L"valueType='EWhatever' value='2' label='Valve'")).node);
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Can't convert the passed string to EValueType");
    }
    // The label and the raw value are already in place when the type name is rejected, so a caller
    // that catches the error still holds a filled control.
    EXPECT_EQ(control->GetLabelText(), _bstr_t(L"Valve"));
    EXPECT_EQ(Shown(*control), "2");
}

TEST_F(EnumTextTest, TheFactoryRow)
{
    CDefaultLabelWidthScope scope;
    DefaultLabelWidth() = 120;
    CCustomControlFactory factory;
    struct Case {
        const wchar_t* xml;
        int boxWidth;
        int labelLines;
    };
    // For this control a width of 0 is kept, not replaced by 150. Automatic sizing without a
    // string length leaves the width at 150, and a negative line count ends as 1.
    const Case cases[] = {
        {L"<FdtEnumTextControl tag='V'/>", 150, 1},
        {L"<FdtEnumTextControl tag='V'><OverwriteSize controlWidth='0'/></FdtEnumTextControl>", 0, 1},
        {L"<FdtEnumTextControl tag='V' autoSize='1'/>", 150, 1},
        {L"<FdtEnumTextControl tag='V'><OverwriteLabelLines labelLines='3'/></FdtEnumTextControl>", 150, 3},
        {L"<FdtEnumTextControl tag='V'><OverwriteLabelLines labelLines='-4'/></FdtEnumTextControl>", 150, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(_bstr_t(c.xml).utf8());
        Snippet snippet = Parse(c.xml);
        std::unique_ptr<IFdtControl> control(factory.CreateControl(snippet.node, view.get(), &controller));
        ASSERT_TRUE(control);
        auto* text = dynamic_cast<CFdtEnumTextControl*>(control.get());
        ASSERT_TRUE(text);
        EXPECT_EQ(control->GetTag(), _bstr_t(L"V"));
        EXPECT_EQ(text->GetControlWidth(), c.boxWidth);
        EXPECT_EQ(text->GetLabelLines(), c.labelLines);
        EXPECT_EQ(text->GetStringLength(), -1);
    }
    // A description that is not enabled gives a read-only box.
    Snippet snippet = Parse(L"<FdtEnumTextControl tag='V' enabled='0' label='Valve' unit='pos'/>");
    std::unique_ptr<IFdtControl> control(factory.CreateControl(snippet.node, view.get(), &controller));
    auto* text = dynamic_cast<CFdtEnumTextControl*>(control.get());
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->IsReadOnly());
    // Reads the style from the window itself, so the control's own flag alone is not enough to
    // pass.
    EXPECT_TRUE(GetWindowLongW(text->GetBoxWindow(), GWL_STYLE) & ES_READONLY);
    EXPECT_EQ(text->GetLabelText(), _bstr_t(L"Valve"));
    EXPECT_EQ(text->GetUnitText(), _bstr_t(L"pos"));
}

} // namespace
