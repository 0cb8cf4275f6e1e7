// The one input path for tests, the gallery and the live display: mouse and keyboard actions
// become the messages a mouse and a keyboard produce, posted to the queue of the window's thread
// (so the thread's hooks see them when they are taken out). Mouse messages go to the capture
// window, else to the window that got the button press while a button is held, else to the window
// under the point (WM_NCHITTEST; WM_SETCURSOR is sent first); a point outside the client area
// gives the non-client messages. Key messages go to the given window or the calling thread's focus.
#pragma once

#include "platform/ui/WindowMessages.h"

#include <string>

namespace platform::ui {

enum class Button { Left, Right, Middle };

// Modifier keys held around a key or a click.
constexpr UINT kShift = 0x1;
constexpr UINT kControl = 0x2;

// The mouse moves to the screen point: WM_MOUSEMOVE.
bool MoveMouse(POINT screen);
// One button press or release at the screen point; a press within the double-click time (500 ms of
// time, milliseconds of the caller's clock) and 4 pixels of the last press of the same button on
// the same window becomes WM_xBUTTONDBLCLK when the window's class has CS_DBLCLKS.
bool PressButton(Button button, bool down, POINT screen, DWORD time);
// A click (count 2: a double click) at a point of the window's client area, after a move there.
bool Click(HWND window, POINT client, Button button = Button::Left, int count = 1, UINT modifiers = 0);
bool Click(POINT screen, Button button = Button::Left, int count = 1, UINT modifiers = 0);
// WM_MOUSEWHEEL: delta in WHEEL_DELTA units per notch (positive: away from the user), to the
// window under the point (or the given window with its client point).
bool Wheel(POINT screen, int delta);
bool Wheel(HWND window, POINT client, int delta);

// A key press and release: WM_KEYDOWN, WM_CHAR for a key that gives a character (Enter, Tab,
// Backspace, Escape, Space, letters and digits), WM_KEYUP; the modifiers go down before and up
// after.
bool Key(int virtualKey, UINT modifiers = 0, HWND target = nullptr);
bool KeyDown(int virtualKey, HWND target = nullptr);
bool KeyUp(int virtualKey, HWND target = nullptr);
// One WM_CHAR alone (what a keyboard layout gives for a key).
bool Character(wchar_t character, HWND target = nullptr);
// Each character as the key that gives it: key down, WM_CHAR, key up (Shift around capitals).
bool Type(const std::wstring& text, HWND target = nullptr);

// Where the input path has the mouse, in screen coordinates.
POINT MousePosition();

} // namespace platform::ui

BOOL GetCursorPos(POINT* point);
