/*
 * Looks up a language text by its key and copies it as UTF-8 into a byte buffer of fixed size. The
 * object keeps only the key; the text is fetched anew at each call, also by CopyTo through
 * GetText.
 */
#include "DeviceModel/methods/BuiltInGetDictionaryString.h"

#include "dtmframework/base/LanguageSupport.h"

#include <cstring>
#include <string>

namespace {

// The UTF-8 form of one character (UTF-32 here); characters that are no Unicode scalar value
// become U+FFFD.
std::string Utf8(wchar_t character)
{
    auto code = static_cast<unsigned long>(character);
    // Surrogates and values above the Unicode range have no UTF-8 form; the replacement gives the
    // bytes EF BF BD.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        code = 0xFFFD;
    }
    std::string bytes;
    if (code < 0x80) {
        bytes += static_cast<char>(code);
    } else if (code < 0x800) {
        // U+00E9, for example, becomes C3 A9.
        bytes += static_cast<char>(0xC0 | (code >> 6));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        bytes += static_cast<char>(0xE0 | (code >> 12));
        bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (code >> 18));
        bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    }
    return bytes;
}

} // namespace

CBuiltInGetDictionaryString::CBuiltInGetDictionaryString(const _bstr_t& key) : m_strKey(key.c_str()) {}

_bstr_t CBuiltInGetDictionaryString::GetText() const
{
    return GetLanguageText(m_strKey);
}

bool CBuiltInGetDictionaryString::Exists() const
{
    return GetLanguageSupport().HasText(m_strKey);
}

void CBuiltInGetDictionaryString::CopyTo(BYTE* buffer, LONG size) const
{
    if (buffer == nullptr || size <= 0) {
        return;
    }
    const auto capacity = static_cast<std::size_t>(size);
    // Clearing first supplies the terminating 0 and leaves no old bytes behind a short text.
    std::memset(buffer, 0, capacity);
    std::size_t written = 0;
    for (wchar_t character : GetText().wstr()) {
        const std::string bytes = Utf8(character);
        // Stops at the first character that does not fit, so none is cut: with 4 bytes and "abc"
        // written, a two-byte character would need 5 and the last byte stays 0.
        if (written + bytes.size() > capacity) {
            break;
        }
        std::memcpy(buffer + written, bytes.data(), bytes.size());
        written += bytes.size();
    }
}
