// The controls fed the ControlData documents that the DTM's UI service answers (its golden files),
// the control elements of the layout descriptions that the DTM writes (its golden files too), and
// the state table of the controls that set their icons directly.
#include "platform/ui/Input.h"
#include "uiframework/controls/CustomControlFactory.h"
#include "uiframework/controls/FdtBitEnumeratedControl.h"
#include "uiframework/controls/FdtComboBoxControl.h"
#include "uiframework/controls/FdtIPAddressControl.h"
#include "uiframework/controls/FdtTextControl.h"
#include "uiframework/controls/tests/ComponentRegistration.h"
#include "uiframework/controls/tests/ControlTestSupport.h"
#include "uiframework/shell/FdtControlFactory.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace controltest;
namespace ui = platform::ui;

// Feeds controls with XML from golden files and with short inline snippets, then checks the
// resulting state, icon, tooltip and window text. Golden reads a ControlData document by name and
// gives an empty string when the file cannot be opened. ControlElements picks the control elements
// out of a layout, and the factory is tried on them. The controls sit directly in the fixture's
// window without a built view around them. The tests own them, and those made by constructor need
// Create before Update.
std::wstring Golden(const std::string& name)
{
    std::ifstream in(std::string(ZELK_CONTROLDATA_GOLDEN) + "/" + name + ".xml");
    std::stringstream text;
    text << in.rdbuf();
    return _bstr_t(text.str().c_str()).wstr();
}

class ControlsOnGoldenControlData : public ControlFixture {};

// The control elements of the views of a layout description that the DTM's menu builder wrote.
std::vector<CComPtr<IXMLDOMNode>> ControlElements(IXMLDOMDocument2* layout)
{
    std::vector<CComPtr<IXMLDOMNode>> elements;
    CComPtr<IXMLDOMNodeList> nodes;
    // A null document, a failed query and a missing list all end in an empty result, so the caller
    // needs no checks of its own but cannot tell these cases apart.
    if (!layout || FAILED(layout->selectNodes(_bstr_t(L"//GenericView/*"), &nodes)) || !nodes)
        return elements;
    LONG count = 0;
    nodes->get_length(&count);
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> node;
        nodes->get_item(i, &node);
        _bstr_t name;
        node->get_nodeName(name.GetAddress());
        // Searching backwards from position 0 can match at the start alone, which makes this a
        // prefix test. Other children of a view are passed over.
        if (name.wstr().rfind(L"Fdt", 0) == 0)
            elements.push_back(node);
    }
    return elements;
}

TEST_F(ControlsOnGoldenControlData, EveryControlElementTheDtmWritesGetsItsControl)
{
    // Must come before the factory is used, because controls that host components create them by
    // ProgID.
    ASSERT_TRUE(RegisterComponentLibraries());
    CCustomControlFactory custom;
    std::size_t elements = 0;
    for (const auto& file : std::filesystem::directory_iterator(ZELK_LAYOUT_GOLDEN)) {
        // The same prefix test on the file name: view_rules.xml is read, other files of the folder
        // are not.
        if (file.path().filename().string().rfind("view_", 0) != 0)
            continue;
        std::ifstream in(file.path());
        std::stringstream text;
        text << in.rdbuf();
        Snippet layout = Parse(_bstr_t(text.str().c_str()).wstr());
        for (const CComPtr<IXMLDOMNode>& node : ControlElements(layout.document)) {
            _bstr_t name;
            node->get_nodeName(name.GetAddress());
            // A picture that the view cannot load is no control (the files are the DTM's).
            if (name == _bstr_t(L"FdtImageControl"))
                continue;
            ++elements;
            _bstr_t xml;
            node->get_xml(xml.GetAddress());
            // The test takes ownership of what the factory returns, so a control is destroyed
            // before the next one is built.
            std::unique_ptr<IFdtControl> control(
                CFdtControlFactory::GetInstance().CreateControl(node, view.get(), &controller, &custom));
            EXPECT_TRUE(control) << file.path().filename().string() << ": " << xml.utf8();
        }
    }
    // With no elements found the loop would check nothing and still pass. The lower limit turns
    // that into a failure.
    EXPECT_GT(elements, 40u) << "the golden layouts are read";
}

