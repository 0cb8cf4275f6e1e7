// Thread queues, hidden windows and the message functions.
#include "platform/win32/Messages.h"
#include "platform/win32/ErrorMessages.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// One message as the window procedure got it, with the thread it ran on, so that a test can check
// order and owner as well as the message itself.
struct Seen {
    UINT message;
    WPARAM wParam;
    DWORD thread;
};

// Set per thread: a window procedure that runs on another thread finds null here and records
// nothing, so the vector needs no lock. SetUp points it at the fixture's vector and TearDown
// clears it before that vector goes.
thread_local std::vector<Seen>* t_seen = nullptr;
std::atomic<DWORD> g_sendThread{0};

LRESULT CALLBACK_Recorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Answered before the recording below, so this message never shows up in seen. The reply is
    // twice wParam, so 21 must come back to the sender as 42.
    if (message == WM_USER + 7) {
        g_sendThread = GetCurrentThreadId();
        return static_cast<LRESULT>(wParam * 2);
    }
    // The two creation messages are left out so that the record is still empty when Create
    // returns.
    if (t_seen && message != WM_NCCREATE && message != WM_CREATE)
        t_seen->push_back({message, wParam, GetCurrentThreadId()});
    return DefWindowProcW(window, message, wParam, lParam);
}

class MessagesTest : public ::testing::Test {
protected:
    // Registered once for the whole suite, since a second registration of the same name fails, as
    // UserDataAndClassErrors checks.
    static void SetUpTestSuite()
    {
        WNDCLASSEXW cls;
        cls.lpfnWndProc = &CALLBACK_Recorder;
        cls.lpszClassName = L"MessagesTest.Recorder";
        RegisterClassExW(&cls);
    }
    void SetUp() override { t_seen = &seen; }
    void TearDown() override { t_seen = nullptr; }

    // The calling thread owns the window. The class name is in lower case here but was registered
    // in mixed case, so the tests that call this also rely on a lookup that ignores case.
    HWND Create()
    {
        return CreateWindowExW(0, L"messagestest.recorder", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                               nullptr);
    }
    // Serves the calling thread's queue until it is empty and then returns without waiting, so
    // what a test expects must have been posted before the call.
    void DispatchAll()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    std::vector<Seen> seen;
};

TEST_F(MessagesTest, PostedMessagesAreDispatchedInOrderOnTheOwningThread)
{
    HWND window = Create();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId());
    // One thread makes both posts and is joined before the dispatch, which fixes their order and
    // puts both in the queue by then.
    std::thread([&] {
        PostMessageW(window, WM_USER + 1, 1, 0);
        PostMessageW(window, WM_USER + 2, 2, 0);
    }).join();
    DispatchAll();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, WM_USER + 1u);
    EXPECT_EQ(seen[1].message, WM_USER + 2u);
    EXPECT_EQ(seen[0].thread, GetCurrentThreadId());
    DestroyWindow(window);
}

TEST_F(MessagesTest, PeekFiltersByWindowRangeAndClassAndCanLeaveTheMessage)
{
    HWND window = Create();
    PostMessageW(window, WM_LBUTTONDOWN, 0, 0);
    PostMessageW(window, WM_USER + 3, 0, 0);
    PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);
    MSG msg;
    // The range passes over the older button message, and PM_NOREMOVE leaves WM_USER + 3 in the
    // queue for a later peek to take.
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER + 10, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 3u);
    // A window of -1 asks only for messages posted to the thread itself, so the two window
    // messages ahead of WM_APP are passed over.
    EXPECT_TRUE(PeekMessageW(&msg, reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_APP);
    // PM_QS_POSTMESSAGE leaves mouse input out, so WM_USER + 3 comes although WM_LBUTTONDOWN is
    // older.
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE));
    EXPECT_EQ(msg.message, WM_USER + 3u);
    EXPECT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_LBUTTONDOWN);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(window);
}

TEST_F(MessagesTest, MsgWaitEndsForAQueuedMessageOfTheWakeMask)
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0); // creates the queue too
    DispatchAll();
    // A posted WM_KEYDOWN counts as key input and not as a posted message: the first wait times
    // out, the second ends with the index just past the one handle.
    PostMessageW(nullptr, WM_KEYDOWN, 0, 0);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_POSTMESSAGE), WAIT_TIMEOUT);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_KEY), WAIT_OBJECT_0 + 1);
    SetEvent(event);
    // The event and the key message are both ready now; the handle has the lower index and wins.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
    DispatchAll();
    CloseHandle(event);
}

