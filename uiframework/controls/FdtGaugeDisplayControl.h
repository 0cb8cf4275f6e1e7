// One value shown read-only as a needle on an angular gauge, with a centred caption above and a
// digital readout under the needle. The ranges follow the maximum that ControlData carries. The
// control's own window is an invisible 1 x 1 anchor at its top-left; it shows no state.
#pragma once

#include "platform/ui/AtlWindow.h"
#include "uiframework/controls/AnalogDisplayHost.h"
#include "uiframework/controls/AngularGaugeHost.h"
#include "uiframework/controls/FdtControlBase.h"
#include "uiframework/editmodel/ValueType.h"

#include <memory>

class IValidator;

class CFdtGaugeDisplayControl : public ATL::CWindowImpl<CFdtGaugeDisplayControl, ATL::CWindow, ATL::CNullTraits>,
                                public CFdtControlBase {
public:
    DECLARE_WND_SUPERCLASS(L"ZelkFdtGaugeDisplayControl", L"Static")

    BEGIN_MSG_MAP(CFdtGaugeDisplayControl)
    END_MSG_MAP()

    static constexpr int kReadoutWidth = 50;
    static constexpr int kReadoutHeight = 24;

    CFdtGaugeDisplayControl(long controlId, IApplicationView* view, IUIController* controller, bool enableIconTooltip,
                            bool showInstanceDatasetIcon);
    ~CFdtGaugeDisplayControl() override;

    // Caption, anchor, gauge and readout; a component that cannot be created raises its _com_error.
    void Create() override;
    // Caption and anchor; the hosts stay until the destructor.
    void Destroy() override;
    void SetLabel(const _bstr_t& text) override;
    _bstr_t GetTypeName() override { return L"FdtGaugeDisplay"; }
    // Needle, readout, precision, ranges, unit and caption; an error ends the update at its step and
    // is logged. The readout is placed in any case; the extent never changes (false).
    bool Update(IXMLDOMNode* controlData) override;

    SIZE GetSize() override;
    POINT GetPosition() override;
    void SetPosition(int x, int y) override;

    void SetUnit(const _bstr_t& text);
    void SetValidator(IValidator* validator);
    // Screen rectangle of the caption and the gauge.
    RECT GetBoundingRect() const;
    void SetVisible(bool visible);
    bool Validate();
    void UpdateStateIcon();
    _bstr_t GetValidationMessage() const { return m_validationMessage; }
    void ParseEditFormat(const _bstr_t& format);

    unsigned char GetPrecision() const { return m_precision; }
    _bstr_t GetValueText() const { return m_valueText; }
    HWND GetLabelWindow() const { return m_labelWindow; }
    CAngularGaugeHost* GetGaugeHost() const { return m_gauge.get(); }
    CAnalogDisplayHost* GetReadoutHost() const { return m_readout.get(); }

private:
    void PlaceGauge();
    void PlaceReadout();

    HWND m_labelWindow = nullptr;
    std::unique_ptr<IValidator> m_validator;
    _bstr_t m_validationMessage = L"";
    std::unique_ptr<CAngularGaugeHost> m_gauge;
    _bstr_t m_valueText = L"";
    unsigned char m_precision = 0;
    EValueType m_valueType = EUnknownValueType;
    std::unique_ptr<CAnalogDisplayHost> m_readout;
};
