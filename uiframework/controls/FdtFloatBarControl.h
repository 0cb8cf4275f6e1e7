// A floating-point value as a bar between its minimum and maximum, with the value, the minimum and
// the maximum written beside it, each followed by the unit. A display: it fires no events. The
// control's own window is the bar.
#pragma once

#include "platform/controls/ProgressBar.h"
#include "platform/ui/AtlWindow.h"
#include "uiframework/controls/FdtControlBase.h"

class CFdtFloatBarControl : public ATL::CWindowImpl<CFdtFloatBarControl, ATL::CWindow, ATL::CNullTraits>,
                            public CFdtControlBase {
public:
    DECLARE_WND_SUPERCLASS(L"ZelkFdtFloatBarControl", L"msctls_progress32")

    BEGIN_MSG_MAP(CFdtFloatBarControl)
    END_MSG_MAP()

    static constexpr int kGap = 5;

    CFdtFloatBarControl(long controlId, IApplicationView* view, IUIController* controller, bool enableIconTooltip,
                        bool showInstanceDatasetIcon);
    ~CFdtFloatBarControl() override;

    void Create() override;
    void Destroy() override;
    // Before Create the text is kept for the label window that Create makes.
    void SetLabel(const _bstr_t& text) override;
    _bstr_t GetTypeName() override { return L"FdtFloatBarControl"; }
    // Value, limits, unit, bar, texts and state; false (the extent never changes). A malformed
    // enabled or visible flag raises the reader's error.
    bool Update(IXMLDOMNode* controlData) override;
    void UpdateEnableState() override {}

    SIZE GetSize() override { return SizeOf(Windows()); }
    POINT GetPosition() override { return PositionOf(Windows()); }
    void SetPosition(int x, int y) override { MoveTo(Windows(), x, y); }

    void SetVertical(bool vertical) { m_vertical = vertical; }
    bool IsVertical() const { return m_vertical; }
    int GetBarPosition() const;

    HWND GetLabelWindow() const { return m_labelWindow; }
    HWND GetIconWindow() const { return m_iconWindow; }
    HWND GetValueWindow() const { return m_valueWindow; }
    HWND GetMinimumWindow() const { return m_minimumWindow; }
    HWND GetMaximumWindow() const { return m_maximumWindow; }

private:
    std::vector<HWND> Windows() const
    {
        return {m_iconWindow, m_labelWindow, m_valueWindow, m_hWnd, m_minimumWindow, m_maximumWindow};
    }
    // Minimum, maximum and value as finite numbers; false when any is none.
    bool ReadNumbers(double& minimum, double& maximum, double& value) const;
    void SetBarPosition();
    void UpdateStateIcon();

    bool m_vertical = false;
    HWND m_labelWindow = nullptr;
    HWND m_iconWindow = nullptr;
    HWND m_valueWindow = nullptr;
    HWND m_minimumWindow = nullptr;
    HWND m_maximumWindow = nullptr;
    HFONT m_boldFont = nullptr;
    bool m_blockEvents = false;
    _bstr_t m_minimumText = L"";
    _bstr_t m_maximumText = L"";
    _bstr_t m_valueText = L"";
};
