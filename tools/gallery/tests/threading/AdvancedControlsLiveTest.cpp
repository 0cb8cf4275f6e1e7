// The advanced controls' page shown live on an X server (the test command starts a virtual one):
// a click on a bit set's box and a combo choice confirmed with Return through X (XTEST, as a
// person's mouse and keyboard) reach the page's edit model as one event each, and the X window
// shows what the headless rendering of the page shows.
#include "tools/gallery/FdtControlsGallery.h"

#include "platform/controls/ComboBoxControl.h"
#include "platform/ui/Render.h"
#include "platform/ui/WindowManager.h"
#include "platform/ui/tests/LiveTest.h"
#include "uiframework/shell/UIEvents.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using livetest::PumpUntil;
using livetest::Screenshot;

class AdvancedControlsLiveTest : public livetest::LiveTest<> {
protected:
    void SetUp() override
    {
        if (!OpenLive())
            return;
        std::string error;
        page = gallery::CreateAdvancedControlsGallery(ZELK_GALLERY_RESOURCES, true, 300, 120, &error);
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

TEST_F(AdvancedControlsLiveTest, ABoxClickThroughXSendsTheBitSet)
{
    PumpUntil([] { return false; });
    HWND box = gallery::FdtControlWindow(page, 12);
    ASSERT_TRUE(box);
    RECT r;
    GetWindowRect(box, &r);
    ClickAt(r.left + 6, (r.top + r.bottom) / 2);
    EXPECT_TRUE(PumpUntil([&] { return gallery::FdtControlEvents(page, kBitEnumSetEventKind) == 1; }))
        << gallery::FdtControlEvents(page, kBitEnumSetEventKind) << " events";
}

TEST_F(AdvancedControlsLiveTest, AComboChoiceIsSentOnlyWhenReturnConfirmsIt)
{
    PumpUntil([] { return false; });
    HWND combo = gallery::FdtControlWindow(page, 14);
    ASSERT_TRUE(combo);
    RECT r;
    GetWindowRect(combo, &r);
    // Opened and closed again on the same choice: nothing to send.
    ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ASSERT_TRUE(PumpUntil([&] { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; })) << "not dropped";
    Keys({XK_Escape});
    ASSERT_TRUE(PumpUntil([&] { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) == 0; })) << "not closed";
    EXPECT_EQ(gallery::FdtControlEvents(page, kComboBoxSetEventKind), 0);
    ASSERT_EQ(GetFocus(), combo);
    Keys({XK_Down});
    PumpUntil([] { return false; });
    EXPECT_EQ(gallery::FdtControlEvents(page, kComboBoxSetEventKind), 0) << "not confirmed yet";
    Keys({XK_Return});
    EXPECT_TRUE(PumpUntil([&] { return gallery::FdtControlEvents(page, kComboBoxSetEventKind) == 1; }))
        << gallery::FdtControlEvents(page, kComboBoxSetEventKind) << " events";
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 3);
}

TEST_F(AdvancedControlsLiveTest, TheXWindowShowsWhatTheHeadlessRenderingShows)
{
    const auto xwindow = static_cast<Window>(platform::ui::LiveDisplay::XWindowOf(page));
    ASSERT_NE(xwindow, 0u);
    PumpUntil([] { return false; });
    platform::ui::LiveDisplay::Sync();
    RECT r;
    GetWindowRect(page, &r);
    XSync(probe, False);
    const platform::RenderedImage live = Screenshot(probe, xwindow, r.right - r.left, r.bottom - r.top);
    ASSERT_FALSE(live.Empty());
    const platform::RenderedImage headless = platform::RenderWindow(page);
    const std::size_t differing = live.CountDifferences(headless, 48);
    EXPECT_LE(differing, live.Pixels().size() / 100) << differing << " pixels differ";
}

} // namespace
