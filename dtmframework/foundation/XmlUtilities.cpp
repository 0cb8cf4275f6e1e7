/*
 * Reads and edits an XML DOM tree through its COM interfaces, starting from a node that the caller
 * supplies. The query-driven methods resolve their target with SelectFirst and then act on that
 * one node; AppendChildAt passes its selection on to AppendChild, and CloneNode calls itself for
 * the children. No state is kept between calls, so the tree itself carries one edit to the next.
 * Rejected arguments and unmet mustExist requests raise CBaseException, while some null pointers
 * raise a COM error instead, so a caller has to expect both kinds.
 */
#include "dtmframework/foundation/XmlUtilities.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/DomCalls.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"

namespace {

// These codes travel in the CBaseException, so a caller can tell a query without a usable result
// (558) from an element that lacks the attribute (545).
constexpr WORD kInvalidFunctionArgument = 551;
constexpr WORD kInvalidXPath = 558;
constexpr WORD kMissingAttribute = 545;
constexpr WORD kUnknownError = 516;

using dom_calls::Check;

// The caller's name is a parameter because the location is built here and not in the calling
// method. Being noreturn, it lets the code after a check rely on a non-null pointer.
[[noreturn]] void InvalidArgument(const wchar_t* method)
{
    throw CBaseException(FRAMEWORK_LOCATION(method), kInvalidFunctionArgument, L"");
}

// Null means that nothing matched; whether that is an error, a silent return or an empty text is
// left to the calling method.
CComPtr<IXMLDOMNode> SelectFirst(IXMLDOMNode* node, const _bstr_t& query)
{
    CComPtr<IXMLDOMNode> selected;
    Check(node->selectSingleNode(query.GetBSTR(), &selected));
    return selected;
}

_bstr_t Text(const CComBSTR& text)
{
    return _bstr_t(platform::ToWString(text.m_str));
}

// The name includes its prefix, so CloneNode can pass it on to createNode unchanged.
_bstr_t NodeName(IXMLDOMNode* node)
{
    CComBSTR name;
    Check(node->get_nodeName(&name));
    return Text(name);
}

// The result is a plain VARIANT without a destructor, so nothing frees the borrowed text twice. It
// must not be cleared, and value has to outlive the call that uses it.
VARIANT TextVariant(const _bstr_t& value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = value.GetBSTR();
    return v; // borrows the text of value
}

} // namespace

_bstr_t CXMLUtilities::GetNodeValue(IXMLDOMNode* node, const _bstr_t& query, bool mustExist)
{
    if (!node)
        InvalidArgument(L"CXMLUtilities::GetNodeValue");
    CComPtr<IXMLDOMNode> selected = SelectFirst(node, query);
    if (!selected) {
        if (mustExist)
            throw CBaseException(FRAMEWORK_LOCATION(L"CXMLUtilities::GetNodeValue"), kInvalidXPath, query);
        return _bstr_t(L"");
    }
    _variant_t value;
    Check(selected->get_nodeValue(&value));
    return static_cast<_bstr_t>(value); // an element's null value does not convert
}

