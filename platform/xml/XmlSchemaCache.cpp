/*
 * Compiles XDR schema documents into element declarations and checks document trees against them.
 * CompileXdrSchema turns a schema tree into an XdrSchema, which a SchemaCollection stores per
 * namespace next to the schema's root node. ValidateDocument runs a Validator over a tree; it
 * fetches schemas through FindSchema and the private ISchemaLookup interface, then checks
 * attributes, text and child order of each element whose namespace has a schema. Validation also
 * writes to the tree, since missing attributes with a default are added. The first failure ends
 * the walk and is the one reported.
 */
#include "platform/xml/XmlSchemaCache.h"

#include "platform/win32/NumberText.h"
#include "platform/xml/XmlNodeAccess.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <list>
#include <mutex>

namespace platform::xml::detail {

namespace {

// Shared by all validation failures; the reason text is what tells them apart.
constexpr LONG kValidationError = static_cast<LONG>(0xC00CE00Du);

// An absent attribute and an empty one both give an empty string, so callers that must tell them
// apart ask HasAttribute first. The default uri matches attributes in no namespace.
std::string AttributeOf(const Node* element, std::string_view local, std::string_view uri = {})
{
    for (const Node* a : element->attrs)
        if (!a->IsNamespaceDeclaration() && a->Local() == local && a->uri == uri)
            return a->value;
    return std::string();
}

bool HasAttribute(const Node* element, std::string_view local, std::string_view uri = {})
{
    for (const Node* a : element->attrs)
        if (!a->IsNamespaceDeclaration() && a->Local() == local && a->uri == uri)
            return true;
    return false;
}

std::vector<std::string> SplitBlanks(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        std::size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        // Trailing blanks leave start at the end of the text, so this test keeps an empty last
        // part out: "a b " gives "a" and "b".
        if (i > start)
            parts.push_back(text.substr(start, i - start));
    }
    return parts;
}

// Reads an occurrence limit: the fallback when the attribute is absent, -1 for "*", otherwise the
// number. Runs and Reach take -1 as no upper limit, and a negative minimum counts as 0.
int Occurs(const Node* e, std::string_view name, int fallback)
{
    if (!HasAttribute(e, name))
        return fallback;
    std::string v = AttributeOf(e, name);
    if (v == "*")
        return -1;
    return std::atoi(v.c_str());
}

bool IsXdr(const Node* n, std::string_view local)
{
    return n->IsElement() && n->uri == kXdrUri && n->Local() == local;
}

// Sets default and required only when the attribute is present, so otherwise the values already in
// the XdrAttribute stay.
void ReadAttributeType(const Node* e, XdrAttribute& a)
{
    a.type = AttributeOf(e, "type", kDatatypesUri);
    a.values = SplitBlanks(AttributeOf(e, "values", kDatatypesUri));
    if (HasAttribute(e, "default")) {
        a.hasDefault = true;
        a.defaultValue = AttributeOf(e, "default");
    }
    if (HasAttribute(e, "required"))
        a.required = AttributeOf(e, "required") == "yes";
}

// Appends the element and group children to the group in document order, which is the order a
// "seq" group later demands. Nested groups recurse with the same hasElements, so an element at any
// depth sets it for the whole ElementType. Other children are passed over.
void ReadGroup(const Node* e, XdrParticle& group, bool& hasElements)
{
    for (const Node* c = e->first; c; c = c->next) {
        if (IsXdr(c, "element")) {
            XdrParticle p;
            std::string type = AttributeOf(c, "type");
            auto colon = type.find(':');
            // Drops the prefix, so "x:item" becomes "item". Matching by local name is enough
            // because the validator puts just the children in the parent's own namespace before
            // the model.
            p.element = colon == std::string::npos ? type : type.substr(colon + 1);
            p.minOccurs = Occurs(c, "minOccurs", 1);
            p.maxOccurs = Occurs(c, "maxOccurs", 1);
            group.kids.push_back(std::move(p));
            hasElements = true;
        } else if (IsXdr(c, "group")) {
            XdrParticle g;
            g.isGroup = true;
            g.order = HasAttribute(c, "order") ? AttributeOf(c, "order") : "seq";
            g.minOccurs = Occurs(c, "minOccurs", 1);
            g.maxOccurs = Occurs(c, "maxOccurs", 1);
            ReadGroup(c, g, hasElements);
            group.kids.push_back(std::move(g));
        }
    }
}

} // namespace

