// The gallery's standard controls live on an X server (the test command starts a virtual one):
// text typed through X into a text box, and a drop-down list opened and picked from through X,
// its list a pop-up X window of its own that shows what the headless rendering shows; the popup
// menu and the save dialog, whose loops hold the thread while they are shown, driven through X
// from a thread of the test.
#include "tools/gallery/Gallery.h"
#include "tools/gallery/StandardControls.h"

#include "platform/controls/ComboBoxControl.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/LiveDisplay.h"
#include "platform/ui/Render.h"
#include "platform/ui/WindowManager.h"

#include <gtest/gtest.h>

#include "platform/ui/tests/LiveTest.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace {

using livetest::PumpUntil;
using livetest::Screenshot;

// While a test looks through the windows of the X server, one may go before it is asked about:
// the errors of the probe's connection are not the test's failure (others go where they went).
Display* g_quietDisplay = nullptr;
XErrorHandler g_chainedHandler = nullptr;

int QuietProbe(Display* display, XErrorEvent* error)
{
    if (display == g_quietDisplay)
        return 0;
    return g_chainedHandler ? g_chainedHandler(display, error) : 0;
}

class StandardControlsLiveTest : public livetest::LiveTest<> {
protected:
    void SetUp() override
    {
        if (!OpenLive())
            return;
        std::string error;
        // Right of the gallery program's window (at 40, 40), as GalleryLiveTest's windows are; the
        // live tests of the gallery run one at a time.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const bool typing = std::string(test->name()).find("Typed") != std::string::npos;
        dialog = gallery::CreateGallery(ZELK_GALLERY_RESOURCES, true, 960, typing ? 560 : 40, &error);
        ASSERT_NE(dialog, nullptr) << error;
        page = gallery::StandardControlsPage(dialog);
        ASSERT_NE(page, nullptr);
        PumpUntil(dialog, [] { return false; });
    }
    void TearDown() override
    {
        StopDriving();
        if (IsWindow(dialog))
            DestroyWindow(dialog);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        CloseLive();
    }
    std::wstring Outcome() const
    {
        wchar_t text[300] = {};
        GetDlgItemTextW(page, gallery::kStdOutcome, text, 300);
        return text;
    }
    // A thread of the test that drives X while the test's thread sits in a popup's loop: it runs
    // the steps, then waits for done; when that does not come, it presses outside every window so
    // that a menu still shown closes and the test ends.
    void DriveX(const std::function<void()>& steps)
    {
        driver = std::thread([this, steps] {
            steps();
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!done && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!done) {
                Keys({XK_Escape, XK_Escape});
                ClickAt(1900, 1070);
            }
        });
    }
    void StopDriving()
    {
        done = true;
        if (driver.joinable())
            driver.join();
    }
    HWND DroppedList() const
    {
        for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
            if (IsWindowVisible(w) && GetWindow(w, GW_OWNER) == dialog)
                return w;
        return nullptr;
    }

    HWND dialog = nullptr;
    HWND page = nullptr;
    std::thread driver;
    std::atomic<bool> done{false};
};

TEST_F(StandardControlsLiveTest, TextTypedThroughXArrivesInTheTextBox)
{
    HWND tag = GetDlgItem(page, gallery::kStdTag);
    RECT box;
    GetWindowRect(tag, &box);
    ClickAt(box.right - 6, (box.top + box.bottom) / 2);
    ASSERT_TRUE(PumpUntil(dialog, [&] { return GetFocus() == tag; }));
    Keys({XK_x, XK_9});
    wchar_t text[32] = {};
    EXPECT_TRUE(PumpUntil(dialog,
                          [&] {
                              GetWindowTextW(tag, text, 32);
                              return std::wstring(text) == L"PT-101x9";
                          }))
        << "typed: " << std::string(text, text + std::wcslen(text));
}

