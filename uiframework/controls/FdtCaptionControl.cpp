/*
 * Shows a bold caption in a static window, with a separator as its child filling the rest of the
 * column. Changes of text, position or granted width all end in Relayout, which measures the text,
 * places the line and widens the window if needed. The caption size must be set before Create,
 * because the font is built there.
 */
#include "uiframework/controls/FdtCaptionControl.h"

#include "platform/controls/StaticControl.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/controls/ControlWindows.h"
#include "uiframework/shell/UIHelpers.h"

#include <algorithm>

CFdtCaptionControl::CFdtCaptionControl(long controlId, IApplicationView* view, IUIController* controller)
    : CFdtControlBase(controlId, view, controller, false, false)
{
    m_controlWidth = 200;
    m_controlHeight = 20;
    // Equal to the control width, so the first Relayout has no reason to widen the window.
    m_columnLabelWidth = 200;
}

CFdtCaptionControl::~CFdtCaptionControl()
{
    CFdtCaptionControl::Destroy();
    // Deleted after the window, which uses the font while it exists; WM_SETFONT does not hand over
    // ownership.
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
    // Starting from the stock font keeps its face and character set; only weight and, for a big
    // caption, height differ.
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
    _bstr_t text = GetWindowTextOf(m_hWnd);
    // The space becomes the gap between text and line. An empty caption gets none, and its line
    // starts at 0.
    if (text.length())
        text += L" ";
    // Measuring is repeated only for a new text or font, so merely moving the caption costs no
    // measurement.
    if (text != m_measuredText || m_font != m_measuredFont) {
        m_measuredWidth = text.length() ? GetTextWidth(m_hWnd, text, m_font) : 0;
        m_measuredText = text;
        m_measuredFont = m_font;
    }
    RECT client{};
    GetClientRect(&client);
    // A text 80 wide in a column of 200 gives a line from 80 to 200.
    const RECT line{m_measuredWidth, 0, m_columnLabelWidth, client.bottom};
    if (m_separator.m_hWnd && ::IsWindow(m_separator.m_hWnd)) {
        // A window is never narrower or lower than empty.
        const RECT kept{line.left, line.top, std::max(line.right, line.left), std::max(line.bottom, line.top)};
        const RECT place = controls::PlaceInParent(m_separator.m_hWnd);
        // Compared with the clamped rectangle: a text of 230 in a column of 200 gives a raw width
        // of -30, which no window has, so comparing that would ask for a move on every call.
        if (!::EqualRect(&place, &kept))
            ::MoveWindow(m_separator.m_hWnd, line.left, line.top, line.right - line.left, line.bottom - line.top, TRUE);
    } else {
        m_separator.Create(m_hWnd, line, WS_CHILD | WS_VISIBLE);
    }
    // Grows only. The line above is already laid out for the column's width, so widening needs no
    // second pass.
    if (m_controlWidth < m_columnLabelWidth) {
        const RECT place = controls::PlaceInParent(m_hWnd);
        ::MoveWindow(m_hWnd, place.left, place.top, m_columnLabelWidth, place.bottom - place.top, TRUE);
        m_controlWidth = m_columnLabelWidth;
    }
}
