// The control factory: which control a description gives, with which settings, and what it gives
// for descriptions that are no control of its own.
#include "uiframework/shell/FdtControlFactory.h"
#include "uiframework/controls/FdtButtonControl.h"
#include "uiframework/controls/FdtCaptionControl.h"
#include "uiframework/controls/FdtComboBoxControl.h"
#include "uiframework/controls/FdtIPAddressControl.h"
#include "uiframework/controls/FdtImageControl.h"
#include "uiframework/controls/FdtOptionControl.h"
#include "uiframework/controls/FdtPackedAsciiControl.h"
#include "uiframework/controls/FdtStaticTextControl.h"
#include "uiframework/controls/FdtTextControl.h"
#include "uiframework/controls/tests/ControlTestSupport.h"
#include "uiframework/editmodel/ChoiceCollection.h"
#include "uiframework/shell/CustomFdtControlFactory.h"

#include <functional>

namespace {

using namespace controltest;

// Answers a control of its own for "CustomGauge", none for anything else.
class CustomFactory : public ICustomFdtControlFactory {
public:
    IFdtControl* CreateControl(IXMLDOMNode* description, IApplicationView* view, IUIController* controller) override
    {
        _bstr_t name;
        description->get_nodeName(name.GetAddress());
        // Noted before the name is judged, so refused names are in the list as well.
        asked.push_back(name.utf8());
        if (name != L"CustomGauge")
            return nullptr;
        // The caller owns the new control. Its id comes from the built-in factory's reader, so ids
        // follow the same rules for custom controls.
        return new CFdtStaticTextControl(CFdtControlFactory::ReadControlId(description), view, controller);
    }
    std::vector<std::string> asked;
};

// Tests describe a control in XML, get it from Create as an owned pointer, and compare
// ChildWindows before and after to see whether windows were left over. The folder with one small
// bitmap serves the image descriptions, whose paths are relative to it.
class FactoryTest : public ControlFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first here and last in TearDown, so its window, view and
        // controller are there for as long as this fixture's own setup is in force.
        ControlFixture::SetUp();
        folder = ProcessFolder("zelk-factory-images");
        uiframework::testing::SetImageFolder(_bstr_t(folder.string().c_str()).wstr());
        ASSERT_TRUE(shelltest::WriteBitmap((folder / "pic.bmp").string(), 20, 10, [](int, int) { return 0x00FF00u; }));
    }
    void TearDown() override
    {
        // The image folder is set through a free function and would outlast the fixture, so it is
        // reset before the directory goes away.
        uiframework::testing::SetImageFolder(L"");
        std::error_code ignored;
        // The overload with an error code does not throw for file system errors, so a file still
        // in use cannot keep the base TearDown from running.
        std::filesystem::remove_all(folder, ignored);
        ControlFixture::TearDown();
    }
    std::unique_ptr<IFdtControl> Create(const std::wstring& xml, ICustomFdtControlFactory* custom = nullptr)
    {
        // The parsed snippet ends with this function while the control lives on in the caller.
        Snippet snippet = Parse(xml);
        return std::unique_ptr<IFdtControl>(
            CFdtControlFactory::GetInstance().CreateControl(snippet.node, view.get(), &controller, custom));
    }
    int ChildWindows() const
    {
        int count = 0;
        // Counts direct children only. A window nested inside a control's own window is not seen,
        // so a leak there would go unnoticed unless its parent leaks too.
        for (HWND child = GetWindow(window.m_hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            ++count;
        return count;
    }
    std::filesystem::path folder;
};

TEST_F(FactoryTest, EachNameGivesItsControlOrNone)
{
    CustomFactory custom;
    struct Case {
        std::wstring xml;
        bool withCustom;
        const char* typeName; // "" for none
    };
    // Names are matched with their case, so fdtTextControl gives nothing. The two-column caption
    // name yields the ordinary caption type. An image description whose picture cannot be had
    // gives no control at all, rather than an empty one. CustomGauge appears twice to show that
    // the name means nothing until a custom factory is passed.
    const Case cases[] = {
        {L"<FdtTextControl/>", false, "FdtTextControl"},
        {L"<FdtPackedAsciiControl/>", false, "FdtPackedAsciiControl"},
        {L"<FdtButtonControl label='Go'/>", false, "FdtButtonControl"},
        {L"<FdtCaptionControl label='Head'/>", false, "FdtCaptionControl"},
        {L"<FdtCaptionControlTwoColumns label='Head' columnSpan='2'/>", false, "FdtCaptionControl"},
        {L"<FdtStaticTextControl staticText='Some words'/>", false, "FdtStaticTextControl"},
        {L"<FdtImageControl imagePath='pic.bmp'/>", false, "FdtImageControl"},
        {L"<FdtComboBoxControl><Choice caption='a' tag='1'/></FdtComboBoxControl>", false, "FdtComboBoxControl"},
        {L"<FdtOptionControl><Choice caption='a' tag='1'/><Choice caption='b' tag='2'/></FdtOptionControl>", false,
         "FdtOptionControl"},
        {L"<FdtIPAddressControl label='Address'/>", false, "FdtIPAddressControl"},
        {L"<FdtImageControl imagePath='nothing.bmp'/>", false, ""},
        {L"<FdtImageControl resourceId='999'/>", false, ""},
        {L"<FdtImageControl imagePath='../pic.bmp'/>", false, ""},
        {L"<FdtBitEnumeratedControl/>", false, "FdtBitEnumeratedControl"},
        {L"<fdtTextControl/>", false, ""},
        {L"<Unknown/>", false, ""},
        {L"<Unknown/>", true, ""},
        {L"<CustomGauge/>", false, ""},
        {L"<CustomGauge/>", true, "FdtStaticTextControl"},
    };
    for (const Case& c : cases) {
        const int before = ChildWindows();
        auto control = Create(c.xml, c.withCustom ? &custom : nullptr);
        // A null control is turned into an empty text, so rows that expect none go through the
        // same comparison as the others.
        EXPECT_EQ(control ? control->GetTypeName().utf8() : std::string(), c.typeName) << _bstr_t(c.xml).utf8();
        // The control must be destroyed before the count is taken, otherwise its own live windows
        // would look like leftovers.
        control.reset();
        EXPECT_EQ(ChildWindows(), before) << "no window outlives its control: " << _bstr_t(c.xml).utf8();
    }
    // One custom factory serves the whole table, and just two rows pass it. Both names are
    // recorded in table order, including Unknown, which it refused.
    EXPECT_EQ(custom.asked, (std::vector<std::string>{"Unknown", "CustomGauge"}));

    // A comment among a view's children, and no node at all.
    Snippet view = Parse(L"<View><!-- a remark --><FdtTextControl/></View>");
    CComPtr<IXMLDOMNode> comment;
    // The first child is the comment node, not the text control behind it.
    view.node->get_firstChild(&comment);
    // The local snippet hides the fixture's member of the same name, hence the explicit this. The
    // custom factory is passed here too, so null is the result even when a fallback is available.
    EXPECT_EQ(CFdtControlFactory::GetInstance().CreateControl(comment, this->view.get(), &controller, &custom),
              nullptr);
    EXPECT_EQ(CFdtControlFactory::GetInstance().CreateControl(nullptr, this->view.get(), &controller, &custom),
              nullptr);
}

TEST_F(FactoryTest, ATextControlWithoutAttributesHasTheDefaults)
{
    // The call reports the next number without using it up, as the first control below receives
    // exactly this one.
    const long first = uiframework::testing::NextAutomaticControlId();
    EXPECT_GE(first, 20000);
    // Creation order matters, because each control without a usable id draws the next number. If
    // the first is 20000, the missing id gives 20000, the 0 gives 20001 and the unreadable x gives
    // 20002. The -5 is a readable number other than 0, so it is kept and draws nothing.
    auto a = Create(L"<FdtTextControl/>");
    auto b = Create(L"<FdtTextControl controlId='0'/>");
    auto c = Create(L"<FdtTextControl controlId='x'/>");
    auto d = Create(L"<FdtTextControl controlId='-5'/>");
    EXPECT_EQ(a->GetControlId(), first);
    EXPECT_EQ(b->GetControlId(), first + 1);
    EXPECT_EQ(c->GetControlId(), first + 2);
    EXPECT_EQ(d->GetControlId(), -5);
    auto* text = dynamic_cast<CFdtTextControl*>(a.get());
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->IsReadOnly());
    EXPECT_EQ(text->GetTag().utf8(), "");
    EXPECT_TRUE(text->GetNewRow());
    // Column 0 is the result when there is no Location at all. A Location whose column is empty or
    // unreadable gives 1 instead, as the table in the next test shows.
    EXPECT_EQ(text->GetColumn(), 0);
    EXPECT_EQ(text->GetPosition().x, 0) << "no Location: not moved";
    EXPECT_EQ(text->GetControlWidth(), 150);
    EXPECT_EQ(text->GetLabelWidth(), 120);
    EXPECT_EQ(text->GetStringLength(), -1);
    EXPECT_EQ(text->GetGroupType(), 0);
    EXPECT_EQ(text->GetAlignment(), 0);
}