_bstr_t CXMLUtilities::GetAttributeValue(IXMLDOMNode* node, const _bstr_t& query, const _bstr_t& attributeName,
                                         bool mustExist)
{
    if (!node)
        InvalidArgument(L"CXMLUtilities::GetAttributeValue");
    CComPtr<IXMLDOMNode> target = query.length() == 0 ? CComPtr<IXMLDOMNode>(node) : SelectFirst(node, query);
    // The interface query turns both an empty selection and a selected node that is not an element
    // into null, so the two cases share the 558 path.
    CComQIPtr<IXMLDOMElement> element(target);
    if (!element) {
        if (mustExist)
            throw CBaseException(FRAMEWORK_LOCATION(L"CXMLUtilities::GetAttributeValue"), kInvalidXPath, query);
        return _bstr_t(L"");
    }
    CComPtr<IXMLDOMNamedNodeMap> attributes;
    Check(element->get_attributes(&attributes));
    LONG count = 0;
    // Without an attribute map count stays 0, the loop is skipped and the attribute is treated as
    // missing.
    if (attributes)
        Check(attributes->get_length(&count));
    std::wstring wanted = attributeName.wstr();
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> attribute;
        Check(attributes->get_item(i, &attribute));
        CComBSTR baseName, qualifiedName;
        Check(attribute->get_baseName(&baseName));
        Check(attribute->get_nodeName(&qualifiedName));
        // Comparing both names lets "type" find an attribute written as "xsi:type". If an element
        // has both "xsi:type" and "type", the one stored first is returned.
        if (platform::ToWString(baseName) == wanted || platform::ToWString(qualifiedName) == wanted) {
            _variant_t value;
            Check(attribute->get_nodeValue(&value));
            return static_cast<_bstr_t>(value);
        }
    }
    if (mustExist)
        throw CBaseException(FRAMEWORK_LOCATION(L"CXMLUtilities::GetAttributeValue"), kMissingAttribute, attributeName);
    return _bstr_t(L"");
}

void CXMLUtilities::SetAttributeValue(IXMLDOMNode* node, const _bstr_t& query, const _bstr_t& attributeName,
                                      const _bstr_t& value)
{
    if (!node)
        InvalidArgument(L"CXMLUtilities::SetAttributeValue");
    CComPtr<IXMLDOMDocument> document;
    Check(node->get_ownerDocument(&document));
    // A document node has no owner document, so in that case the node itself is asked for its
    // document interface.
    if (!document)
        Check(node->QueryInterface(&document));
    CComPtr<IXMLDOMNode> target = query.length() == 0 ? CComPtr<IXMLDOMNode>(node) : SelectFirst(node, query);
    if (!target)
        return;
    // The name becomes part of a query relative to the target: "id" is looked up as "./@id".
    CComPtr<IXMLDOMNode> existing = SelectFirst(target, _bstr_t(L"./@") + attributeName);
    if (existing) {
        Check(existing->put_nodeValue(TextVariant(value)));
        return;
    }
    CComPtr<IXMLDOMAttribute> attribute;
    Check(document->createAttribute(attributeName.GetBSTR(), &attribute));
    // The value is set before the attribute is attached, so the element never shows it without its
    // value.
    Check(attribute->put_nodeValue(TextVariant(value)));
    CComPtr<IXMLDOMNamedNodeMap> attributes;
    Check(target->get_attributes(&attributes));
    // Node types that cannot carry attributes have no map; a target of that kind ends in E_FAIL
    // instead of being ignored like an empty selection.
    if (!attributes)
        _com_issue_error(E_FAIL);
    CComPtr<IXMLDOMNode> added;
    Check(attributes->setNamedItem(attribute, &added));
}

void CXMLUtilities::SetNodeValue(IXMLDOMNode* node, const _bstr_t& query, const _bstr_t& value)
{
    if (!node)
        return;
    CComPtr<IXMLDOMNode> selected = SelectFirst(node, query);
    if (!selected)
        return;
    Check(selected->put_nodeValue(TextVariant(value)));
}

void CXMLUtilities::RemoveXMLAttribute(IXMLDOMNode* node, const _bstr_t& attributeName)
{
    CComQIPtr<IXMLDOMElement> element(node);
    // A null node, a node that is not an element and a failed removal are all reported as the same
    // code 551.
    if (!element || FAILED(element->removeAttribute(attributeName.GetBSTR())))
        InvalidArgument(L"CXMLUtilities::RemoveXMLAttribute");
}

void CXMLUtilities::RemoveXMLElement(IXMLDOMNode* node)
{
    if (!node)
        InvalidArgument(L"CXMLUtilities::RemoveXMLElement");
    CComPtr<IXMLDOMNode> parent;
    Check(node->get_parentNode(&parent));
    // Removal goes through the parent, so a node that is already detached, or a document, is
    // rejected with 551.
    if (!parent)
        InvalidArgument(L"CXMLUtilities::RemoveXMLElement");
    CComPtr<IXMLDOMNode> removed;
    Check(parent->removeChild(node, &removed));
    if (!removed)
        InvalidArgument(L"CXMLUtilities::RemoveXMLElement");
}

