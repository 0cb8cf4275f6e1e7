/*
 * Pins down the text helpers of CStringUtilities and the byte format in which it keeps strings in
 * a COM stream: a four-byte little-endian count of bytes, then the UTF-16 text without a
 * terminator. The text tests compare results with literals, often row by row from a table. The
 * stream tests build memory streams through NewStream and StreamOn and use PositionOf to see how
 * far a read went. Injected faults and damaged bytes must surface as stream_string_error with an
 * HRESULT the caller can query.
 */
#include "dtmframework/foundation/StringUtilities.h"

#include "platform/com/Stream.h"

#include <gtest/gtest.h>

#include <string>

using S = CStringUtilities;

TEST(StringUtilities, Comparison)
{
    // Null and empty are equal here too, even in the case-sensitive comparison.
    EXPECT_TRUE(S::Equals(_bstr_t(), _bstr_t(L""), false));
    EXPECT_TRUE(S::Equals(L"", L"", true));
    EXPECT_TRUE(S::Equals(L"Abc", L"aBC", true));
    EXPECT_FALSE(S::Equals(L"Abc", L"aBC", false));
    EXPECT_FALSE(S::Equals(L"abc", L"abcd", true)) << "different lengths differ even ignoring case";
    EXPECT_TRUE(S::Equals(L"abc", L"abc", false));
}

TEST(StringUtilities, CaseAndTrimming)
{
    EXPECT_EQ(S::ToLower(L"MiXeD Case"), _bstr_t(L"mixed case"));
    EXPECT_EQ(S::ToLower(_bstr_t()), _bstr_t(L""));
    struct Case {
        const wchar_t* text;
        const wchar_t* left;
        const wchar_t* right;
        const wchar_t* both;
    };
    // Spaces, tabs, carriage returns and line feeds are trimmed, but the last row keeps its
    // vertical tabs, so a trim built on iswspace would fail it.
    const Case cases[] = {
        {L"  a b  ", L"a b  ", L"  a b", L"a b"},
        {L"   ", L"", L"", L""},
        {L"", L"", L"", L""},
        {L"\t\r\nx\n", L"x\n", L"\t\r\nx", L"x"},
        {L"\vx\v", L"\vx\v", L"\vx\v", L"\vx\v"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(S::TrimLeft(c.text), _bstr_t(c.left));
        EXPECT_EQ(S::TrimRight(c.text), _bstr_t(c.right));
        EXPECT_EQ(S::Trim(c.text), _bstr_t(c.both));
    }
}

TEST(StringUtilities, FormatReplacesOnlyTheFirstPlaceholder)
{
    EXPECT_EQ(S::Format(L"{0} and {0}", L"{0}", L"x"), _bstr_t(L"x and {0}"));
    EXPECT_EQ(S::Format(L"none", L"{0}", L"x"), _bstr_t(L"none"));
    EXPECT_EQ(S::Format(L"%s %d {0}", L"{0}", L"%s"), _bstr_t(L"%s %d %s")) << "formats are not interpreted";
    EXPECT_EQ(S::Format(_bstr_t(), L"{0}", L"x"), _bstr_t(L""));
}

TEST(StringUtilities, ReplaceAllReplacesEachOccurrenceOnce)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* search;
        const wchar_t* replacement;
        const wchar_t* result;
    };
    // An empty search text leaves the input as it is; a plain search loop would match it at each
    // position without getting ahead. Adjacent matches are handled one by one: the two dots of
    // ".." become four colons.
    const Case cases[] = {
        {L"a.b.c", L".", L"::", L"a::b::c"}, {L"..", L".", L"::", L"::::"},
        {L"aaa", L"a", L"aa", L"aaaaaa"}, // the replacement holds the search text and is not searched again
        {L"abc", L"", L"x", L"abc"},         {L"abc", L"d", L"x", L"abc"},
        {L"abab", L"ab", L"", L""},          {L"", L"a", L"b", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S::ReplaceAll(c.text, c.search, c.replacement), _bstr_t(c.result)) << _bstr_t(c.text).utf8();
}

