/*
 * Keeps a row of tabs and a vector of pages in step, where a tab's index is also the index of its
 * page. AddPage takes over a hidden page, and ShowPage swaps the visible window, the selection and
 * the focus before PositionCurrentPage fits the page into the area GetPageRect computes. User
 * clicks come in through OnNotify, which asks the handler first and reports the change afterwards.
 * Create has to run before AddPage, since a tab can only be inserted into an existing window.
 */
#include "uiframework/shell/TabbedControl.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Painting.h"
#include "platform/ui/SystemParameters.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/shell/ApplicationView.h"
#include "uiframework/shell/TabChangedHandler.h"

#include <algorithm>
#include <string>

// Each page window is destroyed before its page object, which may still have to handle the
// messages DestroyWindow sends. IsWindow guards against windows that went down earlier with their
// parent. The fonts go last because WM_SETFONT leaves their ownership here and the strip uses one
// until it is destroyed.
CTabbedControl::~CTabbedControl()
{
    for (IApplicationView* page : m_pages) {
        if (!page)
            continue;
        HWND window = page->GetHwnd();
        if (window && ::IsWindow(window))
            ::DestroyWindow(window);
        delete page;
    }
    // Emptied before the strip's window goes, so that GetCurrentPage answers null instead of a
    // deleted page if a message still arrives.
    m_pages.clear();
    if (m_hWnd && ::IsWindow(m_hWnd))
        ::DestroyWindow(m_hWnd);
    for (HFONT* font : {&m_font, &m_font90, &m_font270}) {
        if (*font)
            DeleteObject(*font);
        *font = nullptr;
    }
}

HWND CTabbedControl::Create(HWND parent, const RECT& rect, DWORD style)
{
    RECT place = rect;
    HWND window = CWindowImpl::Create(parent, place, nullptr, style);
    if (!window)
        return nullptr;
    CreateFonts();
    // The style is read back from the window, so the font follows the style the window really has.
    const DWORD actual = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    HFONT font = m_font;
    if (actual & TCS_VERTICAL)
        font = (actual & TCS_RIGHT) ? m_font270 : m_font90;
    ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    return window;
}

void CTabbedControl::CreateFonts()
{
    NONCLIENTMETRICSW metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        return;
    LOGFONTW font = metrics.lfMessageFont;
    // The angles are in tenths of a degree: 900 is text turned by 90 degrees, 2700 by 270.
    font.lfEscapement = font.lfOrientation = 0;
    m_font = CreateFontIndirectW(&font);
    font.lfEscapement = font.lfOrientation = 900;
    m_font90 = CreateFontIndirectW(&font);
    font.lfEscapement = font.lfOrientation = 2700;
    m_font270 = CreateFontIndirectW(&font);
}

HFONT CTabbedControl::GetFont(int escapement) const
{
    switch (escapement) {
    case 900:
        return m_font90;
    case 2700:
        return m_font270;
    default:
        return m_font;
    }
}

IApplicationView* CTabbedControl::GetCurrentPage() const
{
    if (m_current < 0 || m_current >= static_cast<int>(m_pages.size()))
        return nullptr;
    return m_pages[static_cast<std::size_t>(m_current)];
}

// A null page is refused and nothing is taken over. Any other page belongs to this control from
// the push_back on, even when false is returned because no tab could be inserted, so the caller
// must not delete it.
bool CTabbedControl::AddPage(const _bstr_t& title, IApplicationView* page)
{
    if (!page)
        return false;
    if (HWND window = page->GetHwnd()) {
        ::ShowWindow(window, SW_HIDE);
        ::EnableWindow(window, FALSE);
    }
    m_pages.push_back(page);
    // TCITEMW wants a writable character pointer, hence the local copy of the title.
    std::wstring text = title.length() ? std::wstring(static_cast<const wchar_t*>(title), title.length()) : L"";
    TCITEMW item;
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    const LRESULT inserted =
        m_hWnd ? ::SendMessageW(m_hWnd, TCM_INSERTITEMW, m_pages.size() - 1, reinterpret_cast<LPARAM>(&item)) : -1;
    if (inserted < 0)
        return false;
    // Later pages stay hidden and disabled until their tab is selected.
    if (m_pages.size() == 1)
        ShowPage(0);
    return true;
}

