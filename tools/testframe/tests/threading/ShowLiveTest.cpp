// The main job with --show online on an X server (the test command starts a virtual one): the job
// opens the online control in an X window of its own after the upload; the X window shows what the
// headless rendering shows; a click in the navigation tree, a click in the descriptor's box, typed
// text and Return through X (XTEST) hand the new descriptor to the DTM, which writes it to the
// simulated transmitter (command 18); the window manager's close (WM_DELETE_WINDOW) lets the job
// go on to its end.
#include "platform/ui/Render.h"
#include "tools/simhart/SimulatedHartDevice.h"
#include "tools/testframe/LiveControlWindow.h"
#include "tools/testframe/tests/threading/ShowJobLiveTest.h"

#include <cstdlib>
#include <vector>

using namespace testframe;
using namespace showlive;

namespace {

// The descriptor's parameter id.
constexpr LONG kDescriptor = 511;

class ShowLiveTest : public ShowJobTest {
protected:
    // The descriptor as the online control reads it from the DTM (its ControlData).
    std::wstring OnlineDescriptor() { return OnlineControlData(kDescriptor); }
    // The descriptor the simulated transmitter holds, read with command 13.
    std::wstring DeviceDescriptor()
    {
        const simhart::SimReply reply = m_frame->Device().Exchange(13, {});
        if (!reply.answered || reply.data.size() < 18)
            return L"(no answer)";
        return simhart::UnpackAscii(std::vector<BYTE>(reply.data.begin() + 6, reply.data.begin() + 18));
    }
};

} // namespace

TEST_F(ShowLiveTest, TheOnlineControlShowsLiveSendsATypedDescriptorToTheDeviceAndTheJobEndsWhenItsWindowCloses)
{
    StartJob(CLiveControlWindow::ParseFunction("online"));
    ASSERT_TRUE(WaitForShown()) << Output(m_err);
    HWND window = FrameWindow();
    ASSERT_NE(window, nullptr);
    HWND tree = nullptr;
    Window xwindow = 0;
    SIZE size{};
    OnFrame([&] {
        tree = FindClass(window, L"ZelkNavigationArea");
        xwindow = static_cast<Window>(platform::ui::LiveDisplay::XWindowOf(window));
        RECT r{};
        GetWindowRect(window, &r);
        size = SIZE{r.right - r.left, r.bottom - r.top};
        return S_OK;
    });
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(xwindow, 0u);
    EXPECT_GT(size.cx, 200);
    EXPECT_GT(size.cy, 200);

    EXPECT_TRUE(WaitUntilTreeSettles(tree));

    // The X window shows what the window system renders headless.
    platform::RenderedImage headless;
    platform::RenderedImage live;
    WaitUntil([&] {
        OnFrame([&] {
            platform::ui::LiveDisplay::Sync();
            headless = platform::RenderWindow(window);
            return S_OK;
        });
        XSync(probe, False);
        live = livetest::Screenshot(probe, xwindow, size.cx, size.cy);
        return !live.Empty() && live.CountDifferences(headless, 48) <= live.Pixels().size() / 100;
    });
    ASSERT_FALSE(live.Empty());
    if (const char* folder = std::getenv("ZELK_PICTURE_DIR")) {
        live.WritePng(std::string(folder) + "/show-online-live.png");
        headless.WritePng(std::string(folder) + "/show-online-headless.png");
    }
    const std::size_t differing = live.CountDifferences(headless, 48);
    EXPECT_LE(differing, live.Pixels().size() / 100) << differing << " pixels differ";

    // The entry below the root, clicked through X, shows the view with the descriptor's box.
    const std::wstring before = DeviceDescriptor();
    ASSERT_FALSE(before.empty());
    POINT entry{};
    ASSERT_TRUE(EntryPoint(tree, 1, entry));
    ClickAt(entry.x, entry.y);
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        OnFrame([&] {
            box = FindBoxShowing(window, before);
            return S_OK;
        });
        return box != nullptr;
    })) << "no text box shows the descriptor "
        << _bstr_t(before.c_str()).utf8();
    EXPECT_TRUE(ClickIntoBox(box)) << "the click puts the focus into the box";
    // What the view reads when it shows comes first: the box takes keys once the device is quiet.
    EXPECT_TRUE(WaitUntilDeviceQuiet());
    Keys({XK_End});
    Keys(std::vector<KeySym>(before.size() + 2, XK_BackSpace));
    KeysHolding(XK_Shift_L, {XK_T, XK_A, XK_N, XK_K});
    Keys({XK_space, XK_1, XK_2});
    EXPECT_TRUE(WaitUntil([&] { return BoxText(box) == L"TANK 12"; })) << _bstr_t(BoxText(box).c_str()).utf8();
    const std::size_t requestsBefore = m_frame->Device().Requests().size();
    Keys({XK_Return});
    // Return hands the text to the DTM, which holds it in its online data set and writes the
    // device's tag, descriptor and date (command 18).
    std::wstring online;
    EXPECT_TRUE(WaitUntil([&] {
        online = OnlineDescriptor();
        return online.find(L"value=\"TANK 12\"") != std::wstring::npos;
    })) << _bstr_t(online.c_str()).utf8();
    std::wstring written;
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::vector<simhart::SimRequest> requests = m_frame->Device().Requests();
            for (std::size_t i = requestsBefore; i < requests.size(); ++i)
                if (requests[i].command == 18)
                    written = requests[i].requestHex;
            return !written.empty();
        },
        std::chrono::seconds(30)))
        << "no write of the descriptor reached the device";
    std::wstring device;
    EXPECT_TRUE(WaitUntil([&] { return (device = DeviceDescriptor()) == L"TANK 12"; }, std::chrono::seconds(10)))
        << "the device holds " << _bstr_t(device.c_str()).utf8() << " after the write "
        << _bstr_t(written.c_str()).utf8();

    // The window manager's close ends the live window; the job goes on and ends well.
    SendDelete(xwindow);
    m_job.join();
    m_frame = nullptr;
    const std::string out = Output(m_out);
    EXPECT_EQ(m_status, 0) << out << Output(m_err);
    EXPECT_NE(out.find("the control of function 3 was closed"), std::string::npos) << out;
    EXPECT_NE(out.find("both DTMs released, the DTM library unloaded"), std::string::npos) << out;
    std::fclose(m_out);
    std::fclose(m_err);
}

TEST_F(ShowLiveTest, TheAboutControlsCloseButtonClickedThroughXClosesItAndTheJobGoesOn)
{
    StartJob(CLiveControlWindow::ParseFunction("about"));
    ASSERT_TRUE(WaitForShown()) << Output(m_err);
    const HWND window = FrameWindow();
    ASSERT_NE(window, nullptr);
    HWND close = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        OnFrame([&] {
            close = FindButton(window, L"Close");
            return S_OK;
        });
        return close != nullptr;
    }));
    POINT middle{};
    OnFrame([&] {
        platform::ui::LiveDisplay::Sync();
        RECT r{};
        GetClientRect(close, &r);
        middle = POINT{r.right / 2, r.bottom / 2};
        return ClientToScreen(close, &middle) ? S_OK : E_FAIL;
    });
    // The control asks the frame to close it; the frame closes it and the job goes on.
    m_closeSent = true;
    ClickAt(middle.x, middle.y);
    m_job.join();
    m_frame = nullptr;
    const std::string out = Output(m_out);
    EXPECT_EQ(m_status, 0) << out << Output(m_err);
    EXPECT_NE(out.find("the control of function 10 was closed"), std::string::npos) << out;
    EXPECT_NE(out.find("both DTMs released, the DTM library unloaded"), std::string::npos) << out;
}
