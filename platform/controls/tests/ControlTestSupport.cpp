// The parent window of the control tests.
#include "platform/controls/tests/ControlTestSupport.h"

#include "platform/ui/Dialogs.h"

#include <map>

namespace controltest {

namespace {

// Runs the parent window of the control tests and logs what its children send. The constructor
// leaves its object in g_creating while the window is made; the procedure ties the two together in
// this map on WM_NCCREATE and looks the object up for later messages, so several parents can exist
// at once. Notifications are logged before the handler may answer them. Posted input needs a Pump
// before its effects can be checked.
std::map<HWND, Parent*>& Parents()
{
    static std::map<HWND, Parent*> parents;
    return parents;
}

Parent* g_creating = nullptr;

} // namespace

Parent::Parent(int x, int y, int width, int height)
{
    // The static runs the registration once per process; a second Parent would otherwise register
    // an existing class name and fail.
    static const bool registered = [] {
        WNDCLASSEXW cls;
        cls.style = CS_DBLCLKS;
        cls.lpfnWndProc = &Parent::Procedure;
        // Windows takes a system colour as a class brush when its index is raised by one, which
        // keeps index 0 apart from no brush.
        cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_BTNFACE + 1));
        cls.lpszClassName = L"ControlTest.Parent";
        return RegisterClassExW(&cls) != 0;
    }();
    (void)registered;
    g_creating = this;
    m_window = CreateWindowExW(0, L"ControlTest.Parent", L"", WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr,
                               nullptr, nullptr, nullptr);
    g_creating = nullptr;
}

Parent::~Parent()
{
    // A test may have destroyed the window itself. The Pump afterwards clears the queue, so
    // leftovers do not reach the next test.
    if (IsWindow(m_window))
        DestroyWindow(m_window);
    Pump();
}

HWND Parent::Create(LPCWSTR className, LPCWSTR text, DWORD style, int x, int y, int width, int height, int id,
                    DWORD exStyle)
{
    // For a child window the menu argument carries the control id, which comes back in the low
    // word of WM_COMMAND.
    return CreateWindowExW(exStyle, className, text, style | WS_CHILD, x, y, width, height, m_window,
                           reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
}

std::vector<WORD> Parent::Codes(int id) const
{
    std::vector<WORD> codes;
    for (const Note& n : notes)
        if (n.message == WM_COMMAND && n.id == id)
            codes.push_back(n.code);
    return codes;
}

LRESULT Parent::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE && g_creating)
        Parents()[window] = g_creating;
    auto it = Parents().find(window);
    // Looked up before the entry is erased, so the handler still gets WM_NCDESTROY.
    Parent* self = it == Parents().end() ? nullptr : it->second;
    if (message == WM_NCDESTROY)
        Parents().erase(window);
    if (self) {
        if (message == WM_COMMAND)
            self->notes.push_back(Note{message, LOWORD(static_cast<DWORD>(wParam)), HIWORD(static_cast<DWORD>(wParam)),
                                       reinterpret_cast<HWND>(lParam)});
        else if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
            self->notes.push_back(Note{message, 0, 0, reinterpret_cast<HWND>(lParam)});
        LRESULT result = 0;
        if (self->handler && self->handler(message, wParam, lParam, result))
            return result;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int Pump()
{
    int count = 0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        // Ends the loop when messages keep producing new ones, such as a paint that never
        // validates its window.
        if (++count > 100000)
            break;
    }
    return count;
}

POINT ScreenPoint(HWND window, int x, int y)
{
    POINT p{x, y};
    ClientToScreen(window, &p);
    return p;
}

int CountColor(const platform::RenderedImage& image, const RECT& r, COLORREF color)
{
    int n = 0;
    // The right and bottom edges are not counted: {3, 3, 60, 18} covers 57 by 15 pixels.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += image.Pixel(x, y) == color ? 1 : 0;
    return n;
}

int CountDark(const platform::RenderedImage& image, const RECT& r)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const COLORREF c = image.Pixel(x, y);
            // All three components must be low, so a strong blue such as RGB(0, 0, 200) does not
            // count as dark.
            n += c != CLR_INVALID && GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100 ? 1 : 0;
        }
    return n;
}

} // namespace controltest
