// The input path: mouse state, capture while a button is held, double clicks, hit testing and
// the posting of mouse and key messages.
#include "platform/ui/Input.h"

#include "platform/ui/WindowManager.h"
#include "platform/win32/Clock.h"

#include <cstdlib>
#include <cwctype>
#include <mutex>

namespace platform::ui {

namespace {

// State shared by the actions below, guarded by lock. The mutex is not recursive, so lock must be
// released before KeyFlags, Target, PostMouse or MousePosition is called, since each may take it
// again.
struct MouseState {
    std::mutex lock;
    POINT position;
    // Indexed by the value of Button: 0 left, 1 right, 2 middle. KeyFlags relies on this order.
    bool buttons[3] = {false, false, false};
    HWND pressed = nullptr; // the window that got the press while a button is held
    // The last press, for double clicks.
    Button lastButton = Button::Left;
    HWND lastWindow = nullptr;
    POINT lastPoint;
    DWORD lastTime = 0;
    // False when the next press must count as a first one: at the start, after a completed double
    // click, and around Click.
    bool lastValid = false;
};

MouseState& M()
{
    // Allocated once and never deleted, so the state stays usable while other statics are
    // destroyed at exit.
    static auto* state = new MouseState;
    return *state;
}

// Builds the MK_ flags from the key state and the held buttons. PressButton updates the buttons
// before posting, so a press message includes its own button and a release message does not.
WPARAM KeyFlags()
{
    WPARAM flags = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        flags |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        flags |= MK_CONTROL;
    std::lock_guard<std::mutex> lock(M().lock);
    if (M().buttons[0])
        flags |= MK_LBUTTON;
    if (M().buttons[1])
        flags |= MK_RBUTTON;
    if (M().buttons[2])
        flags |= MK_MBUTTON;
    return flags;
}

UINT MouseMessage(Button button, bool down, bool twice)
{
    switch (button) {
    case Button::Left:
        return down ? (twice ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
    case Button::Right:
        return down ? (twice ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP;
    default:
        return down ? (twice ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP;
    }
}

// The window that gets a mouse message at the point, and its hit-test code.
HWND Target(POINT screen, LRESULT& hit)
{
    HWND window = GetCapture();
    if (!window) {
        std::lock_guard<std::mutex> lock(M().lock);
        // The pressed window may have been destroyed while the button was held; the point then
        // decides again.
        window = IsWindow(M().pressed) ? M().pressed : nullptr;
    }
    if (window) {
        // A window that holds the mouse gets client messages wherever the point is, so a drag that
        // leaves it continues with client coordinates outside its area.
        hit = HTCLIENT;
        return window;
    }
    window = WindowFromPoint(screen);
    // Sent with the lock released: a window procedure that calls GetCursorPos while answering
    // takes the same lock.
    hit = window ? SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) : HTNOWHERE;
    return window;
}

// Asks for the cursor first where the message calls for it, then posts either the non-client or
// the client form. False without a window or when posting fails.
bool PostMouse(HWND window, LRESULT hit, UINT message, WPARAM extra, POINT screen)
{
    if (!window)
        return false;
    if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN ||
        message == WM_MBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK)
        SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                     MAKELPARAM(static_cast<int>(hit), static_cast<int>(message)));
    if (hit != HTCLIENT && message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK) {
        // The non-client messages carry the hit-test code and the screen point.
        return PostMessageW(window, message - WM_MOUSEMOVE + WM_NCMOUSEMOVE, static_cast<WPARAM>(hit),
                            MAKELPARAM(screen.x, screen.y));
    }
    POINT client = screen;
    ScreenToClient(window, &client);
    // Each coordinate is packed into 16 bits, so a client x of -5 travels as 0xFFFB and must be
    // read back as signed.
    return PostMessageW(window, message, KeyFlags() | extra, MAKELPARAM(client.x, client.y));
}

HWND KeyTarget(HWND target)
{
    return target ? target : GetFocus();
}

// Packs a repeat count of 1, the key code in place of a scan code in bits 16 to 23, and for a
// release bits 30 and 31 (was down, going up). Enter, 0x0D, gives 0x000D0001 down and 0xC00D0001
// up.
LPARAM KeyLParam(int key, bool up)
{
    const DWORD scan = static_cast<DWORD>(key & 0xFF);
    return static_cast<LPARAM>(static_cast<DWORD>(1u | (scan << 16) | (up ? 0xC0000000u : 0u)));
}

// The character a key gives, 0 for none.
wchar_t CharacterOf(int key, UINT modifiers)
{
    const bool shift = (modifiers & kShift) != 0;
    if (modifiers & kControl) {
        if (key >= 'A' && key <= 'Z')
            return static_cast<wchar_t>(key - 'A' + 1);
        return 0;
    }
    if (key >= 'A' && key <= 'Z')
        return static_cast<wchar_t>(shift ? key : key - 'A' + 'a');
    // A digit with Shift gives no character here, because its symbol depends on the keyboard
    // layout.
    if (key >= '0' && key <= '9' && !shift)
        return static_cast<wchar_t>(key);
    switch (key) {
    case VK_RETURN:
        return L'\r';
    case VK_TAB:
        return L'\t';
    case VK_BACK:
        return L'\b';
    case VK_ESCAPE:
        return 0x1B;
    case VK_SPACE:
        return L' ';
    default:
        return 0;
    }
}

} // namespace

POINT MousePosition()
{
    std::lock_guard<std::mutex> lock(M().lock);
    return M().position;
}

// Stores the point before looking for the target, so a window procedure that handles the hit test
// or WM_SETCURSOR already reads the new position.
bool MoveMouse(POINT screen)
{
    {
        std::lock_guard<std::mutex> lock(M().lock);
        M().position = screen;
    }
    LRESULT hit;
    HWND window = Target(screen, hit);
    return PostMouse(window, hit, WM_MOUSEMOVE, 0, screen);
}

bool PressButton(Button button, bool down, POINT screen, DWORD time)
{
    {
        std::lock_guard<std::mutex> lock(M().lock);
        M().position = screen;
    }
    LRESULT hit;
    HWND window = Target(screen, hit);
    bool twice = false;
    {
        std::lock_guard<std::mutex> lock(M().lock);
        MouseState& m = M();
        const auto index = static_cast<std::size_t>(button);
        if (down) {
            const bool near = std::abs(screen.x - m.lastPoint.x) <= 4 && std::abs(screen.y - m.lastPoint.y) <= 4;
            // The unsigned subtraction stays right when the clock wraps: a last press at
            // 0xFFFFFFF0 and one at 0x10 are 32 ms apart.
            twice = m.lastValid && m.lastButton == button && m.lastWindow == window && near && time - m.lastTime <= 500;
            // A double click uses up the pair, so four quick presses come out as single, double,
            // single, double.
            m.lastValid = !twice;
            m.lastButton = button;
            m.lastWindow = window;
            m.lastPoint = screen;
            m.lastTime = time;
            // Tested before this button is marked as held: only the first button down picks the
            // window, and only in a client area. A second button pressed during a drag does not
            // change it.
            if (!m.buttons[0] && !m.buttons[1] && !m.buttons[2] && hit == HTCLIENT)
                m.pressed = window;
            m.buttons[index] = true;
        } else {
            m.buttons[index] = false;
        }
    }
    if (twice && window && !(GetClassLongPtrW(window, GCL_STYLE) & CS_DBLCLKS))
        twice = false;
    const bool sent = PostMouse(window, hit, MouseMessage(button, down, twice), 0, screen);
    if (!down) {
        std::lock_guard<std::mutex> lock(M().lock);
        // The window keeps the mouse until the last button is up, not just the one that began the
        // drag.
        if (!M().buttons[0] && !M().buttons[1] && !M().buttons[2])
            M().pressed = nullptr;
    }
    return sent;
}

// Posts the modifiers to the focus window, moves the mouse, then sends count press and release
// pairs. The result covers the move and the buttons, not the modifier keys.
bool Click(POINT screen, Button button, int count, UINT modifiers)
{
    if (modifiers & kShift)
        KeyDown(VK_SHIFT);
    if (modifiers & kControl)
        KeyDown(VK_CONTROL);
    bool ok = MoveMouse(screen);
    {
        // A click starts afresh: an earlier press never makes it a double click.
        std::lock_guard<std::mutex> lock(M().lock);
        M().lastValid = false;
    }
    // One time serves every press, so with count 2 the second is 0 ms after the first and
    // qualifies as a double click.
    const DWORD time = GetTickCount();
    for (int i = 0; i < count; ++i) {
        // The call stands before ok so that it still runs after an earlier failure; a release is
        // never skipped.
        ok = PressButton(button, true, screen, time) && ok;
        ok = PressButton(button, false, screen, time) && ok;
    }
    {
        std::lock_guard<std::mutex> lock(M().lock);
        M().lastValid = false;
    }
    if (modifiers & kControl)
        KeyUp(VK_CONTROL);
    if (modifiers & kShift)
        KeyUp(VK_SHIFT);
    return ok;
}

// The window only serves to convert the point. The target is then found as for a screen click, so
// a capture window or one lying on top may get the messages.
bool Click(HWND window, POINT client, Button button, int count, UINT modifiers)
{
    if (!IsWindow(window))
        return false;
    ClientToScreen(window, &client);
    return Click(client, button, count, modifiers);
}

bool Wheel(POINT screen, int delta)
{
    {
        std::lock_guard<std::mutex> lock(M().lock);
        M().position = screen;
    }
    LRESULT hit;
    HWND window = Target(screen, hit);
    if (!window)
        return false;
    // The wheel message carries the screen point, unlike the other client mouse messages. A
    // negative delta keeps its bits in the high word: -120 becomes 0xFF88.
    return PostMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(KeyFlags()), static_cast<WORD>(delta)),
                        MAKELPARAM(screen.x, screen.y));
}

