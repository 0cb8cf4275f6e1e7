// One value shown read-only as a needle on an angular gauge, with a centred caption above and a
// digital readout under the needle. The ranges follow the maximum that ControlData carries. The
// control's own window is an invisible 1 x 1 anchor at its top-left; it shows no state.
#pragma once

#include "uiframework/controls/AngularGaugeHost.h"
#include "uiframework/controls/FdtDisplayControlBase.h"

class CFdtGaugeDisplayControl : public CFdtDisplayControlBase<CFdtGaugeDisplayControl> {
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

    void SetPosition(int x, int y) override;

    void SetUnit(const _bstr_t& text);
    // Screen rectangle of the caption and the gauge.
    RECT GetBoundingRect() const;
    void SetVisible(bool visible);
    void UpdateStateIcon();

    CAngularGaugeHost* GetGaugeHost() const { return m_gauge.get(); }
    CAnalogDisplayHost* GetReadoutHost() const { return m_readout.get(); }

private:
    void PlaceGauge();
    void PlaceReadout();

    std::unique_ptr<CAngularGaugeHost> m_gauge;
    std::unique_ptr<CAnalogDisplayHost> m_readout;
};
