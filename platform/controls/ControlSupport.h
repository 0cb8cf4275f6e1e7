// Internal to the platform library: what the standard control classes share. Each control keeps
// its state in a C++ object whose pointer lies in the first extra bytes of its window (superclasses
// copy the class's extra bytes, subclasses keep them), so GWLP_USERDATA stays the application's.
#pragma once

#include "platform/controls/PaintMessage.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/WindowManager.h"

#include <string>

namespace platform::controls {

// The extra window bytes of a control class: the state pointer.
constexpr int kStateBytes = static_cast<int>(sizeof(void*));

template <class T> T* StateOf(HWND window)
{
    return reinterpret_cast<T*>(GetWindowLongPtrW(window, 0));
}
template <class T> void SetState(HWND window, T* state)
{
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(state));
}

// Registers a global class of the platform (class name, procedure, stock cursor id, class styles);
// false when the name is taken by another procedure. Runs while the library loads, so it takes
// the cursor as a number rather than a handle constant of another file.
constexpr int kArrowCursor = 32512;
constexpr int kBeamCursor = 32513;
bool RegisterControlClass(LPCWSTR name, WNDPROC procedure, int cursor, UINT style);

DWORD StyleOf(HWND window);
// WM_COMMAND (id, code) from the control to its parent; 0 without a parent.
LRESULT NotifyParent(HWND control, WORD code);
// The brush of a WM_CTLCOLOR message from the control to its parent (with the parent's colours set
// on dc), or the default handling's when there is no parent or it answers none.
HBRUSH ControlColor(HWND control, UINT message, HDC dc);
// The font a control was given, else the system font.
HFONT FontOrSystem(HFONT font);

// Text measuring in a font, without a window.
class TextMeasure {
public:
    explicit TextMeasure(HFONT font);
    ~TextMeasure();
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;
    int Width(const std::wstring& text) const;
    int Width(const wchar_t* text, std::size_t count) const;
    int Height() const { return m_height; }
    HDC Dc() const { return m_dc; }

private:
    HDC m_dc;
    HGDIOBJ m_old;
    int m_height = 0;
};

std::wstring WindowText(HWND window);

} // namespace platform::controls
