// A status panel: the parameter's label, the state icon and a column of LEDs, one for each
// BitEnumerator of the ControlData, every LED lit in the colour of its own status.
#pragma once

#include "platform/ui/AtlWindow.h"
#include "uiframework/controls/FdtControlBase.h"
#include "uiframework/controls/LEDItem.h"

#include <memory>
#include <vector>

class CFdtLEDControl : public ATL::CWindowImpl<CFdtLEDControl, ATL::CWindow, ATL::CNullTraits>, public CFdtControlBase {
public:
    DECLARE_WND_SUPERCLASS(L"ZelkFdtLEDControl", L"Static")

    BEGIN_MSG_MAP(CFdtLEDControl)
    END_MSG_MAP()

    CFdtLEDControl(long controlId, IApplicationView* view, IUIController* controller, bool enableIconTooltip,
                   bool showInstanceDatasetIcon);
    ~CFdtLEDControl() override;

    void Create() override;
    void Destroy() override;
    void SetLabel(const _bstr_t& text) override;
    _bstr_t GetTypeName() override { return L"FdtLEDControl"; }
    // Raises the conversion's error for a value that is no unsigned decimal number.
    bool Update(IXMLDOMNode* controlData) override;
    void UpdateEnableState() override;

    SIZE GetSize() override;
    POINT GetPosition() override { return PositionOf({m_hWnd}); }
    void SetPosition(int x, int y) override;

    const std::vector<std::unique_ptr<CLEDItem>>& GetLeds() const { return m_leds; }
    HWND GetStateIconWindow() const { return m_stateIcon; }

private:
    void ArrangeLeds();
    void UpdateStateIcon();

    HWND m_stateIcon = nullptr;
    std::vector<std::unique_ptr<CLEDItem>> m_leds;
    bool m_blockEvents = false;
};