// Returns null and fills the reason when the root is not an XDR Schema or an ElementType has no
// name; the reason pointer must not be null. Nothing of a partly compiled schema reaches the
// caller.
std::shared_ptr<const XdrSchema> CompileXdrSchema(const Node* root, std::string* reason)
{
    if (!root || !IsXdr(root, "Schema")) {
        *reason = "The document is not an XDR schema: its root must be the element Schema of the namespace "
                  "urn:schemas-microsoft-com:xml-data.";
        return nullptr;
    }
    auto schema = std::make_shared<XdrSchema>();
    // The global attribute types are gathered in a pass of their own, so an ElementType can use
    // one that is declared further down in the schema.
    for (const Node* c = root->first; c; c = c->next) {
        if (IsXdr(c, "AttributeType")) {
            XdrAttribute a;
            a.name = a.local = AttributeOf(c, "name");
            ReadAttributeType(c, a);
            schema->attributes[a.name] = a;
        }
    }
    for (const Node* c = root->first; c; c = c->next) {
        if (!IsXdr(c, "ElementType"))
            continue;
        XdrElement e;
        e.name = AttributeOf(c, "name");
        if (e.name.empty()) {
            *reason = "An ElementType of the schema has no name.";
            return nullptr;
        }
        if (HasAttribute(c, "content"))
            e.content = AttributeOf(c, "content");
        e.closed = AttributeOf(c, "model") == "closed";
        e.type = AttributeOf(c, "type", kDatatypesUri);
        e.values = SplitBlanks(AttributeOf(c, "values", kDatatypesUri));
        // A list of values without a type is still a constraint: ValueFits looks at the list for
        // the type "enumeration" and no other, so without this the values would be ignored.
        if (e.type.empty() && !e.values.empty())
            e.type = "enumeration";
        // A datatype child element replaces both the type and the values read from the
        // ElementType's own attributes.
        for (const Node* d = c->first; d; d = d->next)
            if (IsXdr(d, "datatype")) {
                e.type = AttributeOf(d, "type", kDatatypesUri);
                e.values = SplitBlanks(AttributeOf(d, "values", kDatatypesUri));
            }
        // A typed element with no explicit content attribute holds a plain value, so child
        // elements are ruled out. This must come before the default order is chosen below, which
        // depends on the content.
        if (!e.type.empty() && e.content == "mixed" && !HasAttribute(c, "content"))
            e.content = "textOnly";
        e.model.isGroup = true;
        // Without an order attribute, mixed content lets the listed children come in any order and
        // number, while other content takes them in sequence.
        e.model.order = HasAttribute(c, "order") ? AttributeOf(c, "order") : (e.content == "mixed" ? "many" : "seq");
        ReadGroup(c, e.model, e.hasElements);
        // Attribute types local to the element, then the attributes it uses.
        std::map<std::string, XdrAttribute, std::less<>> local;
        for (const Node* d = c->first; d; d = d->next)
            if (IsXdr(d, "AttributeType")) {
                XdrAttribute a;
                a.name = a.local = AttributeOf(d, "name");
                ReadAttributeType(d, a);
                local[a.name] = a;
            }
        for (const Node* d = c->first; d; d = d->next) {
            if (!IsXdr(d, "attribute"))
                continue;
            std::string type = AttributeOf(d, "type");
            XdrAttribute a;
            // A type local to the element hides a global one of the same name. If neither exists,
            // the attribute is still declared, but with an empty type, which accepts every value.
            if (auto it = local.find(type); it != local.end())
                a = it->second;
            else if (auto g = schema->attributes.find(type); g != schema->attributes.end())
                a = g->second;
            // The name keeps the text as written in the schema, for messages, while local and uri
            // are what the validator compares. For "x:id" the name stays "x:id", local becomes
            // "id", and uri is whatever x is bound to at this place in the schema.
            a.name = type;
            auto colon = type.find(':');
            if (colon != std::string::npos) {
                bool found = false;
                a.uri = LookupNamespace(d, type.substr(0, colon), &found);
                a.local = type.substr(colon + 1);
            } else {
                a.local = type;
            }
            // Settings on the use override those copied from the type: required="no" here makes
            // optional an attribute whose type says "yes".
            if (HasAttribute(d, "default")) {
                a.hasDefault = true;
                a.defaultValue = AttributeOf(d, "default");
            }
            if (HasAttribute(d, "required"))
                a.required = AttributeOf(d, "required") == "yes";
            e.attributes.push_back(std::move(a));
        }
        // A second ElementType of the same name replaces the first. The key is read before e is
        // emptied, because std::move is just a cast and the move happens in the assignment.
        schema->elements[e.name] = std::move(e);
    }
    return schema;
}

