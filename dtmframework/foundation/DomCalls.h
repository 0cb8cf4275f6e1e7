// The DOM calls that writers of XML documents make directly; a failed call is raised as a COM
// error.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/xml/XmlDom.h"

namespace dom_calls {

// Raises a failed result of any COM call as its _com_error.
inline void Check(HRESULT result)
{
    if (FAILED(result))
        _com_issue_error(result);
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

} // namespace dom_calls
