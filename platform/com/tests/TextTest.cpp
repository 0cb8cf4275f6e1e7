/*
 * Checks the text conversions, the GUID text forms, the string functions and the system error
 * texts against literal results. The encodings are tested in both directions with characters
 * outside the basic plane and with malformed input, which must turn into U+FFFD instead of
 * failing.
 */
#include "platform/com/Text.h"
#include "platform/com/Guid.h"
#include "platform/win32/ErrorMessages.h"
#include "platform/win32/StringFunctions.h"

#include <gtest/gtest.h>

TEST(Text, Utf16LeBytesIncludingSurrogatePairs)
{
    const std::wstring text = L"A\u00e9\U0001F600";
    const std::string bytes = platform::ToUtf16LE(text.data(), text.size());
    // The length 8 is given because the bytes contain zeros that would end a plain literal.
    // U+1F600 becomes the pair D83D DE00, stored low byte first.
    EXPECT_EQ(bytes, std::string("A\0\xe9\0\x3d\xd8\x00\xde", 8));
    EXPECT_EQ(platform::FromUtf16LE(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), text);
    // A high surrogate without its partner becomes U+FFFD and the letter after it survives.
    const char16_t lone[] = {0xD800, u'x'};
    EXPECT_EQ(platform::FromUtf16(lone, 2), L"\uFFFDx");
}

TEST(Text, Utf8RoundTripAndMalformedInput)
{
    const std::wstring text = L"\u00fc\u20ac\U0001F600";
    EXPECT_EQ(platform::FromUtf8(platform::ToUtf8(text)), text);
    // The literal is split because b is a hex digit and would otherwise join the \xff escape.
    EXPECT_EQ(platform::FromUtf8(std::string("a\xff"
                                             "b")),
              L"a\uFFFDb");
    EXPECT_EQ(platform::FromUtf8(std::string("\xe2\x82")), L"\uFFFD");
}

TEST(Guid, TextFormsRoundTrip)
{
    constexpr GUID g = platform::make_guid("12345678-9ABC-DEF0-1122-334455667788");
    // 38 characters with the braces, plus the terminator.
    wchar_t buf[39];
    ASSERT_EQ(StringFromGUID2(g, buf, 39), 39);
    EXPECT_STREQ(buf, L"{12345678-9ABC-DEF0-1122-334455667788}");
    GUID back{};
    EXPECT_EQ(CLSIDFromString(buf, &back), S_OK);
    EXPECT_EQ(back, g);
    EXPECT_EQ(CLSIDFromString(L"{1234}", &back), CO_E_CLASSSTRING);
    UUID u1{}, u2{};
    UuidCreate(&u1);
    UuidCreate(&u2);
    EXPECT_NE(u1, u2);
    wchar_t* s = nullptr;
    UuidToStringW(&u1, &s);
    EXPECT_EQ(std::wcslen(s), 36u);
    RpcStringFreeW(&s);
    EXPECT_EQ(s, nullptr);
}

TEST(StringFunctions, CaseAndStepping)
{
    EXPECT_EQ(_wcsicmp(L"Abc", L"aBC"), 0);
    EXPECT_LT(_wcsicmp(L"abc", L"abd"), 0);
    wchar_t t[] = L"MiXeD";
    CharLowerBuffW(t, 5);
    EXPECT_STREQ(t, L"mixed");
    wchar_t umlaut[] = L"\u00c4\u00d6X";
    CharLowerBuffW(umlaut, 3);
    EXPECT_STREQ(umlaut, L"\u00e4\u00f6x");
    EXPECT_EQ(_wcsicmp(L"\u00c4rger", L"\u00e4RGER"), 0);
    // Stepping stays put at either end: on the terminator going forward, at the start going back.
    EXPECT_EQ(CharNextW(t + 5), t + 5);
    EXPECT_EQ(CharPrevW(t, t), t);
}

TEST(ErrorMessages, SystemTextEndsWithLineBreakOrIsMissing)
{
    wchar_t buf[256];
    ASSERT_GT(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_ACCESS_DENIED,
                             0, buf, 256, nullptr),
              0u);
    EXPECT_STREQ(buf, L"Access is denied.\r\n");
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x12345, 0, buf, 256, nullptr), 0u);
}
