// The list view in report view: columns, items with sub-items, the small pictures, check boxes as
// state pictures, selection, state notifications, automatic column widths, scrolling and drawing.
#include "platform/controls/ListView.h"

#include "platform/controls/CommonControlPainting.h"
#include "platform/controls/CommonControlSupport.h"
#include "platform/ui/Painting.h"
#include "platform/ui/ScrollBars.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace platform::controls {

namespace {

// The header is the font's cell and 6 pixels high; a row the cell and 4 (at least a small picture
// and one). In the first column the check box takes 16 pixels and a small picture its width and 2;
// texts keep 2 pixels to their label's edge, 6 in the other columns.
constexpr int kHeaderExtra = 6;
constexpr int kRowExtra = 4;
constexpr int kCheckSlot = 16;
constexpr int kLabelPad = 2;
constexpr int kSubItemPad = 6;
constexpr int kWheelRows = 3;

// A column's index in m_columns is its place on the screen and also the number of the sub-item it
// shows. Added without LVCF_WIDTH it is 0 wide, and stays unseen until LVM_SETCOLUMNWIDTH.
struct Column {
    int fmt = LVCFMT_LEFT;
    int width = 0;
    std::wstring text;
};

struct Row {
    // Starts as one empty string, so texts[0], the item's own text, can be read without a check.
    // Further entries appear only when a sub-item is set.
    std::vector<std::wstring> texts{1};
    int image = 0;
    LPARAM param = 0;
    // The LVIS_ flags, with the number of the state picture in bits 12 to 15: 1 is an empty check
    // box, 2 a checked one, 0 no state picture.
    UINT state = 0;
};

std::wstring TextOf(const LPWSTR text)
{
    // LPSTR_TEXTCALLBACKW is a marker and not an address that can be read, so it is stored as
    // empty text, as null is.
    return text && text != LPSTR_TEXTCALLBACKW ? std::wstring(text) : std::wstring();
}

// The size counts the terminator: "Name" into a buffer of 3 gives "Na". The test for a size of 0
// or less has to come before the subtraction, which would wrap to a huge unsigned count.
void CopyOut(const std::wstring& text, LPWSTR buffer, int size)
{
    if (!buffer || buffer == LPSTR_TEXTCALLBACKW || size <= 0)
        return;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size) - 1);
    std::wmemcpy(buffer, text.c_str(), n);
    buffer[n] = L'\0';
}

