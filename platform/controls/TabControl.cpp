// The tab control: the rows of tabs, their classic three-sided look around the raised display area,
// the selection by mouse and keyboard, and the turned text of vertical tabs.
#include "platform/controls/TabControl.h"

#include "platform/controls/CommonControlPainting.h"
#include "platform/controls/CommonControlSupport.h"
#include "platform/ui/Painting.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace platform::controls {

namespace {

// Tabs start 2 pixels in from the control's edges; a tab is its text and 6 pixels on each side,
// and the font's cell height and 5 pixels thick; the selected one stands out by 2 pixels.
constexpr int kStart = 2;
constexpr int kPad = 6;
constexpr int kThicknessExtra = 5;
// Only drawing uses this: the rectangles from Layout are unraised, so hit tests and
// TCM_GETITEMRECT do not include the extra 2 pixels.
constexpr int kRaise = 2;

enum class Side { Top, Bottom, Left, Right };

// The first four fields come from the parent through Apply. The rectangle and the shown flag are
// results of Layout and mean nothing until it has run after the last change.
struct Item {
    std::wstring text;
    LPARAM param = 0;
    int image = -1;
    DWORD state = 0;
    RECT rect;
    bool shown = true; // scrolled out of a single row otherwise
};

// Layout is computed late: a change only sets m_dirty and invalidates the window, and whatever
// reads rectangles, rows or arrows calls Layout first. New code that changes the tabs, the style
// or anything measured must go through Changed, or painting and hit tests will use old positions.
class TabControl : public ControlState {
public:
    using ControlState::ControlState;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case TCM_GETITEMCOUNT:
            return static_cast<LRESULT>(m_items.size());
        case TCM_INSERTITEMW:
            return Insert(static_cast<int>(wParam), reinterpret_cast<const TCITEMW*>(lParam));
        case TCM_DELETEITEM:
            return Delete(static_cast<int>(wParam));
        case TCM_DELETEALLITEMS:
            // The parent gets no notification here. The scroll position goes back to 0 so that the
            // next tabs start from the beginning of the row.
            m_items.clear();
            m_selected = -1;
            m_first = 0;
            Changed();
            return TRUE;
        case TCM_GETITEMW:
        case TCM_SETITEMW: {
            const int index = static_cast<int>(wParam);
            auto* item = reinterpret_cast<TCITEMW*>(lParam);
            if (!Valid(index) || !item)
                return FALSE;
            if (message == TCM_GETITEMW)
                Describe(m_items[static_cast<std::size_t>(index)], *item);
            else {
                // New text changes the tab's width and can move the tabs after it or wrap them
                // differently, so the layout is recomputed.
                Apply(m_items[static_cast<std::size_t>(index)], *item);
                Changed();
            }
            return TRUE;
        }
        case TCM_GETITEMRECT: {
            const int index = static_cast<int>(wParam);
            if (!Valid(index) || !lParam)
                return FALSE;
            // A change may still be waiting for its layout. A tab scrolled out before the first
            // shown one answers a rectangle around -1000, outside the client area.
            Layout();
            *reinterpret_cast<RECT*>(lParam) = m_items[static_cast<std::size_t>(index)].rect;
            return TRUE;
        }
        case TCM_GETCURSEL:
            return m_selected;
        case TCM_SETCURSEL: {
            const int index = static_cast<int>(wParam);
            if (!Valid(index))
                return -1;
            const int previous = m_selected;
            // Select sends no notifications; only ChangeTo, used by mouse and keyboard, asks the
            // parent.
            Select(index);
            return previous;
        }
        case TCM_HITTEST: {
            auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
            if (!info)
                return -1;
            const int index = ItemAt(info->pt);
            info->flags = index < 0 ? TCHT_NOWHERE : TCHT_ONITEMLABEL;
            return index;
        }
        case TCM_GETROWCOUNT:
            Layout();
            return m_rows;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            Click(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        case WM_KEYDOWN:
            if (!Key(static_cast<int>(wParam)))
                return DefWindowProcW(Window(), message, wParam, lParam);
            return 0;
        case WM_GETDLGCODE:
            // Without this answer a dialog would use the arrow keys to move the focus, and Key
            // would not see them.
            return DLGC_WANTARROWS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The focus frame on the selected tab depends on GetFocus in Draw, so both gaining and
            // losing the focus need a repaint. No position changes, so the layout stays valid.
            InvalidateRect(Window(), nullptr, FALSE);
            return 0;
        case WM_SIZE:
        case WM_STYLECHANGED:
            Changed();
            return DefWindowProcW(Window(), message, wParam, lParam);
        case WM_SETFONT:
            // Tab widths and the row thickness are measured with this font, so it must be set
            // before the layout is marked for recomputing.
            SetFont(reinterpret_cast<HFONT>(wParam));
            Changed();
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(AssignedFont());
        case WM_ERASEBKGND:
            // Claims the background as erased, because Draw fills the whole client area itself;
            // erasing first would only flicker.
            return 1;
        case WM_PAINT:
        case WM_PRINTCLIENT:
            return PaintMessage(Window(), message, wParam, [&](HDC dc) { Draw(dc); });
        default:
            return DefWindowProcW(Window(), message, wParam, lParam);
        }
    }

private:
    Side SideOf() const
    {
        const DWORD style = Style();
        // TCS_RIGHT and TCS_BOTTOM are the same bit, 0x0002, so the vertical style must be tested
        // first: 0x0082 gives Right, while 0x0002 alone gives Bottom.
        if (style & TCS_VERTICAL)
            return (style & TCS_RIGHT) ? Side::Right : Side::Left;
        return (style & TCS_BOTTOM) ? Side::Bottom : Side::Top;
    }
    bool Vertical() const { return SideOf() == Side::Left || SideOf() == Side::Right; }
    bool Valid(int index) const { return index >= 0 && index < static_cast<int>(m_items.size()); }
    // The extent of one row across the strip, and also the side of a scroll arrow's square: a cell
    // height of 13 gives 18.
    int Thickness() const { return CellHeight(Font()) + kThicknessExtra; }

