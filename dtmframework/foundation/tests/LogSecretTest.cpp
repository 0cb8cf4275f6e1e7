#include "dtmframework/foundation/LogSecret.h"

#include <gtest/gtest.h>

namespace {

TEST(LogSecret, SecretValuesAreReplacedByTheMask)
{
    EXPECT_EQ(L"********", MaskSecret(_bstr_t(L"1234"), true).wstr());
    EXPECT_EQ(L"********", MaskSecret(_bstr_t(L"a much longer password"), true).wstr());
    EXPECT_EQ(L"********", MaskSecret(_bstr_t(), true).wstr());
    EXPECT_EQ(L"1234", MaskSecret(_bstr_t(L"1234"), false).wstr());
}

TEST(LogSecret, SecretBytesOfARequestAreMasked)
{
    struct Case {
        const wchar_t* hex;
        ULONG offset;
        ULONG count;
        const wchar_t* masked;
    };
    const Case cases[] = {
        {L"0A0B0C0D", 1, 2, L"0A****0D"},
        {L"0A 0B 0C 0D", 1, 2, L"0A ** ** 0D"},
        {L"0A0B", 0, 10, L"****"},
        {L"0A0B", 5, 1, L"0A0B"},
        {L"0A0B", 0, 0, L"0A0B"},
        {L"", 0, 4, L""},
        {L"0A0B0C", 2, 0xFFFFFFFFu, L"0A0B**"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(c.masked), MaskSecretBytes(_bstr_t(c.hex), c.offset, c.count).wstr()) << c.hex;
}

} // namespace
