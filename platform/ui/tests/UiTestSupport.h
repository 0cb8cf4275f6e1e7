// Test windows whose procedure is a function of the test, a message log and a message pump.
#pragma once

#include "platform/ui/Gdi.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/Painting.h"
#include "platform/ui/WindowManager.h"
#include "platform/ui/WindowMessages.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace uitest {

using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>;

struct Logged {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Every window of the class "UiTest.Window" calls the handler given for it (or the class-wide one),
// then DefWindowProcW; its messages are logged.
class Windows {
public:
    Windows();
    ~Windows();
    HWND Create(DWORD style, int x, int y, int width, int height, HWND parent = nullptr, int id = 0, DWORD exStyle = 0,
                const wchar_t* text = L"");
    void On(HWND window, Handler handler) { m_handlers[window] = std::move(handler); }
    // Paints the client area with the colour on WM_PAINT (through BeginPaint).
    void PaintWith(HWND window, COLORREF color);
    std::vector<Logged> log;
    std::vector<UINT> MessagesOf(HWND window) const;
    void ClearLog() { log.clear(); }
    static Windows* current;
    static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    std::map<HWND, Handler> m_handlers;
    std::vector<HWND> m_created;
};

// Dispatches every message the thread's queue holds (WM_PAINT included); returns how many.
int Pump();

inline RECT Rect(LONG l, LONG t, LONG r, LONG b)
{
    return RECT{l, t, r, b};
}

} // namespace uitest
