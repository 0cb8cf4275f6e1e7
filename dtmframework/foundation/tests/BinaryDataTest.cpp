/*
 * Checks how a byte buffer grows, guards its accessors and reads floats in either byte order. Each
 * test fills a buffer of its own, from raw bytes or hex text, so the tests share no state and can
 * run in any order. An index past the end is reported in two ways: the subscript operator throws
 * std::invalid_argument, Read throws std::runtime_error with a fixed text.
 */
#include "dtmframework/foundation/BinaryData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

TEST(BinaryData, StartsEmptyAndGrowsWithZeroedBytes)
{
    CBinaryData data;
    EXPECT_EQ(data.GetSize(), 0u);
    EXPECT_EQ(data.GetCapacity(), 0u);
    EXPECT_EQ(data.GetData(), nullptr);
    data.Reserve(0);
    EXPECT_EQ(data.GetData(), nullptr);
    const BYTE bytes[] = {1, 2, 3};
    data.Assign(bytes, 3);
    data.Reserve(8);
    EXPECT_EQ(data.GetCapacity(), 8u);
    EXPECT_EQ(data.GetSize(), 3u);
    // The comparison runs over the capacity, not the size: three bytes assigned and five zeros
    // added by Reserve.
    EXPECT_EQ(std::memcmp(data.GetData(), "\x01\x02\x03\0\0\0\0\0", 8), 0);
    data.Reserve(4);
    EXPECT_EQ(data.GetCapacity(), 8u) << "never shrinks";
    // A null source empties the buffer whatever the length says, and also gives up the capacity
    // that Reserve keeps.
    data.Assign(nullptr, 5);
    EXPECT_EQ(data.GetSize(), 0u);
    EXPECT_EQ(data.GetCapacity(), 0u);
}

TEST(BinaryData, CheckedAccess)
{
    CBinaryData data;
    data.SetFromHexString(L"0A 0B 0C 0D", true);
    ASSERT_EQ(data.GetSize(), 4u);
    EXPECT_EQ(data[3], 0x0D);
    data[0] = 0x1A;
    EXPECT_EQ(data.ReadByte(0), 0x1A);
    EXPECT_THROW(data[4], std::invalid_argument);
    BYTE out[4] = {};
    EXPECT_EQ(data.Read(out, 4, 3), 1u);
    EXPECT_EQ(out[0], 0x0D);
    // The count is cut to what follows the index, 4 - 1 = 3. In 32 bits, index plus count would
    // wrap to 0.
    EXPECT_EQ(data.Read(out, 0xFFFFFFFFu, 1), 3u);
    try {
        data.Read(out, 1, 4);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid index at CBinaryData::Read");
    }
    EXPECT_THROW(data.SetFromHexString(L"0G", false), std::runtime_error);
    EXPECT_EQ(data.GetSize(), 4u) << "a failed conversion leaves the data";
}

TEST(BinaryData, FloatsWithAndWithoutSwap)
{
    CBinaryData data;
    // 1.0f has the bit pattern 3F800000, stored here with its lowest byte first.
    data.SetFromHexString(L"0000803F", false);
    EXPECT_FLOAT_EQ(data.ReadFloat(0), 1.0f);
    data.SetFromHexString(L"3F800000", false);
    data.SetSwapBytes(1);
    EXPECT_FLOAT_EQ(data.ReadFloat(0), 1.0f);
    data.SetFromHexString(L"0000", false);
    data.SetSwapBytes(0);
    EXPECT_FLOAT_EQ(data.ReadFloat(0), 0.0f) << "missing bytes stay zero";
    BYTE bytes[] = {1, 2, 3};
    CBinaryData::ReverseBytes(bytes, 3);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[2], 1);
    CBinaryData::ReverseBytes(bytes, 1);
    EXPECT_EQ(bytes[0], 3);
}