// ---------------------------------------------------------------------------------------------
// Validation

namespace {

bool IsBlankText(const std::string& s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// Whether the whole text is an integer within the inclusive bounds. Empty text, trailing
// characters and values that set errno are refused.
bool IntegerIn(const std::string& s, long double low, long double high)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    long double v = platform::StrToLD(s.c_str(), &end);
    if (errno || *end || v != std::floor(v))
        return false;
    // The value alone cannot show how it was written: "1.0" and "1e2" parse to whole numbers and
    // pass the floor test, but are not integer notation.
    for (char c : s)
        if (c == '.' || c == 'e' || c == 'E')
            return false;
    return v >= low && v <= high;
}

bool IsNumber(const std::string& s)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    platform::StrToD(s.c_str(), &end);
    // The parse must use up the whole text, so "12px" fails at the "p". The test of the first
    // character is needed because number parsing of this kind skips leading blanks.
    return *end == 0 && !std::isspace(static_cast<unsigned char>(s[0]));
}

// Whether a value fits a data type; unknown types accept every value.
bool ValueFits(const std::string& type, const std::vector<std::string>& values, const std::string& v)
{
    if (type == "enumeration")
        return std::find(values.begin(), values.end(), v) != values.end();
    if (type == "boolean")
        return v == "0" || v == "1";
    if (type == "i1")
        return IntegerIn(v, -128, 127);
    if (type == "i2")
        return IntegerIn(v, -32768, 32767);
    if (type == "int" || type == "i4")
        return IntegerIn(v, -2147483648.0L, 2147483647.0L);
    if (type == "i8")
        return IntegerIn(v, -9223372036854775808.0L, 9223372036854775807.0L);
    if (type == "ui1")
        return IntegerIn(v, 0, 255);
    if (type == "ui2")
        return IntegerIn(v, 0, 65535);
    if (type == "ui4")
        return IntegerIn(v, 0, 4294967295.0L);
    if (type == "ui8")
        return IntegerIn(v, 0, 18446744073709551615.0L);
    if (type == "number" || type == "r4" || type == "r8" || type == "float" || type == "fixed.14.4")
        return IsNumber(v);
    return true;
}

// Serves one validation run. The collection is held as a plain pointer and the error as a
// reference, so both must outlive the object.
class Validator {
public:
    Validator(IXMLDOMSchemaCollection* collection, ParseErrorInfo& error) : collection_(collection), error_(error) {}

    // Checks the elements below the node in document order.
    bool Walk(Node* node)
    {
        // The start node itself is not checked, which suits a document root. Elements without a
        // schema do not stop the walk, so elements of other namespaces nested inside them are
        // still checked.
        for (Node* n = node->first; n; n = NextBelow(n, node, n->IsElement()))
            if (n->IsElement() && !Element(n))
                return false;
        return true;
    }

private:
    // Misses are cached as null too, so a namespace without a schema is looked up once per run.
    // The returned pointer stays valid for the run because cache_ shares ownership, even if the
    // collection drops or replaces the schema meanwhile. Elements in no namespace have no schema.
    const XdrSchema* SchemaFor(const std::string& uri)
    {
        if (uri.empty())
            return nullptr;
        auto it = cache_.find(uri);
        if (it == cache_.end())
            it = cache_.emplace(uri, FindSchema(collection_, uri)).first;
        return it->second.get();
    }

    // Always returns false, so a check can record the error and leave in one statement.
    bool Fail(const Node* at, std::string reason)
    {
        error_.code = kValidationError;
        error_.reason = ToWide(reason);
        error_.line = at ? at->line : 0;
        error_.linepos = 0;
        error_.filepos = 0;
        return false;
    }