TEST_F(StandardControlsLiveTest, ADropDownListOpensAndPicksThroughX)
{
    HWND units = GetDlgItem(page, gallery::kStdUnits);
    RECT box;
    GetWindowRect(units, &box);
    ClickAt((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    ASSERT_TRUE(PumpUntil(dialog, [&] { return SendMessageW(units, CB_GETDROPPEDSTATE, 0, 0) != 0; }));
    HWND list = DroppedList();
    ASSERT_NE(list, nullptr);
    PumpUntil(dialog, [] { return false; });
    platform::ui::LiveDisplay::Sync();
    const auto xwindow = static_cast<Window>(platform::ui::LiveDisplay::XWindowOf(list));
    ASSERT_NE(xwindow, 0u) << "the list shows as an X window of its own";
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(probe, xwindow, &attributes));
    EXPECT_TRUE(attributes.override_redirect) << "no window manager frames the list";
    RECT at;
    GetWindowRect(list, &at);
    XSync(probe, False);
    const platform::RenderedImage live = Screenshot(probe, xwindow, at.right - at.left, at.bottom - at.top);
    ASSERT_FALSE(live.Empty());
    const platform::RenderedImage headless = platform::RenderWindow(list);
    EXPECT_LE(live.CountDifferences(headless, 48), live.Pixels().size() / 100);
    // The third item: "kPa".
    ClickAt(at.left + 20, at.top + 1 + 2 * 13 + 6);
    ASSERT_TRUE(PumpUntil(dialog, [&] { return SendMessageW(units, CB_GETDROPPEDSTATE, 0, 0) == 0; }));
    EXPECT_EQ(SendMessageW(units, CB_GETCURSEL, 0, 0), 2);
    wchar_t text[16] = {};
    GetWindowTextW(units, text, 16);
    EXPECT_STREQ(text, L"kPa");
}

TEST_F(StandardControlsLiveTest, ARightClickOpensThePopupMenuAsAnXWindowAndAClickChoosesThroughX)
{
    RECT label;
    GetWindowRect(GetDlgItem(page, gallery::kStdOutcome), &label);
    const POINT at{label.left + 40, (label.top + label.bottom) / 2};
    std::atomic<bool> shownInX{false};
    g_quietDisplay = probe;
    g_chainedHandler = XSetErrorHandler(&QuietProbe);
    DriveX([&] {
        // The label lets clicks through to the page, whose right button release opens the menu at
        // the point: a frame of 3 pixels, then items of 17.
        ClickAt(at.x, at.y, 3);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!shownInX && std::chrono::steady_clock::now() < end) {
            Window root = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (XQueryTree(probe, DefaultRootWindow(probe), &root, &parent, &children, &count)) {
                for (unsigned i = 0; i < count; ++i) {
                    XWindowAttributes a;
                    if (XGetWindowAttributes(probe, children[i], &a) && a.map_state == IsViewable &&
                        a.override_redirect && a.x == at.x && a.y == at.y && a.height == 40)
                        shownInX = true;
                }
                XFree(children);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ClickAt(at.x + 30, at.y + 3 + 17 + 8);
    });
    EXPECT_TRUE(
        PumpUntil(dialog, [&] { return Outcome() != L"Right-click for the menu; Save as opens the file dialog"; }));
    StopDriving();
    XSetErrorHandler(g_chainedHandler);
    EXPECT_TRUE(shownInX) << "the menu shows as a mapped X window of its own at the point, without a frame";
    EXPECT_EQ(Outcome(), L"Menu: Expand");
}

TEST_F(StandardControlsLiveTest, TheSaveDialogTakesANameTypedThroughX)
{
    RECT button;
    GetWindowRect(GetDlgItem(page, gallery::kStdSaveAs), &button);
    DriveX([&] {
        ClickAt((button.left + button.right) / 2, (button.top + button.bottom) / 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // The name box has the focus and its preset "*.csv" selected: the name replaces it; Enter
        // takes it, and Enter again answers the question whether to make the file with its
        // default button.
        Keys({XK_z, XK_minus, XK_1, XK_period, XK_c, XK_s, XK_v, XK_Return});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Keys({XK_Return});
    });
    EXPECT_TRUE(PumpUntil(dialog, [&] { return Outcome().rfind(L"Save as: ", 0) == 0; }));
    StopDriving();
    const std::wstring outcome = Outcome();
    EXPECT_GE(outcome.size(), 9u + 8u);
    EXPECT_EQ(outcome.substr(outcome.size() < 8 ? 0 : outcome.size() - 8), L"\\z-1.csv")
        << std::string(outcome.begin(), outcome.end());
}

} // namespace
