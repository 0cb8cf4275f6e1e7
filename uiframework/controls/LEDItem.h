// One LED with its text beside it: the round LED component in a host window (20 x 20) and a
// static label 25 pixels to its right. CLEDItem lights and colours itself; CLEDItem2 is driven
// through its LED's interface by its control. Both are children of the view's window.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/components/LedRoundX.h"
#include "platform/ui/Gdi.h"

#include <cstdint>

// The lit colour of a BitEnumerator's status (exact comparison); green for any other text.
OLE_COLOR LEDStatusColor(const _bstr_t& status);

class CLEDItem {
public:
    // Raises a COM error when the LED cannot be made; no window is left behind then.
    CLEDItem(HWND parent, std::uint32_t value);
    ~CLEDItem();
    CLEDItem(const CLEDItem&) = delete;
    CLEDItem& operator=(const CLEDItem&) = delete;

    void SetColor(OLE_COLOR color);
    void SetLit(bool lit);
    // Enables the LED's host; the label keeps the look of the lit state.
    void Enable(bool enable);
    void SetLabel(const _bstr_t& text, int width);
    void MoveTo(int x, int y);
    int GetWidth() const { return m_labelWidth + 25; }
    std::uint32_t GetValue() const { return m_value; }
    bool IsLit() const { return m_lit; }
    OLE_COLOR GetColor() const { return m_color; }
    _bstr_t GetItemWindowTextBstr() const;
    // The component's own window, the host's child with id 0; tooltips go there.
    HWND GetControlWindow() const;
    HWND GetHostWindow() const { return m_host; }
    HWND GetLabelWindow() const { return m_label; }
    IiLedRoundX* GetLed() const { return m_led; }

private:
    void ShowLabelLit();

    HWND m_host = nullptr;
    std::uint32_t m_value;
    HWND m_label = nullptr;
    CComPtr<IiLedRoundX> m_led;
    int m_labelWidth = 60;
    OLE_COLOR m_color = 0x00FF00;
    bool m_lit = false;
};

class CLEDItem2 {
public:
    CLEDItem2(HWND parent, std::uint32_t value);
    ~CLEDItem2();
    CLEDItem2(const CLEDItem2&) = delete;
    CLEDItem2& operator=(const CLEDItem2&) = delete;

    void SetLabel(const _bstr_t& text, int width);
    // Sets the component's active colour, then lights it or puts it out.
    void Show(OLE_COLOR color, bool lit);
    void MoveTo(int x, int y);
    int GetWidth() const { return m_labelWidth + 25; }
    std::uint32_t GetValue() const { return m_value; }
    HWND GetControlWindow() const;
    HWND GetHostWindow() const { return m_host; }
    HWND GetLabelWindow() const { return m_label; }
    IiLedRoundX* GetLed() const { return m_led; }

private:
    HWND m_host = nullptr;
    std::uint32_t m_value;
    HWND m_label = nullptr;
    CComPtr<IiLedRoundX> m_led;
    int m_labelWidth = 60;
};
