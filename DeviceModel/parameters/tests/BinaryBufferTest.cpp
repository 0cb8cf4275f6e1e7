/*
 * Checks how CBinaryBuffer lays out values as bytes, grows, compares, copies itself and converts
 * to and from hex text. Most tests fill a fresh buffer and compare its whole content through
 * BufferBytes. The byte order belongs to the buffer: 0 stores the low byte first, 1 the high byte
 * first. Size and capacity are checked apart, because storage may be larger than the content.
 * Where a call must fail, the content is often checked afterwards too, since a refused write may
 * not leave part of its bytes behind.
 */
#include "DeviceModel/parameters/BinaryBuffer.h"
#include "DeviceModel/parameters/tests/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using model_test::BufferBytes;
using Bytes = std::vector<BYTE>;

TEST(BinaryBuffer, ReadPastTheEndIsCutShortAndReadAtTheEndThrows)
{
    CBinaryBuffer buffer;
    buffer.AppendUInt32(0x04030201u);
    BYTE out[4] = {0, 0, 0, 0};
    // The buffer holds 01 02 03 04. Four bytes asked for at position 3 leave one to read, so the
    // result is 1 and the rest of the output is not filled from the buffer. Position 4 equals the
    // size and throws.
    EXPECT_EQ(1u, buffer.Read(out, 4, 3));
    EXPECT_EQ(0x04, out[0]);
    try {
        buffer.Read(out, 1, 4);
        FAIL() << "read at the size must throw";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ("Invalid index at CBinaryBuffer::Read", error.what());
    }
}

// One row of the layout table: a single write into an empty buffer of the given byte order and the
// full content expected after it. The name becomes part of the test name, so it must be unique and
// made of letters and digits.
struct WriteCase {
    const char* name;
    LONG byteOrder;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*write)(CBinaryBuffer&);
    Bytes expected;
};

class BinaryBufferWrites : public ::testing::TestWithParam<WriteCase> {};

TEST_P(BinaryBufferWrites, StoreTheBytesInTheBufferOrder)
{
    CBinaryBuffer buffer(0, GetParam().byteOrder);
    GetParam().write(buffer);
    EXPECT_EQ(GetParam().expected, BufferBytes(buffer));
}

