// The host of one analog display component "isAnalogLibrary.iAnalogDisplayX": its host window, the
// component with its display colour, text and precision. The analog display control shows its value
// in it; the gauge display control shows its readout in it.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/components/AnalogDisplayX.h"
#include "platform/win32/Window.h"

class CAnalogDisplayHost {
public:
    static constexpr COLORREF kGreen = 0x00FF00;
    static constexpr COLORREF kYellow = 0x00FFFF;

    explicit CAnalogDisplayHost(HWND parent);
    // Destroys the host window (and with it the component's) and releases the component.
    ~CAnalogDisplayHost();
    CAnalogDisplayHost(const CAnalogDisplayHost&) = delete;
    CAnalogDisplayHost& operator=(const CAnalogDisplayHost&) = delete;

    // Creates the host window at (0, 0) and the component in it with its first settings. A component
    // that cannot be created raises a _com_error (E_POINTER when the host stays empty).
    void Create();
    // The component's font, not bold, as its text and unit fonts, and the host's colour.
    void ApplyStyle();
    void SetText(const _bstr_t& text);
    void SetPrecision(unsigned char decimals);
    void SetVisible(bool visible);
    void SetSize(int height, int width)
    {
        m_height = height;
        m_width = width;
    }
    void SetColor(COLORREF color) { m_color = color; }
    COLORREF GetColor() const { return m_color; }
    // Moves the host window to (x, y) of its parent, with the host's size, and shows the component.
    void Move(int x, int y);
    HWND GetHostWindow() const { return m_hostWindow; }
    HWND GetComponentWindow() const;
    IiAnalogDisplayX* GetComponent() const { return m_component.p; }

private:
    void ShowComponentWindow();

    HWND m_hostWindow = nullptr;
    CComPtr<IiAnalogDisplayX> m_component;
    int m_width = 150;
    int m_height = 24;
    HWND m_parent;
    COLORREF m_color = kGreen;
};
