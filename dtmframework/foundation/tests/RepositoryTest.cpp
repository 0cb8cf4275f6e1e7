/*
 * Checks the key and value store, its dirty flag and its binary stream form. Most tests fill a
 * CRepository, turn it into bytes with Written and compare those bytes or load them into another
 * repository through StreamOn. The stream holds a count followed by the items in key order, so the
 * order of keys is part of the stored format and is tested by itself. Reading merges into what is
 * there, and a read that fails keeps the items it had already taken.
 */
#include "dtmframework/foundation/Repository.h"

#include "dtmframework/foundation/BaseException.h"
#include "platform/com/Text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Each call writes into a new stream, so two results can be compared byte for byte.
std::string Written(CRepository& repository)
{
    CComPtr<IStream> stream = CStreamWrapper::CreateMemoryStream();
    CStreamWrapper wrapper(stream);
    repository.WriteToStream(wrapper);
    return platform::GetMemoryStreamBytes(stream);
}

CComPtr<IStream> StreamOn(const std::string& bytes)
{
    CComPtr<IStream> stream;
    // An ASSERT macro cannot be used in a function that returns a value, so a failure is only
    // recorded here.
    EXPECT_EQ(platform::CreateMemoryStreamOnBytes(bytes.data(), bytes.size(), &stream), S_OK);
    return stream;
}

} // namespace

TEST(Repository, NewRepositoryIsDirtyAndEmpty)
{
    CRepository repository;
    EXPECT_TRUE(repository.IsDirty());
    // With no items the stream is just the four-byte count, which is zero.
    EXPECT_EQ(Written(repository), std::string(4, '\0'));
    EXPECT_TRUE(repository.IsDirty()) << "writing does not clear the flag";
    repository.ClearDirty();
    EXPECT_FALSE(repository.IsDirty());
    repository.SetItem(L"k", CComVariant(1));
    EXPECT_TRUE(repository.IsDirty());
}

TEST(Repository, WritesItemsInKeyOrder)
{
    CRepository repository;
    repository.SetItem(L"b", CComVariant(2));
    repository.SetItem(L"a", CComVariant(L"x"));
    // After the count 2 comes each item: key length in bytes, key in UTF-16 without terminator,
    // two-byte type, value. The text x has type 8 and length 4, terminator included; the number 2
    // has type 3. That is 4 + 16 + 12 = 32 bytes. The length is passed because of the zero bytes,
    // and the literals are split so that a hex escape does not swallow the a or b after it.
    EXPECT_EQ(Written(repository), std::string("\x02\x00\x00\x00"
                                               "\x02\x00\x00\x00"
                                               "a\0"
                                               "\x08\x00\x04\x00\x00\x00"
                                               "x\0\0\0"
                                               "\x02\x00\x00\x00"
                                               "b\0"
                                               "\x03\x00\x02\x00\x00\x00",
                                               32));
}

TEST(Repository, KeysAreOrderedByUtf16CodeUnits)
{
    CRepository repository;
    repository.SetItem(L"\uFFFD", CComVariant(1));
    repository.SetItem(L"\U0001F600", CComVariant(2)); // D83D DE00 sorts before FFFD
    repository.SetItem(L"ab", CComVariant(3));
    repository.SetItem(L"a", CComVariant(4));
    const std::string bytes = Written(repository);
    // The key length 2 in front and the type byte 3 behind pin this to the key a; the key ab has
    // length 4 and would not match.
    const std::size_t a = bytes.find(std::string("\x02\x00\x00\x00"
                                                 "a\0\x03",
                                                 7));
    const std::size_t ab = bytes.find(std::string("a\0b\0", 4));
    const std::size_t emoji = bytes.find(std::string("\x3D\xD8\x00\xDE", 4));
    const std::size_t replacement = bytes.find(std::string("\xFD\xFF", 2));
    EXPECT_LT(a, ab) << "a prefix sorts first";
    EXPECT_LT(ab, emoji);
    EXPECT_LT(emoji, replacement);
}

