// Text operations on shared wide strings (a null string counts as empty) and the stream string:
// a 4-byte little-endian byte count, then the text as UTF-16LE code units without terminator.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Stream.h"

#include <stdexcept>

// The error of a stream string read or write; a std::runtime_error with the stream's result.
class stream_string_error : public std::runtime_error {
public:
    stream_string_error(const std::string& what, HRESULT result) : std::runtime_error(what), result_(result) {}
    HRESULT Result() const noexcept { return result_; }

private:
    HRESULT result_;
};

class CStringUtilities {
public:
    // False when the lengths differ; with ignoreCase a case-insensitive comparison.
    static bool Equals(const _bstr_t& a, const _bstr_t& b, bool ignoreCase);
    static _bstr_t ToLower(const _bstr_t& text);
    // White space is exactly blank, tab, line feed and carriage return.
    static _bstr_t TrimLeft(const _bstr_t& text);
    static _bstr_t TrimRight(const _bstr_t& text);
    static _bstr_t Trim(const _bstr_t& text);
    // The text with the first occurrence of the placeholder replaced by the value (no other
    // interpretation of the text: safe for translated texts).
    static _bstr_t Format(const _bstr_t& text, const _bstr_t& placeholder, const _bstr_t& value);
    // Every occurrence of search replaced, searching on after each inserted replacement (so a
    // replacement that holds the search text still ends); an empty search changes nothing.
    static _bstr_t ReplaceAll(const _bstr_t& text, const _bstr_t& search, const _bstr_t& replacement);
    static bool Contains(const _bstr_t& text, const _bstr_t& part);
    static bool StartsWith(const _bstr_t& text, const _bstr_t& part);
    static bool EndsWith(const _bstr_t& text, const _bstr_t& part);
    static _bstr_t SubstringAfterLast(const _bstr_t& text, const _bstr_t& characters);
    static _bstr_t SubstringBeforeFirst(const _bstr_t& text, const _bstr_t& characters);
    // The empty text when the text is shorter than start + count.
    static _bstr_t Mid(const _bstr_t& text, UINT start, UINT count);
    // a and b with exactly one separator between them.
    static _bstr_t JoinWithSeparator(const _bstr_t& a, const _bstr_t& b, const _bstr_t& separator);

    // Writes one stream string in a single write. std::invalid_argument for a null stream,
    // stream_string_error when the stream fails or takes fewer bytes.
    static void WriteToStream(const _bstr_t& text, IStream* stream);
    // Reads one stream string. std::invalid_argument for a null stream; stream_string_error when
    // the stream fails, ends before the count is read or the count is odd. Memory grows with
    // the bytes actually read, so a corrupted count cannot ask for a giant allocation.
    static _bstr_t ReadFromStream(IStream* stream);
};