TEST(StringUtilities, SearchingAndCutting)
{
    EXPECT_TRUE(S::Contains(L"abcdef", L"cd"));
    EXPECT_TRUE(S::Contains(L"abc", L""));
    EXPECT_FALSE(S::Contains(L"abc", L"x"));
    EXPECT_TRUE(S::StartsWith(L"abc", L"ab"));
    EXPECT_FALSE(S::StartsWith(L"xabc", L"ab"));
    EXPECT_TRUE(S::EndsWith(L"file.xml", L".xml"));
    EXPECT_FALSE(S::EndsWith(L"xml", L".xml"));
    // The second argument is a set of characters, not a substring: the last backslash or slash is
    // the cut, which leaves "d". Searched as a whole, the pair "\/" would not be found and the
    // full text would come back.
    EXPECT_EQ(S::SubstringAfterLast(L"a\\b/c\\d", L"\\/"), _bstr_t(L"d"));
    EXPECT_EQ(S::SubstringAfterLast(L"abc", L"/"), _bstr_t(L"abc"));
    EXPECT_EQ(S::SubstringBeforeFirst(L"a.b.c", L"."), _bstr_t(L"a"));
    EXPECT_EQ(S::SubstringBeforeFirst(L"abc", L"."), _bstr_t(L"abc"));
    EXPECT_EQ(S::Mid(L"abcdef", 1, 3), _bstr_t(L"bcd"));
    EXPECT_EQ(S::Mid(L"abcdef", 3, 3), _bstr_t(L"def"));
    // Characters 3 to 6 are asked for but the last index is 5. The result is empty, not the
    // shortened "def".
    EXPECT_EQ(S::Mid(L"abcdef", 3, 4), _bstr_t(L"")) << "one beyond the end";
    // In 32-bit arithmetic 0xFFFFFFFF + 2 wraps to 1, which is below the length 3, so a range
    // check on the plain sum would let this start through.
    EXPECT_EQ(S::Mid(L"abc", 0xFFFFFFFFu, 2), _bstr_t(L""));
}

