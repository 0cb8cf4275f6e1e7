// The DOM calls that the writers of layout descriptions and documentations make directly; a
// failed call is raised as a COM error.
#pragma once

#include "dtmframework/documents/Translator.h"
#include "dtmframework/foundation/DomCalls.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/xml/XmlDom.h"

#include <string>

namespace layout_xml {

using dom_calls::Append;
using dom_calls::Check;
using dom_calls::ForEach;
using dom_calls::Select;
using dom_calls::SetAttribute;

// The translation of a layout description or view data: the text keys are in the labels and
// tooltips. Choice captions are written translated, or are the device's and the user's own texts
// (a unit the user named), and stay as they are like every other attribute.
inline CTranslator LayoutTranslator()
{
    return CTranslator({L"label", L"tooltip"});
}

// A new empty document to build in.
inline CComPtr<IXMLDOMDocument2> NewDocument()
{
    CComPtr<IXMLDOMDocument2> document;
    Check(platform::xml::CreateXmlObject(CLSID_DOMDocument30, __uuidof(IXMLDOMDocument2),
                                         reinterpret_cast<void**>(&document)));
    if (!document)
        _com_issue_error(E_POINTER);
    return document;
}

inline CComPtr<IXMLDOMElement> SelectElement(IXMLDOMNode* node, const std::wstring& query)
{
    CComPtr<IXMLDOMNode> found = Select(node, query);
    CComQIPtr<IXMLDOMElement> element(found.p);
    return CComPtr<IXMLDOMElement>(element.p);
}

// The attribute's text; empty when the node is no element or has no such attribute.
inline _bstr_t Attribute(IXMLDOMNode* node, const wchar_t* name)
{
    CComQIPtr<IXMLDOMElement> element(node);
    if (!element)
        return _bstr_t(L"");
    _variant_t value;
    if (element->getAttribute(_bstr_t(name), &value) != S_OK || value.vt != VT_BSTR)
        return _bstr_t(L"");
    return _bstr_t(value.bstrVal);
}

inline bool HasAttribute(IXMLDOMNode* node, const wchar_t* name)
{
    CComQIPtr<IXMLDOMElement> element(node);
    if (!element)
        return false;
    _variant_t value;
    return element->getAttribute(_bstr_t(name), &value) == S_OK;
}

inline _bstr_t Xml(IXMLDOMNode* node)
{
    if (!node)
        _com_issue_error(E_POINTER);
    CComBSTR xml;
    Check(node->get_xml(&xml));
    return _bstr_t(xml);
}

inline void Remove(IXMLDOMNode* node)
{
    CComPtr<IXMLDOMNode> parent;
    Check(node->get_parentNode(&parent));
    if (!parent)
        return;
    CComPtr<IXMLDOMNode> removed;
    Check(parent->removeChild(node, &removed));
}

// A number as decimal text; a negative id as its two's complement, as tags are written.
inline _bstr_t Unsigned(LONG value)
{
    return _bstr_t(std::to_wstring(static_cast<unsigned long>(static_cast<ULONG>(value))).c_str());
}

inline _bstr_t Decimal(long long value)
{
    return _bstr_t(std::to_wstring(value).c_str());
}

inline _bstr_t Flag(bool value)
{
    return _bstr_t(value ? L"1" : L"0");
}

} // namespace layout_xml
