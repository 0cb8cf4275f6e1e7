// The selection engine behind selectNodes and selectSingleNode.
//
// Without selection namespaces a name in a query matches a name as written in the document,
// prefix included, and an unprefixed name matches an element of the default namespace; "[n]"
// counts from 0. With selection namespaces a prefixed name matches by namespace URI and local
// name, a prefix that the declarations do not hold is an error, and an unprefixed name still
// matches an unprefixed name as written. The "XPath" selection language counts "[n]" from 1 and
// matches every name by namespace.
//
// Forms: absolute and relative location paths, "//" anywhere, ".", "..", "*", "p:*", "@name",
// "@p:name", "@*", text(), node(), comment(), predicates with "=", "!=", "<", "<=", ">", ">=",
// "and", "or", not(...), true(), false(), "[n]", unions with "|" and parentheses, and a
// parenthesised union followed by a path.
#pragma once

#include "platform/xml/XmlTree.h"

#include <string_view>
#include <vector>

namespace platform::xml::detail {

// Runs the query from the context node. limit 1 asks for the first node only. E_FAIL for a
// query that does not compile or uses an undeclared prefix.
HRESULT Select(Node* context, std::wstring_view query, std::vector<Node*>& result, std::size_t limit = 0);

} // namespace platform::xml::detail