TEST_F(FactoryTest, TheDescriptionsSettings)
{
    using Check = std::function<void(IFdtControl*)>;
    // Gives null for a control of another type, so it is used only in rows that describe a text
    // control. The checks hold it by reference, which works because they run before this function
    // returns.
    auto text = [](IFdtControl* c) { return dynamic_cast<CFdtTextControl*>(c); };
    struct Case {
        std::wstring xml;
        Check check;
    };
    // Fallbacks differ by control and attribute. A text control keeps a width of 0 but turns -1
    // into 150, while a caption turns 0 into 200. The label width of 200 counts only without
    // resizeLabelWidth; with it the width stays 120. Automatic sizing can enlarge the box, as for
    // 32 characters, but 2 characters leave it at 150. For enabled, the text control takes 1 as
    // yes, while the word true leaves it read-only. A columnSpan on the element wins over the one
    // in its Location, so 3 beats 2.
    const Case cases[] = {
        {L"<FdtTextControl enabled='true'/>", [&](IFdtControl* c) { EXPECT_TRUE(text(c)->IsReadOnly()); }},
        {L"<FdtTextControl enabled='1'/>", [&](IFdtControl* c) { EXPECT_FALSE(text(c)->IsReadOnly()); }},
        {L"<FdtTextControl><OverwriteSize controlWidth='0'/></FdtTextControl>",
         [&](IFdtControl* c) { EXPECT_EQ(text(c)->GetControlWidth(), 0); }},
        {L"<FdtTextControl><OverwriteSize controlWidth='-1'/></FdtTextControl>",
         [&](IFdtControl* c) { EXPECT_EQ(text(c)->GetControlWidth(), 150); }},
        {L"<FdtCaptionControl><OverwriteSize controlWidth='0'/></FdtCaptionControl>",
         [&](IFdtControl* c) { EXPECT_EQ(dynamic_cast<CFdtCaptionControl*>(c)->GetControlWidth(), 200); }},
        {L"<FdtTextControl><OverwriteLabelLines labelLines='1'/></FdtTextControl>",
         [&](IFdtControl* c) { EXPECT_EQ(text(c)->GetLabelLines(), 1); }},
        {L"<FdtTextControl><OverwriteLabelLines labelLines='3'/></FdtTextControl>",
         [&](IFdtControl* c) { EXPECT_EQ(text(c)->GetLabelLines(), 3); }},
        {L"<FdtTextControl resizeLabelWidth='1'><OverwriteLabelWidth labelWidth='200'/></FdtTextControl>",
         [&](IFdtControl* c) { EXPECT_EQ(text(c)->GetLabelWidth(), 120); }},
        {L"<FdtTextControl><OverwriteLabelWidth labelWidth='200'/></FdtTextControl>",
         [&](IFdtControl* c) { EXPECT_EQ(text(c)->GetLabelWidth(), 200); }},
        {L"<FdtTextControl autoSize='1'/>", [&](IFdtControl* c) { EXPECT_EQ(text(c)->GetControlWidth(), 150); }},
        {L"<FdtTextControl autoSize='1' stringLength='32'/>",
         [&](IFdtControl* c) { EXPECT_GT(text(c)->GetControlWidth(), 150); }},
        {L"<FdtTextControl autoSize='1' stringLength='2'/>",
         [&](IFdtControl* c) { EXPECT_EQ(text(c)->GetControlWidth(), 150) << "widened only"; }},
        {L"<FdtTextControl><Location column='x'/></FdtTextControl>",
         [&](IFdtControl* c) { EXPECT_EQ(text(c)->GetColumn(), 1); }},
        {L"<FdtTextControl><Location column=''/></FdtTextControl>",
         [&](IFdtControl* c) { EXPECT_EQ(text(c)->GetColumn(), 1); }},
        {L"<FdtTextControl><Location column='2' newRow='0'/></FdtTextControl>",
         [&](IFdtControl* c) {
             // A readable column is taken as written, and newRow 0 switches off the default of
             // starting a row.
             EXPECT_EQ(text(c)->GetColumn(), 2);
             EXPECT_FALSE(text(c)->GetNewRow());
         }},
        {L"<FdtTextControl><Location x='0' y='10'/></FdtTextControl>",
         [&](IFdtControl* c) { EXPECT_EQ(text(c)->GetPosition().y, 10); }},
        {L"<FdtTextControl tag='4096' label='Tag' unit='mA' parameterAlignment='2' groupType='3'/>",
         [&](IFdtControl* c) {
             EXPECT_EQ(text(c)->GetTag().utf8(), "4096");
             EXPECT_EQ(text(c)->GetLabelText().utf8(), "Tag");
             EXPECT_EQ(text(c)->GetUnitText().utf8(), "mA");
             EXPECT_EQ(text(c)->GetAlignment(), 2);
             // Alignment 2 has to reach the edit window as a style, not just be stored in the
             // control.
             EXPECT_TRUE(GetWindowLongPtrW(text(c)->GetBoxWindow(), GWL_STYLE) & ES_RIGHT);
             EXPECT_EQ(text(c)->GetGroupType(), 3);
         }},
        {L"<FdtTextControl isPassword='1'/>",
         [&](IFdtControl* c) { EXPECT_EQ(SendMessageW(text(c)->GetBoxWindow(), EM_GETPASSWORDCHAR, 0, 0), L'*'); }},
        {L"<FdtTextControl><Validator type='numericRange' min='0' max='9'/></FdtTextControl>",
         [&](IFdtControl* c) { EXPECT_TRUE(text(c)->GetValidator()); }},
        {L"<FdtCaptionControlTwoColumns columnSpan='2'/>",
         [&](IFdtControl* c) { EXPECT_EQ(dynamic_cast<ILayoutItem*>(c)->GetColumnSpan(), 2); }},
        {L"<FdtCaptionControl columnSpan='2'/>",
         [&](IFdtControl* c) { EXPECT_EQ(dynamic_cast<ILayoutItem*>(c)->GetColumnSpan(), 2); }},
        // As the DTM's menus write it: the span in the Location, beside the column.
        {L"<FdtCaptionControlTwoColumns label='Head'><Location newRow='1' column='0' columnSpan='2'/>"
         L"</FdtCaptionControlTwoColumns>",
         [&](IFdtControl* c) { EXPECT_EQ(dynamic_cast<ILayoutItem*>(c)->GetColumnSpan(), 2); }},
        {L"<FdtCaptionControlTwoColumns columnSpan='3'><Location columnSpan='2'/></FdtCaptionControlTwoColumns>",
         [&](IFdtControl* c) { EXPECT_EQ(dynamic_cast<ILayoutItem*>(c)->GetColumnSpan(), 3); }},
        {L"<FdtComboBoxControl enabled='0' unit='bar'><OverwriteSize controlWidth='0'/><Choice caption='a' "
         L"tag='1'/></FdtComboBoxControl>",
         [&](IFdtControl* c) {
             auto* combo = dynamic_cast<CFdtComboBoxControl*>(c);
             EXPECT_EQ(combo->GetControlWidth(), 150) << "a width of 0 is ignored";
             // A combo box that is not enabled has its window disabled and also reports itself as
             // read-only.
             EXPECT_FALSE(IsWindowEnabled(combo->m_hWnd));
             EXPECT_TRUE(combo->IsReadOnly());
             // The choices are direct children here, next to OverwriteSize, which must not be
             // counted as one.
             EXPECT_EQ(combo->GetChoices().GetCount(), 1);
             EXPECT_EQ(CFdtControlBase::GetWindowTextOf(combo->GetUnitWindow()).utf8(), "bar");
         }},
        {L"<FdtOptionControl horizontal='true' itemsEachLine='2' enabled='0'><Choice caption='a' tag='1'/>"
         L"<Choice caption='b' tag='2'/><Choice caption='c' tag='3'/></FdtOptionControl>",
         [&](IFdtControl* c) {
             auto* option = dynamic_cast<CFdtOptionControl*>(c);
             // An ASSERT inside a lambda leaves only the lambda. That is enough to keep the
             // indexes below within the list, and the table goes on with the next row.
             ASSERT_EQ(option->Options().size(), 3u);
             // With two items on each line, the third option, index 2, is the first on the second
             // line, and 26 is the top expected for it.
             EXPECT_EQ(PlacedIn(window.m_hWnd, option->Options()[2]->m_hWnd).top, 26);
             // The disabled state is checked on an option's own window, since that is what the
             // user clicks.
             EXPECT_FALSE(IsWindowEnabled(option->Options()[0]->m_hWnd));
             EXPECT_TRUE(option->IsReadOnly());
         }},
        {L"<FdtIPAddressControl value='10.1.2.3' tag='9'/>",
         [&](IFdtControl* c) {
             EXPECT_EQ(dynamic_cast<CFdtIPAddressControl*>(c)->GetAddressText().utf8(), "10.1.2.3");
         }},
        {L"<FdtIPAddressControl/>",
         [&](IFdtControl* c) {
             // Without a value attribute the address still reads as four zeros, not as an empty
             // text.
             EXPECT_EQ(dynamic_cast<CFdtIPAddressControl*>(c)->GetAddressText().utf8(), "0.0.0.0");
         }},
        {L"<FdtButtonControl actionId='5' enabled='0' label='Go' tag='m'/>",
         [&](IFdtControl* c) {
             auto* button = dynamic_cast<CFdtButtonControl*>(c);
             // The action id is read even though the button is disabled.
             EXPECT_EQ(button->GetActionId(), 5);
             EXPECT_FALSE(IsWindowEnabled(button->m_hWnd));
             EXPECT_EQ(CFdtControlBase::GetWindowTextOf(button->m_hWnd).utf8(), "Go");
         }},
    };
    for (const Case& c : cases) {
        auto control = Create(c.xml);
        // Ends the whole test when a control is missing, because the checks use the pointer
        // without testing it.
        ASSERT_TRUE(control) << _bstr_t(c.xml).utf8();
        SCOPED_TRACE(_bstr_t(c.xml).utf8());
        // The control is destroyed at the end of each round, so the next row starts without its
        // windows.
        c.check(control.get());
    }
}