class ListView : public ControlState {
public:
    using ControlState::ControlState;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case LVM_GETIMAGELIST:
            // WPARAM is unsigned, so this one test keeps the index within m_images, whose last
            // entry is LVSIL_STATE.
            return wParam <= LVSIL_STATE ? reinterpret_cast<LRESULT>(m_images[wParam]) : 0;
        case LVM_SETIMAGELIST: {
            if (wParam > LVSIL_STATE)
                return 0;
            // The replaced handle goes back to the caller and is not destroyed. Changed is needed
            // because the small pictures' size decides the row height and where labels start.
            HIMAGELIST previous = m_images[wParam];
            m_images[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
            Changed();
            return reinterpret_cast<LRESULT>(previous);
        }
        case LVM_GETITEMCOUNT:
            return static_cast<LRESULT>(m_rows.size());
        case LVM_INSERTCOLUMNW:
            return InsertColumn(static_cast<int>(wParam), reinterpret_cast<const LVCOLUMNW*>(lParam));
        case LVM_GETCOLUMNW: {
            auto* column = reinterpret_cast<LVCOLUMNW*>(lParam);
            const int index = static_cast<int>(wParam);
            if (!column || index < 0 || index >= static_cast<int>(m_columns.size()))
                return FALSE;
            const Column& c = m_columns[static_cast<std::size_t>(index)];
            if (column->mask & LVCF_FMT)
                column->fmt = c.fmt;
            if (column->mask & LVCF_WIDTH)
                column->cx = c.width;
            if (column->mask & LVCF_TEXT)
                CopyOut(c.text, column->pszText, column->cchTextMax);
            if (column->mask & LVCF_SUBITEM)
                column->iSubItem = index;
            return TRUE;
        }
        case LVM_GETCOLUMNWIDTH: {
            const int index = static_cast<int>(wParam);
            return index >= 0 && index < static_cast<int>(m_columns.size())
                       ? m_columns[static_cast<std::size_t>(index)].width
                       : 0;
        }
        case LVM_SETCOLUMNWIDTH:
            // The width travels in the low word and is widened with its sign, so 0xFFFF arrives as
            // -1 (LVSCW_AUTOSIZE) and 0xFFFE as -2 (LVSCW_AUTOSIZE_USEHEADER).
            return SetColumnWidth(static_cast<int>(wParam), static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))));
        case LVM_INSERTITEMW:
            return InsertItem(reinterpret_cast<const LVITEMW*>(lParam));
        case LVM_DELETEITEM: {
            const int index = static_cast<int>(wParam);
            if (!Valid(index))
                return FALSE;
            // The items behind this one move down by one index. Changed then pulls m_topRow back
            // if the list has become too short for it.
            m_rows.erase(m_rows.begin() + index);
            Changed();
            return TRUE;
        }
        case LVM_DELETEALLITEMS:
            m_rows.clear();
            m_topRow = 0;
            Changed();
            return TRUE;
        case LVM_GETITEMW:
            return GetItem(reinterpret_cast<LVITEMW*>(lParam));
        case LVM_SETITEMW:
            return SetItem(reinterpret_cast<const LVITEMW*>(lParam));
        case LVM_GETITEMTEXTW: {
            auto* item = reinterpret_cast<LVITEMW*>(lParam);
            const int index = static_cast<int>(wParam);
            if (!item || !Valid(index) || item->iSubItem < 0)
                return 0;
            const std::wstring text = SubText(index, item->iSubItem);
            CopyOut(text, item->pszText, item->cchTextMax);
            // Answers the characters copied, without the terminator: a text of 10 in a buffer of 8
            // gives 7.
            return item->cchTextMax > 0 ? static_cast<LRESULT>(std::min<std::size_t>(text.size(), item->cchTextMax - 1))
                                        : 0;
        }
        case LVM_SETITEMTEXTW: {
            const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
            const int index = static_cast<int>(wParam);
            // The lower bound of 1 lets the item's own text be set while there are no columns; a
            // sub-item needs its column to exist. SetItem keeps the same rule.
            if (!item || !Valid(index) || item->iSubItem < 0 || item->iSubItem >= std::max<int>(1, Columns()))
                return FALSE;
            SetSubText(index, item->iSubItem, TextOf(item->pszText));
            Changed();
            return TRUE;
        }
        case LVM_GETITEMSTATE: {
            const int index = static_cast<int>(wParam);
            return Valid(index)
                       ? static_cast<LRESULT>(m_rows[static_cast<std::size_t>(index)].state & static_cast<UINT>(lParam))
                       : 0;
        }
        case LVM_SETITEMSTATE: {
            const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
            if (!item)
                return FALSE;
            const int index = static_cast<int>(wParam);
            // Index -1 means all items. The size is read again in each round because the parent
            // may delete items while it is notified. The answer is TRUE even if the parent refused
            // some of the changes.
            if (index == -1) {
                for (int i = 0; i < static_cast<int>(m_rows.size()); ++i)
                    ChangeState(i, item->state, item->stateMask);
                return TRUE;
            }
            if (!Valid(index))
                return FALSE;
            ChangeState(index, item->state, item->stateMask);
            return TRUE;
        }
        case LVM_SETEXTENDEDLISTVIEWSTYLE: {
            const DWORD previous = m_extended;
            // The mask names the bits to change, and 0 stands for all of them. With
            // LVS_EX_CHECKBOXES already set, passing LVS_EX_FULLROWSELECT as both mask and value
            // leaves both styles set; with a mask of 0 only LVS_EX_FULLROWSELECT would remain.
            const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
            m_extended = (m_extended & ~mask) | (static_cast<DWORD>(lParam) & mask);
            // When check boxes are switched on, items without a state picture get the unchecked
            // one. It is written straight into the state, so the parent gets no LVN_ITEMCHANGING
            // or LVN_ITEMCHANGED for it, unlike the change made in InsertItem.
            if ((m_extended & LVS_EX_CHECKBOXES) && !(previous & LVS_EX_CHECKBOXES))
                for (Row& row : m_rows)
                    if (!(row.state & LVIS_STATEIMAGEMASK))
                        row.state |= INDEXTOSTATEIMAGEMASK(1);
            Changed();
            return previous;
        }
        case LVM_GETEXTENDEDLISTVIEWSTYLE:
            return m_extended;
        case LVM_GETITEMRECT: {
            // The caller passes the wanted part, such as LVIR_LABEL, in rect->left, which is read
            // before the result overwrites it. An item scrolled out of view still gets a
            // rectangle, placed outside the visible rows.
            auto* rect = reinterpret_cast<RECT*>(lParam);
            const int index = static_cast<int>(wParam);
            if (!rect || !Valid(index))
                return FALSE;
            *rect = ItemPart(index, static_cast<int>(rect->left));
            return TRUE;
        }
        case LVM_HITTEST: {
            auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
            if (!info)
                return -1;
            info->iItem = HitTest(info->pt, info->flags);
            info->iSubItem = 0;
            return info->iItem;
        }
        // The second press of a double click arrives as WM_LBUTTONDBLCLK; treating it as a click
        // makes two quick clicks on a check box toggle it twice.
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            Click(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        case WM_KEYDOWN:
            if (!Key(static_cast<int>(wParam)))
                return DefWindowProcW(Window(), message, wParam, lParam);
            return 0;
        case WM_GETDLGCODE:
            // Without these flags a dialog would take the arrow keys to move between its controls
            // before Key sees them.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_MOUSEWHEEL: {
            // A positive delta scrolls towards the first row: 240 is two notches, so the list
            // moves up by 6 rows, and ScrollRows stops it at the ends.
            const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
            ScrollRows(m_topRow - notches * kWheelRows);
            return 0;
        }
        case WM_VSCROLL:
        case WM_HSCROLL:
            Scroll(message == WM_VSCROLL, LOWORD(static_cast<DWORD>(wParam)), HIWORD(static_cast<DWORD>(wParam)));
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_ENABLE:
            InvalidateRect(Window(), nullptr, TRUE);
            return 0;
        case WM_SIZE:
            // A larger window shows more rows and columns, so the scroll positions may have to
            // move back before the repaint.
            UpdateScrollBars();
            InvalidateRect(Window(), nullptr, TRUE);
            return DefWindowProcW(Window(), message, wParam, lParam);
        case WM_SETFONT:
            // Row and header heights follow from the font's cell, so a new font also changes the
            // scroll ranges.
            SetFont(reinterpret_cast<HFONT>(wParam));
            Changed();
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(AssignedFont());
        case WM_ERASEBKGND:
            // Draw fills the whole client area itself, so erasing beforehand would only add
            // flicker.
            return 1;
        case WM_PAINT:
        case WM_PRINTCLIENT:
            return PaintMessage(Window(), message, wParam, [&](HDC dc) { Draw(dc); });
        default:
            return DefWindowProcW(Window(), message, wParam, lParam);
        }
    }

