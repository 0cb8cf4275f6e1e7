/*
 * Runs one input through loading, serialising, selecting and cloning, and returns an empty string
 * when all checks hold or a text naming the first that failed. A refused input passes if the
 * document reports an error code. An accepted one is serialised, and that markup is the reference
 * for the later steps: a second document and then the first one must load it and give it back
 * unchanged.
 */
#include "platform/xml/fuzz/XmlDocumentFuzzEntry.h"

#include "platform/com/Text.h"
#include "platform/xml/XmlDom.h"

#include <vector>

namespace platform::xml::fuzz {

namespace {

std::wstring XmlOf(IXMLDOMNode* node)
{
    CComBSTR text;
    // This marker is not well-formed XML, so a failed first serialisation shows up when the markup
    // is loaded again.
    if (FAILED(node->get_xml(&text)))
        return L"<get_xml failed>";
    return platform::ToWString(text);
}

bool LoadText(IXMLDOMDocument2* document, const std::wstring& text)
{
    VARIANT_BOOL ok = VARIANT_FALSE;
    const HRESULT hr = document->loadXML(_bstr_t(text).GetBSTR(), &ok);
    // Both answers must agree; a success code other than S_OK counts as a refusal.
    return hr == S_OK && ok == VARIANT_TRUE;
}

// Elements found by walking the tree without recursion.
LONG CountElements(IXMLDOMNode* root)
{
    LONG count = 0;
    std::vector<CComPtr<IXMLDOMNode>> pending;
    // The start node is tested too, but a document is no element and adds nothing to the count.
    pending.emplace_back(root);
    while (!pending.empty()) {
        CComPtr<IXMLDOMNode> node = pending.back();
        pending.pop_back();
        DOMNodeType type = NODE_INVALID;
        node->get_nodeType(&type);
        if (type == NODE_ELEMENT)
            ++count;
        CComPtr<IXMLDOMNode> child;
        node->get_firstChild(&child);
        while (child) {
            pending.push_back(child);
            CComPtr<IXMLDOMNode> next;
            child->get_nextSibling(&next);
            child = next;
        }
    }
    return count;
}

std::string Utf8(const std::wstring& text)
{
    return platform::ToUtf8(text);
}

} // namespace

std::string XmlDocumentFuzzEntry(const std::uint8_t* data, std::size_t size)
{
    const std::wstring text = platform::FromUtf8(reinterpret_cast<const char*>(data), size);
    CComPtr<IXMLDOMDocument2> document;
    if (FAILED(CreateDOMDocument(&document)))
        return "no document";
    if (!LoadText(document, text)) {
        CComPtr<IXMLDOMParseError> error;
        LONG code = 0;
        if (FAILED(document->get_parseError(&error)) || !error || FAILED(error->get_errorCode(&code)) || code == 0)
            return "a refused text left no parse error";
        return {};
    }

    const std::wstring markup = XmlOf(document);
    CComPtr<IXMLDOMDocument2> reloaded;
    if (FAILED(CreateDOMDocument(&reloaded)))
        return "no document";
    if (!LoadText(reloaded, markup))
        return "serialised markup does not load again: " + Utf8(markup);
    // Compares with the first output, not with the input, whose spelling may change legitimately
    // when it is serialised.
    if (XmlOf(reloaded) != markup)
        return "reloaded markup differs: " + Utf8(markup) + " | " + Utf8(XmlOf(reloaded));

    CComPtr<IXMLDOMNodeList> elements;
    LONG selected = -1;
    if (document->selectNodes(CComBSTR(L"//*"), &elements) != S_OK || FAILED(elements->get_length(&selected)))
        return "//* does not select";
    // Counts through the child and sibling links, a path independent of the selection it is
    // compared with.
    const LONG walked = CountElements(document);
    if (selected != walked)
        return "//* selects " + std::to_string(selected) + " elements, the tree holds " + std::to_string(walked);

    CComPtr<IXMLDOMElement> root;
    if (document->get_documentElement(&root) == S_OK && root) {
        CComPtr<IXMLDOMNode> clone;
        if (FAILED(root->cloneNode(VARIANT_TRUE, &clone)) || !clone)
            return "deep clone failed";
        if (XmlOf(clone) != XmlOf(root))
            return "clone serialises differently: " + Utf8(XmlOf(root)) + " | " + Utf8(XmlOf(clone));
    }

    // The same document object loads its own markup again.
    if (!LoadText(document, markup))
        return "the document does not reload its own markup";
    if (XmlOf(document) != markup)
        return "markup differs after reloading the same document";
    return {};
}

} // namespace platform::xml::fuzz
