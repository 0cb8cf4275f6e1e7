// The registered component libraries and the test window.
#include "platform/components/tests/ComponentTestSupport.h"

#include "platform/com/Apartment.h"
#include "platform/ui/Render.h"
#include "platform/ui/WindowManager.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Module.h"
#include "platform/win32/Registry.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace componenttest {

namespace {

// The component libraries of the build, separated by "|".
std::vector<std::string> Libraries()
{
    std::vector<std::string> libraries;
    std::string list = ZELK_COMPONENT_LIBRARIES;
    // The end is clamped to the size, so the last piece needs no closing separator: for "a|b" the
    // pieces are 0 to 1 and 2 to 3, then start becomes 4 and the loop ends. Empty pieces are
    // skipped.
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find('|', start), list.size());
        if (end > start)
            libraries.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return libraries;
}

// Loads the library only for the one call. A library that does not load and an entry that is not
// exported both come back as failure codes, so the caller needs no check but FAILED.
HRESULT CallEntry(const char* library, const char* entry)
{
    HMODULE module = LoadLibraryW(platform::FromSystemPath(library).c_str());
    if (!module)
        return CO_E_DLLNOTFOUND;
    // The cast fixes the signature: the entry must take no arguments and return an HRESULT.
    auto function = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(module, entry));
    const HRESULT hr = function ? function() : E_NOTIMPL;
    // The library goes only after the call has returned; the function pointer is invalid from here
    // on.
    FreeLibrary(module);
    return hr;
}

// Erases with the button face colour, so the parts no component covers have a known background.
// The 1 tells the system that the erasing is done.
LRESULT ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND) {
        RECT client;
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

void ComponentTest::SetUpTestSuite()
{
    // googletest calls this for each suite, but the static runs the lambda once per process. Later
    // suites get the stored result, a failure included.
    static const bool registered = [] {
        // The process id keeps test programs that run side by side out of each other's registry
        // file.
        const auto folder = std::filesystem::temp_directory_path() / ("zelk-components-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        // Set before the libraries are loaded, so that their registration goes to the file of this
        // run.
        setenv(platform::kRegistryFileVariable, (folder / "registry").c_str(), 1);
        CoInitialize(nullptr);
        for (const std::string& library : Libraries())
            if (FAILED(CallEntry(library.c_str(), "DllRegisterServer")))
                return false;
        WNDCLASSEXW cls;
        cls.lpfnWndProc = &ParentProc;
        cls.lpszClassName = L"ComponentTest.Parent";
        RegisterClassExW(&cls);
        return true;
    }();
    ASSERT_TRUE(registered) << "the component libraries do not register";
}

void ComponentTest::SetUp()
{
    m_parent = CreateWindowExW(0, L"ComponentTest.Parent", L"components", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                               640, 480, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_parent, nullptr);
}

void ComponentTest::TearDown()
{
    // A test may have destroyed the parent itself.
    if (IsWindow(m_parent))
        DestroyWindow(m_parent);
    // Dispatches what the destruction left in the queue, so that it does not run into the next
    // test.
    Pump();
}

HWND ComponentTest::Host(const wchar_t* component, int x, int y, int width, int height, int id)
{
    // Registers the host window class, without which the creation below fails; calling it again
    // does no harm.
    AtlAxWinInit();
    // The window text names the component to create, and for a child window the menu argument
    // carries the id.
    return CreateWindowExW(0, CAXWINLIC_CLASS, component, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | 0x100, x, y, width,
                           height, m_parent, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
}

platform::RenderedImage ComponentTest::Picture(HWND window)
{
    Pump();
    return platform::RenderWindow(window);
}

void ComponentTest::ExpectGolden(const platform::RenderedImage& image, const std::string& name)
{
    ASSERT_FALSE(image.Empty());
    // Kept before the comparison, so that the picture is there to look at when the comparison
    // fails.
    Keep(image, name);
    const std::string path = std::string(std::getenv("ZELK_TEST_DATA")) + "/golden/" + name + ".png";
    if (std::getenv("ZELK_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(image.WritePng(path));
        // The skip returns from this function only; the calling test goes on and is reported as
        // skipped.
        GTEST_SKIP() << "written " << path;
    }
    platform::RenderedImage expected;
    std::string error;
    ASSERT_TRUE(platform::RenderedImage::ReadPng(path, expected, &error)) << error;
    ASSERT_EQ(image.Width(), expected.Width());
    ASSERT_EQ(image.Height(), expected.Height());
    const std::size_t differing = image.CountDifferences(expected, 48);
    // One fiftieth of the entries may differ: 5000 entries allow 100.
    EXPECT_LE(differing, image.Pixels().size() / 50) << name << ": " << differing << " pixels differ";
}

void ComponentTest::Keep(const platform::RenderedImage& image, const std::string& name)
{
    if (const char* folder = std::getenv("ZELK_PICTURES"))
        image.WritePng(std::string(folder) + "/" + name + ".png");
}

int Pump()
{
    int n = 0;
    MSG msg;
    // Does not wait: it ends when the queue is empty, after also dispatching messages that
    // handlers post meanwhile. The character messages that TranslateMessage posts are taken in the
    // same loop.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        ++n;
    }
    return n;
}

bool Near(COLORREF a, COLORREF b, int tolerance)
{
    // Each channel is compared by itself and the limit is included: with 24, a red of 0 is near 24
    // but not 25.
    auto close = [tolerance](int x, int y) { return std::abs(x - y) <= tolerance; };
    return close(GetRValue(a), GetRValue(b)) && close(GetGValue(a), GetGValue(b)) && close(GetBValue(a), GetBValue(b));
}

std::string Hex(COLORREF c)
{
    // A COLORREF holds red in its low byte, so pure red prints as 0x0000FF.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%06X", static_cast<unsigned>(c));
    return buffer;
}

} // namespace componenttest
