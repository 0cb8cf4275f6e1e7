// The COM objects of the document model over the tree: one object per node while it is used.
#include "platform/xml/XmlDom.h"

#include "platform/xml/XmlNodeAccess.h"
#include "platform/xml/XmlSchemaCache.h"
#include "platform/xml/XmlSelection.h"
#include "platform/xml/XmlTree.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <unistd.h>

namespace platform::xml {

namespace {
// Read by CreateDOMDocument and CreateSchemaCache, which then return E_OUTOFMEMORY.
// CreateXmlObject and the cloning of a document go through those functions, so they fail with it
// too.
std::atomic<bool> g_creationFails{false};
} // namespace

namespace Testing {
// The setting is global and stays until the next call, so a test that turns it on has to turn it
// off again.
void SetCreationFails(bool fails)
{
    g_creationFails = fails;
}
} // namespace Testing

namespace Testing {
// Counts the nodes held by the whole document that the node belongs to, not those below the node.
// A null pointer, or an object that does not answer INodeAccess, gives 0.
std::size_t NodeCount(IXMLDOMNode* node)
{
    detail::Node* n = detail::NodeOf(node);
    return n ? n->doc->nodes.size() : 0;
}
} // namespace Testing

namespace detail {

namespace {

// The top bit is set in both codes, so the cast to LONG makes them negative, as failed HRESULTs
// are. ReadXmlFile stores them in the parse error; no method returns them as its own result.
constexpr LONG kFileNotFound = static_cast<LONG>(0x800C0006u);
constexpr LONG kNetworkRefused = static_cast<LONG>(0x800C0005u);

// Hands a new string to the caller, who frees it with SysFreeString. The getters below rely on it
// for their null check, so they can pass their out pointer straight on.
HRESULT SetBstr(BSTR* out, std::string_view utf8)
{
    if (!out)
        return E_POINTER;
    *out = ToBstr(utf8);
    return S_OK;
}

// The length is passed along, so a zero character inside the text does not cut the string short.
HRESULT SetWide(BSTR* out, const std::wstring& text)
{
    if (!out)
        return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return S_OK;
}

// The text form of a value, as attributes and node values store it.
HRESULT VariantText(const VARIANT& value, std::string* text)
{
    // Text is taken as it is; the other types go through a conversion, so a VT_I4 of 42 is stored
    // as "42".
    if (value.vt == VT_BSTR) {
        *text = ToUtf8(value.bstrVal);
        return S_OK;
    }
    // The conversion writes to a variant of its own because the caller still owns the value passed
    // in. The string it makes belongs to this function, hence the VariantClear below.
    VARIANT converted;
    VariantInit(&converted);
    // A type with no text form fails here, before the output is touched, so callers can return the
    // error with the node unchanged.
    HRESULT hr = VariantChangeType(&converted, &value, 0, VT_BSTR);
    if (FAILED(hr))
        return hr;
    *text = ToUtf8(converted.bstrVal);
    VariantClear(&converted);
    return S_OK;
}

// ASCII letters, as the classification functions of the C locale give them, without their call.
bool NameStart(unsigned char c)
{
    // Each byte of a multi-byte UTF-8 character is 0x80 or above, so such letters pass without
    // being decoded: "é" is the bytes C3 A9, and both are accepted. The parameter has to be
    // unsigned, since a signed char would make these bytes negative and fail the comparison.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

// The colon is left out on purpose: IsValidName splits at it, and a second colon must then fail as
// an ordinary bad character.
bool NameChar(unsigned char c)
{
    return NameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A qualified XML name: NCName or NCName:NCName.
bool IsValidName(std::string_view name)
{
    if (name.empty())
        return false;
    // Only the first colon splits the name. "a:b:c" becomes "a" and "b:c", and the second part
    // fails on its colon; ":a" and "a:" fail because one part is empty.
    std::size_t colon = name.find(':');
    auto ncname = [](std::string_view part) {
        if (part.empty() || !NameStart(static_cast<unsigned char>(part[0])))
            return false;
        for (char c : part)
            if (!NameChar(static_cast<unsigned char>(c)))
                return false;
        return true;
    };
    if (colon == std::string_view::npos)
        return ncname(name);
    return ncname(name.substr(0, colon)) && ncname(name.substr(colon + 1));
}

// Gives the fixed DOM name of a node type, or null for the types that carry a name of their own,
// such as elements, attributes and processing instructions. get_nodeName then falls back to the
// node's name.
const char* NodeName(const Node* n)
{
    switch (n->type) {
    case NODE_TEXT:
        return "#text";
    case NODE_CDATA_SECTION:
        return "#cdata-section";
    case NODE_COMMENT:
        return "#comment";
    case NODE_DOCUMENT:
        return "#document";
    case NODE_DOCUMENT_FRAGMENT:
        return "#document-fragment";
    default:
        return nullptr;
    }
}

// Tells which types keep their content in the value string. It decides whether nodeValue can be
// read and written, and whether put_text replaces the value or the children.
bool HasValue(const Node* n)
{
    return n->type == NODE_ATTRIBUTE || n->type == NODE_TEXT || n->type == NODE_CDATA_SECTION ||
           n->type == NODE_COMMENT || n->type == NODE_PROCESSING_INSTRUCTION;
}

// Attributes are not among them: their text is the value string, not a child text node.
bool CanHaveChildren(const Node* n)
{
    return n->type == NODE_ELEMENT || n->type == NODE_DOCUMENT || n->type == NODE_DOCUMENT_FRAGMENT;
}

// Turns a tree node into the COM result of a method. A null node is the ordinary "nothing there"
// answer: S_FALSE with a null result. A null out pointer is E_POINTER, so methods whose result is
// optional test for null before calling this.
template <class T> HRESULT Out(Node* node, T** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!node)
        return S_FALSE;
    // Holds the reference that WrapNode gives. It is either detached to the caller, or dropped
    // here after QueryInterface has added the caller's own reference.
    CComPtr<IXMLDOMNode> wrapped;
    HRESULT hr = WrapNode(node, &wrapped);
    if (FAILED(hr))
        return hr;
    // A plain node interface is what WrapNode returns already, so no second query is needed; other
    // interfaces are asked of the object, and fail with E_NOINTERFACE if the node is of another
    // kind.
    if constexpr (std::is_same_v<T, IXMLDOMNode>) {
        *out = wrapped.Detach();
        return S_OK;
    } else {
        return wrapped->QueryInterface(__uuidof(T), reinterpret_cast<void**>(out));
    }
}

// ---------------------------------------------------------------------------------------------

class NodeList final : public IXMLDOMNodeList {
public:
    // A fixed list, or the live children of a parent.
    NodeList(std::vector<Node*> nodes, Document* doc) : nodes_(std::move(nodes)), doc_(doc)
    {
        // The list keeps bare node pointers, so it takes a reference on the document and raises
        // the hold count of each node. The destructor undoes exactly these steps; a change here
        // needs its counterpart there.
        if (doc_)
            doc_->AddRef();
        for (Node* n : nodes_)
            ++n->holds;
    }
    // With a parent set, the vector stays empty and the list reads the parent's child chain on
    // each call, so later insertions and removals show up in it.
    explicit NodeList(Node* parent) : parent_(parent), doc_(parent->doc)
    {
        doc_->AddRef();
        ++parent_->holds;
    }

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IXMLDOMNodeList)) {
            *out = static_cast<IXMLDOMNodeList*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The count starts at 1, so the creator owns the first reference and hands it out without
    // calling AddRef.
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override
    {
        // The new count is kept in a local because the members are gone after the delete.
        long left = --refs_;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    HRESULT get_item(LONG index, IXMLDOMNode** node) override { return Out(At(index), node); }
    HRESULT get_length(LONG* length) override
    {
        if (!length)
            return E_POINTER;
        // A fixed list knows its size; a live one walks the chain on each call, so a loop that
        // asks for the length on each round costs a full walk each time.
        if (!parent_) {
            *length = static_cast<LONG>(nodes_.size());
            return S_OK;
        }
        LONG n = 0;
        for (Node* c = parent_->first; c; c = c->next)
            ++n;
        *length = n;
        return S_OK;
    }
    HRESULT nextNode(IXMLDOMNode** node) override
    {
        // The cursor moves only when a node was found. At the end it stays put, so a child
        // appended later to a live list is returned by the next call.
        Node* n = At(cursor_);
        if (n)
            ++cursor_;
        return Out(n, node);
    }
    HRESULT reset() override
    {
        cursor_ = 0;
        return S_OK;
    }

private:
    // Private, so that Release is the one way to destroy the list. The hold counts are lowered
    // before the document's reference is given up, because the nodes may not outlive the document.
    ~NodeList()
    {
        for (Node* n : nodes_)
            --n->holds;
        if (parent_)
            --parent_->holds;
        if (doc_)
            doc_->Release();
    }

    // Index lookup for both kinds of list. Negative indexes and those past the end give null,
    // which Out turns into S_FALSE.
    Node* At(LONG index)
    {
        if (index < 0)
            return nullptr;
        if (!parent_)
            return static_cast<std::size_t>(index) < nodes_.size() ? nodes_[static_cast<std::size_t>(index)] : nullptr;
        // Walking on from the child found last keeps a pass over the children linear; any
        // change of the tree starts the walk at the first child again.
        Node* c = parent_->first;
        LONG i = 0;
        // The remembered child is a bare pointer and is followed only while the tree version is
        // unchanged. Example: after index 4, a request for 5 takes one step from the remembered
        // child, while a request for 3 lies behind it and walks from the first child.
        if (found_ && foundVersion_ == doc_->treeVersion && index >= foundIndex_) {
            c = found_;
            i = foundIndex_;
        }
        for (; c && i < index; ++i)
            c = c->next;
        // A walk past the end leaves null here, and the next lookup then starts from the first
        // child.
        found_ = c;
        foundIndex_ = i;
        foundVersion_ = doc_->treeVersion;
        return c;
    }

    std::atomic<long> refs_{1};
    std::vector<Node*> nodes_;
    // Set for a live list only; null marks the list as a fixed one.
    Node* parent_ = nullptr;
    Document* doc_;
    LONG cursor_ = 0;
    Node* found_ = nullptr;
    LONG foundIndex_ = 0;
    // The document's tree version at the time found_ was stored; a different version makes found_
    // and foundIndex_ void.
    std::uint64_t foundVersion_ = 0;
};

// No match is still a list: an empty vector gives an object of length 0 and S_OK, not a null
// pointer.
HRESULT MakeList(std::vector<Node*> nodes, Document* doc, IXMLDOMNodeList** out)
{
    if (!out)
        return E_POINTER;
    *out = new NodeList(std::move(nodes), doc);
    return S_OK;
}

// ---------------------------------------------------------------------------------------------

class ParseError final : public IXMLDOMParseError {
public:
    // Holds its own copy of the error, so an object handed out earlier keeps its values when the
    // document is loaded again.
    explicit ParseError(ParseErrorInfo info) : info_(std::move(info)) {}

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IXMLDOMParseError)) {
            *out = static_cast<IXMLDOMParseError*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override
    {
        long left = --refs_;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    HRESULT get_errorCode(LONG* code) override { return Set(code, info_.code); }
    HRESULT get_url(BSTR* url) override { return SetWide(url, info_.url); }
    HRESULT get_reason(BSTR* reason) override { return SetWide(reason, info_.reason); }
    HRESULT get_srcText(BSTR* text) override { return SetWide(text, info_.srcText); }
    HRESULT get_line(LONG* line) override { return Set(line, info_.line); }
    HRESULT get_linepos(LONG* position) override { return Set(position, info_.linepos); }
    HRESULT get_filepos(LONG* position) override { return Set(position, info_.filepos); }

private:
    ~ParseError() = default;
    // The numeric counterpart of SetBstr and SetWide: it checks the out pointer for the three
    // position getters and the code.
    static HRESULT Set(LONG* out, LONG v)
    {
        if (!out)
            return E_POINTER;
        *out = v;
        return S_OK;
    }
    std::atomic<long> refs_{1};
    ParseErrorInfo info_;
};

// ---------------------------------------------------------------------------------------------

class AttributeMap final : public IXMLDOMNamedNodeMap {
public:
    // The map is a view, not a copy: each call reads the element's current attributes. The
    // document reference and the hold on the element are for the life of the map.
    explicit AttributeMap(Node* element) : element_(element)
    {
        element_->doc->AddRef();
        ++element_->holds;
    }

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IXMLDOMNamedNodeMap)) {
            *out = static_cast<IXMLDOMNamedNodeMap*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override
    {
        long left = --refs_;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    HRESULT getNamedItem(BSTR name, IXMLDOMNode** node) override
    {
        return Out(FindAttribute(element_, ToUtf8(name)), node);
    }

    HRESULT setNamedItem(IXMLDOMNode* item, IXMLDOMNode** set) override;

    HRESULT removeNamedItem(BSTR name, IXMLDOMNode** removed) override
    {
        // Unlink takes the attribute off the element but the node itself remains, so it can still
        // be wrapped and returned below.
        Node* attr = FindAttribute(element_, ToUtf8(name));
        if (attr)
            Unlink(attr);
        // The caller may pass null when the removed node is not wanted. Out would answer that with
        // E_POINTER, so the success code is chosen here.
        if (!removed)
            return attr ? S_OK : S_FALSE;
        return Out(attr, removed);
    }

    HRESULT get_item(LONG index, IXMLDOMNode** node) override
    {
        // An index out of range is not an error: the caller gets null and S_FALSE, as from a list.
        if (index < 0 || static_cast<std::size_t>(index) >= element_->attrs.size())
            return Out<IXMLDOMNode>(nullptr, node);
        return Out(element_->attrs[static_cast<std::size_t>(index)], node);
    }
    HRESULT get_length(LONG* length) override
    {
        if (!length)
            return E_POINTER;
        *length = static_cast<LONG>(element_->attrs.size());
        return S_OK;
    }
    HRESULT getQualifiedItem(BSTR baseName, BSTR namespaceURI, IXMLDOMNode** node) override
    {
        return Out(Qualified(baseName, namespaceURI), node);
    }
    HRESULT removeQualifiedItem(BSTR baseName, BSTR namespaceURI, IXMLDOMNode** removed) override
    {
        Node* attr = Qualified(baseName, namespaceURI);
        if (attr)
            Unlink(attr);
        if (!removed)
            return attr ? S_OK : S_FALSE;
        return Out(attr, removed);
    }
    HRESULT nextNode(IXMLDOMNode** node) override
    {
        // The cursor is a position in the current attributes, not a remembered node, so it is
        // compared with the size again on each call.
        Node* n = static_cast<std::size_t>(cursor_) < element_->attrs.size()
                      ? element_->attrs[static_cast<std::size_t>(cursor_)]
                      : nullptr;
        if (n)
            ++cursor_;
        return Out(n, node);
    }
    HRESULT reset() override
    {
        cursor_ = 0;
        return S_OK;
    }

private:
    ~AttributeMap()
    {
        // The element is used for the last time to reach its document; nothing may touch it after
        // the Release.
        --element_->holds;
        element_->doc->Release();
    }

    // Compares local name and namespace and ignores the prefix: with p and q bound to the same
    // URI, "p:id" and "q:id" both match "id", and the first in attribute order is returned.
    Node* Qualified(BSTR baseName, BSTR namespaceURI) const
    {
        std::string local = ToUtf8(baseName);
        std::string uri = ToUtf8(namespaceURI);
        for (Node* a : element_->attrs)
            if (a->Local() == local && a->uri == uri)
                return a;
        return nullptr;
    }

    std::atomic<long> refs_{1};
    Node* element_;
    LONG cursor_ = 0;
};

// Adds an attribute node to an element, replacing one of the same name in its place.
HRESULT AttachAttribute(Node* element, Node* attr, Node** result)
{
    // An attribute of another document is copied and its original stays where it is. The result
    // may therefore be a different node from the one passed in, which is why it is returned
    // separately.
    if (attr->doc != element->doc)
        attr = CopyNode(attr, *element->doc, true);
    else if (attr->parent && attr->parent != element)
        return E_FAIL; // it belongs to another element
    // Already in place, so nothing to do. Without this exit the loop below would meet the
    // attribute itself under its own name and clear its parent.
    if (attr->parent == element) {
        *result = attr;
        return S_OK;
    }
    // A prefixed attribute created without a namespace gets it now, from the declarations in scope
    // at the element. Unprefixed ones are left alone, since a default namespace does not apply to
    // attributes, and declarations have a namespace of their own.
    if (attr->uri.empty() && attr->colon != Node::npos && !attr->IsNamespaceDeclaration()) {
        bool found = false;
        attr->uri = LookupNamespace(element, attr->Prefix(), &found);
    }
    attr->parent = element;
    // The child lists compare this counter with the one they stored, and drop their remembered
    // position when it has moved.
    ++element->doc->treeVersion;
    auto& attrs = element->attrs;
    for (auto& existing : attrs)
        if (existing->name == attr->name) {
            // The replaced attribute loses its parent, so it may be attached to another element
            // later, and the new one takes over its slot, which keeps the attribute order.
            existing->parent = nullptr;
            existing = attr;
            *result = attr;
            return S_OK;
        }
    attrs.push_back(attr);
    *result = attr;
    return S_OK;
}

// Defined after AttachAttribute because it depends on it. Unlike setAttributeNode, which returns
// the attribute that was replaced, this returns the one now on the element.
HRESULT AttributeMap::setNamedItem(IXMLDOMNode* item, IXMLDOMNode** set)
{
    element_->doc->MaybeCollect();
    Node* attr = NodeOf(item);
    if (!attr || attr->type != NODE_ATTRIBUTE)
        return E_INVALIDARG;
    Node* result = nullptr;
    HRESULT hr = AttachAttribute(element_, attr, &result);
    if (FAILED(hr))
        return hr;
    if (!set)
        return S_OK;
    return Out(result, set);
}

// ---------------------------------------------------------------------------------------------
// Node objects

template <class Itf> class NodeBase : public Itf, public INodeAccess {
public:
    // Registers itself as the node's one object. The back pointer takes no reference, otherwise
    // the object would keep itself alive; the destructor clears it. The reference on the document
    // lasts as long as the object.
    explicit NodeBase(Node* node) : node_(node)
    {
        node_->doc->AddRef();
        // The object has two bases that each derive from IUnknown, so the cast names the one that
        // WrapNode hands out.
        node_->wrapper = static_cast<IXMLDOMNode*>(this);
    }

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // IUnknown is answered with the same pointer each time, which COM callers use to tell
        // whether two interfaces belong to one object. INodeAccess is the way NodeOf gets from any
        // of these objects back to the tree. Interfaces of a particular node kind are left to
        // More.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IXMLDOMNode))
            *out = static_cast<IXMLDOMNode*>(this);
        else if (iid == __uuidof(INodeAccess))
            *out = static_cast<INodeAccess*>(this);
        else if (!More(iid, out))
            return E_NOINTERFACE;
        // One AddRef serves all branches, so More and AnswerAs must set the pointer without
        // counting it.
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override
    {
        long left = --refs_;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    Node* GetNode() override { return node_; }

    HRESULT get_nodeName(BSTR* name) override
    {
        const char* fixed = NodeName(node_);
        return SetBstr(name, fixed ? std::string_view(fixed) : std::string_view(node_->name));
    }
    HRESULT get_nodeValue(VARIANT* value) override
    {
        if (!value)
            return E_POINTER;
        // The variant is treated as uninitialised output: whatever it held is overwritten, not
        // freed.
        VariantInit(value);
        if (!HasValue(node_)) {
            // Elements, documents and fragments have no value of their own: VT_NULL with S_FALSE.
            // An empty text node differs from that, as it gives VT_BSTR with an empty string.
            value->vt = VT_NULL;
            return S_FALSE;
        }
        value->vt = VT_BSTR;
        value->bstrVal = ToBstr(node_->value);
        return S_OK;
    }
    HRESULT put_nodeValue(VARIANT value) override
    {
        if (!HasValue(node_))
            return E_FAIL;
        // Converted into a local first, so a value that cannot become text leaves the old one in
        // place.
        std::string text;
        HRESULT hr = VariantText(value, &text);
        if (FAILED(hr))
            return hr;
        node_->value = std::move(text);
        return S_OK;
    }
    HRESULT get_nodeType(DOMNodeType* type) override
    {
        if (!type)
            return E_POINTER;
        *type = node_->type;
        return S_OK;
    }
    HRESULT get_parentNode(IXMLDOMNode** parent) override
    {
        // The tree stores the owning element in an attribute's parent field, but in the DOM an
        // attribute has no parent, so that link is hidden here.
        return Out(node_->type == NODE_ATTRIBUTE ? nullptr : node_->parent, parent);
    }
    HRESULT get_childNodes(IXMLDOMNodeList** children) override
    {
        // Any node gets a list, also one that cannot have children; it is then empty. The list is
        // live.
        if (!children)
            return E_POINTER;
        *children = new NodeList(node_);
        return S_OK;
    }
    HRESULT get_firstChild(IXMLDOMNode** child) override { return Out(node_->first, child); }
    HRESULT get_lastChild(IXMLDOMNode** child) override { return Out(node_->last, child); }
    HRESULT get_previousSibling(IXMLDOMNode** sibling) override { return Out(node_->prev, sibling); }
    HRESULT get_nextSibling(IXMLDOMNode** sibling) override { return Out(node_->next, sibling); }
    HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) override
    {
        if (!attributes)
            return E_POINTER;
        *attributes = nullptr;
        if (node_->type != NODE_ELEMENT)
            return S_FALSE;
        *attributes = new AttributeMap(node_);
        return S_OK;
    }

    // The reference child comes as a variant. A node object means "before this node"; an empty or
    // null variant, or a null object pointer, means "at the end".
    HRESULT insertBefore(IXMLDOMNode* newChild, VARIANT refChild, IXMLDOMNode** inserted) override
    {
        node_->doc->MaybeCollect();
        if (inserted)
            *inserted = nullptr;
        Node* reference = nullptr;
        // VT_DISPATCH and VT_UNKNOWN share the pointer in the variant's union, and IDispatch
        // derives from IUnknown, so one field is read for both.
        if ((refChild.vt == VT_UNKNOWN || refChild.vt == VT_DISPATCH) && refChild.punkVal) {
            reference = NodeOf(refChild.punkVal);
            if (!reference)
                return E_INVALIDARG;
        } else if (refChild.vt != VT_EMPTY && refChild.vt != VT_NULL && refChild.vt != VT_UNKNOWN &&
                   refChild.vt != VT_DISPATCH) {
            // Reached for values that cannot name a node, such as a number or a string.
            return E_INVALIDARG;
        }
        Node* result = nullptr;
        HRESULT hr = Insert(NodeOf(newChild), reference, nullptr, &result);
        if (FAILED(hr) || !inserted)
            return hr;
        // Returns what Insert actually used: a copy if the child came from another document, or
        // the fragment itself, now empty, if its children were moved in.
        return Out(result, inserted);
    }
    HRESULT replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild, IXMLDOMNode** replaced) override
    {
        node_->doc->MaybeCollect();
        if (replaced)
            *replaced = nullptr;
        Node* old = NodeOf(oldChild);
        // The parent field alone is not enough: an attribute of this element also has it as parent
        // but is not one of its children.
        if (!old || old->parent != node_ || old->type == NODE_ATTRIBUTE)
            return E_INVALIDARG;
        Node* fresh = NodeOf(newChild);
        // Replacing a child by itself must leave the tree alone; going on would insert the node
        // and then unlink it.
        if (fresh == old)
            return Out(old, replaced);
        Node* result = nullptr;
        // The new node goes in before the old one, and the old one is unlinked only after that
        // succeeded, so a refused replacement changes nothing. The old node is also passed as the
        // one to ignore, so that a document's root element can be swapped for another.
        HRESULT hr = Insert(fresh, old, old, &result);
        if (FAILED(hr))
            return hr;
        Unlink(old);
        if (!replaced)
            return S_OK;
        return Out(old, replaced);
    }
    HRESULT removeChild(IXMLDOMNode* child, IXMLDOMNode** removed) override
    {
        if (removed)
            *removed = nullptr;
        Node* c = NodeOf(child);
        if (!c || c->parent != node_ || c->type == NODE_ATTRIBUTE)
            return E_INVALIDARG;
        Unlink(c);
        if (!removed)
            return S_OK;
        return Out(c, removed);
    }
    HRESULT appendChild(IXMLDOMNode* newChild, IXMLDOMNode** appended) override
    {
        node_->doc->MaybeCollect();
        if (appended)
            *appended = nullptr;
        Node* result = nullptr;
        HRESULT hr = Insert(NodeOf(newChild), nullptr, nullptr, &result);
        if (FAILED(hr) || !appended)
            return hr;
        return Out(result, appended);
    }
    HRESULT hasChildNodes(VARIANT_BOOL* has) override
    {
        if (!has)
            return E_POINTER;
        *has = node_->first ? VARIANT_TRUE : VARIANT_FALSE;
        // The answer is given twice, in the flag and as S_OK or S_FALSE, so callers may test
        // either.
        return node_->first ? S_OK : S_FALSE;
    }
    HRESULT get_ownerDocument(IXMLDOMDocument** document) override
    {
        // A document has no owner and gives null. Other nodes reach the document object through
        // the root node of their tree.
        return Out(node_->type == NODE_DOCUMENT ? nullptr : node_->doc->root, document);
    }
    HRESULT cloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone) override;

