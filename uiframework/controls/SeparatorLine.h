// A vertical etched line six pixels from the left edge of its window, on the face colour: a
// shadow column and a highlight column to its right. Used between the panes of a dashboard.
#pragma once

#include "platform/ui/AtlWindow.h"
#include "platform/ui/Gdi.h"

class CSeparatorLine : public ATL::CWindowImpl<CSeparatorLine, ATL::CWindow, ATL::CNullTraits> {
public:
    DECLARE_WND_SUPERCLASS(L"ZelkSeparatorLine", L"Static")

    BEGIN_MSG_MAP(CSeparatorLine)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_PRINTCLIENT, OnPrintClient)
    END_MSG_MAP()

    ~CSeparatorLine() override;
    void DoPaint(HDC dc);
    LRESULT OnPrintClient(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
};
