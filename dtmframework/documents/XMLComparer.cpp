#include "dtmframework/documents/XMLComparer.h"
#include "dtmframework/documents/DocumentHelpers.h"

#include "dtmframework/foundation/DomCalls.h"
#include "platform/com/ComError.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using dom_calls::Check;

std::wstring NodeName(IXMLDOMNode* node)
{
    CComBSTR name;
    Check(node->get_nodeName(&name));
    return platform::ToWString(name.m_str);
}

DOMNodeType NodeType(IXMLDOMNode* node)
{
    DOMNodeType type = NODE_INVALID;
    Check(node->get_nodeType(&type));
    return type;
}

// An entry's text: the place, the name and the value, each with its length in front, so two
// entries are equal exactly when all three are.
std::wstring Entry(const std::wstring& place, const std::wstring& name, const std::wstring& value)
{
    std::wstring entry;
    for (const std::wstring* part : {&place, &name, &value}) {
        entry += std::to_wstring(part->size());
        entry += L':';
        entry += *part;
    }
    return entry;
}

// The entries of the element and its descendants. The walk keeps its own stack, so a deep tree
// does not exhaust the call stack.
std::vector<std::wstring> CollectEntries(IXMLDOMNode* root)
{
    std::vector<std::wstring> entries;
    struct Pending {
        CComPtr<IXMLDOMNode> node;
        std::wstring place;
    };
    std::vector<Pending> stack;
    stack.push_back({CComPtr<IXMLDOMNode>(root), std::wstring()});
    bool isRoot = true;
    while (!stack.empty()) {
        Pending current = std::move(stack.back());
        stack.pop_back();
        if (NodeType(current.node) != NODE_ELEMENT) {
            isRoot = false;
            continue;
        }
        const std::wstring name = NodeName(current.node);
        const std::wstring place = isRoot ? name : current.place;
        isRoot = false;
        CComPtr<IXMLDOMNamedNodeMap> attributes;
        Check(current.node->get_attributes(&attributes));
        LONG count = 0;
        if (attributes)
            Check(attributes->get_length(&count));
        for (LONG i = 0; i < count; ++i) {
            CComPtr<IXMLDOMNode> attribute;
            Check(attributes->get_item(i, &attribute));
            const std::wstring attributeName = NodeName(attribute);
            if (attributeName.find(L"xmlns") != std::wstring::npos)
                continue;
            CComBSTR value;
            Check(attribute->get_text(&value));
            entries.push_back(Entry(place, attributeName, platform::ToWString(value.m_str)));
        }
        // Children in reverse, so that they come off the stack in document order.
        std::vector<Pending> children;
        CComPtr<IXMLDOMNode> child;
        Check(current.node->get_firstChild(&child));
        while (child) {
            if (NodeType(child) == NODE_ELEMENT) {
                const std::wstring childName = NodeName(child);
                const std::wstring childPlace = current.place.empty() ? childName : current.place + L"/" + childName;
                children.push_back({child, childPlace});
            }
            CComPtr<IXMLDOMNode> next;
            Check(child->get_nextSibling(&next));
            child = next;
        }
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(std::move(*it));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace

bool CXMLComparer::Compare(IXMLDOMNode* first, IXMLDOMNode* second)
{
    if (!first || !second)
        _com_issue_error(E_POINTER);
    return CollectEntries(first) == CollectEntries(second);
}
