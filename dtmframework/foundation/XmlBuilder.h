// Writes an XML document element by element with a cursor on the current element.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"
#include "platform/xml/XmlDom.h"

class CXmlBuilder {
public:
    // A fresh document of its own; when it cannot be made, every later operation that needs it
    // raises E_POINTER.
    CXmlBuilder();
    // Continues inside an existing document at the given element (either may be null).
    CXmlBuilder(IXMLDOMDocument2* document, IXMLDOMElement* element);
    virtual ~CXmlBuilder();
    CXmlBuilder(const CXmlBuilder&) = delete;
    CXmlBuilder& operator=(const CXmlBuilder&) = delete;

    // Appends an element (no namespace; a prefixed name is its qualified name) to the current
    // element, or to the document, and makes it current.
    void AddElement(const _bstr_t& name);
    // The same for an element of the namespace.
    void AddElementNS(const _bstr_t& name, const _bstr_t& namespaceUri);
    // Sets an attribute of the current element to the text form of the value.
    void SetAttribute(const _bstr_t& name, const _variant_t& value);
    // The parent element becomes current; after the root, no element is current.
    void CloseElement();
    // The whole document's text.
    _bstr_t GetXML();

private:
    void Append(IXMLDOMNode* element);

    CComPtr<IXMLDOMDocument2> m_document;
    CComPtr<IXMLDOMElement> m_currentElement;
};
