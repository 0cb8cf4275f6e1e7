/*
 * Runs one fuzzed query against a fixed document and reports the first broken property as text; an
 * empty result means the input passed. The entry decodes a form byte and a query, fetches the
 * document kept for that form, and asks it through selectNodes and selectSingleNode. The documents
 * live in a static array across calls, so a query must leave them unchanged.
 */
#include "platform/xml/fuzz/XmlSelectionFuzzEntry.h"

#include "platform/com/Text.h"
#include "platform/xml/XmlDom.h"

namespace platform::xml::fuzz {

namespace {

// The local name item occurs in three namespaces, urn:p, urn:default and urn:other, so queries
// with and without namespaces select different nodes. The n values 1, 2 and 10 order differently
// as numbers and as text.
const wchar_t* const kDocument = L"<?xml version=\"1.0\"?>"
                                 L"<root xmlns=\"urn:default\" xmlns:p=\"urn:p\" version=\"1\">"
                                 L"<p:item id=\"a\" n=\"1\">first<!-- note --></p:item>"
                                 L"<item id=\"b\" n=\"2\"><child>x</child><child p:kind=\"k\">y</child></item>"
                                 L"<other xmlns=\"urn:other\"><item id=\"c\" n=\"10\"/></other>"
                                 L"<![CDATA[data]]><?target value?>"
                                 L"<list><v>3</v><v>1</v><v>2</v></list>"
                                 L"</root>";

// A null node gets a text of its own, so two absent nodes compare equal.
std::wstring Describe(IXMLDOMNode* node)
{
    if (!node)
        return L"(none)";
    CComBSTR name;
    CComBSTR xml;
    node->get_nodeName(&name);
    node->get_xml(&xml);
    return platform::ToWString(name) + L" " + platform::ToWString(xml);
}

std::string LoadFixedDocument(std::uint8_t form, CComPtr<IXMLDOMDocument2>& document)
{
    VARIANT_BOOL ok = VARIANT_FALSE;
    // Compared with S_OK because a refused text gives S_FALSE, which FAILED would let through.
    if (FAILED(CreateDOMDocument(&document)) || document->loadXML(CComBSTR(kDocument), &ok) != S_OK)
        return "the fixed document does not load";
    if ((form & 1) && document->setProperty(CComBSTR(L"SelectionLanguage"), CComVariant(L"XPath")) != S_OK)
        return "XPath refused";
    if ((form & 2) &&
        document->setProperty(CComBSTR(L"SelectionNamespaces"),
                              CComVariant(L"xmlns:p='urn:p' xmlns:d='urn:default' xmlns:o='urn:other'")) != S_OK)
        return "selection namespaces refused";
    return {};
}

} // namespace

std::string XmlSelectionFuzzEntry(const std::uint8_t* data, std::size_t size)
{
    // Without a form byte, data[0] would be out of range and size - 1 would wrap.
    if (size == 0)
        return {};
    const std::uint8_t form = data[0];
    const std::wstring query = platform::FromUtf8(reinterpret_cast<const char*>(data + 1), size - 1);

    // Selection changes nothing, so each form's document is loaded once.
    static CComPtr<IXMLDOMDocument2> documents[8];
    CComPtr<IXMLDOMDocument2>& document = documents[form & 7];
    if (!document) {
        const std::string problem = LoadFixedDocument(form, document);
        if (!problem.empty()) {
            // Drops the half-prepared document, so the next input of this form loads it anew.
            document.Release();
            return problem;
        }
    }
    CComPtr<IXMLDOMNode> context;
    if (form & 4) {
        CComPtr<IXMLDOMElement> root;
        document->get_documentElement(&root);
        context = static_cast<IXMLDOMNode*>(static_cast<IXMLDOMElement*>(root));
    } else {
        context = static_cast<IXMLDOMNode*>(static_cast<IXMLDOMDocument2*>(document));
    }

    const _bstr_t text(query);
    CComPtr<IXMLDOMNodeList> nodes;
    const HRESULT listed = context->selectNodes(text.GetBSTR(), &nodes);
    CComPtr<IXMLDOMNode> single;
    const HRESULT found = context->selectSingleNode(text.GetBSTR(), &single);
    // Compares failure, not the exact codes: a query that compiles but matches nothing still
    // succeeds.
    if (FAILED(listed) != FAILED(found))
        return "selectNodes and selectSingleNode disagree on whether the query compiles";
    if (FAILED(listed))
        return {};
    LONG length = -1;
    if (FAILED(nodes->get_length(&length)) || length < 0)
        return "no length";
    CComPtr<IXMLDOMNode> first;
    if (length > 0 && (FAILED(nodes->get_item(0, &first)) || !first))
        return "no first item";
    if ((found == S_OK) != (length > 0) || Describe(first) != Describe(single))
        return "the single node differs from the first of the list: " + platform::ToUtf8(Describe(single)) + " | " +
               platform::ToUtf8(Describe(first));
    // The walk comes after get_item(0), so it also shows that item access leaves the nextNode
    // position alone.
    LONG walked = 0;
    for (CComPtr<IXMLDOMNode> node; nodes->nextNode(&node) == S_OK; node.Release())
        ++walked;
    if (walked != length)
        return "nextNode walks " + std::to_string(walked) + " nodes of " + std::to_string(length);
    return {};
}

} // namespace platform::xml::fuzz
