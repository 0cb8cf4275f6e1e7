// The status panes of the online control over the real DTM show the English texts of the shell's
// numbered texts, as the DTM's language gives them, not the keys; and the language file holds each
// numbered text that the shell has a built-in text for, with that text.
#include "controls/tests/ControlLibraryTestSupport.h"
#include "dtmframework/base/LanguageSupport.h"
#include "platform/controls/StatusBar.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/Render.h"
#include "uiframework/shell/TextProvider.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using namespace libtest;
using namespace testframe;

namespace {

constexpr int kStatusBarId = 59393;

std::wstring PaneText(HWND bar, int pane)
{
    wchar_t text[256] = {};
    const LRESULT length = SendMessageW(bar, SB_GETTEXTLENGTHW, pane, 0);
    if (LOWORD(static_cast<DWORD>(length)) >= std::size(text))
        return L"(too long)";
    SendMessageW(bar, SB_GETTEXTW, pane, reinterpret_cast<LPARAM>(text));
    return text;
}

// The columns from the first to the last one with the text colour inside the pane.
int InkWidth(const platform::RenderedImage& picture, const RECT& pane)
{
    const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
    int first = -1;
    int last = -1;
    for (int x = pane.left + 1; x < pane.right - 1; ++x)
        for (int y = pane.top + 1; y < pane.bottom - 1; ++y)
            if (picture.Pixel(x, y) == ink) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return first < 0 ? 0 : last - first + 1;
}

} // namespace

TEST(StatusPanesOverFrame, TheOnlineControlsPanesShowTheEnglishTextsOfTheShellsNumberedTexts)
{
    DtmOnFrame dtm(WithLibraries({L"Online"}));
    ASSERT_TRUE(dtm.Ready());
    CTestFrame& frame = dtm.Frame();
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(frame.SetCommunication(&result), S_OK);
    ASSERT_EQ(result, VARIANT_TRUE);
    const std::wstring call = FunctionCall(3);
    std::wstring id;
    ASSERT_EQ(frame.OpenUIControl(frame.ControlProgId(call), call, &id, &result), S_OK);
    ASSERT_EQ(result, VARIANT_TRUE);

    struct Case {
        int pane;
        const wchar_t* text; // online, data from the device, maintenance user
    };
    const Case cases[] = {{0, L"Connected"}, {2, L"Device"}, {7, L"Maintenance personnel"}};
    // The panes follow the DTM's notifications (going online first): waits until they show the
    // texts, at most 15 s, and then checks what they show.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < deadline) {
        frame.Thread().Run([&] {
            Pump();
            HWND bar = FindDescendant(frame.UIControlWindow(id), kStatusBarId, STATUSCLASSNAMEW);
            shown = bar != nullptr;
            for (const Case& c : cases)
                shown = shown && PaneText(bar, c.pane) == c.text;
            return S_OK;
        });
        if (!shown)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    frame.Thread().Run([&] {
        HWND bar = FindDescendant(frame.UIControlWindow(id), kStatusBarId, STATUSCLASSNAMEW);
        EXPECT_NE(bar, nullptr);
        if (!bar)
            return S_OK;
        const platform::RenderedImage picture = platform::RenderWindow(bar);
        if (const char* folder = std::getenv("ZELK_PICTURE_DIR"))
            picture.WritePng(std::string(folder) + "/status-panes-online.png");
        HDC dc = GetDC(bar);
        HFONT font = reinterpret_cast<HFONT>(SendMessageW(bar, WM_GETFONT, 0, 0));
        HGDIOBJ old = SelectObject(dc, font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.pane);
            EXPECT_EQ(PaneText(bar, c.pane), c.text);
            RECT pane{};
            SendMessageW(bar, SB_GETRECT, c.pane, reinterpret_cast<LPARAM>(&pane));
            SIZE extent{};
            GetTextExtentPoint32W(dc, c.text, static_cast<int>(wcslen(c.text)), &extent);
            // The drawn text is as wide as the English text (its first and last columns may be light).
            const int ink = InkWidth(picture, pane);
            EXPECT_GE(ink, extent.cx - 3);
            EXPECT_LE(ink, extent.cx);
        }
        SelectObject(dc, old);
        ReleaseDC(bar, dc);
        return S_OK;
    });
    VARIANT_BOOL released = VARIANT_FALSE;
    EXPECT_EQ(frame.CloseUIControl(id, &released), S_OK);
}

TEST(StatusPanesOverFrame, TheLanguageFileHoldsEachBuiltInNumberedTextWithItsEnglishText)
{
    CLanguageSupportImpl language;
    language.SetLanguageFromString(_bstr_t(SourceLanguageFile().c_str()), L"1033", false);
    int found = 0;
    for (int number = 0; number <= 50; ++number) {
        const wchar_t* builtIn = CTextProvider::BuiltInText(number);
        if (!builtIn)
            continue;
        const _bstr_t key((L"UI_TEXT_" + std::to_wstring(number)).c_str());
        EXPECT_TRUE(language.HasText(key)) << number;
        EXPECT_EQ(language.GetText(key).wstr(), std::wstring(builtIn)) << number;
        ++found;
    }
    EXPECT_EQ(found, 49);
}
