// One value shown read-only in a digital display component, green, yellow while simulated, with the
// label, state icon and unit of a labelled control. The control's own window is the state icon.
#pragma once

#include "platform/ui/AtlWindow.h"
#include "uiframework/controls/AnalogDisplayHost.h"
#include "uiframework/controls/FdtControlBase.h"
#include "uiframework/editmodel/ValueType.h"

#include <memory>

class IValidator;

class CFdtAnalogDisplayControl : public ATL::CWindowImpl<CFdtAnalogDisplayControl, ATL::CWindow, ATL::CNullTraits>,
                                 public CFdtControlBase {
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

    SIZE GetSize() override;
    POINT GetPosition() override;
    void SetPosition(int x, int y) override;

    void SetUnit(const _bstr_t& text);
    void SetValidator(IValidator* validator);
    // Screen rectangle of label, icon, component and unit windows.
    RECT GetBoundingRect() const;
    void SetVisible(bool visible);
    bool Validate();
    void UpdateStateIcon();
    _bstr_t GetValidationMessage() const { return m_validationMessage; }
    // "%W.Pf" sets P decimals; "%Wd" and "%Wx" check W only. A width or precision beyond its range
    // raises "Value is out of range".
    void ParseEditFormat(const _bstr_t& format);

    unsigned char GetPrecision() const { return m_precision; }
    EValueType GetValueType() const { return m_valueType; }
    _bstr_t GetValueText() const { return m_valueText; }
    HWND GetLabelWindow() const { return m_labelWindow; }
    HWND GetUnitWindow() const { return m_unitWindow; }
    CAnalogDisplayHost* GetDisplayHost() const { return m_host.get(); }

private:
    // The host window beside the state icon.
    void PlaceDisplay();
    bool FitUnitText();

    HWND m_labelWindow = nullptr;
    std::unique_ptr<IValidator> m_validator;
    _bstr_t m_validationMessage = L"";
    HWND m_unitWindow = nullptr;
    std::unique_ptr<CAnalogDisplayHost> m_host;
    _bstr_t m_valueText = L"";
    unsigned char m_precision = 0;
    EValueType m_valueType = EUnknownValueType;
};
