// The main job with --show online on an X server (the test command starts a virtual one): the job
// opens the online control in an X window of its own after the upload; the X window shows what the
// headless rendering shows; a click in the navigation tree, a click in the descriptor's box, typed
// text and Return through X (XTEST) hand the new descriptor to the DTM, which writes it to the
// simulated transmitter (command 18); the window manager's close (WM_DELETE_WINDOW) lets the job
// go on to its end. A file exported from the control stays in the user's documents folder under the
// path its message shows. Windows that another X client destroys count as closed, also when the
// client kills the job's whole connection: the job saves, reloads, removes its folder and ends well.
#include "platform/ui/Render.h"
#include "platform/win32/FilePaths.h"
#include "tools/simhart/SimulatedHartDevice.h"
#include "tools/testframe/ControlSettling.h"
#include "tools/testframe/LiveControlWindow.h"
#include "tools/testframe/LiveUserMessage.h"
#include "tools/testframe/tests/threading/ShowJobLiveTest.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace testframe;
using namespace showlive;

namespace {

// The descriptor's parameter id.
constexpr LONG kDescriptor = 511;

// The visible window of the class (any case) and control id, depth first; null when none.
HWND FindItem(HWND root, const wchar_t* className, int id)
{
    for (HWND child = root ? GetWindow(root, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[128] = {};
        GetClassNameW(child, name, 128);
        if (IsWindowVisible(child) && wcscasecmp(name, className) == 0 && GetDlgCtrlID(child) == id)
            return child;
        if (HWND found = FindItem(child, className, id))
            return found;
    }
    return nullptr;
}

// The tree item of the label, depth first; null when none.
HTREEITEM FindTreeItem(HWND tree, HTREEITEM parent, const std::wstring& label)
{
    auto item = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT, reinterpret_cast<LPARAM>(parent)));
    for (; item; item = reinterpret_cast<HTREEITEM>(
                     SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
        wchar_t text[256] = {};
        TVITEMW read;
        read.mask = TVIF_HANDLE | TVIF_TEXT;
        read.hItem = item;
        read.pszText = text;
        read.cchTextMax = 256;
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read));
        if (label == text)
            return item;
        if (HTREEITEM found = FindTreeItem(tree, item, label))
            return found;
    }
    return nullptr;
}

// Sets or unsets an environment variable while it lives.
class Variable {
public:
    Variable(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Variable()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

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

    // Waits until the control's tree is in use and the DTM and the control have settled.
    void WaitUntilReady() { ASSERT_EQ(WaitUntilSettled(*m_frame, m_invokeId, kSettleAfterOpening), Settling::Settled); }
    // Selects the navigation entry of the label and waits until the screen has settled.
    void Select(const std::wstring& label)
    {
        bool selected = false;
        OnFrame([&] {
            HWND tree = NavigationTree(m_frame->UIControlWindow(m_invokeId));
            HTREEITEM item = tree ? FindTreeItem(tree, nullptr, label) : nullptr;
            selected = item && SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
            return S_OK;
        });
        ASSERT_TRUE(selected) << _bstr_t(label.c_str()).utf8();
        ASSERT_EQ(WaitUntilSettled(*m_frame, m_invokeId, kSettleAfterSelecting), Settling::Settled);
    }
    // A click through X in the middle of a window of the frame thread.
    void ClickMiddle(HWND window)
    {
        OnFrame([] {
            platform::ui::LiveDisplay::Sync();
            return S_OK;
        });
        ClickOn(window);
    }
    // The export button of the linearisation table, shown and in use; null when there is none.
    HWND ExportButton()
    {
        HWND button = nullptr;
        OnFrame([&] {
            button = FindItem(FrameWindow(), L"BUTTON", kLinTableExportButton);
            if (button && !IsWindowEnabled(button))
                button = nullptr;
            return S_OK;
        });
        return button;
    }
    // The user message dialog that shows now and its text; null when none shows.
    HWND ShownMessage(std::wstring* text = nullptr)
    {
        HWND dialog = nullptr;
        OnFrame([&] {
            dialog = CLiveUserMessage::Shown();
            if (dialog && text)
                *text = TextOf(GetDlgItem(dialog, kMessageTextId));
            return S_OK;
        });
        return dialog;
    }
    Window XWindowOf(HWND window)
    {
        Window xwindow = 0;
        OnFrame([&] {
            xwindow = static_cast<Window>(platform::ui::LiveDisplay::XWindowOf(window));
            return S_OK;
        });
        return xwindow;
    }
    // Another client destroys the X window, as a window manager's kill or a tool does.
    void DestroyFromOutside(Window xwindow)
    {
        XDestroyWindow(probe, xwindow);
        XSync(probe, False);
    }
    // The job's end: it saved, reloaded, released and removed its installation folder.
    void ExpectTheJobEndedWell()
    {
        m_job.join();
        m_frame = nullptr;
        const std::string out = Output(m_out);
        EXPECT_EQ(m_status, 0) << out << Output(m_err);
        EXPECT_NE(out.find("saved the DTM instance"), std::string::npos) << out;
        EXPECT_NE(out.find("a second DTM loaded from the saved instance holds the same data"), std::string::npos)
            << out;
        EXPECT_NE(out.find("both DTMs released, the DTM library unloaded"), std::string::npos) << out;
        const std::size_t at = out.find("installed into ");
        ASSERT_NE(at, std::string::npos) << out;
        const std::string folder = out.substr(at + 15, out.find('\n', at) - at - 15);
        EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
    }

    static constexpr int kLinTableExportButton = 204;
    static constexpr int kMessageTextId = 100;
    static constexpr int kFirstMessageButtonId = 200;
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

TEST_F(ShowLiveTest, AFileExportedFromTheOnlineControlStaysInTheUsersDocumentsUnderThePathItsMessageShows)
{
    const std::filesystem::path documents =
        std::filesystem::temp_directory_path() / ("zelk-show-documents-" + std::to_string(getpid()));
    std::filesystem::remove_all(documents);
    Variable own(platform::kDocumentsOverride, nullptr);
    Variable users("XDG_DOCUMENTS_DIR", documents.c_str());
    StartJob(CLiveControlWindow::ParseFunction("online"));
    ASSERT_TRUE(WaitForShown()) << Output(m_err);
    WaitUntilReady();
    Select(L"Linearisation table");
    HWND button = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (button = ExportButton()) != nullptr; }));
    ClickMiddle(button);

    // The DTM says where the file went, as Linux writes the path.
    std::wstring text;
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = ShownMessage(&text)) != nullptr; }));
    const std::wstring said = L"The data set was exported into ";
    ASSERT_EQ(text.rfind(said, 0), 0u) << _bstr_t(text.c_str()).utf8();
    ASSERT_EQ(text.back(), L'.');
    const std::filesystem::path file(_bstr_t(text.substr(said.size(), text.size() - said.size() - 1).c_str()).utf8());
    EXPECT_EQ(file.parent_path(), documents / "ZELK PELTO DTM");
    EXPECT_EQ(file.filename().string().rfind("LinTab_Data_", 0), 0u) << file;
    EXPECT_EQ(file.extension(), ".csv");
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
    ClickMiddle(GetDlgItem(dialog, kFirstMessageButtonId));
    ASSERT_TRUE(WaitUntil([&] { return ShownMessage() == nullptr; }));

    SendDelete(XWindowOf(FrameWindow()));
    ExpectTheJobEndedWell();
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << "the export stays after the job: " << file;
    std::filesystem::remove_all(documents);
}

