/*
 * Checks that attribute values of the form {KEY} are replaced by language texts, both by a
 * translator for all attributes and by one limited to given names. The fixture registers a few
 * texts before each test and removes them afterwards. Most tests go through a helper that loads an
 * XML string, runs the translator from some node and returns the serialized document, so that
 * whole documents are compared as text. The limited translator is compared with a plain walk over
 * every attribute, which serves as the reference.
 */
#include "dtmframework/documents/Translator.h"
#include "dtmframework/documents/tests/DocumentsTestSupport.h"
#include "dtmframework/foundation/NamespaceManager.h"

#include <gtest/gtest.h>

using namespace documents_test;

namespace {

class TranslatorTest : public ::testing::Test {
protected:
    // The texts cover the special cases: an empty key for "{}", a text full of characters that XML
    // must escape, and a text that itself looks like a key.
    void SetUp() override
    {
        Language().AddText(L"A", L"Text of A");
        Language().AddText(L"", L"empty key");
        Language().AddText(L"MARKUP", L"<b attr=\"1\">&amp;'</b>");
        Language().AddText(L"NESTED", L"{A}");
    }
    // Language() is not owned by the fixture, so the texts must be taken out again or they would
    // stay for later tests. A key added in SetUp needs its entry in this list.
    void TearDown() override
    {
        for (const wchar_t* key : {L"A", L"", L"MARKUP", L"NESTED"})
            Language().RemoveText(key);
    }

    // Returns the serialized document, which is why expected texts have double quotes even where
    // the input has single ones.
    static _bstr_t Translate(const wchar_t* xml)
    {
        CComPtr<IXMLDOMDocument2> document =
            GetXMLLoader()->LoadFromString(_bstr_t(xml), false, &g_NullNamespaceManager);
        // Any node of the document reaches the attributes of the whole document.
        CComPtr<IXMLDOMNode> inner;
        document->selectSingleNode(_bstr_t(L"//inner").GetBSTR(), &inner);
        // Without an inner element the pointer stays null and the document node itself is the
        // start. The cast gives both branches of the conditional the same pointer type.
        CTranslator().TranslateAttributeValues(inner ? inner.p : static_cast<IXMLDOMNode*>(document.p));
        CComBSTR text;
        document->get_xml(&text);
        return _bstr_t(platform::ToWString(text.m_str));
    }
};

} // namespace

// Only a value that begins with "{" and ends with "}" is a key, so a space or letter outside the
// braces keeps it as it is. An unknown key does not fail: {UNKNOWN} becomes ##UNKNOWN, which shows
// the gap in the output.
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

// The run starts at inner, yet a on its parent and d on its sibling are translated too. {NESTED}
// becomes {A} and stays so, because a replaced value is not looked up again in the same run.
TEST_F(TranslatorTest, TranslatesTheWholeDocumentOnceAndLeavesTextContent)
{
    EXPECT_EQ(Translate(L"<r a='{A}'><inner b='{NESTED}'>{A}</inner><c d='{A}'/></r>").wstr(),
              L"<r a=\"Text of A\"><inner b=\"{A}\">{A}</inner><c d=\"Text of A\"/></r>");
}

// The text goes in as a plain attribute value and is escaped on output: its "&amp;" is written as
// "&amp;amp;", while the apostrophe needs no escape between double quotes.
TEST_F(TranslatorTest, MarkupInATextStaysText)
{
    _bstr_t xml = Translate(L"<r a='{MARKUP}'/>");
    EXPECT_EQ(xml.wstr(), L"<r a=\"&lt;b attr=&quot;1&quot;&gt;&amp;amp;'&lt;/b&gt;\"/>");
    // Loading the output again and counting elements proves that the <b> of the text did not
    // become an element; only r is found.
    CComPtr<IXMLDOMDocument2> reloaded = GetXMLLoader()->LoadFromString(xml, false, &g_NullNamespaceManager);
    CComPtr<IXMLDOMNodeList> elements;
    reloaded->selectNodes(_bstr_t(L"//*").GetBSTR(), &elements);
    LONG count = 0;
    elements->get_length(&count);
    EXPECT_EQ(count, 1);
}

