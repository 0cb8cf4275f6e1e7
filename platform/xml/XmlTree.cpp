#include "platform/xml/XmlTree.h"

#include "platform/com/Text.h"

#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>

// A freed slot is poisoned under AddressSanitizer, so that a read of a freed node is caught as a
// read of freed memory would be.
#if defined(__SANITIZE_ADDRESS__)
#define XML_NODE_STORE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XML_NODE_STORE_ASAN 1
#endif
#endif
#ifdef XML_NODE_STORE_ASAN
#include <sanitizer/asan_interface.h>
#define XML_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define XML_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define XML_POISON(address, size) ((void)(address), (void)(size))
#define XML_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace platform::xml::detail {

void Node::SetName(std::string qualified)
{
    name = std::move(qualified);
    auto pos = name.find(':');
    colon = pos == std::string::npos ? npos : static_cast<std::uint32_t>(pos);
    nameHash = NameHash(name);
    localHash = colon == npos ? nameHash : NameHash(Local());
}

Document::Document()
{
    root = NewNode(NODE_DOCUMENT);
    root->SetName("#document");
}

namespace {
void ReleaseBlock(Node* slots, std::uint32_t size)
{
    XML_UNPOISON(slots, sizeof(Node) * size);
    (void)size;
    ::operator delete(slots, std::align_val_t(alignof(Node)));
}
} // namespace

NodeStore::~NodeStore()
{
    for (const Block& block : blocks_)
        ReleaseBlock(block.slots, block.size);
}

Node* NodeStore::Make()
{
    Node* slot = nullptr;
    Block* block = nullptr;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
        block = BlockOf(slot);
    } else {
        if (!current_ || current_->used == current_->size) {
            // Blocks grow by a quarter of the slots there are, so that a document holds few slots
            // it does not use, and a small document stays small.
            constexpr std::size_t kSmallest = 4;
            constexpr std::size_t kLargest = 256;
            const auto size = static_cast<std::uint32_t>(std::clamp(slots_ / 4, kSmallest, kLargest));
            Block made{static_cast<Node*>(::operator new(sizeof(Node) * size, std::align_val_t(alignof(Node)))), size,
                       0, 0};
            XML_POISON(made.slots, sizeof(Node) * size);
            const auto at = std::upper_bound(blocks_.begin(), blocks_.end(), made.slots,
                                             [](const Node* slots, const Block& b) { return slots < b.slots; });
            current_ = &*blocks_.insert(at, made);
            slots_ += size;
        }
        block = current_;
        slot = current_->slots + current_->used++;
    }
    XML_UNPOISON(slot, sizeof(Node));
    Node* node = new (slot) Node();
    ++block->live;
    return node;
}

NodeStore::Block* NodeStore::BlockOf(const Node* node)
{
    auto at = std::upper_bound(blocks_.begin(), blocks_.end(), node,
                               [](const Node* n, const Block& b) { return n < b.slots; });
    return &*(at - 1);
}

void NodeStore::Free(Node* node)
{
    Block* block = BlockOf(node);
    node->~Node();
    XML_POISON(node, sizeof(Node));
    --block->live;
    free_.push_back(node);
}

void NodeStore::Tidy()
{
    const Node* currentSlots = current_ ? current_->slots : nullptr;
    auto empty = [](const Block& b) { return b.live == 0; };
    if (std::any_of(blocks_.begin(), blocks_.end(), empty)) {
        free_.erase(std::remove_if(free_.begin(), free_.end(), [this](const Node* n) { return BlockOf(n)->live == 0; }),
                    free_.end());
        for (const Block& block : blocks_)
            if (block.live == 0) {
                ReleaseBlock(block.slots, block.size);
                slots_ -= block.size;
            }
        blocks_.erase(std::remove_if(blocks_.begin(), blocks_.end(), empty), blocks_.end());
    }
    current_ = nullptr;
    for (Block& block : blocks_)
        if (block.slots == currentSlots)
            current_ = &block;
    std::sort(free_.begin(), free_.end(), std::greater<Node*>());
}

Document::~Document()
{
    for (Node* n : nodes)
        n->~Node();
    if (schemas)
        schemas->Release();
}

Node* Document::NewNode(DOMNodeType type)
{
    nodes.push_back(nullptr);
    Node* node = nullptr;
    try {
        node = store.Make();
    } catch (...) {
        nodes.pop_back();
        throw;
    }
    nodes.back() = node;
    node->type = type;
    node->doc = this;
    return node;
}

void Document::MaybeCollect()
{
    if (nodes.size() >= collectAt)
        Collect();
}

