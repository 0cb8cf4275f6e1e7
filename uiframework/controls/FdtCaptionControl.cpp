#include "uiframework/controls/FdtCaptionControl.h"

#include "platform/controls/StaticControl.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/controls/ControlWindows.h"
#include "uiframework/shell/UIHelpers.h"

CFdtCaptionControl::CFdtCaptionControl(long controlId, IApplicationView* view, IUIController* controller)
    : CFdtControlBase(controlId, view, controller, false, false)
{
    m_controlWidth = 200;
    m_controlHeight = 20;
    m_columnLabelWidth = 200;
}

CFdtCaptionControl::~CFdtCaptionControl()
{
    CFdtCaptionControl::Destroy();
    if (m_font)
        ::DeleteObject(m_font);
}

void CFdtCaptionControl::Create()
{
    if (m_hWnd)
        return;
    RECT place{0, 0, m_controlWidth, m_controlHeight};
    ATL::CWindowImpl<CFdtCaptionControl, ATL::CWindow, ATL::CNullTraits>::Create(
        ViewWindow(), place, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | SS_ENDELLIPSIS | SS_NOPREFIX);
    LOGFONTW description{};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
    description.lfWeight = FW_BOLD;
    if (m_captionSize == L"Big")
        description.lfHeight = 20;
    m_font = ::CreateFontIndirectW(&description);
    if (m_hWnd)
        ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
}

void CFdtCaptionControl::Destroy()
{
    if (m_separator.m_hWnd && ::IsWindow(m_separator.m_hWnd))
        m_separator.DestroyWindow();
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

bool CFdtCaptionControl::Update(IXMLDOMNode* controlData)
{
    ReadLabel(controlData, m_hWnd);
    Relayout();
    return false;
}

void CFdtCaptionControl::SetPosition(int x, int y)
{
    MoveTo({m_hWnd}, x, y);
    Relayout();
}

void CFdtCaptionControl::SetLabelWidth(int width)
{
    if (width <= m_columnLabelWidth)
        return;
    m_columnLabelWidth = width;
    Relayout();
}

void CFdtCaptionControl::SetCaptionText(const _bstr_t& text)
{
    if (!m_hWnd)
        return;
    SetWindowText(text.c_str());
    Relayout();
}

void CFdtCaptionControl::Relayout()
{
    if (!m_hWnd)
        return;
    if (m_separator.m_hWnd && ::IsWindow(m_separator.m_hWnd))
        m_separator.DestroyWindow();
    _bstr_t text = GetWindowTextOf(m_hWnd);
    if (text.length())
        text += L" ";
    const int textWidth = text.length() ? GetTextWidth(m_hWnd, text, m_font) : 0;
    RECT client{};
    GetClientRect(&client);
    m_separator.Create(m_hWnd, RECT{textWidth, 0, m_columnLabelWidth, client.bottom}, WS_CHILD | WS_VISIBLE);
    if (m_controlWidth < m_columnLabelWidth) {
        const RECT place = controls::PlaceInParent(m_hWnd);
        ::MoveWindow(m_hWnd, place.left, place.top, m_columnLabelWidth, place.bottom - place.top, TRUE);
        m_controlWidth = m_columnLabelWidth;
    }
}