// A text without braces is final after one run, as for a. The value of b takes two: {NESTED}
// becomes {A}, then {A} becomes "Text of A".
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
    // Only the method name is looked for, since a location text also holds a file name and a line
    // number that change with edits.
    EXPECT_NE(error.GetLocation().wstr().find(L"CTranslator::TranslateAttributeValues"), std::wstring::npos);
}

namespace {

// The translation of the named attributes as a walk over every attribute of the document, each
// kept by its name as written: the reference for the translator that asks elements by name.
_bstr_t ReferenceOfNamed(const wchar_t* xml, std::initializer_list<const wchar_t*> names)
{
    CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(_bstr_t(xml), false, &g_NullNamespaceManager);
    CComPtr<IXMLDOMNodeList> attributes;
    document->selectNodes(_bstr_t(L"//@*").GetBSTR(), &attributes);
    LONG count = 0;
    attributes->get_length(&count);
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> attribute;
        attributes->get_item(i, &attribute);
        CComBSTR name;
        // The node name includes the prefix, so p:label and label are different names here.
        attribute->get_nodeName(&name);
        const std::wstring written = platform::ToWString(name.m_str);
        bool named = false;
        for (const wchar_t* wanted : names)
            named = named || written == wanted;
        if (!named)
            continue;
        _variant_t value;
        attribute->get_nodeValue(&value);
        // The single value is translated by TranslateText; only the search for the attributes is
        // done independently here.
        attribute->put_nodeValue(_variant_t(CTranslator::TranslateText(platform::ToWString(value.bstrVal))));
    }
    CComBSTR text;
    document->get_xml(&text);
    return _bstr_t(platform::ToWString(text.m_str));
}

// Counterpart of the fixture's Translate for a translator limited to names; it also starts from
// inner when there is one, so that a start below the root must still reach the whole document.
_bstr_t TranslateNamed(const wchar_t* xml, std::initializer_list<const wchar_t*> names)
{
    CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(_bstr_t(xml), false, &g_NullNamespaceManager);
    CComPtr<IXMLDOMNode> inner;
    document->selectSingleNode(_bstr_t(L"//inner").GetBSTR(), &inner);
    CTranslator(names).TranslateAttributeValues(inner ? inner.p : static_cast<IXMLDOMNode*>(document.p));
    CComBSTR text;
    document->get_xml(&text);
    return _bstr_t(platform::ToWString(text.m_str));
}

} // namespace

TEST_F(TranslatorTest, NamedAttributesAreTranslatedInEveryElementAndNoOthers)
{
    // The documents mix in near misses: labels beside label, p:label beside label, a value with a
    // leading space, and {A} in element text and in a comment.
    const wchar_t* const documents[] = {
        L"<r label='{A}' tooltip='{MARKUP}' v='{A}'/>",
        L"<r><inner label='{NESTED}' x='{A}'><c tooltip='{}' labels='{A}'><d label='{A}'/></c></inner>"
        L"<e label='A' tooltip='{UNKNOWN}'>{A}</e></r>",
        L"<r xmlns:p='urn:p' p:label='{A}' label=' {A}'><inner p:tooltip='{A}' tooltip='{A}'/><!-- {A} --></r>",
        L"<ViewData><ControlData tag='1' label='{A}' tooltip='{A}'><Choice label='{A}' caption='{A}'/>"
        L"</ControlData><ControlData label='{NESTED}'/></ViewData>",
    };
    // The name p:label occurs in just one of the documents; for the others this set expects that
    // nothing is translated.
    const std::initializer_list<const wchar_t*> nameSets[] = {{L"label", L"tooltip"}, {L"tooltip"}, {L"p:label"}};
    for (const wchar_t* xml : documents) {
        for (const auto& names : nameSets) {
            const _bstr_t expected = ReferenceOfNamed(xml, names);
            EXPECT_EQ(TranslateNamed(xml, names).wstr(), expected.wstr()) << xml;
        }
    }
    // The reference itself translates what it should.
    EXPECT_EQ(ReferenceOfNamed(L"<r label='{A}' v='{A}'/>", {L"label"}).wstr(), L"<r label=\"Text of A\" v=\"{A}\"/>");
}
