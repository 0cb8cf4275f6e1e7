/*
 * Keeps three identification texts, shows them in stacked child controls and reports the size they
 * need. A changed text is stored, measured in its control's font and laid out, and then the
 * surrounding area is sent WM_SIZE so that it can ask for the preferred size again. Texts set
 * before the window exists are merely stored; OnInitDialog puts them through the same path later.
 * The paint handlers share one white brush, with the stock brush standing in while it is missing.
 */
#include "uiframework/editmodel/ZelkIdentificationView.h"

#include "uiframework/shell/IdentificationArea.h"
#include "uiframework/shell/UIHelpers.h"

#include <algorithm>

CZelkIdentificationView::CZelkIdentificationView(IZelkParameterAccess* access, IIdentificationArea* area)
    : m_area(area), m_access(access)
{
}

CZelkIdentificationView::~CZelkIdentificationView()
{
    // The window goes before the brush, since its paint handlers use the brush until the window is
    // destroyed.
    if (m_hWnd && IsWindow())
        DestroyWindow();
    if (m_whiteBrush)
        DeleteObject(m_whiteBrush);
}

const _bstr_t& CZelkIdentificationView::GetLineText(int itemId) const
{
    // An id other than the first two gives the process unit line.
    return itemId == kHartTagId ? m_hartTag.text : itemId == kLongTagId ? m_longTag.text : m_processUnitTag.text;
}

SIZE CZelkIdentificationView::GetPreferredSize()
{
    RECT r{};
    if (m_hWnd)
        ::GetWindowRect(m_hWnd, &r);
    const int widest = std::max({m_hartTag.width, m_longTag.width, m_processUnitTag.width});
    return SIZE{widest + 1, r.bottom - r.top};
}

void CZelkIdentificationView::SetLine(Line& line, int itemId, const _bstr_t& text)
{
    if (line.text == text)
        return;
    // The text is kept even when there is no control yet, because OnInitDialog picks it up from
    // here.
    line.text = text;
    HWND item = m_hWnd ? GetDlgItem(itemId) : nullptr;
    if (!item)
        return;
    ::SetWindowTextW(item, text.length() ? static_cast<const wchar_t*>(text) : L"");
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(item, WM_GETFONT, 0, 0));
    // The width must be stored before the next two steps: Relayout and GetPreferredSize both take
    // the widest line from it.
    line.width = GetTextWidth(item, text, font);
    Relayout();
    if (HWND area = m_area ? m_area->GetHwnd() : nullptr)
        ::SendMessageW(area, WM_SIZE, 0, 0);
}

void CZelkIdentificationView::Relayout()
{
    if (!m_hWnd || !IsWindow())
        return;
    ++m_relayouts;
    RECT first{};
    if (HWND hart = GetDlgItem(kHartTagId))
        ::GetWindowRect(hart, &first);
    const int h = first.bottom - first.top;
    const int w = std::max({m_hartTag.width, m_longTag.width, m_processUnitTag.width});
    // The HART control's height spaces all three lines, with 4 pixels between them. For a height
    // of 16 the tops are 10, 30 and 50.
    const struct {
        int id;
        int y;
    } places[] = {{kHartTagId, 10}, {kLongTagId, h + 14}, {kProcessUnitTagId, 2 * h + 18}};
    for (const auto& place : places)
        if (HWND item = GetDlgItem(place.id)) {
            ::MoveWindow(item, 0, place.y, w + 1, h, FALSE);
            ::InvalidateRect(item, nullptr, TRUE);
        }
    Invalidate(TRUE);
}

LRESULT CZelkIdentificationView::OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    Base::OnInitDialog(message, wParam, lParam, handled);
    m_whiteBrush = CreateSolidBrush(RGB(255, 255, 255));
    // Lines set before the window existed take their place now.
    for (auto [line, id] : {std::pair{&m_hartTag, kHartTagId}, std::pair{&m_longTag, kLongTagId},
                            std::pair{&m_processUnitTag, kProcessUnitTagId}}) {
        if (!line->text.length())
            continue;
        const _bstr_t text = line->text;
        // Without clearing the stored text, SetLine would find it equal and return before
        // measuring. The copy above keeps the text alive meanwhile.
        line->text = _bstr_t();
        SetLine(*line, id, text);
    }
    return TRUE;
}

LRESULT CZelkIdentificationView::OnEraseBackground(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    const auto dc = reinterpret_cast<HDC>(wParam);
    RECT box{};
    GetClipBox(dc, &box);
    FillRect(dc, &box, m_whiteBrush ? m_whiteBrush : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    return 1;
}

LRESULT CZelkIdentificationView::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    // Relayout moves the child controls, not this window, so it causes no further WM_SIZE here.
    Relayout();
    return 0;
}

LRESULT CZelkIdentificationView::OnControlColour(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
    if (id != kHartTagId && id != kLongTagId && id != kProcessUnitTagId) {
        // Clearing the flag lets the message go on to the base class's map, which is chained after
        // this handler.
        handled = FALSE;
        return 0;
    }
    SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
    return reinterpret_cast<LRESULT>(m_whiteBrush ? m_whiteBrush : GetStockObject(WHITE_BRUSH));
}
