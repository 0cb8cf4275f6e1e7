// The splitter of a control: the navigation tree on the left, the current view on the right, a bar
// of 4 pixels dragged as an outline, the panes' ratio kept on resizing. A double click on the bar
// leaves it where it is, and the end of a drag repaints the right pane.
#pragma once

#include "platform/controls/SplitterWindow.h"

class CFdtSplitterWindow : public WTL::CSplitterWindowImpl<CFdtSplitterWindow, true> {
public:
    using Splitter = WTL::CSplitterWindowImpl<CFdtSplitterWindow, true>;
    DECLARE_WND_CLASS_EX(L"ZelkFdtSplitterWindow", CS_DBLCLKS, COLOR_WINDOW)

    CFdtSplitterWindow()
    {
        m_cxySplitBar = 4;
        m_bFullDrag = false;
        SetSplitterExtendedStyle(WTL::SPLIT_PROPORTIONAL);
    }

    BEGIN_MSG_MAP(CFdtSplitterWindow)
    MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnDoubleClick)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnButtonUp)
    CHAIN_MSG_MAP(Splitter)
    END_MSG_MAP()

private:
    LRESULT OnDoubleClick(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    LRESULT OnButtonUp(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        HWND right = GetSplitterPane(WTL::SPLIT_PANE_RIGHT);
        if (::IsWindow(right)) {
            ::ShowWindow(right, SW_HIDE);
            ::ShowWindow(right, SW_SHOW);
        }
        handled = FALSE;
        return 0;
    }
};
