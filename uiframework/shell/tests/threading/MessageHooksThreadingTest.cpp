// Each user-interface thread has its own tables and hooks: controls on two threads never share them.
#include "uiframework/shell/MessageHooks.h"

#include "platform/win32/Messages.h"
#include "platform/win32/Synchronization.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The initialiser of a function's static runs once even when two threads arrive together, so the
// class, which belongs to the process, is registered a single time. The window belongs to the
// calling thread.
HWND CreateMessageWindow()
{
    static const bool registered = [] {
        WNDCLASSEXW cls;
        cls.lpfnWndProc = &DefWindowProcW;
        cls.lpszClassName = L"ShellThreadingTest.Window";
        return RegisterClassExW(&cls) != 0;
    }();
    (void)registered;
    return CreateWindowExW(0, L"ShellThreadingTest.Window", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                           nullptr);
}

TEST(MessageHooksThreading, EachThreadHasItsOwnTableAndHooks)
{
    CDialogMessageHook mainKey;
    HWND mainWindow = CreateMessageWindow();
    ASSERT_TRUE(RegisterDialogWindow(&mainKey, 0, mainWindow));
    InstallMouseForwardingHook();
    const HHOOK mainHook = uiframework::testing::DialogHookHandle();
    ASSERT_NE(mainHook, nullptr);

    HHOOK otherHook = nullptr;
    // 99 and, below, the main thread's hook are values the checks reject, so a result the thread
    // never wrote fails the test.
    std::size_t keysSeenFirst = 99, keysAfter = 99;
    HHOOK mouseSeenFirst = mainHook;
    HHOOK hookAfterRelease = mainHook;
    // The thread only records what it sees; the join makes its writes visible to the checks that
    // follow.
    std::thread other([&] {
        keysSeenFirst = uiframework::testing::RegisteredDialogKeys();
        mouseSeenFirst = uiframework::testing::MouseHookHandle();
        CDialogMessageHook key;
        HWND window = CreateMessageWindow();
        if (RegisterDialogWindow(&key, 0, window))
            otherHook = uiframework::testing::DialogHookHandle();
        // This was the thread's one key, and its hook is expected to go with it.
        UnregisterDialogWindow(&key, 0);
        hookAfterRelease = uiframework::testing::DialogHookHandle();
        keysAfter = uiframework::testing::RegisteredDialogKeys();
        // A window can be destroyed only by the thread that created it, so this can't wait until
        // after the join.
        DestroyWindow(window);
    });
    other.join();

    EXPECT_EQ(keysSeenFirst, 0u) << "the other thread starts with an empty table";
    EXPECT_EQ(mouseSeenFirst, nullptr);
    EXPECT_NE(otherHook, nullptr);
    EXPECT_NE(otherHook, mainHook) << "a hook of its own";
    EXPECT_EQ(hookAfterRelease, nullptr);
    EXPECT_EQ(keysAfter, 0u);
    EXPECT_EQ(uiframework::testing::DialogHookHandle(), mainHook) << "this thread's hook is untouched";
    EXPECT_EQ(uiframework::testing::RegisteredDialogKeys(), 1u);

    UnregisterDialogWindow(&mainKey, 0);
    ReleaseMouseForwardingHook();
    EXPECT_EQ(uiframework::testing::DialogHookHandle(), nullptr);
    DestroyWindow(mainWindow);
}

} // namespace