TEST_F(FactoryTest, StrictReadersFailAndLeaveNoWindowBehind)
{
    struct Case {
        std::wstring xml;
        const char* error;
    };
    // These attributes raise an error where others fall back. A controlId of x draws an automatic
    // number and a column of x gives 1, yet a groupType of two throws. Empty text, a wrong format
    // and a number out of range each have their own message, and 256 is already too large for the
    // alignment.
    const Case cases[] = {
        {L"<FdtTextControl><OverwriteSize controlWidth=''/></FdtTextControl>", "Input is empty"},
        {L"<FdtCaptionControlTwoColumns columnSpan='300'/>", "Value is out of range"},
        {L"<FdtTextControl groupType='two'/>", "Input format is not valid"},
        {L"<FdtTextControl parameterAlignment='256'/>", "Value is out of range"},
        {L"<FdtButtonControl enabled='maybe'/>", "Input format is not valid"},
        {L"<FdtTextControl showInstanceDatasetIcon='yes'/>", "Input format is not valid"},
    };
    for (const Case& c : cases) {
        const int before = ChildWindows();
        // Stays in place when nothing is thrown, so the comparison then fails with a readable
        // word.
        std::string error = "none";
        try {
            // The result is dropped at once. Should a control be created against expectation, it
            // is gone before the windows are counted.
            Create(c.xml);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error) << _bstr_t(c.xml).utf8();
        // A throw may come after a window has been created, so whatever exists by then has to be
        // destroyed on the way out.
        EXPECT_EQ(ChildWindows(), before) << _bstr_t(c.xml).utf8();
    }
}

