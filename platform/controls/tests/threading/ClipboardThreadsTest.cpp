// The clipboard between threads: one thread at a time has it open.
#include "platform/controls/Clipboard.h"

#include "platform/win32/ErrorMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

TEST(ClipboardThreadsTest, AnotherThreadCannotOpenItUntilItIsClosed)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    std::atomic<int> whileOpen{-1};
    std::atomic<DWORD> error{0};
    // The join right after the start ends the other thread's attempt while this thread still has
    // the clipboard open, and makes both results readable here.
    std::thread([&] {
        whileOpen = OpenClipboard(nullptr);
        // The last error is kept per thread, so it has to be fetched on the thread whose open
        // failed.
        error = GetLastError();
    }).join();
    EXPECT_EQ(whileOpen, FALSE);
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 3 * sizeof(wchar_t));
    std::memcpy(GlobalLock(block), L"ab", 3 * sizeof(wchar_t));
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    ASSERT_TRUE(CloseClipboard());
    std::string read;
    std::thread([&] {
        if (!OpenClipboard(nullptr))
            return;
        // The block was set as CF_UNICODETEXT, so reading CF_TEXT also checks the conversion
        // between the two formats.
        if (HANDLE data = GetClipboardData(CF_TEXT)) {
            read = static_cast<const char*>(GlobalLock(data));
            GlobalUnlock(data);
        }
        EmptyClipboard();
        CloseClipboard();
    }).join();
    EXPECT_EQ(read, "ab");
}

} // namespace
