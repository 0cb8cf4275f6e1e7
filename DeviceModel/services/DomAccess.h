// The few DOM calls the services make directly, with a failed call raised as a COM error.
#pragma once

#include "platform/com/ComError.h"
#include "platform/com/Unknown.h"
#include "platform/xml/XmlDom.h"

namespace dom_access {

inline void Check(HRESULT result)
{
    if (FAILED(result)) {
        _com_issue_error(result);
    }
}

// The first node the query selects below the node, or null.
inline CComPtr<IXMLDOMNode> Select(IXMLDOMNode* node, const wchar_t* query)
{
    CComPtr<IXMLDOMNode> found;
    Check(node->selectSingleNode(CComBSTR(query), &found));
    return found;
}

} // namespace dom_access
