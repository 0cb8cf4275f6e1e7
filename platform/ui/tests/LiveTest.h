// Live tests: windows shown on an X server through the live back end (the test command starts a
// virtual one), looked at and driven through a second X connection of the test's own, the probe,
// whose XTEST input acts as a person's mouse and keyboard. Each test holds the X input lock from the
// opening until its windows are gone.
#pragma once

#include "platform/ui/Dialogs.h"
#include "platform/ui/LiveDisplay.h"
#include "platform/ui/Render.h"
#include "platform/ui/WindowManager.h"
#include "platform/ui/tests/XInputLock.h"
#include "platform/win32/Messages.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace livetest {

// Without DISPLAY the test is skipped, or fails where the test command runs the tests on an X server of
// its own (ZELK_REQUIRE_DISPLAY). Call it from the fixture's SetUp, then return when the test is skipped.
inline void CheckDisplay()
{
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
        if (std::getenv("ZELK_REQUIRE_DISPLAY"))
            FAIL() << "the test command runs these tests on an X server of its own, but DISPLAY is not set";
        GTEST_SKIP() << "no X display (DISPLAY is not set)";
    }
}

// Handles the thread's messages (those of the dialog through its keyboard interface), waiting in the
// message wait, until done answers true or about five seconds have passed.
inline bool PumpUntil(HWND dialog, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!IsWindow(dialog) || !IsDialogMessageW(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        if (done())
            return true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return done();
}

// As above, for windows that are no dialog's.
inline bool PumpUntil(const std::function<bool()>& done)
{
    return PumpUntil(nullptr, done);
}

// What the X server shows of the window; empty when it cannot be read.
inline platform::RenderedImage Screenshot(Display* display, Window window, int width, int height)
{
    platform::RenderedImage image(width, height);
    XImage* shot = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                             AllPlanes, ZPixmap);
    if (!shot)
        return {};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(shot, x, y);
            image.SetPixel(x, y,
                           RGB(static_cast<BYTE>((p >> 16) & 0xFF), static_cast<BYTE>((p >> 8) & 0xFF),
                               static_cast<BYTE>(p & 0xFF)));
        }
    XDestroyImage(shot);
    return image;
}

// The fixture's part of a live test, over the fixture it extends. SetUp calls OpenLive and returns when
// it answers false; TearDown calls CloseLive once the test's windows are destroyed.
template <class Base = ::testing::Test> class LiveTest : public Base {
protected:
    // Takes the X input lock, opens the live back end and the probe; with input, the X server must
    // offer XTEST. False when the test is skipped or has failed.
    bool OpenLive(bool input = true)
    {
        Open(input);
        return !::testing::Test::IsSkipped() && !::testing::Test::HasFatalFailure();
    }
    // As above, where the live back end belongs to another thread than the test's: open opens it there
    // (false with the error), close closes it there when CloseLive is called.
    bool OpenLive(std::function<bool(std::string* error)> open, std::function<void()> close, bool input = true)
    {
        m_open = std::move(open);
        m_close = std::move(close);
        return OpenLive(input);
    }
    void CloseLive()
    {
        if (m_close)
            m_close();
        else
            platform::ui::LiveDisplay::Close();
        m_open = nullptr;
        m_close = nullptr;
        if (probe)
            XCloseDisplay(probe);
        probe = nullptr;
        m_lock.reset();
    }

    // A click of the button at a point of the screen, through X.
    void ClickAt(int x, int y, unsigned button = 1)
    {
        XTestFakeMotionEvent(probe, DefaultScreen(probe), x, y, CurrentTime);
        XTestFakeButtonEvent(probe, button, True, CurrentTime);
        XTestFakeButtonEvent(probe, button, False, CurrentTime);
        XFlush(probe);
    }
    // A click at a point of the window's client area, through X.
    void ClickAt(HWND window, POINT client)
    {
        ClientToScreen(window, &client);
        ClickAt(client.x, client.y);
    }
    // Each key pressed and released in turn, through X.
    void Keys(const std::vector<KeySym>& keys)
    {
        for (KeySym key : keys) {
            const KeyCode code = XKeysymToKeycode(probe, key);
            XTestFakeKeyEvent(probe, code, True, CurrentTime);
            XTestFakeKeyEvent(probe, code, False, CurrentTime);
        }
        XFlush(probe);
    }
    // Each key pressed and released in turn while the modifier (XK_Shift_L, XK_Control_L...) is held,
    // through X.
    void KeysHolding(KeySym modifier, const std::vector<KeySym>& keys)
    {
        const KeyCode held = XKeysymToKeycode(probe, modifier);
        XTestFakeKeyEvent(probe, held, True, CurrentTime);
        Keys(keys);
        XTestFakeKeyEvent(probe, held, False, CurrentTime);
        XFlush(probe);
    }

    Display* probe = nullptr;

private:
    void Open(bool input)
    {
        CheckDisplay();
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
            return;
        m_lock = std::make_unique<XInputLock>();
        ASSERT_TRUE(m_lock->Held()) << "the X input lock of the display could not be taken";
        // An X server that resets when its last client leaves refuses connections for a moment:
        // the previous live test may just have closed its own.
        std::string error;
        bool open = false;
        for (int attempt = 0; attempt < 50 && !open; ++attempt) {
            if (attempt > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            open = m_open ? m_open(&error) : platform::ui::LiveDisplay::Open(nullptr, &error);
        }
        ASSERT_TRUE(open) << error;
        for (int attempt = 0; attempt < 50 && !probe; ++attempt) {
            if (attempt > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            probe = XOpenDisplay(nullptr);
        }
        ASSERT_NE(probe, nullptr);
        if (input) {
            int event, error1, major, minor;
            ASSERT_TRUE(XTestQueryExtension(probe, &event, &error1, &major, &minor)) << "the X server has no XTEST";
        }
    }

    std::unique_ptr<XInputLock> m_lock;
    std::function<bool(std::string* error)> m_open;
    std::function<void()> m_close;
};

} // namespace livetest