namespace {
// Marks a whole tree, from its top, without recursion.
void MarkTree(Node* top)
{
    std::vector<Node*> stack{top};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        n->marked = true;
        for (Node* a : n->attrs)
            a->marked = true;
        for (Node* c = n->first; c; c = c->next)
            stack.push_back(c);
    }
}
} // namespace

void Document::Collect()
{
    for (Node* n : nodes)
        n->marked = false;
    MarkTree(root);
    // A held node keeps the whole tree it hangs in: its holder may walk to every node of it.
    // A tree is marked whole or not at all, so a marked node ends the walk up.
    for (Node* n : nodes) {
        if (n->marked || (!n->wrapper && n->holds == 0))
            continue;
        Node* top = n;
        while (top->parent && !top->parent->marked)
            top = top->parent;
        if (!top->parent)
            MarkTree(top);
    }
    std::size_t kept = 0;
    for (Node* n : nodes) {
        if (n->marked)
            nodes[kept++] = n;
        else
            store.Free(n);
    }
    nodes.resize(kept);
    store.Tidy();
    collectAt = std::max(kMinimumCollection, 2 * kept);
}

void Document::Clear()
{
    while (root->first)
        Unlink(root->first);
    namespacesUsed.clear();
}

std::string ToUtf8(const wchar_t* text, std::size_t length)
{
    if (!text)
        return std::string();
    // An ASCII text is its own UTF-8.
    if (std::all_of(text, text + length, [](wchar_t c) { return c >= 0 && c < 0x80; }))
        return std::string(text, text + length);
    return platform::ToUtf8(text, length);
}

std::wstring ToWide(std::string_view utf8)
{
    return platform::FromUtf8(utf8.data(), utf8.size());
}

BSTR ToBstr(std::string_view utf8)
{
    // Most texts of a document are ASCII throughout: those are widened straight into the string,
    // gathering the bytes' bits on the way to see whether the text was ASCII after all.
    BSTR text = SysAllocStringLen(nullptr, static_cast<UINT>(utf8.size()));
    if (!text)
        return nullptr;
    unsigned bits = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        bits |= c;
        text[i] = static_cast<wchar_t>(c);
    }
    if (bits < 0x80)
        return text;
    SysFreeString(text);
    std::wstring wide = ToWide(utf8);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// ---------------------------------------------------------------------------------------------
// Parsing

namespace {

xmlParserInputPtr RefuseExternalEntity(const char*, const char*, xmlParserCtxtPtr)
{
    return nullptr; // no external entity, DTD or network resource is ever read
}

struct ErrorCollector {
    bool have = false;
    int code = 0;
    int line = 0;
    int column = 0;
    std::string message;
};

void OnStructuredError(void* data, xmlErrorPtr error)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(data);
    auto* collector = ctxt ? static_cast<ErrorCollector*>(ctxt->_private) : nullptr;
    if (!collector || !error || collector->have || error->level < XML_ERR_ERROR)
        return;
    collector->have = true;
    collector->code = error->code;
    collector->line = error->line;
    collector->column = error->int2;
    collector->message = error->message ? error->message : "";
    while (!collector->message.empty() && (collector->message.back() == '\n' || collector->message.back() == '\r'))
        collector->message.pop_back();
}

