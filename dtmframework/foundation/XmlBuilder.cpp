/*
 * Builds an XML document from the top down with a cursor, the current element. Adding an element
 * appends it under the cursor and moves the cursor onto it, SetAttribute works on the cursor, and
 * CloseElement moves it back to the parent. Adding a, adding b, closing and adding c thus gives a
 * with the children b and c.
 */
#include "dtmframework/foundation/XmlBuilder.h"

#include "dtmframework/foundation/DomCalls.h"
#include "platform/com/ComError.h"

namespace {
using dom_calls::Check;
} // namespace

CXmlBuilder::CXmlBuilder()
{
    CComPtr<IXMLDOMDocument2> document;
    // A failed creation is not reported here; m_document stays null and the Add methods and GetXML
    // raise E_POINTER.
    if (SUCCEEDED(platform::xml::CreateXmlObject(CLSID_DOMDocument30, __uuidof(IXMLDOMDocument2),
                                                 reinterpret_cast<void**>(&document))))
        m_document = document.p;
}

CXmlBuilder::CXmlBuilder(IXMLDOMDocument2* document, IXMLDOMElement* element)
    : m_document(document), m_currentElement(element)
{
}

CXmlBuilder::~CXmlBuilder()
{
    m_currentElement = nullptr;
    m_document = nullptr;
}

void CXmlBuilder::Append(IXMLDOMNode* element)
{
    // Queried before the append, so a node that is no element is refused while the tree is still
    // unchanged.
    CComQIPtr<IXMLDOMElement> asElement(element);
    if (!asElement)
        _com_issue_error(E_NOINTERFACE);
    CComPtr<IXMLDOMNode> appended;
    if (m_currentElement)
        Check(m_currentElement->appendChild(element, &appended));
    else
        Check(m_document->appendChild(element, &appended));
    m_currentElement = asElement.p;
}

void CXmlBuilder::AddElement(const _bstr_t& name)
{
    if (!m_document)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMElement> element;
    Check(m_document->createElement(name.GetBSTR(), &element));
    Append(element);
}

void CXmlBuilder::AddElementNS(const _bstr_t& name, const _bstr_t& namespaceUri)
{
    if (!m_document)
        _com_issue_error(E_POINTER);
    // createElement takes no namespace, so the element is made through createNode with its type
    // given as a VT_I4 variant.
    VARIANT type;
    VariantInit(&type);
    type.vt = VT_I4;
    type.lVal = NODE_ELEMENT;
    CComPtr<IXMLDOMNode> node;
    Check(m_document->createNode(type, name.GetBSTR(), namespaceUri.GetBSTR(), &node));
    Append(node);
}

void CXmlBuilder::SetAttribute(const _bstr_t& name, const _variant_t& value)
{
    if (!m_currentElement)
        _com_issue_error(E_POINTER);
    Check(m_currentElement->setAttribute(name.GetBSTR(), value));
}

void CXmlBuilder::CloseElement()
{
    if (!m_currentElement)
        return;
    CComPtr<IXMLDOMNode> parent;
    Check(m_currentElement->get_parentNode(&parent));
    CComQIPtr<IXMLDOMElement> parentElement(parent);
    m_currentElement = parentElement.p; // the document node is no element: the cursor clears
}

_bstr_t CXmlBuilder::GetXML()
{
    // Serializes the whole document wherever the cursor stands; open elements need not be closed
    // first.
    if (!m_document)
        _com_issue_error(E_POINTER);
    CComBSTR xml;
    Check(m_document->get_xml(&xml));
    return _bstr_t(platform::ToWString(xml.m_str));
}