    HRESULT get_nodeTypeString(BSTR* text) override
    {
        // Indexed by the DOMNodeType value, so the order is fixed: NODE_ELEMENT is 1 and gives
        // "element", NODE_TEXT is 3 and gives "text". The blank entry fills index 0, which is not
        // a node type.
        static const char* const names[] = {"",
                                            "element",
                                            "attribute",
                                            "text",
                                            "cdatasection",
                                            "entityreference",
                                            "entity",
                                            "processinginstruction",
                                            "comment",
                                            "document",
                                            "documenttype",
                                            "documentfragment",
                                            "notation"};
        return SetBstr(text, names[node_->type]);
    }
    HRESULT get_text(BSTR* text) override { return SetBstr(text, TextOf(node_)); }
    HRESULT put_text(BSTR text) override
    {
        node_->doc->MaybeCollect();
        std::string value = ToUtf8(text);
        if (HasValue(node_)) {
            node_->value = std::move(value);
            return S_OK;
        }
        // Text directly under a document would break the rule that Insert enforces, so the call is
        // refused before any child is removed.
        if (node_->type == NODE_DOCUMENT)
            return E_FAIL;
        // Unlink advances the first child, so the loop ends when none are left. The children are
        // detached, and objects that callers hold on them stay usable.
        while (node_->first)
            Unlink(node_->first);
        // Setting an empty text leaves the node without children, rather than with an empty text
        // node.
        if (!value.empty()) {
            Node* t = node_->doc->NewNode(NODE_TEXT);
            t->value = std::move(value);
            InsertBefore(node_, t, nullptr);
        }
        return S_OK;
    }
    HRESULT get_xml(BSTR* xml) override { return SetBstr(xml, Serialize(node_, false)); }
    HRESULT selectNodes(BSTR query, IXMLDOMNodeList** nodes) override
    {
        if (!nodes)
            return E_POINTER;
        *nodes = nullptr;
        std::vector<Node*> result;
        // The length comes from the BSTR itself. SysStringLen gives 0 for a null BSTR, so that
        // case becomes an empty query rather than a read through null.
        HRESULT hr = Select(node_, std::wstring_view(query, SysStringLen(query)), result);
        if (FAILED(hr))
            return hr;
        return MakeList(std::move(result), node_->doc, nodes);
    }
    HRESULT selectSingleNode(BSTR query, IXMLDOMNode** node) override
    {
        if (!node)
            return E_POINTER;
        *node = nullptr;
        std::vector<Node*> result;
        HRESULT hr = Select(node_, std::wstring_view(query, SysStringLen(query)), result, 1);
        if (FAILED(hr))
            return hr;
        // No match is S_FALSE with a null node; a query that fails returns its own error above.
        return Out(result.empty() ? nullptr : result.front(), node);
    }
    HRESULT get_namespaceURI(BSTR* uri) override { return SetBstr(uri, node_->uri); }
    HRESULT get_prefix(BSTR* prefix) override
    {
        // Other node types, processing instructions included, answer with an empty prefix.
        return SetBstr(prefix, node_->type == NODE_ELEMENT || node_->type == NODE_ATTRIBUTE ? node_->Prefix()
                                                                                            : std::string_view());
    }
    HRESULT get_baseName(BSTR* name) override
    {
        if (node_->type == NODE_ELEMENT || node_->type == NODE_ATTRIBUTE)
            return SetBstr(name, node_->Local());
        // A processing instruction gives its target, other types an empty string. The temporary
        // string lives until SetBstr has returned, so the view of it stays valid.
        return SetBstr(name, node_->type == NODE_PROCESSING_INSTRUCTION ? node_->name : std::string());
    }

protected:
    // The back pointer is cleared first, so the next WrapNode for this node makes a new object
    // instead of returning a dead one. Releasing the document comes last, since the node may go
    // with it.
    virtual ~NodeBase() { node_->wrapper = nullptr, node_->doc->Release(); }
    virtual bool More(REFIID, void**) { return false; }
    // More for a node kind: the interfaces given are answered with the node's own interface.
    bool AnswerAs(REFIID iid, void** out, std::initializer_list<IID> own)
    {
        // The one pointer serves each listed interface, so the list may name only Itf itself and
        // interfaces it derives from.
        for (const IID& answered : own)
            if (iid == answered) {
                *out = static_cast<Itf*>(this);
                return true;
            }
        return false;
    }

