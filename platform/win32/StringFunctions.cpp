/*
 * Compares, case-maps and steps through strings one character at a time. The wide comparisons and
 * the buffer conversions go through ToLowerChar and ToUpperChar, which share one locale object
 * made on first use, while _stricmp works on single bytes in the process locale. The whole-string
 * conversions measure the text and hand it to the counted ones, which change it in place.
 */
#include "platform/win32/StringFunctions.h"

#include <cctype>
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace platform {
namespace {
// A UTF-8 locale for the wide case functions; the process locale may well be "C", in which
// towlower maps ASCII only.
locale_t CaseLocale()
{
    // Made once, even when threads race to the first call, and kept for the life of the process.
    // It stays null when neither locale is installed; the mappings then follow the process locale.
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        if (!l)
            l = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
        return l;
    }();
    return loc;
}
} // namespace

wchar_t ToLowerChar(wchar_t c)
{
    const locale_t loc = CaseLocale();
    return static_cast<wchar_t>(loc ? towlower_l(static_cast<wint_t>(c), loc) : std::towlower(static_cast<wint_t>(c)));
}

wchar_t ToUpperChar(wchar_t c)
{
    const locale_t loc = CaseLocale();
    return static_cast<wchar_t>(loc ? towupper_l(static_cast<wint_t>(c), loc) : std::towupper(static_cast<wint_t>(c)));
}
} // namespace platform

int _wcsicmp(const wchar_t* a, const wchar_t* b)
{
    // Null sorts before any string, even an empty one, and two nulls are equal.
    if (!a || !b)
        return a == b ? 0 : (a ? 1 : -1);
    for (;; ++a, ++b) {
        const wint_t ca = static_cast<wint_t>(platform::ToLowerChar(*a));
        const wint_t cb = static_cast<wint_t>(platform::ToLowerChar(*b));
        // The order is that of the lower-case forms: "_" (0x5F) sorts before "A", which is
        // compared as "a" (0x61), although "A" itself is 0x41.
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

int _wcsnicmp(const wchar_t* a, const wchar_t* b, std::size_t count)
{
    if (!a || !b)
        return a == b ? 0 : (a ? 1 : -1);
    // A count of 0 compares nothing and gives 0. The terminator ends the loop early, so count may
    // exceed both lengths.
    for (std::size_t i = 0; i < count; ++i) {
        const wint_t ca = static_cast<wint_t>(platform::ToLowerChar(a[i]));
        const wint_t cb = static_cast<wint_t>(platform::ToLowerChar(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
    return 0;
}

int _stricmp(const char* a, const char* b)
{
    if (!a || !b)
        return a == b ? 0 : (a ? 1 : -1);
    for (;; ++a, ++b) {
        // Without the cast a byte above 0x7F could be negative, for which tolower is undefined.
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

DWORD CharLowerBuffW(LPWSTR text, DWORD length)
{
    if (!text)
        return 0;
    // Only length bounds the loop: a zero inside the range does not stop it, and no terminator is
    // needed.
    for (DWORD i = 0; i < length; ++i)
        text[i] = platform::ToLowerChar(text[i]);
    return length;
}

DWORD CharUpperBuffW(LPWSTR text, DWORD length)
{
    if (!text)
        return 0;
    for (DWORD i = 0; i < length; ++i)
        text[i] = platform::ToUpperChar(text[i]);
    return length;
}

LPWSTR CharLowerW(LPWSTR text)
{
    if (text)
        CharLowerBuffW(text, static_cast<DWORD>(std::wcslen(text)));
    return text;
}

LPWSTR CharUpperW(LPWSTR text)
{
    if (text)
        CharUpperBuffW(text, static_cast<DWORD>(std::wcslen(text)));
    return text;
}

LPWSTR CharNextW(LPCWSTR current)
{
    if (!current)
        return nullptr;
    return const_cast<LPWSTR>(*current ? current + 1 : current);
}

LPWSTR CharPrevW(LPCWSTR start, LPCWSTR current)
{
    if (!start || !current)
        return nullptr;
    return const_cast<LPWSTR>(current > start ? current - 1 : start);
}

int lstrlenW(LPCWSTR text)
{
    return text ? static_cast<int>(std::wcslen(text)) : 0;
}
