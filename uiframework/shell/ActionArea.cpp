/*
 * Builds and arranges a row of buttons in a dialog, paints an optional title or picture at the
 * left and shows an optional help icon at the right end. Adding, removing or decorating changes
 * the entry list or the decoration fields and, except in RemoveAllActions, ends in Relayout, whose
 * rectangle OnPaint then draws into. A click arrives in OnCommand and goes to the controller as an
 * event with the button's id. As a handler may remove buttons, even the clicked one,
 * m_commandDepth makes Discard keep them until a posted message frees them.
 */
#include "uiframework/shell/ActionArea.h"

#include "platform/controls/StaticControl.h"
#include "platform/ui/Images.h"
#include "platform/ui/Painting.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/shell/IconTable.h"
#include "uiframework/shell/TabbedApplicationViewBase.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIHelpers.h"

#include <algorithm>

namespace {

constexpr DWORD kButtonStyle = 0x56010000;   // child, visible, clipping siblings and children, tab stop
constexpr DWORD kHelpIconStyle = 0x50010103; // child, visible, tab stop, notify, icon
constexpr int kLargeIconId = 45;

} // namespace

// The body runs before the members are destroyed, so the window goes while its button object still
// exists. The IsWindow test covers a parent that has already destroyed its children.
CActionArea::_ActionEntry::~_ActionEntry()
{
    if (window && ::IsWindow(window))
        ::DestroyWindow(window);
}

// Messages of the subclassed icon go to alternate map 2, which has no handlers, so the static
// control treats them as usual.
CActionArea::CActionArea() : m_helpIcon(this, 2) {}

CActionArea::~CActionArea()
{
    m_entries.clear();
    m_removedInCommand.clear();
    if (m_picture)
        DeleteObject(m_picture);
    FreeTitleFont();
}

void CActionArea::FreeTitleFont()
{
    if (m_titleHandle)
        DeleteObject(m_titleHandle);
    m_titleHandle = nullptr;
}

std::vector<HWND> CActionArea::Buttons() const
{
    std::vector<HWND> buttons;
    for (const auto& entry : m_entries)
        buttons.push_back(entry->window);
    return buttons;
}

LRESULT CActionArea::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT window{};
    GetWindowRect(&window);
    // Measured once: a later WM_SIZE leaves both heights alone. The 20 is a margin of 10 above and
    // 10 below, so a row 60 high leaves 40 for title or picture.
    m_height = window.bottom - window.top;
    m_contentHeight = m_height - 20;
    HWND icon = ::CreateWindowExW(0, L"STATIC", L"", kHelpIconStyle, 0, 0, 0, 0, m_hWnd, nullptr, nullptr, nullptr);
    ::SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(GetIconById(kLargeIconId)), 0);
    ::ShowWindow(icon, SW_HIDE);
    m_helpIcon.SubclassWindow(icon);
    return TRUE;
}

LRESULT CActionArea::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    Relayout();
    return 0;
}

// Ids are unique within m_entries. Entries waiting in m_removedInCommand are not searched, so a
// handler can remove an action and add the same id again at once. Of rect only the size lasts, as
// Relayout sets the position.
bool CActionArea::AddAction(long id, const _bstr_t& text, int group, const RECT* rect)
{
    for (const auto& entry : m_entries)
        if (entry->id == id)
            return false;
    auto entry = std::make_unique<_ActionEntry>();
    entry->id = id;
    entry->group = group;
    entry->button = std::make_unique<CAtlButtonBase>();
    RECT place = rect ? *rect : RECT{0, 0, 100, 28};
    entry->window = entry->button->Create(m_hWnd, place, nullptr, kButtonStyle, 0, 0U);
    if (!entry->window)
        return false;
    ::SendMessageW(entry->window, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    ::SetWindowTextW(entry->window, text.length() ? static_cast<const wchar_t*>(text) : L"");
    ::ShowWindow(entry->window, SW_SHOW);
    m_entries.push_back(std::move(entry));
    Relayout();
    return true;
}

bool CActionArea::AddActionAutoWidth(long id, const _bstr_t& text, int group, bool measure)
{
    int width = 100;
    if (measure) {
        // Text 130 wide gives a button of 140; text 60 wide gives 70 and is raised to the minimum
        // of 100.
        const int measured = GetTextWidth(m_hWnd, text, static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))) + 10;
        width = std::max(width, measured);
    }
    const RECT place{0, 0, width, 28};
    return AddAction(id, text, group, &place);
}

