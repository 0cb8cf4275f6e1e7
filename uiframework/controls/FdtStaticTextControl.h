// A block of text that wraps over as many lines as it needs; no label, icon or input.
#pragma once

#include "platform/ui/AtlWindow.h"
#include "uiframework/controls/FdtControlBase.h"

class CFdtStaticTextControl : public ATL::CWindowImpl<CFdtStaticTextControl, ATL::CWindow, ATL::CNullTraits>,
                              public CFdtControlBase {
public:
    DECLARE_WND_SUPERCLASS(L"ZelkFdtStaticTextControl", L"Static")

    BEGIN_MSG_MAP(CFdtStaticTextControl)
    END_MSG_MAP()

    CFdtStaticTextControl(long controlId, IApplicationView* view, IUIController* controller);
    ~CFdtStaticTextControl() override;

    void Create() override;
    void Destroy() override;
    void SetLabel(const _bstr_t& text) override { SetTextAndWrap(text); }
    _bstr_t GetTypeName() override { return L"FdtStaticTextControl"; }
    bool Update(IXMLDOMNode* controlData) override;

    SIZE GetSize() override { return SizeOf({m_hWnd}); }
    POINT GetPosition() override { return PositionOf({m_hWnd}); }
    void SetPosition(int x, int y) override { MoveTo({m_hWnd}, x, y); }
    void SetLabelWidth(int width) override;
    FdtControlKind GetControlKind() override { return FdtControlKind::StaticText; }

    // Sets the text and makes the window as high as its lines, never lower than the control height.
    void SetTextAndWrap(const _bstr_t& text);
    void Relayout();

private:
    HFONT m_font = nullptr;
};