// Posts straight to the given window, with no capture check or hit test, and leaves the stored
// mouse position alone.
bool Wheel(HWND window, POINT client, int delta)
{
    if (!IsWindow(window))
        return false;
    ClientToScreen(window, &client);
    return PostMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(KeyFlags()), static_cast<WORD>(delta)),
                        MAKELPARAM(client.x, client.y));
}

bool KeyDown(int virtualKey, HWND target)
{
    HWND window = KeyTarget(target);
    return window && PostMessageW(window, WM_KEYDOWN, static_cast<WPARAM>(virtualKey), KeyLParam(virtualKey, false));
}

bool KeyUp(int virtualKey, HWND target)
{
    HWND window = KeyTarget(target);
    return window && PostMessageW(window, WM_KEYUP, static_cast<WPARAM>(virtualKey), KeyLParam(virtualKey, true));
}

bool Character(wchar_t character, HWND target)
{
    HWND window = KeyTarget(target);
    return window && PostMessageW(window, WM_CHAR, static_cast<WPARAM>(character), 1);
}

bool Key(int virtualKey, UINT modifiers, HWND target)
{
    // Resolved once, so the whole sequence reaches one window even if the focus changes in
    // between.
    HWND window = KeyTarget(target);
    if (!window)
        return false;
    if (modifiers & kShift)
        KeyDown(VK_SHIFT, window);
    if (modifiers & kControl)
        KeyDown(VK_CONTROL, window);
    bool ok = KeyDown(virtualKey, window);
    if (const wchar_t c = CharacterOf(virtualKey, modifiers))
        ok = Character(c, window) && ok;
    ok = KeyUp(virtualKey, window) && ok;
    if (modifiers & kControl)
        KeyUp(VK_CONTROL, window);
    if (modifiers & kShift)
        KeyUp(VK_SHIFT, window);
    return ok;
}

