// The XML helpers of the control shell: loading a text into a document, and reading a value by query.
#include "uiframework/shell/UIHelpers.h"

#include "platform/com/ComError.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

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
    platform::xml::Testing::SetCreationFails(false);
    EXPECT_EQ(document, nullptr);
}

TEST(UIHelpers, ALoadedDocumentNeitherValidatesNorResolvesExternals)
{
    const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(_bstr_t(L"<ControlData/>"));
    ASSERT_NE(document, nullptr);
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
    if (document) {
        CComPtr<IXMLDOMElement> root;
        ASSERT_EQ(document->get_documentElement(&root), S_OK);
        EXPECT_EQ(GetNodeValueByXPath(root, L"./@label", L"").wstr().find(L"root:"), std::wstring::npos);
    }
}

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

TEST(UIHelpers, ANullNodeOrABadQueryRaisesAComError)
{
    EXPECT_EQ(ComErrorOf([] { GetNodeValueByXPath(nullptr, L"./@tag", L""); }), E_POINTER);
    const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(_bstr_t(L"<ControlData tag='1'/>"));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(ComErrorOf([&] { GetNodeValueByXPath(document, L"//ControlData[", L""); }), E_FAIL);
}
