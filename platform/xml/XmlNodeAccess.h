// Internal links between the COM objects of the document model and the tree.
#pragma once

#include "platform/xml/XmlTree.h"

#include <string>

namespace platform::xml::detail {

// Answered by every node object of ours: the tree node behind it.
struct INodeAccess : IUnknown {
    PLATFORM_INTERFACE_ID("f0bb0a88-4c7f-42e3-b30c-b9bfb60a0864")
    virtual Node* GetNode() = 0;
};

// The node object of a tree node (one object per node while it lives); null for null.
HRESULT WrapNode(Node* node, IXMLDOMNode** out);
// The tree node behind a node object of ours; null for a foreign or null object.
Node* NodeOf(IUnknown* object);

// Reads a local file; refuses network addresses. Fills the error (as a load would) on failure.
bool ReadXmlFile(const std::wstring& path, std::string& bytes, ParseErrorInfo& error);

} // namespace platform::xml::detail
