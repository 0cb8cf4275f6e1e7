// Live tests over the test frame: windows of the frame's thread shown on an X server through the
// live back end (the test command starts a virtual one) and driven through the probe's X input. The
// frame's thread opens and closes the live back end; the frame is made once the X input lock is held
// and goes once the live back end has closed.
#pragma once

#include "platform/ui/LiveDisplay.h"
#include "platform/ui/Render.h"
#include "tools/simhart/PeltoDeviceImage.h"
#include "tools/testframe/TestFrame.h"

#include <gtest/gtest.h>

#include "platform/ui/tests/LiveTest.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace testframe {

class LiveFrameTest : public livetest::LiveTest<> {
protected:
    void TearDown() override { CloseLive(); }

    // Takes the X input lock, makes a frame of the options and opens the live back end on its
    // thread; CloseLive closes the control that id names, the live back end and the frame. False
    // when the test is skipped or has failed.
    bool OpenLiveFrame(const InstallOptions& options)
    {
        return OpenLiveFrame(
            [this, options] {
                frame = std::make_unique<CTestFrame>(options);
                return frame.get();
            },
            [this] { frame.reset(); });
    }
    // As above, over a frame that make makes (a fixture's that holds it) and release destroys.
    bool OpenLiveFrame(std::function<CTestFrame*()> make, std::function<void()> release)
    {
        m_make = std::move(make);
        m_release = std::move(release);
        const auto open = [this](std::string* error) {
            if (!m_frame)
                m_frame = m_make();
            return m_frame->Thread().Run(
                       [&] { return platform::ui::LiveDisplay::Open(nullptr, error) ? S_OK : E_FAIL; }) == S_OK;
        };
        const auto close = [this] {
            if (!m_frame)
                return;
            if (!id.empty())
                m_frame->CloseUIControl(id);
            m_frame->Thread().Run([] {
                platform::ui::LiveDisplay::Close();
                return S_OK;
            });
            m_frame = nullptr;
            m_release();
        };
        return OpenLive(open, close);
    }

    // What OpenOnline opens.
    struct OnlineControl {
        const wchar_t* dtmProgId = nullptr;
        std::wstring deviceType;      // the DTM's device type document
        std::wstring userInformation; // the user's document
        const wchar_t* controlProgId = nullptr;
        std::wstring functionCall;
        CControlSite::Placement placement;
    };
    // On the frame of OpenLiveFrame: the simulated transmitter holds the image and the frame answers
    // the DTM's communication at once; the DTM of the ProgID is made, initialised for the device type
    // and the user, the control of the function call opens at the placement (its invoke id in id) and
    // the DTM is connected.
    void OpenOnline(const OnlineControl& control)
    {
        image.InstallOn(frame->Device());
        for (RequestKind kind : {RequestKind::Connect, RequestKind::Transaction, RequestKind::Disconnect})
            frame->Communication().SetAnswerMode(kind, AnswerMode::Inline);
        ASSERT_EQ(frame->CreateDtm(control.dtmProgId), S_OK);
        ASSERT_EQ(frame->InitNewPersistence(), S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(frame->Environment(&result), S_OK);
        ASSERT_EQ(
            frame->CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(control.deviceType.c_str()), &result); }),
            S_OK);
        ASSERT_EQ(frame->CallDtm<IDtm>(
                      [&](IDtm* dtm) { return dtm->Config(_bstr_t(control.userInformation.c_str()), &result); }),
                  S_OK);
        CTestFrame::UIControlOptions place;
        place.placement = control.placement;
        ASSERT_EQ(frame->OpenUIControl(control.controlProgId, control.functionCall, &id, &result, place), S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
        ASSERT_EQ(frame->SetCommunication(&result), S_OK);
    }

    // Waits, in real time, until done answers true or the limit (by default waitLimit) has passed.
    bool WaitUntil(const std::function<bool()>& done) { return WaitUntil(done, waitLimit); }
    static bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return done();
    }

    // The frame whose thread owns the windows.
    virtual CTestFrame& WindowsFrame() { return *m_frame; }
    // A point of the window's client area on the screen, read on the windows' thread.
    POINT ScreenPoint(HWND window, POINT client)
    {
        WindowsFrame().Thread().Run([&] { return ClientToScreen(window, &client) ? S_OK : E_FAIL; });
        return client;
    }
    // The middle of the window's client area on the screen.
    POINT Middle(HWND window)
    {
        POINT middle{0, 0};
        WindowsFrame().Thread().Run([&] {
            RECT r{};
            GetClientRect(window, &r);
            middle = POINT{r.right / 2, r.bottom / 2};
            return ClientToScreen(window, &middle) ? S_OK : E_FAIL;
        });
        return middle;
    }
    using LiveTest::ClickAt;
    // A click through X at a point of the window's client area.
    void ClickAt(HWND window, POINT client)
    {
        const POINT at = ScreenPoint(window, client);
        ClickAt(at.x, at.y);
    }
    // A click through X in the middle of the window.
    void ClickOn(HWND window)
    {
        const POINT at = Middle(window);
        ClickAt(at.x, at.y);
    }
    // What the X server shows of the X window once it shows what the headless picture does (at most
    // 1 % of the pixels differ): the windows' thread paints once its queue is idle and the X window
    // follows. The last look when the wait ends first; empty when it cannot be read.
    platform::RenderedImage LiveLook(Window xwindow, const platform::RenderedImage& headless, int width, int height)
    {
        platform::RenderedImage live;
        WaitUntil([&] {
            WindowsFrame().Thread().Run([] {
                platform::ui::LiveDisplay::Sync();
                return S_OK;
            });
            XSync(probe, False);
            live = livetest::Screenshot(probe, xwindow, width, height);
            return !live.Empty() && live.CountDifferences(headless, 48) <= live.Pixels().size() / 100;
        });
        return live;
    }

    std::chrono::milliseconds waitLimit = std::chrono::seconds(15);
    simhart::CPeltoDeviceImage image;
    std::unique_ptr<CTestFrame> frame;
    std::wstring id;

private:
    std::function<CTestFrame*()> m_make;
    std::function<void()> m_release;
    CTestFrame* m_frame = nullptr;
};

} // namespace testframe