    // Sets of positions among the children: set[i] when the model can stand before child i
    // (i == count: after the last child). Whole sets are carried through the model, so that
    // long runs of children cost linear time.
    using Positions = std::vector<char>;
    using Kids = std::vector<const Node*>;

    static bool Any(const Positions& set) { return std::find(set.begin(), set.end(), 1) != set.end(); }

    // From every start, over a run of children that the test accepts, at least low and at most
    // high (-1: any number) of them.
    template <class Accepts>
    static Positions Runs(const Kids& kids, const Positions& starts, int low, int high, Accepts accepts)
    {
        // For each start s, the reachable ends form one interval, from s + low to s + the longest
        // allowed run. Intervals are recorded as +1 and -1 at their edges and summed once.
        // Example: children a a b, start 0, accepting a, low 1, no upper limit: run is 2 1 0 0,
        // edges get +1 at 1 and -1 at 3, and the ends are positions 1 and 2.
        const std::size_t n = kids.size();
        std::vector<std::size_t> run(n + 1, 0);
        for (std::size_t i = n; i-- > 0;)
            run[i] = accepts(kids[i]) ? run[i + 1] + 1 : 0;
        const std::size_t least = static_cast<std::size_t>(std::max(low, 0));
        // Two more than the number of children: an interval can end at position n, and its closing
        // edge then falls on n + 1.
        std::vector<long> edges(n + 2, 0);
        for (std::size_t s = 0; s <= n; ++s) {
            if (!starts[s])
                continue;
            std::size_t most = high < 0 ? run[s] : std::min(run[s], static_cast<std::size_t>(high));
            // Too few acceptable children follow this start to meet the minimum, so it leads
            // nowhere.
            if (least > most)
                continue;
            ++edges[s + least];
            --edges[s + most + 1];
        }
        Positions ends(n + 1, 0);
        long open = 0;
        for (std::size_t i = 0; i <= n; ++i) {
            open += edges[i];
            ends[i] = open > 0;
        }
        return ends;
    }

    // The positions reached from the starts by the particle, repeated as its occurrence allows.
    Positions Reach(const XdrParticle& p, const Kids& kids, const Positions& starts)
    {
        // A single element is settled by Runs in one pass. Groups go through Once for each
        // repetition, and Once calls back here for the members, so the recursion follows the
        // nesting of the groups.
        if (!p.isGroup)
            return Runs(kids, starts, p.minOccurs, p.maxOccurs,
                        [&](const Node* kid) { return kid->Local() == p.element; });
        const std::size_t n = kids.size();
        Positions result(n + 1, 0);
        // With a minimum of zero the group may be skipped, so every start is also an end.
        if (p.minOccurs <= 0)
            result = starts;
        Positions current = starts;
        // Each pass is one more repetition. For the sequence a b exactly twice over a b a b, pass
        // 1 reaches position 2, which is below the minimum and is not recorded; pass 2 reaches
        // position 4, which is the result.
        for (int count = 1; p.maxOccurs < 0 || count <= p.maxOccurs; ++count) {
            Positions next = Once(p, kids, current);
            if (!Any(next))
                break;
            // If a repetition gives back the same set, all later ones will too, so the minimum
            // counts as met without running the remaining passes. This happens with groups that
            // can match nothing.
            if (count >= p.minOccurs || next == current) {
                // Enough repetitions (or no further change): from here on only positions not
                // reached before can lead anywhere new.
                Positions fresh(n + 1, 0);
                bool any = false;
                for (std::size_t i = 0; i <= n; ++i)
                    if (next[i] && !result[i]) {
                        result[i] = 1;
                        fresh[i] = 1;
                        any = true;
                    }
                if (!any || next == current)
                    break;
                // Without an upper limit the next pass starts from the new positions alone. Each
                // such pass must add a position to the result or the loop stops, so it ends after
                // at most n + 1 of them.
                if (p.maxOccurs < 0) {
                    current.swap(fresh);
                    continue;
                }
            }
            current.swap(next);
        }
        return result;
    }

