// The fixed non-client metrics and their fonts.
#include "platform/ui/SystemParameters.h"
#include "platform/win32/ErrorMessages.h"

#include <gtest/gtest.h>

#include <cwchar>

namespace {

TEST(SystemParametersTest, TheMessageFontIsTheDefaultGuiFontAndCaptionsAreBold)
{
    NONCLIENTMETRICSW metrics;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    LOGFONTW gui{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui);
    EXPECT_EQ(metrics.lfMessageFont.lfHeight, gui.lfHeight);
    EXPECT_STREQ(metrics.lfMessageFont.lfFaceName, gui.lfFaceName);
    EXPECT_EQ(metrics.lfMessageFont.lfEscapement, 0);
    EXPECT_EQ(metrics.lfStatusFont.lfHeight, gui.lfHeight);
    EXPECT_EQ(metrics.lfCaptionFont.lfWeight, FW_BOLD);
    EXPECT_EQ(metrics.iScrollWidth, 17);
    EXPECT_EQ(metrics.iCaptionHeight, 18);
    // A font made from it measures as the default font does.
    HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
    HDC dc = GetDC(nullptr);
    SIZE a;
    SIZE b;
    // The context's first font is kept here, because it has to be selected again before the
    // context is released and the new font deleted: GDI objects must not be deleted while
    // selected.
    HGDIOBJ old = SelectObject(dc, font);
    GetTextExtentPoint32W(dc, L"Tabbed page", 11, &a);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    GetTextExtentPoint32W(dc, L"Tabbed page", 11, &b);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    // Equal widths for the same 11 characters show that the metrics' font description leads to the
    // same glyph advances as the stock font.
    EXPECT_EQ(a.cx, b.cx);
}

TEST(SystemParametersTest, OtherActionsAndSizesAreRefused)
{
    NONCLIENTMETRICSW metrics;
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics - 4, &metrics, 0));
    // Read straight after the refused call, before another call can replace the thread's last
    // error.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Here the size argument is right and the structure's own size field is not, so the field has
    // to be checked as well as the argument.
    metrics.cbSize = 12;
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    EXPECT_FALSE(SystemParametersInfoW(0x0030, sizeof metrics, &metrics, 0));
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, nullptr, 0));
}

} // namespace