bool IsBlank(const char* text)
{
    for (; text && *text; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n')
            return false;
    return true;
}

std::string QualifiedName(const xmlChar* name, xmlNsPtr ns)
{
    std::string result;
    if (ns && ns->prefix) {
        result = reinterpret_cast<const char*>(ns->prefix);
        result += ':';
    }
    result += reinterpret_cast<const char*>(name);
    return result;
}

// Converts libxml2's tree into ours, expanding internal entities within a budget so that
// nested entity definitions cannot blow the document up.
class Converter {
public:
    Converter(Document& doc, xmlDocPtr source, bool preserve, std::size_t budget)
        : doc_(doc), source_(source), preserve_(preserve), budget_(budget)
    {
    }

    bool overflow = false;

    void Children(xmlNodePtr child, Node* parent, int depth)
    {
        for (; child && !overflow; child = child->next)
            One(child, parent, depth);
    }

private:
    bool Spend(std::size_t amount)
    {
        if (amount + 1 > budget_) {
            overflow = true;
            return false;
        }
        budget_ -= amount + 1;
        return true;
    }

    void AttributeValue(xmlNodePtr child, std::string& out, int depth)
    {
        for (; child && !overflow; child = child->next) {
            if (child->type == XML_TEXT_NODE && child->content) {
                std::size_t n = xmlStrlen(child->content);
                if (!Spend(n))
                    return;
                out.append(reinterpret_cast<const char*>(child->content), n);
            } else if (child->type == XML_ENTITY_REF_NODE) {
                Entity(child, nullptr, &out, depth);
            }
        }
    }

    void Entity(xmlNodePtr ref, Node* parent, std::string* attributeText, int depth)
    {
        xmlEntityPtr entity = xmlGetDocEntity(source_, ref->name);
        if (!entity || entity->etype != XML_INTERNAL_GENERAL_ENTITY || depth > 40)
            return; // external or unknown entities stay unresolved
        if (attributeText) {
            if (entity->children)
                AttributeValue(entity->children, *attributeText, depth + 1);
            else if (entity->content && Spend(xmlStrlen(entity->content)))
                attributeText->append(reinterpret_cast<const char*>(entity->content));
            return;
        }
        if (entity->children)
            Children(entity->children, parent, depth + 1);
        else if (entity->content && Spend(xmlStrlen(entity->content)))
            Append(parent, NODE_TEXT, reinterpret_cast<const char*>(entity->content), 0);
    }

    // Entity expansion can leave a text that is empty, or white space only; judged once its
    // parts are merged, such a text is no node, as it would be without the entity.
    void DropEmptyTexts(Node* element)
    {
        for (Node* child = element->first; child;) {
            Node* next = child->next;
            if (child->type == NODE_TEXT && (child->value.empty() || (!preserve_ && IsBlank(child->value.c_str()))))
                Unlink(child);
            child = next;
        }
    }

    Node* Append(Node* parent, DOMNodeType type, const char* value, int line)
    {
        // Entity expansion may put text next to text: keep it one node, as it reads.
        if (type == NODE_TEXT && parent->last && parent->last->type == NODE_TEXT) {
            parent->last->value += value ? value : "";
            return parent->last;
        }
        Node* node = doc_.NewNode(type);
        if (value)
            node->value = value;
        node->line = line;
        InsertBefore(parent, node, nullptr);
        return node;
    }

    void One(xmlNodePtr x, Node* parent, int depth)
    {
        switch (x->type) {
        case XML_ELEMENT_NODE: {
            if (!Spend(16))
                return;
            Node* element = doc_.NewNode(NODE_ELEMENT);
            element->SetName(QualifiedName(x->name, x->ns));
            if (x->ns && x->ns->href)
                element->uri = reinterpret_cast<const char*>(x->ns->href);
            element->line = static_cast<int>(xmlGetLineNo(x));
            std::size_t attributes = 0;
            for (xmlNsPtr ns = x->nsDef; ns; ns = ns->next)
                ++attributes;
            for (xmlAttrPtr a = x->properties; a; a = a->next)
                ++attributes;
            element->attrs.reserve(attributes);
            for (xmlNsPtr ns = x->nsDef; ns; ns = ns->next) {
                Node* attr = doc_.NewNode(NODE_ATTRIBUTE);
                attr->SetName(ns->prefix ? "xmlns:" + std::string(reinterpret_cast<const char*>(ns->prefix))
                                         : std::string("xmlns"));
                attr->uri = kXmlnsUri;
                if (ns->href)
                    attr->value = reinterpret_cast<const char*>(ns->href);
                attr->parent = element;
                element->attrs.push_back(attr);
            }
            for (xmlAttrPtr a = x->properties; a && !overflow; a = a->next) {
                Node* attr = doc_.NewNode(NODE_ATTRIBUTE);
                attr->SetName(QualifiedName(a->name, a->ns));
                if (a->ns && a->ns->href)
                    attr->uri = reinterpret_cast<const char*>(a->ns->href);
                AttributeValue(a->children, attr->value, depth);
                attr->parent = element;
                element->attrs.push_back(attr);
            }
            NoteNamespaces(doc_, element);
            InsertBefore(parent, element, nullptr);
            Children(x->children, element, depth);
            DropEmptyTexts(element);
            break;
        }
        case XML_TEXT_NODE: {
            // White space is judged when the element's texts are complete (DropEmptyTexts).
            const char* text = reinterpret_cast<const char*>(x->content);
            if (!Spend(text ? std::strlen(text) : 0))
                return;
            Append(parent, NODE_TEXT, text, static_cast<int>(x->line));
            break;
        }
        case XML_CDATA_SECTION_NODE: {
            const char* text = reinterpret_cast<const char*>(x->content);
            if (Spend(text ? std::strlen(text) : 0))
                Append(parent, NODE_CDATA_SECTION, text, static_cast<int>(x->line));
            break;
        }
        case XML_COMMENT_NODE: {
            const char* text = reinterpret_cast<const char*>(x->content);
            if (Spend(text ? std::strlen(text) : 0))
                Append(parent, NODE_COMMENT, text, static_cast<int>(x->line));
            break;
        }
        case XML_PI_NODE: {
            const char* text = reinterpret_cast<const char*>(x->content);
            if (!Spend(text ? std::strlen(text) : 0))
                return;
            Node* pi = Append(parent, NODE_PROCESSING_INSTRUCTION, text, static_cast<int>(x->line));
            pi->SetName(reinterpret_cast<const char*>(x->name));
            break;
        }
        case XML_ENTITY_REF_NODE:
            Entity(x, parent, nullptr, depth);
            break;
        default:
            break; // document type, DTD declarations, XInclude markers
        }
    }

    Document& doc_;
    xmlDocPtr source_;
    bool preserve_;
    std::size_t budget_;
};

// Character offset (from 1) of a line and column in the text.
LONG CharacterOffset(const std::string& bytes, int line, int column)
{
    LONG chars = 0;
    int currentLine = 1;
    std::size_t i = 0;
    for (; i < bytes.size() && currentLine < line; ++i) {
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80)
            ++chars;
        if (bytes[i] == '\n')
            ++currentLine;
    }
    for (int c = 1; i < bytes.size() && c < column; ++i) {
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) {
            ++chars;
            ++c;
        }
    }
    return chars + 1;
}