    // The positions reached from the starts by one occurrence of a group.
    Positions Once(const XdrParticle& p, const Kids& kids, const Positions& starts)
    {
        const std::size_t n = kids.size();
        // A choice: every alternative begins at the same starts and the ends are united. No
        // alternative is preferred, so one that matches fewer children cannot hide another.
        if (p.order == "one") {
            Positions ends(n + 1, 0);
            for (const XdrParticle& k : p.kids) {
                Positions reached = Reach(k, kids, starts);
                for (std::size_t i = 0; i <= n; ++i)
                    ends[i] |= reached[i];
            }
            return ends;
        }
        if (p.order == "many") {
            // Any of the kinds, in any order and number.
            bool elementsOnly =
                std::none_of(p.kids.begin(), p.kids.end(), [](const XdrParticle& k) { return k.isGroup; });
            if (elementsOnly)
                return Runs(kids, starts, 0, -1, [&](const Node* kid) {
                    return std::any_of(p.kids.begin(), p.kids.end(),
                                       [&](const XdrParticle& k) { return kid->Local() == k.element; });
                });
            // The general case with nested groups grows the set until nothing new turns up. The
            // starts belong to the result because zero members are allowed. A position enters the
            // frontier at most once, which guarantees the end.
            Positions seen = starts;
            Positions frontier = starts;
            while (Any(frontier)) {
                Positions fresh(n + 1, 0);
                for (const XdrParticle& k : p.kids) {
                    // One occurrence at a time is enough, since the outer loop supplies the
                    // repetition. The occurrence limits of the members have no effect in a "many"
                    // group.
                    XdrParticle single = k;
                    single.minOccurs = 1;
                    single.maxOccurs = 1;
                    Positions reached = Reach(single, kids, frontier);
                    for (std::size_t i = 0; i <= n; ++i)
                        if (reached[i] && !seen[i]) {
                            seen[i] = 1;
                            fresh[i] = 1;
                        }
                }
                frontier.swap(fresh);
            }
            return seen;
        }
        // Every other order value is a sequence: the ends of one member are the starts of the
        // next. A group without members gives back its starts.
        Positions current = starts;
        for (const XdrParticle& k : p.kids)
            current = Reach(k, kids, current);
        return current;
    }

    // The document prefix that stands for a namespace at an element, for a filled-in attribute.
    static bool PrefixFor(const Node* element, const std::string& uri, std::string* prefix)
    {
        // Searches from the element outwards. Default namespace declarations are passed over
        // because an attribute without a prefix is in no namespace, so they cannot qualify one.
        for (const Node* e = element; e; e = e->parent)
            for (const Node* a : e->attrs)
                if (a->IsNamespaceDeclaration() && a->colon != Node::npos && a->value == uri) {
                    *prefix = std::string(a->Local());
                    return true;
                }
        return false;
    }