    // Inserts a child before the reference (null: at the end); ignoring is a child that is
    // about to be replaced.
    HRESULT Insert(Node* child, Node* reference, Node* ignoring, Node** result)
    {
        // Null also stands for an object that is not one of these nodes, since NodeOf gives null
        // for it.
        if (!child)
            return E_INVALIDARG;
        if (!CanHaveChildren(node_))
            return E_FAIL;
        if (child->type == NODE_ATTRIBUTE || child->type == NODE_DOCUMENT)
            return E_INVALIDARG;
        if (reference && reference->parent != node_)
            return E_INVALIDARG;
        // A child from another document is copied deeply and the original stays in its own tree.
        // From here on the child is the copy, and that is what the caller gets back.
        if (child->doc != node_->doc)
            child = CopyNode(child, *node_->doc, true);
        // Refuses to put a node below itself, which would turn the tree into a loop.
        if (IsAncestorOrSelf(child, node_))
            return E_INVALIDARG;
        // A node that is about to move cannot mark its own place; the sibling after it marks the
        // same spot.
        if (reference == child)
            reference = child->next;
        // The children of a fragment are collected before any is moved, because moving one
        // rewrites the next link the walk depends on. An empty fragment inserts nothing and still
        // succeeds.
        std::vector<Node*> incoming;
        if (child->type == NODE_DOCUMENT_FRAGMENT)
            for (Node* c = child->first; c; c = c->next)
                incoming.push_back(c);
        else
            incoming.push_back(child);
        // The rules for the top level. Elements already present are counted without the child
        // being moved and without the one being replaced, then the incoming ones are added. With
        // root "a", moving "a" to the end counts 0 + 1 and passes; appending "b" counts 1 + 1 and
        // is refused.
        if (node_->type == NODE_DOCUMENT) {
            int elements = 0;
            for (Node* c = node_->first; c; c = c->next)
                if (c->IsElement() && c != ignoring && c != child)
                    ++elements;
            for (Node* c : incoming) {
                if (c->IsElement())
                    ++elements;
                // Blank text between top-level nodes is allowed; text with other characters, and
                // any CDATA section, is not.
                if ((c->type == NODE_TEXT && !TextOf(c).empty() &&
                     TextOf(c).find_first_not_of(" \t\r\n") != std::string::npos) ||
                    c->type == NODE_CDATA_SECTION)
                    return E_FAIL;
            }
            if (elements > 1)
                return E_FAIL; // a document has one root element
        }
        // All checks are done by now, so a refused call has not moved anything. Each node goes
        // before the same reference, which keeps their order: x and y before r give x, y, r.
        for (Node* c : incoming)
            InsertBefore(node_, c, reference);
        *result = child;
        return S_OK;
    }

