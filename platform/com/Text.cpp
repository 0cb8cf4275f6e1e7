/*
 * Converts between wide text, one code point per wchar_t, and UTF-8 or UTF-16, and builds the two
 * Win32 conversion calls on top. Malformed input does not make a conversion fail: each bad piece
 * becomes U+FFFD and the scan goes on behind it. The little-endian byte forms go through the
 * UTF-16 code units, so surrogates are handled in one place for each direction. The Win32 calls
 * convert the whole text into a temporary string first and then measure or copy it.
 */
#include "platform/com/Text.h"

#include <cstring>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Surrogates are excluded because they are only halves of a UTF-16 pair and not characters of
// their own.
bool IsScalar(char32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// The lead byte tells the length and each following byte carries six bits. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c)
{
    if (!IsScalar(c))
        c = kReplacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string ToUtf8(const wchar_t* text, std::size_t length)
{
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
        AppendUtf8(out, static_cast<char32_t>(text[i]));
    return out;
}

std::string ToUtf8(const std::wstring& text)
{
    return ToUtf8(text.data(), text.size());
}

std::wstring FromUtf8(const char* text, std::size_t length)
{
    std::wstring out;
    out.reserve(length);
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (i < length) {
        const unsigned char b = s[i];
        int extra = 0;
        char32_t c = 0;
        // The smallest code point that needs this many bytes. It exposes overlong forms: C0 AF
        // decodes to 0x2F, which is below 0x80 and is refused.
        char32_t min = 0;
        if (b < 0x80) {
            out += static_cast<wchar_t>(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, c = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, c = b & 0x07, min = 0x10000;
        } else {
            // A stray continuation byte or an impossible lead byte costs one replacement, and
            // decoding resumes at the next byte.
            out += static_cast<wchar_t>(kReplacement);
            ++i;
            continue;
        }
        // j ends as the number of bytes used up. When a continuation byte is missing it stops at
        // the offending byte, which is then decoded afresh: E2 82 41 gives one U+FFFD followed by
        // L'A'.
        std::size_t j = 1;
        for (; j <= static_cast<std::size_t>(extra); ++j) {
            // The bounds test comes first, so a sequence cut off by the end of the input is not
            // read past it.
            if (i + j >= length || (s[i + j] & 0xC0) != 0x80)
                break;
            c = (c << 6) | (s[i + j] & 0x3F);
        }
        if (j <= static_cast<std::size_t>(extra) || c < min || !IsScalar(c)) {
            out += static_cast<wchar_t>(kReplacement);
            i += j;
            continue;
        }
        out += static_cast<wchar_t>(c);
        i += j;
    }
    return out;
}

std::wstring FromUtf8(const std::string& text)
{
    return FromUtf8(text.data(), text.size());
}

std::u16string ToUtf16(const wchar_t* text, std::size_t length)
{
    std::u16string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        char32_t c = static_cast<char32_t>(text[i]);
        if (!IsScalar(c))
            c = kReplacement;
        if (c >= 0x10000) {
            // The remaining 20 bits are split into two halves of ten. U+1F600 becomes 0xF600,
            // which gives D83D and DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::u16string ToUtf16(const std::wstring& text)
{
    return ToUtf16(text.data(), text.size());
}

std::wstring FromUtf16(const char16_t* units, std::size_t count)
{
    std::wstring out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t u = units[i];
        // A high surrogate counts only together with a low one right behind it. The test i + 1 <
        // count must stand before units[i + 1] is read.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            out +=
                static_cast<wchar_t>(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            // Skips the low surrogate, which would otherwise be seen again as an unpaired one.
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out += static_cast<wchar_t>(kReplacement);
        } else {
            out += static_cast<wchar_t>(u);
        }
    }
    return out;
}

std::string ToUtf16LE(const wchar_t* text, std::size_t length)
{
    const std::u16string units = ToUtf16(text, length);
    std::string out(units.size() * 2, '\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        // Writing the bytes one by one makes the result independent of the host's byte order:
        // U+20AC is stored as AC 20.
        out[2 * i] = static_cast<char>(units[i] & 0xFF);
        out[2 * i + 1] = static_cast<char>(units[i] >> 8);
    }
    return out;
}

std::wstring FromUtf16LE(const unsigned char* bytes, std::size_t count)
{
    // The division drops an odd last byte.
    std::u16string units(count / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return FromUtf16(units.data(), units.size());
}

} // namespace platform

// The code page and flags are ignored and the output is UTF-8. No character is ever swapped for
// the caller's default one, so *usedDefault is FALSE.
int WideCharToMultiByte(UINT, DWORD, LPCWSTR wide, int wideLength, LPSTR narrow, int narrowSize, LPCSTR,
                        BOOL* usedDefault)
{
    if (usedDefault)
        *usedDefault = FALSE;
    if (!wide)
        return 0;
    // With a negative length the terminator is converted and counted too: L"é" gives 3 bytes. With
    // an explicit length no terminator is added to the output.
    const std::size_t len = wideLength < 0 ? std::wcslen(wide) + 1 : static_cast<std::size_t>(wideLength);
    const std::string s = platform::ToUtf8(wide, len);
    // The size query is answered before the buffer is checked, so narrow may be null for it.
    if (narrowSize == 0)
        return static_cast<int>(s.size());
    // A buffer that is too small gets nothing written, not a truncated text.
    if (!narrow || static_cast<std::size_t>(narrowSize) < s.size())
        return 0;
    std::memcpy(narrow, s.data(), s.size());
    return static_cast<int>(s.size());
}

// Mirrors the function above, but sizes and the result count wide characters, not bytes. A 3-byte
// sequence such as E2 82 AC therefore counts as 1.
int MultiByteToWideChar(UINT, DWORD, LPCSTR narrow, int narrowLength, LPWSTR wide, int wideSize)
{
    if (!narrow)
        return 0;
    const std::size_t len = narrowLength < 0 ? std::strlen(narrow) + 1 : static_cast<std::size_t>(narrowLength);
    const std::wstring s = platform::FromUtf8(narrow, len);
    if (wideSize == 0)
        return static_cast<int>(s.size());
    if (!wide || static_cast<std::size_t>(wideSize) < s.size())
        return 0;
    std::wmemcpy(wide, s.data(), s.size());
    return static_cast<int>(s.size());
}
