// A bold heading followed by an etched line that runs to the edge of the layout column.
#pragma once

#include "platform/ui/AtlWindow.h"
#include "uiframework/controls/FdtControlBase.h"
#include "uiframework/controls/Separator.h"

class CFdtCaptionControl : public ATL::CWindowImpl<CFdtCaptionControl, ATL::CWindow, ATL::CNullTraits>,
                           public CFdtControlBase {
public:
    DECLARE_WND_SUPERCLASS(L"ZelkFdtCaptionControl", L"Static")

    BEGIN_MSG_MAP(CFdtCaptionControl)
    END_MSG_MAP()

    CFdtCaptionControl(long controlId, IApplicationView* view, IUIController* controller);
    ~CFdtCaptionControl() override;

    void Create() override;
    void Destroy() override;
    void SetLabel(const _bstr_t& text) override { SetCaptionText(text); }
    _bstr_t GetTypeName() override { return L"FdtCaptionControl"; }
    bool Update(IXMLDOMNode* controlData) override;

    SIZE GetSize() override { return SizeOf({m_hWnd}); }
    POINT GetPosition() override { return PositionOf({m_hWnd}); }
    void SetPosition(int x, int y) override;
    // Only a wider grant widens the caption.
    void SetLabelWidth(int width) override;
    FdtControlKind GetControlKind() override { return FdtControlKind::Caption; }

    virtual void SetCaptionText(const _bstr_t& text);
    // "Big" (exactly) makes the heading 20 pixels high; anything else keeps the stock height.
    void SetCaptionSize(const _bstr_t& size) { m_captionSize = size; }
    // The line from the end of the text to the column's label width; the one line window is moved
    // when its place changes.
    void Relayout();
    HWND GetSeparatorWindow() const { return m_separator.m_hWnd; }
    HFONT GetCaptionFont() const { return m_font; }

private:
    HFONT m_font = nullptr;
    CSeparator m_separator;
    _bstr_t m_captionSize = L"";
    // The text last measured (with its trailing space), the font and the width.
    _bstr_t m_measuredText;
    HFONT m_measuredFont = nullptr;
    int m_measuredWidth = 0;
};
