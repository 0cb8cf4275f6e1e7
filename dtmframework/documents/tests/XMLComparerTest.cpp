/*
 * Checks which differences between two XML trees the comparer reports and how it treats a missing
 * node. A table of document pairs goes through Same, which loads both texts and compares their
 * root elements.
 */
#include "dtmframework/documents/XMLComparer.h"
#include "dtmframework/documents/tests/DocumentsTestSupport.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "platform/com/Text.h"

#include <gtest/gtest.h>

using namespace documents_test;

namespace {

// The document pointer is released on return, so the comparison relies on the element keeping its
// tree alive.
CComPtr<IXMLDOMElement> Root(const wchar_t* xml)
{
    CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(_bstr_t(xml), false, &g_NullNamespaceManager);
    CComPtr<IXMLDOMElement> root;
    document->get_documentElement(&root);
    return root;
}

bool Same(const wchar_t* a, const wchar_t* b)
{
    return CXMLComparer().Compare(Root(a), Root(b));
}

} // namespace

// Attributes count with their value as text, their prefix and the path of their element; order,
// text, comments and namespace declarations do not. Elements without attributes at or below them
// are ignored, and the root's name matters only if the root has attributes itself. Repeats count:
// two equal a elements differ from one.
TEST(XMLComparer, ComparesAttributesAtTheirPlaces)
{
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        bool equal;
    };
    const Case cases[] = {
        {L"<r x='1' y='2'/>", L"<r y='2' x='1'/>", true},
        {L"<r><a p='1'/><b q='2'/></r>", L"<r><b q='2'/><a p='1'/></r>", true},
        {L"<r><a p='1'>text</a></r>", L"<r><a p='1'>other<!-- c --></a></r>", true},
        {L"<r xmlns:n='u1' x='1'/>", L"<r xmlns='u2' x='1'/>", true},
        {L"<r x='1'><empty><deeper/></empty></r>", L"<r x='1'/>", true},
        {L"<r1><a p='1'/></r1>", L"<r2><a p='1'/></r2>", true},
        {L"<r x='01'/>", L"<r x='1'/>", false},
        {L"<r x='1'/>", L"<q x='1'/>", false},
        {L"<r><a p='1'/></r>", L"<r><b p='1'/></r>", false},
        {L"<r><a><b p='1'/></a></r>", L"<r><b p='1'/></r>", false},
        {L"<r><a p='1'/><a p='1'/></r>", L"<r><a p='1'/></r>", false},
        {L"<r n:x='1' xmlns:n='u'/>", L"<r x='1'/>", false},
        {L"<r x=''/>", L"<r/>", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Same(c.a, c.b), c.equal) << platform::ToUtf8(c.a) << " / " << platform::ToUtf8(c.b);
}

TEST(XMLComparer, MissingNodeIsAnInvalidPointer)
{
    try {
        CXMLComparer().Compare(Root(L"<r/>"), nullptr);
        FAIL() << "no error";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_POINTER);
    }
}