    std::atomic<long> refs_{1};
    Node* node_;
};

template <class Itf> class CharacterDataBase : public NodeBase<Itf> {
public:
    using NodeBase<Itf>::NodeBase;
    // The node is reached through "this" because the base class depends on the template parameter,
    // and a plain name would not be looked up there.
    HRESULT get_data(BSTR* data) override { return SetBstr(data, this->node_->value); }
    HRESULT put_data(BSTR data) override
    {
        this->node_->value = ToUtf8(data);
        return S_OK;
    }
    HRESULT get_length(LONG* length) override
    {
        // The length is in wide characters, not in stored bytes: "é" takes two bytes of UTF-8 but
        // counts as 1. The whole value is converted for each call.
        if (!length)
            return E_POINTER;
        *length = static_cast<LONG>(ToWide(this->node_->value).size());
        return S_OK;
    }
};

class TextObject final : public CharacterDataBase<IXMLDOMText> {
public:
    using CharacterDataBase::CharacterDataBase;

protected:
    bool More(REFIID iid, void** out) override
    {
        return AnswerAs(iid, out, {__uuidof(IXMLDOMText), __uuidof(IXMLDOMCharacterData)});
    }
};

// A CDATA section is a text node in the DOM's interface hierarchy, so it answers IXMLDOMText as
// well, and callers that look for text nodes by interface accept both.
class CDATAObject final : public CharacterDataBase<IXMLDOMCDATASection> {
public:
    using CharacterDataBase::CharacterDataBase;

protected:
    bool More(REFIID iid, void** out) override
    {
        return AnswerAs(iid, out,
                        {__uuidof(IXMLDOMCDATASection), __uuidof(IXMLDOMText), __uuidof(IXMLDOMCharacterData)});
    }
};

class CommentObject final : public CharacterDataBase<IXMLDOMComment> {
public:
    using CharacterDataBase::CharacterDataBase;

protected:
    bool More(REFIID iid, void** out) override
    {
        return AnswerAs(iid, out, {__uuidof(IXMLDOMComment), __uuidof(IXMLDOMCharacterData)});
    }
};

class PIObject final : public NodeBase<IXMLDOMProcessingInstruction> {
public:
    using NodeBase::NodeBase;
    // The target is kept as the node's name and the data as its value, so nodeName and nodeValue
    // give the same two strings.
    HRESULT get_target(BSTR* target) override { return SetBstr(target, node_->name); }
    HRESULT get_data(BSTR* data) override { return SetBstr(data, node_->value); }
    HRESULT put_data(BSTR data) override
    {
        node_->value = ToUtf8(data);
        return S_OK;
    }

protected:
    bool More(REFIID iid, void** out) override { return AnswerAs(iid, out, {__uuidof(IXMLDOMProcessingInstruction)}); }
};

class FragmentObject final : public NodeBase<IXMLDOMDocumentFragment> {
public:
    using NodeBase::NodeBase;

protected:
    bool More(REFIID iid, void** out) override { return AnswerAs(iid, out, {__uuidof(IXMLDOMDocumentFragment)}); }
};

class AttributeObject final : public NodeBase<IXMLDOMAttribute> {
public:
    using NodeBase::NodeBase;
    HRESULT get_name(BSTR* name) override { return SetBstr(name, node_->name); }
    // The value is the node value under another name, with the same conversion of variants to
    // text.
    HRESULT get_value(VARIANT* value) override { return get_nodeValue(value); }
    HRESULT put_value(VARIANT value) override { return put_nodeValue(value); }

protected:
    bool More(REFIID iid, void** out) override { return AnswerAs(iid, out, {__uuidof(IXMLDOMAttribute)}); }
};

// The elements below a node in document order.
void Descendants(Node* from, const std::string& name, std::vector<Node*>& out)
{
    // The start node is not part of the result. Names are compared as written, with the prefix:
    // "a" does not find "p:a". A "*" takes all elements.
    for (Node* n = from->first; n; n = NextBelow(n, from, n->IsElement()))
        if (n->IsElement() && (name == "*" || n->name == name))
            out.push_back(n);
}

class ElementObject final : public NodeBase<IXMLDOMElement> {
public:
    using NodeBase::NodeBase;
    HRESULT get_tagName(BSTR* name) override { return SetBstr(name, node_->name); }
    HRESULT getAttribute(BSTR name, VARIANT* value) override
    {
        if (!value)
            return E_POINTER;
        VariantInit(value);
        Node* attr = FindAttribute(node_, ToUtf8(name));
        if (!attr) {
            // A missing attribute gives VT_NULL and S_FALSE, which keeps it apart from one that is
            // present with an empty value.
            value->vt = VT_NULL;
            return S_FALSE;
        }
        value->vt = VT_BSTR;
        value->bstrVal = ToBstr(attr->value);
        return S_OK;
    }
    HRESULT setAttribute(BSTR name, VARIANT value) override
    {
        node_->doc->MaybeCollect();
        // Both the name and the value are checked before SetAttribute is called, so bad input
        // leaves the element as it was.
        std::string qualified = ToUtf8(name);
        if (!IsValidName(qualified))
            return E_FAIL;
        std::string text;
        HRESULT hr = VariantText(value, &text);
        if (FAILED(hr))
            return hr;
        SetAttribute(node_, qualified, std::move(text));
        return S_OK;
    }
    HRESULT removeAttribute(BSTR name) override
    {
        Node* attr = FindAttribute(node_, ToUtf8(name));
        if (!attr)
            return S_FALSE;
        Unlink(attr);
        return S_OK;
    }
    HRESULT getAttributeNode(BSTR name, IXMLDOMAttribute** attribute) override
    {
        return Out(FindAttribute(node_, ToUtf8(name)), attribute);
    }
    HRESULT setAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** replaced) override
    {
        node_->doc->MaybeCollect();
        if (replaced)
            *replaced = nullptr;
        Node* attr = NodeOf(attribute);
        if (!attr || attr->type != NODE_ATTRIBUTE)
            return E_INVALIDARG;
        // Looked up before attaching, because afterwards the name leads to the new attribute.
        Node* old = FindAttribute(node_, attr->name);
        Node* result = nullptr;
        HRESULT hr = AttachAttribute(node_, attr, &result);
        // When the attribute was on this element already, old and result are the same node:
        // nothing was replaced, and the caller's pointer stays null.
        if (FAILED(hr) || !replaced || !old || old == result)
            return hr;
        return Out(old, replaced);
    }
    HRESULT removeAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** removed) override
    {
        if (removed)
            *removed = nullptr;
        Node* attr = NodeOf(attribute);
        if (!attr || attr->parent != node_ || attr->type != NODE_ATTRIBUTE)
            return E_INVALIDARG;
        Unlink(attr);
        if (!removed)
            return S_OK;
        return Out(attr, removed);
    }
    HRESULT getElementsByTagName(BSTR name, IXMLDOMNodeList** nodes) override
    {
        // The matches are gathered once into a fixed list, so later changes of the tree do not add
        // to it or remove from it, unlike the list of get_childNodes.
        std::vector<Node*> found;
        Descendants(node_, ToUtf8(name), found);
        return MakeList(std::move(found), node_->doc, nodes);
    }

protected:
    bool More(REFIID iid, void** out) override { return AnswerAs(iid, out, {__uuidof(IXMLDOMElement)}); }
};