std::string LineText(const std::string& bytes, int line)
{
    std::size_t start = 0;
    for (int current = 1; current < line; ++current) {
        std::size_t pos = bytes.find('\n', start);
        if (pos == std::string::npos)
            return std::string();
        start = pos + 1;
    }
    std::size_t end = bytes.find('\n', start);
    std::string text = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    return text;
}

bool StartsWithDeclaration(const std::string& bytes)
{
    std::size_t i = 0;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        i = 3;
    return bytes.compare(i, 5, "<?xml") == 0 && bytes.size() > i + 5 &&
           (bytes[i + 5] == ' ' || bytes[i + 5] == '\t' || bytes[i + 5] == '\r' || bytes[i + 5] == '\n');
}

} // namespace

bool ParseDocument(Document& doc, const std::string& bytes, const std::string& url, const char* encoding,
                   ParseErrorInfo& error)
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(RefuseExternalEntity);
    });
    doc.Clear();
    doc.MaybeCollect(); // the tree of the last load is garbage now
    error = ParseErrorInfo();
    error.url = ToWide(url);

    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        error.code = E_OUTOFMEMORY;
        error.reason = L"Out of memory.";
        return false;
    }
    ErrorCollector collector;
    ctxt->_private = &collector;
    ctxt->sax->serror = OnStructuredError;
    // No entity substitution, no DTD loading or validation, no network: external entities and
    // DTD references are never resolved, whatever the document asks for. libxml2's tree is only
    // read and then freed, so its short texts may be kept inside their nodes (compact).
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;
    xmlDocPtr source = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()),
                                         url.empty() ? nullptr : url.c_str(), encoding, options);
    // Any error refuses the document: markup expanded from an entity reports its errors without
    // clearing the well-formed flags.
    bool ok = source && ctxt->wellFormed && ctxt->nsWellFormed && !collector.have;
    if (ok) {
        Converter converter(doc, source, doc.preserveWhiteSpace, bytes.size() * 8 + (1u << 20));
        converter.Children(source->children, doc.root, 0);
        bool hasElement = false;
        for (Node* n = doc.root->first; n; n = n->next)
            hasElement |= n->IsElement();
        if (converter.overflow) {
            ok = false;
            collector.have = true;
            collector.code = XML_ERR_ENTITY_LOOP;
            collector.message = "Entity expansion exceeds the size limit";
            collector.line = collector.column = 0;
        } else if (!hasElement) {
            ok = false;
            collector.have = true;
            collector.code = XML_ERR_DOCUMENT_EMPTY;
            collector.message = "XML document must have a top level element.";
        } else if (StartsWithDeclaration(bytes)) {
            Node* pi = doc.NewNode(NODE_PROCESSING_INSTRUCTION);
            pi->SetName("xml");
            pi->value = "version=\"";
            pi->value += source->version ? reinterpret_cast<const char*>(source->version) : "1.0";
            pi->value += '"';
            if (source->standalone == 1)
                pi->value += " standalone=\"yes\"";
            else if (source->standalone == 0)
                pi->value += " standalone=\"no\"";
            InsertBefore(doc.root, pi, doc.root->first);
        }
    }
    if (!ok) {
        if (!collector.have) {
            xmlErrorPtr last = xmlCtxtGetLastError(ctxt);
            collector.code = last ? last->code : XML_ERR_INTERNAL_ERROR;
            collector.line = last ? last->line : 0;
            collector.column = last ? last->int2 : 0;
            collector.message = last && last->message ? last->message : "The document is not well-formed.";
            while (!collector.message.empty() && collector.message.back() == '\n')
                collector.message.pop_back();
        }
        error.code = static_cast<LONG>(0xC00C0000u | (static_cast<unsigned>(collector.code) & 0xFFFFu));
        error.reason = ToWide(collector.message);
        error.line = collector.line;
        error.linepos = collector.column;
        error.filepos = collector.line > 0 ? CharacterOffset(bytes, collector.line, collector.column) : 0;
        error.srcText = collector.line > 0 ? ToWide(LineText(bytes, collector.line)) : std::wstring();
        doc.Clear();
    }
    if (source)
        xmlFreeDoc(source);
    xmlFreeParserCtxt(ctxt);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Serialisation

