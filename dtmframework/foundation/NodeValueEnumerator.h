// Loads an XML text, runs one query and hands out the values of the selected nodes in turn.
#pragma once

#include "dtmframework/foundation/NamespaceManager.h"
#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"
#include "platform/xml/XmlDom.h"

class CXmlNodeValueEnumerator {
public:
    CXmlNodeValueEnumerator() = default;
    virtual ~CXmlNodeValueEnumerator();
    CXmlNodeValueEnumerator(const CXmlNodeValueEnumerator&) = delete;
    CXmlNodeValueEnumerator& operator=(const CXmlNodeValueEnumerator&) = delete;

    // Loads the text through the process-wide loader and selects the query's nodes; the
    // current node stays until the next MoveNext.
    void Load(const _bstr_t& xml, const _bstr_t& query, bool validate, INamespaceManager* namespaceManager);
    // The next selected node becomes current; false at the end. E_POINTER before any Load and
    // after a Load whose query was refused.
    bool MoveNext();
    // The current node's value (a string for attributes and texts). E_POINTER without one.
    _variant_t GetCurrentValue();

private:
    CComPtr<IXMLDOMDocument2> m_document;
    CComPtr<IXMLDOMNodeList> m_selection;
    CComPtr<IXMLDOMNode> m_currentNode;
    _bstr_t m_query;
};