void CActionArea::Discard(std::list<std::unique_ptr<_ActionEntry>>::iterator entry)
{
    // The pointer leaves the list node before the erase, which would otherwise destroy the button.
    // Outside a command it dies with this local variable; during one, any removed button is kept,
    // not just the clicked one.
    std::unique_ptr<_ActionEntry> owned = std::move(*entry);
    m_entries.erase(entry);
    if (m_commandDepth > 0) {
        // The button may be the one whose click is being handled: its window and object stay until
        // the handling has returned.
        ::ShowWindow(owned->window, SW_HIDE);
        m_removedInCommand.push_back(std::move(owned));
    }
}

bool CActionArea::RemoveAction(long id)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [id](const auto& e) { return e->id == id; });
    if (found == m_entries.end())
        return false;
    Discard(found);
    Relayout();
    return true;
}

void CActionArea::RemoveAllActions()
{
    while (!m_entries.empty())
        Discard(m_entries.begin());
}

void CActionArea::EnableAction(long id, bool enable)
{
    for (const auto& entry : m_entries)
        if (entry->id == id) {
            ::EnableWindow(entry->window, enable);
            return;
        }
}

void CActionArea::EnableAllActions(bool enable)
{
    for (const auto& entry : m_entries)
        ::EnableWindow(entry->window, enable);
}

// Changes only the caption: the width stays, also for a button sized by AddActionAutoWidth. An
// unknown id gives false.
bool CActionArea::SetActionText(const _bstr_t& text, long id)
{
    for (const auto& entry : m_entries)
        if (entry->id == id)
            return ::SetWindowTextW(entry->window, text.length() ? static_cast<const wchar_t*>(text) : L"") != FALSE;
    return false;
}

bool CActionArea::SetTitle(const _bstr_t& text, const LOGFONTW* font, COLORREF colour)
{
    m_title = text;
    if (font)
        m_titleFont = *font;
    else
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(m_titleFont), &m_titleFont);
    m_titleColour = colour;
    // A picture set earlier is no longer painted, but its bitmap is held until another replaces it
    // or the area is destroyed.
    m_mode = 1;
    FreeTitleFont();
    // An empty rectangle tells Relayout that the title is still to be measured. A title set before
    // the window exists waits in this state.
    m_decoration.right = m_decoration.left;
    m_decoration.bottom = m_decoration.top;
    Relayout();
    if (m_hWnd)
        Invalidate();
    return true;
}

// The new picture is loaded and checked before any member changes, so a failure leaves the
// previous title or picture in place.
bool CActionArea::SetBackgroundImage(const _bstr_t& path)
{
    auto picture =
        static_cast<HBITMAP>(LoadImageW(nullptr, path.length() ? static_cast<const wchar_t*>(path) : L"", IMAGE_BITMAP,
                                        0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION | LR_DEFAULTSIZE));
    if (!picture)
        return false;
    const SIZE size = BitmapSize(picture);
    if (size.cx <= 0 || size.cy <= 0) {
        DeleteObject(picture);
        return false;
    }
    if (m_picture)
        DeleteObject(m_picture);
    m_picture = picture;
    long width = size.cx;
    long height = size.cy;
    // Pictures are shrunk but never enlarged: with a content height of 40, 200 x 100 becomes 80 x
    // 40 and 50 x 30 stays. Before WM_INITDIALOG the content height is 0 and the picture keeps its
    // own size.
    if (m_contentHeight > 0 && height > m_contentHeight) {
        // Both sides by the exact ratio, truncated.
        width = static_cast<long>(static_cast<long long>(width) * m_contentHeight / height);
        height = m_contentHeight;
    }
    m_decoration.right = m_decoration.left + width;
    m_decoration.bottom = m_decoration.top + height;
    m_mode = 2;
    // The top left pixel gives the colour that OnPaint leaves out. The bitmap must leave this DC
    // again, because it can be selected into only one at a time.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, m_picture);
    m_transparent = GetPixel(dc, 0, 0);
    SelectObject(dc, old);
    DeleteDC(dc);
    Relayout();
    if (m_hWnd)
        Invalidate();
    return true;
}

