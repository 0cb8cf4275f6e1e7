// The "BUTTON" window class.
#include "platform/controls/ButtonControl.h"

#include "platform/controls/ControlDrawing.h"
#include "platform/controls/ControlSupport.h"
#include "platform/ui/Painting.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace platform::controls {

namespace {

// The gap between the box of a check box or radio button and its text.
constexpr int kTextOffset = 16;
// Where a group box's caption starts.
constexpr int kGroupTextOffset = 8;

// State of one button window, made in WM_NCCREATE and deleted in WM_NCDESTROY. The font and image
// are borrowed handles: nothing here deletes them.
struct ButtonState {
    HFONT font = nullptr;
    bool checked = false;
    bool pushed = false;    // drawn held down
    bool capturing = false; // the left button went down on it and is held
    bool space = false;     // Space went down while it had the focus
    HANDLE image = nullptr;
    UINT imageType = IMAGE_BITMAP;
};

// Null before WM_NCCREATE has stored the state and again once WM_NCDESTROY has cleared it.
ButtonState* State(HWND window)
{
    return StateOf<ButtonState>(window);
}

// The type is a number in the low style bits, not a set of flags, so it must be masked out and
// compared whole.
DWORD TypeOf(DWORD style)
{
    return style & BS_TYPEMASK;
}

bool IsCheck(DWORD type)
{
    return type == BS_AUTOCHECKBOX;
}

bool IsRadio(DWORD type)
{
    return type == BS_AUTORADIOBUTTON;
}

// Whatever is not an automatic check box, automatic radio button or group box is handled as a push
// button.
bool IsPush(DWORD type)
{
    return !IsCheck(type) && !IsRadio(type) && type != BS_GROUPBOX;
}

// Answers 0 by 0 for a null image or a bitmap that GetObjectW cannot describe.
SIZE ImageSize(HANDLE image, UINT type)
{
    SIZE size{};
    if (!image)
        return size;
    if (type == IMAGE_BITMAP) {
        BITMAP info;
        if (GetObjectW(image, sizeof info, &info)) {
            size.cx = info.bmWidth;
            // A bitmap height can be negative to mark top-down rows; the drawing needs the plain
            // height.
            size.cy = std::abs(info.bmHeight);
        }
        return size;
    }
    return platform::ui::IconSize(static_cast<HICON>(image));
}

// Unchecks the other automatic radio buttons of the window's group.
void UncheckGroup(HWND window)
{
    HWND parent = GetParent(window);
    if (!parent)
        return;
    // The siblings are copied first because the messages sent below can run code that changes the
    // window list; IsWindow then skips those destroyed meanwhile.
    std::vector<HWND> siblings;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        siblings.push_back(child);
    std::size_t at = 0;
    while (at < siblings.size() && siblings[at] != window)
        ++at;
    if (at == siblings.size())
        return;
    // Walks back to the nearest WS_GROUP window, or to the first child if there is none. With
    // WS_GROUP on children 0 and 3, a click on child 2 gives first = 0, and the loop below ends at
    // 3 after unchecking radio buttons among 0 and 1.
    std::size_t first = at;
    while (first > 0 && !(StyleOf(siblings[first]) & WS_GROUP))
        --first;
    for (std::size_t i = first; i < siblings.size(); ++i) {
        // The group's own first window carries WS_GROUP too, so only a later one ends the group.
        if (i > first && (StyleOf(siblings[i]) & WS_GROUP))
            break;
        HWND other = siblings[i];
        if (other == window || !IsWindow(other))
            continue;
        // The dialog code is asked first because the low style bits mean something else in other
        // window classes and could look like a radio type by chance.
        if ((SendMessageW(other, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) && IsRadio(TypeOf(StyleOf(other))))
            SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// Completes a click from mouse or Space. The check state changes before BN_CLICKED goes out, so a
// handler that asks BM_GETCHECK sees the new value. The notification comes last because the
// handler may destroy the window, and state with it.
void Clicked(HWND window)
{
    ButtonState* state = State(window);
    const DWORD type = TypeOf(StyleOf(window));
    if (IsCheck(type)) {
        state->checked = !state->checked;
        InvalidateRect(window, nullptr, TRUE);
    } else if (IsRadio(type)) {
        // A radio button that is already checked stays so, but its group is still cleared and the
        // parent still notified.
        if (!state->checked) {
            state->checked = true;
            InvalidateRect(window, nullptr, TRUE);
        }
        UncheckGroup(window);
    }
    NotifyParent(window, BN_CLICKED);
}

// Repaints only on a change, so the stream of mouse moves during a drag does not redraw the button
// each time.
void SetPushed(HWND window, bool pushed)
{
    ButtonState* state = State(window);
    if (state->pushed == pushed)
        return;
    state->pushed = pushed;
    InvalidateRect(window, nullptr, TRUE);
}

// Where a content of the size goes inside r by the alignment styles (defaults: centred).
POINT Place(DWORD style, const RECT& r, SIZE size, DWORD horizontalDefault)
{
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so it also serves as the mask for the horizontal
    // bits; BS_VCENTER does the same for BS_TOP and BS_BOTTOM. Zero means no alignment was given.
    DWORD horizontal = style & BS_CENTER;
    if (!horizontal)
        horizontal = horizontalDefault;
    DWORD vertical = style & BS_VCENTER;
    if (!vertical)
        vertical = BS_VCENTER;
    // Left and top are the starting point and need no branch. In a width of 100 from 0, content 40
    // wide goes to x = 30 when centred and to 60 when right-aligned.
    POINT p{r.left, r.top};
    if (horizontal == BS_CENTER)
        p.x = r.left + (r.right - r.left - size.cx) / 2;
    else if (horizontal == BS_RIGHT)
        p.x = r.right - size.cx;
    if (vertical == BS_VCENTER)
        p.y = r.top + (r.bottom - r.top - size.cy) / 2;
    else if (vertical == BS_BOTTOM)
        p.y = r.bottom - size.cy;
    return p;
}

// The button's text inside r by its styles; answers the rectangle the text took.
RECT Caption(HWND window, HDC dc, const RECT& r, DWORD horizontalDefault, bool enabled)
{
    const DWORD style = StyleOf(window);
    const std::wstring text = WindowText(window);
    const bool multi = (style & BS_MULTILINE) != 0;
    // The width is set beforehand because DT_WORDBREAK wraps the text to it; DT_CALCRECT then
    // fills in the height.
    RECT measure{0, 0, r.right - r.left, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measure,
              DT_CALCRECT | (multi ? DT_WORDBREAK : DT_SINGLELINE));
    // Text wider than r is cut to its width, so a centred caption cannot start left of r. The
    // height is not limited.
    const SIZE size{std::min<LONG>(measure.right, r.right - r.left), measure.bottom};
    const POINT at = Place(style, r, size, horizontalDefault);
    RECT box{at.x, at.y, at.x + size.cx, at.y + size.cy};
    UINT format = multi ? DT_WORDBREAK : DT_SINGLELINE;
    DWORD horizontal = style & BS_CENTER;
    if (!horizontal)
        horizontal = horizontalDefault;
    // Place has positioned the box as a whole; these flags align the shorter lines of a wrapped
    // text inside it.
    if (horizontal == BS_CENTER)
        format |= DT_CENTER;
    else if (horizontal == BS_RIGHT)
        format |= DT_RIGHT;
    if (enabled) {
        SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, format);
    } else {
        draw::GrayedText(dc, text, box, format);
    }
    return box;
}

// Draws at natural size, centred unless the style aligns it. PaintPush passes BS_LEFT for an image
// that stands beside text.
void DrawImage(HDC dc, const ButtonState& state, DWORD style, const RECT& r)
{
    const SIZE size = ImageSize(state.image, state.imageType);
    const POINT at = Place(style, r, size, BS_CENTER);
    if (state.imageType == IMAGE_ICON) {
        DrawIconEx(dc, at.x, at.y, static_cast<HICON>(state.image), size.cx, size.cy, 0, nullptr, DI_NORMAL);
        return;
    }
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, state.image);
    BitBlt(dc, at.x, at.y, size.cx, size.cy, memory, 0, 0, SRCCOPY);
    // The bitmap must leave the memory DC before that is deleted, since a bitmap can be selected
    // into only one DC at a time.
    SelectObject(memory, old);
    DeleteDC(memory);
}

// Draws from the outside in: default frame, face, content, focus rectangle. For a default button
// of 75 by 23 the face is (1,1)-(74,22) and the content (4,4)-(71,19), moved to (5,5)-(72,20)
// while pushed.
void PaintPush(HWND window, HDC dc, const ButtonState& state, DWORD style)
{
    RECT r;
    GetClientRect(window, &r);
    const bool enabled = IsWindowEnabled(window) != FALSE;
    if (TypeOf(style) == BS_DEFPUSHBUTTON) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    draw::ButtonFace(dc, r, state.pushed);
    RECT content = r;
    InflateRect(&content, -3, -3);
    if (state.pushed)
        OffsetRect(&content, 1, 1);
    // The image replaces the text only if the style bit and the kind of the stored image agree.
    // With BS_BITMAP or BS_ICON set but no matching image, the face stays blank, as the text
    // branch needs both bits clear.
    const bool image = (style & (BS_BITMAP | BS_ICON)) && state.image &&
                       (((style & BS_BITMAP) && state.imageType == IMAGE_BITMAP) ||
                        ((style & BS_ICON) && state.imageType == IMAGE_ICON));
    if (image) {
        DrawImage(dc, state, style, content);
    } else if (!(style & (BS_BITMAP | BS_ICON))) {
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        if (state.image) {
            // An image without BS_BITMAP or BS_ICON stands left of the text.
            const SIZE size = ImageSize(state.image, state.imageType);
            RECT left = content;
            // The image gets a slot of its own width and the text the rest: content from 4 to 71
            // with a 16 pixel image leaves 20 to 71 for the caption.
            left.right = std::min<LONG>(content.right, content.left + size.cx);
            DrawImage(dc, state, BS_LEFT, left);
            content.left = left.right;
        }
        Caption(window, dc, content, BS_CENTER, enabled);
    }
    if (GetFocus() == window) {
        // Taken from r and not from content, so the focus rectangle does not move when the button
        // is pushed.
        RECT focus = r;
        InflateRect(&focus, -3, -3);
        draw::FocusRect(dc, focus, GetSysColor(COLOR_BTNTEXT));
    }
}

void PaintCheck(HWND window, HDC dc, const ButtonState& state, DWORD style)
{
    RECT r;
    GetClientRect(window, &r);
    const bool enabled = IsWindowEnabled(window) != FALSE;
    // The whole client area is filled here because WM_ERASEBKGND draws nothing.
    HBRUSH brush = ControlColor(window, WM_CTLCOLORSTATIC, dc);
    FillRect(dc, &r, brush);
    const bool radio = IsRadio(TypeOf(style));
    const int size = radio ? draw::kRadioSize : draw::kCheckSize;
    DWORD vertical = style & BS_VCENTER;
    // The client rectangle starts at 0, so r.bottom is the height. Centring is the default; a
    // height of 15 and a box of 13 give y = 1.
    int y = (r.bottom - size) / 2;
    if (vertical == BS_TOP)
        y = 0;
    else if (vertical == BS_BOTTOM)
        y = r.bottom - size;
    if (radio)
        draw::RadioButton(dc, 0, y, state.checked, !enabled, state.pushed);
    else
        draw::CheckBox(dc, 0, y, state.checked, !enabled, state.pushed);
    RECT text{kTextOffset, 0, r.right, r.bottom};
    const RECT taken = Caption(window, dc, text, BS_LEFT, enabled);
    // The focus rectangle goes round the caption alone, so a button without text shows none.
    if (GetFocus() == window && !WindowText(window).empty()) {
        RECT focus = taken;
        InflateRect(&focus, 1, 1);
        draw::FocusRect(dc, focus, GetTextColor(dc));
    }
}

// Fills only the strip behind the caption and leaves the interior alone, where other controls may
// stand.
void PaintGroup(HWND window, HDC dc)
{
    RECT r;
    GetClientRect(window, &r);
    HBRUSH brush = ControlColor(window, WM_CTLCOLORSTATIC, dc);
    const std::wstring text = WindowText(window);
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    // The frame's top edge runs through the middle of the caption: a text height of 13 puts it at
    // y = 6.
    const int top = metrics.tmHeight / 2;
    draw::EtchedFrame(dc, RECT{r.left, r.top + top, r.right, r.bottom});
    if (text.empty())
        return;
    RECT measure{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measure, DT_CALCRECT | DT_SINGLELINE);
    // This strip hides the frame line behind the text, with one pixel to spare on each side. A
    // text 30 wide gives a strip from 8 to 40 and text from 9; the right end stops 2 pixels short
    // of the window's edge.
    RECT caption{kGroupTextOffset, 0, std::min<LONG>(kGroupTextOffset + measure.right + 2, r.right - 2),
                 metrics.tmHeight};
    FillRect(dc, &caption, brush);
    caption.left += 1;
    if (IsWindowEnabled(window)) {
        SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &caption, DT_SINGLELINE);
    } else {
        draw::GrayedText(dc, text, caption, DT_SINGLELINE);
    }
}

void Paint(HWND window, HDC dc)
{
    ButtonState* state = State(window);
    if (!state)
        return;
    const DWORD style = StyleOf(window);
    // Selected before any painter runs, because they measure text and font metrics in this DC; the
    // old font goes back at the end.
    HGDIOBJ oldFont = SelectObject(dc, FontOrSystem(state->font));
    const DWORD type = TypeOf(style);
    if (type == BS_GROUPBOX)
        PaintGroup(window, dc);
    else if (IsPush(type))
        PaintPush(window, dc, *state, style);
    else
        PaintCheck(window, dc, *state, style);
    SelectObject(dc, oldFont);
}

// Handles the messages of a button. Mouse and Space both lead through SetPushed to Clicked, and
// losing focus, capture or the enabled state ends a press without a click.
LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ButtonState* state = State(window);
    if (!state && message != WM_NCCREATE)
        return DefWindowProcW(window, message, wParam, lParam);
    // Read anew for each message, because BM_SETSTYLE can turn one type into another during the
    // window's life.
    const DWORD type = state ? TypeOf(StyleOf(window)) : 0;
    switch (message) {
    case WM_NCCREATE:
        SetState(window, new ButtonState);
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_NCDESTROY:
        // The pointer is cleared before the delete, so a later message finds null and goes to
        // DefWindowProcW.
        SetState<ButtonState>(window, nullptr);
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
        // The default procedure stores the text, so it has to run before the repaint is asked for.
        const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
        InvalidateRect(window, nullptr, TRUE);
        return result;
    }
    case WM_ENABLE:
        if (!wParam) {
            state->space = false;
            if (state->capturing) {
                // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to this
                // procedure at once; that case then finds nothing to end. The other releases below
                // keep the same order.
                state->capturing = false;
                ReleaseCapture();
            }
            state->pushed = false;
        }
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_STYLECHANGED:
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    // Tells the dialog manager what kind of button this is. UncheckGroup also relies on the
    // DLGC_RADIOBUTTON answer.
    case WM_GETDLGCODE:
        if (type == BS_GROUPBOX)
            return DLGC_STATIC;
        if (IsRadio(type))
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (IsCheck(type))
            return DLGC_BUTTON;
        return DLGC_BUTTON | (type == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case WM_NCHITTEST:
        // Lets the mouse through to the controls that a group box surrounds.
        if (type == BS_GROUPBOX)
            return HTTRANSPARENT;
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_SETFOCUS:
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_KILLFOCUS:
        // A Space press that began here is forgotten, so releasing the key after the focus has
        // moved clicks nothing.
        state->space = false;
        if (state->capturing) {
            state->capturing = false;
            ReleaseCapture();
        }
        state->pushed = false;
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
    // With CS_DBLCLKS the second of two quick presses arrives as a double click; treating it as a
    // press makes both count.
    case WM_LBUTTONDBLCLK:
        if (type == BS_GROUPBOX)
            return 0;
        if (GetFocus() != window)
            SetFocus(window);
        // SetFocus runs other handlers, which may destroy this window or move the focus on. The
        // state may then be gone, so it is not touched before this check.
        if (!IsWindow(window) || GetFocus() != window)
            return 0;
        state->capturing = true;
        SetCapture(window);
        SetPushed(window, true);
        return 0;
    case WM_MOUSEMOVE:
        if (state->capturing) {
            RECT client;
            GetClientRect(window, &client);
            // Capture also delivers moves outside the window, with coordinates that can be
            // negative. The button rises when the pointer leaves and sinks again when it returns.
            SetPushed(window, PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != FALSE);
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!state->capturing)
            return 0;
        state->capturing = false;
        ReleaseCapture();
        RECT client;
        GetClientRect(window, &client);
        const bool inside = PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != FALSE;
        // Raised before the click so that handlers see it released; Clicked comes last because
        // state may not survive it.
        SetPushed(window, false);
        if (inside)
            Clicked(window);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the capture, so the press ends without a click.
        if (state->capturing && reinterpret_cast<HWND>(lParam) != window) {
            state->capturing = false;
            SetPushed(window, false);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == static_cast<WPARAM>(VK_SPACE) && type != BS_GROUPBOX) {
            // Key repeat sends this again while Space is held, which changes nothing as both
            // values are already set.
            state->space = true;
            SetPushed(window, true);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_KEYUP:
        // Only a Space that also went down here clicks, not one pressed in another window and
        // released in this one.
        if (wParam == static_cast<WPARAM>(VK_SPACE) && state->space) {
            state->space = false;
            SetPushed(window, false);
            Clicked(window);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    case BM_CLICK:
        if (type == BS_GROUPBOX || !IsWindowEnabled(window))
            return 0;
        // Plays a real press and release at (0,0), a point inside any client area that is not
        // empty, so focus, drawing and notification follow the mouse path. The press may destroy
        // the window, hence the check before the release.
        SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        if (IsWindow(window))
            SendMessageW(window, WM_LBUTTONUP, 0, 0);
        return 0;
    case BM_GETCHECK:
        return (IsCheck(type) || IsRadio(type)) && state->checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        // Any value but BST_UNCHECKED counts as checked. The parent is not notified and the group
        // is left alone, so UncheckGroup can send this without starting a chain.
        if ((IsCheck(type) || IsRadio(type)) && state->checked != (wParam != BST_UNCHECKED)) {
            state->checked = wParam != BST_UNCHECKED;
            InvalidateRect(window, nullptr, TRUE);
        }
        return 0;
    case BM_GETSTATE:
        return ((IsCheck(type) || IsRadio(type)) && state->checked ? BST_CHECKED : BST_UNCHECKED) |
               (state->pushed ? BST_PUSHED : 0) | (GetFocus() == window ? BST_FOCUS : 0);
    case BM_SETSTYLE: {
        // Only the low 16 bits, which hold the button styles, are replaced: 0x50010000 with wParam
        // 1 becomes 0x50010001, and the WS_ bits stay.
        const DWORD style = (StyleOf(window) & 0xFFFF0000u) | (static_cast<DWORD>(wParam) & 0xFFFFu);
        SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(style));
        if (lParam)
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    case BM_GETIMAGE:
        // Asking for the kind that is not stored answers 0, even if an image of the other kind is
        // set.
        return state->imageType == static_cast<UINT>(wParam) ? reinterpret_cast<LRESULT>(state->image) : 0;
    case BM_SETIMAGE: {
        if (wParam != IMAGE_BITMAP && wParam != IMAGE_ICON)
            return 0;
        // The previous image goes back to the caller, whichever kind it was, because the button
        // does not own it. A null lParam removes the image.
        HANDLE previous = state->image;
        state->image = reinterpret_cast<HANDLE>(lParam);
        state->imageType = static_cast<UINT>(wParam);
        InvalidateRect(window, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(previous);
    }
    case WM_ERASEBKGND:
        // Reports the background as erased, which leaves filling it to the painters and avoids a
        // flash before they draw.
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintMessage(window, message, wParam, [&](HDC dc) { Paint(window, dc); });
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Set during static initialisation for the sake of the registration itself. CS_DBLCLKS is what
// makes WM_LBUTTONDBLCLK arrive.
[[maybe_unused]] const bool g_registered =
    RegisterControlClass(WC_BUTTON, &ButtonProc, kArrowCursor, CS_DBLCLKS | CS_PARENTDC);

} // namespace

} // namespace platform::controls
