#include "uiframework/controls/GradientStatic.h"

#include "platform/ui/GdiText.h"
#include "platform/ui/Painting.h"
#include "platform/ui/WindowManager.h"

#include <string>

namespace {

int Channel(int start, int end, int i)
{
    return static_cast<int>(start + static_cast<double>(end - start) * i / 255);
}

} // namespace

CGradientStaticT::CGradientStaticT()
    : m_startColor(::GetSysColor(COLOR_ACTIVECAPTION)), m_endColor(::GetSysColor(COLOR_BTNFACE)),
      m_textColor(::GetSysColor(COLOR_CAPTIONTEXT))
{
}

CGradientStaticT::~CGradientStaticT()
{
    if (m_hWnd)
        UnsubclassWindow(TRUE);
    if (m_font)
        ::DeleteObject(m_font);
}

void CGradientStaticT::Paint(HDC dc)
{
    RECT client{};
    GetClientRect(&client);
    const int w = client.right - client.left;
    const float s = static_cast<float>(w) / 255.0f;
    const std::wstring nothing;
    for (int i = 0; i < 255; ++i) {
        RECT band{client.left + static_cast<int>(i * s), client.top, client.left + static_cast<int>((i + 1) * s),
                  client.bottom};
        // The last band runs to the right edge, so that rounding leaves no column unpainted.
        if (i == 254)
            band.right = client.right;
        if (band.right <= band.left)
            continue;
        const COLORREF colour = RGB(Channel(GetRValue(m_startColor), GetRValue(m_endColor), i),
                                    Channel(GetGValue(m_startColor), GetGValue(m_endColor), i),
                                    Channel(GetBValue(m_startColor), GetBValue(m_endColor), i));
        const COLORREF previous = ::SetBkColor(dc, colour);
        ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &band, nothing.c_str(), 0, nullptr);
        ::SetBkColor(dc, previous);
    }

    ::SetTextColor(dc, m_textColor);
    if (!m_font) {
        HFONT windowFont = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
        if (!windowFont)
            windowFont = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
        LOGFONTW description{};
        ::GetObjectW(windowFont, sizeof description, &description);
        description.lfWeight = FW_BOLD;
        m_font = ::CreateFontIndirectW(&description);
    }
    wchar_t text[1024] = {};
    ::GetWindowTextW(m_hWnd, text, 1024);
    HGDIOBJ oldFont = ::SelectObject(dc, m_font);
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    RECT place = client;
    UINT format = DT_SINGLELINE | DT_VCENTER;
    if (m_alignment == 0) {
        place.left += m_textMargin;
        format |= DT_LEFT;
    } else if (m_alignment == 1) {
        format |= DT_CENTER;
    } else {
        place.right -= m_textMargin;
        format |= DT_RIGHT;
    }
    ::DrawTextW(dc, text, -1, &place, format);
    ::SetBkMode(dc, oldMode);
    ::SelectObject(dc, oldFont);
}

LRESULT CGradientStaticT::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    if (dc)
        Paint(dc);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}