std::string PathText(const std::wstring& path)
{
    std::string text = ToUtf8(path.data(), path.size());
    if (text.rfind("file:///", 0) == 0)
        text = text.substr(7);
    // Working byte by byte is correct here because in UTF-8 the byte of a backslash never occurs
    // inside a longer character.
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return text;
}

bool IsNetworkAddress(const std::wstring& path)
{
    auto pos = path.find(L"://");
    if (pos == std::wstring::npos)
        return false;
    return path.compare(0, pos, L"file") != 0;
}

class DocumentObject final : public NodeBase<IXMLDOMDocument2> {
public:
    using NodeBase::NodeBase;

    // The first element among the top-level nodes; comments and processing instructions before it
    // are skipped. An empty document gives null and S_FALSE.
    HRESULT get_documentElement(IXMLDOMElement** element) override
    {
        Node* root = nullptr;
        for (Node* c = node_->first; c && !root; c = c->next)
            if (c->IsElement())
                root = c;
        return Out(root, element);
    }
    HRESULT createElement(BSTR name, IXMLDOMElement** element) override
    {
        if (!element)
            return E_POINTER;
        *element = nullptr;
        std::string qualified = ToUtf8(name);
        if (!IsValidName(qualified))
            return E_FAIL;
        // Called before NewNode, here and in the other create methods, so that the fresh node,
        // which has neither a parent nor an object yet, does not exist while it runs.
        Doc().MaybeCollect();
        Node* e = Doc().NewNode(NODE_ELEMENT);
        e->SetName(qualified);
        // The element belongs to the document but is not in its tree until it is inserted.
        return Out(e, element);
    }
    HRESULT createDocumentFragment(IXMLDOMDocumentFragment** fragment) override
    {
        Doc().MaybeCollect();
        Node* f = Doc().NewNode(NODE_DOCUMENT_FRAGMENT);
        return Out(f, fragment);
    }
    HRESULT createTextNode(BSTR data, IXMLDOMText** text) override { return Out(Data(NODE_TEXT, data), text); }
    HRESULT createComment(BSTR data, IXMLDOMComment** comment) override
    {
        return Out(Data(NODE_COMMENT, data), comment);
    }
    HRESULT createCDATASection(BSTR data, IXMLDOMCDATASection** section) override
    {
        return Out(Data(NODE_CDATA_SECTION, data), section);
    }
    HRESULT createProcessingInstruction(BSTR target, BSTR data, IXMLDOMProcessingInstruction** pi) override
    {
        std::string name = ToUtf8(target);
        // Checked before Data makes the node, so a bad target creates nothing.
        if (!IsValidName(name))
            return E_FAIL;
        Node* n = Data(NODE_PROCESSING_INSTRUCTION, data);
        n->SetName(name);
        return Out(n, pi);
    }
    HRESULT createAttribute(BSTR name, IXMLDOMAttribute** attribute) override
    {
        if (!attribute)
            return E_POINTER;
        *attribute = nullptr;
        std::string qualified = ToUtf8(name);
        if (!IsValidName(qualified))
            return E_FAIL;
        Doc().MaybeCollect();
        Node* a = Doc().NewNode(NODE_ATTRIBUTE);
        a->SetName(qualified);
        // A declaration belongs to the fixed xmlns namespace. Other prefixed attributes have no
        // namespace yet; AttachAttribute looks it up once an element is known.
        if (a->IsNamespaceDeclaration())
            a->uri = kXmlnsUri;
        return Out(a, attribute);
    }
    HRESULT createNode(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node) override
    {
        if (!node)
            return E_POINTER;
        *node = nullptr;
        // Stays 0 when a type name is not in the table, and 0 matches no case in the switch below,
        // so an unknown name ends in E_INVALIDARG.
        LONG kind = 0;
        if (type.vt == VT_BSTR) {
            static const std::pair<const wchar_t*, LONG> names[] = {
                {L"element", NODE_ELEMENT},
                {L"attribute", NODE_ATTRIBUTE},
                {L"text", NODE_TEXT},
                {L"cdatasection", NODE_CDATA_SECTION},
                {L"processinginstruction", NODE_PROCESSING_INSTRUCTION},
                {L"comment", NODE_COMMENT},
                {L"documentfragment", NODE_DOCUMENT_FRAGMENT}};
            std::wstring text = platform::ToWString(type.bstrVal);
            for (const auto& [n, k] : names)
                if (text == n)
                    kind = k;
        } else {
            // Numbers of other widths are accepted, as scripts may pass them. The converted
            // variant holds a plain integer, so there is nothing to clear.
            VARIANT converted;
            VariantInit(&converted);
            if (FAILED(VariantChangeType(&converted, &type, 0, VT_I4)))
                return E_INVALIDARG;
            kind = converted.lVal;
        }
        std::string qualified = ToUtf8(name);
        std::string uri = ToUtf8(namespaceURI);
        Doc().MaybeCollect();
        switch (kind) {
        case NODE_ELEMENT:
        case NODE_ATTRIBUTE: {
            if (!IsValidName(qualified))
                return E_FAIL;
            Node* n = Doc().NewNode(static_cast<DOMNodeType>(kind));
            n->SetName(qualified);
            n->uri = uri;
            // A declaration gets the xmlns namespace whatever the caller passed.
            if (n->IsNamespaceDeclaration())
                n->uri = kXmlnsUri;
            return Out(n, node);
        }
        case NODE_TEXT:
        case NODE_CDATA_SECTION:
        case NODE_COMMENT:
            // The name and the namespace are ignored for these types, and the node starts with an
            // empty value, to be set through nodeValue.
            return Out(Doc().NewNode(static_cast<DOMNodeType>(kind)), node);
        case NODE_PROCESSING_INSTRUCTION: {
            if (!IsValidName(qualified))
                return E_FAIL;
            Node* n = Doc().NewNode(NODE_PROCESSING_INSTRUCTION);
            n->SetName(qualified);
            return Out(n, node);
        }
        case NODE_DOCUMENT_FRAGMENT:
            return Out(Doc().NewNode(NODE_DOCUMENT_FRAGMENT), node);
        // A document cannot be made this way, so its type ends here like an unknown number.
        default:
            return E_INVALIDARG;
        }
    }
    HRESULT getElementsByTagName(BSTR name, IXMLDOMNodeList** nodes) override
    {
        std::vector<Node*> found;
        Descendants(node_, ToUtf8(name), found);
        return MakeList(std::move(found), node_->doc, nodes);
    }
    HRESULT get_parseError(IXMLDOMParseError** error) override
    {
        if (!error)
            return E_POINTER;
        *error = new ParseError(Doc().parseError);
        return S_OK;
    }
    HRESULT get_url(BSTR* url) override
    {
        if (!url)
            return E_POINTER;
        *url = nullptr;
        // The URL is filled only by a successful load; loadXML and a failed load leave it empty,
        // which is null and S_FALSE here.
        if (Doc().url.empty())
            return S_FALSE;
        return SetWide(url, Doc().url);
    }
    // The flag is stored and returned, but load does its work before it returns whatever the flag
    // says.
    HRESULT get_async(VARIANT_BOOL* v) override { return GetFlag(Doc().async, v); }
    HRESULT put_async(VARIANT_BOOL v) override { return PutFlag(Doc().async, v); }
    HRESULT get_validateOnParse(VARIANT_BOOL* v) override { return GetFlag(Doc().validateOnParse, v); }
    HRESULT put_validateOnParse(VARIANT_BOOL v) override { return PutFlag(Doc().validateOnParse, v); }
    HRESULT get_resolveExternals(VARIANT_BOOL* v) override { return GetFlag(Doc().resolveExternals, v); }
    HRESULT put_resolveExternals(VARIANT_BOOL v) override { return PutFlag(Doc().resolveExternals, v); }
    HRESULT get_preserveWhiteSpace(VARIANT_BOOL* v) override { return GetFlag(Doc().preserveWhiteSpace, v); }
    HRESULT put_preserveWhiteSpace(VARIANT_BOOL v) override { return PutFlag(Doc().preserveWhiteSpace, v); }

