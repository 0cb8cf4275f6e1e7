/*
 * Selects nodes of a document tree by a query text in one of two path languages. Select looks up
 * or makes the compiled query: a lexer feeds a recursive descent parser, which builds a tree of
 * expressions holding paths and steps. An evaluator then runs that tree from the context node,
 * turning one list of nodes into the next step by step. Compiled queries and spare node lists stay
 * with the thread, while the name index and the nodes' order numbers stay with the document and
 * hold for one tree version.
 */
#include "platform/xml/XmlSelection.h"

#include "platform/win32/NumberText.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>

namespace platform::xml::detail {

namespace {

// ---------------------------------------------------------------------------------------------
// Compiled form

enum class Axis { Child, Attribute, Self, Parent };
// PrefixAny stands for "p:*". AnyName is "*", which takes elements on the child axis and
// attributes behind "@". AnyNode serves "node()" as well as "." and "..", so those two need no
// name.
enum class TestKind { Name, AnyName, PrefixAny, Text, AnyNode, Comment };

// Declared ahead because the types are recursive: an expression holds a path, its steps hold
// predicates, and a predicate owns an expression again through a pointer.
struct Expr;

// A bare number in brackets becomes a position, and anything else is a condition tested on the
// candidate node. The expression stays in place for a position too, but evaluation then reads
// index alone.
struct Predicate {
    bool isIndex = false;
    // Zero-based in both languages, as ParseStep has already subtracted 1 for XPath; -1 selects
    // nothing.
    long index = 0;
    std::unique_ptr<Expr> expr;
};

// One step of a path, with the name already resolved against the selection namespaces. Evaluation
// therefore never looks up a prefix, and a compiled step fits only the settings it was parsed
// with.
struct Step {
    Axis axis = Axis::Child;
    bool descendant = false; // preceded by "//"
    TestKind test = TestKind::Name;
    bool byNamespace = false; // match by URI and local name
    // For "p:*" compared without namespaces, ResolveName leaves only the prefix "p" here.
    std::string qualified;    // the name as written in the query
    std::string local;
    std::string uri;
    std::uint32_t hash = 0; // NameHash of the name a Name test compares (qualified, or local by namespace)
    bool prefixed = false;
    std::vector<Predicate> predicates;
    // Set when some predicate is a position. Positions count among the candidates of one parent,
    // so such a step can't be answered by a single walk over the whole subtree.
    bool hasIndex = false;
};

// Without steps and with absolute set, the path is "/" and yields the root itself.
struct Path {
    bool absolute = false;
    std::vector<Step> steps;
};

// Eq to Ge, one after another, are the comparisons.
enum class Op { Or, And, Not, Eq, Ne, Lt, Le, Gt, Ge, Union, PathExpr, Literal, Number, True, False, Filter };

// The operator tells which fields count: kids for the logical operators, comparisons, unions and
// the base of a Filter, path for PathExpr and Filter, text for literals, number for numbers.
struct Expr {
    Op op = Op::PathExpr;
    std::vector<std::unique_ptr<Expr>> kids;
    Path path; // PathExpr, and the continuation of Filter
    std::string text;
    double number = 0;
    // A union whose every branch is one "//" step without a position from the root: the steps of
    // its branches, which one walk over the tree answers together.
    std::vector<const Step*> descendantSteps;
};

// A compiled query and the selection settings it was compiled with.
struct Query {
    std::unique_ptr<Expr> root;
    bool namespaceMode = false;
    bool xpath = false;
    std::wstring namespaces; // the selection namespaces' text in namespace mode
};

// ---------------------------------------------------------------------------------------------
// Tokens

enum class Tok {
    End,
    Slash,
    DoubleSlash,
    Dot,
    DotDot,
    At,
    Star,
    LBracket,
    RBracket,
    LParen,
    RParen,
    Pipe,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    Comma,
    Literal,
    Number,
    Name,
    // The lexer does not move past the character that caused an Error, so further calls return
    // Error again and the parser cannot reach End.
    Error
};

struct Token {
    Tok kind = Tok::End;
    std::string text; // names (with their prefix), literals
    double number = 0;
};

// Takes every character above 0x7F as a letter, so names in other scripts work without tables of
// character classes.
bool IsNameStart(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_' || c > 0x7F;
}
// Hyphen and dot belong to a name once it has begun, so "a-b" and "a.b" are each one name token.
bool IsNameChar(wchar_t c)
{
    return IsNameStart(c) || (c >= L'0' && c <= L'9') || c == L'-' || c == L'.';
}

// Splits the query into tokens on demand. It holds a view, so the query text has to outlive it,
// while the tokens carry their own UTF-8 copies of names and literals.
class Lexer {
public:
    explicit Lexer(std::wstring_view q) : q_(q) {}

    Token Next()
    {
        while (pos_ < q_.size() && (q_[pos_] == L' ' || q_[pos_] == L'\t' || q_[pos_] == L'\r' || q_[pos_] == L'\n'))
            ++pos_;
        Token t;
        if (pos_ >= q_.size())
            return t;
        wchar_t c = q_[pos_];
        // Looks one character ahead to tell two-character tokens such as "//", "..", "!=" and "<="
        // from their one-character beginnings; at the end of the text it answers false.
        auto two = [&](wchar_t second) { return pos_ + 1 < q_.size() && q_[pos_ + 1] == second; };
        switch (c) {
        case L'/':
            t.kind = two(L'/') ? Tok::DoubleSlash : Tok::Slash;
            pos_ += t.kind == Tok::DoubleSlash ? 2 : 1;
            return t;
        case L'.':
            // A dot before a digit begins a number such as ".5", so this test has to come before
            // the dot is read as the self step.
            if (pos_ + 1 < q_.size() && q_[pos_ + 1] >= L'0' && q_[pos_ + 1] <= L'9')
                return NumberToken();
            t.kind = two(L'.') ? Tok::DotDot : Tok::Dot;
            pos_ += t.kind == Tok::DotDot ? 2 : 1;
            return t;
        case L'@':
            ++pos_;
            t.kind = Tok::At;
            return t;
        case L'*':
            ++pos_;
            t.kind = Tok::Star;
            return t;
        case L'[':
            ++pos_;
            t.kind = Tok::LBracket;
            return t;
        case L']':
            ++pos_;
            t.kind = Tok::RBracket;
            return t;
        case L'(':
            ++pos_;
            t.kind = Tok::LParen;
            return t;
        case L')':
            ++pos_;
            t.kind = Tok::RParen;
            return t;
        case L'|':
            ++pos_;
            t.kind = Tok::Pipe;
            return t;
        case L',':
            ++pos_;
            t.kind = Tok::Comma;
            return t;
        case L'=':
            ++pos_;
            t.kind = Tok::Eq;
            return t;
        case L'!':
            if (two(L'=')) {
                pos_ += 2;
                t.kind = Tok::Ne;
                return t;
            }
            t.kind = Tok::Error;
            return t;
        case L'<':
            t.kind = two(L'=') ? Tok::Le : Tok::Lt;
            pos_ += t.kind == Tok::Le ? 2 : 1;
            return t;
        case L'>':
            t.kind = two(L'=') ? Tok::Ge : Tok::Gt;
            pos_ += t.kind == Tok::Ge ? 2 : 1;
            return t;
        case L'\'':
        case L'"': {
            // A literal ends at the same quote character that opened it, and there are no escapes:
            // a text with an apostrophe is written in double quotes. A missing closing quote gives
            // Error.
            std::size_t end = q_.find(c, pos_ + 1);
            if (end == std::wstring::npos) {
                t.kind = Tok::Error;
                return t;
            }
            t.kind = Tok::Literal;
            t.text = ToUtf8(q_.data() + pos_ + 1, end - pos_ - 1);
            pos_ = end + 1;
            return t;
        }
        default:
            break;
        }
        if (c >= L'0' && c <= L'9')
            return NumberToken();
        if (IsNameStart(c)) {
            std::size_t start = pos_;
            while (pos_ < q_.size() && IsNameChar(q_[pos_]))
                ++pos_;
            // Joins prefix, colon and local part into one token, as in "p:name" or "p:*". The
            // colon is taken only when a name or a star follows directly. In "child::a" the name
            // token is "child" and the colon left behind gives Error, so the query is refused.
            if (pos_ + 1 < q_.size() && q_[pos_] == L':' && (IsNameStart(q_[pos_ + 1]) || q_[pos_ + 1] == L'*')) {
                ++pos_;
                if (q_[pos_] == L'*')
                    ++pos_;
                else
                    while (pos_ < q_.size() && IsNameChar(q_[pos_]))
                        ++pos_;
            }
            t.kind = Tok::Name;
            t.text = ToUtf8(q_.data() + start, pos_ - start);
            return t;
        }
        t.kind = Tok::Error;
        return t;
    }