TEST(StringUtilities, JoinWithSeparator)
{
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        const wchar_t* separator;
        const wchar_t* joined;
    };
    // Exactly one separator ends up between the parts, whether both, one or neither of them brings
    // it. The last row shows that a separator of several characters is matched as a whole: "a::"
    // and "::b" give "a::b".
    const Case cases[] = {
        {L"C:\\dir\\", L"\\file", L"\\", L"C:\\dir\\file"},
        {L"C:\\dir\\", L"file", L"\\", L"C:\\dir\\file"},
        {L"C:\\dir", L"\\file", L"\\", L"C:\\dir\\file"},
        {L"C:\\dir", L"file", L"\\", L"C:\\dir\\file"},
        {L"a", L"b", L"", L"ab"},
        {L"a::", L"::b", L"::", L"a::b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S::JoinWithSeparator(c.a, c.b, c.separator), _bstr_t(c.joined));
}

namespace {
// TRUE hands the memory to the stream, which frees it on its last release. EXPECT is used because
// ASSERT cannot stand in a function that returns a value.
CComPtr<IStream> NewStream()
{
    CComPtr<IStream> stream;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    return stream;
}

// The size is passed along with the data, so zero bytes inside the content do not end it.
CComPtr<IStream> StreamOn(const std::string& bytes)
{
    CComPtr<IStream> stream;
    EXPECT_EQ(platform::CreateMemoryStreamOnBytes(bytes.data(), bytes.size(), &stream), S_OK);
    return stream;
}

// Seeking by zero from the current place moves nothing and only reports the position.
ULONGLONG PositionOf(IStream* stream)
{
    LARGE_INTEGER zero{};
    ULARGE_INTEGER position{};
    stream->Seek(zero, STREAM_SEEK_CUR, &position);
    return position.QuadPart;
}
} // namespace

TEST(StreamString, GoldenBytes)
{
    struct Case {
        _bstr_t text;
        std::string bytes;
    };
    // The byte strings need explicit lengths because they contain zeros. For "abc" the count is 3
    // * 2 = 6 and the whole is 4 + 6 = 10 bytes. The last character lies beyond the 16-bit range
    // and is stored as the surrogate pair D83D DE00, so its count is 4. Null is written like empty
    // and cannot be told apart afterwards.
    const Case cases[] = {
        {_bstr_t(L""), std::string(4, '\0')},
        {_bstr_t(), std::string(4, '\0')},
        {_bstr_t(L"abc"), std::string("\x06\x00\x00\x00"
                                      "a\0b\0c\0",
                                      10)},
        {_bstr_t(L"\u00E4\u20AC"), std::string("\x04\x00\x00\x00\xE4\x00\xAC\x20", 8)},
        {_bstr_t(L"\U0001F600"), std::string("\x04\x00\x00\x00\x3D\xD8\x00\xDE", 8)},
    };
    for (const Case& c : cases) {
        CComPtr<IStream> stream = NewStream();
        S::WriteToStream(c.text, stream);
        EXPECT_EQ(platform::GetMemoryStreamBytes(stream), c.bytes);
        // Reading starts from the literal bytes and not from the stream just written, so an error
        // made alike in writer and reader cannot cancel out.
        CComPtr<IStream> input = StreamOn(c.bytes);
        EXPECT_EQ(S::ReadFromStream(input), c.text);
        EXPECT_EQ(PositionOf(input), c.bytes.size());
    }
}

TEST(StreamString, ReadsOneStringAndNoMore)
{
    CComPtr<IStream> stream = NewStream();
    S::WriteToStream(L"", stream);
    S::WriteToStream(L"xy", stream);
    LARGE_INTEGER zero{};
    // Writing leaves the position at the end, so the stream has to be rewound before it is read.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(S::ReadFromStream(stream), _bstr_t(L""));
    EXPECT_EQ(PositionOf(stream), 4u) << "a zero count reads nothing more";
    EXPECT_EQ(S::ReadFromStream(stream), _bstr_t(L"xy"));
}

TEST(StreamString, NullStream)
{
    EXPECT_THROW(S::WriteToStream(L"a", nullptr), std::invalid_argument);
    EXPECT_THROW(S::ReadFromStream(nullptr), std::invalid_argument);
}

TEST(StreamString, TruncatedOrCorruptedStreamsFail)
{
    struct Case {
        const char* name;
        std::string bytes;
        HRESULT result;
    };
    // The odd count has all its 3 bytes present and must still fail, since UTF-16 units take two
    // bytes each. The giant count 0xFFFFFFFE is even, so a check for odd values alone does not
    // stop it.
    const Case cases[] = {
        {"no count", std::string(), E_FAIL},
        {"half a count", std::string("\x02\x00", 2), E_FAIL},
        {"text cut short", std::string("\x06\x00\x00\x00\x61\x00", 6), E_FAIL},
        {"odd count", std::string("\x03\x00\x00\x00\x61\x00\x62", 7), E_FAIL},
        {"giant count", std::string("\xFE\xFF\xFF\xFF\x61\x00", 6), E_FAIL},
    };
    for (const Case& c : cases) {
        CComPtr<IStream> stream = StreamOn(c.bytes);
        try {
            S::ReadFromStream(stream);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const stream_string_error& e) {
            EXPECT_EQ(e.Result(), c.result) << c.name;
            EXPECT_NE(std::string(e.what()).find("CStringUtilities::ReadFromStream"), std::string::npos);
            EXPECT_NE(std::string(e.what()).find(std::to_string(c.result)), std::string::npos);
        }
    }
}

TEST(StreamString, StreamFailures)
{
    CComPtr<IStream> stream = NewStream();
    platform::MemoryStreamFaults faults;
    faults.writeResult = STG_E_WRITEFAULT;
    platform::SetMemoryStreamFaults(stream, faults);
    try {
        S::WriteToStream(L"a", stream);
        FAIL();
    } catch (const stream_string_error& e) {
        // The HRESULT is printed as a signed decimal: 0x8003001D becomes -2147287011.
        EXPECT_STREQ(e.what(), "CStringUtilities::WriteToStream: Failed writing to stream. HRESULT=-2147287011");
        EXPECT_EQ(e.Result(), STG_E_WRITEFAULT);
    }

    faults = {};
    // "abc" needs 4 + 6 = 10 bytes and does not fit into five.
    faults.sizeLimit = 5;
    platform::SetMemoryStreamFaults(stream, faults);
    EXPECT_THROW(S::WriteToStream(L"abc", stream), stream_string_error) << "a short write is an error";

    CComPtr<IStream> input = StreamOn(std::string("\x02\x00\x00\x00\x61\x00", 6));
    faults = {};
    // The first read, for the count, succeeds and the second, for the text, fails. S_FALSE is not
    // an error to the FAILED macro, so the reader must not rely on that macro alone.
    faults.readsBeforeFailure = 1;
    faults.readResult = S_FALSE;
    platform::SetMemoryStreamFaults(input, faults);
    try {
        S::ReadFromStream(input);
        FAIL();
    } catch (const stream_string_error& e) {
        EXPECT_EQ(e.Result(), S_FALSE) << "the stream's own result is reported";
        EXPECT_STREQ(e.what(), "CStringUtilities::ReadFromStream: Failed reading from stream. HRESULT=1");
    }
}