    HRESULT load(VARIANT source, VARIANT_BOOL* ok) override
    {
        // The result is false from the start, so each early return below reports failure. A
        // document that cannot be read or parsed is S_FALSE, with the details in parseError.
        if (ok)
            *ok = VARIANT_FALSE;
        if (source.vt != VT_BSTR)
            return E_INVALIDARG;
        std::wstring path = platform::ToWString(source.bstrVal);
        std::string bytes;
        Document& doc = Doc();
        // Cleared before reading, so a failed load does not keep the address of the earlier
        // document.
        doc.url.clear();
        if (!ReadXmlFile(path, bytes, doc.parseError)) {
            // A file that cannot be read also empties the document, so old content is not mistaken
            // for the new.
            doc.Clear();
            return S_FALSE;
        }
        if (!Parse(bytes, ToUtf8(path.data(), path.size()), nullptr))
            return S_FALSE;
        doc.url = path;
        if (ok)
            *ok = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT loadXML(BSTR xml, VARIANT_BOOL* ok) override
    {
        if (ok)
            *ok = VARIANT_FALSE;
        Doc().url.clear();
        // The encoding is stated because the bytes were just made by ToUtf8, whatever the XML
        // declaration in the text says. load passes null instead, as the encoding of a file's
        // bytes is not known there.
        if (!Parse(ToUtf8(xml), std::string(), "UTF-8"))
            return S_FALSE;
        if (ok)
            *ok = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT save(VARIANT destination) override
    {
        if (destination.vt != VT_BSTR)
            return E_INVALIDARG;
        std::wstring path = platform::ToWString(destination.bstrVal);
        if (path.empty() || IsNetworkAddress(path))
            return E_INVALIDARG;
        std::string file = PathText(path);
        std::string text = Serialize(node_, false);
        // Written beside the target and renamed over it, so a failure leaves the old file.
        std::string temporary = file + ".tmp" + std::to_string(::getpid());
        {
            // The inner block closes the stream before the rename. The process id in the temporary
            // name keeps two processes that save the same file from writing to one temporary file.
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (!out)
                return E_ACCESSDENIED;
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            // Buffered data is pushed out first, so that an error such as a full disk shows in the
            // stream state tested next.
            out.flush();
            if (!out) {
                out.close();
                std::remove(temporary.c_str());
                return STG_E_WRITEFAULT;
            }
        }
        // The temporary file is in the same directory, so this is a rename within one file system,
        // which replaces the old file in a single step.
        if (std::rename(temporary.c_str(), file.c_str()) != 0) {
            std::remove(temporary.c_str());
            return E_ACCESSDENIED;
        }
        return S_OK;
    }

    HRESULT get_namespaces(IXMLDOMSchemaCollection** namespaces) override
    {
        return CreateNamespaceList(Doc().namespacesUsed, namespaces);
    }
    HRESULT get_schemas(VARIANT* schemas) override
    {
        if (!schemas)
            return E_POINTER;
        VariantInit(schemas);
        if (!Doc().schemas) {
            schemas->vt = VT_NULL;
            return S_FALSE;
        }
        schemas->vt = VT_UNKNOWN;
        schemas->punkVal = Doc().schemas;
        // The variant carries its own reference, which the caller gives up with VariantClear.
        schemas->punkVal->AddRef();
        return S_OK;
    }
    HRESULT putref_schemas(VARIANT schemas) override
    {
        // Stays null for an empty or null variant, and that removes the document's collection.
        IXMLDOMSchemaCollection* collection = nullptr;
        if ((schemas.vt == VT_UNKNOWN || schemas.vt == VT_DISPATCH) && schemas.punkVal) {
            if (FAILED(schemas.punkVal->QueryInterface(&collection)))
                return E_INVALIDARG;
        } else if (schemas.vt != VT_EMPTY && schemas.vt != VT_NULL && schemas.vt != VT_UNKNOWN &&
                   schemas.vt != VT_DISPATCH) {
            return E_INVALIDARG;
        }
        // The new collection already has its reference from QueryInterface, so setting the same
        // collection again does not destroy it here.
        if (Doc().schemas)
            Doc().schemas->Release();
        Doc().schemas = collection;
        return S_OK;
    }
    HRESULT validate(IXMLDOMParseError** error) override
    {
        // The outcome goes to a local record: validating on request leaves the document's
        // parseError and its content as they are, unlike the validation in Parse.
        ParseErrorInfo info;
        bool valid = ValidateDocument(Doc(), Doc().schemas, info);
        if (error)
            *error = new ParseError(info);
        return valid ? S_OK : S_FALSE;
    }
    HRESULT setProperty(BSTR name, VARIANT value) override
    {
        std::wstring property = platform::ToWString(name);
        if (property == L"SelectionNamespaces") {
            if (value.vt != VT_BSTR)
                return E_INVALIDARG;
            std::wstring text = platform::ToWString(value.bstrVal);
            // Parsed into a local, so a malformed string fails without disturbing the bindings in
            // force.
            std::vector<std::pair<std::string, std::string>> bindings;
            if (!ParseDeclarations(text, bindings))
                return E_FAIL;
            // The text is kept as given, because getProperty returns it and not a rebuilt form of
            // the bindings.
            Doc().selectionNamespacesText = text;
            Doc().selectionNamespaces = std::move(bindings);
            Doc().hasSelectionNamespaces = !Doc().selectionNamespaces.empty();
            // Rises with each accepted change of a selection property; a refused value returns
            // before it.
            ++Doc().selectionVersion;
            return S_OK;
        }
        if (property == L"SelectionLanguage") {
            if (value.vt != VT_BSTR)
                return E_INVALIDARG;
            std::wstring text = platform::ToWString(value.bstrVal);
            // The names are compared exactly, including case, and another language leaves the
            // current one in place.
            if (text != L"XPath" && text != L"XSLPattern")
                return E_FAIL;
            Doc().xpathLanguage = text == L"XPath";
            ++Doc().selectionVersion;
            return S_OK;
        }
        return E_FAIL;
    }
    HRESULT getProperty(BSTR name, VARIANT* value) override
    {
        if (!value)
            return E_POINTER;
        VariantInit(value);
        std::wstring property = platform::ToWString(name);
        if (property == L"SelectionNamespaces") {
            value->vt = VT_BSTR;
            value->bstrVal = SysAllocStringLen(Doc().selectionNamespacesText.data(),
                                               static_cast<UINT>(Doc().selectionNamespacesText.size()));
            return S_OK;
        }
        if (property == L"SelectionLanguage") {
            value->vt = VT_BSTR;
            value->bstrVal = SysAllocString(Doc().xpathLanguage ? L"XPath" : L"XSLPattern");
            return S_OK;
        }
        return E_FAIL;
    }

protected:
    bool More(REFIID iid, void** out) override
    {
        return AnswerAs(iid, out, {__uuidof(IXMLDOMDocument), __uuidof(IXMLDOMDocument2)});
    }

private:
    Document& Doc() { return *node_->doc; }

    // Makes a detached node of the type with its value set, for the create methods that take data.
    Node* Data(DOMNodeType type, BSTR data)
    {
        Doc().MaybeCollect();
        Node* n = Doc().NewNode(type);
        n->value = ToUtf8(data);
        return n;
    }

    static HRESULT GetFlag(bool flag, VARIANT_BOOL* out)
    {
        if (!out)
            return E_POINTER;
        *out = flag ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    static HRESULT PutFlag(bool& flag, VARIANT_BOOL value)
    {
        // Any nonzero value counts as true, so a caller passing 1 gets the same as one passing
        // VARIANT_TRUE, which is -1.
        flag = value != VARIANT_FALSE;
        return S_OK;
    }

    // The common part of load and loadXML: parse, then validate if asked to and if schemas are
    // set. The error record of the document receives the outcome of both steps.
    bool Parse(const std::string& bytes, const std::string& url, const char* encoding)
    {
        Document& doc = Doc();
        if (!ParseDocument(doc, bytes, url, encoding, doc.parseError))
            return false;
        if (doc.validateOnParse && doc.schemas && !ValidateDocument(doc, doc.schemas, doc.parseError)) {
            doc.parseError.url = ToWide(url);
            // A document that is well formed but not valid is thrown away, so the caller finds it
            // empty after the failure.
            doc.Clear();
            return false;
        }
        return true;
    }

    // "xmlns:p='uri' xmlns:q=\"uri\" ..."; a default declaration "xmlns='uri'" is kept too.
    static bool ParseDeclarations(const std::wstring& text, std::vector<std::pair<std::string, std::string>>& out)
    {
        // The position moves through the text once. For "xmlns:p='u'" the prefix is read at 6, the
        // equals sign at 7, the quote at 8; the URI "u" ends at 10, and the position 11 is the end
        // of the text. Empty or blank text is accepted and gives no bindings.
        std::size_t i = 0;
        auto blank = [&] {
            while (i < text.size() && (text[i] == L' ' || text[i] == L'\t' || text[i] == L'\r' || text[i] == L'\n'))
                ++i;
        };
        blank();
        while (i < text.size()) {
            if (text.compare(i, 5, L"xmlns") != 0)
                return false;
            i += 5;
            std::wstring prefix;
            if (i < text.size() && text[i] == L':') {
                ++i;
                std::size_t start = i;
                // Other characters, such as a line break, end up in the prefix and make the name
                // check below fail.
                while (i < text.size() && text[i] != L'=' && text[i] != L' ' && text[i] != L'\t')
                    ++i;
                prefix = text.substr(start, i - start);
                // IsValidName allows a qualified name with one colon, but a prefix may have none,
                // so the colon is tested separately.
                if (prefix.empty() || !IsValidName(ToUtf8(prefix.data(), prefix.size())) ||
                    prefix.find(L':') != std::wstring::npos)
                    return false;
            }
            blank();
            if (i >= text.size() || text[i] != L'=')
                return false;
            ++i;
            blank();
            if (i >= text.size() || (text[i] != L'\'' && text[i] != L'"'))
                return false;
            // Only the same kind of quote ends the URI, so the other kind may occur inside it.
            wchar_t quote = text[i++];
            std::size_t end = text.find(quote, i);
            if (end == std::wstring::npos)
                return false;
            out.emplace_back(ToUtf8(prefix.data(), prefix.size()), ToUtf8(text.data() + i, end - i));
            i = end + 1;
            // Declarations need a blank between them: "xmlns:p='a'xmlns:q='b'" is refused.
            if (i < text.size() && text[i] != L' ' && text[i] != L'\t' && text[i] != L'\r' && text[i] != L'\n')
                return false;
            blank();
        }
        return true;
    }
};

template <class Itf> HRESULT NodeBase<Itf>::cloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone)
{
    if (!clone)
        return E_POINTER;
    node_->doc->MaybeCollect();
    *clone = nullptr;
    // Nodes other than documents are copied within their own document. A document needs a new
    // Document behind it, so it takes the longer way below.
    if (node_->type != NODE_DOCUMENT)
        return Out(CopyNode(node_, *node_->doc, deep != VARIANT_FALSE), clone);
    CComPtr<IXMLDOMDocument2> copy;
    HRESULT hr = CreateDOMDocument(&copy);
    if (FAILED(hr))
        return hr;
    Node* target = NodeOf(copy);
    Document& from = *node_->doc;
    Document& to = *target->doc;
    // The copy behaves like the original when it is loaded or queried, so the flags and the
    // selection settings go along, even when the clone is not deep.
    to.async = from.async;
    to.validateOnParse = from.validateOnParse;
    to.resolveExternals = from.resolveExternals;
    to.preserveWhiteSpace = from.preserveWhiteSpace;
    to.xpathLanguage = from.xpathLanguage;
    to.hasSelectionNamespaces = from.hasSelectionNamespaces;
    to.selectionNamespaces = from.selectionNamespaces;
    to.selectionNamespacesText = from.selectionNamespacesText;
    // Each copy is appended at the end, which keeps the order. The checks of Insert are not
    // repeated, and a shallow clone stays without children.
    if (deep != VARIANT_FALSE)
        for (Node* c = node_->first; c; c = c->next)
            InsertBefore(target, CopyNode(c, to, true), nullptr);
    to.namespacesUsed = from.namespacesUsed;
    *clone = copy.Detach();
    return S_OK;
}

} // namespace

HRESULT WrapNode(Node* node, IXMLDOMNode** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!node)
        return S_FALSE;
    // While a node has an object, that same object is returned with one more reference, so a
    // caller who reaches a node by two ways gets equal pointers.
    if (node->wrapper) {
        node->wrapper->AddRef();
        *out = node->wrapper;
        return S_OK;
    }
    // The constructor stores the new object in the node, and its count starts at 1, which is the
    // reference handed to the caller.
    IXMLDOMNode* made = nullptr;
    switch (node->type) {
    case NODE_ELEMENT:
        made = new ElementObject(node);
        break;
    case NODE_ATTRIBUTE:
        made = new AttributeObject(node);
        break;
    case NODE_TEXT:
        made = new TextObject(node);
        break;
    case NODE_CDATA_SECTION:
        made = new CDATAObject(node);
        break;
    case NODE_COMMENT:
        made = new CommentObject(node);
        break;
    case NODE_PROCESSING_INSTRUCTION:
        made = new PIObject(node);
        break;
    case NODE_DOCUMENT:
        made = new DocumentObject(node);
        break;
    case NODE_DOCUMENT_FRAGMENT:
        made = new FragmentObject(node);
        break;
    // Types without a class here, such as entities or document types, cannot be given out.
    default:
        return E_UNEXPECTED;
    }
    *out = made;
    return S_OK;
}