// The expected bytes follow from the number formats. The 24-bit minimum -8388608 is 0x800000,
// stored low byte first as 00 00 80. The double 1.0 is 0x3FF0000000000000, so its two non-zero
// bytes come last in order 0 and first in order 1. A 16-bit write at position 3 of an empty buffer
// yields five bytes, the first three zero.
INSTANTIATE_TEST_SUITE_P(
    Layouts, BinaryBufferWrites,
    ::testing::Values(
        WriteCase{"UInt16LowFirst", 0, [](CBinaryBuffer& b) { b.WriteUInt16(0x1234, 0); }, {0x34, 0x12}},
        WriteCase{"UInt16Reversed", 1, [](CBinaryBuffer& b) { b.WriteUInt16(0x1234, 0); }, {0x12, 0x34}},
        WriteCase{"Int24MinusOne", 0, [](CBinaryBuffer& b) { b.WriteInt24(-1, 0); }, {0xFF, 0xFF, 0xFF}},
        WriteCase{"Int24Minimum", 0, [](CBinaryBuffer& b) { b.WriteInt24(-8388608, 0); }, {0x00, 0x00, 0x80}},
        WriteCase{"UInt24Reversed", 1, [](CBinaryBuffer& b) { b.WriteUInt24(0x010203, 0); }, {0x01, 0x02, 0x03}},
        WriteCase{
            "UInt32LowFirst", 0, [](CBinaryBuffer& b) { b.WriteUInt32(0xA1B2C3D4u, 0); }, {0xD4, 0xC3, 0xB2, 0xA1}},
        WriteCase{
            "DoubleOneLowFirst", 0, [](CBinaryBuffer& b) { b.WriteDouble(1.0, 0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        WriteCase{
            "DoubleOneReversed", 1, [](CBinaryBuffer& b) { b.WriteDouble(1.0, 0); }, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
        WriteCase{
            "GapBeforeAPositionIsZero", 0, [](CBinaryBuffer& b) { b.WriteUInt16(0xFFFF, 3); }, {0, 0, 0, 0xFF, 0xFF}},
        WriteCase{"AppendBytesKeepsOrder",
                  0,
                  [](CBinaryBuffer& b) {
                      const BYTE bytes[] = {1, 2, 3};
                      b.AppendBytes(bytes, 3);
                  },
                  {1, 2, 3}},
        WriteCase{"AppendBytesReversedWithFlag",
                  1,
                  [](CBinaryBuffer& b) {
                      // With byte order 1 an append of several bytes is treated like one number
                      // and stored back to front.
                      const BYTE bytes[] = {1, 2, 3};
                      b.AppendBytes(bytes, 3);
                  },
                  {3, 2, 1}},
        WriteCase{"AppendOneByteNeverReversed",
                  1,
                  [](CBinaryBuffer& b) {
                      // Reversal works within one call, so two appends of one byte each keep their
                      // sequence.
                      const BYTE bytes[] = {1, 2};
                      b.AppendBytes(bytes, 1);
                      b.AppendBytes(bytes + 1, 1);
                  },
                  {1, 2}},
        WriteCase{"WriteBytesNeverReversed",
                  1,
                  [](CBinaryBuffer& b) {
                      // WriteBytes takes its bytes as raw content and ignores the byte order,
                      // unlike AppendBytes with the same three bytes above.
                      const BYTE bytes[] = {1, 2, 3};
                      b.WriteBytes(3, bytes, 0);
                  },
                  {1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BinaryBuffer, TwentyFourBitValuesReadBackSignedAndUnsigned)
{
    CBinaryBuffer buffer;
    buffer.WriteInt24(-1, 0);
    EXPECT_EQ(-1, buffer.ReadInt24(0));
    // The same three FF bytes are -1 when bit 23 is taken as the sign and 16777215 when it is not.
    EXPECT_EQ(16777215u, buffer.ReadUInt24(0));
    buffer.WriteInt24(-8388608, 0);
    EXPECT_EQ(-8388608, buffer.ReadInt24(0));
}

TEST(BinaryBuffer, RefusedTwentyFourBitValuesWriteNothingAndAreCaughtByValue)
{
    // The values lie outside the 24-bit limits, which are -8388608 to 8388607 signed and 0 to
    // 16777215 unsigned; three of them miss by exactly one.
    struct Case {
        void (*write)(CBinaryBuffer&);
        const char* message;
    } cases[] = {
        {[](CBinaryBuffer& b) { b.WriteInt24(8388608, 0); }, "Value is too large for Int24"},
        {[](CBinaryBuffer& b) { b.WriteInt24(-8388609, 0); }, "Value is too small for Int24"},
        {[](CBinaryBuffer& b) { b.WriteUInt24(static_cast<DWORD>(-1), 0); }, "Value is too large for UInt24"},
        {[](CBinaryBuffer& b) { b.WriteUInt24(16777216u, 0); }, "Value is too large for UInt24"},
    };
    for (const auto& c : cases) {
        CBinaryBuffer buffer;
        // The refused write aims at position 0, so even a partly stored value would overwrite
        // these two bytes and show in the comparison below.
        buffer.AppendUInt16(0x0102);
        try {
            c.write(buffer);
            ADD_FAILURE() << c.message << " expected";
        } catch (const std::range_error& error) {
            EXPECT_STREQ(c.message, error.what());
        }
        EXPECT_EQ((Bytes{0x02, 0x01}), BufferBytes(buffer)) << c.message;
    }
}

// An append returns the size before it. Widths of 1, 2, 3, 4 and 8 bytes give the positions 0, 1,
// 3, 6 and 10 and a final size of 18, with no padding between values.
TEST(BinaryBuffer, AppendsReturnThePositionOfEachValue)
{
    CBinaryBuffer buffer;
    const BYTE one = 7;
    EXPECT_EQ(0u, buffer.AppendBytes(&one, 1));
    EXPECT_EQ(1u, buffer.AppendUInt16(0));
    EXPECT_EQ(3u, buffer.AppendUInt24(0));
    EXPECT_EQ(6u, buffer.AppendUInt32(0));
    EXPECT_EQ(10u, buffer.AppendDouble(0));
    EXPECT_EQ(18u, buffer.GetSize());
}

TEST(BinaryBuffer, GrowthZeroesTheNewBytesAndAllocatesExactly)
{
    CBinaryBuffer buffer;
    buffer.AppendUInt32(0xFFFFFFFFu);
    // Raises the capacity to exactly the requested 10 and leaves the size at 4. The loop then
    // looks at the storage past the content, which must be zero.
    buffer.EnsureSize(10);
    EXPECT_EQ(10u, buffer.GetCapacity());
    EXPECT_EQ(4u, buffer.GetSize());
    for (DWORD i = 4; i < 10; ++i) {
        EXPECT_EQ(0, buffer.GetData()[i]) << i;
    }
}

TEST(BinaryBuffer, EqualityComparesSizeAndBytesOnly)
{
    CBinaryBuffer a, b;
    EXPECT_TRUE(a.IsEqual(b));
    // Differs from a in capacity and byte order, neither of which may affect equality.
    CBinaryBuffer wide(64, 1);
    wide.WriteBytes(2, reinterpret_cast<const BYTE*>("\x01\x02"), 0);
    a.WriteBytes(2, reinterpret_cast<const BYTE*>("\x01\x02"), 0);
    EXPECT_TRUE(a.IsEqual(wide));
    b.WriteBytes(2, reinterpret_cast<const BYTE*>("\x01\x03"), 0);
    EXPECT_FALSE(a.IsEqual(b));
    // Turns b into 01 02 and then lengthens it to four bytes. Its first two bytes now match a, so
    // the size alone makes the buffers differ.
    b.WriteBytes(1, reinterpret_cast<const BYTE*>("\x02"), 1);
    b.AppendUInt16(0);
    EXPECT_FALSE(a.IsEqual(b));
}

TEST(BinaryBuffer, CopiesTakeStorageSizeAndByteOrder)
{
    CBinaryBuffer original(8, 1);
    original.AppendUInt16(0x0102);
    CBinaryBuffer copy(original);
    EXPECT_EQ(8u, copy.GetCapacity());
    EXPECT_EQ(1, copy.GetByteOrder());
    EXPECT_EQ(BufferBytes(original), BufferBytes(copy));
    CBinaryBuffer assigned;
    // The target first holds four bytes, more than the two it is given, so leftovers of the old
    // content would show.
    assigned.AppendUInt32(9);
    assigned.Assign(original);
    EXPECT_EQ(BufferBytes(original), BufferBytes(assigned));
    EXPECT_EQ(1, assigned.GetByteOrder());
    // Assigning a buffer to itself must not release or clear the storage it is about to copy from.
    assigned.Assign(assigned);
    EXPECT_EQ(BufferBytes(original), BufferBytes(assigned));
}

TEST(BinaryBuffer, HexTextRoundTrip)
{
    CBinaryBuffer buffer;
    buffer.FromHexString(L"0a0B", false);
    EXPECT_EQ((Bytes{0x0A, 0x0B}), BufferBytes(buffer));
    EXPECT_EQ(std::wstring(L"0A0B"), buffer.ToHexString().wstr());
    // Empty text gives up the storage as well as the content, whereas shorter but non-empty text
    // keeps the capacity.
    buffer.FromHexString(L"", false);
    EXPECT_EQ(0u, buffer.GetSize());
    EXPECT_EQ(0u, buffer.GetCapacity());
    EXPECT_EQ(std::wstring(L""), buffer.ToHexString().wstr());
}

// Storage is present but the size is 0; the hex text must follow the size and not the capacity.
TEST(BinaryBuffer, HexTextOfAnEmptiedBufferWithStorageIsEmpty)
{
    CBinaryBuffer buffer(16);
    EXPECT_NE(nullptr, buffer.GetData());
    EXPECT_EQ(std::wstring(L""), buffer.ToHexString().wstr());
}

TEST(BinaryBuffer, ShorterHexContentLeavesNoStaleBytes)
{
    CBinaryBuffer buffer;
    buffer.FromHexString(L"AABBCCDD", false);
    buffer.FromHexString(L"01", false);
    EXPECT_EQ((Bytes{0x01}), BufferBytes(buffer));
    EXPECT_EQ(4u, buffer.GetCapacity());
    // Bytes after the new end are cleared, so later growth within the kept storage cannot bring BB
    // CC DD back.
    EXPECT_EQ(0, buffer.GetData()[1]);
    EXPECT_EQ(0, buffer.GetData()[3]);
}

TEST(BinaryBuffer, BadHexTextKeepsTheOldContent)
{
    // One text has an odd number of digits, the other fails at its second character. Both must be
    // refused before the old content is touched.
    for (const wchar_t* text : {L"ABC", L"0G"}) {
        CBinaryBuffer buffer;
        buffer.AppendUInt16(0x0201);
        EXPECT_ANY_THROW(buffer.FromHexString(text, false)) << text;
        EXPECT_EQ((Bytes{0x01, 0x02}), BufferBytes(buffer)) << text;
    }
}

TEST(BinaryBuffer, WritingBytesTakenFromItsOwnStorageSurvivesGrowth)
{
    CBinaryBuffer buffer;
    buffer.FromHexString(L"01020304", false);
    // The storage is exactly full, so this write has to grow it while the source pointer still
    // points into the old block. The bytes must be taken before that block is released.
    buffer.WriteBytes(4, buffer.GetData(), 4);
    EXPECT_EQ((Bytes{1, 2, 3, 4, 1, 2, 3, 4}), BufferBytes(buffer));
}