void CTabbedControl::ShowPage(int index)
{
    if (index < 0 || index >= static_cast<int>(m_pages.size()) || index == m_current)
        return;
    bool focusInside = false;
    if (m_currentWindow && ::IsWindow(m_currentWindow)) {
        // The focus has to be read before the old page is disabled and hidden, because both can
        // take it away.
        HWND focus = ::GetFocus();
        focusInside = focus && (focus == m_currentWindow || ::IsChild(m_currentWindow, focus));
        ::EnableWindow(m_currentWindow, FALSE);
        ::ShowWindow(m_currentWindow, SW_HIDE);
    }
    IApplicationView* page = m_pages[static_cast<std::size_t>(index)];
    m_currentWindow = page ? page->GetHwnd() : nullptr;
    m_current = index;
    // After a click the strip has already selected the tab; only a call from code needs
    // TCM_SETCURSEL. That message sends no TCN_SELCHANGE, so the handler hears nothing of such a
    // call.
    if (m_hWnd && ::SendMessageW(m_hWnd, TCM_GETCURSEL, 0, 0) != index)
        ::SendMessageW(m_hWnd, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    if (m_currentWindow && ::IsWindow(m_currentWindow)) {
        ::EnableWindow(m_currentWindow, TRUE);
        ::ShowWindow(m_currentWindow, SW_SHOW);
        if (focusInside) {
            // The focus moves to the new page's first tab stop, or to the strip if the page has
            // none.
            HWND first = ::GetNextDlgTabItem(m_currentWindow, nullptr, FALSE);
            ::SetFocus(first && first != m_currentWindow ? first : m_hWnd);
        }
    }
    PositionCurrentPage();
}

RECT CTabbedControl::GetPageRect()
{
    RECT r{};
    if (!m_hWnd)
        return r;
    ::GetClientRect(m_hWnd, &r);
    if (r.right <= r.left || r.bottom <= r.top)
        return r;
    RECT item{};
    ::SendMessageW(m_hWnd, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    const int rows = static_cast<int>(::SendMessageW(m_hWnd, TCM_GETROWCOUNT, 0, 0));
    // With tabs on top, one row of items 20 high and a client of 200 by 100, the header takes 20 *
    // 1 + 5 = 25, and the page rectangle becomes left 3, top 25, right 197, bottom 97.
    const int headerHeight = (item.bottom - item.top) * rows + kHeaderAllowance;
    const int headerWidth = (item.right - item.left) * rows + kHeaderAllowance;
    const DWORD style = GetStyle();
    // TCS_RIGHT and TCS_BOTTOM are the same bit, so TCS_VERTICAL has to be tested first to tell
    // which one is meant.
    if (style & TCS_VERTICAL) {
        if (style & TCS_RIGHT) {
            r.right -= headerWidth;
            r.left += kMargin;
        } else {
            r.left += headerWidth;
            r.right -= kMargin;
        }
        r.top += kMargin;
        r.bottom -= kMargin;
    } else {
        if (style & TCS_BOTTOM) {
            r.top += kMargin;
            r.bottom -= headerHeight;
        } else {
            r.top += headerHeight;
            r.bottom -= kMargin;
        }
        r.left += kMargin;
        r.right -= kMargin;
    }
    // A header larger than the client leaves an empty rectangle, not an inverted one.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

void CTabbedControl::PositionCurrentPage()
{
    if (!m_currentWindow || !::IsWindow(m_currentWindow) || !m_hWnd)
        return;
    // SetWindowPos expects coordinates of the page's parent, which need not be the strip, so the
    // rectangle is mapped from one to the other.
    RECT r = GetPageRect();
    ::MapWindowPoints(m_hWnd, ::GetParent(m_currentWindow), reinterpret_cast<POINT*>(&r), 2);
    ::SetWindowPos(m_currentWindow, m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_SHOWWINDOW);
    ::InvalidateRect(m_currentWindow, nullptr, TRUE);
}

LRESULT CTabbedControl::OnWindowPosChanged(UINT, WPARAM, LPARAM, BOOL& handled)
{
    PositionCurrentPage();
    // The message goes on to the system tab control, which needs it to lay out its tabs.
    handled = FALSE;
    return 0;
}

LRESULT CTabbedControl::OnNotify(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header || header->hwndFrom != m_hWnd) {
        handled = FALSE;
        return 0;
    }
    if (header->code == TCN_SELCHANGING) {
        const bool allowed = !m_handler || m_handler->CanChangeTab(GetCurrentPage());
        // The answer is inverted for Windows: TRUE to TCN_SELCHANGING blocks the change. Without a
        // handler every change is allowed.
        return allowed ? FALSE : TRUE;
    }
    if (header->code == TCN_SELCHANGE) {
        // Has to be read before ShowPage, which overwrites m_current.
        IApplicationView* previous = GetCurrentPage();
        ShowPage(static_cast<int>(::SendMessageW(m_hWnd, TCM_GETCURSEL, 0, 0)));
        IApplicationView* current = GetCurrentPage();
        if (m_handler && current != previous)
            m_handler->OnTabChanged(current, previous);
        if (m_currentWindow && ::IsWindow(m_currentWindow))
            ::InvalidateRect(m_currentWindow, nullptr, TRUE);
        PositionCurrentPage();
        return 0;
    }
    handled = FALSE;
    return 0;
}
