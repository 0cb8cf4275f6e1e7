// The FDT controls' page shown live on an X server (the test command starts a virtual one): text
// typed into the text box and a Return through X (XTEST, as a person's keyboard) fire the text's
// event, and a click opens the combo box and a second one picks an entry.
#include "tools/gallery/FdtControlsGallery.h"

#include "platform/controls/ComboBoxControl.h"
#include "platform/ui/WindowManager.h"
#include "platform/ui/tests/LiveTest.h"
#include "uiframework/shell/UIEvents.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The page's messages, without a dialog of its own to route them through.
using livetest::PumpUntil;

class FdtControlsLiveTest : public livetest::LiveTest<> {
protected:
    void SetUp() override
    {
        if (!OpenLive())
            return;
        std::string error;
        page = gallery::CreateFdtControlsGallery(ZELK_GALLERY_RESOURCES, true, 300, 120, &error);
        ASSERT_NE(page, nullptr) << error;
    }
    void TearDown() override
    {
        if (IsWindow(page))
            DestroyWindow(page);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        CloseLive();
    }
    HWND page = nullptr;
};

TEST_F(FdtControlsLiveTest, TypingAndReturnThroughXFireTheTextsEvent)
{
    PumpUntil([] { return false; });
    HWND box = gallery::FdtControlWindow(page, 2);
    ASSERT_TRUE(box);
    RECT r;
    GetWindowRect(box, &r);
    ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == box; }));
    Keys({XK_End, XK_5, XK_Return});
    EXPECT_TRUE(PumpUntil([&] { return gallery::FdtControlEvents(page, kTextDataSetEventKind) == 1; }))
        << gallery::FdtControlEvents(page, kTextDataSetEventKind) << " events";
}

TEST_F(FdtControlsLiveTest, AClickOpensTheComboAndAnotherPicks)
{
    PumpUntil([] { return false; });
    HWND combo = gallery::FdtControlWindow(page, 6);
    ASSERT_TRUE(combo);
    RECT r;
    GetWindowRect(combo, &r);
    ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ASSERT_TRUE(PumpUntil([&] { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; })) << "not dropped";
    RECT dropped{};
    SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    const int line = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    // The list starts below the field: its third line is "kPa".
    ClickAt(r.left + 20, r.bottom + 2 * line + line / 2);
    EXPECT_TRUE(PumpUntil([&] { return gallery::FdtControlEvents(page, kComboBoxSetEventKind) == 1; }));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
}

} // namespace