    void Changed()
    {
        // Nothing is computed here, so a run of inserts costs one Layout when the next reader or
        // paint needs it.
        m_dirty = true;
        InvalidateRect(Window(), nullptr, TRUE);
    }

    static void Apply(Item& item, const TCITEMW& info)
    {
        // Fields outside the mask keep their values, which lets TCM_SETITEMW change one property
        // alone. A null text pointer leaves the text as it was. The text is copied, so the caller
        // may release its buffer.
        if ((info.mask & TCIF_TEXT) && info.pszText)
            item.text = info.pszText;
        if (info.mask & TCIF_PARAM)
            item.param = info.lParam;
        if (info.mask & TCIF_IMAGE)
            item.image = info.iImage;
        // Only bits in the mask change: state 5 with mask 3 and new bits 2 keeps 4 and takes 2,
        // giving 6.
        if (info.mask & TCIF_STATE)
            item.state = (item.state & ~info.dwStateMask) | (info.dwState & info.dwStateMask);
    }

    static void Describe(const Item& item, TCITEMW& info)
    {
        // The size must be positive before 1 is subtracted as an unsigned number, otherwise 0
        // would wrap to a huge length. A buffer of 5 characters receives at most 4 and the
        // terminator; longer text is cut.
        if ((info.mask & TCIF_TEXT) && info.pszText && info.cchTextMax > 0) {
            const std::size_t n = std::min(item.text.size(), static_cast<std::size_t>(info.cchTextMax) - 1);
            std::wmemcpy(info.pszText, item.text.c_str(), n);
            info.pszText[n] = L'\0';
        }
        if (info.mask & TCIF_PARAM)
            info.lParam = item.param;
        if (info.mask & TCIF_IMAGE)
            info.iImage = item.image;
        if (info.mask & TCIF_STATE)
            info.dwState = item.state & info.dwStateMask;
    }