private:
    // SubText, SetSubText, ChangeState and Toggle index m_rows without a check, so the index has
    // to be tested before they are called.
    bool Valid(int index) const { return index >= 0 && index < static_cast<int>(m_rows.size()); }
    int Columns() const { return static_cast<int>(m_columns.size()); }
    bool Checkboxes() const { return (m_extended & LVS_EX_CHECKBOXES) != 0; }
    // RowTop, HitTest and VisibleRows all count from this height, so with LVS_NOCOLUMNHEADER the
    // rows start at the top of the client area.
    int HeaderHeight() const { return (Style() & LVS_NOCOLUMNHEADER) ? 0 : CellHeight(Font()) + kHeaderExtra; }
    int RowHeight() const
    {
        // With a cell of 13 a row is 17 high; a picture 16 high leaves it at 17, one 32 high
        // raises it to 33.
        int height = CellHeight(Font()) + kRowExtra;
        int cx = 0;
        int cy = 0;
        if (m_images[LVSIL_SMALL] && ImageList_GetIconSize(m_images[LVSIL_SMALL], &cx, &cy))
            height = std::max(height, cy + 1);
        return height;
    }
    int SmallWidth() const
    {
        int cx = 0;
        int cy = 0;
        return m_images[LVSIL_SMALL] && ImageList_GetIconSize(m_images[LVSIL_SMALL], &cx, &cy) ? cx : 0;
    }
    // Where the first column's label starts, from the column's left edge.
    int LabelOffset() const
    {
        // With check boxes and pictures 16 wide the label starts at 16 + 16 + 2 = 34.
        int x = Checkboxes() ? kCheckSlot : 0;
        if (const int small = SmallWidth())
            x += small + 2;
        return x;
    }
    // Counts only rows that fit completely: a client height of 100 with a header of 19 and rows of
    // 17 gives 81 / 17 = 4. The result can be 0, so callers that need a page of at least one row
    // raise it themselves.
    int VisibleRows() const
    {
        RECT client;
        GetClientRect(Window(), &client);
        return std::max(0, static_cast<int>(client.bottom - HeaderHeight()) / RowHeight());
    }
    // The client x of a column, negative once it is scrolled off to the left. Columns() is a valid
    // argument and gives the right edge of the last column, which is how the end of a row is
    // found; anything higher would read past m_columns.
    int ColumnLeft(int column) const
    {
        int x = -m_scrollX;
        for (int i = 0; i < column; ++i)
            x += m_columns[static_cast<std::size_t>(i)].width;
        return x;
    }
    int TotalWidth() const
    {
        int total = 0;
        for (const Column& c : m_columns)
            total += c.width;
        return total;
    }

    void Changed()
    {
        // The scroll bars come first because this call may correct m_topRow and m_scrollX, which
        // the repaint depends on. ChangeState only invalidates, since a new state alters no size.
        UpdateScrollBars();
        InvalidateRect(Window(), nullptr, TRUE);
    }

    std::wstring SubText(int index, int sub) const
    {
        const Row& row = m_rows[static_cast<std::size_t>(index)];
        return sub < static_cast<int>(row.texts.size()) ? row.texts[static_cast<std::size_t>(sub)] : std::wstring();
    }
    void SetSubText(int index, int sub, const std::wstring& text)
    {
        Row& row = m_rows[static_cast<std::size_t>(index)];
        // The list of texts only grows: setting sub-item 3 on a new row leaves 1 and 2 empty.
        if (sub >= static_cast<int>(row.texts.size()))
            row.texts.resize(static_cast<std::size_t>(sub) + 1);
        row.texts[static_cast<std::size_t>(sub)] = text;
    }

    LRESULT InsertColumn(int index, const LVCOLUMNW* column)
    {
        if (!column || index < 0)
            return -1;
        Column c;
        if (column->mask & LVCF_FMT)
            c.fmt = column->fmt;
        if (column->mask & LVCF_WIDTH)
            c.width = std::max(0, column->cx);
        if (column->mask & LVCF_TEXT)
            c.text = TextOf(column->pszText);
        // An index past the end appends: 9 in a list of two columns becomes 2, and that real
        // position is the answer.
        const int at = std::min(index, Columns());
        m_columns.insert(m_columns.begin() + at, c);
        Changed();
        return at;
    }

    // Measures the text of each row, so the time grows with the list. With check boxes, no
    // pictures and a widest text of 50, the first column needs 16 + 50 + 8 = 74; another column
    // needs 50 + 12 = 62.
    int ContentWidth(int column) const
    {
        const HFONT font = Font();
        int widest = 0;
        for (int i = 0; i < static_cast<int>(m_rows.size()); ++i)
            widest = std::max(widest, TextWidth(font, SubText(i, column)));
        return column == 0 ? LabelOffset() + widest + 2 * kLabelPad + 4 : widest + 2 * kSubItemPad;
    }

    LRESULT SetColumnWidth(int column, int width)
    {
        if (column < 0 || column >= Columns())
            return FALSE;
        int now = width;
        if (width == LVSCW_AUTOSIZE) {
            now = ContentWidth(column);
        } else if (width == LVSCW_AUTOSIZE_USEHEADER) {
            now = std::max(ContentWidth(column),
                           TextWidth(Font(), m_columns[static_cast<std::size_t>(column)].text) + 2 * kSubItemPad);
            // The last column also takes what the others leave free: in a client area 300 wide
            // with 200 used before it, it gets at least 100.
            if (column == Columns() - 1) {
                RECT client;
                GetClientRect(Window(), &client);
                int others = 0;
                for (int i = 0; i < column; ++i)
                    others += m_columns[static_cast<std::size_t>(i)].width;
                now = std::max(now, static_cast<int>(client.right) - others);
            }
        }
        // A negative width that is neither of the two automatic values ends as 0.
        m_columns[static_cast<std::size_t>(column)].width = std::max(0, now);
        Changed();
        return TRUE;
    }

    // Asks, changes and tells; false when the parent kept the old state.
    bool ChangeState(int index, UINT state, UINT mask)
    {
        Row& row = m_rows[static_cast<std::size_t>(index)];
        const UINT old = row.state;
        // Only bits in the mask change: 0x1003 with state 0x2000 and mask 0xF000 becomes 0x2003,
        // so checking a box keeps the selection and focus flags.
        const UINT now = (old & ~mask) | (state & mask);
        // An unchanged state sends nothing, which lets SelectOnly run over all the other rows
        // without a flood of notifications.
        if (now == old)
            return true;
        NMLISTVIEW info;
        info.iItem = index;
        info.uOldState = old;
        info.uNewState = now;
        info.uChanged = LVIF_STATE;
        info.lParam = row.param;
        // A nonzero answer from the parent refuses the change, and the state has not been written
        // yet.
        if (Notify(LVN_ITEMCHANGING, &info.hdr))
            return false;
        // The parent may insert or delete items while it handles the notification, which can move
        // or free the rows. The reference row must not be used from here on, so the index is
        // tested and the row looked up again.
        if (!Valid(index))
            return false;
        m_rows[static_cast<std::size_t>(index)].state = now;
        InvalidateRect(Window(), nullptr, TRUE);
        NMLISTVIEW after = info;
        Notify(LVN_ITEMCHANGED, &after.hdr);
        return true;
    }

    LRESULT InsertItem(const LVITEMW* item)
    {
        // Only the item itself can be inserted; its sub-items are set afterwards by
        // LVM_SETITEMTEXTW or LVM_SETITEMW.
        if (!item || item->iSubItem != 0 || item->iItem < 0)
            return -1;
        Row row;
        if (item->mask & LVIF_TEXT)
            row.texts[0] = TextOf(item->pszText);
        if (item->mask & LVIF_IMAGE)
            row.image = item->iImage;
        if (item->mask & LVIF_PARAM)
            row.param = item->lParam;
        // The state given with a new item is stored without asking or telling the parent.
        if (item->mask & LVIF_STATE)
            row.state = item->state & item->stateMask;
        const int at = std::min(item->iItem, static_cast<int>(m_rows.size()));
        // An item that brings its own state picture keeps it, and no change follows the insertion.
        const bool check = Checkboxes() && !(row.state & LVIS_STATEIMAGEMASK);
        // The row has to be in the list before ChangeState, which finds it by index and names that
        // index to the parent.
        m_rows.insert(m_rows.begin() + at, row);
        Changed();
        // A new item of a list with check boxes is unchecked: its state picture is set as a change.
        if (check)
            ChangeState(at, INDEXTOSTATEIMAGEMASK(1), LVIS_STATEIMAGEMASK);
        return at;
    }

    LRESULT GetItem(LVITEMW* item)
    {
        if (!item || !Valid(item->iItem) || item->iSubItem < 0)
            return FALSE;
        // Picture, param and state belong to the whole item, so they are answered for a sub-item
        // too; only the text depends on iSubItem.
        const Row& row = m_rows[static_cast<std::size_t>(item->iItem)];
        if (item->mask & LVIF_TEXT)
            CopyOut(SubText(item->iItem, item->iSubItem), item->pszText, item->cchTextMax);
        if (item->mask & LVIF_IMAGE)
            item->iImage = row.image;
        if (item->mask & LVIF_PARAM)
            item->lParam = row.param;
        if (item->mask & LVIF_STATE)
            item->state = row.state & item->stateMask;
        return TRUE;
    }

    LRESULT SetItem(const LVITEMW* item)
    {
        if (!item || !Valid(item->iItem) || item->iSubItem < 0 || item->iSubItem >= std::max<int>(1, Columns()))
            return FALSE;
        Row& row = m_rows[static_cast<std::size_t>(item->iItem)];
        if (item->mask & LVIF_TEXT)
            SetSubText(item->iItem, item->iSubItem, TextOf(item->pszText));
        if (item->iSubItem == 0) {
            if (item->mask & LVIF_IMAGE)
                row.image = item->iImage;
            if (item->mask & LVIF_PARAM)
                row.param = item->lParam;
        }
        Changed();
        // The state comes last because ChangeState calls the parent, which may alter m_rows; row
        // is not used after it. A refusal by the parent does not change the answer TRUE.
        if ((item->mask & LVIF_STATE) && item->iSubItem == 0)
            ChangeState(item->iItem, item->state, item->stateMask);
        return TRUE;
    }

    // Rows above m_topRow get a top above the header's lower edge. With a header of 19, rows of 17
    // and m_topRow 5, item 7 starts at 19 + 2 * 17 = 53.
    int RowTop(int index) const { return HeaderHeight() + (index - m_topRow) * RowHeight(); }

    RECT ItemPart(int index, int part) const
    {
        const int top = RowTop(index);
        const int left = ColumnLeft(0);
        const int right = ColumnLeft(Columns());
        const int label = left + LabelOffset();
        // The icon part runs from the column's edge to the label and so includes the check box.
        // Without columns the label is empty, and any other part code gives the row across all
        // columns.
        switch (part) {
        case LVIR_ICON:
            return RECT{left, top, label, top + RowHeight()};
        case LVIR_LABEL:
            return RECT{label, top, Columns() > 0 ? left + m_columns[0].width : label, top + RowHeight()};
        default:
            return RECT{left, top, right, top + RowHeight()};
        }
    }

    // The box is 13 pixels square and starts 2 from the column's edge, so it ends at 15, inside
    // the 16 pixel slot. In a row 17 high it sits 2 below the top. Draw and HitTest share it, so
    // the box that is seen is the one that reacts.
    RECT CheckRect(int index) const
    {
        const int top = RowTop(index);
        const int x = ColumnLeft(0) + 2;
        const int y = top + (RowHeight() - 13) / 2;
        return RECT{x, y, x + 13, y + 13};
    }

    int HitTest(POINT point, UINT& flags) const
    {
        flags = LVHT_NOWHERE;
        if (point.y < HeaderHeight())
            return -1;
        // The reverse of RowTop: with a header of 19, rows of 17 and m_topRow 5, a y of 60 gives 5
        // + 41 / 17 = 7. Points above the rows have already returned, so the division never sees a
        // negative number.
        const int index = m_topRow + (point.y - HeaderHeight()) / RowHeight();
        if (!Valid(index))
            return -1;
        const RECT check = CheckRect(index);
        const RECT icon = ItemPart(index, LVIR_ICON);
        const RECT label = ItemPart(index, LVIR_LABEL);
        // The check box is tested first because it lies inside the icon part, which would
        // otherwise claim it. To the right of the label a point counts only with
        // LVS_EX_FULLROWSELECT, and then up to the last column's edge.
        if (Checkboxes() && PtInRect(&check, point))
            flags = LVHT_ONITEMSTATEICON;
        else if (PtInRect(&icon, point))
            flags = LVHT_ONITEMICON;
        else if (PtInRect(&label, point) || ((m_extended & LVS_EX_FULLROWSELECT) && point.x < ColumnLeft(Columns())))
            flags = LVHT_ONITEMLABEL;
        else
            return -1;
        return index;
    }

    void Toggle(int index)
    {
        // Picture 2 goes to 1 and anything else to 2, so an item without a state picture becomes
        // checked. The change runs through ChangeState, which lets the parent refuse it.
        const UINT image = (m_rows[static_cast<std::size_t>(index)].state & LVIS_STATEIMAGEMASK) >> 12;
        ChangeState(index, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
    }

    // The item becomes the selected and focused one; the others lose both.
    void SelectOnly(int index)
    {
        // The other rows are cleared first, so the parent sees the old selection go before the new
        // one arrives.
        for (int i = 0; i < static_cast<int>(m_rows.size()); ++i)
            if (i != index)
                ChangeState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
        // Tested after the loop because the parent may have deleted items during the
        // notifications.
        if (Valid(index))
            ChangeState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ScrollIntoView(index);
    }

    void Click(POINT point)
    {
        SetFocus(Window());
        UINT flags = 0;
        const int index = HitTest(point, flags);
        if (index < 0)
            return;
        // A click on a check box leaves the selection and the focused item as they are, and a
        // click that hits no item changes neither.
        if (flags == LVHT_ONITEMSTATEICON) {
            Toggle(index);
            return;
        }
        SelectOnly(index);
    }

    int Focused() const
    {
        // SelectOnly takes the flag from other rows, but LVM_SETITEMSTATE can set it on several;
        // the first one then counts.
        for (int i = 0; i < static_cast<int>(m_rows.size()); ++i)
            if (m_rows[static_cast<std::size_t>(i)].state & LVIS_FOCUSED)
                return i;
        return -1;
    }

    bool Key(int key)
    {
        const int focused = Focused();
        const int last = static_cast<int>(m_rows.size()) - 1;
        switch (key) {
        case VK_UP:
        case VK_DOWN:
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT: {
            // An empty list has to leave here, since std::clamp further down requires that last is
            // not below 0.
            if (last < 0)
                return true;
            // A page is one row short of the visible ones, so one row stays in view as a link:
            // with 8 visible, Page Down on item 10 goes to 17. With no focused item it starts from
            // -1 and goes to 6.
            const int page = std::max(1, VisibleRows() - 1);
            int to = focused;
            if (key == VK_UP)
                to = focused < 0 ? 0 : focused - 1;
            else if (key == VK_DOWN)
                to = focused < 0 ? 0 : focused + 1;
            else if (key == VK_HOME)
                to = 0;
            else if (key == VK_END)
                to = last;
            else if (key == VK_PRIOR)
                to = focused - page;
            else
                to = focused + page;
            SelectOnly(std::clamp(to, 0, last));
            return true;
        }
        // Space counts as handled even when there is no check box to toggle.
        case VK_SPACE:
            if (Checkboxes() && focused >= 0)
                Toggle(focused);
            return true;
        default:
            return false;
        }
    }

    void UpdateScrollBars()
    {
        RECT client;
        GetClientRect(Window(), &client);
        const int count = static_cast<int>(m_rows.size());
        const int visible = VisibleRows();
        // Deleting rows or enlarging the window can leave the old position past the end, so both
        // positions are corrected before the bars receive them. With 20 rows and 8 visible,
        // m_topRow may be 0 to 12.
        m_topRow = std::clamp(m_topRow, 0, std::max(0, count - std::max(visible, 1)));
        m_scrollX = std::clamp(m_scrollX, 0, std::max(0, TotalWidth() - static_cast<int>(client.right)));
        SCROLLINFO vertical;
        vertical.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        // nMax is the last row and not the number of rows. A scroll bar reaches at most nMax -
        // nPage + 1, here 19 - 8 + 1 = 12 for 20 rows with 8 visible, the same limit as for
        // m_topRow.
        vertical.nMax = std::max(0, count - 1);
        vertical.nPage = static_cast<UINT>(std::max(visible, 0));
        vertical.nPos = m_topRow;
        SetScrollInfo(Window(), SB_VERT, &vertical, TRUE);
        SCROLLINFO horizontal;
        horizontal.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        // The same rule in pixels: columns 500 wide in a client area of 300 give 499 - 300 + 1 =
        // 200 as the highest m_scrollX.
        horizontal.nMax = std::max(0, TotalWidth() - 1);
        horizontal.nPage = static_cast<UINT>(std::max(0, static_cast<int>(client.right)));
        horizontal.nPos = m_scrollX;
        SetScrollInfo(Window(), SB_HORZ, &horizontal, TRUE);
    }

    void ScrollRows(int top)
    {
        const int limit = std::max(0, static_cast<int>(m_rows.size()) - std::max(VisibleRows(), 1));
        const int now = std::clamp(top, 0, limit);
        // Scrolling against either end changes nothing and so causes no repaint.
        if (now == m_topRow)
            return;
        m_topRow = now;
        Changed();
    }

    void ScrollIntoView(int index)
    {
        // Scrolls no further than needed. With 8 rows visible and m_topRow 0, item 12 makes 5 the
        // top row and becomes the last complete row itself; an item already in view moves nothing.
        const int visible = std::max(1, VisibleRows());
        if (index < m_topRow)
            ScrollRows(index);
        else if (index >= m_topRow + visible)
            ScrollRows(index - visible + 1);
    }

    void Scroll(bool vertical, WORD code, WORD position)
    {
        RECT client;
        GetClientRect(Window(), &client);
        // The vertical position counts rows and the horizontal one pixels, so page and line
        // differ: a click on an arrow moves by one row or by 8 pixels.
        const int page = vertical ? std::max(1, VisibleRows()) : std::max(1, static_cast<int>(client.right));
        const int line = vertical ? 1 : 8;
        int now = vertical ? m_topRow : m_scrollX;
        switch (code) {
        case SB_LINEUP:
            now -= line;
            break;
        case SB_LINEDOWN:
            now += line;
            break;
        case SB_PAGEUP:
            now -= page;
            break;
        case SB_PAGEDOWN:
            now += page;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            now = position;
            break;
        case SB_TOP:
            now = 0;
            break;
        case SB_BOTTOM:
            // Meant to overshoot; the clamping below brings it back to the last valid position.
            now = 1 << 20;
            break;
        // Codes that carry no movement, such as SB_ENDSCROLL, leave the position alone.
        default:
            return;
        }
        if (vertical) {
            ScrollRows(now);
        } else {
            // The same limit as in UpdateScrollBars, so the view and the bar agree.
            m_scrollX = std::clamp(now, 0, std::max(0, TotalWidth() - static_cast<int>(client.right)));
            Changed();
        }
    }

    void DrawCell(HDC dc, const std::wstring& text, RECT r, int fmt)
    {
        // DT_NOPREFIX shows "&" as it is instead of underlining the next character, and a text too
        // long for its cell ends in an ellipsis.
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
        // The low two bits of fmt hold the alignment: 0 is left, 1 right, 2 centre. Masking them
        // keeps other LVCFMT_ flags from spoiling the comparison.
        if ((fmt & 3) == LVCFMT_RIGHT)
            format |= DT_RIGHT;
        else if ((fmt & 3) == LVCFMT_CENTER)
            format |= DT_CENTER;
        DrawTextW(dc, text.c_str(), -1, &r, format);
    }

    void Draw(HDC dc)
    {
        RECT client;
        GetClientRect(Window(), &client);
        paint::Fill(dc, client, COLOR_WINDOW);
        HGDIOBJ old = SelectObject(dc, Font());
        SetBkMode(dc, TRANSPARENT);
        const bool enabled = Enabled();
        const bool focused = GetFocus() == Window();
        const int header = HeaderHeight();
        const int rowHeight = RowHeight();
        for (int i = m_topRow; i < static_cast<int>(m_rows.size()); ++i) {
            const int top = RowTop(i);
            // Only rows that start below the client area are skipped, so a partly visible last row
            // is drawn although VisibleRows does not count it.
            if (top >= client.bottom)
                break;
            const Row& row = m_rows[static_cast<std::size_t>(i)];
            // Without the focus a selection shows only with LVS_SHOWSELALWAYS, and then on the
            // button face with the normal text colour.
            const bool selected = (row.state & LVIS_SELECTED) && (focused || (Style() & LVS_SHOWSELALWAYS));
            // The selection covers the first column's text (the whole row with LVS_EX_FULLROWSELECT).
            RECT label = ItemPart(i, LVIR_LABEL);
            // Without full row selection the bar is as wide as the text and 8 pixels, the same
            // allowance as in ContentWidth, but stops at the column's edge.
            if (m_extended & LVS_EX_FULLROWSELECT)
                label.right = ColumnLeft(Columns());
            else
                label.right = std::min(
                    label.right, static_cast<LONG>(label.left + TextWidth(Font(), row.texts[0]) + 2 * kLabelPad + 4));
            if (selected && enabled)
                paint::Fill(dc, label, focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
            if (Checkboxes()) {
                const RECT check = CheckRect(i);
                paint::CheckBox(dc, check.left, check.top, ((row.state & LVIS_STATEIMAGEMASK) >> 12) == 2, enabled);
            }
            if (HIMAGELIST small = m_images[LVSIL_SMALL]) {
                int cx = 0;
                int cy = 0;
                ImageList_GetIconSize(small, &cx, &cy);
                ImageList_Draw(small, row.image, dc, ColumnLeft(0) + (Checkboxes() ? kCheckSlot : 0),
                               top + (rowHeight - cy) / 2, ILD_TRANSPARENT);
            }
            for (int c = 0; c < Columns(); ++c) {
                const Column& column = m_columns[static_cast<std::size_t>(c)];
                const int left = ColumnLeft(c);
                // The first column's text starts after the check box and picture. At the automatic
                // width of 74 from ContentWidth it runs from 18 to 72, which leaves 54 pixels for
                // a text of 50.
                RECT cell = c == 0 ? RECT{left + LabelOffset() + kLabelPad, top, left + column.width - kLabelPad,
                                          top + rowHeight}
                                   : RECT{left + kSubItemPad, top, left + column.width - kSubItemPad, top + rowHeight};
                // The highlight text colour is used just where the highlight was filled: in the
                // first column, or in all of them with LVS_EX_FULLROWSELECT.
                const bool inverted = selected && enabled && focused && (c == 0 || (m_extended & LVS_EX_FULLROWSELECT));
                SetTextColor(dc, GetSysColor(!enabled   ? COLOR_GRAYTEXT
                                             : inverted ? COLOR_HIGHLIGHTTEXT
                                                        : COLOR_WINDOWTEXT));
                DrawCell(dc, SubText(i, c), cell, column.fmt);
            }
            if (focused && (row.state & LVIS_FOCUSED))
                paint::FocusFrame(dc, label);
        }
        if (header > 0) {
            // The header: a raised box per column, and the face beyond the last one.
            paint::Fill(dc, RECT{0, 0, client.right, header}, COLOR_BTNFACE);
            SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
            for (int c = 0; c < Columns(); ++c) {
                const Column& column = m_columns[static_cast<std::size_t>(c)];
                const int left = ColumnLeft(c);
                const RECT box{left, 0, left + column.width, header};
                // A column 0 wide gets neither a box nor a title.
                if (box.right <= box.left)
                    continue;
                paint::RaisedBox(dc, box);
                DrawCell(dc, column.text, RECT{box.left + kSubItemPad, 0, box.right - kSubItemPad, header}, column.fmt);
            }
            const int end = ColumnLeft(Columns());
            // The box reaches 2 pixels past the client area, so its right edge falls out of view
            // and the header seems to run on.
            if (end < client.right)
                paint::RaisedBox(dc, RECT{end, 0, client.right + 2, header});
        }
        SelectObject(dc, old);
    }

    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
    // Indexed by the LVSIL_ values. The list only borrows these handles and never destroys them;
    // LVSIL_SMALL alone affects sizes and drawing, the other two are just kept for
    // LVM_GETIMAGELIST.
    HIMAGELIST m_images[3] = {nullptr, nullptr, nullptr};
    DWORD m_extended = 0;
    // A row index, while m_scrollX is in pixels. UpdateScrollBars brings both back into range
    // after changes to the contents, the font or the window's size.
    int m_topRow = 0;
    int m_scrollX = 0;
};

// The constructor of g_registration runs during static initialisation, so the class is registered
// without any call from the program's own code.
struct Registration {
    Registration() { RegisterControlClass(WC_LISTVIEWW, &StateProc<ListView>); }
} g_registration;

} // namespace

} // namespace platform::controls