void CXMLUtilities::ReplaceXMLElement(IXMLDOMNode* oldNode, IXMLDOMNode* newNode)
{
    if (!oldNode || !newNode)
        InvalidArgument(L"CXMLUtilities::ReplaceXMLElement");
    CComPtr<IXMLDOMNode> parent;
    Check(oldNode->get_parentNode(&parent));
    if (!parent)
        InvalidArgument(L"CXMLUtilities::ReplaceXMLElement");
    CComPtr<IXMLDOMNode> replaced;
    // The new node comes first and the old one second; replaced receives the node taken out of the
    // tree.
    Check(parent->replaceChild(newNode, oldNode, &replaced));
    if (!replaced)
        InvalidArgument(L"CXMLUtilities::ReplaceXMLElement");
}

// Builds the copy by hand instead of using cloneNode, because a DOM element cannot be renamed
// after its creation. The order is the new element, its attributes, then the children by
// recursion. The copy belongs to the source's document but has no parent until the caller inserts
// it.
CComPtr<IXMLDOMElement> CXMLUtilities::CloneNode(IXMLDOMNode* source, const _bstr_t& newName)
{
    if (!source)
        InvalidArgument(L"CXMLUtilities::CloneNode");
    _bstr_t name = newName.length() > 0 ? newName : NodeName(source);
    CComPtr<IXMLDOMDocument> document;
    Check(source->get_ownerDocument(&document));
    // A document node has no owner document and therefore ends here with E_POINTER.
    if (!document)
        _com_issue_error(E_POINTER);
    CComBSTR namespaceUri;
    Check(source->get_namespaceURI(&namespaceUri));
    VARIANT elementType;
    VariantInit(&elementType);
    elementType.vt = VT_I4;
    elementType.lVal = NODE_ELEMENT;
    CComPtr<IXMLDOMNode> created;
    // Only the name can change: the copy stays in the source's namespace, so a prefix in newName
    // is bound to that same URI.
    Check(document->createNode(elementType, name.GetBSTR(), namespaceUri, &created));
    CComQIPtr<IXMLDOMElement> copy(created);
    if (!copy)
        throw CBaseException(FRAMEWORK_LOCATION(L"CXMLUtilities::CloneNode"), kUnknownError,
                             L"Fail to create new XML node.");

    CComPtr<IXMLDOMNamedNodeMap> sourceAttributes, copyAttributes;
    Check(source->get_attributes(&sourceAttributes));
    Check(copy->get_attributes(&copyAttributes));
    LONG count = 0;
    if (sourceAttributes)
        Check(sourceAttributes->get_length(&count));
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> attribute;
        Check(sourceAttributes->get_item(i, &attribute));
        CComBSTR attributeName, attributeUri;
        Check(attribute->get_nodeName(&attributeName));
        Check(attribute->get_namespaceURI(&attributeUri));
        VARIANT attributeType;
        VariantInit(&attributeType);
        attributeType.vt = VT_I4;
        attributeType.lVal = NODE_ATTRIBUTE;
        CComPtr<IXMLDOMNode> attributeCopy;
        // Made with the attribute's namespace, so that the copy keeps it wherever it is put.
        Check(document->createNode(attributeType, attributeName, attributeUri, &attributeCopy));
        _variant_t value;
        Check(attribute->get_nodeValue(&value));
        Check(attributeCopy->put_nodeValue(value));
        CComPtr<IXMLDOMNode> added;
        Check(copyAttributes->setNamedItem(attributeCopy, &added));
    }

    CComPtr<IXMLDOMNode> child;
    Check(source->get_firstChild(&child));
    while (child) {
        // The empty name makes the recursion keep the child's own name, so newName applies to the
        // top element only.
        CComPtr<IXMLDOMElement> childCopy = CloneNode(child, _bstr_t(L""));
        CComPtr<IXMLDOMNode> appended;
        Check(copy->appendChild(childCopy, &appended));
        CComPtr<IXMLDOMNode> next;
        // The walk follows the source's siblings; the copy is appended elsewhere, so the source
        // chain stays intact during the loop.
        Check(child->get_nextSibling(&next));
        child = next.p;
    }
    return CComPtr<IXMLDOMElement>(copy.p);
}

