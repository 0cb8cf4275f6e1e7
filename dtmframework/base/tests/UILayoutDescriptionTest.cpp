/*
 * Builds UI layout documents through a sequence of Add and Set calls and compares the resulting
 * XML with golden files as one exact string. Calls such as AddChoiceToCurrentControl act on the
 * control added last, so the order of the calls decides where a node ends up. The other tests
 * start from a document that already has a layout root, and from one with neither view nor
 * control, where calls answer false or throw E_POINTER.
 */
#include "dtmframework/base/UILayoutDescription.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "platform/com/ComError.h"
#include "platform/com/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

CComPtr<IXMLDOMDocument2> Document(const wchar_t* xml)
{
    return GetXMLLoader()->LoadFromString(_bstr_t(xml), false, &g_NullNamespaceManager);
}

CComPtr<IXMLDOMDocument2> EmptyDocument()
{
    CComPtr<IXMLDOMDocument2> document;
    EXPECT_EQ(platform::xml::CreateDOMDocument(&document), S_OK);
    return document;
}

// The golden document of the data folder, without the line ends of the file.
std::wstring Golden(const char* name)
{
    const char* data = std::getenv("ZELK_TEST_DATA");
    std::ifstream file(std::string(data ? data : ".") + "/layout/" + name);
    std::stringstream text;
    text << file.rdbuf();
    std::string content = text.str();
    // The comparison is exact, so a final newline in the file would fail it. A file that can't be
    // opened gives an empty text, which shows up as a mismatch and not as a read error.
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r'))
        content.pop_back();
    return platform::FromUtf8(content);
}

TEST(UILayoutDescription, ViewsAndControlsInCallOrder)
{
    CComPtr<IXMLDOMDocument2> document = EmptyDocument();
    CUILayoutDescription layout(document);
    layout.AddGenericView(7, 0, true, 1200);
    layout.AddStaticTextControl(1, L"", L"SETUP_TITLE");
    layout.AddTextControl(2, L"TAG_TEXT", L"Tag", 8, true, false, false);
    layout.SetOverwriteSize(0, 30);
    layout.AddPackedAsciiControl(3, L"TAG_PACKED", L"Message", 0, false, true);
    layout.SetOverwriteLabelLines(2);
    layout.AddComboBoxControl(4, L"TAG_UNIT", L"Unit", true);
    // The combo box is still the current control here; adding another control first would send the
    // choices elsewhere.
    EXPECT_TRUE(layout.AddChoiceToCurrentControl(L"bar", L"7"));
    EXPECT_TRUE(layout.AddChoiceToCurrentControl(L"psi", L"6"));
    // AddValidator gets the element that AddTextControl returns, so it doesn't depend on the
    // current control.
    CSharedUITags::AddValidator(layout.AddTextControl(5, L"TAG_DAMPING", L"Damping", 0, false, true, false), 1, L"0",
                                L"60");
    layout.AddBitEnumeratedControl(6, L"TAG_STATUS", L"Status", false);
    // Bit 31 is the highest of a 32-bit mask and would turn negative if written as a signed
    // number.
    EXPECT_TRUE(layout.AddBitEnumeratorToCurrentControl(L"Overflow", 0x80000000u, L"PV out of limits"));
    EXPECT_TRUE(layout.SetGroupType(3));
    layout.AddGenericView(8, 1, false, 0);
    // 4000000000 lies above the signed 32-bit limit of 2147483647; as a signed value it would read
    // -294967296.
    layout.AddButtonControl(9, L"TAG_BUTTON", L"Apply", 4000000000u, true);
    layout.AddCaptionControl(10, L"Caption");
    EXPECT_EQ(layout.GetXML().wstr(), Golden("Views.xml"));
}

TEST(UILayoutDescription, FillsAnExistingRootAndKeepsOneList)
{
    CComPtr<IXMLDOMDocument2> document = Document(
        L"<MethodPage><Frame><UILayoutDescription><ApplicationArea/></UILayoutDescription></Frame></MethodPage>");
    CUILayoutDescription layout(document);
    layout.AddGenericView(1, 2, false, 0);
    CComPtr<IXMLDOMElement> text = layout.AddTextControl(1, L"T", L"L", -1, false, false, false);
    // Both validators go to the same element, and the golden file fixes how they are grouped
    // there.
    CSharedUITags::AddValidator(text, 0, L"1", L"2");
    CSharedUITags::AddValidator(text, 1, L"-5", L"5");
    EXPECT_FALSE(layout.AddChoiceToCurrentControl(L"c", L"t")) << "a text control has no choices";
    EXPECT_FALSE(layout.AddBitEnumeratorToCurrentControl(L"b", 1, L""));
    layout.AddButtonControl(2, L"B", L"Go", 12, false);
    EXPECT_EQ(layout.GetXML().wstr(), Golden("ExistingRoot.xml"));
}

TEST(UILayoutDescription, WithoutCurrentControlOrContainer)
{
    CComPtr<IXMLDOMDocument2> document = EmptyDocument();
    CUILayoutDescription layout(document);
    EXPECT_FALSE(layout.SetGroupType(1));
    layout.SetOverwriteSize(10, 10);
    EXPECT_FALSE(layout.AddChoiceToCurrentControl(L"c", L"t"));
    try {
        // Reaching the next line means nothing was thrown, hence the explicit failure.
        layout.AddCaptionControl(1, L"no view yet");
        ADD_FAILURE() << "a control needs a view";
    } catch (const _com_error& error) {
        EXPECT_EQ(error.Error(), E_POINTER);
    }
    // None of the refused calls may leave a partial node behind: only the empty root remains.
    EXPECT_EQ(layout.GetXML().wstr(), L"<UILayoutDescription/>");
    try {
        CSharedUITags::AddChoice(nullptr, L"c", L"t");
        ADD_FAILURE() << "a null element is refused";
    } catch (const _com_error& error) {
        EXPECT_EQ(error.Error(), E_POINTER);
    }
}

} // namespace