Node* NodeOf(IUnknown* object)
{
    if (!object)
        return nullptr;
    // The interface is released on return, so the node pointer is good only while the caller's
    // object keeps the document alive. An object of another implementation fails the query and
    // gives null, which callers report as E_INVALIDARG.
    CComPtr<INodeAccess> access;
    if (FAILED(object->QueryInterface(&access)) || !access)
        return nullptr;
    return access->GetNode();
}

bool ReadXmlFile(const std::wstring& path, std::string& bytes, ParseErrorInfo& error)
{
    // Resets what an earlier load left, then records the path, so that an error names the file it
    // is about.
    error = ParseErrorInfo();
    error.url = path;
    if (IsNetworkAddress(path)) {
        error.code = kNetworkRefused;
        error.reason = L"Network addresses are not loaded.";
        return false;
    }
    // Opened in binary mode so the parser sees the bytes unchanged, line ends included.
    std::ifstream in(PathText(path), std::ios::binary);
    if (path.empty() || !in) {
        error.code = kFileNotFound;
        error.reason = L"The system cannot locate the object specified.";
        return false;
    }
    std::ostringstream content;
    // An empty file reads as an empty string and still returns true; it is then up to the parser
    // to judge it.
    content << in.rdbuf();
    bytes = content.str();
    return true;
}

} // namespace detail

