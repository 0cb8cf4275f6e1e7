/*
 * Wraps the DOM calls that create, select and serialise nodes, so that the document classes work
 * with smart pointers and strings instead of result codes and out parameters. The functions keep
 * no state, and the nodes they return still belong to the document they came from.
 */
#include "dtmframework/documents/DocumentHelpers.h"

#include "dtmframework/foundation/DomCalls.h"
#include "platform/com/ComError.h"
#include "platform/com/Text.h"

namespace documents_detail {

using dom_calls::Check;

CComPtr<IXMLDOMNode> CreateElementNS(IXMLDOMDocument* document, const wchar_t* name, const wchar_t* namespaceUri)
{
    if (!document)
        _com_issue_error(E_POINTER);
    // createNode takes the node type as a VARIANT; a VT_I4 value owns no memory, so no
    // VariantClear is needed.
    VARIANT type;
    VariantInit(&type);
    type.vt = VT_I4;
    type.lVal = NODE_ELEMENT;
    CComPtr<IXMLDOMNode> element;
    Check(document->createNode(type, _bstr_t(name).GetBSTR(), _bstr_t(namespaceUri).GetBSTR(), &element));
    return element;
}

CComPtr<IXMLDOMNode> SelectFirst(IXMLDOMNode* node, const wchar_t* query)
{
    if (!node)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMNode> selected;
    Check(node->selectSingleNode(_bstr_t(query).GetBSTR(), &selected));
    return selected;
}

std::vector<CComPtr<IXMLDOMNode>> SelectAll(IXMLDOMNode* context, const wchar_t* query)
{
    std::vector<CComPtr<IXMLDOMNode>> nodes;
    if (!context)
        return nodes;
    CComPtr<IXMLDOMNodeList> list;
    Check(context->selectNodes(_bstr_t(query).GetBSTR(), &list));
    // Starting from 0 makes a missing list give an empty vector.
    LONG length = 0;
    if (list)
        list->get_length(&length);
    for (LONG i = 0; i < length; ++i) {
        CComPtr<IXMLDOMNode> node;
        list->get_item(i, &node);
        if (node)
            nodes.push_back(node);
    }
    return nodes;
}

_bstr_t NodeXml(IXMLDOMNode* node)
{
    CComBSTR xml;
    Check(node->get_xml(&xml));
    return _bstr_t(platform::ToWString(xml.m_str));
}

} // namespace documents_detail
