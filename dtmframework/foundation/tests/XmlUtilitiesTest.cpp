// The XML utilities, the node value enumerator and the XML builder.
#include "dtmframework/foundation/XmlUtilities.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/NodeValueEnumerator.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlBuilder.h"
#include "platform/com/ComError.h"
#include "platform/com/Text.h"

#include <gtest/gtest.h>

namespace {

// Checks the XML helpers, the value enumerator and the builder against small documents held in
// memory. A test typically loads a literal, runs one operation and compares the serialised markup,
// so attribute order, node order and namespace declarations all count. Failures come in two kinds:
// framework exceptions, which FrameworkCode reduces to their error code, and COM errors, which
// ComCode reduces to their HRESULT. Picking the wrong one of the two lets the exception escape
// into the test.
CComPtr<IXMLDOMDocument2> Load(const wchar_t* xml, INamespaceManager* manager = &g_NullNamespaceManager)
{
    return GetXMLLoader()->LoadFromString(xml, false, manager);
}

// A query without a match gives S_FALSE, so the check reports that as well as a broken query. It
// cannot be an ASSERT, which needs a void function, so after a failure the caller goes on with a
// null pointer.
CComPtr<IXMLDOMNode> Node(IXMLDOMNode* context, const wchar_t* query)
{
    CComPtr<IXMLDOMNode> node;
    EXPECT_EQ(S_OK, context->selectSingleNode(CComBSTR(query), &node)) << platform::ToUtf8(std::wstring(query));
    return node;
}

// Serialises the node with everything below it. The node is dereferenced unchecked, so it must not
// be null.
std::wstring Xml(IXMLDOMNode* node)
{
    CComBSTR xml;
    node->get_xml(&xml);
    return platform::ToWString(xml);
}

// Returns 0 when f ends normally, so 0 stands for "nothing thrown". The message is written only
// when an exception is caught; otherwise the caller's string keeps its earlier content.
template <class F> WORD FrameworkCode(F&& f, std::wstring* message = nullptr)
{
    try {
        f();
    } catch (const CBaseException& e) {
        if (message)
            *message = e.GetMessage().wstr();
        return e.GetErrorCode();
    }
    return 0;
}

// S_OK means that f ended without a COM error, which is why checks that only need some failure
// compare with EXPECT_NE(S_OK, ...).
template <class F> HRESULT ComCode(F&& f)
{
    try {
        f();
    } catch (const _com_error& e) {
        return e.Error();
    }
    return S_OK;
}

TEST(XmlUtilities, GetNodeValueOfSelectedAttributesAndTexts)
{
    CComPtr<IXMLDOMDocument2> doc = Load(L"<r><c commandNumber='48'>text</c><e/></r>");
    EXPECT_EQ(L"48", CXMLUtilities::GetNodeValue(doc, L"//c/@commandNumber", true).wstr());
    EXPECT_EQ(L"text", CXMLUtilities::GetNodeValue(doc, L"//c/text()", true).wstr());
    // The last argument decides what a query without a match means: false yields an empty string,
    // true raises 558 with the query as the message. A null context raises 551 instead.
    EXPECT_EQ(L"", CXMLUtilities::GetNodeValue(doc, L"//@missing", false).wstr());
    std::wstring message;
    EXPECT_EQ(558, FrameworkCode([&] { CXMLUtilities::GetNodeValue(doc, L"//@missing", true); }, &message));
    EXPECT_EQ(L"//@missing", message);
    EXPECT_EQ(551, FrameworkCode([&] { CXMLUtilities::GetNodeValue(nullptr, L"//c", true); }));
    // An element has no node value to convert; a broken query is the DOM's COM error.
    EXPECT_NE(S_OK, ComCode([&] { CXMLUtilities::GetNodeValue(doc, L"//e", true); }));
    EXPECT_EQ(E_FAIL, ComCode([&] { CXMLUtilities::GetNodeValue(doc, L"//c[", true); }));
}

TEST(XmlUtilities, GetAttributeValueMatchesLocalOrQualifiedNameInStoredOrder)
{
    CComPtr<IXMLDOMDocument2> doc =
        Load(L"<r xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><e fdt:tag='prefixed' tag='plain'/><n/></r>");
    CComPtr<IXMLDOMNode> e = Node(doc, L"//e");
    // The empty query makes the context node itself the element. The name "tag" fits both
    // attributes, by local name the first and by full name the second; the first one stored wins,
    // hence "prefixed" and not "plain".
    EXPECT_EQ(L"prefixed", CXMLUtilities::GetAttributeValue(e, L"", L"tag", true).wstr());
    EXPECT_EQ(L"prefixed", CXMLUtilities::GetAttributeValue(doc, L"//e", L"fdt:tag", true).wstr());
    EXPECT_EQ(L"", CXMLUtilities::GetAttributeValue(doc, L"//n", L"tag", false).wstr());
    std::wstring message;
    // The element exists but lacks the attribute, so the code is 545 and the message names the
    // attribute. When no element is found the code is 558.
    EXPECT_EQ(545, FrameworkCode([&] { CXMLUtilities::GetAttributeValue(doc, L"//n", L"tag", true); }, &message));
    EXPECT_EQ(L"tag", message);
    // An empty query on the document node finds no element.
    EXPECT_EQ(L"", CXMLUtilities::GetAttributeValue(doc, L"", L"tag", false).wstr());
    EXPECT_EQ(558, FrameworkCode([&] { CXMLUtilities::GetAttributeValue(doc, L"", L"tag", true); }, &message));
    EXPECT_EQ(L"", message);
    // The query does select a node, but an attribute is not an element, so this counts as no
    // element found.
    EXPECT_EQ(558, FrameworkCode([&] { CXMLUtilities::GetAttributeValue(doc, L"//e/@tag", L"tag", true); }));
    EXPECT_EQ(551, FrameworkCode([&] { CXMLUtilities::GetAttributeValue(nullptr, L"", L"tag", true); }));
}

TEST(XmlUtilities, SetAttributeValueChangesInPlaceOrAppends)
{
    CComPtr<IXMLDOMDocument2> doc = Load(L"<r><e a='1' b='2'/></r>");
    CXMLUtilities::SetAttributeValue(doc, L"//e", L"a", L"9");
    // The element has no c yet, so it is added after a and b, while a and b keep their places when
    // their values change.
    CXMLUtilities::SetAttributeValue(doc, L"//e", L"c", L"3");
    CXMLUtilities::SetAttributeValue(Node(doc, L"//e"), L"", L"b", L"8");
    // A query without a match is ignored and creates nothing; the comparison below would show any
    // stray x. Only the null context raises an error.
    CXMLUtilities::SetAttributeValue(doc, L"//missing", L"x", L"y");
    EXPECT_EQ(L"<r><e a=\"9\" b=\"8\" c=\"3\"/></r>", Xml(doc));
    EXPECT_EQ(551, FrameworkCode([&] { CXMLUtilities::SetAttributeValue(nullptr, L"", L"a", L"1"); }));
}

TEST(XmlUtilities, SetNodeValue)
{
    CComPtr<IXMLDOMDocument2> doc = Load(L"<r><e a='1'>t</e></r>");
    CXMLUtilities::SetNodeValue(doc, L"//e/@a", L"2");
    CXMLUtilities::SetNodeValue(doc, L"//e/text()", L"u");
    // Neither a null context nor a query without a match raises anything here, unlike
    // SetAttributeValue, which refuses null with 551. The attribute must therefore still read 2,
    // not 3.
    CXMLUtilities::SetNodeValue(nullptr, L"//e/@a", L"3");
    CXMLUtilities::SetNodeValue(doc, L"//missing", L"3");
    EXPECT_EQ(L"<r><e a=\"2\">u</e></r>", Xml(doc));
}

TEST(XmlUtilities, RemoveAndReplaceElementsAndAttributes)
{
    CComPtr<IXMLDOMDocument2> doc = Load(L"<r><a k='v'/><b/><c/></r>");
    CXMLUtilities::RemoveXMLAttribute(Node(doc, L"//a"), L"k");
    CXMLUtilities::RemoveXMLElement(Node(doc, L"//b"));
    // The new element belongs to the document but has no place in its tree until ReplaceXMLElement
    // puts it where c was.
    CComPtr<IXMLDOMElement> d;
    doc->createElement(CComBSTR(L"d"), &d);
    CXMLUtilities::ReplaceXMLElement(Node(doc, L"//c"), d);
    EXPECT_EQ(L"<r><a/><d/></r>", Xml(doc));

    CComPtr<IXMLDOMNode> detached;
    // IXMLDOMElement derives from IXMLDOMNode, so the pointer stored through the cast can be used
    // as a node. The element is never inserted, and having no parent is what makes both removal
    // and replacement fail with 551.
    doc->createElement(CComBSTR(L"x"), reinterpret_cast<IXMLDOMElement**>(&detached));
    EXPECT_EQ(551, FrameworkCode([&] { CXMLUtilities::RemoveXMLAttribute(nullptr, L"k"); }));
    EXPECT_EQ(551, FrameworkCode([&] { CXMLUtilities::RemoveXMLAttribute(doc, L"k"); })); // not an element
    EXPECT_EQ(551, FrameworkCode([&] { CXMLUtilities::RemoveXMLElement(detached); }));
    EXPECT_EQ(551, FrameworkCode([&] { CXMLUtilities::ReplaceXMLElement(detached, d); }));
    EXPECT_EQ(551, FrameworkCode([&] { CXMLUtilities::ReplaceXMLElement(nullptr, d); }));
}

TEST(XmlUtilities, CloneNodeCopiesTheTreeUnderANewName)
{
    CComPtr<IXMLDOMDocument2> doc = Load(L"<r><X a='1'><Y b='2'/></X></r>");
    CComPtr<IXMLDOMNode> source = Node(doc, L"//X");
    CComPtr<IXMLDOMElement> copy = CXMLUtilities::CloneNode(source, L"Z");
    EXPECT_EQ(L"<Z a=\"1\"><Y b=\"2\"/></Z>", Xml(copy));
    CComPtr<IXMLDOMNode> parent;
    // S_FALSE means there is no parent: the copy is handed back detached, and the caller has to
    // insert it. The source tree stays as it was.
    EXPECT_EQ(S_FALSE, copy->get_parentNode(&parent));
    EXPECT_EQ(L"<r><X a=\"1\"><Y b=\"2\"/></X></r>", Xml(doc));
    // An empty name keeps the name of the source, so X stays X.
    EXPECT_EQ(L"<X a=\"1\"><Y b=\"2\"/></X>", Xml(CXMLUtilities::CloneNode(source, L"")));

    // Clone and replace together rename an element: X gives way to its copy Z, with attributes and
    // children kept.
    CXMLUtilities::ReplaceXMLElement(source, copy);
    EXPECT_EQ(L"<r><Z a=\"1\"><Y b=\"2\"/></Z></r>", Xml(doc));
    // Text children cannot be copied as elements.
    CComPtr<IXMLDOMDocument2> text = Load(L"<r><X>t</X></r>");
    EXPECT_NE(S_OK, ComCode([&] { CXMLUtilities::CloneNode(Node(text, L"//X"), L"Z"); }));
    EXPECT_EQ(551, FrameworkCode([&] { CXMLUtilities::CloneNode(nullptr, L"Z"); }));
}

TEST(XmlUtilities, CloneKeepsNamespaces)
{
    CComPtr<IXMLDOMDocument2> doc =
        Load(L"<r xmlns='x-schema:P.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:X fdt:tag='t'/></r>",
             &g_FdtCommonNamespaceManager);
    // The queries here use the fdt prefix, so the document is loaded with the common FDT namespace
    // manager instead of the null one. The new name carries the same prefix, and the copy must end
    // up in the same namespace as the source.
    CComPtr<IXMLDOMElement> copy = CXMLUtilities::CloneNode(Node(doc, L"//fdt:X"), L"fdt:Y");
    CComBSTR uri;
    copy->get_namespaceURI(&uri);
    EXPECT_EQ(L"x-schema:FDTDataTypesSchema.xml", platform::ToWString(uri));
    CComPtr<IXMLDOMNode> attribute;
    ASSERT_EQ(S_OK, copy->selectSingleNode(CComBSTR(L"@fdt:tag"), &attribute));
    // In the source the prefix is declared on r. The detached copy has no such ancestor, so its
    // own markup has to carry the declaration.
    EXPECT_EQ(L"<fdt:Y xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" fdt:tag=\"t\"/>", Xml(copy));
}

TEST(XmlUtilities, AppendChildAtTheEndOrFirst)
{
    CComPtr<IXMLDOMDocument2> doc = Load(L"<r><p><a/></p><q/><s/></r>");
    CComPtr<IXMLDOMNode> p = Node(doc, L"//p");
    // The third argument asks for a copy, the fourth for the first position. Here q itself moves
    // in front of a and vanishes from its old place.
    CXMLUtilities::AppendChild(p, Node(doc, L"//q"), false, true);
    // With copying on, a duplicate of s goes to the end of p and the original stays under r, so s
    // appears twice in the result.
    CXMLUtilities::AppendChild(p, Node(doc, L"//s"), true, false);
    EXPECT_EQ(L"<r><p><q/><a/><s/></p><s/></r>", Xml(doc));
    CComPtr<IXMLDOMElement> empty;
    doc->createElement(CComBSTR(L"e"), &empty);
    CXMLUtilities::AppendChild(empty, Node(doc, L"/r/s"), false, true); // no children: appends
    EXPECT_EQ(L"<e><s/></e>", Xml(empty));
    // This variant finds the parent by query. The element e moves in together with the s it
    // received above. A query without a match ends in E_POINTER, just like a null parent.
    CXMLUtilities::AppendChildAt(doc, L"//p", empty, false, false);
    EXPECT_EQ(L"<r><p><q/><a/><s/><e><s/></e></p></r>", Xml(doc));
    EXPECT_EQ(E_POINTER, ComCode([&] { CXMLUtilities::AppendChild(nullptr, empty, false, false); }));
    EXPECT_EQ(E_POINTER, ComCode([&] { CXMLUtilities::AppendChildAt(doc, L"//missing", empty, false, false); }));
}

TEST(XmlUtilities, InsertChildInOrderSkipsCommentsAndPredecessors)
{
    struct Case {
        // Names of the children that must stay in front of the new node.
        std::vector<_bstr_t> names;
        const wchar_t* expected;
    };
    // The new node goes before the first child that is neither a comment nor in the list. With P
    // and Q listed, the comment, P and Q are passed and N lands before R. With all three listed
    // nothing stops the search and N is appended. With an empty list only the comment is passed
    // and N precedes P.
    const Case cases[] = {
        {{L"P", L"Q"}, L"<r><!--c--><P/><Q/><N/><R/></r>"},
        {{L"P", L"Q", L"R"}, L"<r><!--c--><P/><Q/><R/><N/></r>"},
        {{}, L"<r><!--c--><N/><P/><Q/><R/></r>"},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh document, since the insertion changes the tree.
        CComPtr<IXMLDOMDocument2> doc = Load(L"<r><!--c--><P/><Q/><R/></r>");
        CComPtr<IXMLDOMElement> n;
        doc->createElement(CComBSTR(L"N"), &n);
        CXMLUtilities::InsertChildInOrder(Node(doc, L"/r"), n, c.names);
        EXPECT_EQ(c.expected, Xml(doc));
    }
    CComPtr<IXMLDOMDocument2> doc = Load(L"<r xmlns:fdt='urn:f'><fdt:VersionInformation/><fdt:Other/></r>");
    CComPtr<IXMLDOMElement> n;
    doc->createElement(CComBSTR(L"fdt:VersionInformation"), &n);
    CXMLUtilities::InsertChildInOrder(Node(doc, L"/r"), n, {L"VersionInformation"}); // by local name
    EXPECT_EQ(L"<r xmlns:fdt=\"urn:f\"><fdt:VersionInformation/><fdt:VersionInformation/><fdt:Other/></r>", Xml(doc));
    EXPECT_EQ(E_POINTER, ComCode([&] { CXMLUtilities::InsertChildInOrder(nullptr, n, {}); }));
}

TEST(XmlNodeValueEnumerator, HandsOutTheSelectedValues)
{
    CXmlNodeValueEnumerator values;
    // Before the first Load there is no selection, so both calls raise E_POINTER.
    EXPECT_EQ(E_POINTER, ComCode([&] { values.MoveNext(); }));
    EXPECT_EQ(E_POINTER, ComCode([&] { values.GetCurrentValue(); }));
    values.Load(L"<T><DtmSystemTag systemTag='a'/><DtmSystemTag systemTag='b'/></T>", L"//DtmSystemTag/@systemTag",
                false, &g_NullNamespaceManager);
    // Load only selects. The position is before the first value, so MoveNext has to succeed once
    // before a value can be read; after the last value reading fails in the same way.
    EXPECT_EQ(E_POINTER, ComCode([&] { values.GetCurrentValue(); }));
    std::vector<std::wstring> seen;
    while (values.MoveNext())
        seen.push_back(static_cast<_bstr_t>(values.GetCurrentValue()).wstr());
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), seen);
    EXPECT_EQ(E_POINTER, ComCode([&] { values.GetCurrentValue(); }));

    values.Load(L"<T/>", L"//DtmSystemTag/@systemTag", false, &g_NullNamespaceManager);
    // A selection without nodes is valid: MoveNext simply returns false, with no error. Only text
    // that does not parse, such as the unclosed T below, raises 526.
    EXPECT_FALSE(values.MoveNext());
    EXPECT_EQ(526, FrameworkCode([&] { values.Load(L"<T>", L"//x", false, &g_NullNamespaceManager); }));
}

