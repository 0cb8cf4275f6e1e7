// Regular expressions in the dialect of ATL's matcher (CAtlRegExp, CAtlREMatchContext): braces
// capture a group (groups are numbered from 0 by their opening brace), parentheses only group, "\d"
// is a decimal digit, "[...]" a class (ranges, "^" negates), "?" "*" "+" repeat (greedily; "??"
// "*?" "+?" lazily), "|" separates alternatives, "." is any character, "^" and "$" anchor at the
// start and the end of the text, "\" takes the next character literally; every other character
// stands for itself. A pattern without "^" may match anywhere in the text and one without "$" need
// not reach its end. Parse translates a pattern once into a PCRE2 program; Match runs it.
#pragma once

#include "platform/com/Types.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

enum REParseError {
    REPARSE_ERROR_OK = 0,
    REPARSE_ERROR_OUTOFMEMORY,
    REPARSE_ERROR_BRACE_EXPECTED,
    REPARSE_ERROR_PAREN_EXPECTED,
    REPARSE_ERROR_BRACKET_EXPECTED,
    REPARSE_ERROR_UNEXPECTED,
    REPARSE_ERROR_EMPTY_RANGE,
    REPARSE_ERROR_INVALID_GROUP,
    REPARSE_ERROR_INVALID_RANGE,
    REPARSE_ERROR_EMPTY_REPEATOP,
    REPARSE_ERROR_INVALID_INPUT,
};

// The character traits of the wide-character matcher (the only one).
struct CAtlRECharTraitsW {
    using RECHARTYPE = wchar_t;
};
using CAtlRECharTraits = CAtlRECharTraitsW;

namespace platform {

class RegExpProgram;

// The groups of the last match: m_uNumGroups is the pattern's number of groups; a group that took
// no part in the match has null start and end.
class RegExpMatch {
public:
    struct MatchGroup {
        const wchar_t* szStart = nullptr;
        const wchar_t* szEnd = nullptr;
    };

    UINT m_uNumGroups = 0;
    MatchGroup m_Match; // the whole match

    // The group's start and end (end excluded); null for a group number out of range.
    void GetMatch(UINT group, const wchar_t** start, const wchar_t** end) const;
    void GetMatch(UINT group, MatchGroup* match) const;

private:
    friend class RegExpProgram;
    std::vector<MatchGroup> m_groups;
};

class RegExpBase {
public:
    RegExpBase();
    ~RegExpBase();
    RegExpBase(const RegExpBase&) = delete;
    RegExpBase& operator=(const RegExpBase&) = delete;

    // Translates and compiles the pattern; REPARSE_ERROR_INVALID_INPUT for a null pattern. A pattern
    // that does not parse leaves no program: Match then answers FALSE.
    REParseError Parse(const wchar_t* pattern, BOOL caseSensitive = TRUE);
    // The first (leftmost) match in the text; context receives the groups, end (when given) where
    // the match ends. FALSE when there is none, for a null text or without a parsed pattern.
    BOOL Match(const wchar_t* input, RegExpMatch* context, const wchar_t** end = nullptr) const;
    // The number of groups of the parsed pattern.
    UINT GetGroupCount() const;

    // The PCRE2 form of a pattern of the dialect (for tests); empty with the error when it does not
    // translate.
    static std::wstring Translate(const wchar_t* pattern, REParseError* error, UINT* groups = nullptr);

private:
    std::unique_ptr<RegExpProgram> m_program;
};

} // namespace platform

template <class CharTraits = CAtlRECharTraits> class CAtlREMatchContext : public platform::RegExpMatch {
    static_assert(std::is_same_v<typename CharTraits::RECHARTYPE, wchar_t>, "only wide-character matching");

public:
    using RECHAR = typename CharTraits::RECHARTYPE;
};

template <class CharTraits = CAtlRECharTraits> class CAtlRegExp : public platform::RegExpBase {
    static_assert(std::is_same_v<typename CharTraits::RECHARTYPE, wchar_t>, "only wide-character matching");

public:
    using RECHAR = typename CharTraits::RECHARTYPE;
    BOOL Match(const RECHAR* input, CAtlREMatchContext<CharTraits>* context, const RECHAR** end = nullptr) const
    {
        return RegExpBase::Match(input, context, end);
    }
};
