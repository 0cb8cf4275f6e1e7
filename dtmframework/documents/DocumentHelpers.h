// DOM steps shared by the document classes; every failed DOM call raises its _com_error.
#pragma once

#include "dtmframework/foundation/BaseException.h"
#include "platform/com/Bstr.h"
#include "platform/xml/XmlDom.h"

#include <vector>

namespace documents_detail {

// A new element of the document in the namespace, inserted nowhere (null when the document made
// none); E_POINTER for no document.
CComPtr<IXMLDOMNode> CreateElementNS(IXMLDOMDocument* document, const wchar_t* name, const wchar_t* namespaceUri);
// The first node the query selects from the node (null when none); E_POINTER for a null node.
CComPtr<IXMLDOMNode> SelectFirst(IXMLDOMNode* node, const wchar_t* query);
// Every node the query selects, in document order (none for a null context).
std::vector<CComPtr<IXMLDOMNode>> SelectAll(IXMLDOMNode* context, const wchar_t* query);
// The node's markup.
_bstr_t NodeXml(IXMLDOMNode* node);

// Runs the work inside the rethrow ladder: every exception leaves as a CBaseException with the
// location added.
template <class Work> auto Rethrowing(const _bstr_t& location, Work work) -> decltype(work())
{
    try {
        return work();
    } catch (...) {
        throw CaptureCurrentException(location);
    }
}

} // namespace documents_detail