    // Checks one element in stages: declared attributes, undeclared attributes, kinds of content,
    // value, then child order. Returns true at once when its namespace has no schema.
    bool Element(Node* element)
    {
        const XdrSchema* schema = SchemaFor(element->uri);
        if (!schema)
            return true;
        auto it = schema->elements.find(element->Local());
        if (it == schema->elements.end())
            return Fail(element, "Element '" + element->name + "' is used but not declared in the schema.");
        const XdrElement& decl = it->second;

        for (const XdrAttribute& a : decl.attributes) {
            const Node* found = nullptr;
            for (const Node* attr : element->attrs)
                if (!attr->IsNamespaceDeclaration() && attr->Local() == a.local && attr->uri == a.uri) {
                    found = attr;
                    break;
                }
            if (found) {
                if (!ValueFits(a.type, a.values, found->value))
                    return Fail(element, "The attribute '" + found->name + "' has an invalid value '" + found->value +
                                             "' according to the schema.");
                continue;
            }
            // The default is tested before required, so a missing attribute that has both is
            // filled in and is no error. The default value itself is not checked against the type.
            if (a.hasDefault) {
                std::string name = a.local;
                std::string prefix;
                if (!a.uri.empty()) {
                    // Without a prefix in scope the attribute has no name it could be written
                    // under, so the default is left out silently.
                    if (!PrefixFor(element, a.uri, &prefix))
                        continue;
                    name = prefix + ":" + a.local;
                }
                // Changes the element during validation. The loop over its attributes has finished
                // by now, and the outer loop runs over the declaration, so no iterator in use is
                // affected.
                SetAttribute(element, name, a.defaultValue);
            } else if (a.required) {
                return Fail(element,
                            "Required attribute '" + a.name + "' is missing on the element '" + element->name + "'.");
            }
        }
        if (decl.closed) {
            for (const Node* attr : element->attrs) {
                // A closed model restricts unqualified attributes; those in a namespace are
                // accepted even if the schema does not mention them.
                if (attr->IsNamespaceDeclaration() || !attr->uri.empty())
                    continue;
                bool declared = std::any_of(decl.attributes.begin(), decl.attributes.end(), [&](const XdrAttribute& a) {
                    return a.uri.empty() && a.local == attr->Local();
                });
                if (!declared)
                    return Fail(element, "The attribute '" + attr->name + "' on the element '" + element->name +
                                             "' is not defined in the schema.");
            }
        }

        std::vector<const Node*> kids;
        std::string text;
        bool hasText = false;
        for (const Node* c = element->first; c; c = c->next) {
            if (c->IsElement()) {
                // Children of the element's own namespace go to the content model. In an open
                // model foreign ones are left out of it, so they may stand between the declared
                // children without breaking the sequence.
                if (c->uri == element->uri)
                    kids.push_back(c);
                else if (decl.closed)
                    return Fail(c, "Element '" + c->name + "' is not allowed in the closed content model of '" +
                                       element->name + "'.");
                else if (decl.content == "empty" || decl.content == "textOnly")
                    return Fail(c, "Element '" + element->name + "' may not contain the element '" + c->name + "'.");
            } else if (c->type == NODE_TEXT || c->type == NODE_CDATA_SECTION) {
                text += c->value;
                // Blank text between elements is layout and does not count as text, but a CDATA
                // section counts even when blank. The value check below still sees the blanks,
                // since text collects everything.
                hasText |= !IsBlankText(c->value) || c->type == NODE_CDATA_SECTION;
            }
        }
        if (decl.content == "empty" && (hasText || !kids.empty()))
            return Fail(element, "Element '" + element->name + "' must be empty according to the schema.");
        if (decl.content == "textOnly" && !kids.empty())
            return Fail(kids.front(), "Element '" + element->name + "' may contain text only, not the element '" +
                                          kids.front()->name + "'.");
        if (decl.content == "eltOnly" && hasText)
            return Fail(element, "Element '" + element->name + "' may not contain text according to the schema.");
        // An empty element fails most types: for "int" the empty text is refused by IntegerIn.
        // Element-only content has no value to check.
        if (!decl.type.empty() && decl.content != "eltOnly" && !ValueFits(decl.type, decl.values, text))
            return Fail(element, "The element '" + element->name + "' has an invalid value '" + text +
                                     "' according to the schema.");
        // Mixed content without any declared child elements puts no limit on its children, so the
        // model is not run.
        if (decl.content == "eltOnly" || (decl.content == "mixed" && decl.hasElements)) {
            // The model begins before the first child and must be able to stand after the last.
            // With two children the start set is 1 0 0, and the content is valid when ends[2] is
            // set.
            Positions starts(kids.size() + 1, 0);
            starts[0] = 1;
            Positions ends = Reach(decl.model, kids, starts);
            if (!ends[kids.size()]) {
                // The position sets do not tell which child broke the model. A child unknown to
                // the schema is the most precise cause available, so it is looked for before the
                // general messages.
                for (std::size_t n = 0; n < kids.size(); ++n) {
                    bool declared = schema->elements.count(kids[n]->Local()) > 0;
                    if (!declared)
                        return Fail(kids[n], "Element '" + kids[n]->name + "' is used but not declared in the schema.");
                }
                if (kids.empty())
                    return Fail(element,
                                "Element content is incomplete according to the schema of '" + element->name + "'.");
                return Fail(element, "Element content of '" + element->name +
                                         "' does not match its content model according to the schema.");
            }
        }
        return true;
    }

    IXMLDOMSchemaCollection* collection_;
    ParseErrorInfo& error_;
    std::map<std::string, std::shared_ptr<const XdrSchema>> cache_;
};

} // namespace

// Without a collection every document passes and is left unchanged. The error is written on
// failure alone.
bool ValidateDocument(Document& doc, IXMLDOMSchemaCollection* collection, ParseErrorInfo& error)
{
    if (!collection)
        return true;
    Validator validator(collection, error);
    return validator.Walk(doc.root);
}

// ---------------------------------------------------------------------------------------------
// The collection