    // Whether the next non-blank character is an opening parenthesis.
    bool ParenFollows() const
    {
        // The parser holds one token ahead, so pos_ already stands behind the name in question.
        // This peeks from there and consumes nothing.
        std::size_t p = pos_;
        while (p < q_.size() && (q_[p] == L' ' || q_[p] == L'\t'))
            ++p;
        return p < q_.size() && q_[p] == L'(';
    }

private:
    // Reads a run of digits and dots. There is no sign and no exponent here: a leading minus is an
    // Error token, since it neither starts a number nor a name.
    Token NumberToken()
    {
        std::size_t start = pos_;
        while (pos_ < q_.size() && ((q_[pos_] >= L'0' && q_[pos_] <= L'9') || q_[pos_] == L'.'))
            ++pos_;
        Token t;
        t.kind = Tok::Number;
        std::string digits = ToUtf8(q_.data() + start, pos_ - start);
        t.text = digits;
        t.number = platform::StrToD(digits.c_str(), nullptr);
        return t;
    }

    std::wstring_view q_;
    std::size_t pos_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Parser

struct Settings {
    // Read only for prefixed names in namespace mode or XPath, where it must not be null.
    const std::vector<std::pair<std::string, std::string>>* namespaces = nullptr;
    bool namespaceMode = false;
    bool xpath = false;
};

// Recursive descent with one token of lookahead, one method per level of precedence: "or" binds
// loosest, then "and", comparisons, "|" and finally the primaries. A syntax error is a null
// expression or false, which each level passes up, so that the whole query fails.
class Parser {
public:
    // Loads the first token, which every parse method expects to find in tok_. The settings are
    // kept by reference and have to outlive the parser.
    Parser(std::wstring_view q, const Settings& settings) : lexer_(q), settings_(settings) { Advance(); }

    // Text left over after a complete expression is an error: "a b" parses "a", finds a name
    // instead of End and gives null.
    std::unique_ptr<Expr> ParseAll()
    {
        auto e = ParseOr();
        if (!e || tok_.kind != Tok::End)
            return nullptr;
        return e;
    }

private:
    void Advance() { tok_ = lexer_.Next(); }

    // "and" and "or" are plain name tokens that become operators by their place, after a complete
    // operand. Where an operand is expected, the same word is read as an element name.
    bool IsWord(const char* word) const { return tok_.kind == Tok::Name && tok_.text == word; }

    // Takes null operands from a failed parse and returns null for them, so the loops that call it
    // need no check of their own.
    std::unique_ptr<Expr> Binary(Op op, std::unique_ptr<Expr> a, std::unique_ptr<Expr> b)
    {
        if (!a || !b)
            return nullptr;
        auto e = std::make_unique<Expr>();
        e->op = op;
        e->kids.push_back(std::move(a));
        e->kids.push_back(std::move(b));
        return e;
    }

    std::unique_ptr<Expr> ParseOr()
    {
        // Nesting is bounded, so that no query text can exhaust the stack.
        struct Depth {
            int& d;
            explicit Depth(int& depth) : d(++depth) {}
            ~Depth() { --d; }
        } depth(depth_);
        // Parentheses, not() and predicates all come back through ParseOr, so counting here covers
        // every kind of nesting. The outermost call counts as 1: 63 levels inside it pass, and the
        // 64th makes the query fail.
        if (depth_ > 64)
            return nullptr;
        auto e = ParseAnd();
        while (e && IsWord("or")) {
            Advance();
            e = Binary(Op::Or, std::move(e), ParseAnd());
        }
        return e;
    }

    std::unique_ptr<Expr> ParseAnd()
    {
        auto e = ParseCompare();
        while (e && IsWord("and")) {
            Advance();
            e = Binary(Op::And, std::move(e), ParseCompare());
        }
        return e;
    }

    // All six comparisons share one level and group to the left: "a = b = c" compares the truth
    // value of "a = b" with "c".
    std::unique_ptr<Expr> ParseCompare()
    {
        auto e = ParseUnion();
        while (e) {
            Op op;
            switch (tok_.kind) {
            case Tok::Eq:
                op = Op::Eq;
                break;
            case Tok::Ne:
                op = Op::Ne;
                break;
            case Tok::Lt:
                op = Op::Lt;
                break;
            case Tok::Le:
                op = Op::Le;
                break;
            case Tok::Gt:
                op = Op::Gt;
                break;
            case Tok::Ge:
                op = Op::Ge;
                break;
            default:
                return e;
            }
            Advance();
            e = Binary(op, std::move(e), ParseUnion());
        }
        return e;
    }

    std::unique_ptr<Expr> ParseUnion()
    {
        auto e = ParsePrimary();
        // These pointers lead into the steps of the branch expressions. They stay valid while the
        // branches are moved into the union node, because moving a unique_ptr leaves the
        // expression where it is and the step lists no longer change.
        std::vector<const Step*> steps;
        bool walkTogether = e && DescendantBranch(*e, steps);
        while (e && tok_.kind == Tok::Pipe) {
            Advance();
            auto next = ParsePrimary();
            walkTogether = walkTogether && next && DescendantBranch(*next, steps);
            e = Binary(Op::Union, std::move(e), std::move(next));
        }
        // One branch of another form leaves descendantSteps empty, and Eval then evaluates the two
        // sides separately and merges them. A single "//a" without "|" is not a union and keeps
        // its normal path.
        if (e && e->op == Op::Union && walkTogether)
            e->descendantSteps = std::move(steps);
        return e;
    }

    // Adds the steps of a union branch of the form "//step" (no position) to steps; false for any
    // other branch.
    static bool DescendantBranch(const Expr& e, std::vector<const Step*>& steps)
    {
        // A union in parentheses that already qualified adds its steps one by one, so "(//a | //b)
        // | //c" still becomes one walk with three steps.
        if (e.op == Op::Union && !e.descendantSteps.empty()) {
            steps.insert(steps.end(), e.descendantSteps.begin(), e.descendantSteps.end());
            return true;
        }
        if (e.op != Op::PathExpr || !e.path.absolute || e.path.steps.size() != 1)
            return false;
        const Step& step = e.path.steps[0];
        // A position is ruled out because it counts per parent, and "//." and "//.." because the
        // shared walk tests children and attributes only.
        if (!step.descendant || step.hasIndex || (step.axis != Axis::Child && step.axis != Axis::Attribute))
            return false;
        steps.push_back(&step);
        return true;
    }