// Without cloneChild the DOM moves the child itself, which takes it away from any parent it had.
// With cloneChild the caller's node stays where it is and a deep copy is inserted.
void CXMLUtilities::AppendChild(IXMLDOMNode* parent, IXMLDOMNode* child, bool cloneChild, bool insertFirst)
{
    if (!parent)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMNode> first;
    Check(parent->get_firstChild(&first));
    CComPtr<IXMLDOMNode> toInsert = child;
    if (cloneChild) {
        if (!child)
            _com_issue_error(E_POINTER);
        // The pointer is emptied before its address is passed as an output, since the call would
        // otherwise overwrite the held child without releasing it.
        toInsert = nullptr;
        Check(child->cloneNode(VARIANT_TRUE, &toInsert));
    }
    CComPtr<IXMLDOMNode> inserted;
    // A parent without children offers no reference node, so insertFirst makes no difference there
    // and the node is appended.
    if (!first || !insertFirst) {
        Check(parent->appendChild(toInsert, &inserted));
    } else {
        VARIANT reference;
        VariantInit(&reference);
        reference.vt = VT_UNKNOWN;
        // The variant only borrows the pointer; first keeps the node alive during the call, so the
        // variant must not be cleared.
        reference.punkVal = first.p;
        Check(parent->insertBefore(toInsert, reference, &inserted));
    }
}

void CXMLUtilities::AppendChildAt(IXMLDOMNode* node, const _bstr_t& query, IXMLDOMNode* child, bool cloneChild,
                                  bool insertFirst)
{
    if (!node)
        InvalidArgument(L"CXMLUtilities::AppendChildAt");
    CComPtr<IXMLDOMNode> parent = SelectFirst(node, query);
    // When the query selects nothing, parent is null and AppendChild raises E_POINTER, unlike the
    // setters, which return silently.
    AppendChild(parent, child, cloneChild, insertFirst);
}

// Walks over the leading children that may precede the new one and stops at the first that may
// not. With predecessors a and b, the children a, comment, b, c place the new node before c. The
// walk does not resume after a stop: for a, c, b the new node also goes before c, ahead of the
// later b.
void CXMLUtilities::InsertChildInOrder(IXMLDOMNode* parent, IXMLDOMNode* child,
                                       const std::vector<_bstr_t>& predecessorNames)
{
    if (!parent)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMNode> current;
    Check(parent->get_firstChild(&current));
    while (current) {
        CComBSTR qualifiedName, baseName;
        Check(current->get_nodeName(&qualifiedName));
        Check(current->get_baseName(&baseName));
        std::wstring qualified = platform::ToWString(qualifiedName);
        std::wstring base = platform::ToWString(baseName);
        // A comment belongs to no schema position, so it must not end the walk early.
        bool passes = qualified == L"#comment";
        for (const _bstr_t& name : predecessorNames)
            passes = passes || name.wstr() == qualified || name.wstr() == base;
        if (!passes)
            break;
        CComPtr<IXMLDOMNode> next;
        Check(current->get_nextSibling(&next));
        current = next.p;
    }
    CComPtr<IXMLDOMNode> inserted;
    // A null current means that the parent is empty or that every child passed, so the new node
    // goes last.
    if (current) {
        VARIANT reference;
        VariantInit(&reference);
        reference.vt = VT_UNKNOWN;
        reference.punkVal = current.p;
        Check(parent->insertBefore(child, reference, &inserted));
    } else {
        Check(parent->appendChild(child, &inserted));
    }
}