namespace {

using Scope = std::vector<std::pair<std::string_view, std::string_view>>;

std::string_view InScope(const Scope& scope, std::string_view prefix, bool* found)
{
    for (auto it = scope.rbegin(); it != scope.rend(); ++it)
        if (it->first == prefix) {
            *found = true;
            return it->second;
        }
    *found = false;
    return {};
}

// Characters that XML 1.0 does not allow (control characters but tab, line feed and carriage
// return; U+FFFE and U+FFFF) become U+FFFD, so that what is written always loads again, for
// example a device text holding a control character.
bool IsForbidden(std::string_view s, std::size_t i, std::size_t* length)
{
    const auto c = static_cast<unsigned char>(s[i]);
    *length = 1;
    if (c < 0x20)
        return c != '\t' && c != '\n' && c != '\r';
    if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(s[i + 2]) == 0xBE || static_cast<unsigned char>(s[i + 2]) == 0xBF)) {
        *length = 3;
        return true;
    }
    return false;
}

// How a value is written: character data as it is, text content and attribute values with the
// characters that would end them or that the parser would change written as references.
enum class Escape { None, Text, Attribute };

// The reference a character is written as in the way of escaping, or null for the character
// itself.
const char* Reference(unsigned char c, Escape escape)
{
    if (escape == Escape::None)
        return nullptr;
    switch (c) {
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '&':
        return "&amp;";
    case '"':
        return "&quot;";
    case '\r':
        return "&#13;";
    case '\t':
        return escape == Escape::Attribute ? "&#9;" : nullptr;
    case '\n':
        return escape == Escape::Attribute ? "&#10;" : nullptr;
    default:
        return nullptr;
    }
}

// Appends the value escaped as asked, with the characters XML forbids replaced unless told not to.
void AppendValue(std::string& out, std::string_view s, Escape escape, bool clean = true)
{
    std::size_t done = 0;
    auto replace = [&](std::size_t i, std::string_view with, std::size_t length) {
        out.append(s.data() + done, i - done);
        out.append(with);
        done = i + length;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '<' && c != '>' && c != '&' && c != '"' && c != 0xEF)
            continue;
        std::size_t length = 0;
        if (const char* reference = Reference(c, escape)) {
            replace(i, reference, 1);
        } else if (clean && IsForbidden(s, i, &length)) {
            replace(i, "\xEF\xBF\xBD", length);
            i += length - 1;
        }
    }
    out.append(s.data() + done, s.size() - done);
}

// Writes nodes as text. An element's start tag stays open until its first content, so that an
// element without content is written as <X/>. The indented form starts each element and each
// comment on a line of its own, indented by two spaces per level, and ends the line after it;
// an end tag is indented only when no character data, CDATA or processing instruction came
// since the last element ended.
class Writer {
public:
    explicit Writer(bool indent) : indent_(indent) {}

    std::string Finish() { return std::move(out_); }

    // Writes the node and its subtree, walking it with a stack of its own so that the depth of
    // a tree built through the DOM is not bounded by the thread's stack.
    void Write(const Node* top, Scope& scope)
    {
        struct Open {
            const Node* node;
            const Node* next; // the next child to write
            std::size_t mark; // the scope's size before the node's declarations
        };
        std::vector<Open> open;
        auto enter = [&](const Node* node) {
            switch (node->type) {
            case NODE_ELEMENT: {
                const std::size_t mark = scope.size();
                StartElement(node, scope);
                open.push_back({node, node->first, mark});
                break;
            }
            case NODE_DOCUMENT:
            case NODE_DOCUMENT_FRAGMENT:
                open.push_back({node, node->first, scope.size()});
                break;
            default:
                Leaf(node);
                break;
            }
        };
        enter(top);
        while (!open.empty()) {
            Open& current = open.back();
            if (const Node* child = current.next) {
                current.next = child->next;
                if (current.node->type == NODE_DOCUMENT && child != current.node->first)
                    Raw("\r\n");
                enter(child); // may move the stack: current is not used after this
                continue;
            }
            if (current.node->type == NODE_ELEMENT)
                EndElement();
            scope.resize(current.mark);
            open.pop_back();
        }
    }

private:
    struct Element {
        const std::string* name;
        bool startTagOpen;
    };

