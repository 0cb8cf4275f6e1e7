// The node tree behind the document object model. The document owns its nodes. A removed node
// is only unlinked; the document frees it at a later collection once nothing reaches it: neither
// the document's tree nor a node object, node list or attribute map of a caller that holds a node
// of the removed subtree. A document is used by one thread at a time.
#pragma once

#include "platform/xml/XmlDom.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::xml::detail {

struct Document;
struct NameIndex; // the selection's index of a tree's names (XmlSelection.cpp)

inline constexpr std::string_view kXmlnsUri = "http://www.w3.org/2000/xmlns/";

// The 32-bit FNV-1a hash of a name, which a name test compares before the name itself.
constexpr std::uint32_t NameHash(std::string_view name)
{
    std::uint32_t hash = 2166136261u;
    for (char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

// What a walk over the tree and a name test read fills the node's first cache line, so that a
// walk touches one line per node that does not match.
struct alignas(64) Node {
    DOMNodeType type = NODE_INVALID;
    std::uint32_t colon = npos;
    Node* first = nullptr;
    Node* next = nullptr;
    Node* parent = nullptr;      // the owner element for an attribute
    std::vector<Node*> attrs;    // in stored order, namespace declarations included
    std::uint32_t nameHash = 0;  // NameHash of name
    std::uint32_t localHash = 0; // NameHash of Local()
    std::string name;            // qualified name as written (elements, attributes, PI targets)
    std::string uri;             // namespace URI of an element or attribute, fixed when it is made
    std::string value;           // attribute value, character data or PI data
    std::uint32_t order = 0;     // position in document order, valid while the tree is unchanged
    int line = 0;
    Node* last = nullptr;
    Node* prev = nullptr;
    Document* doc = nullptr;
    IXMLDOMNode* wrapper = nullptr; // the node's COM object while one exists (not counted)
    std::uint32_t holds = 0;        // node lists and attribute maps that point at the node
    bool marked = false;            // reached, during a collection

    static constexpr std::uint32_t npos = 0xFFFFFFFFu;

    // Sets the name with its colon position and hashes; the only way a name is set.
    void SetName(std::string qualified);
    std::string_view Local() const
    {
        return colon == npos ? std::string_view(name) : std::string_view(name).substr(colon + 1);
    }
    std::string_view Prefix() const
    {
        return colon == npos ? std::string_view() : std::string_view(name).substr(0, colon);
    }
    bool IsNamespaceDeclaration() const { return type == NODE_ATTRIBUTE && (name == "xmlns" || Prefix() == "xmlns"); }
    bool IsElement() const { return type == NODE_ELEMENT; }
};

// The memory of a document's nodes: blocks of slots, handed out one after another, so that nodes
// made one after another (a document as it is parsed: in document order) lie one after another
// in memory and a walk over a subtree reads adjacent memory. A freed slot is used again, the
// lowest address first; a block that no node uses any more is let go at the next Tidy.
class NodeStore {
public:
    NodeStore() = default;
    NodeStore(const NodeStore&) = delete;
    NodeStore& operator=(const NodeStore&) = delete;
    // Releases the blocks; the nodes in them must have been destroyed.
    ~NodeStore();

    // A new node in the next free slot.
    Node* Make();
    // Destroys the node and frees its slot.
    void Free(Node* node);
    // Lets go of the blocks without nodes and orders the free slots by address; after freeing many.
    void Tidy();

private:
    struct Block {
        Node* slots;
        std::uint32_t size;
        std::uint32_t used; // slots handed out from the start (never more than size)
        std::uint32_t live; // nodes in it now
    };
    Block* BlockOf(const Node* node);

    std::vector<Block> blocks_; // by address
    std::size_t slots_ = 0;     // the slots of all blocks
    Block* current_ = nullptr;  // the block slots are handed out from when none is free
    std::vector<Node*> free_;   // highest address first: the back is taken first
};

// What a failed parse or validation reports.
struct ParseErrorInfo {
    LONG code = 0;
    std::wstring url;
    std::wstring reason;
    std::wstring srcText;
    LONG line = 0;
    LONG linepos = 0;
    LONG filepos = 0;
};

// A document: its nodes, properties and the state of its last load.
struct Document {
    Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    ~Document();

    void AddRef() noexcept { refs.fetch_add(1, std::memory_order_relaxed); }
    void Release() noexcept
    {
        if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    // A new node, not linked. Never collects, so that nodes being put together stay valid.
    Node* NewNode(DOMNodeType type);
    // Detaches every child of the document node (a new load begins).
    void Clear();
    // Frees the nodes that nothing reaches once the nodes made since the last collection
    // outnumber those kept then. Called where the caller holds no node of its own that is
    // neither in the tree nor held by an object.
    void MaybeCollect();
    void Collect();

    std::atomic<long> refs{1};
    std::uint64_t treeVersion = 1;  // changes with every change of the tree's shape
    std::uint64_t orderVersion = 0; // the tree version the nodes' order numbers belong to
    NodeStore store;
    std::vector<Node*> nodes; // every node not yet freed, in store
    std::size_t collectAt = kMinimumCollection;
    static constexpr std::size_t kMinimumCollection = 1024;
    Node* root = nullptr; // the document node

    bool async = true;
    bool validateOnParse = true;
    bool resolveExternals = false;
    bool preserveWhiteSpace = false;
    bool xpathLanguage = false;
    bool hasSelectionNamespaces = false;
    std::wstring selectionNamespacesText;
    std::vector<std::pair<std::string, std::string>> selectionNamespaces;
    unsigned selectionVersion = 0;              // changes with every change of the selection settings
    IXMLDOMSchemaCollection* schemas = nullptr; // counted
    ParseErrorInfo parseError;
    std::wstring url;
    std::vector<std::string> namespacesUsed;
    std::shared_ptr<NameIndex> names; // made by the selection, for large trees that it searches by name
};

// Text conversions at the boundary: the tree holds UTF-8.
std::string ToUtf8(const wchar_t* text, std::size_t length);
inline std::string ToUtf8(BSTR text)
{
    return ToUtf8(text, SysStringLen(text));
}
std::wstring ToWide(std::string_view utf8);
BSTR ToBstr(std::string_view utf8);

// Parses a text into the document (which is cleared first). encoding forces the character set
// (null: detected from the text). Never loads external entities, DTDs or network resources.
bool ParseDocument(Document& doc, const std::string& bytes, const std::string& url, const char* encoding,
                   ParseErrorInfo& error);

// Serialises a node; indent puts elements on lines of their own.
std::string Serialize(const Node* node, bool indent);
// The concatenated character data below a node (its value for attributes and character data).
std::string TextOf(const Node* node);
void AppendText(const Node* node, std::string& out);

// Tree operations; the caller has checked that the operation is allowed.
void Unlink(Node* child);
void InsertBefore(Node* parent, Node* child, Node* reference);
// A copy of the node (and of its subtree when deep) in the target document, not linked.
Node* CopyNode(const Node* node, Document& target, bool deep);
bool IsAncestorOrSelf(const Node* ancestor, const Node* node);
// The node after n in document order inside top (n lies below top), going down into n's
// children when enter is true; null after the last. Walks a subtree without recursion.
template <class N> N* NextBelow(N* n, const Node* top, bool enter)
{
    if (enter && n->first)
        return n->first;
    while (!n->next) {
        n = n->parent;
        if (!n || n == top)
            return nullptr;
    }
    return n->next;
}

// The namespace URI that a prefix ("" for the default namespace) has at an element, from the
// declarations of the element and its ancestors; found is false when nothing declares it.
std::string LookupNamespace(const Node* element, std::string_view prefix, bool* found);
Node* FindAttribute(const Node* element, std::string_view qualifiedName);
// Sets or adds an attribute by qualified name; a prefixed name takes the namespace in scope.
Node* SetAttribute(Node* element, std::string_view qualifiedName, std::string value);

// Document order: true when a comes before b.
bool DocumentOrderLess(const Node* a, const Node* b);

// Adds the namespace URIs that an element and its attributes use to the document's list of the
// URIs it uses, in order of first use; a load notes each element in document order.
void NoteNamespaces(Document& doc, const Node* element);

} // namespace platform::xml::detail
