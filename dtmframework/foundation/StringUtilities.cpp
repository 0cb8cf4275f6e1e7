/*
 * Provides text helpers that return new strings and leave their arguments alone, plus the reading
 * and writing of length-prefixed strings on a COM stream. WriteToStream builds the byte count and
 * the text in one buffer; ReadFromStream takes the count first and then that many bytes, both
 * through ReadBytes. Stream failures go through WriteFailed and ReadFailed, which put the HRESULT
 * into the message and into the exception, where callers can fetch it.
 */
#include "dtmframework/foundation/StringUtilities.h"

#include "platform/com/Text.h"
#include "platform/win32/StringFunctions.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool IsWhiteSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r';
}

std::string HResultText(HRESULT hr)
{
    return std::to_string(static_cast<long>(hr));
}

[[noreturn]] void WriteFailed(HRESULT hr)
{
    const _bstr_t text =
        CStringUtilities::Format(L"CStringUtilities::WriteToStream: Failed writing to stream. HRESULT={0}", L"{0}",
                                 _bstr_t(HResultText(hr).c_str()));
    throw stream_string_error(text.utf8(), hr);
}

[[noreturn]] void ReadFailed(HRESULT hr)
{
    throw stream_string_error(
        "CStringUtilities::ReadFromStream: Failed reading from stream. HRESULT=" + HResultText(hr), hr);
}

// Reads exactly count bytes into the end of bytes, in chunks so that memory follows what the
// stream really holds.
void ReadBytes(IStream* stream, std::size_t count, std::string& bytes)
{
    constexpr std::size_t chunk = 64 * 1024;
    while (count > 0) {
        // A header that claims 4 GB on a nearly empty stream costs one 64 KB chunk before the
        // short read ends the loop.
        const std::size_t want = count < chunk ? count : chunk;
        const std::size_t at = bytes.size();
        try {
            bytes.resize(at + want);
        } catch (const std::exception&) {
            // Deliberately a different type from stream_string_error, since the stream itself has
            // not failed and there is no HRESULT to carry.
            throw std::runtime_error("CStringUtilities::ReadFromStream: Out of memory");
        }
        ULONG read = 0;
        const HRESULT hr = stream->Read(bytes.data() + at, static_cast<ULONG>(want), &read);
        // S_FALSE counts as a failure as well, because the count must be met exactly.
        if (hr != S_OK)
            ReadFailed(hr);
        if (read != want)
            ReadFailed(E_FAIL); // the stream ended before the count
        count -= want;
    }
}

} // namespace

bool CStringUtilities::Equals(const _bstr_t& a, const _bstr_t& b, bool ignoreCase)
{
    if (a.length() != b.length())
        return false;
    // Settles null against empty as equal before any character pointer is compared.
    if (a.length() == 0)
        return true;
    if (ignoreCase)
        return _wcsicmp(a.c_str(), b.c_str()) == 0;
    return std::wcscmp(a.c_str(), b.c_str()) == 0;
}

_bstr_t CStringUtilities::ToLower(const _bstr_t& text)
{
    std::wstring value = text.wstr();
    // Works in place on a counted buffer, so the length stays the same.
    if (!value.empty())
        CharLowerBuffW(value.data(), static_cast<DWORD>(value.size()));
    return _bstr_t(value);
}

_bstr_t CStringUtilities::TrimLeft(const _bstr_t& text)
{
    const wchar_t* p = text.c_str();
    while (*p && IsWhiteSpace(*p))
        p = CharNextW(p);
    return _bstr_t(std::wstring(p, text.c_str() + text.length()));
}

_bstr_t CStringUtilities::TrimRight(const _bstr_t& text)
{
    const wchar_t* start = text.c_str();
    const wchar_t* end = start + text.length();
    // The test against start ends the walk when the whole text is white space, leaving an empty
    // range.
    while (end > start && IsWhiteSpace(*CharPrevW(start, end)))
        end = CharPrevW(start, end);
    return _bstr_t(std::wstring(start, end));
}

_bstr_t CStringUtilities::Trim(const _bstr_t& text)
{
    return TrimLeft(TrimRight(text));
}

_bstr_t CStringUtilities::Format(const _bstr_t& text, const _bstr_t& placeholder, const _bstr_t& value)
{
    std::wstring result = text.wstr();
    const std::wstring key = placeholder.wstr();
    // An empty placeholder would be found at position 0 and put the value in front of the text.
    if (key.empty())
        return _bstr_t(result);
    const std::size_t at = result.find(key);
    if (at == std::wstring::npos)
        return _bstr_t(result);
    result.replace(at, key.size(), value.wstr());
    return _bstr_t(result);
}

_bstr_t CStringUtilities::ReplaceAll(const _bstr_t& text, const _bstr_t& search, const _bstr_t& replacement)
{
    std::wstring result = text.wstr();
    const std::wstring key = search.wstr();
    // An empty search text matches at every position, so the loop below would never end.
    if (key.empty())
        return _bstr_t(result);
    const std::wstring with = replacement.wstr();
    // Replacing "a" by "ab" in "aa" gives "aba", goes on at index 2 and ends with "abab".
    for (std::size_t at = result.find(key); at != std::wstring::npos; at = result.find(key, at + with.size()))
        result.replace(at, key.size(), with);
    return _bstr_t(result);
}