TEST_F(ControlsOnGoldenControlData, AWritableBitOfTheDtmsLayoutIsACheckBoxThatKeepsTheOtherBits)
{
    std::ifstream in(std::string(ZELK_LAYOUT_GOLDEN) + "/view_rules.xml");
    std::stringstream text;
    text << in.rdbuf();
    Snippet layout = Parse(_bstr_t(text.str().c_str()).wstr());
    CComPtr<IXMLDOMNode> description;
    // Compared with S_OK itself because a query without a match returns S_FALSE, which counts as
    // success but leaves the node null.
    ASSERT_EQ(layout.document->selectSingleNode(_bstr_t(L"//GenericView/*[@tag='482']"), &description), S_OK);
    CCustomControlFactory custom;
    std::unique_ptr<IFdtControl> control(
        CFdtControlFactory::GetInstance().CreateControl(description, view.get(), &controller, &custom));
    // Points into the object that control owns, so it needs no release and is valid as long as
    // control is.
    auto* bits = dynamic_cast<CFdtBitEnumeratedControl*>(control.get());
    ASSERT_TRUE(bits);
    ASSERT_EQ(bits->GetItemCount(), 1) << "the entry's bit alone";
    std::vector<ULONG> sent;
    edit.onEvent = [&](CUIEventBase* event) {
        if (auto* set = dynamic_cast<CBitEnumSetEvent*>(event))
            sent.push_back(set->GetBitValue());
        return true;
    };
    // 5 is binary 101, so bit 2 is clear and the box starts unchecked. The click below must send 5
    // | 2 = 7, since sending 2 alone would clear the neighbouring bits.
    control->Update(Parse(L"<ControlData value='5' label='Local display on'/>").node);
    EXPECT_EQ(::SendMessageW(bits->GetBox(0)->m_hWnd, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    ui::Click(bits->GetBox(0)->m_hWnd, POINT{6, 8});
    Pump();
    EXPECT_EQ(sent, (std::vector<ULONG>{7})) << "bit 2 set, bits 1 and 4 kept";
}

TEST_F(ControlsOnGoldenControlData, ANumberWithItsRangeInATextControl)
{
    const std::wstring xml = Golden("online-101");
    ASSERT_FALSE(xml.empty());
    CFdtTextControl text(1, view.get(), &controller, true, false);
    text.Create();
    text.Update(Parse(xml).node);
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(text.GetBoxWindow()).utf8(), "2345.00");
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(text.GetLabelWindow()).utf8(), "Scaled");
    EXPECT_EQ(text.GetState(), 0);
    // The range check further down needs this validator.
    ASSERT_TRUE(text.GetValidator());
    SetFocus(text.GetBoxWindow());
    ::SendMessageW(text.GetBoxWindow(), EM_SETSEL, 0, -1);
    // The selection made above covers the whole text, so typing replaces 2345.00 and does not add
    // to it. No Return follows: the state has to change while the user types.
    ui::Type(L"6000", text.GetBoxWindow());
    Pump();
    EXPECT_EQ(text.GetState(), 5);
    // The limits come from the golden document, and 6000 lies above the upper one.
    EXPECT_EQ(view->TooltipOf(text.GetIconWindow()), "Numeric value must be within 0 and 5000");
}

TEST_F(ControlsOnGoldenControlData, EnumerationsInAComboBox)
{
    CFdtComboBoxControl combo(2, view.get(), &controller, false, false);
    combo.Create();
    combo.Update(Parse(Golden("online-105")).node);
    ASSERT_EQ(combo.GetChoices().GetCount(), 2);
    EXPECT_EQ(::SendMessageW(combo.m_hWnd, CB_GETCURSEL, 0, 0), 1) << "Pressure";
    // The second document goes to the same control, so its choices must replace the earlier ones
    // and the old selection at index 1 must not survive. The state stays 0: a value that matches
    // no choice is not treated as an error.
    combo.Update(Parse(Golden("online-104")).node);
    EXPECT_EQ(combo.GetChoices().GetAt(0).GetCaption().utf8(), "Off");
    EXPECT_EQ(::SendMessageW(combo.m_hWnd, CB_GETCURSEL, 0, 0), -1) << "a value of no choice selects none";
    EXPECT_EQ(combo.GetState(), 0);
}