namespace {

// Gives access to compiled schemas, which the public collection interface does not offer.
// QueryInterface for it is also how FindSchema and addCollection recognise a collection of this
// kind.
struct ISchemaLookup : IUnknown {
    PLATFORM_INTERFACE_ID("0b9e51f6-3c02-4f50-9a0e-6c1e2f5d7a41")
    virtual std::shared_ptr<const XdrSchema> Lookup(const std::string& uri) = 0;
};

// Maps namespaces to schemas, with the entries guarded by mutex_. A read-only one refuses every
// change made through the COM interface and serves as a plain list of names.
class SchemaCollection final : public IXMLDOMSchemaCollection, public ISchemaLookup {
public:
    explicit SchemaCollection(bool readOnly) : readOnly_(readOnly) {}

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        // Both bases derive from IUnknown, so the cast must name one. Using the same base for
        // every IUnknown request keeps the pointer identical, which COM requires for comparing
        // objects.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IXMLDOMSchemaCollection))
            *out = static_cast<IXMLDOMSchemaCollection*>(this);
        else if (iid == __uuidof(ISchemaLookup))
            *out = static_cast<ISchemaLookup*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(refs_.fetch_add(1) + 1); }
    ULONG Release() override
    {
        long left = refs_.fetch_sub(1) - 1;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    HRESULT add(BSTR namespaceURI, VARIANT source) override
    {
        if (readOnly_)
            return E_FAIL;
        CComPtr<IXMLDOMNode> root;
        if (source.vt == VT_BSTR) {
            CComPtr<IXMLDOMDocument2> doc;
            HRESULT hr = CreateDOMDocument(&doc);
            if (FAILED(hr))
                return hr;
            // The schema document is parsed without being validated itself; its structure is
            // judged by CompileXdrSchema.
            doc->put_validateOnParse(VARIANT_FALSE);
            VARIANT_BOOL ok = VARIANT_FALSE;
            hr = doc->load(source, &ok);
            // A load can report failure through the flag as well as the HRESULT, so both are
            // tested.
            if (FAILED(hr) || ok != VARIANT_TRUE)
                return E_FAIL;
            CComPtr<IXMLDOMElement> element;
            doc->get_documentElement(&element);
            root = element.p;
        } else if ((source.vt == VT_UNKNOWN || source.vt == VT_DISPATCH) && source.punkVal) {
            CComPtr<IXMLDOMNode> node;
            if (FAILED(source.punkVal->QueryInterface(&node)))
                return E_INVALIDARG;
            CComPtr<IXMLDOMDocument> doc;
            // A document is replaced by its root element, while another node is taken as the
            // schema root directly. A document without a root leaves root null, which the compiler
            // rejects.
            if (SUCCEEDED(node->QueryInterface(&doc))) {
                CComPtr<IXMLDOMElement> element;
                doc->get_documentElement(&element);
                root = element.p;
            } else {
                root = node;
            }
        } else {
            return E_INVALIDARG;
        }
        std::string reason;
        // Compiling before taking the lock keeps other callers from waiting, and a schema that
        // fails leaves the entries untouched.
        auto schema = CompileXdrSchema(NodeOf(root), &reason);
        if (!schema)
            return E_FAIL;
        std::lock_guard lock(mutex_);
        std::string uri = ToUtf8(namespaceURI);
        for (Entry& e : entries_)
            if (e.uri == uri) {
                // An existing namespace keeps its place, so the indexes seen through
                // get_namespaceURI do not shift.
                e.schema = schema;
                e.root = root;
                return S_OK;
            }
        entries_.push_back({uri, schema, root.p});
        return S_OK;
    }

    HRESULT get(BSTR namespaceURI, IXMLDOMNode** schema) override
    {
        if (!schema)
            return E_POINTER;
        *schema = nullptr;
        std::lock_guard lock(mutex_);
        std::string uri = ToUtf8(namespaceURI);
        for (Entry& e : entries_)
            if (e.uri == uri) {
                // Entries made by AddName have no root and answer like an unknown namespace.
                if (!e.root)
                    return S_FALSE;
                return e.root.CopyTo(schema);
            }
        return S_FALSE;
    }

    HRESULT remove(BSTR namespaceURI) override
    {
        if (readOnly_)
            return E_FAIL;
        std::lock_guard lock(mutex_);
        std::string uri = ToUtf8(namespaceURI);
        // Removing a namespace that is not present also succeeds.
        entries_.remove_if([&](const Entry& e) { return e.uri == uri; });
        return S_OK;
    }

    HRESULT get_length(LONG* length) override
    {
        if (!length)
            return E_POINTER;
        std::lock_guard lock(mutex_);
        *length = static_cast<LONG>(entries_.size());
        return S_OK;
    }

    HRESULT get_namespaceURI(LONG index, BSTR* uri) override
    {
        if (!uri)
            return E_POINTER;
        *uri = nullptr;
        std::lock_guard lock(mutex_);
        if (index < 0 || static_cast<std::size_t>(index) >= entries_.size())
            return E_INVALIDARG;
        *uri = ToBstr(std::next(entries_.begin(), index)->uri);
        return S_OK;
    }

    HRESULT addCollection(IXMLDOMSchemaCollection* other) override
    {
        if (readOnly_)
            return E_FAIL;
        if (!other)
            return E_POINTER;
        CComPtr<ISchemaLookup> lookup;
        if (FAILED(other->QueryInterface(&lookup)))
            return E_INVALIDARG;
        LONG n = 0;
        other->get_length(&n);
        // The calls into the other collection are made before the lock is taken. Its methods lock
        // its own mutex, which is not recursive, so holding the lock here would deadlock when a
        // collection is added to itself.
        for (LONG i = 0; i < n; ++i) {
            CComBSTR uri;
            other->get_namespaceURI(i, &uri);
            CComPtr<IXMLDOMNode> root;
            other->get(uri, &root);
            auto schema = lookup->Lookup(ToUtf8(uri.m_str));
            // Names without a compiled schema, as in a namespace list, are not carried over.
            if (!schema)
                continue;
            std::lock_guard lock(mutex_);
            std::string key = ToUtf8(uri.m_str);
            auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.uri == key; });
            if (it != entries_.end()) {
                it->schema = schema;
                it->root = root.p;
            } else
                entries_.push_back({key, schema, root.p});
        }
        return S_OK;
    }

    std::shared_ptr<const XdrSchema> Lookup(const std::string& uri) override
    {
        std::lock_guard lock(mutex_);
        for (const Entry& e : entries_)
            if (e.uri == uri)
                return e.schema;
        return nullptr;
    }

    // Takes no lock and ignores readOnly_, so it may be called only while the object is still
    // private to its creator, as in CreateNamespaceList.
    void AddName(const std::string& uri) { entries_.push_back({uri, nullptr, nullptr}); }

