#include "uiframework/controls/FdtStaticTextControl.h"

#include "platform/controls/StaticControl.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/controls/ControlWindows.h"
#include "uiframework/shell/UIHelpers.h"

#include <algorithm>
#include <cmath>

CFdtStaticTextControl::CFdtStaticTextControl(long controlId, IApplicationView* view, IUIController* controller)
    : CFdtControlBase(controlId, view, controller, false, false)
{
    m_controlWidth = 200;
    m_controlHeight = 32;
}

CFdtStaticTextControl::~CFdtStaticTextControl()
{
    CFdtStaticTextControl::Destroy();
    if (m_font)
        ::DeleteObject(m_font);
}

void CFdtStaticTextControl::Create()
{
    if (m_hWnd)
        return;
    RECT place{0, 0, m_controlWidth, m_controlHeight};
    ATL::CWindowImpl<CFdtStaticTextControl, ATL::CWindow, ATL::CNullTraits>::Create(
        ViewWindow(), place, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | SS_EDITCONTROL);
    LOGFONTW description{};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
    m_font = ::CreateFontIndirectW(&description);
    if (m_hWnd)
        ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
}

void CFdtStaticTextControl::Destroy()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

bool CFdtStaticTextControl::Update(IXMLDOMNode* controlData)
{
    _bstr_t label;
    if (GetOptionalNodeValue(controlData, L"./@label", label))
        SetLabel(label);
    return false;
}

void CFdtStaticTextControl::SetLabelWidth(int width)
{
    m_columnLabelWidth = width;
    Relayout();
}

void CFdtStaticTextControl::SetTextAndWrap(const _bstr_t& text)
{
    if (!m_hWnd)
        return;
    const RECT place = controls::PlaceInParent(m_hWnd);
    const int w = place.right - place.left;
    // Measured in the view's own device-context font, as the text is laid out for the view.
    HWND view = ViewWindow() ? ViewWindow() : m_hWnd;
    const int textWidth = GetTextWidth(view, text, nullptr);
    const int textHeight = GetTextHeight(view, text.length() ? text : _bstr_t(L"("), nullptr);
    int height = m_controlHeight;
    if (w > 0) {
        // The whole part of (width / w + 1), but never fewer lines than word wrapping needs.
        int lines = static_cast<int>(std::floor(static_cast<double>(textWidth) / w + 1.0));
        if (HDC dc = ::GetDC(view)) {
            RECT needed{0, 0, w, 0};
            std::wstring copy = text.wstr();
            ::DrawTextW(dc, copy.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK);
            ::ReleaseDC(view, dc);
            if (textHeight > 0)
                lines = std::max(lines, static_cast<int>((needed.bottom - needed.top + textHeight - 1) / textHeight));
        }
        height = std::max(textHeight * lines, m_controlHeight);
    }
    SetWindowText(text.c_str());
    ::MoveWindow(m_hWnd, place.left, place.top, w, height, TRUE);
}

void CFdtStaticTextControl::Relayout()
{
    if (!m_hWnd)
        return;
    if (m_columnLabelWidth > m_controlWidth) {
        const RECT place = controls::PlaceInParent(m_hWnd);
        ::MoveWindow(m_hWnd, place.left, place.top, m_columnLabelWidth, place.bottom - place.top, TRUE);
        m_controlWidth = m_columnLabelWidth;
    }
    SetTextAndWrap(GetWindowTextOf(m_hWnd));
}
