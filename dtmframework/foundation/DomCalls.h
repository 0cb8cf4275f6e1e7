// The DOM calls that readers and writers of XML documents make directly; a failed call is raised
// as a COM error.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/xml/XmlDom.h"

#include <string>

namespace dom_calls {

// Raises a failed result of any COM call as its _com_error.
inline void Check(HRESULT result)
{
    ThrowIfFailed(result);
}

// A new element of the node's document (the node itself when it is the document), appended to
// the node.
inline CComPtr<IXMLDOMElement> Append(IXMLDOMNode* parent, const wchar_t* name)
{
    if (!parent)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMDocument> document;
    CComQIPtr<IXMLDOMDocument> itself(parent);
    if (itself)
        document = itself;
    else
        Check(parent->get_ownerDocument(&document));
    if (!document)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMElement> element;
    Check(document->createElement(_bstr_t(name), &element));
    CComPtr<IXMLDOMNode> appended;
    Check(parent->appendChild(element, &appended));
    return element;
}

inline void SetAttribute(IXMLDOMElement* element, const wchar_t* name, const _bstr_t& value)
{
    if (!element)
        _com_issue_error(E_POINTER);
    _variant_t text(value);
    Check(element->setAttribute(_bstr_t(name), text));
}

// The first node the query selects below the node, or null.
inline CComPtr<IXMLDOMNode> Select(IXMLDOMNode* node, const wchar_t* query)
{
    if (!node)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMNode> found;
    Check(node->selectSingleNode(_bstr_t(query), &found));
    return found;
}

inline CComPtr<IXMLDOMNode> Select(IXMLDOMNode* node, const std::wstring& query)
{
    return Select(node, query.c_str());
}

// Every node the query selects below the node, as the DOM's list.
inline CComPtr<IXMLDOMNodeList> SelectNodes(IXMLDOMNode* node, const wchar_t* query)
{
    if (!node)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMNodeList> nodes;
    Check(node->selectNodes(_bstr_t(query), &nodes));
    return nodes;
}

// Calls action for each node of the list, in document order; nothing for no list.
template <class Action> void ForEachNode(IXMLDOMNodeList* nodes, Action action)
{
    if (!nodes)
        return;
    LONG count = 0;
    Check(nodes->get_length(&count));
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> item;
        Check(nodes->get_item(i, &item));
        if (item)
            action(item.p);
    }
}

// Calls action for each node the query selects below the node, in document order.
template <class Action> void ForEach(IXMLDOMNode* node, const std::wstring& query, Action action)
{
    ForEachNode(SelectNodes(node, query.c_str()), action);
}

} // namespace dom_calls
