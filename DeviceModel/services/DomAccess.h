// The few DOM calls the services make directly, with a failed call raised as a COM error.
#pragma once

#include "dtmframework/foundation/DomCalls.h"
#include "platform/com/ComError.h"
#include "platform/com/Unknown.h"
#include "platform/xml/XmlDom.h"

namespace dom_access {

using dom_calls::Check;

// The first node the query selects below the node, or null.
inline CComPtr<IXMLDOMNode> Select(IXMLDOMNode* node, const wchar_t* query)
{
    CComPtr<IXMLDOMNode> found;
    Check(node->selectSingleNode(CComBSTR(query), &found));
    return found;
}

} // namespace dom_access