void CActionArea::ShowIcon(bool show)
{
    m_showIcon = show;
    if (m_helpIcon.m_hWnd)
        ::ShowWindow(m_helpIcon.m_hWnd, show ? SW_SHOW : SW_HIDE);
    Relayout();
}

// Places the right side first, because its left edge limits the left group. Button sizes are read
// back from the windows, so only positions change.
void CActionArea::Relayout()
{
    // Title, picture and help icon are placed also while the row holds no button.
    if (!m_hWnd || !IsWindow() || m_height == 0)
        return;
    if (m_mode == 1 && m_decoration.right == m_decoration.left && m_decoration.bottom == m_decoration.top) {
        // The height in the caller's font is overwritten, so that the title fills the content
        // height.
        m_titleFont.lfHeight = m_contentHeight;
        FreeTitleFont();
        m_titleHandle = CreateFontIndirectW(&m_titleFont);
        m_decoration.right =
            m_title.length() ? m_decoration.left + GetTextWidth(m_hWnd, m_title, m_titleHandle) + 3 : m_decoration.left;
        m_decoration.bottom = m_decoration.top + m_contentHeight;
    }
    const int decorationWidth = Width(m_decoration);
    // The left loop adds 10 before each button: a decoration 100 wide runs from 10 to 110, the
    // offset is 113 and the first button stands at 123.
    const int leftOffset = decorationWidth > 0 ? decorationWidth + 13 : 0;
    OffsetRect(&m_decoration, 10 - m_decoration.left, 10 - m_decoration.top);

    RECT client{};
    GetClientRect(&client);
    // 14 is half the default button height of 28: a client height of 60 gives 16 above and 16
    // below.
    const int y = client.bottom / 2 - 14;
    int x = client.right;
    if (m_showIcon && m_helpIcon.m_hWnd) {
        RECT icon{};
        ::GetWindowRect(m_helpIcon.m_hWnd, &icon);
        // An icon static sizes itself to its icon; before that it has the icon table's 32 x 32.
        int iconWidth = Width(icon);
        int iconHeight = icon.bottom - icon.top;
        if (iconWidth == 0 || iconHeight == 0)
            iconWidth = iconHeight = 32;
        x = client.right - iconWidth - 10;
        ::MoveWindow(m_helpIcon.m_hWnd, x, (client.bottom - iconHeight) / 2, iconWidth, iconHeight, TRUE);
    }
    // Backwards from the right edge, so that the group still reads from left to right in the order
    // of adding.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if ((*it)->group != 0)
            continue;
        RECT r{};
        ::GetWindowRect((*it)->window, &r);
        x -= Width(r) + 10;
        ::MoveWindow((*it)->window, x, y, Width(r), r.bottom - r.top, TRUE);
    }
    // In a client 500 wide with a 32 pixel icon and one right button of 100, x goes to 458 and
    // 348, and the limit is 328. Without a decoration, left buttons of 100 end at 110, 220 and
    // 330: two show, the third is hidden.
    const int limit = std::max(x - 20, 0);
    x = leftOffset;
    for (const auto& entry : m_entries) {
        if (entry->group == 0)
            continue;
        RECT r{};
        ::GetWindowRect(entry->window, &r);
        x += 10;
        ::MoveWindow(entry->window, x, y, Width(r), r.bottom - r.top, TRUE);
        ::ShowWindow(entry->window, x + Width(r) < limit ? SW_SHOW : SW_HIDE);
        // A hidden button still takes its space, so the later ones of the group are hidden too.
        x += Width(r);
    }
    for (const auto& entry : m_entries)
        ::InvalidateRect(entry->window, nullptr, TRUE);
}

