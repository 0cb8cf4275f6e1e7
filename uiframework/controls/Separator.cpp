/*
 * Draws a horizontal etched line and manages the window that shows it. WM_PAINT is answered by
 * sending the window a WM_PRINTCLIENT with the paint context, so screen painting and printing both
 * end in Paint.
 */
#include "uiframework/controls/Separator.h"

#include "platform/ui/Painting.h"

CSeparator::~CSeparator()
{
    // Window messages are routed to this object, so the window must not outlive it.
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

HWND CSeparator::Create(HWND parent, const RECT& place, DWORD style)
{
    if (style == 0)
        style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    RECT r = place;
    return ATL::CWindowImpl<CSeparator, ATL::CWindow, ATL::CNullTraits>::Create(parent, r, L"", style);
}

void CSeparator::Paint(HDC dc)
{
    RECT client{};
    GetClientRect(&client);
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    // In a client area 10 high the shadow row is (10 - 1) / 2 = 4 and the highlight row 5.
    const int y = client.top + (client.bottom - client.top - 1) / 2;
    // As with LineTo, the end point (right - 2) is left out.
    HPEN shadow = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    HPEN highlight = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    // The old pen is put back before the deletes, as a pen must not be deleted while selected.
    HGDIOBJ old = ::SelectObject(dc, shadow);
    ::MoveToEx(dc, client.left + 2, y, nullptr);
    ::LineTo(dc, client.right - 2, y);
    ::SelectObject(dc, highlight);
    ::MoveToEx(dc, client.left + 2, y + 1, nullptr);
    ::LineTo(dc, client.right - 2, y + 1);
    ::SelectObject(dc, old);
    ::DeleteObject(shadow);
    ::DeleteObject(highlight);
}

LRESULT CSeparator::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    ::SendMessageW(m_hWnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CSeparator::OnPrintClient(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    if (HDC dc = reinterpret_cast<HDC>(wParam))
        Paint(dc);
    return 0;
}