TEST(XmlNodeValueEnumerator, RefusedQueryLeavesNoSelectionOfTheTextBefore)
{
    CXmlNodeValueEnumerator values;
    values.Load(L"<T><DtmSystemTag systemTag='old'/></T>", L"//DtmSystemTag/@systemTag", false,
                &g_NullNamespaceManager);
    // The new text is well formed and only the query is broken, so the failure comes after
    // parsing, as the DOM's E_FAIL.
    EXPECT_EQ(E_FAIL, ComCode([&] {
                  values.Load(L"<T><DtmSystemTag systemTag='new'/></T>", L"//DtmSystemTag[", false,
                              &g_NullNamespaceManager);
              }));
    // The enumerator is back in the state of one never loaded. Had the earlier selection survived,
    // the caller would read "old" and take it for a value of the new text.
    EXPECT_EQ(E_POINTER, ComCode([&] { values.MoveNext(); }));

    // A later load selects again.
    values.Load(L"<T><DtmSystemTag systemTag='new'/></T>", L"//DtmSystemTag/@systemTag", false,
                &g_NullNamespaceManager);
    ASSERT_TRUE(values.MoveNext());
    EXPECT_EQ(L"new", static_cast<_bstr_t>(values.GetCurrentValue()).wstr());
}

TEST(XmlBuilder, WritesElementsInOrderWithoutDeclarationOrLineBreaks)
{
    CXmlBuilder builder;
    builder.AddElement(L"PvChartParameters");
    for (unsigned id = 1; id <= 5; ++id) {
        builder.AddElement(L"Parameter");
        builder.SetAttribute(L"parameterId", _variant_t(id));
        // Closing makes the parent current again. Without it each Parameter would be nested in the
        // one before instead of standing beside it.
        builder.CloseElement();
    }
    builder.CloseElement();
    EXPECT_EQ(L"<PvChartParameters><Parameter parameterId=\"1\"/><Parameter parameterId=\"2\"/>"
              L"<Parameter parameterId=\"3\"/><Parameter parameterId=\"4\"/><Parameter parameterId=\"5\"/>"
              L"</PvChartParameters>",
              builder.GetXML().wstr());
    builder.CloseElement();                                           // nothing current: nothing happens
    // The root is closed, so this element would have to become another document element, and the
    // DOM allows only one.
    EXPECT_NE(S_OK, ComCode([&] { builder.AddElement(L"Second"); })); // a second root
}

