// The clipboard within the process: texts in both formats, ownership and the open rule.
#include "platform/controls/Clipboard.h"

#include "platform/win32/ErrorMessages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

HGLOBAL WideBlock(const std::wstring& text)
{
    // The size includes the terminator, because ReadWide builds its string from the bare pointer
    // and stops at the zero. L"x" takes two wchar_t.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(block);
    return block;
}

HGLOBAL NarrowBlock(const std::string& text)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    return block;
}

std::wstring ReadWide()
{
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (!data)
        return L"<none>";
    std::wstring text(static_cast<const wchar_t*>(GlobalLock(data)));
    GlobalUnlock(data);
    return text;
}

std::string ReadNarrow()
{
    HANDLE data = GetClipboardData(CF_TEXT);
    if (!data)
        return "<none>";
    std::string text(static_cast<const char*>(GlobalLock(data)));
    GlobalUnlock(data);
    return text;
}

class ClipboardTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Emptying needs the clipboard open, so nothing is touched when the open fails.
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
};

TEST_F(ClipboardTest, UnicodeTextComesBackInBothFormats)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL block = WideBlock(L"Gr\u00FC\u00DFe \u20AC 5");
    // Success returns the same handle, and from here the block belongs to the clipboard, so the
    // test does not free it.
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), block);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    // CF_TEXT was never set; it is offered because it can be derived from the wide text.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(ReadWide(), L"Gr\u00FC\u00DFe \u20AC 5");
    // The ANSI code page is UTF-8.
    EXPECT_EQ(ReadNarrow(), "Gr\xC3\xBC\xC3\x9F"
                            "e \xE2\x82\xAC 5");
    CloseClipboard();
}

TEST_F(ClipboardTest, NarrowTextIsReadAsUtf8)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The literal is split because a hex escape takes every hex digit that follows: "\xB0C" would
    // be a single escape, not the byte B0 and the letter C.
    ASSERT_NE(SetClipboardData(CF_TEXT, NarrowBlock("1.5 \xC2\xB0"
                                                    "C")),
              nullptr);
    EXPECT_EQ(ReadWide(), L"1.5 \u00B0C");
    EXPECT_EQ(ReadNarrow(), "1.5 \xC2\xB0"
                            "C");
    // A new text replaces both forms of the old one.
    ASSERT_NE(SetClipboardData(CF_UNICODETEXT, WideBlock(L"new")), nullptr);
    EXPECT_EQ(ReadNarrow(), "new");
    CloseClipboard();
}

TEST_F(ClipboardTest, EmptyingFreesTheTextAndMakesTheOpenerTheOwner)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = WideBlock(L"x");
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
    // The handle is an invented number that is only compared, never used as a window.
    auto* owner = reinterpret_cast<HWND>(static_cast<std::intptr_t>(0x1234));
    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    // Ownership passes when the clipboard is emptied, not when it is opened, so the owner is read
    // after EmptyClipboard.
    EXPECT_EQ(GetClipboardOwner(), owner);
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    EXPECT_EQ(GlobalSize(block), 0u) << "the clipboard freed its block";
    CloseClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST_F(ClipboardTest, NothingIsSetOrReadWithoutOpeningAndOtherFormatsAreRefused)
{
    HGLOBAL block = WideBlock(L"x");
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    EXPECT_FALSE(CloseClipboard());
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Format 2 is neither of the two text formats, so the call fails although the clipboard is
    // open.
    EXPECT_EQ(SetClipboardData(2, block), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
    CloseClipboard();
    // The refused calls did not take the block over, so it is still the test's to free.
    GlobalFree(block);
}

} // namespace