TEST(Repository, KeysThatDifferOnlyInNonCharactersStayDistinct)
{
    CRepository repository;
    const std::wstring keys[] = {L"k\uFFFD", std::wstring(L"k") + wchar_t(0xD800), std::wstring(L"k") + wchar_t(0xDFFF),
                                 std::wstring(L"k") + wchar_t(0x110000)};
    for (int i = 0; i < 4; ++i)
        repository.SetItem(_bstr_t(keys[i]), CComVariant(i));
    // Keys are told apart by their characters as well as by their code units; comparing converted
    // units alone would merge keys that convert to the same units and lose values.
    EXPECT_EQ(repository.GetCount(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(repository.GetItem(_bstr_t(keys[i])).lVal, i) << i;
}

TEST(Repository, KeyOrderIsTheOrderOfTheConvertedKeys)
{
    // The order the stored streams rely on: UTF-16 code units first, the characters themselves
    // between keys whose code units are the same.
    const auto reference = [](const std::wstring& a, const std::wstring& b) {
        const std::u16string unitsA = platform::ToUtf16(a);
        const std::u16string unitsB = platform::ToUtf16(b);
        return unitsA != unitsB ? unitsA < unitsB : std::wstring_view(a) < std::wstring_view(b);
    };
    const wchar_t characters[] = {L'a',
                                  L'b',
                                  wchar_t(0xD7FF),
                                  wchar_t(0xD800),
                                  wchar_t(0xDBFF),
                                  wchar_t(0xDC00),
                                  wchar_t(0xDFFF),
                                  wchar_t(0xE000),
                                  wchar_t(0xFFFD),
                                  wchar_t(0xFFFF),
                                  wchar_t(0x10000),
                                  wchar_t(0x1F600),
                                  wchar_t(0x10FFFF),
                                  wchar_t(0x110000),
                                  static_cast<wchar_t>(-1)};
    // One empty key, 15 of one character and 225 of two make 241 keys. Comparing each with each,
    // itself included, covers prefixes, equal keys and both directions of every pair.
    std::vector<std::wstring> keys{L""};
    for (const wchar_t first : characters) {
        keys.emplace_back(1, first);
        for (const wchar_t second : characters)
            keys.push_back(std::wstring{first, second});
    }
    const RepositoryKeyLess less;
    for (const std::wstring& a : keys)
        for (const std::wstring& b : keys)
            ASSERT_EQ(less(_bstr_t(a), _bstr_t(b)), reference(a, b))
                << std::hex << (a.empty() ? 0 : a[0]) << " " << (b.empty() ? 0 : b[0]) << " sizes " << a.size() << " "
                << b.size();
    // Neither key is less than the other, so an ordered container treats them as one key.
    EXPECT_FALSE(less(_bstr_t(), _bstr_t(L""))) << "an absent key is the empty key";
    EXPECT_FALSE(less(_bstr_t(L""), _bstr_t()));
}

TEST(Repository, RoundTripThroughAMemoryStream)
{
    CRepository repository;
    repository.SetItem(L"int", CComVariant(-7));
    repository.SetItem(L"text", CComVariant(L"Pr\u00FCfung"));
    repository.SetItem(L"double", CComVariant(2.5));
    repository.SetItem(L"bool", CComVariant(true));
    repository.SetItem(L"date", CComVariant(45000.25, VT_DATE));
    repository.SetItem(L"empty", CComVariant());
    // Stored under an absent key and looked up below as the empty text, which makes it the seventh
    // item.
    repository.SetItem(_bstr_t(), CComVariant(static_cast<unsigned char>(9)));

    CComPtr<IStream> stream = CStreamWrapper::CreateMemoryStream();
    CStreamWrapper writer(stream);
    repository.WriteToStream(writer);
    // Writer and reader share one stream and its position. Without going back to the start the
    // reader would begin behind the last item and find no count.
    writer.ResetSeekPointer();

    CRepository loaded;
    CStreamWrapper reader(stream);
    loaded.ReadFromStream(reader);
    EXPECT_FALSE(loaded.IsDirty());
    EXPECT_EQ(loaded.GetCount(), 7u);
    for (const wchar_t* key : {L"int", L"text", L"double", L"bool", L"date", L"empty", L""})
        EXPECT_TRUE(loaded.GetItem(key) == repository.GetItem(key)) << _bstr_t(key).utf8();
    EXPECT_EQ(Written(loaded), Written(repository));
}

TEST(Repository, ReadingMergesIntoExistingItems)
{
    CRepository source;
    source.SetItem(L"a", CComVariant(1));
    CComPtr<IStream> stream = StreamOn(Written(source));
    CRepository target;
    target.SetItem(L"a", CComVariant(100));
    target.SetItem(L"z", CComVariant(26));
    CStreamWrapper reader(stream);
    target.ReadFromStream(reader);
    EXPECT_TRUE(target.GetItem(L"a") == CComVariant(1));
    EXPECT_TRUE(target.GetItem(L"z") == CComVariant(26));

    CComPtr<IStream> none = StreamOn(std::string(4, '\0'));
    CStreamWrapper empty(none);
    // Sets the flag again, so the clean state checked below must come from reading, even though
    // that stream holds no items. The three items are a, z and m.
    target.SetItem(L"m", CComVariant(13));
    target.ReadFromStream(empty);
    EXPECT_EQ(target.GetCount(), 3u);
    EXPECT_FALSE(target.IsDirty());
}

TEST(Repository, UnknownKey)
{
    CRepository repository;
    // The stored key differs from the one looked up only in case, so the lookup also shows that
    // keys are case-sensitive.
    repository.SetItem(L"Key", CComVariant(1));
    try {
        repository.GetItem(L"key");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CRepository: Item not found");
    }
    EXPECT_TRUE(repository.GetItem(L"Key") == CComVariant(1));
    EXPECT_TRUE(CRepository().IsDirty());
}

TEST(Repository, TruncatedOrCorruptedStreamKeepsWhatWasRead)
{
    CRepository source;
    source.SetItem(L"a", CComVariant(1));
    source.SetItem(L"b", CComVariant(L"two"));
    source.SetItem(L"c", CComVariant(3));
    const std::string bytes = Written(source);
    std::string tooMany = bytes;
    // All four count bytes become FF, so the stream claims 0xFFFFFFFF items and holds three. Those
    // three are read before the data runs out.
    tooMany[0] = '\xFF';
    tooMany[1] = '\xFF';
    tooMany[2] = '\xFF';
    tooMany[3] = '\xFF';
    std::string badText = bytes;
    // The first 08 00 is the type of the text two. The byte behind it is the low byte of the text
    // length, 8 for three characters and a terminator; it becomes 1, which is no whole number of
    // UTF-16 units. Only a comes before it.
    badText[bytes.find(std::string("\x08\x00", 2)) + 2] = '\x01';
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t kept;
    };
    // The last item takes 12 bytes: 4 for the key length, 2 for the key, 2 for the type, 4 for the
    // value. Cutting 2 ends inside the value, cutting 9 leaves three bytes of the key length; a
    // and b remain both times.
    const Case cases[] = {
        {"cut in the last value", bytes.substr(0, bytes.size() - 2), 2},
        {"cut in the last key", bytes.substr(0, bytes.size() - 9), 2},
        {"cut after the count", bytes.substr(0, 4), 0},
        {"count larger than the items", tooMany, 3},
        {"corrupted text length", badText, 1},
        {"no count", std::string(), 0},
    };
    for (const Case& c : cases) {
        CComPtr<IStream> stream = StreamOn(c.bytes);
        CStreamWrapper reader(stream);
        CRepository target;
        // A new repository starts dirty. Cleared here, the flag seen after the failure shows that
        // the partial read itself set it.
        target.ClearDirty();
        try {
            target.ReadFromStream(reader);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const CBaseException& e) {
            EXPECT_EQ(e.GetErrorCode(), 522) << c.name;
        }
        EXPECT_EQ(target.GetCount(), c.kept) << c.name;
        if (c.kept > 0) {
            EXPECT_TRUE(target.GetItem(L"a") == CComVariant(1)) << c.name;
            EXPECT_TRUE(target.IsDirty()) << c.name;
        }
    }
}
