/*
 * Creates, measures and destroys the plain child windows that controls place around their main
 * window. CreateChild and GuiFont belong together, as text measured with that font matches what
 * the child draws.
 */
#include "uiframework/controls/ControlWindows.h"

#include "platform/ui/Gdi.h"
#include "platform/ui/WindowManager.h"

namespace controls {

HFONT GuiFont()
{
    return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

HWND CreateChild(const wchar_t* className, DWORD style, int x, int y, int width, int height, HWND parent, DWORD exStyle)
{
    HWND window =
        ::CreateWindowExW(exStyle, className, L"", style, x, y, width, height, parent, nullptr, nullptr, nullptr);
    if (window)
        ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(GuiFont()), FALSE);
    return window;
}

void DestroyChild(HWND& window)
{
    if (window && ::IsWindow(window))
        ::DestroyWindow(window);
    // Clearing the caller's handle makes a second call harmless.
    window = nullptr;
}

RECT PlaceInParent(HWND window)
{
    RECT r{};
    ::GetWindowRect(window, &r);
    POINT topLeft{r.left, r.top};
    ::ScreenToClient(::GetParent(window), &topLeft);
    // A 50 x 20 window at client position (10, 5) gives {10, 5, 60, 25}.
    return RECT{topLeft.x, topLeft.y, topLeft.x + (r.right - r.left), topLeft.y + (r.bottom - r.top)};
}

} // namespace controls