// Sends key down, character and key up for each element of the text and goes on after a failure;
// the result is true only if every post succeeded. An empty text succeeds once there is a target.
bool Type(const std::wstring& text, HWND target)
{
    HWND window = KeyTarget(target);
    if (!window)
        return false;
    bool ok = true;
    for (wchar_t c : text) {
        int key = 0;
        bool shift = false;
        if (c >= L'a' && c <= L'z')
            key = c - L'a' + 'A';
        else if (c >= L'A' && c <= L'Z') {
            key = c;
            shift = true;
        } else if (c >= L'0' && c <= L'9')
            key = c;
        else if (c == L' ')
            key = VK_SPACE;
        else if (c == L'\r' || c == L'\n')
            key = VK_RETURN;
        else if (c == L'\t')
            key = VK_TAB;
        else
            key = 0xE7; // VK_PACKET: a character without a key of its own
        if (shift)
            ok = KeyDown(VK_SHIFT, window) && ok;
        ok = KeyDown(key, window) && ok;
        // A line feed is sent as the carriage return that Enter gives, so "\r\n" in the text
        // counts as two Enter presses.
        ok = Character(c == L'\n' ? L'\r' : c, window) && ok;
        ok = KeyUp(key, window) && ok;
        if (shift)
            ok = KeyUp(VK_SHIFT, window) && ok;
    }
    return ok;
}

} // namespace platform::ui

// Reports the point last stored by the input path, so simulated and live mouse actions are seen
// alike. Returns FALSE for a null pointer.
BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return FALSE;
    *point = platform::ui::MousePosition();
    return TRUE;
}
