// A read-only, multi-line text box with scroll bars for notes and explanations; its text is its
// label, set by the layout description and by ControlData "./@label". It is never disabled.
#pragma once

#include "platform/ui/AtlWindow.h"
#include "uiframework/controls/FdtControlBase.h"

class CFdtStaticEditControl : public ATL::CWindowImpl<CFdtStaticEditControl, ATL::CWindow, ATL::CNullTraits>,
                              public CFdtControlBase {
public:
    DECLARE_WND_SUPERCLASS(L"ZelkFdtStaticEditControl", L"Edit")

    BEGIN_MSG_MAP(CFdtStaticEditControl)
    END_MSG_MAP()

    CFdtStaticEditControl(long controlId, IApplicationView* view, IUIController* controller, bool enableIconTooltip,
                          bool showInstanceDatasetIcon);
    ~CFdtStaticEditControl() override;

    void Create() override;
    void Destroy() override;
    // Every lone line feed becomes carriage return and line feed.
    void SetLabel(const _bstr_t& text) override;
    _bstr_t GetTypeName() override { return L"FdtStaticTextControl"; }
    bool Update(IXMLDOMNode* controlData) override;
    void UpdateEnableState() override {}

    SIZE GetSize() override { return SizeOf({m_hWnd}); }
    POINT GetPosition() override { return PositionOf({m_hWnd}); }
    void SetPosition(int x, int y) override { MoveTo({m_hWnd}, x, y); }
    // Widens the window to a wider grant; the text and its line breaks stay.
    void SetLabelWidth(int width) override;

    // The text with each line feed that has no carriage return before it turned into both.
    static std::wstring WithCarriageReturns(const std::wstring& text);

private:
    HFONT m_font = nullptr;
};