    LRESULT Insert(int index, const TCITEMW* info)
    {
        if (!info || index < 0)
            return -1;
        Item item;
        Apply(item, *info);
        // An index past the end appends: with three tabs, 99 becomes 3.
        const int at = std::min(index, static_cast<int>(m_items.size()));
        m_items.insert(m_items.begin() + at, item);
        // The first tab becomes selected without a notification. Later, a tab inserted at or
        // before the selected one pushes it along, so its index follows: with 2 selected,
        // inserting at 2 makes it 3.
        if (m_selected < 0)
            m_selected = 0;
        else if (at <= m_selected)
            ++m_selected;
        Changed();
        return at;
    }

    LRESULT Delete(int index)
    {
        if (!Valid(index))
            return FALSE;
        m_items.erase(m_items.begin() + index);
        // Keeps the same tab selected when an earlier one goes. If the selected tab itself goes,
        // its index stays and the next tab takes over; at the end the new last tab does. Deleting
        // 3 of four tabs with 3 selected leaves 2 selected, and deleting the only tab leaves -1.
        // The parent is not notified.
        if (index < m_selected)
            --m_selected;
        else if (index == m_selected)
            m_selected = m_items.empty() ? -1 : std::min(m_selected, static_cast<int>(m_items.size()) - 1);
        // Keeps the scroll position on an existing tab, or at 0 when none is left.
        m_first = std::clamp(m_first, 0, std::max(0, static_cast<int>(m_items.size()) - 1));
        Changed();
        return TRUE;
    }

    void Select(int index)
    {
        if (index == m_selected)
            return;
        m_selected = index;
        // The selection decides which row lies next to the display area, and the shown flag read
        // below must be current, so the layout is recomputed at once.
        m_dirty = true;
        Layout();
        // A single row scrolls the selected tab into view.
        if (Valid(index) && !m_items[static_cast<std::size_t>(index)].shown) {
            // A tab before the first shown one becomes the first itself, and the loop is then
            // skipped; Changed at the end has this laid out.
            m_first = index < m_first ? index : m_first;
            // A tab past the end is reached by scrolling one tab at a time, with a new layout
            // after each step because tab widths differ. The bound on m_first ends the loop even
            // if the tab is too wide to fit alone.
            while (!m_items[static_cast<std::size_t>(index)].shown && m_first < index) {
                ++m_first;
                m_dirty = true;
                Layout();
            }
        }
        Changed();
    }

    // Asks the parent, selects and tells it; false when the parent kept the selection.
    bool ChangeTo(int index)
    {
        // Choosing the selected tab again sends nothing to the parent.
        if (!Valid(index) || index == m_selected)
            return false;
        if (Notify(TCN_SELCHANGING))
            return false;
        Select(index);
        // Sent after the selection has changed, so a parent that asks for TCM_GETCURSEL in its
        // handler gets the new tab.
        Notify(TCN_SELCHANGE);
        return true;
    }

    void Click(POINT point)
    {
        Layout();
        // The arrows only move the row and leave the selection alone, so the selected tab may
        // scroll out of sight. A click on an arrow ends here even when there is nothing further to
        // scroll to.
        if (m_scrolls) {
            if (PtInRect(&m_back, point)) {
                if (m_first > 0) {
                    --m_first;
                    Changed();
                }
                return;
            }
            if (PtInRect(&m_forward, point)) {
                // Scrolling forward stops once the last tab is shown. Arrows exist only with more
                // than one tab, so the list is not empty here.
                if (!m_items.back().shown) {
                    ++m_first;
                    Changed();
                }
                return;
            }
        }
        const int index = ItemAt(point);
        if (index < 0)
            return;
        // The focus moves before the parent is asked, and also when the tab clicked is already
        // selected.
        if ((Style() & TCS_FOCUSONBUTTONDOWN) && !(Style() & TCS_FOCUSNEVER))
            SetFocus(Window());
        ChangeTo(index);
    }