bool CStringUtilities::Contains(const _bstr_t& text, const _bstr_t& part)
{
    // An empty part is found in every text; StartsWith and EndsWith also answer true for it.
    return text.wstr().find(part.wstr()) != std::wstring::npos;
}

bool CStringUtilities::StartsWith(const _bstr_t& text, const _bstr_t& part)
{
    return text.wstr().find(part.wstr()) == 0;
}

bool CStringUtilities::EndsWith(const _bstr_t& text, const _bstr_t& part)
{
    return text.wstr().ends_with(part.wstr());
}

_bstr_t CStringUtilities::SubstringAfterLast(const _bstr_t& text, const _bstr_t& characters)
{
    const std::wstring value = text.wstr();
    // The argument is a set of single characters, not a substring: with "/\" the text "a\b/c.txt"
    // gives "c.txt". Without a match the whole text is returned, and a match on the last character
    // gives the empty text.
    const std::size_t at = value.find_last_of(characters.wstr());
    return at == std::wstring::npos ? _bstr_t(value) : _bstr_t(value.substr(at + 1));
}

_bstr_t CStringUtilities::SubstringBeforeFirst(const _bstr_t& text, const _bstr_t& characters)
{
    const std::wstring value = text.wstr();
    // Also a set of characters: "a;b,c" with ",;" gives "a". Without a match the whole text is
    // returned.
    const std::size_t at = value.find_first_of(characters.wstr());
    return at == std::wstring::npos ? _bstr_t(value) : _bstr_t(value.substr(0, at));
}

_bstr_t CStringUtilities::Mid(const _bstr_t& text, UINT start, UINT count)
{
    // The sum is formed in 64 bits, since start + count could wrap in 32. For a text of length 5,
    // start 3 with count 2 gives the last two characters, while count 3 gives the empty text.
    if (static_cast<ULONGLONG>(text.length()) < static_cast<ULONGLONG>(start) + count)
        return _bstr_t(L"");
    return _bstr_t(text.wstr().substr(start, count));
}

_bstr_t CStringUtilities::JoinWithSeparator(const _bstr_t& a, const _bstr_t& b, const _bstr_t& separator)
{
    if (separator.length() == 0)
        return a + b;
    const bool aHas = EndsWith(a, separator);
    const bool bHas = StartsWith(b, separator);
    // When just one side brings the separator, plain joining is right: "a/" and "b" give "a/b".
    if (aHas != bHas)
        return a + b;
    // Both sides have it, so the one leading b is dropped: "a/" and "/b" give "a/b".
    if (aHas)
        return a + _bstr_t(b.wstr().substr(separator.length()));
    return a + separator + b;
}

void CStringUtilities::WriteToStream(const _bstr_t& text, IStream* stream)
{
    if (!stream)
        throw std::invalid_argument("CStringUtilities::WriteToStream: Stream is null");
    CComPtr<IStream> held(stream);
    const std::string units = platform::ToUtf16LE(text.c_str(), text.length());
    // The text and its 4-byte header together must fit the ULONG length that Write takes.
    if (units.size() > 0xFFFFFFFFu - 4)
        WriteFailed(E_INVALIDARG);
    const DWORD count = static_cast<DWORD>(units.size());
    std::string bytes;
    bytes.reserve(4 + units.size());
    // Low byte first: "Hi" becomes 04 00 00 00 48 00 69 00. The count is in bytes, not characters.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((count >> (8 * i)) & 0xFF));
    bytes += units;
    ULONG written = 0;
    const HRESULT hr = held->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    if (hr != S_OK)
        WriteFailed(hr);
    if (written != bytes.size())
        WriteFailed(STG_E_MEDIUMFULL);
}

_bstr_t CStringUtilities::ReadFromStream(IStream* stream)
{
    if (!stream)
        throw std::invalid_argument("CStringUtilities::ReadFromStream: Stream is null");
    CComPtr<IStream> held(stream);
    std::string header;
    ReadBytes(held, 4, header);
    DWORD count = 0;
    // Goes from the last byte to the first to undo the low-byte-first order. The unsigned cast
    // keeps bytes of 0x80 and above from being sign-extended.
    for (int i = 3; i >= 0; --i)
        count = (count << 8) | static_cast<unsigned char>(header[static_cast<std::size_t>(i)]);
    if (count == 0)
        return _bstr_t(L"");
    // Each UTF-16 unit takes two bytes, so an odd count cannot be text. At this point the pointer
    // has already passed the header.
    if (count % 2 != 0)
        ReadFailed(E_FAIL);
    std::string units;
    ReadBytes(held, count, units);
    return _bstr_t(platform::FromUtf16LE(reinterpret_cast<const unsigned char*>(units.data()), units.size()));
}