TEST_F(ShowLiveTest, WindowsThatAnotherClientDestroysCountAsClosedAndTheJobEndsWell)
{
    const std::filesystem::path documents =
        std::filesystem::temp_directory_path() / ("zelk-show-destroyed-" + std::to_string(getpid()));
    Variable own(platform::kDocumentsOverride, nullptr);
    Variable users("XDG_DOCUMENTS_DIR", documents.c_str());
    StartJob(CLiveControlWindow::ParseFunction("online"));
    ASSERT_TRUE(WaitForShown()) << Output(m_err);
    WaitUntilReady();
    Select(L"Linearisation table");
    HWND button = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (button = ExportButton()) != nullptr; }));
    ClickMiddle(button);
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = ShownMessage()) != nullptr; }));
    Window dialogX = 0;
    ASSERT_TRUE(WaitUntil([&] { return (dialogX = XWindowOf(dialog)) != 0; }));

    // The control's window goes while the dialog is shown over it: the dialog is answered first, so
    // the window stays and shows again.
    const HWND window = FrameWindow();
    const Window first = XWindowOf(window);
    ASSERT_NE(first, 0u);
    DestroyFromOutside(first);
    Window again = 0;
    EXPECT_TRUE(WaitUntil([&] {
        again = XWindowOf(window);
        return again != 0 && again != first;
    })) << "the control's window shows again";
    EXPECT_EQ(ShownMessage(), dialog);

    // The dialog goes: answered as its close, by its only button, OK; the window is in use again.
    DestroyFromOutside(dialogX);
    EXPECT_TRUE(WaitUntil([&] { return ShownMessage() == nullptr; }));
    bool enabled = false;
    EXPECT_TRUE(WaitUntil([&] {
        OnFrame([&] {
            enabled = IsWindowEnabled(window);
            return S_OK;
        });
        return enabled;
    }));

    // The control's window goes: the control is asked to release, and the job goes on to its end.
    m_closeSent = true;
    DestroyFromOutside(again);
    ExpectTheJobEndedWell();
    EXPECT_NE(Output(m_out).find("the control of function 3 was closed"), std::string::npos) << Output(m_out);
    std::filesystem::remove_all(documents);
}

TEST_F(ShowLiveTest, AClientThatKillsTheJobsConnectionClosesItsWindowAndTheJobEndsWell)
{
    StartJob(CLiveControlWindow::ParseFunction("about"));
    ASSERT_TRUE(WaitForShown()) << Output(m_err);
    const Window xwindow = XWindowOf(FrameWindow());
    ASSERT_NE(xwindow, 0u);
    // As a window manager's kill: the X server ends the connection of the window's client.
    m_closeSent = true;
    XKillClient(probe, xwindow);
    XSync(probe, False);
    ExpectTheJobEndedWell();
    EXPECT_NE(Output(m_out).find("the control of function 10 was closed"), std::string::npos) << Output(m_out);
}
