// A bit display: a bold caption with an etched line after its text, the state icon below it and a
// column of LEDs, one for each BitEnumerator; an LED is lit when the value has its bit set (bit
// value 0 lights for value 0 only), in the colour of its status.
#pragma once

#include "platform/ui/AtlWindow.h"
#include "uiframework/controls/FdtControlBase.h"
#include "uiframework/controls/LEDItem.h"
#include "uiframework/controls/Separator.h"

#include <cstdint>
#include <memory>
#include <vector>

class CFdtLEDControl2 : public ATL::CWindowImpl<CFdtLEDControl2, ATL::CWindow, ATL::CNullTraits>,
                        public CFdtControlBase {
public:
    DECLARE_WND_SUPERCLASS(L"ZelkFdtLEDControl2", L"Static")

    BEGIN_MSG_MAP(CFdtLEDControl2)
    END_MSG_MAP()

    CFdtLEDControl2(long controlId, IApplicationView* view, IUIController* controller, bool enableIconTooltip,
                    bool showInstanceDatasetIcon);
    ~CFdtLEDControl2() override;

    void Create() override;
    void Destroy() override;
    void SetLabel(const _bstr_t& text) override;
    _bstr_t GetTypeName() override { return L"FdtLEDControl2"; }
    // Raises the conversion's error for a value that is no unsigned decimal number.
    bool Update(IXMLDOMNode* controlData) override;
    void UpdateEnableState() override;

    SIZE GetSize() override;
    POINT GetPosition() override { return PositionOf({m_hWnd}); }
    void SetPosition(int x, int y) override;
    void SetLabelWidth(int width) override;

    // True when the value lights the LED of the bit value.
    static bool IsLit(std::uint32_t value, std::uint32_t bit) { return (value & bit) != 0 || (value == 0 && bit == 0); }

    const std::vector<std::unique_ptr<CLEDItem2>>& GetLeds() const { return m_leds; }
    HWND GetStateIconWindow() const { return m_stateIcon; }
    HWND GetSeparatorWindow() const { return m_separator.m_hWnd; }
    HFONT GetCaptionFont() const { return m_captionFont; }

private:
    void ArrangeLeds();
    void LayoutCaption();
    void UpdateStateIcon();

    HWND m_stateIcon = nullptr;
    std::vector<std::unique_ptr<CLEDItem2>> m_leds;
    bool m_blockEvents = false;
    HFONT m_captionFont = nullptr;
    CSeparator m_separator;
};