    std::unique_ptr<Expr> ParsePrimary()
    {
        auto e = std::make_unique<Expr>();
        switch (tok_.kind) {
        case Tok::LParen: {
            Advance();
            auto inner = ParseOr();
            if (!inner || tok_.kind != Tok::RParen)
                return nullptr;
            Advance();
            // Parentheses leave no node of their own unless a path goes on behind them. "(a |
            // b)/c" becomes a Filter whose kid is the union and whose path is "/c".
            if (tok_.kind != Tok::Slash && tok_.kind != Tok::DoubleSlash)
                return inner;
            e->op = Op::Filter;
            e->kids.push_back(std::move(inner));
            if (!ParseSteps(e->path))
                return nullptr;
            return e;
        }
        case Tok::Literal:
            e->op = Op::Literal;
            e->text = tok_.text;
            Advance();
            return e;
        case Tok::Number:
            e->op = Op::Number;
            e->number = tok_.number;
            e->text = tok_.text;
            Advance();
            return e;
        case Tok::Name:
            // "not", "true" and "false" are functions only in front of a parenthesis; otherwise
            // they are element names. Names such as "text" fall through to the path parser, which
            // knows the node tests.
            if (lexer_.ParenFollows()) {
                if (tok_.text == "not") {
                    Advance();
                    // The first Advance moved on to the parenthesis, this one moves behind it.
                    Advance(); // "("
                    auto inner = ParseOr();
                    if (!inner || tok_.kind != Tok::RParen)
                        return nullptr;
                    Advance();
                    e->op = Op::Not;
                    e->kids.push_back(std::move(inner));
                    return e;
                }
                if (tok_.text == "true" || tok_.text == "false") {
                    e->op = tok_.text == "true" ? Op::True : Op::False;
                    Advance();
                    Advance();
                    if (tok_.kind != Tok::RParen)
                        return nullptr;
                    Advance();
                    return e;
                }
            }
            break;
        default:
            break;
        }
        e->op = Op::PathExpr;
        if (!ParseLocationPath(e->path))
            return nullptr;
        return e;
    }

    bool ParseLocationPath(Path& path)
    {
        if (tok_.kind == Tok::Slash) {
            path.absolute = true;
            Advance();
            // A lone "/" is a complete path, while "//" must be followed by a step.
            if (!StepStarts())
                return true; // the root alone
            return ParseStep(path, false) && ParseSteps(path);
        }
        if (tok_.kind == Tok::DoubleSlash) {
            path.absolute = true;
            Advance();
            return ParseStep(path, true) && ParseSteps(path);
        }
        return ParseStep(path, false) && ParseSteps(path);
    }

    // Further "/step" and "//step".
    bool ParseSteps(Path& path)
    {
        while (tok_.kind == Tok::Slash || tok_.kind == Tok::DoubleSlash) {
            bool descendant = tok_.kind == Tok::DoubleSlash;
            Advance();
            if (!ParseStep(path, descendant))
                return false;
        }
        return true;
    }

    // After "/" the words "and" and "or" count as operators, so "/ or a" reads as the root, the
    // operator and "a".
    bool StepStarts() const
    {
        return tok_.kind == Tok::Dot || tok_.kind == Tok::DotDot || tok_.kind == Tok::At || tok_.kind == Tok::Star ||
               (tok_.kind == Tok::Name && tok_.text != "and" && tok_.text != "or");
    }

    // Decides how names will be compared. With neither setting, "p:item" is matched as written,
    // prefix included. In namespace mode or XPath the prefix is replaced by its URI, and an
    // undeclared one fails the query. An unprefixed name matches by qualified name, except in
    // XPath, where it means an element or attribute in no namespace.
    bool ResolveName(Step& step, const std::string& name, bool attribute)
    {
        step.qualified = name;
        auto colon = name.find(':');
        step.prefixed = colon != std::string::npos;
        step.local = step.prefixed ? name.substr(colon + 1) : name;
        if (step.prefixed) {
            std::string prefix = name.substr(0, colon);
            if (step.local == "*")
                step.test = TestKind::PrefixAny;
            if (settings_.namespaceMode || settings_.xpath) {
                bool found = false;
                for (const auto& [p, uri] : *settings_.namespaces)
                    if (p == prefix) {
                        step.uri = uri;
                        found = true;
                        break;
                    }
                // The prefix "xml" works without a declaration, but an entry in the list is found
                // first and wins.
                if (!found && prefix == "xml") {
                    step.uri = "http://www.w3.org/XML/1998/namespace";
                    found = true;
                }
                if (!found)
                    return false; // undeclared prefix
                step.byNamespace = true;
            } else if (step.test == TestKind::PrefixAny) {
                step.qualified = prefix; // compared with the prefix as written
            }
        } else if (settings_.xpath) {
            step.byNamespace = true; // an unprefixed name is in no namespace
        }
        // Has to be the hash of the same string that NameMatches compares, because the step is
        // checked against localHash or nameHash and looked up in the matching list of the name
        // index.
        step.hash = NameHash(step.byNamespace ? step.local : step.qualified);
        (void)attribute;
        return true;
    }

    // Fills a local step and appends it after the whole step with its predicates has parsed.
    bool ParseStep(Path& path, bool descendant)
    {
        Step step;
        step.descendant = descendant;
        switch (tok_.kind) {
        case Tok::Dot:
            step.axis = Axis::Self;
            step.test = TestKind::AnyNode;
            Advance();
            break;
        case Tok::DotDot:
            step.axis = Axis::Parent;
            step.test = TestKind::AnyNode;
            Advance();
            break;
        case Tok::At:
            Advance();
            step.axis = Axis::Attribute;
            if (tok_.kind == Tok::Star) {
                step.test = TestKind::AnyName;
                Advance();
            } else if (tok_.kind == Tok::Name) {
                if (!ResolveName(step, tok_.text, true))
                    return false;
                Advance();
            } else {
                return false;
            }
            break;
        case Tok::Star:
            step.test = TestKind::AnyName;
            Advance();
            break;
        case Tok::Name:
            // The three node tests are recognized by the parenthesis that follows; another name in
            // that place, such as "position", fails the query.
            if (lexer_.ParenFollows()) {
                if (tok_.text == "text")
                    step.test = TestKind::Text;
                else if (tok_.text == "node")
                    step.test = TestKind::AnyNode;
                else if (tok_.text == "comment")
                    step.test = TestKind::Comment;
                else
                    return false;
                Advance();
                Advance();
                if (tok_.kind != Tok::RParen)
                    return false;
                Advance();
            } else {
                if (!ResolveName(step, tok_.text, false))
                    return false;
                Advance();
            }
            break;
        default:
            return false;
        }
        while (tok_.kind == Tok::LBracket) {
            Advance();
            Predicate predicate;
            predicate.expr = ParseOr();
            if (!predicate.expr || tok_.kind != Tok::RBracket)
                return false;
            Advance();
            // Only a plain number is a position. "[1 = 1]" is a comparison and stays a condition.
            if (predicate.expr->op == Op::Number) {
                predicate.isIndex = true;
                // XPath counts from 1, the other language from 0. "a[1]" is therefore the first
                // "a" in XPath and the second one otherwise, and "a[0]" in XPath gives -1, which
                // selects nothing.
                double n = predicate.expr->number - (settings_.xpath ? 1 : 0);
                // An index beyond what a long holds (or no whole number) selects nothing.
                const bool whole = n >= 0 && n == std::floor(n) && n < static_cast<double>(LONG_MAX);
                // The strict comparison with LONG_MAX above matters: where long has 64 bits the
                // limit rounds up to 2^63 as a double, and converting that value to long would be
                // undefined.
                predicate.index = whole ? static_cast<long>(n) : -1;
                step.hasIndex = true;
            }
            step.predicates.push_back(std::move(predicate));
        }
        path.steps.push_back(std::move(step));
        return true;
    }

