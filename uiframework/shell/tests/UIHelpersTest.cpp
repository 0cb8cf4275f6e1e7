// The helpers of the control shell: XML documents and queries, numbers and text extents.
#include "uiframework/shell/UIHelpers.h"

#include "uiframework/shell/AutoFlag.h"

#include "platform/com/ComError.h"
#include "platform/ui/GdiText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Turns a raised _com_error into its HRESULT, with S_OK standing for no such error. Other
// exceptions pass through and fail the test.
HRESULT ComErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const _com_error& e) {
        return e.Error();
    }
    return S_OK;
}

} // namespace

// LoadXmlDocument reports a text it cannot parse by a null document, not by an exception. The
// refused texts cover the empty one, an unclosed tag, a mismatched end tag, text without a root
// element and two root elements.
TEST(UIHelpers, OnlyWellFormedTextsLoad)
{
    struct Case {
        const wchar_t* text;
        bool loads;
    };
    const Case cases[] = {
        {L"<ControlData label='a'/>", true},
        {L"<?xml version=\"1.0\"?><ViewData><ControlData/></ViewData>", true},
        {L"", false},
        {L"<ControlData", false},
        {L"<a></b>", false},
        {L"text only", false},
        {L"<a/><b/>", false},
    };
    for (const Case& c : cases) {
        const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(_bstr_t(c.text));
        EXPECT_EQ(document != nullptr, c.loads) << _bstr_t(c.text).utf8();
    }
    EXPECT_EQ(LoadXmlDocument(_bstr_t()), nullptr) << "a null text";
}

TEST(UIHelpers, ADocumentThatCannotBeCreatedGivesNone)
{
    platform::xml::Testing::SetCreationFails(true);
    const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(_bstr_t(L"<ControlData/>"));
    // Switched back right after the call and before the check, because the setting is shared and
    // would make the later tests fail to load anything.
    platform::xml::Testing::SetCreationFails(false);
    EXPECT_EQ(document, nullptr);
}

TEST(UIHelpers, ALoadedDocumentNeitherValidatesNorResolvesExternals)
{
    const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(_bstr_t(L"<ControlData/>"));
    ASSERT_NE(document, nullptr);
    // Both start as true, the opposite of what is expected, so a getter that wrote nothing could
    // not pass.
    VARIANT_BOOL validate = VARIANT_TRUE, resolve = VARIANT_TRUE;
    EXPECT_EQ(document->get_validateOnParse(&validate), S_OK);
    EXPECT_EQ(document->get_resolveExternals(&resolve), S_OK);
    EXPECT_EQ(validate, VARIANT_FALSE);
    EXPECT_EQ(resolve, VARIANT_FALSE);
}

TEST(UIHelpers, AnOutsideTextReachesNoFileThroughAnEntity)
{
    // A ControlData text comes from outside the control: its entities stay unresolved.
    const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(
        _bstr_t(L"<!DOCTYPE c [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]><ControlData label=\"&secret;\"/>"));
    // Either outcome is accepted: the text may be refused as a whole, or it may load without the
    // file's content in the attribute.
    if (document) {
        CComPtr<IXMLDOMElement> root;
        ASSERT_EQ(document->get_documentElement(&root), S_OK);
        EXPECT_EQ(GetNodeValueByXPath(root, L"./@label", L"").wstr().find(L"root:"), std::wstring::npos);
    }
}

