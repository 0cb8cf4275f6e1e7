// The tab strip of a tabbed view: a "SysTabControl32" that owns the view's pages and shows the
// page of the selected tab inside its border, in the message font turned to the side of the tabs.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/controls/TabControl.h"
#include "platform/ui/AtlWindow.h"
#include "platform/ui/GdiText.h"

#include <vector>

class IApplicationView;
class ITabChangedHandler;

class CTabbedControl
    : public ATL::CWindowImpl<CTabbedControl, ATL::CWindow,
                              ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0>> {
public:
    DECLARE_WND_SUPERCLASS(L"ZelkTabbedControl", WC_TABCONTROLW)

    static constexpr int kMargin = 3;
    static constexpr int kHeaderAllowance = 5;

    BEGIN_MSG_MAP(CTabbedControl)
    MESSAGE_HANDLER(WM_WINDOWPOSCHANGED, OnWindowPosChanged)
    MESSAGE_HANDLER(OCM_NOTIFY, OnNotify)
    END_MSG_MAP()

    CTabbedControl() = default;
    ~CTabbedControl() override;
    CTabbedControl(const CTabbedControl&) = delete;
    CTabbedControl& operator=(const CTabbedControl&) = delete;

    // Creates the window and gives it the message font for the side of its tabs.
    HWND Create(HWND parent, const RECT& rect, DWORD style);

    void SetHandler(ITabChangedHandler* handler) { m_handler = handler; }
    // Hides and disables the page, takes it over and appends its tab; the first page is shown.
    bool AddPage(const _bstr_t& title, IApplicationView* page);
    // Shows the page of the index; an index outside the pages or the current one changes nothing.
    void ShowPage(int index);
    // The rectangle inside the border beside the tabs, in the control's client coordinates; never
    // negative.
    RECT GetPageRect();
    void PositionCurrentPage();

    const std::vector<IApplicationView*>& GetPages() const { return m_pages; }
    int GetCurrentIndex() const { return m_current; }
    IApplicationView* GetCurrentPage() const;
    HFONT GetFont(int escapement) const;

private:
    LRESULT OnWindowPosChanged(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnNotify(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    void CreateFonts();

    std::vector<IApplicationView*> m_pages;
    int m_current = -1;
    HWND m_currentWindow = nullptr;
    HFONT m_font = nullptr;
    HFONT m_font90 = nullptr;
    HFONT m_font270 = nullptr;
    ITabChangedHandler* m_handler = nullptr;
};
