// The matcher's dialect, translated into PCRE2 (32-bit code units: wchar_t texts as they are).
#include "platform/com/AtlRegExp.h"

// Turns a pattern of the dialect into PCRE2 syntax, compiles it and reports matches as pointers
// into the caller's text. Parse calls Translate, whose Translator reads the pattern once from left
// to right and writes literal characters as hex escapes, so that none of them can act as a PCRE2
// operator. The compiled code and the group count go into a RegExpProgram, which Match runs, so a
// successful Parse has to come first. Match results hold no characters of their own: the text must
// outlive them. pcre2.h needs the code unit width defined before it is included.
#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

#include <cstdio>
#include <cwchar>

// The casts to PCRE2_SPTR below reinterpret wchar_t pointers, so both types need the same width;
// where wchar_t has 16 bits the build stops here.
static_assert(sizeof(wchar_t) == sizeof(PCRE2_UCHAR32), "wchar_t texts are matched as they are");

namespace platform {

namespace {

// A character as a PCRE2 literal.
void Literal(std::wstring& out, wchar_t c)
{
    // The longest result, "\x{ffffffff}", takes 12 characters and the terminator.
    wchar_t buffer[16];
    std::swprintf(buffer, 16, L"\\x{%x}", static_cast<unsigned>(c));
    out += buffer;
}

// One object serves one pattern: Run moves m_p to the end and nothing sets it back.
class Translator {
public:
    explicit Translator(const wchar_t* pattern) : m_p(pattern) {}

