/*
 * Pins the checksum of the data buffer text to fixed numbers, so that files written earlier still
 * verify. The checksum runs over the characters of the text and not over the bytes they stand for,
 * and letters count as zero. VerifyChecksum converts the stored decimal text to a number before
 * comparing, which is why some spellings pass and others raise an error.
 */
#include "dtmcore/DtmSpecific/methods/OfflineDataSetChecksum.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

struct ChecksumVector {
    const wchar_t* dataBuffer;
    const wchar_t* checksum;
};

class OfflineDataSetChecksumVectors : public ::testing::TestWithParam<ChecksumVector> {};

TEST_P(OfflineDataSetChecksumVectors, GivesTheFixedValueOfTheText)
{
    COfflineDataSetChecksum checksum;
    EXPECT_EQ(checksum.ComputeChecksum(GetParam().dataBuffer).wstr(), GetParam().checksum);
}

// For "10" the register is 0x7FFFFFFF after the "1"; the "0" then selects entry 0xFF, giving
// 0x007FFFFF ^ 0xFF000000 = 0xFF7FFFFF, and the final inversion leaves 0x00800000 = 8388608. An
// empty text gives an empty checksum, not "0".
INSTANTIATE_TEST_SUITE_P(Vectors, OfflineDataSetChecksumVectors,
                         ::testing::Values(ChecksumVector{L"00", L"0"}, ChecksumVector{L"0000", L"0"},
                                           ChecksumVector{L"0A", L"0"}, ChecksumVector{L"01", L"2147483648"},
                                           ChecksumVector{L"10", L"8388608"}, ChecksumVector{L"1A2B", L"4194432"},
                                           ChecksumVector{L"99", L"2425356288"},
                                           ChecksumVector{L"0123456789ABCDEF", L"3814893608"},
                                           ChecksumVector{L"", L""}));

TEST(OfflineDataSetChecksum, LettersCountAsZeroInEitherCase)
{
    COfflineDataSetChecksum checksum;
    const std::wstring zero = checksum.ComputeChecksum(L"00").wstr();
    for (const wchar_t* text : {L"0A", L"0F", L"0a", L"0f"})
        EXPECT_EQ(checksum.ComputeChecksum(text).wstr(), zero) << text;
    // The letters count as zero, so this is the checksum of "1020", 0x00400080, the same value as
    // for "1A2B" above.
    EXPECT_EQ(checksum.ComputeChecksum(L"1a2b").wstr(), L"4194432");
    EXPECT_NE(checksum.ComputeChecksum(L"02").wstr(), zero);
}

TEST(OfflineDataSetChecksum, VerifiesTheDecimalTextOfTheChecksum)
{
    COfflineDataSetChecksum checksum;
    // The comparison is by number: a leading blank or a plus sign does not matter.
    EXPECT_TRUE(checksum.VerifyChecksum(L"01", L"2147483648"));
    EXPECT_TRUE(checksum.VerifyChecksum(L"01", L" 2147483648"));
    EXPECT_TRUE(checksum.VerifyChecksum(L"01", L"+2147483648"));
    EXPECT_TRUE(checksum.VerifyChecksum(L"0123456789ABCDEF", L"3814893608"));
    EXPECT_FALSE(checksum.VerifyChecksum(L"01", L"2147483647"));
    EXPECT_FALSE(checksum.VerifyChecksum(L"02", L"2147483648"));
    // An empty buffer never verifies, whatever the checksum text.
    EXPECT_FALSE(checksum.VerifyChecksum(L"", L""));
    // "0" is a real checksum, that of "00", yet it does not match an empty buffer. The empty
    // buffer is also decided before the checksum text is converted, since an empty text raises an
    // error when the buffer has content.
    EXPECT_FALSE(checksum.VerifyChecksum(L"", L"0"));
}

struct RefusedChecksumText {
    const wchar_t* text;
    const char* message;
};

class OfflineDataSetChecksumRefusedTexts : public ::testing::TestWithParam<RefusedChecksumText> {};

TEST_P(OfflineDataSetChecksumRefusedTexts, RaiseTheConversionError)
{
    COfflineDataSetChecksum checksum;
    try {
        // The buffer has content, so the conversion of the text is reached. FAIL leaves the test
        // at once if nothing is thrown.
        checksum.VerifyChecksum(L"01", GetParam().text);
        FAIL() << "no error";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

// 4294967296 is 2 to the power 32, one more than an unsigned 32-bit checksum can hold.
INSTANTIATE_TEST_SUITE_P(Texts, OfflineDataSetChecksumRefusedTexts,
                         ::testing::Values(RefusedChecksumText{L"", "Input is empty"},
                                           RefusedChecksumText{L"-1", "Input format is not valid"},
                                           RefusedChecksumText{L"123x", "Input format is not valid"},
                                           RefusedChecksumText{L"4294967296", "Value is out of range"}));

TEST(OfflineDataSetChecksum, TableHoldsTheBitReversalInTheHighByte)
{
    // Seen through one-character texts: the register after one step is the table entry of
    // (0xFF ^ value) shifted in, so entries show through their checksums.
    COfflineDataSetChecksum checksum;
    ASSERT_TRUE(checksum.BuildCrcTable());
    // "0" selects entry 0xFF (0xFF000000): 0x00FFFFFF ^ 0xFF000000 ^ 0xFFFFFFFF = 0.
    EXPECT_EQ(checksum.ComputeChecksum(L"0").wstr(), L"0");
    // "1" selects entry 0xFE, the reversal 0x7F: 0x00FFFFFF ^ 0x7F000000 ^ 0xFFFFFFFF = 0x80000000.
    EXPECT_EQ(checksum.ComputeChecksum(L"1").wstr(), L"2147483648");
    // "2" selects entry 0xFD, the reversal 0xBF: result 0x40000000.
    EXPECT_EQ(checksum.ComputeChecksum(L"2").wstr(), L"1073741824");
}

} // namespace