private:
    // Private, so the object can be destroyed by Release alone and cannot be placed on the stack.
    ~SchemaCollection() = default;

    struct Entry {
        std::string uri;
        std::shared_ptr<const XdrSchema> schema;
        CComPtr<IXMLDOMNode> root;
    };

    // Starts at 1: that reference belongs to the caller of the factory functions, which therefore
    // do not call AddRef.
    std::atomic<long> refs_{1};
    bool readOnly_;
    std::mutex mutex_;
    std::list<Entry> entries_; // a list: its elements are never move-assigned
};

} // namespace

// Null means no schema, whether the collection is null, is another implementation without
// ISchemaLookup, or lacks the namespace. The validator then leaves such elements unchecked.
std::shared_ptr<const XdrSchema> FindSchema(IXMLDOMSchemaCollection* collection, const std::string& uri)
{
    if (!collection)
        return nullptr;
    CComPtr<ISchemaLookup> lookup;
    if (FAILED(collection->QueryInterface(&lookup)))
        return nullptr;
    return lookup->Lookup(uri);
}

// Builds a read-only collection that reports the names in the given order, duplicates included,
// and has no schema behind any of them.
HRESULT CreateNamespaceList(const std::vector<std::string>& uris, IXMLDOMSchemaCollection** out)
{
    if (!out)
        return E_POINTER;
    auto* list = new SchemaCollection(true);
    for (const std::string& uri : uris)
        list->AddName(uri);
    *out = list;
    return S_OK;
}

HRESULT CreateSchemaCollection(IXMLDOMSchemaCollection** out)
{
    if (!out)
        return E_POINTER;
    *out = new SchemaCollection(false);
    return S_OK;
}

} // namespace platform::xml::detail