TEST(XmlBuilder, AttributesNamespacesAndReload)
{
    CXmlBuilder builder;
    // An attribute needs a current element, and none has been added yet.
    EXPECT_EQ(E_POINTER, ComCode([&] { builder.SetAttribute(L"a", _variant_t(L"1")); }));
    builder.AddElementNS(L"FDT", L"x-schema:DTMParameterSchema.xml");
    builder.SetAttribute(L"xmlns:fdt", _variant_t(L"x-schema:FDTDataTypesSchema.xml"));
    builder.SetAttribute(L"fdt:tag", _variant_t(L"first"));
    // Setting the same name again replaces the value, so the output holds fdt:tag once, with
    // "second".
    builder.SetAttribute(L"fdt:tag", _variant_t(L"second"));
    // The namespace equals that of the parent FDT, so the output does not repeat the xmlns
    // declaration.
    builder.AddElementNS(L"BusInformation", L"x-schema:DTMParameterSchema.xml");
    builder.AddElement(L"appId:ApplicationId");
    builder.CloseElement();
    builder.AddElementNS(L"fdt:SlaveAddress", L"x-schema:FDTDataTypesSchema.xml");
    builder.SetAttribute(L"slaveAddress", _variant_t(3u));
    // The text can be taken while elements are still open: FDT, BusInformation and SlaveAddress
    // have not been closed, yet the markup is complete.
    std::wstring xml = builder.GetXML().wstr();
    EXPECT_EQ(L"<FDT xmlns=\"x-schema:DTMParameterSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\""
              L" fdt:tag=\"second\"><BusInformation><appId:ApplicationId/><fdt:SlaveAddress"
              L" slaveAddress=\"3\"/></BusInformation></FDT>",
              xml);
    // A blank is not allowed in an XML name, so the DOM refuses it and the error reaches the
    // caller.
    EXPECT_NE(S_OK, ComCode([&] { builder.SetAttribute(L"bad name", _variant_t(L"1")); }));

    // The text reads back to the same document, namespaces included.
    CComPtr<IXMLDOMDocument2> doc = GetXMLLoader()->LoadFromString(
        L"<FDT xmlns=\"x-schema:DTMParameterSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\""
        L" xmlns:appId=\"x-schema:FDTApplicationIdSchema.xml\" fdt:tag=\"second\"><BusInformation>"
        L"<fdt:SlaveAddress slaveAddress=\"3\"/></BusInformation></FDT>",
        false, &g_FdtCommonNamespaceManager);
    CXmlBuilder writer;
    writer.AddElementNS(L"FDT", L"x-schema:DTMParameterSchema.xml");
    writer.SetAttribute(L"xmlns:fdt", _variant_t(L"x-schema:FDTDataTypesSchema.xml"));
    writer.SetAttribute(L"xmlns:appId", _variant_t(L"x-schema:FDTApplicationIdSchema.xml"));
    writer.SetAttribute(L"fdt:tag", _variant_t(L"second"));
    writer.AddElementNS(L"BusInformation", L"x-schema:DTMParameterSchema.xml");
    writer.AddElementNS(L"fdt:SlaveAddress", L"x-schema:FDTDataTypesSchema.xml");
    writer.SetAttribute(L"slaveAddress", _variant_t(3u));
    CComPtr<IXMLDOMDocument2> reloaded =
        GetXMLLoader()->LoadFromString(writer.GetXML(), false, &g_FdtCommonNamespaceManager);
    // Text typed by hand and text from the builder must load to the same document. The next check
    // adds that loading and serialising leave the builder's text unchanged.
    EXPECT_EQ(Xml(doc), Xml(reloaded));
    EXPECT_EQ(writer.GetXML().wstr(), Xml(reloaded));
    EXPECT_EQ(L"3",
              CXMLUtilities::GetNodeValue(reloaded, L"//BusInformation/fdt:SlaveAddress/@slaveAddress", true).wstr());
}

