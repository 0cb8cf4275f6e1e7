// Live tests of the main job with --show on an X server: the job runs on a thread of its own, opens
// the control of a DTM function in an X window after the upload and calls back once it shows; the
// test looks at the control on the job's frame thread and drives it through X (XTEST).
#pragma once

#include "dtmcore/DTMCoreInterfaces.h"
#include "platform/controls/TreeView.h"
#include "platform/ui/LiveDisplay.h"
#include "platform/ui/WindowManager.h"
#include "tools/simhart/SimulatedHartDevice.h"
#include "tools/testframe/LiveFrameTest.h"
#include "tools/testframe/MainJob.h"
#include "tools/testframe/TestFrame.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace showlive {

using namespace testframe;

// The online parameterization's data set, as the online control names it.
constexpr LONG kOnlineUIKind = 2;

inline std::wstring TextOf(HWND window)
{
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    std::wstring trimmed = text;
    while (!trimmed.empty() && trimmed.back() == L' ')
        trimmed.pop_back();
    return trimmed;
}

inline HWND FindClass(HWND root, const wchar_t* className)
{
    for (HWND child = root ? GetWindow(root, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[128] = {};
        GetClassNameW(child, name, 128);
        if (wcscasecmp(name, className) == 0)
            return child;
        if (HWND found = FindClass(child, className))
            return found;
    }
    return nullptr;
}

// The visible text box of the views (or a plain EDIT) that shows the text.
inline HWND FindBoxShowing(HWND root, const std::wstring& text)
{
    for (HWND child = root ? GetWindow(root, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[128] = {};
        GetClassNameW(child, name, 128);
        if (IsWindowVisible(child) &&
            (wcscasecmp(name, L"ZelkFdtTextControl") == 0 || wcscasecmp(name, L"EDIT") == 0) && TextOf(child) == text)
            return child;
        if (HWND found = FindBoxShowing(child, text))
            return found;
    }
    return nullptr;
}

// The visible push button of the text.
inline HWND FindButton(HWND root, const std::wstring& text)
{
    for (HWND child = root ? GetWindow(root, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[128] = {};
        GetClassNameW(child, name, 128);
        if (IsWindowVisible(child) && wcscasecmp(name, L"BUTTON") == 0 && TextOf(child) == text)
            return child;
        if (HWND found = FindButton(child, text))
            return found;
    }
    return nullptr;
}

class ShowJobTest : public LiveFrameTest {
protected:
    void SetUp() override
    {
        // The job opens the live back end on its own frame thread; the test holds the X input lock
        // and looks through its probe.
        if (!OpenLive([](std::string*) { return true; }, [this] { EndJob(); }))
            return;
    }
    CTestFrame& WindowsFrame() override { return *m_frame; }

    void StartJob(int function)
    {
        m_out = std::tmpfile();
        m_err = std::tmpfile();
        ASSERT_NE(m_out, nullptr);
        ASSERT_NE(m_err, nullptr);
        m_options.show = function;
        m_options.shown = [this](CTestFrame& frame, const std::wstring& invokeId) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_frame = &frame;
            m_invokeId = invokeId;
            m_shownChanged.notify_all();
        };
        m_job = std::thread([this] { m_status = RunMainJob(m_options, m_out, m_err); });
    }
    bool WaitForShown()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_shownChanged.wait_for(lock, std::chrono::minutes(3), [this] { return m_frame != nullptr; });
    }
    // Runs work on the job's frame thread, inside the live window's message loop.
    HRESULT OnFrame(const std::function<HRESULT()>& work) { return m_frame->Thread().Run(work); }
    HWND FrameWindow() { return m_frame->UIControlFrameWindow(m_invokeId); }

    // The window manager's close of the window.
    void SendDelete(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(probe, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(probe, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(probe, window, False, NoEventMask, &event);
        XFlush(probe);
        m_closeSent = true;
    }
    // Closes the window when the test did not, and waits for the job's end.
    void EndJob()
    {
        if (!m_job.joinable())
            return;
        if (m_frame && !m_closeSent)
            OnFrame([this] {
                if (HWND window = FrameWindow())
                    PostMessageW(window, WM_CLOSE, 0, 0);
                return S_OK;
            });
        m_job.join();
        m_frame = nullptr;
    }
    std::string Output(std::FILE* file)
    {
        std::string text;
        std::rewind(file);
        char buffer[4096];
        std::size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            text.append(buffer, read);
        return text;
    }
    std::wstring BoxText(HWND box)
    {
        std::wstring text;
        OnFrame([&] {
            text = TextOf(box);
            return S_OK;
        });
        return text;
    }
    // Waits until the tree has stayed enabled with its entries for three seconds (the identity
    // check around going online disables it for a moment): from then on it answers clicks.
    bool WaitUntilTreeSettles(HWND tree)
    {
        auto readySince = std::chrono::steady_clock::now();
        return WaitUntil(
            [&] {
                bool enabled = false;
                OnFrame([&] {
                    enabled = IsWindowEnabled(tree) && SendMessageW(tree, TVM_GETCOUNT, 0, 0) > 1;
                    return S_OK;
                });
                const auto now = std::chrono::steady_clock::now();
                if (!enabled)
                    readySince = now;
                return now - readySince >= std::chrono::seconds(3);
            },
            std::chrono::seconds(90));
    }
    // The screen point in the middle of the label of the tree's visible entry at the place (0: the root).
    bool EntryPoint(HWND tree, int place, POINT& point)
    {
        return OnFrame([&] {
                   auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
                   for (int i = 0; item && i < place; ++i)
                       item = reinterpret_cast<HTREEITEM>(
                           SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(item)));
                   RECT r{};
                   *reinterpret_cast<HTREEITEM*>(&r) = item;
                   if (!item || !SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)))
                       return E_FAIL;
                   point = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                   return ClientToScreen(tree, &point) ? S_OK : E_FAIL;
               }) == S_OK;
    }
    // Clicks into the middle of the box through X; whether the box then has the focus.
    bool ClickIntoBox(HWND box)
    {
        ClickOn(box);
        return WaitUntil([&] {
            bool focused = false;
            OnFrame([&] {
                focused = GetFocus() == box;
                return S_OK;
            });
            return focused;
        });
    }
    // Waits until the simulated transmitter has had no request for a second.
    bool WaitUntilDeviceQuiet()
    {
        return WaitUntil(
            [&] {
                const std::size_t requests = m_frame->Device().Requests().size();
                std::this_thread::sleep_for(std::chrono::seconds(1));
                return m_frame->Device().Requests().size() == requests;
            },
            std::chrono::seconds(30));
    }
    // A parameter's ControlData as the online control reads it from the DTM.
    std::wstring OnlineControlData(LONG parameterId)
    {
        std::wstring text;
        m_frame->CallDtm<IZelkParameterAccess>([&](IZelkParameterAccess* access) {
            BSTR answer = nullptr;
            LONG kind = 0;
            const HRESULT hr = access->GetParameterDescription(kOnlineUIKind, 0, parameterId, &kind, &answer);
            text = answer ? answer : L"";
            SysFreeString(answer);
            return hr;
        });
        return text;
    }

    MainJobOptions m_options;
    std::FILE* m_out = nullptr;
    std::FILE* m_err = nullptr;
    std::thread m_job;
    int m_status = -1;
    std::mutex m_lock;
    std::condition_variable m_shownChanged;
    CTestFrame* m_frame = nullptr;
    std::wstring m_invokeId;
    bool m_closeSent = false;
};

} // namespace showlive
