// Reading and editing XML through queries: node and attribute values, removal, replacement,
// copies under a new name and insertion in a schema's child order.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/xml/XmlDom.h"

#include <vector>

class CXMLUtilities {
public:
    // The value of the first node the query selects (an attribute or text node). Empty when
    // nothing is selected, or 558 with the query when mustExist. 551 for a null node.
    static _bstr_t GetNodeValue(IXMLDOMNode* node, const _bstr_t& query, bool mustExist);
    // The attribute of the element the query selects (the node itself for an empty query),
    // matched by local or qualified name, first in stored order. 558 / 545 when mustExist.
    static _bstr_t GetAttributeValue(IXMLDOMNode* node, const _bstr_t& query, const _bstr_t& attributeName,
                                     bool mustExist);
    // Sets the attribute (added as the last one when missing); nothing when nothing is selected.
    static void SetAttributeValue(IXMLDOMNode* node, const _bstr_t& query, const _bstr_t& attributeName,
                                  const _bstr_t& value);
    // Sets the value of the first selected node; nothing for a null node or no selection.
    static void SetNodeValue(IXMLDOMNode* node, const _bstr_t& query, const _bstr_t& value);
    static void RemoveXMLAttribute(IXMLDOMNode* node, const _bstr_t& attributeName);
    static void RemoveXMLElement(IXMLDOMNode* node);
    static void ReplaceXMLElement(IXMLDOMNode* oldNode, IXMLDOMNode* newNode);
    // A detached deep copy of an element tree, named newName (the source's name when empty).
    static CComPtr<IXMLDOMElement> CloneNode(IXMLDOMNode* source, const _bstr_t& newName);
    static void AppendChild(IXMLDOMNode* parent, IXMLDOMNode* child, bool cloneChild, bool insertFirst);
    static void AppendChildAt(IXMLDOMNode* node, const _bstr_t& query, IXMLDOMNode* child, bool cloneChild,
                              bool insertFirst);
    // Inserts before the first child that is neither a comment nor named in predecessorNames.
    static void InsertChildInOrder(IXMLDOMNode* parent, IXMLDOMNode* child,
                                   const std::vector<_bstr_t>& predecessorNames);
};
