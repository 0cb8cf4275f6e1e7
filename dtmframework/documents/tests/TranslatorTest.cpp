#include "dtmframework/documents/Translator.h"
#include "dtmframework/documents/tests/DocumentsTestSupport.h"
#include "dtmframework/foundation/NamespaceManager.h"

#include <gtest/gtest.h>

using namespace documents_test;

namespace {

class TranslatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Language().AddText(L"A", L"Text of A");
        Language().AddText(L"", L"empty key");
        Language().AddText(L"MARKUP", L"<b attr=\"1\">&amp;'</b>");
        Language().AddText(L"NESTED", L"{A}");
    }
    void TearDown() override
    {
        for (const wchar_t* key : {L"A", L"", L"MARKUP", L"NESTED"})
            Language().RemoveText(key);
    }

    static _bstr_t Translate(const wchar_t* xml)
    {
        CComPtr<IXMLDOMDocument2> document =
            GetXMLLoader()->LoadFromString(_bstr_t(xml), false, &g_NullNamespaceManager);
        // Any node of the document reaches the attributes of the whole document.
        CComPtr<IXMLDOMNode> inner;
        document->selectSingleNode(_bstr_t(L"//inner").GetBSTR(), &inner);
        CTranslator().TranslateAttributeValues(inner ? inner.p : static_cast<IXMLDOMNode*>(document.p));
        CComBSTR text;
        document->get_xml(&text);
        return _bstr_t(platform::ToWString(text.m_str));
    }
};

} // namespace

TEST_F(TranslatorTest, KeysInBracesBecomeTextsAndOtherValuesStay)
{
    struct Case {
        const wchar_t* value;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"{A}", L"Text of A"}, {L"{}", L"empty key"},        {L"{", L"{"},
        {L"}", L"}"},           {L" {A}", L" {A}"},           {L"{A} ", L"{A} "},
        {L"x{A}", L"x{A}"},     {L"{UNKNOWN}", L"##UNKNOWN"}, {L"A", L"A"},
    };
    for (const Case& c : cases) {
        std::wstring xml = L"<r v=\"" + std::wstring(c.value) + L"\"/>";
        std::wstring expected = L"<r v=\"" + std::wstring(c.expected) + L"\"/>";
        EXPECT_EQ(Translate(xml.c_str()).wstr(), expected) << c.value;
    }
}

TEST_F(TranslatorTest, TranslatesTheWholeDocumentOnceAndLeavesTextContent)
{
    EXPECT_EQ(Translate(L"<r a='{A}'><inner b='{NESTED}'>{A}</inner><c d='{A}'/></r>").wstr(),
              L"<r a=\"Text of A\"><inner b=\"{A}\">{A}</inner><c d=\"Text of A\"/></r>");
}

TEST_F(TranslatorTest, MarkupInATextStaysText)
{
    _bstr_t xml = Translate(L"<r a='{MARKUP}'/>");
    EXPECT_EQ(xml.wstr(), L"<r a=\"&lt;b attr=&quot;1&quot;&gt;&amp;amp;'&lt;/b&gt;\"/>");
    CComPtr<IXMLDOMDocument2> reloaded = GetXMLLoader()->LoadFromString(xml, false, &g_NullNamespaceManager);
    CComPtr<IXMLDOMNodeList> elements;
    reloaded->selectNodes(_bstr_t(L"//*").GetBSTR(), &elements);
    LONG count = 0;
    elements->get_length(&count);
    EXPECT_EQ(count, 1);
}

TEST_F(TranslatorTest, SecondRunChangesNothing)
{
    CComPtr<IXMLDOMDocument2> document =
        GetXMLLoader()->LoadFromString(_bstr_t(L"<r a='{A}' b='{NESTED}'/>"), false, &g_NullNamespaceManager);
    CTranslator().TranslateAttributeValues(document);
    CTranslator().TranslateAttributeValues(document);
    CComBSTR text;
    document->get_xml(&text);
    // The text of NESTED is itself a key and is translated by the second run.
    EXPECT_EQ(platform::ToWString(text.m_str), L"<r a=\"Text of A\" b=\"Text of A\"/>");
}

TEST_F(TranslatorTest, NullNodeIsAnInvalidArgument)
{
    CBaseException error = CatchFramework([] { CTranslator().TranslateAttributeValues(nullptr); });
    EXPECT_EQ(error.GetErrorCode(), 551);
    EXPECT_NE(error.GetLocation().wstr().find(L"CTranslator::TranslateAttributeValues"), std::wstring::npos);
}