    void Indent(std::size_t levels)
    {
        for (std::size_t i = 0; i < levels; ++i)
            out_ += "  ";
    }

    // Ends the open start tag of the innermost element before content; a line ends after it
    // in the indented form when the content is an element or a comment.
    void CloseStartTag(bool newLine)
    {
        if (elements_.empty() || !elements_.back().startTagOpen)
            return;
        out_ += '>';
        if (newLine && indent_)
            out_ += '\n';
        elements_.back().startTagOpen = false;
    }

    // Text written as it is (a processing instruction, the line break between the document's
    // children), up to a null character.
    void Raw(std::string_view text)
    {
        CloseStartTag(false);
        indentEnd_ = false;
        out_.append(text.substr(0, text.find('\0')));
    }

    void Leaf(const Node* node)
    {
        switch (node->type) {
        case NODE_TEXT:
            // Text outside every element is written as it is.
            CloseStartTag(false);
            indentEnd_ = false;
            AppendValue(out_, node->value, elements_.empty() ? Escape::None : Escape::Text);
            break;
        case NODE_CDATA_SECTION:
            CloseStartTag(false);
            indentEnd_ = false;
            out_ += "<![CDATA[";
            AppendValue(out_, node->value, Escape::None);
            out_ += "]]>";
            break;
        case NODE_COMMENT:
            CloseStartTag(true);
            if (indent_)
                Indent(elements_.size());
            indentEnd_ = false;
            out_ += "<!--";
            AppendValue(out_, node->value, Escape::None);
            out_ += "-->";
            if (indent_)
                out_ += '\n';
            break;
        case NODE_PROCESSING_INSTRUCTION: {
            std::string text = "<?" + node->name;
            if (!node->value.empty())
                text += " " + node->value;
            text += "?>";
            Raw(text);
            break;
        }
        default:
            // An attribute on its own writes no text, nor do node kinds that have none.
            break;
        }
    }

    // The start tag with the attributes and the namespace declarations the element needs; the
    // declarations enter the scope.
    void StartElement(const Node* node, Scope& scope)
    {
        CloseStartTag(true);
        elements_.push_back({&node->name, true});
        if (indent_)
            Indent(elements_.size() - 1);
        out_ += '<';
        out_ += node->name;
        std::size_t mark = scope.size();
        for (const Node* attr : node->attrs)
            if (attr->IsNamespaceDeclaration())
                scope.emplace_back(attr->name == "xmlns" ? std::string_view() : attr->Local(), attr->value);
        own_ = {mark, scope.size()};
        // Declare what the element's own namespace and its attributes' namespaces need.
        Declare(node->Prefix(), node->uri, scope, true);
        for (const Node* attr : node->attrs)
            if (!attr->IsNamespaceDeclaration() && attr->colon != Node::npos && !attr->uri.empty() &&
                attr->Prefix() != "xml")
                Declare(attr->Prefix(), attr->uri, scope, false);
        for (const Node* attr : node->attrs) {
            AttributeStart(attr->name);
            AppendValue(out_, attr->value, Escape::Attribute);
            out_ += '"';
        }
    }

    void AttributeStart(std::string_view name)
    {
        out_ += ' ';
        out_ += name;
        out_ += "=\"";
    }

    void EndElement()
    {
        Element& element = elements_.back();
        if (element.startTagOpen) {
            out_ += "/>";
        } else {
            if (indent_ && indentEnd_)
                Indent(elements_.size() - 1);
            out_ += "</";
            out_ += *element.name;
            out_ += '>';
        }
        indentEnd_ = true;
        if (indent_)
            out_ += '\n';
        elements_.pop_back();
    }

