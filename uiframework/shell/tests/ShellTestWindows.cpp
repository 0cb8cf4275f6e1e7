/*
 * Supplies the shell's tests with windows whose messages can be checked afterwards. The window
 * procedure adds each message to a log kept per thread and then leaves it to the default handling;
 * ReceivedBy picks entries from that log, and Pump drives the queue that delivers posted messages.
 * The log is not emptied here, so a test that counts messages must allow for earlier ones or clear
 * it. An environment object registered during static initialisation loads the dialog resources
 * before the first test runs.
 */
#include "uiframework/shell/tests/ShellTestWindows.h"

#include "platform/controls/ButtonControl.h"
#include "platform/ui/ResourceFile.h"
#include "uiframework/shell/ActionArea.h"

#include <gtest/gtest.h>

#include "platform/ui/Gdi.h"
#include "platform/win32/Messages.h"
#include <cstdlib>
#include <string>

#include <cstdint>

namespace shelltest {

namespace {

LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recorded before the default handling, so messages that this handling sends to a logging
    // window appear after the one that caused them.
    ReceivedMessages().push_back(Received{window, message, wParam, lParam});
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

std::vector<Received>& ReceivedMessages()
{
    thread_local std::vector<Received> received;
    return received;
}

std::vector<Received> ReceivedBy(HWND window, UINT message)
{
    std::vector<Received> found;
    for (const Received& r : ReceivedMessages())
        if (r.window == window && r.message == message)
            found.push_back(r);
    return found;
}

HWND CreateTestWindow(DWORD style, int x, int y, int width, int height, HWND parent, DWORD exStyle)
{
    // The static initialiser registers the class once, on the first call; a second registration
    // under the same name would fail.
    static const bool registered = [] {
        WNDCLASSEXW cls;
        cls.lpfnWndProc = &Procedure;
        // A system colour serves as a class brush when it is passed as its index plus one.
        cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_BTNFACE + 1));
        cls.lpszClassName = L"ShellTest.Window";
        return RegisterClassExW(&cls) != 0;
    }();
    (void)registered;
    return CreateWindowExW(exStyle, L"ShellTest.Window", L"", style, x, y, width, height, parent, nullptr, nullptr,
                           nullptr);
}

HWND CreateButton(HWND parent, int x, int y, DWORD extraStyle)
{
    return CreateWindowExW(0, L"BUTTON", L"Button", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | extraStyle, x, y, 60, 20,
                           parent, nullptr, nullptr, nullptr);
}

int Pump()
{
    int count = 0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        // Stops a queue that keeps refilling itself, as when a handler posts a new message each
        // time; the count returned is then 100001.
        if (++count > 100000)
            break;
    }
    return count;
}

} // namespace shelltest

namespace {

// Every test of the binary finds the shell's dialogs in the tests' resource file.
class ShellResources : public testing::Environment {
public:
    void SetUp() override
    {
        // Without the variable the path is relative, so the binary must be started from the folder
        // that contains uiframework.
        const char* folder = std::getenv("ZELK_TEST_DATA");
        const std::string path = std::string(folder ? folder : "uiframework/shell/tests/data") + "/ShellTest.rc";
        std::string error;
        ASSERT_TRUE(platform::ui::UseResourceFile(CActionArea::GetResourceInstance(), path, &error)) << error;
    }
};

// The variable exists to run the registration before main. GoogleTest takes ownership of the
// environment and deletes it.
const testing::Environment* const g_shellResources = testing::AddGlobalTestEnvironment(new ShellResources);

} // namespace