TEST_F(MessagesTest, MessagePostedFromAnotherThreadWakesAWaitingOwner)
{
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND window = Create();
    std::thread poster([&] {
        // The post is held back until the owner is blocked on the event, so the test covers the
        // waking and not a message that was already there.
        platform::WaitForWaitersForTesting(never, 1);
        PostMessageW(window, WM_USER + 4, 0, 0);
    });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &never, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    poster.join();
    DispatchAll();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, WM_USER + 4u);
    DestroyWindow(window);
    CloseHandle(never);
}

TEST_F(MessagesTest, QuitComesAfterThePostedMessages)
{
    PostMessageW(nullptr, WM_USER + 5, 0, 0);
    PostQuitMessage(3);
    MSG msg;
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, WM_USER + 5u);
    // GetMessageW returns 0 for WM_QUIT, with the exit code in wParam. The quit is handed out
    // once, so the peek after it finds nothing.
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessagesTest, DestroyedWindowLosesItsQueuedMessagesAndRefusesPosts)
{
    HWND window = Create();
    PostMessageW(window, WM_USER + 6, 0, 0);
    EXPECT_TRUE(DestroyWindow(window));
    // Two records and not three: the queued WM_USER + 6 went with the window, while the two
    // destroy messages reached the window procedure without a dispatch.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, WM_DESTROY);
    EXPECT_EQ(seen[1].message, WM_NCDESTROY);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PostMessageW(window, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessagesTest, OnlyTheOwnerDestroysOrDispatchesToAWindow)
{
    HWND window = Create();
    // Starts as TRUE, so the FALSE expected below can only come from the call.
    std::atomic<BOOL> destroyed{TRUE};
    std::thread([&] {
        destroyed = DestroyWindow(window);
        MSG msg{};
        msg.hwnd = window;
        msg.message = WM_USER + 9;
        DispatchMessageW(&msg);
    }).join();
    EXPECT_FALSE(destroyed.load());
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(IsWindow(window));
    DestroyWindow(window);
}

TEST_F(MessagesTest, SendMessageFromAnotherThreadRunsOnTheOwnerWhenItServesItsQueue)
{
    HWND window = Create();
    std::atomic<LRESULT> result{0};
    std::atomic<bool> returned{false};
    std::thread sender([&] {
        result = SendMessageW(window, WM_USER + 7, 21, 0);
        returned = true;
    });
    MSG msg;
    // The sender stays blocked until this thread serves its queue, so a join before this loop
    // would never return.
    while (!returned.load()) {
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        else
            SwitchToThread();
    }
    sender.join();
    EXPECT_EQ(result.load(), 42);
    EXPECT_EQ(g_sendThread.load(), GetCurrentThreadId());
    // Sent by the owning thread itself, so the answer comes with no queue being served: 5 gives
    // 10.
    EXPECT_EQ(SendMessageW(window, WM_USER + 7, 5, 0), 10);
    DestroyWindow(window);
}

TEST_F(MessagesTest, WindowOfAnEndedThreadIsGone)
{
    HWND window = nullptr;
    // The creating thread ends without destroying its window; the handle it leaves behind must
    // then be refused.
    std::thread([&] { window = Create(); }).join();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PostMessageW(window, WM_USER, 0, 0));
    EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 0);
}

TEST_F(MessagesTest, UserDataAndClassErrors)
{
    HWND window = Create();
    // The call returns the value held before, which is 0 for a new window.
    EXPECT_EQ(SetWindowLongPtrW(window, GWLP_USERDATA, 77), 0);
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), 77);
    WNDCLASSEXW cls;
    cls.lpfnWndProc = &CALLBACK_Recorder;
    cls.lpszClassName = L"MESSAGESTEST.RECORDER";
    // The name differs from the registered one only in case, so it counts as the same class.
    EXPECT_EQ(RegisterClassExW(&cls), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    EXPECT_EQ(CreateWindowExW(0, L"no such class", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(PostThreadMessageW(0x7FFFFFF0u, WM_USER, 0, 0), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
    DestroyWindow(window);
}

} // namespace
