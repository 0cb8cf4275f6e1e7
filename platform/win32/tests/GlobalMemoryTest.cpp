// Global memory blocks: handles, locks, sizes and freeing.
#include "platform/win32/GlobalMemory.h"
#include "platform/win32/ErrorMessages.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A moveable block's handle and its memory are different things: the handle names the block, and
// GlobalLock gives the address while counting how many locks are held.
TEST(GlobalMemoryTest, AMoveableBlockIsReachedThroughItsLocks)
{
    HGLOBAL block = GlobalAlloc(GHND, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 16u);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    EXPECT_NE(static_cast<void*>(bytes), block);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    std::memcpy(bytes, "text", 5);
    EXPECT_EQ(GlobalLock(block), bytes) << "a second lock, the same memory";
    // Two locks are held here. The first unlock leaves one and returns TRUE; the second brings the
    // count to zero and returns FALSE, which is also the failure result, so the last error has to
    // tell the two apart.
    EXPECT_TRUE(GlobalUnlock(block));
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(block)), "text");
    GlobalUnlock(block);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemoryTest, AFixedBlockIsItsOwnMemory)
{
    // A fixed block's handle is its address. A request for zero bytes still gives a handle that is
    // not null.
    HGLOBAL block = GlobalAlloc(GPTR, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalLock(block), block);
    EXPECT_EQ(GlobalSize(block), 0u);
    GlobalUnlock(block);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemoryTest, UnknownHandlesAreRefused)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalSize(block), 0u);
    // GlobalFree returns null on success and the handle itself on failure.
    EXPECT_EQ(GlobalFree(block), block) << "freed twice";
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

} // namespace