    bool Key(int key)
    {
        const bool vertical = Vertical();
        int step = 0;
        // Only the arrows along the strip count: up and down for vertical tabs, left and right
        // otherwise. Other keys return false and go to the default procedure.
        if (key == (vertical ? VK_UP : VK_LEFT))
            step = -1;
        else if (key == (vertical ? VK_DOWN : VK_RIGHT))
            step = 1;
        else
            return false;
        // The selection does not wrap around: going left from tab 0 clamps -1 to 0, which ChangeTo
        // ignores. The key still counts as handled.
        if (!m_items.empty())
            ChangeTo(std::clamp(m_selected + step, 0, static_cast<int>(m_items.size()) - 1));
        return true;
    }

    int ItemAt(POINT point)
    {
        Layout();
        if (m_scrolls && (PtInRect(&m_back, point) || PtInRect(&m_forward, point)))
            return -1;
        for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
            const Item& item = m_items[static_cast<std::size_t>(i)];
            if (item.shown && PtInRect(&item.rect, point))
                return i;
        }
        return -1;
    }

    // The tabs' rows and rectangles, the display area and the scroll arrows.
    void Layout()
    {
        // Returns at once while nothing has changed, so callers can call this freely before
        // reading positions.
        if (!m_dirty)
            return;
        m_dirty = false;
        RECT client;
        GetClientRect(Window(), &client);
        const Side side = SideOf();
        const bool vertical = Vertical();
        const bool multiline = vertical || (Style() & TCS_MULTILINE);
        const int thickness = Thickness();
        const HFONT font = Font();
        // The room along the strip, less 2 pixels at both ends: a client width of 200 leaves 196.
        const int available = (vertical ? client.bottom : client.right) - 2 * kStart;
        std::vector<int> lengths;
        int total = 0;
        for (const Item& item : m_items) {
            lengths.push_back(TextWidth(font, item.text) + 2 * kPad);
            total += lengths.back();
        }
        // Rows in item order; in one row the arrows take two squares at the end when the tabs do not fit.
        std::vector<int> rowOf(m_items.size(), 0);
        m_rows = m_items.empty() ? 0 : 1;
        // Only a single row scrolls. A lone tab that is too wide gets no arrows and is still
        // shown.
        m_scrolls = !multiline && total > available && m_items.size() > 1;
        if (multiline) {
            int used = 0;
            for (std::size_t i = 0; i < m_items.size(); ++i) {
                // A tab that would pass the end starts a new row: in 196 pixels, lengths 80, 80
                // and 60 put the third in row 1, since 220 is too long. The test for a used row
                // keeps a tab wider than the strip from leaving an empty row before it.
                if (used > 0 && used + lengths[i] > available) {
                    ++m_rows;
                    used = 0;
                }
                rowOf[i] = m_rows - 1;
                used += lengths[i];
            }
        }
        const int selectedRow = Valid(m_selected) ? rowOf[static_cast<std::size_t>(m_selected)] : 0;
        const int rowsExtent = m_rows * thickness;
        // The display area's edge on the tabs' side.
        switch (side) {
        case Side::Top:
            m_display = RECT{0, kStart + rowsExtent, client.right, client.bottom};
            break;
        case Side::Bottom:
            m_display = RECT{0, 0, client.right, client.bottom - kStart - rowsExtent};
            break;
        case Side::Left:
            m_display = RECT{kStart + rowsExtent, 0, client.right, client.bottom};
            break;
        case Side::Right:
            m_display = RECT{0, 0, client.right - kStart - rowsExtent, client.bottom};
            break;
        }
        // The next free position in each row. There is at least one entry even without tabs.
        std::vector<int> along(static_cast<std::size_t>(std::max(m_rows, 1)), kStart);
        // With arrows, a width of 200 and a thickness of 18, tabs must end by 162. The arrows
        // begin at 164, so a selected tab there, raised by 2 pixels, just touches them.
        const int limit = kStart + available - (m_scrolls ? 2 * thickness : 0);
        // The distance counts rows outwards from the display area. With three rows and row 1
        // selected, row 1 gets 0, row 2 gets 1 and row 0 gets (0 - 1 + 3) % 3 = 2.
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            Item& item = m_items[i];
            // The selected tab's row lies next to the display area, the others outwards in turn.
            const int distance = (rowOf[i] - selectedRow + m_rows) % std::max(m_rows, 1);
            int& position = along[static_cast<std::size_t>(rowOf[i])];
            // Tabs scrolled out before the first shown one take no room, so that one begins at
            // kStart. They are parked outside the client area.
            if (m_scrolls && static_cast<int>(i) < m_first) {
                item.shown = false;
                item.rect = RECT{-1000, -1000, -1000 + lengths[i], -1000 + thickness};
                continue;
            }
            const int start = position;
            position += lengths[i];
            // The position has moved past this tab already, so the test is on its end. Once one
            // tab fails, the later ones fail too, because the position only grows.
            item.shown = !m_scrolls || position <= limit;
            const int end = start + lengths[i];
            switch (side) {
            case Side::Top: {
                // With two rows of 18 the display area begins at 38: the selected row lies at 20
                // and the other at 2, which is kStart.
                const int y = m_display.top - (distance + 1) * thickness;
                item.rect = RECT{start, y, end, y + thickness};
                break;
            }
            case Side::Bottom: {
                const int y = m_display.bottom + distance * thickness;
                item.rect = RECT{start, y, end, y + thickness};
                break;
            }
            case Side::Left: {
                const int x = m_display.left - (distance + 1) * thickness;
                item.rect = RECT{x, start, x + thickness, end};
                break;
            }
            case Side::Right: {
                const int x = m_display.right + distance * thickness;
                item.rect = RECT{x, start, x + thickness, end};
                break;
            }
            }
        }
        // Vertical tabs never scroll, so the side is Top or Bottom here. Without scrolling both
        // rectangles keep old values, which is why readers test m_scrolls first.
        if (m_scrolls) {
            const int y = side == Side::Top ? m_display.top - thickness : m_display.bottom;
            const int x = client.right - 2 * thickness;
            m_back = RECT{x, y, x + thickness, y + thickness};
            m_forward = RECT{x + thickness, y, x + 2 * thickness, y + thickness};
        }
    }

    // The three sides of a tab that face away from the display area.
    void DrawTab(HDC dc, const RECT& r, Side side)
    {
        const LONG l = r.left;
        const LONG t = r.top;
        const LONG rr = r.right;
        const LONG b = r.bottom;
        // For the selected tab this also paints over the display area's edge beneath it, so the
        // tab appears open towards the area.
        paint::Fill(dc, r, COLOR_BTNFACE);
        // Light falls from the top left: left and top edges are highlighted, right and bottom
        // edges shadowed. Single pixels set inwards at the outer corners round them off, and the
        // side towards the display area gets no line.
        switch (side) {
        case Side::Top:
            paint::Fill(dc, RECT{l, t + 2, l + 1, b}, COLOR_BTNHIGHLIGHT);
            paint::Fill(dc, RECT{l + 1, t + 1, l + 2, t + 2}, COLOR_BTNHIGHLIGHT);
            paint::Fill(dc, RECT{l + 2, t, rr - 2, t + 1}, COLOR_BTNHIGHLIGHT);
            paint::Fill(dc, RECT{rr - 2, t + 1, rr - 1, t + 2}, COLOR_3DDKSHADOW);
            paint::Fill(dc, RECT{rr - 2, t + 2, rr - 1, b}, COLOR_BTNSHADOW);
            paint::Fill(dc, RECT{rr - 1, t + 2, rr, b}, COLOR_3DDKSHADOW);
            break;
        case Side::Bottom:
            paint::Fill(dc, RECT{l, t, l + 1, b - 2}, COLOR_BTNHIGHLIGHT);
            paint::Fill(dc, RECT{l + 1, b - 2, l + 2, b - 1}, COLOR_BTNHIGHLIGHT);
            paint::Fill(dc, RECT{l + 2, b - 2, rr - 2, b - 1}, COLOR_BTNSHADOW);
            paint::Fill(dc, RECT{l + 2, b - 1, rr - 2, b}, COLOR_3DDKSHADOW);
            paint::Fill(dc, RECT{rr - 2, b - 2, rr - 1, b - 1}, COLOR_3DDKSHADOW);
            paint::Fill(dc, RECT{rr - 2, t, rr - 1, b - 2}, COLOR_BTNSHADOW);
            paint::Fill(dc, RECT{rr - 1, t, rr, b - 2}, COLOR_3DDKSHADOW);
            break;
        case Side::Left:
            paint::Fill(dc, RECT{l + 2, t, rr, t + 1}, COLOR_BTNHIGHLIGHT);
            paint::Fill(dc, RECT{l + 1, t + 1, l + 2, t + 2}, COLOR_BTNHIGHLIGHT);
            paint::Fill(dc, RECT{l, t + 2, l + 1, b - 2}, COLOR_BTNHIGHLIGHT);
            paint::Fill(dc, RECT{l + 1, b - 2, l + 2, b - 1}, COLOR_3DDKSHADOW);
            paint::Fill(dc, RECT{l + 2, b - 2, rr, b - 1}, COLOR_BTNSHADOW);
            paint::Fill(dc, RECT{l + 2, b - 1, rr, b}, COLOR_3DDKSHADOW);
            break;
        case Side::Right:
            paint::Fill(dc, RECT{l, t, rr - 2, t + 1}, COLOR_BTNHIGHLIGHT);
            paint::Fill(dc, RECT{rr - 2, t + 1, rr - 1, t + 2}, COLOR_3DDKSHADOW);
            paint::Fill(dc, RECT{rr - 2, t + 2, rr - 1, b - 2}, COLOR_BTNSHADOW);
            paint::Fill(dc, RECT{rr - 1, t + 2, rr, b - 2}, COLOR_3DDKSHADOW);
            paint::Fill(dc, RECT{rr - 2, b - 2, rr - 1, b - 1}, COLOR_3DDKSHADOW);
            paint::Fill(dc, RECT{l, b - 2, rr - 2, b - 1}, COLOR_BTNSHADOW);
            paint::Fill(dc, RECT{l, b - 1, rr - 2, b}, COLOR_3DDKSHADOW);
            break;
        }
    }

    // The selected tab: larger by kRaise, reaching over the display area's edge.
    RECT Raised(const RECT& r, Side side) const
    {
        // The one pixel towards the display area covers the outer line of its frame. On top, a tab
        // of 44, 20, 104, 38 becomes 42, 18, 106, 39.
        switch (side) {
        case Side::Top:
            return RECT{r.left - kRaise, r.top - kRaise, r.right + kRaise, r.bottom + 1};
        case Side::Bottom:
            return RECT{r.left - kRaise, r.top - 1, r.right + kRaise, r.bottom + kRaise};
        case Side::Left:
            return RECT{r.left - kRaise, r.top - kRaise, r.right + 1, r.bottom + kRaise};
        default:
            return RECT{r.left - 1, r.top - kRaise, r.right + kRaise, r.bottom + kRaise};
        }
    }

    void DrawText(HDC dc, const Item& item, const RECT& r, bool focus)
    {
        // The font is read back for its escapement, which tells whether the text is turned.
        LOGFONTW font{};
        GetObjectW(Font(), sizeof font, &font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(Enabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        const int cell = CellHeight(Font());
        const int width = TextWidth(Font(), item.text);
        // Brings negative and larger angles into 0 to 3599, so -900 counts as 2700.
        const int turned = (font.lfEscapement % 3600 + 3600) % 3600;
        if (Vertical() && (turned == 900 || turned == 2700)) {
            // DrawTextW cannot centre turned text, so the starting corner of the text cell is
            // worked out from the tab's centre. Upward text starts at the bottom with its cell's
            // top to the left; downward text starts at the top with its cell's top to the right.
            // For centre 20, 100, cell 13 and width 40 these corners are 14, 120 and 27, 80.
            const int cx = (r.left + r.right) / 2;
            const int cy = (r.top + r.bottom) / 2;
            if (turned == 900)
                TextOutW(dc, cx - cell / 2, cy + width / 2, item.text.c_str(), static_cast<int>(item.text.size()));
            else
                TextOutW(dc, cx + (cell + 1) / 2, cy - width / 2, item.text.c_str(),
                         static_cast<int>(item.text.size()));
        } else {
            RECT text = r;
            DrawTextW(dc, item.text.c_str(), -1, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        }
        if (focus)
            paint::FocusFrame(dc, RECT{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3});
    }

    void Draw(HDC dc)
    {
        Layout();
        RECT client;
        GetClientRect(Window(), &client);
        paint::Fill(dc, client, COLOR_BTNFACE);
        // The display area's raised frame.
        paint::Edge(dc, m_display, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
        paint::Edge(dc, RECT{m_display.left + 1, m_display.top + 1, m_display.right - 1, m_display.bottom - 1},
                    COLOR_3DLIGHT, COLOR_BTNSHADOW);
        // DrawText relies on this font being selected, since it measures with the same one.
        HGDIOBJ old = SelectObject(dc, Font());
        const Side side = SideOf();
        // While scrolling, tabs that lie wholly beyond the start of the arrows are skipped.
        const RECT strip = m_scrolls ? RECT{0, 0, m_back.left, client.bottom} : client;
        // The selected tab is drawn in the second pass, because it overlaps its neighbours and the
        // display area's frame and must end up above them.
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
                const Item& item = m_items[static_cast<std::size_t>(i)];
                const bool selected = i == m_selected;
                if (!item.shown || selected != (pass == 1))
                    continue;
                RECT r = selected ? Raised(item.rect, side) : item.rect;
                RECT visible;
                if (!IntersectRect(&visible, &r, &strip))
                    continue;
                DrawTab(dc, r, side);
                DrawText(dc, item, selected ? Raised(item.rect, side) : item.rect, selected && GetFocus() == Window());
            }
        // The device context must not keep the control's font selected after drawing.
        SelectObject(dc, old);
        if (m_scrolls) {
            paint::RaisedBox(dc, m_back);
            paint::RaisedBox(dc, m_forward);
            // The last argument repeats the conditions under which Click scrolls, so each arrow's
            // look and effect must be changed together.
            paint::Arrow(dc, m_back, paint::Direction::Left, m_first > 0);
            paint::Arrow(dc, m_forward, paint::Direction::Right, !m_items.back().shown);
        }
    }

    std::vector<Item> m_items;
    // -1 exactly when there are no tabs; Insert and Delete keep it so.
    int m_selected = -1;
    // The first tab shown in a scrolling row; Layout ignores it when all tabs fit.
    int m_first = 0;
    int m_rows = 0;
    // Starts true so that the first reader computes the rectangles below, which have no initial
    // values.
    bool m_dirty = true;
    bool m_scrolls = false;
    RECT m_display;
    RECT m_back;
    RECT m_forward;
};

struct Registration {
    // Runs during static initialisation, so the window class is registered without an explicit
    // call.
    Registration() { RegisterControlClass(WC_TABCONTROLW, &StateProc<TabControl>); }
} g_registration;

} // namespace

} // namespace platform::controls
