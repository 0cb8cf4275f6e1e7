// Test windows for the user-interface tests.
#include "platform/ui/tests/UiTestSupport.h"

#include <algorithm>

namespace uitest {

// Gives tests real windows whose messages they can log and answer. The constructor registers the
// class on first use and publishes the object through the static pointer, since a window procedure
// gets no object of its own. Procedure then logs each message, tries the window's handler and
// falls back to DefWindowProcW. One object at a time can be served this way.
Windows* Windows::current = nullptr;

Windows::Windows()
{
    static const bool registered = [] {
        WNDCLASSEXW cls;
        cls.style = CS_DBLCLKS;
        cls.lpfnWndProc = &Windows::Procedure;
        cls.lpszClassName = L"UiTest.Window";
        return RegisterClassExW(&cls) != 0;
    }();
    (void)registered;
    current = this;
}

// Goes in reverse order of creation and skips windows already gone with a parent. The pointer is
// cleared last, so destruction messages still reach the handlers.
Windows::~Windows()
{
    for (auto it = m_created.rbegin(); it != m_created.rend(); ++it)
        if (IsWindow(*it))
            DestroyWindow(*it);
    current = nullptr;
}

HWND Windows::Create(DWORD style, int x, int y, int width, int height, HWND parent, int id, DWORD exStyle,
                     const wchar_t* text)
{
    HWND window = CreateWindowExW(exStyle, L"UiTest.Window", text, style, x, y, width, height, parent,
                                  reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
    if (window)
        m_created.push_back(window);
    return window;
}

void Windows::PaintWith(HWND window, COLORREF color)
{
    On(window, [color](HWND w, UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_PAINT)
            return false;
        PAINTSTRUCT ps;
        // BeginPaint validates the update region; without it WM_PAINT would keep coming back to
        // Pump.
        HDC dc = BeginPaint(w, &ps);
        HBRUSH brush = CreateSolidBrush(color);
        RECT client;
        GetClientRect(w, &client);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        EndPaint(w, &ps);
        result = 0;
        return true;
    });
}

std::vector<UINT> Windows::MessagesOf(HWND window) const
{
    std::vector<UINT> messages;
    for (const Logged& l : log)
        if (l.window == window)
            messages.push_back(l.message);
    return messages;
}

LRESULT Windows::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Windows* self = current;
    if (self) {
        self->log.push_back(Logged{window, message, wParam, lParam});
        auto it = self->m_handlers.find(window);
        if (it != self->m_handlers.end()) {
            LRESULT result = 0;
            // Called through a copy, because a handler may replace itself with On while it runs.
            Handler handler = it->second;
            if (handler(window, message, wParam, lParam, result))
                return result;
        }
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
        // Bounds an endless stream of messages: the loop ends at the 100001st.
        if (++count > 100000)
            break;
    }
    return count;
}

} // namespace uitest
