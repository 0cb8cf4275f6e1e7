// One value shown read-only in a digital display component, green, yellow while simulated, with the
// label, state icon and unit of a labelled control. The control's own window is the state icon.
#pragma once

#include "uiframework/controls/FdtDisplayControlBase.h"

class CFdtAnalogDisplayControl : public CFdtDisplayControlBase<CFdtAnalogDisplayControl> {
public:
    DECLARE_WND_SUPERCLASS(L"ZelkFdtAnalogDisplayControl", L"Static")

    BEGIN_MSG_MAP(CFdtAnalogDisplayControl)
    END_MSG_MAP()

    CFdtAnalogDisplayControl(long controlId, IApplicationView* view, IUIController* controller, bool enableIconTooltip,
                             bool showInstanceDatasetIcon);
    ~CFdtAnalogDisplayControl() override;

    // Label, state icon, display host with its component, unit; a component that cannot be created
    // raises its _com_error, leaving the windows made so far to the destructor.
    void Create() override;
    // Label, unit and icon windows; the display host stays until the destructor.
    void Destroy() override;
    void SetLabel(const _bstr_t& text) override;
    _bstr_t GetTypeName() override { return L"FdtAnalogDisplay"; }
    // Value (an enumeration's caption), precision, colour, texts and state. An error ends the update
    // at its step and is logged; the answer: the unit window grew.
    bool Update(IXMLDOMNode* controlData) override;

    void SetPosition(int x, int y) override;

    void SetUnit(const _bstr_t& text);
    // Screen rectangle of label, icon, component and unit windows.
    RECT GetBoundingRect() const;
    void SetVisible(bool visible);
    void UpdateStateIcon();

    EValueType GetValueType() const { return m_valueType; }
    HWND GetUnitWindow() const { return m_unitWindow; }
    CAnalogDisplayHost* GetDisplayHost() const { return m_host.get(); }

private:
    // The host window beside the state icon.
    void PlaceDisplay();
    bool FitUnitText();

    HWND m_unitWindow = nullptr;
    std::unique_ptr<CAnalogDisplayHost> m_host;
};
