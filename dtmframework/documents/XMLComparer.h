// Compares two XML elements by their attributes alone, whatever the order of attributes and
// child elements.
#pragma once

#include "platform/xml/XmlDom.h"

class CXMLComparer {
public:
    virtual ~CXMLComparer() = default;
    // True when both elements carry the same attributes (name as written, value) at the same
    // places of their trees. A place is the element's own name for its attributes and the chain
    // of names below it for a descendant's. Namespace declarations, texts and comments take no
    // part; the entries count as a multiset. E_POINTER (as _com_error) for a null node.
    bool Compare(IXMLDOMNode* first, IXMLDOMNode* second);
};