    // groups is only counted up, so the caller passes it in as 0. After an error, out holds a
    // partial translation that Translate discards.
    REParseError Run(std::wstring& out, UINT& groups)
    {
        // Open groups: true for a brace, false for a parenthesis.
        std::vector<bool> open;
        // Whether the last item can take a repeat.
        bool operand = false;
        for (; *m_p; ++m_p) {
            const wchar_t c = *m_p;
            switch (c) {
            case L'{':
                open.push_back(true);
                out += L'(';
                // Only braces become capturing groups: "(a){b}" turns into "(?:\x{61})(\x{62})",
                // where b is PCRE2's group 1 and the dialect's group 0.
                ++groups;
                operand = false;
                break;
            case L'(':
                open.push_back(false);
                out += L"(?:";
                operand = false;
                break;
            case L'}':
            case L')':
                if (open.empty())
                    return c == L'}' ? REPARSE_ERROR_BRACE_EXPECTED : REPARSE_ERROR_PAREN_EXPECTED;
                // The error names what the innermost open group needs: "{a)" gives BRACE_EXPECTED,
                // "(a}" gives PAREN_EXPECTED.
                if (open.back() != (c == L'}'))
                    return open.back() ? REPARSE_ERROR_BRACE_EXPECTED : REPARSE_ERROR_PAREN_EXPECTED;
                open.pop_back();
                out += L')';
                operand = true;
                break;
            case L'?':
            case L'*':
            case L'+':
                // There is nothing to repeat at the start of the pattern, a group or an
                // alternative, nor after an anchor: "*a", "(+a)", "a|?" and "^*" end here.
                if (!operand)
                    return REPARSE_ERROR_EMPTY_REPEATOP;
                out += c;
                // A lazy repeat: the operator followed by "?".
                if (m_p[1] == L'?') {
                    out += L'?';
                    ++m_p;
                }
                // A second operator is refused: "a*+" would otherwise reach PCRE2 as a possessive
                // repeat.
                operand = false;
                break;
            case L'|':
                out += L'|';
                operand = false;
                break;
            case L'^':
                out += L'^';
                operand = false;
                break;
            case L'$':
                out += L'$';
                operand = false;
                break;
            case L'.':
                out += L'.';
                operand = true;
                break;
            case L'[': {
                // Class leaves m_p on the "]", which the loop's own increment then passes.
                const REParseError error = Class(out);
                if (error != REPARSE_ERROR_OK)
                    return error;
                operand = true;
                break;
            }
            case L']':
                return REPARSE_ERROR_BRACKET_EXPECTED;
            case L'\\': {
                const wchar_t next = m_p[1];
                if (!next)
                    return REPARSE_ERROR_UNEXPECTED;
                ++m_p;
                // "\d" is the only escape of an ASCII letter or digit accepted here; escaped
                // punctuation becomes a literal, "\." for example "\x{2e}".
                if (next == L'd')
                    out += L"[0-9]";
                else if ((next >= L'a' && next <= L'z') || (next >= L'A' && next <= L'Z') ||
                         (next >= L'0' && next <= L'9'))
                    return REPARSE_ERROR_UNEXPECTED; // an abbreviation this dialect has not
                else
                    Literal(out, next);
                operand = true;
                break;
            }
            default:
                Literal(out, c);
                operand = true;
                break;
            }
        }
        if (!open.empty())
            return open.back() ? REPARSE_ERROR_BRACE_EXPECTED : REPARSE_ERROR_PAREN_EXPECTED;
        return REPARSE_ERROR_OK;
    }

private:
    // "[" at m_p: the class up to its "]"; m_p ends on the "]".
    REParseError Class(std::wstring& out)
    {
        ++m_p;
        out += L'[';
        if (*m_p == L'^') {
            out += L'^';
            ++m_p;
        }
        bool empty = true;
        while (*m_p && *m_p != L']') {
            wchar_t first = 0;
            if (!Member(first))
                return REPARSE_ERROR_UNEXPECTED;
            // 0 can stand for "\d" because the loop stops at the terminating zero before Member
            // could read it. No range starts with "\d": in "[\d-x]" the "-" is read next, as a
            // plain member.
            if (first == 0) {
                out += L"0-9"; // "\d" inside the class
                empty = false;
                continue;
            }
            // A "-" right before the "]" is a plain member: "[a-]" matches "a" or "-".
            if (m_p[0] == L'-' && m_p[1] && m_p[1] != L']') {
                ++m_p;
                wchar_t last = 0;
                // "\d" cannot end a range, so "[a-\d]" is an error.
                if (!Member(last) || last == 0)
                    return REPARSE_ERROR_INVALID_RANGE;
                // Refused here, so that "[z-a]" (0x7a to 0x61) gets the dialect's own error and
                // not one from pcre2_compile.
                if (last < first)
                    return REPARSE_ERROR_INVALID_RANGE;
                Literal(out, first);
                out += L'-';
                Literal(out, last);
            } else {
                Literal(out, first);
            }
            empty = false;
        }
        if (*m_p != L']')
            return REPARSE_ERROR_BRACKET_EXPECTED;
        // Reached by "[]" and "[^]": a "]" closes the class even in first place.
        if (empty)
            return REPARSE_ERROR_EMPTY_RANGE;
        out += L']';
        return REPARSE_ERROR_OK;
    }

    // One character of a class at m_p (0 for "\d"); m_p moves past it.
    bool Member(wchar_t& c)
    {
        if (*m_p == L'\\') {
            if (!m_p[1])
                return false;
            // Any other escaped character stands for itself here, letters included, so "\]" and
            // "\-" put those two into a class.
            c = m_p[1] == L'd' ? 0 : m_p[1];
            m_p += 2;
            return true;
        }
        c = *m_p++;
        return true;
    }

    const wchar_t* m_p;
};

} // namespace

// Owns the compiled code and frees it once, which is why it cannot be copied.
class RegExpProgram {
public:
    RegExpProgram(pcre2_code* code, UINT groups) : m_code(code), m_groups(groups) {}
    ~RegExpProgram() { pcre2_code_free(m_code); }
    RegExpProgram(const RegExpProgram&) = delete;
    RegExpProgram& operator=(const RegExpProgram&) = delete;

    UINT Groups() const { return m_groups; }

