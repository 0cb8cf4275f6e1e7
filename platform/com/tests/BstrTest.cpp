/*
 * Checks BSTR allocation and the two holders around it, _bstr_t and CComBSTR. The tests mostly
 * follow ownership: copies of a _bstr_t share characters until one is changed, a copied CComBSTR
 * has its own block, and a detached BSTR is freed by the caller. Others check lengths and that the
 * UTF-8 form keeps up with the wide text.
 */
#include "platform/com/Bstr.h"

#include <gtest/gtest.h>

TEST(Bstr, NullAndEmptyAreEqualTexts)
{
    _bstr_t null;
    _bstr_t empty(L"");
    EXPECT_EQ(null, empty);
    EXPECT_EQ(null.length(), 0u);
    EXPECT_STREQ(null.c_str(), L"");
    // The pointer conversion still tells null from empty, though comparison and c_str() do not.
    EXPECT_EQ(static_cast<const wchar_t*>(null), nullptr);
    EXPECT_NE(static_cast<const wchar_t*>(empty), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
}

TEST(Bstr, LengthPrefixCountsBytesOfCharacters)
{
    BSTR s = SysAllocStringLen(L"a\0b", 3);
    EXPECT_EQ(SysStringLen(s), 3u);
    // The embedded null counts too: 3 characters are 12 bytes where wchar_t has 4.
    EXPECT_EQ(SysStringByteLen(s), 3 * sizeof(wchar_t));
    EXPECT_EQ(s[3], L'\0');
    SysFreeString(s);
    BSTR raw = SysAllocStringByteLen("abcdef", 6);
    EXPECT_EQ(SysStringByteLen(raw), 6u);
    SysFreeString(raw);
}

TEST(Bstr, SharedCopiesAndConcatenation)
{
    _bstr_t a(L"abc");
    _bstr_t b = a;
    EXPECT_EQ(static_cast<const wchar_t*>(a), static_cast<const wchar_t*>(b));
    // Appending must separate b from the characters it shares with a.
    b += L"d";
    EXPECT_EQ(a, _bstr_t(L"abc"));
    EXPECT_EQ(b, _bstr_t(L"abcd"));
    EXPECT_TRUE(_bstr_t(L"ab") < _bstr_t(L"abc"));
    EXPECT_STREQ(static_cast<const char*>(_bstr_t(L"gr\u00fc\u00df")), "gr\xc3\xbc\xc3\x9f");
    EXPECT_EQ(_bstr_t("gr\xc3\xbc\xc3\x9f"), _bstr_t(L"gr\u00fc\u00df"));
    BSTR detached = b.Detach();
    EXPECT_EQ(!b, true);
    EXPECT_EQ(platform::ToWString(detached), L"abcd");
    SysFreeString(detached);
}

TEST(Bstr, Utf8FormFollowsATextReplacedThroughItsSlot)
{
    _bstr_t text(L"old");
    EXPECT_STREQ(static_cast<const char*>(text), "old");
    // The slot is changed without the holder's knowledge, so a UTF-8 form kept from the previous
    // conversion would be stale here.
    ASSERT_TRUE(SysReAllocString(&text.GetBSTR(), L"new"));
    EXPECT_STREQ(static_cast<const char*>(text), "new");
    const _bstr_t shared = text;
    ASSERT_TRUE(SysReAllocString(&text.GetBSTR(), L"newer"));
    EXPECT_STREQ(static_cast<const char*>(text), "newer");
    EXPECT_STREQ(static_cast<const char*>(shared), "new") << "the shared copy keeps its text";
}

TEST(Bstr, CComBstrOwnsAndAppends)
{
    CComBSTR s(L"x");
    EXPECT_EQ(s.Append(L"yz"), S_OK);
    EXPECT_TRUE(s == L"xyz");
    CComBSTR copy = s;
    EXPECT_TRUE(copy == s);
    EXPECT_NE(copy.m_str, s.m_str);
    CComBSTR empty;
    EXPECT_TRUE(empty == L"");
    // The holder is still null, so overwriting its slot leaks nothing.
    BSTR* slot = &empty;
    *slot = SysAllocString(L"out");
    EXPECT_TRUE(empty == L"out");
}

TEST(Bstr, EveryWayOutOfAHolderGivesAnOwnBstr)
{
    // Texts the holder made keep their characters in its own block: what leaves the holder
    // (Detach, a replaced slot) must still be a BSTR of its own that SysFreeString takes.
    _bstr_t alone(L"alone");
    BSTR detached = alone.Detach();
    EXPECT_EQ(platform::ToWString(detached), L"alone");
    SysFreeString(detached);

    const _bstr_t original(std::wstring(L"shared"));
    _bstr_t copy = original;
    copy.GetBSTR()[0] = L'S';
    EXPECT_EQ(copy, _bstr_t(L"Shared"));
    EXPECT_EQ(original, _bstr_t(L"shared")) << "a write through one copy leaves the other";

    _bstr_t other = original;
    // Assigning through the raw slot frees nothing, so the old BSTR is released first.
    SysFreeString(*other.GetAddress());
    *other.GetAddress() = SysAllocString(L"out");
    EXPECT_EQ(other, _bstr_t(L"out"));
    EXPECT_EQ(original, _bstr_t(L"shared"));

    // With false the holder takes over this BSTR instead of copying it.
    _bstr_t taken(SysAllocString(L"taken"), false);
    _bstr_t sum = taken + original;
    EXPECT_EQ(sum, _bstr_t(L"takenshared"));
    // 5 characters and 6 make 11, with the terminator at index 11.
    EXPECT_EQ(sum.length(), 11u);
    EXPECT_EQ(static_cast<const wchar_t*>(sum)[11], L'\0');
    BSTR fromTaken = taken.Detach();
    EXPECT_EQ(platform::ToWString(fromTaken), L"taken");
    SysFreeString(fromTaken);
}