TEST(XmlBuilder, ContinuesInsideAnExistingDocument)
{
    CComPtr<IXMLDOMDocument2> doc = Load(L"<Functions><StandardFunctions/></Functions>");
    CComPtr<IXMLDOMNode> node = Node(doc, L"//StandardFunctions");
    CComQIPtr<IXMLDOMElement> element(node);
    // The given element becomes the current one, so new elements go inside StandardFunctions.
    // After CloseElement it is current again, which makes the second StandardFunction a sibling of
    // the first. GetXML still returns the whole document from Functions down.
    CXmlBuilder builder(doc, element);
    builder.AddElement(L"StandardFunction");
    builder.SetAttribute(L"functionId", _variant_t(L"7"));
    builder.CloseElement();
    builder.AddElement(L"StandardFunction");
    EXPECT_EQ(L"<Functions><StandardFunctions><StandardFunction functionId=\"7\"/><StandardFunction/>"
              L"</StandardFunctions></Functions>",
              builder.GetXML().wstr());
}

TEST(XmlBuilder, WithoutDocumentEveryOperationRaisesEPointer)
{
    // Creation fails only while the builder is constructed, and the switch is reset at once so
    // that later tests get documents again. The constructor itself does not throw; the absent
    // document shows up in the calls that follow.
    platform::xml::Testing::SetCreationFails(true);
    CXmlBuilder builder;
    platform::xml::Testing::SetCreationFails(false);
    EXPECT_EQ(E_POINTER, ComCode([&] { builder.GetXML(); }));
    EXPECT_EQ(E_POINTER, ComCode([&] { builder.AddElement(L"A"); }));
    EXPECT_EQ(E_POINTER, ComCode([&] { builder.AddElementNS(L"A", L"urn:a"); }));
    EXPECT_EQ(E_POINTER, ComCode([&] { builder.SetAttribute(L"a", _variant_t(L"1")); }));
}

} // namespace
