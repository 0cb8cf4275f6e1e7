// The "STATIC" window class.
#include "platform/controls/StaticControl.h"

#include "platform/controls/ControlDrawing.h"
#include "platform/controls/ControlSupport.h"
#include "platform/ui/Painting.h"

#include <cstdlib>

namespace platform::controls {

namespace {

// Runs a window class that shows a text, an icon, a bitmap or an etched line, chosen by the type
// bits of the window style. StaticProc creates one state object per window at WM_NCCREATE and
// deletes it at WM_NCDESTROY; between the two, messages change the state or the window and
// invalidate it, and Paint draws from what it finds then. The state only borrows its font and
// image handles, which are not freed here. The type is read from the style each time, so it
// decides both which image messages are accepted and what is drawn.
struct StaticState {
    HFONT font = nullptr;
    HICON icon = nullptr;
    HBITMAP bitmap = nullptr;
};

StaticState* State(HWND window)
{
    return StateOf<StaticState>(window);
}

DWORD TypeOf(HWND window)
{
    // The type is a number, not a set of flags: SS_ICON (3) contains the bits of SS_CENTER (1) and
    // SS_RIGHT (2), so the masked value has to be compared as a whole.
    return StyleOf(window) & SS_TYPEMASK;
}

bool IsTextType(DWORD type)
{
    return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
}

// A null image or a failed query gives 0 by 0, which FitToImage takes as a reason to leave the
// window alone.
SIZE ImageSize(HANDLE image, bool icon)
{
    SIZE size{};
    if (!image)
        return size;
    if (!icon) {
        BITMAP info;
        if (GetObjectW(image, sizeof info, &info)) {
            size.cx = info.bmWidth;
            size.cy = std::abs(info.bmHeight);
        }
        return size;
    }
    return platform::ui::IconSize(static_cast<HICON>(image));
}

// An image static takes the size of its image (its frame added) unless it centres the image.
void FitToImage(HWND window, HANDLE image, bool icon)
{
    if (!image || (StyleOf(window) & SS_CENTERIMAGE))
        return;
    const SIZE size = ImageSize(image, icon);
    if (size.cx <= 0 || size.cy <= 0)
        return;
    RECT r{0, 0, size.cx, size.cy};
    // The frame grows the rectangle outwards, so left and top can become negative: a 16 by 16
    // image with a one-pixel border gives -1 to 17, a window of 18 by 18.
    AdjustWindowRectEx(&r, StyleOf(window), FALSE, static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)));
    SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

UINT TextFormat(DWORD style)
{
    UINT format = DT_WORDBREAK;
    switch (style & SS_TYPEMASK) {
    case SS_CENTER:
        format |= DT_CENTER;
        break;
    case SS_RIGHT:
        format |= DT_RIGHT;
        break;
    default:
        break;
    }
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    // DrawTextW centres vertically only together with DT_SINGLELINE, which also ends the wrapping
    // at words.
    if (style & SS_CENTERIMAGE)
        format |= DT_SINGLELINE | DT_VCENTER;
    if (style & SS_EDITCONTROL)
        format |= DT_EDITCONTROL;
    // The mask covers all three ellipsis styles, and each of them shortens the text at its end.
    if (style & SS_ELLIPSISMASK)
        format |= DT_SINGLELINE | DT_END_ELLIPSIS;
    return format;
}

void Paint(HWND window, HDC dc)
{
    StaticState* state = State(window);
    if (!state)
        return;
    const DWORD style = StyleOf(window);
    const DWORD type = style & SS_TYPEMASK;
    RECT client;
    GetClientRect(window, &client);
    HGDIOBJ oldFont = SelectObject(dc, FontOrSystem(state->font));
    // The parent may set text and background colours in the device context while it answers, so
    // this comes before the text is drawn.
    HBRUSH brush = ControlColor(window, WM_CTLCOLORSTATIC, dc);
    // Covers the whole client area, because WM_ERASEBKGND is answered without erasing anything.
    FillRect(dc, &client, brush);
    if (IsTextType(type)) {
        const std::wstring text = WindowText(window);
        const UINT format = TextFormat(style);
        if (IsWindowEnabled(window)) {
            RECT r = client;
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
        } else {
            draw::GrayedText(dc, text, client, format);
        }
    } else if (type == SS_ICON && state->icon) {
        const SIZE size = ImageSize(state->icon, true);
        int x = 0;
        int y = 0;
        if (style & SS_CENTERIMAGE) {
            // In a client area 100 pixels wide a 32-pixel icon starts at (100 - 32) / 2 = 34.
            x = (client.right - size.cx) / 2;
            y = (client.bottom - size.cy) / 2;
        }
        DrawIconEx(dc, x, y, state->icon, size.cx, size.cy, 0, nullptr, DI_NORMAL);
    } else if (type == SS_BITMAP && state->bitmap) {
        const SIZE size = ImageSize(state->bitmap, false);
        int x = 0;
        int y = 0;
        if (style & SS_CENTERIMAGE) {
            x = (client.right - size.cx) / 2;
            y = (client.bottom - size.cy) / 2;
        }
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, state->bitmap);
        BitBlt(dc, x, y, size.cx, size.cy, memory, 0, 0, SRCCOPY);
        // The bitmap must leave the memory context before that is deleted, and it cannot be
        // selected into two contexts at once.
        SelectObject(memory, old);
        DeleteDC(memory);
    } else if (type == SS_ETCHEDHORZ) {
        draw::EtchedHorizontal(dc, client.left, client.right, client.top);
    } else if (type == SS_ETCHEDVERT) {
        draw::EtchedVertical(dc, client.left, client.top, client.bottom);
    } else if (type == SS_ETCHEDFRAME) {
        draw::EtchedFrame(dc, client);
    }
    SelectObject(dc, oldFont);
}

