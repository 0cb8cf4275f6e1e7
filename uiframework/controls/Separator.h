// A horizontal etched line: a shadow row through the middle of the window and a highlight row below
// it, on the face colour.
#pragma once

#include "platform/ui/AtlWindow.h"
#include "platform/ui/Gdi.h"

class CSeparator : public ATL::CWindowImpl<CSeparator, ATL::CWindow, ATL::CNullTraits> {
public:
    DECLARE_WND_SUPERCLASS(L"ZelkSeparator", L"Static")

    BEGIN_MSG_MAP(CSeparator)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_PRINTCLIENT, OnPrintClient)
    MESSAGE_HANDLER(WM_PRINT, OnPrintClient)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    END_MSG_MAP()

    ~CSeparator() override;
    // style 0: WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN.
    HWND Create(HWND parent, const RECT& place, DWORD style = 0);
    // Paints the line on the device context over the client rectangle.
    void Paint(HDC dc);

private:
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPrintClient(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
};
