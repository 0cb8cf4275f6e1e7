// A one-line heading band: its label in bold on a gradient from dark to light green. It shows no
// value, takes no input and ignores ControlData.
#pragma once

#include "platform/ui/AtlWindow.h"
#include "uiframework/controls/FdtControlBase.h"
#include "uiframework/controls/GradientStatic.h"

class CFdtStaticControl : public ATL::CWindowImpl<CFdtStaticControl, ATL::CWindow, ATL::CNullTraits>,
                          public CFdtControlBase {
public:
    DECLARE_WND_SUPERCLASS(L"ZelkFdtStaticControl", L"Static")

    BEGIN_MSG_MAP(CFdtStaticControl)
    END_MSG_MAP()

    CFdtStaticControl(long controlId, IApplicationView* view, IUIController* controller);
    ~CFdtStaticControl() override;

    void Create() override;
    void Destroy() override;
    void SetLabel(const _bstr_t& text) override;
    _bstr_t GetTypeName() override { return L"FdtStaticControl"; }
    void UpdateEnableState() override;

    SIZE GetSize() override { return SizeOf({m_hWnd}); }
    POINT GetPosition() override { return PositionOf({m_hWnd}); }
    void SetPosition(int x, int y) override { MoveTo({m_hWnd}, x, y); }

    const CGradientStaticT& GetPainter() const { return m_painter; }

private:
    CGradientStaticT m_painter;
};