// Relies on StaticProc having checked that the window has a state. An image that does not suit the
// style is refused with 0 and nothing changes.
LRESULT SetImage(HWND window, UINT type, HANDLE image)
{
    StaticState* state = State(window);
    const DWORD kind = TypeOf(window);
    HANDLE previous = nullptr;
    // Windows uses the same kind of handle for cursors and icons, so both share one slot.
    if ((type == IMAGE_ICON || type == IMAGE_CURSOR) && kind == SS_ICON) {
        previous = state->icon;
        state->icon = static_cast<HICON>(image);
        FitToImage(window, image, true);
    } else if (type == IMAGE_BITMAP && kind == SS_BITMAP) {
        previous = state->bitmap;
        state->bitmap = static_cast<HBITMAP>(image);
        FitToImage(window, image, false);
    } else {
        return 0;
    }
    InvalidateRect(window, nullptr, TRUE);
    return reinterpret_cast<LRESULT>(previous);
}

LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    StaticState* state = State(window);
    // Some messages, such as WM_GETMINMAXINFO, come before WM_NCCREATE. They get the default
    // processing, and the cases below can use state without a test.
    if (!state && message != WM_NCCREATE)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_NCCREATE:
        SetState(window, new StaticState);
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_NCDESTROY:
        // Detached before it is deleted, so a message that arrives during the default processing
        // finds no state instead of a freed one.
        SetState<StaticState>(window, nullptr);
        delete state;
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_SETFONT:
        state->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(static_cast<DWORD>(lParam)))
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state->font);
    case WM_SETTEXT: {
        // The default processing stores the text, so it must run before the repaint is asked for.
        const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
        InvalidateRect(window, nullptr, TRUE);
        return result;
    }
    case WM_ENABLE:
    case WM_STYLECHANGED:
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_NCHITTEST:
        // HTTRANSPARENT makes Windows look for the next window below in the same thread.
        if (!(StyleOf(window) & SS_NOTIFY))
            return HTTRANSPARENT;
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
        if (StyleOf(window) & SS_NOTIFY)
            NotifyParent(window, STN_CLICKED);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintMessage(window, message, wParam, [&](HDC dc) { Paint(window, dc); });
    case STM_SETICON:
        return SetImage(window, IMAGE_ICON, reinterpret_cast<HANDLE>(wParam));
    case STM_GETICON:
        return reinterpret_cast<LRESULT>(state->icon);
    case STM_SETIMAGE:
        return SetImage(window, static_cast<UINT>(wParam), reinterpret_cast<HANDLE>(lParam));
    case STM_GETIMAGE:
        // The answer is the handle still in use, so the caller must not free it while the static
        // shows it.
        if ((wParam == IMAGE_ICON || wParam == IMAGE_CURSOR) && TypeOf(window) == SS_ICON)
            return reinterpret_cast<LRESULT>(state->icon);
        if (wParam == IMAGE_BITMAP && TypeOf(window) == SS_BITMAP)
            return reinterpret_cast<LRESULT>(state->bitmap);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The class exists as soon as the platform library is loaded, as the system's classes do.
[[maybe_unused]] const bool g_registered = RegisterControlClass(WC_STATIC, &StaticProc, kArrowCursor, CS_PARENTDC);

} // namespace

} // namespace platform::controls