HRESULT CreateDOMDocument(IXMLDOMDocument2** document)
{
    if (!document)
        return E_POINTER;
    *document = nullptr;
    if (g_creationFails)
        return E_OUTOFMEMORY;
    auto* doc = new detail::Document();
    CComPtr<IXMLDOMNode> root;
    HRESULT hr = detail::WrapNode(doc->root, &root);
    // The count goes from 1 at creation to 2 when the wrapping object takes its reference, and
    // back to 1 here. If wrapping failed, this call gives up the last reference and the document
    // goes away.
    doc->Release(); // the document object holds it now
    if (FAILED(hr))
        return hr;
    // Adds the caller's reference before the local pointer drops its own, so the object is never
    // without one.
    return root->QueryInterface(document);
}

HRESULT CreateSchemaCache(IXMLDOMSchemaCollection** cache)
{
    if (!cache)
        return E_POINTER;
    *cache = nullptr;
    if (g_creationFails)
        return E_OUTOFMEMORY;
    return detail::CreateSchemaCollection(cache);
}

HRESULT CreateXmlObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Both kinds of object meet in this pointer, so the requested interface is queried once at the
    // end. Assigning to it adds a reference that outlives the inner block.
    CComPtr<IUnknown> made;
    if (clsid == CLSID_DOMDocument30) {
        CComPtr<IXMLDOMDocument2> doc;
        HRESULT hr = CreateDOMDocument(&doc);
        if (FAILED(hr))
            return hr;
        made = doc.p;
    } else if (clsid == CLSID_XMLSchemaCache30) {
        CComPtr<IXMLDOMSchemaCollection> cache;
        HRESULT hr = CreateSchemaCache(&cache);
        if (FAILED(hr))
            return hr;
        made = cache.p;
    } else {
        return REGDB_E_CLASSNOTREG;
    }
    // If the object lacks the interface, the error is returned and the new object is destroyed
    // with the local pointer.
    return made->QueryInterface(iid, object);
}

HRESULT GetIndentedXml(IXMLDOMNode* node, BSTR* xml)
{
    if (!xml)
        return E_POINTER;
    *xml = nullptr;
    // The same text as get_xml gives, but with the serializer's indenting switched on. A null node
    // or one of another implementation is refused, and the result stays null.
    detail::Node* n = detail::NodeOf(node);
    if (!n)
        return E_INVALIDARG;
    *xml = detail::ToBstr(detail::Serialize(n, true));
    return S_OK;
}

} // namespace platform::xml