    void Declare(std::string_view prefix, std::string_view uri, Scope& scope, bool element)
    {
        bool found = false;
        std::string_view current = InScope(scope, prefix, &found);
        if (found ? current == uri : uri.empty())
            return;
        if (uri.empty() && (!element || !prefix.empty()))
            return; // a prefix cannot be undeclared: a name made without namespace is written as it is
        for (std::size_t i = own_.first; i < own_.second; ++i)
            if (scope[i].first == prefix)
                return; // the element declares the prefix itself: a second declaration would be no XML
        if (prefix.empty()) {
            AttributeStart("xmlns");
        } else {
            out_ += " xmlns:";
            out_ += prefix;
            out_ += "=\"";
        }
        // The namespace name is written up to a null character, escaped but not cleaned.
        AppendValue(out_, uri.substr(0, uri.find('\0')), Escape::Attribute, false);
        out_ += '"';
        scope.emplace_back(prefix, uri);
    }

    std::string out_;
    std::vector<Element> elements_;
    bool indent_;
    bool indentEnd_ = true;                   // an end tag after content starts on its own line
    std::pair<std::size_t, std::size_t> own_; // the element's own declarations in the scope
};

} // namespace

std::string Serialize(const Node* node, bool indent)
{
    Writer writer(indent);
    Scope scope;
    // The namespaces declared above the node are in scope for it.
    std::vector<const Node*> ancestors;
    for (const Node* p = node->type == NODE_ATTRIBUTE ? nullptr : node->parent; p; p = p->parent)
        ancestors.push_back(p);
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        for (const Node* attr : (*it)->attrs)
            if (attr->IsNamespaceDeclaration())
                scope.emplace_back(attr->name == "xmlns" ? std::string_view() : attr->Local(), attr->value);
    writer.Write(node, scope);
    std::string text = writer.Finish();
    if (indent)
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
    return text;
}

void AppendText(const Node* node, std::string& out)
{
    if (node->type != NODE_ELEMENT && node->type != NODE_DOCUMENT && node->type != NODE_DOCUMENT_FRAGMENT) {
        out += node->value;
        return;
    }
    // Character data below the node in document order.
    for (const Node* n = node->first; n;
         n = NextBelow(n, node, n->type != NODE_COMMENT && n->type != NODE_PROCESSING_INSTRUCTION))
        if (n->type == NODE_TEXT || n->type == NODE_CDATA_SECTION)
            out += n->value;
}