    // Without a match it returns before touching context or end, so both keep their earlier
    // values.
    bool Match(const wchar_t* input, RegExpMatch* context, const wchar_t** end) const
    {
        pcre2_match_data* data = pcre2_match_data_create_from_pattern(m_code, nullptr);
        if (!data)
            return false;
        const std::size_t length = std::wcslen(input);
        const int rc = pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(input), length, 0, 0, data, nullptr);
        if (rc < 0) {
            pcre2_match_data_free(data);
            return false;
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        const uint32_t pairs = pcre2_get_ovector_count(data);
        auto group = [&](uint32_t i) {
            RegExpMatch::MatchGroup g;
            // rc is one more than the highest group that matched. For "{a}|{b}" on "a" rc is 2, so
            // group 2 fails the rc test; on "b" rc is 3 and group 1 is PCRE2_UNSET. Both stay
            // null.
            if (i < pairs && i < static_cast<uint32_t>(rc) && ovector[2 * i] != PCRE2_UNSET) {
                g.szStart = input + ovector[2 * i];
                g.szEnd = input + ovector[2 * i + 1];
            }
            return g;
        };
        if (context) {
            context->m_uNumGroups = m_groups;
            context->m_Match = group(0);
            context->m_groups.clear();
            // PCRE2's group 0 is the whole match, so the dialect's group i is PCRE2's group i + 1.
            for (UINT i = 0; i < m_groups; ++i)
                context->m_groups.push_back(group(i + 1));
        }
        if (end)
            *end = input + ovector[1];
        pcre2_match_data_free(data);
        return true;
    }

private:
    pcre2_code* m_code;
    UINT m_groups;
};

void RegExpMatch::GetMatch(UINT group, const wchar_t** start, const wchar_t** end) const
{
    const MatchGroup g = group < m_groups.size() ? m_groups[group] : MatchGroup{};
    if (start)
        *start = g.szStart;
    if (end)
        *end = g.szEnd;
}

void RegExpMatch::GetMatch(UINT group, MatchGroup* match) const
{
    if (match)
        GetMatch(group, &match->szStart, &match->szEnd);
}

RegExpBase::RegExpBase() = default;
RegExpBase::~RegExpBase() = default;

std::wstring RegExpBase::Translate(const wchar_t* pattern, REParseError* error, UINT* groups)
{
    UINT count = 0;
    std::wstring out;
    REParseError result = REPARSE_ERROR_INVALID_INPUT;
    if (pattern) {
        Translator translator(pattern);
        result = translator.Run(out, count);
    }
    if (error)
        *error = result;
    if (groups)
        *groups = result == REPARSE_ERROR_OK ? count : 0;
    return result == REPARSE_ERROR_OK ? out : std::wstring();
}

REParseError RegExpBase::Parse(const wchar_t* pattern, BOOL caseSensitive)
{
    m_program.reset();
    REParseError error = REPARSE_ERROR_OK;
    UINT groups = 0;
    const std::wstring translated = Translate(pattern, &error, &groups);
    if (error != REPARSE_ERROR_OK)
        return error;
    int code = 0;
    PCRE2_SIZE offset = 0;
    // "." is any character and "$" the very end, as in the dialect.
    uint32_t options = PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY;
    if (!caseSensitive)
        options |= PCRE2_CASELESS;
    // PCRE2_UTF is not set, so each wchar_t counts as one character whatever its value.
    pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.c_str()), translated.size(), options,
                                         &code, &offset, nullptr);
    if (!compiled)
        return code == PCRE2_ERROR_HEAPLIMIT || code == PCRE2_ERROR_NOMEMORY ? REPARSE_ERROR_OUTOFMEMORY
                                                                             : REPARSE_ERROR_UNEXPECTED;
    m_program = std::make_unique<RegExpProgram>(compiled, groups);
    return REPARSE_ERROR_OK;
}

BOOL RegExpBase::Match(const wchar_t* input, RegExpMatch* context, const wchar_t** end) const
{
    if (!input || !m_program)
        return FALSE;
    return m_program->Match(input, context, end) ? TRUE : FALSE;
}

UINT RegExpBase::GetGroupCount() const
{
    return m_program ? m_program->Groups() : 0;
}

} // namespace platform