LRESULT CActionArea::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    if (m_mode == 2 && m_picture) {
        // The whole bitmap is stretched into the decoration rectangle at each paint; m_picture
        // itself keeps its full size.
        const SIZE size = BitmapSize(m_picture);
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, m_picture);
        SetStretchBltMode(dc, HALFTONE);
        TransparentBlt(dc, m_decoration.left, m_decoration.top, Width(m_decoration),
                       m_decoration.bottom - m_decoration.top, source, 0, 0, size.cx, size.cy, m_transparent);
        SelectObject(source, old);
        DeleteDC(source);
    } else if (m_mode == 1 && m_title.length()) {
        HGDIOBJ old = m_titleHandle ? SelectObject(dc, m_titleHandle) : nullptr;
        SetTextColor(dc, m_titleColour);
        SetBkMode(dc, TRANSPARENT);
        RECT place = m_decoration;
        DrawTextW(dc, m_title, static_cast<int>(m_title.length()), &place, DT_SINGLELINE | DT_NOPREFIX);
        if (old)
            SelectObject(dc, old);
    }
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CActionArea::OnCommand(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    const HWND from = reinterpret_cast<HWND>(lParam);
    if (from && from == m_helpIcon.m_hWnd) {
        AskForHelp(0);
        return 0;
    }
    // Code 0 is a button click; other notifications go on to default handling.
    if (HIWORD(static_cast<DWORD>(wParam)) != 0) {
        handled = FALSE;
        return 0;
    }
    const auto found =
        std::find_if(m_entries.begin(), m_entries.end(), [from](const auto& e) { return from && e->window == from; });
    if (found == m_entries.end() || !m_controller)
        return 0; // a command from no button of the row fires nothing
    // The id is read before the event fires: the handler may remove the entry, after which the
    // iterator is invalid and must not be used.
    CActionEventImpl event((*found)->id);
    // A count, not a flag: a handler that runs a message loop can let in a second click, and only
    // the outermost return may release the buttons. Leave counts down on an exception too.
    ++m_commandDepth;
    struct Leave {
        CActionArea& area;
        ~Leave()
        {
            // The clicked button's own message handling is still running: its removal is finished
            // from the queue, once that has returned.
            if (--area.m_commandDepth == 0 && !area.m_removedInCommand.empty())
                area.PostMessage(kFreeRemovedButtons, 0, 0);
        }
    } leave{*this};
    m_controller->FireEvent(&event);
    return 0;
}

LRESULT CActionArea::OnFreeRemovedButtons(UINT, WPARAM, LPARAM, BOOL&)
{
    // If another command is running when the message arrives, the buttons stay, and that command's
    // Leave posts it again.
    if (m_commandDepth == 0)
        m_removedInCommand.clear();
    return 0;
}

LRESULT CActionArea::OnHelp(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
    AskForHelp(info ? static_cast<DWORD>(info->dwContextId) : 0);
    return TRUE;
}

void CActionArea::AskForHelp(DWORD contextId)
{
    if (!m_controller)
        return;
    // The cast of a null view gives null, so having no current view also ends in the general help
    // below. For a tab page the help id of its window replaces contextId.
    auto* tabbed = dynamic_cast<CTabbedApplicationViewBase*>(m_controller->GetView(m_controller->GetCurrentViewId()));
    if (IApplicationView* page = tabbed ? tabbed->GetTabControl().GetCurrentPage() : nullptr) {
        m_controller->ShowHelp(page->GetViewId(), ::GetWindowContextHelpId(page->GetHwnd()));
        return;
    }
    m_controller->ShowHelp(0, contextId);
}

// Windows offers a child's WM_SETCURSOR to its parent first; TRUE keeps the icon from setting its
// own cursor afterwards.
LRESULT CActionArea::OnSetCursor(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (m_showIcon && reinterpret_cast<HWND>(wParam) == m_helpIcon.m_hWnd) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
    }
    handled = FALSE;
    return 0;
}