std::string TextOf(const Node* node)
{
    if (node->type == NODE_ATTRIBUTE || node->type == NODE_TEXT || node->type == NODE_CDATA_SECTION ||
        node->type == NODE_COMMENT || node->type == NODE_PROCESSING_INSTRUCTION)
        return node->value;
    std::string out;
    AppendText(node, out);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Tree operations

void Unlink(Node* child)
{
    Node* parent = child->parent;
    if (!parent)
        return;
    ++child->doc->treeVersion;
    if (child->type == NODE_ATTRIBUTE) {
        auto& attrs = parent->attrs;
        attrs.erase(std::remove(attrs.begin(), attrs.end(), child), attrs.end());
    } else {
        (child->prev ? child->prev->next : parent->first) = child->next;
        (child->next ? child->next->prev : parent->last) = child->prev;
    }
    child->parent = child->prev = child->next = nullptr;
}

void InsertBefore(Node* parent, Node* child, Node* reference)
{
    Unlink(child);
    ++parent->doc->treeVersion;
    child->parent = parent;
    if (reference) {
        child->prev = reference->prev;
        child->next = reference;
        (reference->prev ? reference->prev->next : parent->first) = child;
        reference->prev = child;
    } else {
        child->prev = parent->last;
        child->next = nullptr;
        (parent->last ? parent->last->next : parent->first) = child;
        parent->last = child;
    }
}

namespace {
// A copy of the node with its attributes, without children.
Node* CopyOne(const Node* node, Document& target)
{
    Node* copy = target.NewNode(node->type);
    copy->SetName(node->name);
    copy->uri = node->uri;
    copy->value = node->value;
    copy->line = node->line;
    for (const Node* attr : node->attrs) {
        Node* a = CopyOne(attr, target);
        a->parent = copy;
        copy->attrs.push_back(a);
    }
    return copy;
}
} // namespace

Node* CopyNode(const Node* node, Document& target, bool deep)
{
    Node* copy = CopyOne(node, target);
    if (!deep && node->type != NODE_ATTRIBUTE)
        return copy;
    // Each source parent with its copy, walked with a stack of its own (no recursion per level).
    std::vector<std::pair<const Node*, Node*>> parents{{node, copy}};
    while (!parents.empty()) {
        const auto [from, to] = parents.back();
        parents.pop_back();
        for (const Node* child = from->first; child; child = child->next) {
            Node* c = CopyOne(child, target);
            InsertBefore(to, c, nullptr);
            if (child->first)
                parents.emplace_back(child, c);
        }
    }
    return copy;
}

bool IsAncestorOrSelf(const Node* ancestor, const Node* node)
{
    for (; node; node = node->parent)
        if (node == ancestor)
            return true;
    return false;
}

std::string LookupNamespace(const Node* element, std::string_view prefix, bool* found)
{
    if (prefix == "xml") {
        *found = true;
        return "http://www.w3.org/XML/1998/namespace";
    }
    for (const Node* e = element; e; e = e->parent) {
        for (const Node* attr : e->attrs) {
            if (!attr->IsNamespaceDeclaration())
                continue;
            bool match =
                prefix.empty() ? attr->name == "xmlns" : (attr->colon != Node::npos && attr->Local() == prefix);
            if (match) {
                *found = true;
                return attr->value;
            }
        }
        // An element made in a namespace declares its own prefix.
        if (e->type == NODE_ELEMENT && e->Prefix() == prefix && !e->uri.empty()) {
            *found = true;
            return e->uri;
        }
    }
    *found = false;
    return std::string();
}

Node* FindAttribute(const Node* element, std::string_view qualifiedName)
{
    for (Node* attr : element->attrs)
        if (attr->name == qualifiedName)
            return attr;
    return nullptr;
}

Node* SetAttribute(Node* element, std::string_view qualifiedName, std::string value)
{
    if (Node* existing = FindAttribute(element, qualifiedName)) {
        existing->value = std::move(value);
        return existing;
    }
    Node* attr = element->doc->NewNode(NODE_ATTRIBUTE);
    attr->SetName(std::string(qualifiedName));
    if (attr->IsNamespaceDeclaration()) {
        attr->uri = kXmlnsUri;
    } else if (attr->colon != Node::npos) {
        bool found = false;
        attr->uri = LookupNamespace(element, attr->Prefix(), &found);
    }
    attr->value = std::move(value);
    attr->parent = element;
    element->attrs.push_back(attr);
    ++element->doc->treeVersion;
    return attr;
}

namespace {
// The path from the top of the node's tree down to the node; an attribute follows its element.
void Path(const Node* node, std::vector<const Node*>& path)
{
    path.clear();
    for (const Node* n = node; n; n = n->parent)
        path.push_back(n);
    std::reverse(path.begin(), path.end());
}
} // namespace

namespace {
const Node* Top(const Node* n)
{
    while (n->parent)
        n = n->parent;
    return n;
}

// Numbers the document's nodes in document order: an element, then its attributes, then its
// children.
void NumberNodes(Document& doc)
{
    std::uint32_t next = 0;
    std::vector<Node*> stack{doc.root};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        n->order = next++;
        for (Node* a : n->attrs)
            a->order = next++;
        for (Node* c = n->last; c; c = c->prev)
            stack.push_back(c);
    }
    doc.orderVersion = doc.treeVersion;
}
} // namespace

bool DocumentOrderLess(const Node* a, const Node* b)
{
    if (a == b)
        return false;
    const Node* top = Top(a);
    if (top == b->doc->root && top == Top(b)) {
        Document& doc = *b->doc;
        if (doc.orderVersion != doc.treeVersion)
            NumberNodes(doc);
        return a->order < b->order;
    }
    thread_local std::vector<const Node*> pa, pb;
    Path(a, pa);
    Path(b, pb);
    if (pa.front() != pb.front())
        return a < b;
    std::size_t i = 0;
    while (i < pa.size() && i < pb.size() && pa[i] == pb[i])
        ++i;
    if (i == pa.size())
        return true; // a is an ancestor of b (or b's owner element)
    if (i == pb.size())
        return false;
    const Node* x = pa[i];
    const Node* y = pb[i];
    bool xa = x->type == NODE_ATTRIBUTE;
    bool ya = y->type == NODE_ATTRIBUTE;
    if (xa != ya)
        return xa;
    if (xa) {
        const auto& attrs = x->parent->attrs;
        return std::find(attrs.begin(), attrs.end(), x) < std::find(attrs.begin(), attrs.end(), y);
    }
    for (const Node* s = x->next; s; s = s->next)
        if (s == y)
            return true;
    return false;
}

void NoteNamespaces(Document& doc, const Node* element)
{
    auto add = [&doc](const std::string& uri) {
        if (!uri.empty() &&
            std::find(doc.namespacesUsed.begin(), doc.namespacesUsed.end(), uri) == doc.namespacesUsed.end())
            doc.namespacesUsed.push_back(uri);
    };
    add(element->uri);
    for (const Node* attr : element->attrs)
        add(attr->IsNamespaceDeclaration() ? attr->value : attr->uri);
}

} // namespace platform::xml::detail
