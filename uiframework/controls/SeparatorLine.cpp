/*
 * Draws a vertical etched line over the full height of its window. OnPaint only opens the paint
 * context and sends it to the window as WM_PRINTCLIENT, so DoPaint serves painting and printing
 * alike.
 */
#include "uiframework/controls/SeparatorLine.h"

#include "platform/ui/GdiText.h"
#include "platform/ui/Painting.h"

#include <string>

CSeparatorLine::~CSeparatorLine()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

void CSeparatorLine::DoPaint(HDC dc)
{
    RECT client{};
    GetClientRect(&client);
    const std::wstring nothing;
    // ETO_OPAQUE fills the rectangle with the background colour even with no characters to draw;
    // the caller's colour is restored afterwards.
    const COLORREF previous = ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &client, nothing.c_str(), 0, nullptr);
    ::SetBkColor(dc, previous);
    // LineTo leaves out its end point, so drawing to client.bottom covers the last row without
    // passing it.
    const int x = client.left + 6;
    HPEN shadow = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    HPEN highlight = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    HGDIOBJ old = ::SelectObject(dc, shadow);
    ::MoveToEx(dc, x, client.top, nullptr);
    ::LineTo(dc, x, client.bottom);
    ::SelectObject(dc, highlight);
    ::MoveToEx(dc, x + 1, client.top, nullptr);
    ::LineTo(dc, x + 1, client.bottom);
    ::SelectObject(dc, old);
    ::DeleteObject(shadow);
    ::DeleteObject(highlight);
}

LRESULT CSeparatorLine::OnPrintClient(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    if (HDC dc = reinterpret_cast<HDC>(wParam))
        DoPaint(dc);
    return 0;
}

LRESULT CSeparatorLine::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    ::SendMessageW(m_hWnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}
