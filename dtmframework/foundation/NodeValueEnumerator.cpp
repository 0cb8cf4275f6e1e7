/*
 * Runs one query over an XML text and steps through the selected nodes. Load comes first, then a
 * successful MoveNext before GetCurrentValue; failed COM calls are raised as COM errors.
 */
#include "dtmframework/foundation/NodeValueEnumerator.h"

#include "dtmframework/foundation/XMLLoader.h"
#include "platform/com/ComError.h"

CXmlNodeValueEnumerator::~CXmlNodeValueEnumerator()
{
    // Node and list are let go before the document they came from.
    m_query = _bstr_t();
    m_currentNode = nullptr;
    m_selection = nullptr;
    m_document = nullptr;
}

void CXmlNodeValueEnumerator::Load(const _bstr_t& xml, const _bstr_t& query, bool validate,
                                   INamespaceManager* namespaceManager)
{
    // The result goes to a local first, so a load that throws leaves the previous document, query
    // and selection in place.
    CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(xml, validate, namespaceManager);
    m_document = document.p;
    m_query = query;
    // The selection of the text before must not outlive a refused query.
    m_selection = nullptr;
    CComPtr<IXMLDOMNodeList> selection;
    HRESULT hr = m_document->selectNodes(m_query.GetBSTR(), &selection);
    if (FAILED(hr))
        _com_issue_error(hr);
    m_selection = selection.p;
    m_selection->reset();
}

bool CXmlNodeValueEnumerator::MoveNext()
{
    if (!m_selection)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMNode> next;
    HRESULT hr = m_selection->nextNode(&next);
    if (FAILED(hr))
        _com_issue_error(hr);
    // At the end of the list next is null, so the current node is cleared and GetCurrentValue
    // raises E_POINTER from then on.
    m_currentNode = next.p;
    return m_currentNode != nullptr;
}

_variant_t CXmlNodeValueEnumerator::GetCurrentValue()
{
    if (!m_currentNode)
        _com_issue_error(E_POINTER);
    _variant_t value;
    HRESULT hr = m_currentNode->get_nodeValue(&value);
    if (FAILED(hr))
        _com_issue_error(hr);
    return value;
}