TEST_F(FactoryTest, TheListAndFlagReaders)
{
    Snippet s = Parse(L"<L><Choice caption='bar' tag='7'/><X><Choice caption='psi' tag='6'/></X>"
                      L"<BitEnumerator value='4' label='Fault' tooltip='t'/></L>");
    CChoiceCollection choices;
    // Choices are collected from nested elements too: psi sits one level deeper, inside X, and
    // still comes second. The BitEnumerator beside them is not taken for a choice.
    CFdtControlFactory::ReadChoices(s.node, choices);
    ASSERT_EQ(choices.GetCount(), 2);
    EXPECT_EQ(choices.GetAt(1).GetCaption().utf8(), "psi");
    EXPECT_EQ(choices.GetAt(1).GetTag().utf8(), "6");
    // A missing attribute gives the largest unsigned 32-bit number, so no real list is broken into
    // lines by default.
    EXPECT_EQ(CFdtControlFactory::ReadItemsEachLine(Parse(L"<O/>").node), 4294967295ul);
    // A -1 is rejected. Plain unsigned conversion would wrap it to the very number that a missing
    // attribute gives.
    EXPECT_THROW(CFdtControlFactory::ReadItemsEachLine(Parse(L"<O itemsEachLine='-1'/>").node), std::runtime_error);
    // The flag is found on an element below the parsed root, as is resizingAllowed in the next
    // check.
    EXPECT_TRUE(CFdtControlFactory::ReadEnableIconTooltip(
        Parse(L"<Layout><ApplicationArea enableIconTooltip='1'/><V><T/></V></Layout>").node));
    EXPECT_FALSE(CFdtControlFactory::ReadResizingAllowed(Parse(L"<B><X resizingAllowed='0'/></B>").node));
    // The action id accepts the full unsigned range but is returned signed, so 4294967295, with
    // all 32 bits set, comes back as -1.
    EXPECT_EQ(CFdtControlFactory::ReadActionId(Parse(L"<B actionId='4294967295'/>").node), -1);
}

} // namespace