// Of several matches the first in document order counts. An existing but empty node gives an empty
// text, and only a missing one gives the default. Indices count from 0 here, so [1] selects the
// second ControlData and yields "2".
TEST(UIHelpers, AQueryGivesTheFirstValueOrTheDefault)
{
    const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(
        _bstr_t(L"<ViewData><ControlData tag='1' label='' value='7'><Choice tag='a'/><Choice tag='b'/></ControlData>"
                L"<ControlData tag='2'/></ViewData>"));
    ASSERT_NE(document, nullptr);
    struct Case {
        const wchar_t* query;
        const wchar_t* value;
    };
    const Case cases[] = {
        {L"//ControlData/@tag", L"1"},          {L"//@value", L"7"},          {L"//ControlData/@label", L""},
        {L"//ControlData/@unit", L"<default>"}, {L"//Choice/@tag", L"a"},     {L"//ControlData", L""},
        {L"//ControlData[1]/@tag", L"2"},       {L"//Nothing", L"<default>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetNodeValueByXPath(document, c.query, L"<default>"), _bstr_t(c.value)) << _bstr_t(c.query).utf8();
}

// The return value tells the two cases apart that both leave an empty text: label is present and
// empty, unit is absent. A value of a single blank is kept as it is, not trimmed.
TEST(UIHelpers, AnOptionalValueTellsAnAbsentNodeFromAnEmptyOne)
{
    const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(_bstr_t(L"<ControlData tag='1' label='' value=' '/>"));
    ASSERT_NE(document, nullptr);
    struct Case {
        const wchar_t* query;
        bool present;
        const wchar_t* value;
    };
    const Case cases[] = {
        {L"//@tag", true, L"1"},  {L"//@label", true, L""},  {L"//ControlData", true, L""},
        {L"//@unit", false, L""}, {L"//@value", true, L" "},
    };
    for (const Case& c : cases) {
        // Filled beforehand, so the row for the absent node shows that the output is cleared and
        // does not keep its old content.
        _bstr_t value = L"before";
        EXPECT_EQ(GetOptionalNodeValue(document, c.query, value), c.present) << _bstr_t(c.query).utf8();
        EXPECT_EQ(value, _bstr_t(c.value)) << _bstr_t(c.query).utf8();
    }
    _bstr_t value;
    EXPECT_EQ(ComErrorOf([&] { GetOptionalNodeValue(nullptr, L"./@tag", value); }), E_POINTER);
    // A malformed query raises an error; it is not reported as an absent node.
    EXPECT_EQ(ComErrorOf([&] { GetOptionalNodeValue(document, L"//ControlData[", value); }), E_FAIL);
}

TEST(UIHelpers, ANullNodeOrABadQueryRaisesAComError)
{
    EXPECT_EQ(ComErrorOf([] { GetNodeValueByXPath(nullptr, L"./@tag", L""); }), E_POINTER);
    const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(_bstr_t(L"<ControlData tag='1'/>"));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(ComErrorOf([&] { GetNodeValueByXPath(document, L"//ControlData[", L""); }), E_FAIL);
}

// The index again counts from 0: [1] changes the second element from 8 to 9 and the first keeps 7.
// With two elements, [2] selects nothing; the call then returns false and creates no node.
TEST(UIHelpers, SetNodeValueChangesTheSelectedNodeOnly)
{
    const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(
        _bstr_t(L"<ViewData><ControlData tag='1' value='7'/><ControlData tag='2' value='8'/></ViewData>"));
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(SetNodeValueByXPath(document, L"//ControlData[1]/@value", L"9"));
    EXPECT_EQ(GetNodeValueByXPath(document, L"//ControlData[0]/@value", L""), _bstr_t(L"7"));
    EXPECT_EQ(GetNodeValueByXPath(document, L"//ControlData[1]/@value", L""), _bstr_t(L"9"));
    EXPECT_FALSE(SetNodeValueByXPath(document, L"//ControlData[2]/@value", L"9")) << "nothing selected";
    EXPECT_EQ(ComErrorOf([] { SetNodeValueByXPath(nullptr, L"./@tag", L""); }), E_POINTER);
}

// Unlike SetNodeValueByXPath, this one creates the attribute if it is missing, and it answers a
// null node with false instead of raising an error.
TEST(UIHelpers, SetXmlAttributeCreatesOrChangesTheAttribute)
{
    const CComPtr<IXMLDOMDocument2> document =
        LoadXmlDocument(_bstr_t(L"<ViewData><ControlData tag='1'/><ControlData tag='2' state='0'/></ViewData>"));
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(SetXmlAttribute(document, L"//ControlData[0]", L"state", L"3")) << "created";
    EXPECT_TRUE(SetXmlAttribute(document, L"//ControlData[1]", L"state", L"4")) << "changed";
    CComPtr<IXMLDOMElement> root;
    ASSERT_EQ(document->get_documentElement(&root), S_OK);
    EXPECT_TRUE(SetXmlAttribute(root, L"", L"mode", L"online")) << "the node itself for an empty query";
    EXPECT_FALSE(SetXmlAttribute(document, L"//Nothing", L"state", L"1"));
    EXPECT_FALSE(SetXmlAttribute(nullptr, L"", L"state", L"1"));
    BSTR xml = nullptr;
    ASSERT_EQ(document->get_xml(&xml), S_OK);
    // With false the _bstr_t takes over the string from get_xml instead of copying it, so it is
    // freed exactly once.
    const _bstr_t text(xml, false);
    // The serialized text has double quotes although the source used single ones, so the expected
    // texts are written that way.
    EXPECT_NE(text.wstr().find(L"<ControlData tag=\"1\" state=\"3\"/>"), std::wstring::npos) << text.utf8();
    EXPECT_NE(text.wstr().find(L"<ControlData tag=\"2\" state=\"4\"/>"), std::wstring::npos) << text.utf8();
    EXPECT_NE(text.wstr().find(L"<ViewData mode=\"online\">"), std::wstring::npos) << text.utf8();
}

// Digits are read as an unsigned 32-bit number and then reinterpreted as signed: 4294967295 has
// all bits set and gives -1. A minus sign negates within 32 bits, so -4294967295 gives 1. Larger
// magnitudes saturate to all bits set and give -1 with either sign. Reading stops at the first
// character that is no digit, so "12ab" is 12 and "ab12" is 0. A caller therefore cannot tell bad
// input from a real 0, or an overflow from a real -1.
TEST(UIHelpers, BstrToLongReadsThirtyTwoBits)
{
    struct Case {
        const wchar_t* text;
        long value;
    };
    const Case cases[] = {
        {L"", 0},
        {L"0", 0},
        {L"42", 42},
        {L"  17", 17},
        {L"+8", 8},
        {L"-5", -5},
        {L"12ab", 12},
        {L"ab12", 0},
        {L"2147483647", 2147483647L},
        {L"2147483648", -2147483647L - 1},
        {L"4294967295", -1},
        {L"4294967296", -1},           // saturates at 32 bits
        {L"99999999999999999999", -1}, // far beyond 64 bits too
        {L"-4294967296", -1},
        {L"-4294967295", 1}, // within 32 bits: negated modulo 2^32
        {L"-2147483648", -2147483647L - 1},
        {L"-1", -1},
        {L"-0", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BstrToLong(c.text), c.value) << _bstr_t(c.text).utf8();
    EXPECT_EQ(BstrToLong(_bstr_t()), 0) << "a null text";
}

TEST(UIHelpers, TextExtentIsMeasuredInTheGivenFont)
{
    const HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    // The expected size must come from the same font as the one passed to the helpers, since a new
    // screen context starts with another font selected.
    SelectObject(dc, font);
    SIZE expected{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, L"Device name", 11, &expected));
    ReleaseDC(nullptr, dc);
    EXPECT_GT(expected.cx, 0);
    // Measured without a window, so the helpers have to work with a null handle as well.
    EXPECT_EQ(GetTextWidth(nullptr, L"Device name", font), expected.cx);
    EXPECT_EQ(GetTextHeight(nullptr, L"Device name", font), expected.cy);
    EXPECT_EQ(GetTextWidth(nullptr, L"", font), 0);
    EXPECT_GT(GetTextHeight(nullptr, L"", font), 0) << "the cell height also for an empty text";
    EXPECT_LT(GetTextWidth(nullptr, L"Dev", font), expected.cx);
}

// The guard sets the flag on entry and clears it on exit; it does not restore the former value.
// Two nested guards on one flag would therefore leave it false as soon as the inner one ends.
TEST(UIHelpers, AutoFlagIsTrueWhileItLivesAndFalseAfter)
{
    bool flag = false;
    {
        const CAutoFlag guard(flag);
        EXPECT_TRUE(flag);
    }
    EXPECT_FALSE(flag);
    flag = true;
    {
        const CAutoFlag guard(flag);
    }
    EXPECT_FALSE(flag) << "false afterwards whatever it held before";
}