    Lexer lexer_;
    // The token not yet consumed. Each parse method leaves it on the first token behind what it
    // read.
    Token tok_;
    const Settings& settings_;
    int depth_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Evaluation

struct Value {
    // Tells which of the fields below holds the result. It starts as Nodes, so a value returned
    // early after a failure is an empty node set.
    enum Kind { Nodes, String, Number, Boolean } kind = Nodes;
    std::vector<Node*> nodes;
    std::string str;
    double num = 0;
    bool b = false;
};

// Blanks around the number are allowed; empty text, or other characters left behind the number,
// give NaN: " 12 " is 12 and "12px" is NaN. The copy provides the terminating zero that the
// conversion needs.
double ToNumber(std::string_view s)
{
    std::string text(s);
    char* end = nullptr;
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t' || *begin == '\r' || *begin == '\n')
        ++begin;
    if (!*begin)
        return NAN;
    double v = platform::StrToD(begin, &end);
    while (end && (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n'))
        ++end;
    return end && *end == 0 ? v : NAN;
}

// Node lists that keep their storage from one selection to the next on a thread, so that a
// selection allocates little beyond its result.
class BufferPool {
public:
    // Hands out an empty list, with the storage of the one given back last if there is one. The
    // caller owns it and may keep it, as results do, instead of giving it back.
    std::vector<Node*> Take()
    {
        if (free_.empty())
            return {};
        std::vector<Node*> buffer = std::move(free_.back());
        free_.pop_back();
        return buffer;
    }
    void Give(std::vector<Node*>&& buffer)
    {
        // Large lists are let go, so that a thread does not keep the memory of one big result.
        if (buffer.capacity() == 0 || buffer.capacity() > 4096 || free_.size() >= 16)
            return;
        // Clearing drops the nodes but keeps the capacity, which is the point of the pool.
        buffer.clear();
        free_.push_back(std::move(buffer));
    }

private:
    std::vector<std::vector<Node*>> free_;
};

// The pre-order successor of n below top (top itself first when the walk starts there).
Node* NextInOrder(Node* n, const Node* top)
{
    // Attributes are not part of the first and next chain, so a walk that needs them reads attrs
    // at each element.
    if (n->first)
        return n->first;
    // Climbs until an ancestor has a next sibling and stops at top, whose own siblings lie outside
    // the walk. With top holding a and c, and a holding b, the walk from b climbs to a and goes on
    // to c.
    while (n && n != top) {
        if (n->next)
            return n->next;
        n = n->parent;
    }
    return nullptr;
}

// The fewest nodes of a document whose tree is indexed by name: a smaller tree is walked.
std::atomic<std::size_t> g_nameIndexThreshold{4096};

} // namespace

// The elements and attributes of a document's tree by the hash of their qualified name and of
// their local name, each list in document order: what a "//name" step from the document reads
// instead of the whole tree. It is made for a tree of many nodes at the second step that could
// use it on an unchanged tree, with the nodes' order numbers, and dropped when the tree changes.
struct NameIndex {
    using Lists = std::unordered_map<std::uint32_t, std::vector<Node*>>;

    std::uint64_t version = 0;      // the tree version the lists belong to (0: none)
    std::uint64_t askedVersion = 0; // the tree version of the last step that could have used them
    Lists elementsByName;
    Lists elementsByLocal;
    Lists attributesByName;
    Lists attributesByLocal;

    // The index for a step on the document's tree now, or null where the tree is to be walked.
    static NameIndex* For(Document& doc)
    {
        // The threshold is a number on its own that guards no other data, so a relaxed read is
        // enough.
        if (doc.nodes.size() < g_nameIndexThreshold.load(std::memory_order_relaxed))
            return nullptr;
        if (!doc.names)
            doc.names = std::make_shared<NameIndex>();
        NameIndex& index = *doc.names;
        if (index.version == doc.treeVersion)
            return &index;
        if (index.version != 0)
            index.Drop();
        // The first step on a tree version leaves a note and walks; the second builds. At version
        // 7, "//a" walks, "//b" builds the lists and "//c" reads them. A change to version 8 drops
        // them, and the next step walks again. A tree that changes between selections thus never
        // pays for an index.
        if (index.askedVersion != doc.treeVersion) {
            index.askedVersion = doc.treeVersion;
            return nullptr;
        }
        index.Build(doc);
        return &index;
    }

    // Finds by hash alone, and different names may share a hash, so callers still test each node
    // with NameMatches.
    const std::vector<Node*>& Named(bool attribute, bool byLocal, std::uint32_t hash) const
    {
        // Lets the method return a reference when no list exists for the hash.
        static const std::vector<Node*> none;
        const Lists& lists =
            attribute ? (byLocal ? attributesByLocal : attributesByName) : (byLocal ? elementsByLocal : elementsByName);
        const auto found = lists.find(hash);
        return found == lists.end() ? none : found->second;
    }

private:
    // Assigns new maps instead of clearing the old ones, so that their memory is released.
    // askedVersion stays, since it is compared with the current tree version anyway.
    void Drop()
    {
        elementsByName = Lists();
        elementsByLocal = Lists();
        attributesByName = Lists();
        attributesByLocal = Lists();
        version = 0;
    }

    // One walk in document order (an element, its attributes, its children) that numbers the
    // nodes as DocumentOrderLess does and lists the elements and attributes.
    void Build(Document& doc)
    {
        auto add = [](Lists& byName, Lists& byLocal, Node* n) {
            byName[n->nameHash].push_back(n);
            byLocal[n->localHash].push_back(n);
        };
        std::uint32_t next = 0;
        for (Node* n = doc.root; n; n = NextInOrder(n, doc.root)) {
            // The numbers follow document order: for a document whose element a has an attribute x
            // and a child b, the document gets 0, a gets 1, x gets 2 and b gets 3. UnionFromIndex
            // sorts by them.
            n->order = next++;
            if (n->type == NODE_ELEMENT)
                add(elementsByName, elementsByLocal, n);
            for (Node* a : n->attrs) {
                a->order = next++;
                add(attributesByName, attributesByLocal, a);
            }
        }
        // Records that the order numbers belong to this tree version, as the line below does for
        // the lists.
        doc.orderVersion = doc.treeVersion;
        version = doc.treeVersion;
    }
};

namespace {

// Runs one compiled query for one selection. Eval gives the value of an expression and Bool its
// truth, and they call each other through predicates. Node lists come from the thread's pool and
// go back to it where the result does not take them along.
class Evaluator {
public:
    Evaluator(BufferPool& pool, std::size_t& visited) : pool_(pool), visited(visited) {}

    // Inlined: the walks call it for every node they pass.
    [[gnu::always_inline]] bool NameMatches(const Step& step, const Node* node) const
    {
        switch (step.test) {
        case TestKind::AnyNode:
            return true;
        case TestKind::Text:
            return node->type == NODE_TEXT || node->type == NODE_CDATA_SECTION;
        case TestKind::Comment:
            return node->type == NODE_COMMENT;
        case TestKind::AnyName:
            // Candidates on the attribute axis come from attribute lists, so their type needs no
            // check.
            return step.axis == Axis::Attribute ? true : node->type == NODE_ELEMENT;
        case TestKind::PrefixAny:
            if (step.axis != Axis::Attribute && node->type != NODE_ELEMENT)
                return false;
            return step.byNamespace ? node->uri == step.uri : node->Prefix() == step.qualified;
        case TestKind::Name:
            if (step.axis != Axis::Attribute && node->type != NODE_ELEMENT)
                return false;
            // The hash settles most mismatches without touching the strings; the name itself
            // confirms a match, because hashes can collide.
            if (!step.byNamespace)
                return node->nameHash == step.hash && node->name == step.qualified;
            if (node->localHash != step.hash || node->Local() != step.local)
                return false;
            if (step.prefixed)
                return node->uri == step.uri;
            // An unprefixed name in the namespace-aware language: no namespace.
            return node->uri.empty() && !node->IsNamespaceDeclaration();
        }
        return false;
    }

    bool AttributeVisible(const Step& step, const Node* attr) const
    {
        // The XPath language does not see namespace declarations as attributes.
        (void)step;
        return !(xpath_ && attr->IsNamespaceDeclaration());
    }

    // Select sets this from the document before it evaluates anything.
    bool xpath_ = false;
    BufferPool& pool_;
    std::size_t& visited; // nodes that descendant steps looked at, the thread's count

    // Predicates that need no position, on one candidate.
    bool PassesPredicates(const Step& step, Node* node, std::size_t from = 0)
    {
        // Meant for steps without a position, which are answered node by node. A step with one
        // goes through ApplyPredicates, which sees the whole candidate list.
        for (std::size_t i = from; i < step.predicates.size(); ++i) {
            if (step.predicates[i].isIndex)
                return false; // handled by the caller
            if (!Bool(*step.predicates[i].expr, node))
                return false;
        }
        return true;
    }

    // Applies the predicates in order to a list of candidates of one context node.
    void ApplyPredicates(const Step& step, std::vector<Node*>& candidates)
    {
        // The order of predicates counts, since each works on what the one before left. "a[@x][0]"
        // takes the first "a" that has x, while "a[0][@x]" takes the first "a" and keeps it only
        // if it has x.
        for (const Predicate& p : step.predicates) {
            if (p.isIndex) {
                if (p.index < 0 || static_cast<std::size_t>(p.index) >= candidates.size()) {
                    candidates.clear();
                } else {
                    // Copied out first, because assign overwrites the list that the element lives
                    // in.
                    Node* keep = candidates[static_cast<std::size_t>(p.index)];
                    candidates.assign(1, keep);
                }
            } else {
                // Filters in place: the write position never passes the read position, so no
                // unread candidate is lost.
                std::size_t out = 0;
                for (Node* c : candidates)
                    if (Bool(*p.expr, c))
                        candidates[out++] = c;
                candidates.resize(out);
            }
            if (candidates.empty())
                return;
        }
    }

    // Candidates of a step from one node, before predicates.
    void Candidates(const Step& step, Node* from, std::vector<Node*>& out)
    {
        // Appends in document order for one context node. Self and Parent need no test, because
        // the parser creates them only for "." and "..", which match any node.
        switch (step.axis) {
        case Axis::Child:
            for (Node* c = from->first; c; c = c->next)
                if (NameMatches(step, c))
                    out.push_back(c);
            break;
        case Axis::Attribute:
            for (Node* a : from->attrs)
                if (AttributeVisible(step, a) && NameMatches(step, a))
                    out.push_back(a);
            break;
        case Axis::Self:
            out.push_back(from);
            break;
        case Axis::Parent:
            if (from->parent)
                out.push_back(from->parent);
            break;
        }
    }

    // Counts the nodes a walk looks at into visited when it ends.
    struct WalkCount {
        explicit WalkCount(std::size_t& total) : total_(total) {}
        // Adding in the destructor makes the count right for walks that leave early at the limit,
        // too.
        ~WalkCount() { total_ += n; }
        std::size_t& total_;
        std::size_t n = 0;
    };

    // One step over a list of context nodes in document order; nested tells whether a context
    // may lie inside another.
    void RunStep(const Step& step, const std::vector<Node*>& contexts, bool nested, std::vector<Node*>& out,
                 bool& outNested, std::size_t limit)
    {
        out.clear();
        bool needSort = false;
        // Without positions, "//x" simply means each matching node below the context, so one walk
        // in document order finds them without sorting and can stop at the limit. "//.." is left
        // to the general way below, since many nodes share a parent.
        if (step.descendant && !step.hasIndex && step.axis != Axis::Parent) {
            if (!FromIndex(step, contexts, out, limit)) {
                // Each node below the contexts is tested once, in document order.
                WalkCount walked(visited);
                Node* lastTop = nullptr;
                for (Node* c : contexts) {
                    // Contexts come in document order, so one that lies inside the last walked top
                    // has been covered by that walk. Walking it again would add its results a
                    // second time.
                    if (lastTop && nested && IsAncestorOrSelf(lastTop, c))
                        continue;
                    lastTop = c;
                    if (c->type == NODE_ATTRIBUTE)
                        continue;
                    // The child axis begins below the context, which is no child of itself. The
                    // other two begin at the context, because "//@x" includes the context's own
                    // attributes and "//." the context.
                    for (Node* n = (step.axis == Axis::Child) ? c->first : c; n; n = NextInOrder(n, c)) {
                        ++walked.n;
                        if (step.axis == Axis::Child || step.axis == Axis::Self) {
                            if (NameMatches(step, n) && PassesPredicates(step, n)) {
                                out.push_back(n);
                                // A limit is passed for the last step only, so no further step
                                // depends on outNested when the walk leaves here.
                                if (limit && out.size() >= limit)
                                    return;
                            }
                        } else if (n->type == NODE_ELEMENT) {
                            for (Node* a : n->attrs)
                                if (AttributeVisible(step, a) && NameMatches(step, a) && PassesPredicates(step, a)) {
                                    out.push_back(a);
                                    if (limit && out.size() >= limit)
                                        return;
                                }
                        }
                    }
                }
            }
            // Nested results: some result lies inside the one before it.
            outNested = false;
            // Looking at neighbours is enough: in document order, whatever stands between a node
            // and one of its descendants is a descendant as well, so the very next result would
            // already lie inside it.
            if (step.axis != Axis::Attribute)
                for (std::size_t i = 1; i < out.size() && !outNested; ++i)
                    outNested = IsAncestorOrSelf(out[i - 1], out[i]);
            return;
        }
        std::vector<Node*> sources; // only for "//" with a position
        const std::vector<Node*>* from = &contexts;
        if (step.descendant) {
            // Positions count per parent: run the step from every node below the contexts. The
            // children of a later source may come before those of an earlier one: sort.
            for (Node* c : contexts)
                for (Node* n = c; n; n = NextInOrder(n, c))
                    if (n->type == NODE_ELEMENT || n->type == NODE_DOCUMENT || n->type == NODE_DOCUMENT_FRAGMENT)
                        sources.push_back(n);
            // For "//a[0]" each parent becomes a context of its own, so the result is the first
            // "a" under each parent, not the first one in the document.
            from = &sources;
            needSort = sources.size() > 1;
            nested = true;
        }
        if (step.predicates.empty()) {
            for (Node* c : *from)
                Candidates(step, c, out);
        } else {
            // Candidates of one context are collected apart from out, because positions count
            // within that context and not across the results so far.
            std::vector<Node*> scratch = pool_.Take();
            for (Node* c : *from) {
                scratch.clear();
                Candidates(step, c, scratch);
                ApplyPredicates(step, scratch);
                out.insert(out.end(), scratch.begin(), scratch.end());
            }
            pool_.Give(std::move(scratch));
        }
        if (step.axis == Axis::Parent)
            needSort = from->size() > 1;
        else if (step.axis == Axis::Child && nested && from->size() > 1)
            needSort = true;
        // Sorting is needed where contexts overlap. If A has children B and C, and B has a child
        // D, the contexts A and B yield B, C, D, while document order is B, D, C. For the parent
        // axis, siblings give the same parent several times, and SortUnique keeps one.
        if (needSort)
            SortUnique(out);
        outNested = step.axis == Axis::Attribute ? false : (nested || step.descendant || step.axis == Axis::Parent);
        // Cut after sorting; before it, the wrong nodes could be dropped.
        if (limit && out.size() > limit)
            out.resize(limit);
    }

    // The union of "//step" branches in one walk from the top: each node, then its attributes, is
    // tested against every step, so the result comes in document order without duplicates.
    void DescendantUnion(const std::vector<const Step*>& steps, Node* top, std::vector<Node*>& out, std::size_t limit)
    {
        // When no branch asks for attributes, the walk skips the attribute lists altogether.
        const bool attributes =
            std::any_of(steps.begin(), steps.end(), [](const Step* step) { return step->axis == Axis::Attribute; });
        if (UnionFromIndex(steps, top, out, limit))
            return;
        // Returns true when the limit is reached; a limit of 0 means none.
        const auto add = [&](Node* n) {
            out.push_back(n);
            return limit && out.size() >= limit;
        };
        WalkCount walked(visited);
        for (Node* n = top; n; n = NextInOrder(n, top)) {
            ++walked.n;
            if (n != top)
                for (const Step* step : steps)
                    if (step->axis == Axis::Child && NameMatches(*step, n) && PassesPredicates(*step, n)) {
                        if (add(n))
                            return;
                        break;
                    }
            if (!attributes || n->type != NODE_ELEMENT)
                continue;
            for (Node* a : n->attrs)
                for (const Step* step : steps)
                    if (step->axis == Axis::Attribute && AttributeVisible(*step, a) && NameMatches(*step, a) &&
                        PassesPredicates(*step, a)) {
                        if (add(a))
                            return;
                        break;
                    }
        }
    }

    // The attribute that a predicate needs an element to have: that of "@a" and of "@a" compared
    // with a literal or a number (a comparison of an empty node set with them is false); null for
    // any other predicate.
    static const Step* RequiredAttribute(const Predicate& predicate)
    {
        if (predicate.isIndex)
            return nullptr;
        const Expr* e = predicate.expr.get();
        if (e->op >= Op::Eq && e->op <= Op::Ge) { // a comparison
            // The plain value may stand on either side, so "@a = 'x'" and "'x' = @a" both lead to
            // the attribute step.
            const auto plain = [](const Expr& x) { return x.op == Op::Literal || x.op == Op::Number; };
            if (plain(*e->kids[1]))
                e = e->kids[0].get();
            else if (plain(*e->kids[0]))
                e = e->kids[1].get();
            else
                return nullptr;
        }
        if (e->op != Op::PathExpr || e->path.absolute || e->path.steps.size() != 1)
            return nullptr;
        const Step& attribute = e->path.steps[0];
        return attribute.axis == Axis::Attribute && !attribute.descendant && attribute.predicates.empty() &&
                       attribute.test == TestKind::Name
                   ? &attribute
                   : nullptr;
    }

    // A "//" step from the document node alone, through the document's name index: the step's
    // name, or for "*" the attribute its first predicate needs, gives the candidates in document
    // order. False where the tree is to be walked.
    [[gnu::noinline]] bool FromIndex(const Step& step, const std::vector<Node*>& contexts, std::vector<Node*>& out,
                                     std::size_t limit)
    {
        // The lists cover the whole tree below the document node, so they answer this one context
        // and no other.
        if (contexts.size() != 1 || contexts[0] != contexts[0]->doc->root)
            return false;
        const Step* attribute = nullptr;
        if (step.test == TestKind::AnyName && step.axis == Axis::Child && !step.predicates.empty())
            attribute = RequiredAttribute(step.predicates[0]);
        if ((step.test != TestKind::Name || (step.axis != Axis::Child && step.axis != Axis::Attribute)) && !attribute)
            return false;
        // Asked after the checks above, because the call itself counts as a request and the second
        // one on a tree version builds the lists.
        NameIndex* index = NameIndex::For(*contexts[0]->doc);
        if (!index)
            return false;
        const auto add = [&](Node* n) {
            out.push_back(n);
            return limit && out.size() >= limit;
        };
        if (attribute) {
            // Each element that holds the attribute, once.
            const Node* last = nullptr;
            for (Node* a : index->Named(true, attribute->byNamespace, attribute->hash)) {
                ++visited;
                Node* owner = a->parent;
                if (owner == last || !AttributeVisible(*attribute, a) || !NameMatches(*attribute, a))
                    continue;
                // Set after a match only, so an attribute that merely shares the hash does not
                // rule out its owner.
                last = owner;
                // The first predicate is tested again here: the list shows that the attribute
                // exists, not that its value fits.
                if (NameMatches(step, owner) && PassesPredicates(step, owner) && add(owner))
                    return true;
            }
            return true;
        }
        const bool attributes = step.axis == Axis::Attribute;
        // Predicates may run further "//" steps through the same index while this list is being
        // read. The tree must therefore not change during a selection, since a rebuild would
        // replace the list under the loop.
        for (Node* n : index->Named(attributes, step.byNamespace, step.hash)) {
            ++visited;
            if ((!attributes || AttributeVisible(step, n)) && NameMatches(step, n) && PassesPredicates(step, n) &&
                add(n))
                return true;
        }
        return true;
    }

    // The union of "//name" branches from the document node through its name index, in document
    // order without duplicates. False where the tree is to be walked.
    [[gnu::noinline]] bool UnionFromIndex(const std::vector<const Step*>& steps, Node* top, std::vector<Node*>& out,
                                          std::size_t limit)
    {
        if (top != top->doc->root ||
            !std::all_of(steps.begin(), steps.end(), [](const Step* s) { return s->test == TestKind::Name; }))
            return false;
        NameIndex* index = NameIndex::For(*top->doc);
        if (!index)
            return false;
        // Branch lists are gathered in full before the limit applies: a node from the last branch
        // may come first in document order.
        for (const Step* step : steps) {
            const bool attributes = step->axis == Axis::Attribute;
            for (Node* n : index->Named(attributes, step->byNamespace, step->hash)) {
                ++visited;
                if ((!attributes || AttributeVisible(*step, n)) && NameMatches(*step, n) && PassesPredicates(*step, n))
                    out.push_back(n);
            }
        }
        // The index numbered the nodes in document order.
        std::sort(out.begin(), out.end(), [](const Node* a, const Node* b) { return a->order < b->order; });
        // After sorting, a node found by several branches stands next to itself, which is what
        // unique relies on.
        out.erase(std::unique(out.begin(), out.end()), out.end());
        if (limit && out.size() > limit)
            out.resize(limit);
        return true;
    }

    static void SortUnique(std::vector<Node*>& nodes)
    {
        std::sort(nodes.begin(), nodes.end(), DocumentOrderLess);
        nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    }

    // Feeds the result of each step into the next as contexts, alternating between two buffers.
    // nested tells whether the first contexts may lie inside one another; a single start node
    // can't, but the result of a filter expression can.
    void RunPath(const Path& path, std::vector<Node*> contexts, bool nested, std::vector<Node*>& out, std::size_t limit)
    {
        std::vector<Node*> next = pool_.Take();
        for (std::size_t i = 0; i < path.steps.size(); ++i) {
            bool last = i + 1 == path.steps.size();
            bool outNested = false;
            // Earlier steps run without the limit: for "a/b" with limit 1, the first "a" may have
            // no "b" while the second has one.
            RunStep(path.steps[i], contexts, nested, next, outNested, last ? limit : 0);
            contexts.swap(next);
            nested = outNested;
            if (contexts.empty())
                break;
        }
        // The result leaves by swap, and the storage that out brought along goes back to the pool.
        out.swap(contexts);
        pool_.Give(std::move(next));
        pool_.Give(std::move(contexts));
    }

    Node* Root(Node* node) const
    {
        if (node->type == NODE_ATTRIBUTE && node->parent)
            node = node->parent;
        Node* top = node;
        while (top->parent)
            top = top->parent;
        // A detached subtree has no document above it: the document node stands for the root.
        return top->type == NODE_DOCUMENT ? top : node->doc->root;
    }

    void EvalPath(const Path& path, Node* node, std::vector<Node*>& out, std::size_t limit)
    {
        std::vector<Node*> start = pool_.Take();
        start.push_back(path.absolute ? Root(node) : node);
        // The path "/" has no step to run, so the start list itself is the result.
        if (path.steps.empty()) {
            out = std::move(start);
            return;
        }
        RunPath(path, std::move(start), false, out, limit);
    }

    // A limit of 0 returns everything, and it concerns node sets alone. Operands of filters and
    // merged unions are evaluated without it, because their first nodes need not be the ones that
    // lead to the first results.
    Value Eval(const Expr& e, Node* node, std::size_t limit = 0)
    {
        Value v;
        switch (e.op) {
        case Op::PathExpr:
            EvalPath(e.path, node, v.nodes, limit);
            return v;
        case Op::Filter: {
            Value base = Eval(*e.kids[0], node);
            if (base.kind != Value::Nodes) {
                // The problem may sit deep inside a predicate, where the caller sees just an empty
                // node set. The flag carries it up to Select, which fails the query, as for
                // "('x')/a".
                failed = true;
                return v;
            }
            RunPath(e.path, std::move(base.nodes), true, v.nodes, limit);
            return v;
        }
        case Op::Union: {
            if (!e.descendantSteps.empty()) {
                DescendantUnion(e.descendantSteps, Root(node), v.nodes, limit);
                return v;
            }
            Value a = Eval(*e.kids[0], node);
            Value b = Eval(*e.kids[1], node);
            if (a.kind != Value::Nodes || b.kind != Value::Nodes) {
                failed = true;
                return v;
            }
            v.nodes = std::move(a.nodes);
            v.nodes.insert(v.nodes.end(), b.nodes.begin(), b.nodes.end());
            pool_.Give(std::move(b.nodes));
            SortUnique(v.nodes);
            if (limit && v.nodes.size() > limit)
                v.nodes.resize(limit);
            return v;
        }
        case Op::Literal:
            v.kind = Value::String;
            v.str = e.text;
            return v;
        case Op::Number:
            v.kind = Value::Number;
            v.num = e.number;
            return v;
        case Op::True:
        case Op::False:
            v.kind = Value::Boolean;
            v.b = e.op == Op::True;
            return v;
        // Logical operators and comparisons go to Bool, which in turn sends literals, numbers and
        // true() or false() back here. Neither default covers an operator of the other, so the two
        // don't call each other without end.
        default:
            v.kind = Value::Boolean;
            v.b = Bool(e, node);
            return v;
        }
    }

    // A node set is true when it is not empty, whatever its nodes contain, and a string when it
    // has characters, so the literal 'false' is true.
    static bool ToBool(const Value& v)
    {
        switch (v.kind) {
        case Value::Nodes:
            return !v.nodes.empty();
        case Value::String:
            return !v.str.empty();
        case Value::Number:
            return v.num != 0 && !std::isnan(v.num);
        case Value::Boolean:
            return v.b;
        }
        return false;
    }

    // With NaN on either side Ne is true and the others are false, so text that is no number fails
    // every ordering test.
    static bool CompareNumbers(Op op, double a, double b)
    {
        switch (op) {
        case Op::Eq:
            return a == b;
        case Op::Ne:
            return a != b;
        case Op::Lt:
            return a < b;
        case Op::Le:
            return a <= b;
        case Op::Gt:
            return a > b;
        case Op::Ge:
            return a >= b;
        default:
            return false;
        }
    }

    // Equality compares the text, order compares numbers: "1" and "1.0" are different, yet "10" is
    // greater than "9". Words have no order, as both sides become NaN.
    static bool CompareStrings(Op op, std::string_view a, std::string_view b)
    {
        if (op == Op::Eq)
            return a == b;
        if (op == Op::Ne)
            return a != b;
        return CompareNumbers(op, ToNumber(a), ToNumber(b));
    }

    // Turns a comparison around when its sides are swapped: "5 < @x" is evaluated as "@x > 5". Eq
    // and Ne read the same both ways.
    static Op Mirror(Op op)
    {
        switch (op) {
        case Op::Lt:
            return Op::Gt;
        case Op::Le:
            return Op::Ge;
        case Op::Gt:
            return Op::Lt;
        case Op::Ge:
            return Op::Le;
        default:
            return op;
        }
    }

    // The view points either at the node's own value or into buffer, so it holds until the buffer
    // is used for another node. Two nodes compared with each other need two buffers.
    static std::string_view StringOf(const Node* n, std::string& buffer)
    {
        if (n->type == NODE_ATTRIBUTE || n->type == NODE_TEXT || n->type == NODE_CDATA_SECTION)
            return n->value;
        buffer.clear();
        AppendText(n, buffer);
        return buffer;
    }

    // A node set against a plain value: true when some node compares true.
    static bool CompareNodes(Op op, const std::vector<Node*>& nodes, const Value& other)
    {
        std::string buffer;
        // One node is enough for Ne as well, so "!=" is not the opposite of "=": for values 1 and
        // 2, both "a = 1" and "a != 1" are true.
        for (const Node* n : nodes) {
            std::string_view s = StringOf(n, buffer);
            switch (other.kind) {
            case Value::String:
                if (CompareStrings(op, s, other.str))
                    return true;
                break;
            case Value::Number:
                if (CompareNumbers(op, ToNumber(s), other.num))
                    return true;
                break;
            default:
                break;
            }
        }
        return false;
    }

    // "@name = literal" and "path = literal" without building values for the common form.
    bool FastAttributeCompare(const Expr& e, Node* node, bool* result)
    {
        const Expr& left = *e.kids[0];
        const Expr& right = *e.kids[1];
        // False means that the shortcut does not apply and *result is untouched, so Bool goes the
        // general way. It requires the attribute on the left and a literal on the right, and
        // therefore needs no Mirror.
        if (left.op != Op::PathExpr || right.op != Op::Literal || left.path.absolute || left.path.steps.size() != 1)
            return false;
        const Step& step = left.path.steps[0];
        if (step.axis != Axis::Attribute || step.descendant || !step.predicates.empty())
            return false;
        for (const Node* a : node->attrs)
            if (AttributeVisible(step, a) && NameMatches(step, a) && CompareStrings(e.op, a->value, right.text)) {
                *result = true;
                return true;
            }
        *result = false;
        return true;
    }

    // Answers a single child or attribute step without predicates by looking at the lists
    // directly, stopping at the first match and building no node list.
    bool Exists(const Expr& e, Node* node)
    {
        if (e.op == Op::PathExpr && !e.path.absolute && e.path.steps.size() == 1) {
            const Step& step = e.path.steps[0];
            if (!step.descendant && step.predicates.empty() &&
                (step.axis == Axis::Attribute || step.axis == Axis::Child)) {
                if (step.axis == Axis::Attribute) {
                    for (const Node* a : node->attrs)
                        if (AttributeVisible(step, a) && NameMatches(step, a))
                            return true;
                } else {
                    for (const Node* c = node->first; c; c = c->next)
                        if (NameMatches(step, c))
                            return true;
                }
                return false;
            }
        }
        // One node proves that a path has a result, so its last step may stop there.
        return ToBool(Eval(e, node, e.op == Op::PathExpr ? 1 : 0));
    }

    bool Bool(const Expr& e, Node* node)
    {
        switch (e.op) {
        case Op::Or:
            // The right side is evaluated only when the left one does not settle the answer, so a
            // cheap test placed first saves the costly one.
            return Bool(*e.kids[0], node) || Bool(*e.kids[1], node);
        case Op::And:
            return Bool(*e.kids[0], node) && Bool(*e.kids[1], node);
        case Op::Not:
            return !Bool(*e.kids[0], node);
        case Op::PathExpr:
        case Op::Filter:
        case Op::Union:
            return Exists(e, node);
        case Op::Eq:
        case Op::Ne:
        case Op::Lt:
        case Op::Le:
        case Op::Gt:
        case Op::Ge: {
            bool fast = false;
            if (FastAttributeCompare(e, node, &fast))
                return fast;
            // Both sides are evaluated without a limit, because a later node may be the one that
            // makes the comparison true.
            Value a = Eval(*e.kids[0], node);
            Value b = Eval(*e.kids[1], node);
            return Compare(e.op, a, b);
        }
        default:
            return ToBool(Eval(e, node));
        }
    }

    // The kinds are tried in a fixed order: node sets first, then booleans, numbers and strings.
    // The first that applies decides how the other side is converted, so "'5' = 5" compares
    // numbers and "'x' = true()" compares truth values.
    static bool Compare(Op op, const Value& a, const Value& b)
    {
        if (a.kind == Value::Nodes && b.kind == Value::Nodes) {
            std::string ba, bb;
            for (const Node* x : a.nodes)
                for (const Node* y : b.nodes)
                    if (CompareStrings(op, StringOf(x, ba), StringOf(y, bb)))
                        return true;
            return false;
        }
        if (a.kind == Value::Nodes || b.kind == Value::Nodes) {
            const Value& nodes = a.kind == Value::Nodes ? a : b;
            const Value& other = a.kind == Value::Nodes ? b : a;
            Op effective = a.kind == Value::Nodes ? op : Mirror(op);
            // Against a boolean a node set counts by its existence: "a = true()" holds when there
            // is an "a", whatever its text.
            if (other.kind == Value::Boolean)
                return CompareNumbers(effective, ToBool(nodes) ? 1 : 0, other.b ? 1 : 0);
            return CompareNodes(effective, nodes.nodes, other);
        }
        if (a.kind == Value::Boolean || b.kind == Value::Boolean)
            return CompareNumbers(op, ToBool(a) ? 1 : 0, ToBool(b) ? 1 : 0);
        if (a.kind == Value::Number || b.kind == Value::Number) {
            double x = a.kind == Value::Number ? a.num : ToNumber(a.str);
            double y = b.kind == Value::Number ? b.num : ToNumber(b.str);
            return CompareNumbers(op, x, y);
        }
        return CompareStrings(op, a.str, b.str);
    }

    // Once set it stays set, as an Evaluator serves a single selection.
    bool failed = false;
};

// Being transparent, together with std::equal_to<>, it lets the cache be searched with a string
// view, so a query already compiled is found without copying its text.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::wstring_view text) const { return std::hash<std::wstring_view>{}(text); }
};

// What a thread keeps from one selection to the next: its compiled queries by text, each text
// with one compiled form per selection settings it met, and its spare node lists.
struct ThreadState {
    std::unordered_map<std::wstring, std::vector<std::shared_ptr<Query>>, TextHash, std::equal_to<>> queries;
    // Counts compiled forms, not texts: one text met under two settings counts twice.
    std::size_t compiled = 0;
    BufferPool pool;
    std::size_t visited = 0;
};

// Each thread has its own state, so the cache and the pool need no lock.
ThreadState& State()
{
    thread_local ThreadState state;
    return state;
}

// Resolved URIs and zero-based positions are built into a compiled query, so the text alone does
// not identify it: "a[1]" compiled for one language would select the wrong node in the other.
bool CompiledFor(const Query& query, const Document& doc)
{
    return query.namespaceMode == doc.hasSelectionNamespaces && query.xpath == doc.xpathLanguage &&
           (!query.namespaceMode || query.namespaces == doc.selectionNamespacesText);
}

std::shared_ptr<Query> Compile(std::wstring_view text, const Document& doc, ThreadState& state)
{
    auto found = state.queries.find(text);
    if (found != state.queries.end())
        for (const std::shared_ptr<Query>& query : found->second)
            if (CompiledFor(*query, doc))
                return query;
    Settings settings;
    settings.namespaces = &doc.selectionNamespaces;
    settings.namespaceMode = doc.hasSelectionNamespaces;
    settings.xpath = doc.xpathLanguage;
    Parser parser(text, settings);
    auto compiled = std::make_shared<Query>();
    compiled->root = parser.ParseAll();
    // A query that fails to parse is not stored and is parsed again the next time it is used.
    if (!compiled->root)
        return nullptr;
    compiled->namespaceMode = doc.hasSelectionNamespaces;
    compiled->xpath = doc.xpathLanguage;
    if (compiled->namespaceMode)
        compiled->namespaces = doc.selectionNamespacesText;
    // At 512 compiled forms the whole cache is emptied instead of tracking which entries are old.
    // The new query is not in it yet and survives through its own pointer.
    if (state.compiled >= 512) {
        state.queries.clear();
        state.compiled = 0;
        // Clearing invalidated the iterator, so it is set to the end, which makes the lines below
        // insert the text anew.
        found = state.queries.end();
    }
    if (found == state.queries.end())
        found = state.queries.emplace(std::wstring(text), std::vector<std::shared_ptr<Query>>()).first;
    found->second.push_back(compiled);
    ++state.compiled;
    return compiled;
}

} // namespace

// Returns at most limit nodes, or all for 0, in document order. No match is S_OK with an empty
// result. E_FAIL stands for a syntax error, an undeclared prefix, an operand that should have been
// a node set, or a query such as "1" or "a = b" whose value is none. result is emptied first, so a
// failure leaves no old nodes in it.
HRESULT Select(Node* context, std::wstring_view query, std::vector<Node*>& result, std::size_t limit)
{
    result.clear();
    if (!context)
        return E_POINTER;
    ThreadState& state = State();
    std::shared_ptr<Query> compiled = Compile(query, *context->doc, state);
    if (!compiled)
        return E_FAIL;
    Evaluator evaluator(state.pool, state.visited);
    evaluator.xpath_ = context->doc->xpathLanguage;
    Value value = evaluator.Eval(*compiled->root, context, limit);
    if (evaluator.failed || value.kind != Value::Nodes)
        return E_FAIL;
    result = std::move(value.nodes);
    return S_OK;
}

} // namespace platform::xml::detail

namespace platform::xml::Testing {

// Counts for the calling thread and keeps growing, so a measurement takes the difference of two
// readings.
std::size_t SelectionNodesVisited()
{
    return detail::State().visited;
}

// Applies to all threads and documents from their next suitable step on. The size is checked
// before an existing index is used, so a threshold above a document's node count also puts aside
// lists already built.
void SetNameIndexThreshold(std::size_t nodes)
{
    detail::g_nameIndexThreshold = nodes;
}

} // namespace platform::xml::Testing