TEST_F(ControlsOnGoldenControlData, TheDirectMappingShowsModifiedAs31)
{
    struct Case {
        const wchar_t* controlData;
        int state;
        int icon;
        const char* tooltip;
    };
    // The rows after the first add one attribute to the plain value. The icon ids are among those
    // the fixture loads, one icon for each id, so comparing handles tells the states apart.
    const Case cases[] = {
        {L"<ControlData value='1.2.3.4'/>", 0, 34, ""},
        {L"<ControlData value='1.2.3.4' available='0'/>", 6, 29, "Value is not available!"},
        {L"<ControlData value='1.2.3.4' semanticError='Taken'/>", 5, 30, "Taken"},
        {L"<ControlData value='1.2.3.4' modified='1'/>", 4, 31, "This value is modified!"},
        {L"<ControlData value='1.2.3.4' refreshing='1'/>", 1, 16, "This value is read from device periodically!"},
    };
    // The whole table runs with icon tooltips on and off. State and icon must not depend on that
    // switch.
    for (bool iconTooltip : {true, false}) {
        for (const Case& c : cases) {
            CFdtIPAddressControl ip(3, view.get(), &controller, iconTooltip, false);
            ip.Create();
            ip.Update(Parse(c.controlData).node);
            EXPECT_EQ(ip.GetState(), c.state) << _bstr_t(c.controlData).utf8();
            EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(ip.GetIconWindow(), STM_GETICON, 0, 0)),
                      GetIconById(c.icon))
                << _bstr_t(c.controlData).utf8();
            // The condition groups as (iconTooltip || state is 5), so the text of a semantic
            // error, "Taken", shows even with icon tooltips switched off, and the other texts do
            // not.
            EXPECT_EQ(view->TooltipOf(ip.GetIconWindow()), iconTooltip || c.state == 5 ? c.tooltip : "")
                << _bstr_t(c.controlData).utf8();
        }
    }
    // A data-set value shows icon 6 in both mappings.
    CFdtIPAddressControl dataSet(4, view.get(), &controller, true, true);
    // The last constructor argument is true here. The same ControlData gave state 0 in the table's
    // first row and now gives 3.
    dataSet.Create();
    dataSet.Update(Parse(L"<ControlData value='1.2.3.4'/>").node);
    EXPECT_EQ(dataSet.GetState(), 3);
    EXPECT_EQ(view->TooltipOf(dataSet.GetIconWindow()), "Data set value");
}

TEST_F(ControlsOnGoldenControlData, WithoutInputPermissionTheBoxStaysEnabledAndReadOnly)
{
    // Set before the control exists, so creation and the update both run without permission.
    edit.inputEnabled = false;
    CFdtTextControl text(1, view.get(), &controller, false, false);
    text.Create();
    text.Update(Parse(Golden("online-101")).node);
    // An edit box that is read-only but enabled still lets the user select and copy its text,
    // which a disabled one would not.
    EXPECT_TRUE(IsWindowEnabled(text.GetBoxWindow()));
    EXPECT_TRUE(GetWindowLongPtrW(text.GetBoxWindow(), GWL_STYLE) & ES_READONLY);
    // A control made read-only by its description never becomes editable again.
    edit.inputEnabled = true;
    text.SetReadOnly(true);
    // Works out the state again with the permission back, so the control's own read-only setting
    // is the one thing left that can hold the style.
    text.UpdateEnableState();
    EXPECT_TRUE(GetWindowLongPtrW(text.GetBoxWindow(), GWL_STYLE) & ES_READONLY);
}

} // namespace
