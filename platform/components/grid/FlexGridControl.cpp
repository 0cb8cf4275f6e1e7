// The grid: fixed cells on the face colour, the others white, grid lines, the selection in the
// highlight colours with a frame around the current cell, the sunken edge of its window.
#include "platform/components/grid/FlexGridControl.h"

#include "platform/ui/ScrollBars.h"
#include "platform/win32/Hooks.h"

#include <algorithm>
#include <cwchar>

using namespace platform::components;

namespace {

constexpr int kTwipsPerPixel = 15; // 1440 twips per inch at 96 pixels per inch
constexpr int kEdge = 2;           // the sunken edge of the grid's window
// The default sizes are in pixels, like m_colWidths and m_rowHeights; twips appear only in the
// interface methods.
constexpr int kDefaultWidth = 64;
constexpr int kDefaultHeight = 18;
constexpr LONG kMaxRows = 100000;
constexpr LONG kMaxCols = 1000;
constexpr LONG kMaxSize = 1000000; // twips

// Rounds to the nearest pixel for the non-negative sizes the setters let through: 97 twips give
// 104 / 15 = 6 and 100 give 107 / 15 = 7. A size read back is therefore a multiple of 15: 100
// comes back as 105.
int ToPixels(LONG twips)
{
    return static_cast<int>((twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}

// True when wcstod consumes the text up to its end: "12.5" is a number, "12 kg" is not. Paint uses
// it to set numbers to the right under the general alignment.
bool IsNumber(const std::wstring& text)
{
    if (text.empty())
        return false;
    wchar_t* end = nullptr;
    std::wcstod(text.c_str(), &end);
    return end && *end == L'\0';
}

} // namespace

CFlexGrid::CFlexGrid() : m_events(static_cast<IMSFlexGrid*>(this), {DIID_DMSFlexGridEvents})
{
    // The cells and sizes need their storage before a getter or Paint indexes them. There is no
    // window yet, so the scroll bar part does nothing.
    Reshape();
}

CFlexGrid::~CFlexGrid()
{
    m_events.Clear();
}

void* CFlexGrid::FindBaseInterface(REFIID iid)
{
    if (IsEqualIID(iid, IID_IDispatch))
        return static_cast<IMSFlexGrid*>(this);
    if (IsEqualIID(iid, IID_IPersist))
        return static_cast<IPersistPropertyBag*>(this);
    return nullptr;
}

// Fits the storage and the positions to the current counts; every setter of a count ends here.
// Texts and sizes that still have a place are kept, and those of removed rows and columns are
// lost. The vectors come first because LastTopRow reads m_rowHeights, and m_topRow is settled
// before UpdateScrollBar reads it.
void CFlexGrid::Reshape()
{
    m_cells.resize(static_cast<std::size_t>(m_rows));
    for (auto& row : m_cells)
        row.resize(static_cast<std::size_t>(m_cols));
    m_colWidths.resize(static_cast<std::size_t>(m_cols), kDefaultWidth);
    m_rowHeights.resize(static_cast<std::size_t>(m_rows), kDefaultHeight);
    // The current cell, the selection and the top row stay inside.
    const LONG firstRow = std::min(m_fixedRows, m_rows - 1);
    const LONG firstCol = std::min(m_fixedCols, m_cols - 1);
    // More fixed rows push the current cell down: from row 1, a fixed count of 3 moves it to row
    // 3. Fewer rows pull it up to the last one.
    m_row = std::clamp(m_row, firstRow, m_rows - 1);
    m_rowSel = std::clamp(m_rowSel, firstRow, m_rows - 1);
    m_col = std::clamp(m_col, firstCol, m_cols - 1);
    m_colSel = std::clamp(m_colSel, firstCol, m_cols - 1);
    m_topRow = std::clamp(m_topRow, firstRow, std::max(firstRow, LastTopRow()));
    UpdateScrollBar();
    Changed();
}

HRESULT CFlexGrid::get_Rows(LONG* value)
{
    if (!value)
        return E_POINTER;
    *value = m_rows;
    return S_OK;
}

// At least one row must remain below the fixed ones: with two fixed rows, 3 is the smallest count
// accepted. So m_rows - 1 is a valid index, which LastTopRow and Reshape rely on.
HRESULT CFlexGrid::put_Rows(LONG value)
{
    if (value < m_fixedRows + 1 || value > kMaxRows)
        return E_INVALIDARG;
    m_rows = value;
    Reshape();
    return S_OK;
}

HRESULT CFlexGrid::get_Cols(LONG* value)
{
    if (!value)
        return E_POINTER;
    *value = m_cols;
    return S_OK;
}

// Keeps the same rule for columns: one that is not fixed must remain.
HRESULT CFlexGrid::put_Cols(LONG value)
{
    if (value < m_fixedCols + 1 || value > kMaxCols)
        return E_INVALIDARG;
    m_cols = value;
    Reshape();
    return S_OK;
}

HRESULT CFlexGrid::get_FixedRows(LONG* value)
{
    if (!value)
        return E_POINTER;
    *value = m_fixedRows;
    return S_OK;
}

// The other half of the rule in put_Rows: to fix more rows than the grid has now, raise Rows
// first.
HRESULT CFlexGrid::put_FixedRows(LONG value)
{
    if (value < 0 || value >= m_rows)
        return E_INVALIDARG;
    m_fixedRows = value;
    Reshape();
    return S_OK;
}

HRESULT CFlexGrid::get_FixedCols(LONG* value)
{
    if (!value)
        return E_POINTER;
    *value = m_fixedCols;
    return S_OK;
}

HRESULT CFlexGrid::put_FixedCols(LONG value)
{
    if (value < 0 || value >= m_cols)
        return E_INVALIDARG;
    m_fixedCols = value;
    Reshape();
    return S_OK;
}

HRESULT CFlexGrid::get_Row(LONG* value)
{
    if (!value)
        return E_POINTER;
    *value = m_row;
    return S_OK;
}

// Collapses the selection to the new row, so a caller that wants a range sets Row first and RowSel
// after it. The column side of the selection and the top row stay as they are.
HRESULT CFlexGrid::put_Row(LONG value)
{
    if (!ValidRow(value))
        return E_INVALIDARG;
    m_row = m_rowSel = value;
    Changed();
    return S_OK;
}

HRESULT CFlexGrid::get_Col(LONG* value)
{
    if (!value)
        return E_POINTER;
    *value = m_col;
    return S_OK;
}

HRESULT CFlexGrid::put_Col(LONG value)
{
    if (!ValidCol(value))
        return E_INVALIDARG;
    m_col = m_colSel = value;
    Changed();
    return S_OK;
}

HRESULT CFlexGrid::get_RowSel(LONG* value)
{
    if (!value)
        return E_POINTER;
    *value = m_rowSel;
    return S_OK;
}

// Moves only the far end of the selection. It may lie above the current row, as Paint orders the
// two ends itself.
HRESULT CFlexGrid::put_RowSel(LONG value)
{
    if (!ValidRow(value))
        return E_INVALIDARG;
    m_rowSel = value;
    Changed();
    return S_OK;
}

HRESULT CFlexGrid::get_ColSel(LONG* value)
{
    if (!value)
        return E_POINTER;
    *value = m_colSel;
    return S_OK;
}

HRESULT CFlexGrid::put_ColSel(LONG value)
{
    if (!ValidCol(value))
        return E_INVALIDARG;
    m_colSel = value;
    Changed();
    return S_OK;
}

HRESULT CFlexGrid::get_TopRow(LONG* value)
{
    if (!value)
        return E_POINTER;
    *value = m_topRow;
    return S_OK;
}

// A value among the fixed rows is refused, but one too far down is accepted and reduced, so
// get_TopRow may return less than was set.
HRESULT CFlexGrid::put_TopRow(LONG value)
{
    if (value < m_fixedRows || value >= m_rows)
        return E_INVALIDARG;
    // No further down than the window shows the last row at its bottom.
    m_topRow = std::max(m_fixedRows, std::min(value, LastTopRow()));
    UpdateScrollBar();
    Changed();
    return S_OK;
}

// Text is the text of the current cell, so its meaning moves with Row and Col.
HRESULT CFlexGrid::get_Text(BSTR* value)
{
    return get_TextMatrix(m_row, m_col, value);
}

HRESULT CFlexGrid::put_Text(BSTR value)
{
    return put_TextMatrix(m_row, m_col, value);
}

HRESULT CFlexGrid::get_TextMatrix(LONG row, LONG col, BSTR* value)
{
    if (!ValidRow(row) || !ValidCol(col))
        return E_INVALIDARG;
    return GiveText(At(row, col).text, value);
}

HRESULT CFlexGrid::put_TextMatrix(LONG row, LONG col, BSTR value)
{
    if (!ValidRow(row) || !ValidCol(col))
        return E_INVALIDARG;
    At(row, col).text = TextOf(value);
    Changed();
    return S_OK;
}

// The column is checked before the pointer: with both wrong the caller gets E_INVALIDARG.
// get_RowHeight keeps the same order.
HRESULT CFlexGrid::get_ColWidth(LONG col, LONG* twips)
{
    if (!ValidCol(col))
        return E_INVALIDARG;
    if (!twips)
        return E_POINTER;
    *twips = m_colWidths[static_cast<std::size_t>(col)] * kTwipsPerPixel;
    return S_OK;
}

// Zero is allowed and hides the column: Paint skips it and CellAtPoint cannot hit it. The scroll
// bar needs no update, as it counts rows only.
HRESULT CFlexGrid::put_ColWidth(LONG col, LONG twips)
{
    if (!ValidCol(col) || twips < 0 || twips > kMaxSize)
        return E_INVALIDARG;
    m_colWidths[static_cast<std::size_t>(col)] = ToPixels(twips);
    Changed();
    return S_OK;
}

HRESULT CFlexGrid::get_RowHeight(LONG row, LONG* twips)
{
    if (!ValidRow(row))
        return E_INVALIDARG;
    if (!twips)
        return E_POINTER;
    *twips = m_rowHeights[static_cast<std::size_t>(row)] * kTwipsPerPixel;
    return S_OK;
}

HRESULT CFlexGrid::put_RowHeight(LONG row, LONG twips)
{
    if (!ValidRow(row) || twips < 0 || twips > kMaxSize)
        return E_INVALIDARG;
    m_rowHeights[static_cast<std::size_t>(row)] = ToPixels(twips);
    // The scroll bar's page counts the rows that fit, so it depends on each height.
    UpdateScrollBar();
    Changed();
    return S_OK;
}

// A negative stored alignment means that none was set. The answer is then the default that Paint
// applies too: 4 (centred) for fixed cells, 9 (general) for the others. Keep the two places alike.
HRESULT CFlexGrid::get_CellAlignment(SHORT* value)
{
    if (!value)
        return E_POINTER;
    const SHORT alignment = At(m_row, m_col).alignment;
    *value = alignment >= 0 ? alignment : (m_row < m_fixedRows || m_col < m_fixedCols ? SHORT{4} : SHORT{9});
    return S_OK;
}

HRESULT CFlexGrid::put_CellAlignment(SHORT value)
{
    if (value < 0 || value > 9)
        return E_INVALIDARG;
    At(m_row, m_col).alignment = value;
    Changed();
    return S_OK;
}

// Sums the widths to the left of the column. The grid does not scroll sideways, so this is the x
// in the client area.
int CFlexGrid::ColumnX(LONG col) const
{
    int x = 0;
    for (LONG c = 0; c < col; ++c)
        x += m_colWidths[static_cast<std::size_t>(c)];
    return x;
}

// Fixed rows stack from the top, and the scrolling ones follow from m_topRow on. With one fixed
// row, top row 5 and heights of 18, row 7 lies at 18 + 18 + 18 = 54. A row scrolled out above gets
// the y of the top row, so Paint and CellAtPoint skip such rows before they ask.
int CFlexGrid::RowY(LONG row) const
{
    int y = 0;
    for (LONG r = 0; r < m_fixedRows && r < row; ++r)
        y += m_rowHeights[static_cast<std::size_t>(r)];
    if (row < m_fixedRows)
        return y;
    for (LONG r = m_topRow; r < row; ++r)
        y += m_rowHeights[static_cast<std::size_t>(r)];
    return y;
}

// Is 0 while there is no window.
int CFlexGrid::ClientHeight() const
{
    RECT client{};
    if (Window())
        GetClientRect(Window(), &client);
    return client.bottom;
}

// Finds the highest top row that still shows the last row whole, by filling the space below the
// fixed rows from the bottom up. With a height of 100, one fixed row, 10 rows and heights of 18,
// 82 pixels are left: rows 9 to 6 take 72, row 5 no longer fits, and the answer is 6. If not even
// the last row fits, it is the answer itself, which is also so before the window exists with the
// default heights.
LONG CFlexGrid::LastTopRow() const
{
    int height = ClientHeight();
    for (LONG r = 0; r < m_fixedRows && r < m_rows; ++r)
        height -= m_rowHeights[static_cast<std::size_t>(r)];
    LONG top = m_rows - 1;
    height -= m_rowHeights[static_cast<std::size_t>(top)];
    while (top - 1 >= m_fixedRows && height >= m_rowHeights[static_cast<std::size_t>(top - 1)]) {
        --top;
        height -= m_rowHeights[static_cast<std::size_t>(top)];
    }
    return top;
}

// Fixed rows count as visible without a look at the window's height. A scrolling row that is cut
// off at the bottom does not.
bool CFlexGrid::FullyVisible(LONG row) const
{
    if (row < m_fixedRows)
        return true;
    if (row < m_topRow)
        return false;
    return RowY(row) + m_rowHeights[static_cast<std::size_t>(row)] <= ClientHeight();
}

HRESULT CFlexGrid::get_RowIsVisible(LONG row, VARIANT_BOOL* value)
{
    if (!ValidRow(row))
        return E_INVALIDARG;
    if (!value)
        return E_POINTER;
    *value = ToVariantBool(FullyVisible(row));
    return S_OK;
}

// The current cell's place counted from the window's outer corner (its sunken edge included) and
// one pixel in, so that a child of the host at (CellLeft - 3, CellTop - 3) in pixels lies exactly
// over the cell.
HRESULT CFlexGrid::get_CellLeft(LONG* value)
{
    if (!value)
        return E_POINTER;
    *value = (kEdge + ColumnX(m_col) + 1) * kTwipsPerPixel;
    return S_OK;
}

// With default sizes, the first row below one fixed row gives (2 + 18 + 1) * 15 = 315 twips.
HRESULT CFlexGrid::get_CellTop(LONG* value)
{
    if (!value)
        return E_POINTER;
    *value = (kEdge + RowY(m_row) + 1) * kTwipsPerPixel;
    return S_OK;
}

HRESULT CFlexGrid::get_CellWidth(LONG* value)
{
    if (!value)
        return E_POINTER;
    *value = m_colWidths[static_cast<std::size_t>(m_col)] * kTwipsPerPixel;
    return S_OK;
}

HRESULT CFlexGrid::get_CellHeight(LONG* value)
{
    if (!value)
        return E_POINTER;
    *value = m_rowHeights[static_cast<std::size_t>(m_row)] * kTwipsPerPixel;
    return S_OK;
}

HRESULT CFlexGrid::get_hWnd(HWND* value)
{
    return WindowOf(value);
}

HRESULT CFlexGrid::get_Enabled(VARIANT_BOOL* value)
{
    if (!value)
        return E_POINTER;
    *value = ToVariantBool(m_enabled);
    return S_OK;
}

// Before the window exists only the flag is kept; WindowCreated applies it later.
HRESULT CFlexGrid::put_Enabled(VARIANT_BOOL value)
{
    m_enabled = value != VARIANT_FALSE;
    if (Window())
        EnableWindow(Window(), m_enabled ? TRUE : FALSE);
    Changed();
    return S_OK;
}

HRESULT CFlexGrid::get_SelectionStyle(LONG* value)
{
    if (!value)
        return E_POINTER;
    *value = m_selectionStyle;
    return S_OK;
}

HRESULT CFlexGrid::put_SelectionStyle(LONG value)
{
    if (value < 0 || value > 2)
        return E_INVALIDARG;
    m_selectionStyle = value;
    Changed();
    return S_OK;
}

HRESULT CFlexGrid::get_WordWrap(VARIANT_BOOL* value)
{
    if (!value)
        return E_POINTER;
    *value = ToVariantBool(m_wordWrap);
    return S_OK;
}

HRESULT CFlexGrid::put_WordWrap(VARIANT_BOOL value)
{
    m_wordWrap = value != VARIANT_FALSE;
    Changed();
    return S_OK;
}

// The client edge is the sunken border that kEdge accounts for in CellLeft and CellTop, so the two
// must change together. The tab stop lets the keyboard reach the grid in a dialog.
HRESULT CFlexGrid::CreateComponentWindow(HWND host, HWND* window)
{
    return CreateWindowIn(host, window, WS_TABSTOP, WS_EX_CLIENTEDGE);
}

HRESULT CFlexGrid::GetClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = CLSID_MSFlexGrid;
    return S_OK;
}

// The setters check each value against the present state. Rows and Cols are listed ahead of
// FixedRows and FixedCols, because a fixed count has to be below the total.
HRESULT CFlexGrid::Load(IPropertyBag* bag, IErrorLog*)
{
    const BagProperty properties[] = {
        {L"Rows", VT_I4, [this](const VARIANT& v) { return put_Rows(v.lVal); }},
        {L"Cols", VT_I4, [this](const VARIANT& v) { return put_Cols(v.lVal); }},
        {L"FixedRows", VT_I4, [this](const VARIANT& v) { return put_FixedRows(v.lVal); }},
        {L"FixedCols", VT_I4, [this](const VARIANT& v) { return put_FixedCols(v.lVal); }},
        {L"SelectionStyle", VT_I4, [this](const VARIANT& v) { return put_SelectionStyle(v.lVal); }},
        {L"WordWrap", VT_BOOL, [this](const VARIANT& v) { return put_WordWrap(v.boolVal); }},
        {L"Enabled", VT_BOOL, [this](const VARIANT& v) { return put_Enabled(v.boolVal); }},
    };
    return LoadBag(bag, properties);
}

HRESULT CFlexGrid::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    return m_events.FindConnectionPoint(iid, point);
}

// Names the same event interface that the constructor registers and Fire uses. Other kinds of GUID
// are refused.
HRESULT CFlexGrid::GetGUID(DWORD kind, GUID* guid)
{
    if (!guid)
        return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID)
        return E_INVALIDARG;
    *guid = DIID_DMSFlexGridEvents;
    return S_OK;
}

void CFlexGrid::Fire(DISPID dispid, const std::vector<CComVariant>& arguments)
{
    // A sink may release the last reference to the grid while its event runs.
    CComPtr<IMSFlexGrid> self(this);
    m_events.Fire(DIID_DMSFlexGridEvents, dispid, arguments);
}

// GetKeyState is negative while the key is down. Shift gives 1 and Ctrl 2, so both together give
// 3.
SHORT CFlexGrid::ShiftState() const
{
    SHORT state = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        state |= 1;
    if (GetKeyState(VK_CONTROL) < 0)
        state |= 2;
    return state;
}

// Brings the scroll bar in line with the counts, the heights, the top row and the window's size;
// whoever changes one of these calls it afterwards. Only whole rows count for the page: with 100
// pixels, one fixed row and heights of 18, the remaining 82 pixels make a page of 4.
void CFlexGrid::UpdateScrollBar()
{
    if (!Window())
        return;
    // The page: the rows that fit below the fixed ones from the top row on.
    int height = ClientHeight();
    for (LONG r = 0; r < m_fixedRows; ++r)
        height -= m_rowHeights[static_cast<std::size_t>(r)];
    int page = 0;
    for (LONG r = m_topRow; r < m_rows && height >= m_rowHeights[static_cast<std::size_t>(r)]; ++r, ++page)
        height -= m_rowHeights[static_cast<std::size_t>(r)];
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = m_fixedRows;
    info.nMax = m_rows - 1;
    // A page of at least 1 keeps paging moving even when no row fits whole.
    info.nPage = static_cast<UINT>(std::max(1, page));
    info.nPos = m_topRow;
    SetScrollInfo(Window(), SB_VERT, &info, TRUE);
}

// Finds the cell under a client point, fixed cells included. Both outputs are written in either
// case, with -1 for a direction in which nothing was hit, so use them only after true. Cells of no
// width or height are never found.
bool CFlexGrid::CellAtPoint(POINT client, LONG& row, LONG& col) const
{
    int x = 0;
    col = -1;
    for (LONG c = 0; c < m_cols; ++c) {
        const int w = m_colWidths[static_cast<std::size_t>(c)];
        if (client.x >= x && client.x < x + w) {
            col = c;
            break;
        }
        x += w;
    }
    row = -1;
    for (LONG r = 0; r < m_rows; ++r) {
        // Rows scrolled out above share the top row's y in RowY and would be hit in its place.
        if (r >= m_fixedRows && r < m_topRow)
            continue;
        const int y = RowY(r);
        if (client.y >= y && client.y < y + m_rowHeights[static_cast<std::size_t>(r)]) {
            row = r;
            break;
        }
    }
    return row >= 0 && col >= 0;
}

// Applies what was set before there was a window: the disabled state, and the scroll bar that
// UpdateScrollBar had skipped until now.
void CFlexGrid::WindowCreated()
{
    if (!m_enabled)
        EnableWindow(Window(), FALSE);
    UpdateScrollBar();
}

bool CFlexGrid::Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (message) {
    // A new height changes how many rows fit. The result is false, as for messages the grid does
    // not know, so the message is not taken as answered here.
    case WM_SIZE:
        UpdateScrollBar();
        Changed();
        return false;
    case WM_GETDLGCODE:
        // Asks a dialog to leave arrow keys and characters to the grid. Tab is not asked for, so
        // it still moves the focus on.
        result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The frame around the current cell is solid with the focus and dotted without it.
        Changed();
        result = 0;
        return true;
    case WM_LBUTTONDOWN: {
        SetFocus(Window());
        // Set for a press anywhere in the window, so a click on a fixed cell or on empty ground
        // fires Click too; only a press on a scrolling cell moves the selection.
        m_pressed = true;
        LONG row = 0, col = 0;
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (CellAtPoint(at, row, col) && row >= m_fixedRows && col >= m_fixedCols) {
            m_row = m_rowSel = row;
            m_col = m_colSel = col;
            Changed();
        }
        result = 0;
        return true;
    }
    case WM_LBUTTONUP: {
        // The state first: a sink may do anything while its event runs.
        const bool click = m_pressed && !m_doubleClicked;
        m_pressed = false;
        m_doubleClicked = false;
        result = 0;
        if (click)
            Fire(DISPID_CLICK, {});
        return true;
    }
    // A double click arrives as down, up, double click, up. The first up fires Click;
    // m_doubleClicked keeps the last one from firing a second.
    case WM_LBUTTONDBLCLK:
        m_pressed = true;
        m_doubleClicked = true;
        Fire(DISPID_DBLCLICK, {});
        result = 0;
        return true;
    case WM_KEYDOWN:
    case WM_KEYUP: {
        // The key goes out by reference, as a pointer to this local, so it is valid only until
        // this case ends. The grid itself does not move the current cell on keys.
        SHORT key = static_cast<SHORT>(wParam);
        VARIANT reference;
        VariantInit(&reference);
        reference.vt = VT_BYREF | VT_I2;
        reference.piVal = &key;
        Fire(message == WM_KEYDOWN ? DISPID_KEYDOWN : DISPID_KEYUP,
             {CComVariant(reference), CComVariant(ShiftState())});
        result = 0;
        return true;
    }
    case WM_CHAR: {
        SHORT character = static_cast<SHORT>(wParam);
        VARIANT reference;
        VariantInit(&reference);
        reference.vt = VT_BYREF | VT_I2;
        reference.piVal = &character;
        Fire(DISPID_KEYPRESS, {CComVariant(reference)});
        result = 0;
        return true;
    }
    case WM_VSCROLL: {
        LONG top = m_topRow;
        SCROLLINFO info;
        info.fMask = SIF_ALL;
        GetScrollInfo(Window(), SB_VERT, &info);
        switch (LOWORD(static_cast<DWORD>(wParam))) {
        case SB_LINEUP:
            --top;
            break;
        case SB_LINEDOWN:
            ++top;
            break;
        case SB_PAGEUP:
            top -= static_cast<LONG>(info.nPage);
            break;
        case SB_PAGEDOWN:
            top += static_cast<LONG>(info.nPage);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            // The full position comes from the scroll info because the message carries only 16
            // bits of it, while kMaxRows allows 100000 rows.
            top = info.nTrackPos;
            break;
        case SB_TOP:
            top = m_fixedRows;
            break;
        case SB_BOTTOM:
            top = m_rows - 1;
            break;
        default:
            break;
        }
        // With 10 rows and a page of 4 the last position is 6. The page was counted from the
        // present top row, so with uneven heights this is a first limit; put_TopRow applies the
        // exact one and updates the scroll bar.
        const LONG last = std::max(m_fixedRows, m_rows - static_cast<LONG>(info.nPage));
        top = std::clamp(top, m_fixedRows, last);
        if (top != m_topRow && top < m_rows)
            put_TopRow(top);
        result = 0;
        return true;
    }
    default:
        return false;
    }
}

void CFlexGrid::Paint(HDC dc, const RECT& client)
{
    const bool focused = GetFocus() == Window();
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF text = GetSysColor(m_enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    const COLORREF lines = RGB(192, 192, 192);
    const COLORREF fixedLines = GetSysColor(COLOR_BTNSHADOW);
    // The selection may run in either direction from the current cell, so its ends are put in
    // order first.
    const LONG rowLo = std::min(m_row, m_rowSel), rowHi = std::max(m_row, m_rowSel);
    const LONG colLo = std::min(m_col, m_colSel), colHi = std::max(m_col, m_colSel);
    HFONT font = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    platform::ui::DrawWithCairo(dc, [&](cairo_t* cr) {
        // Fills and lines lie on whole pixels; without smoothing, the lines of one pixel stay
        // sharp.
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        SetSource(cr, window);
        cairo_rectangle(cr, client.left, client.top, client.right - client.left, client.bottom - client.top);
        cairo_fill(cr);
        RECT current{};
        for (LONG r = 0; r < m_rows; ++r) {
            if (r >= m_fixedRows && r < m_topRow)
                continue;
            const int y = RowY(r);
            // Rows drawn follow each other downwards, so none after this one can be visible.
            if (y >= client.bottom)
                break;
            const int h = m_rowHeights[static_cast<std::size_t>(r)];
            for (LONG c = 0; c < m_cols; ++c) {
                const int x = ColumnX(c);
                const int w = m_colWidths[static_cast<std::size_t>(c)];
                if (x >= client.right || w <= 0 || h <= 0)
                    continue;
                const bool fixed = r < m_fixedRows || c < m_fixedCols;
                // Style 0 shows no selection, 1 the highlight, and 2 the highlight with the frame
                // drawn at the end. Fixed cells are not highlighted.
                const bool selected =
                    !fixed && m_selectionStyle > 0 && r >= rowLo && r <= rowHi && c >= colLo && c <= colHi;
                SetSource(cr, fixed ? face : selected ? GetSysColor(COLOR_HIGHLIGHT) : window);
                cairo_rectangle(cr, x, y, w, h);
                cairo_fill(cr);
                // The grid lines: right and bottom of the cell.
                SetSource(cr, fixed ? fixedLines : lines);
                cairo_rectangle(cr, x + w - 1, y, 1, h);
                cairo_rectangle(cr, x, y + h - 1, w, 1);
                cairo_fill(cr);
                const Cell& cell = m_cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
                if (!cell.text.empty()) {
                    SHORT alignment = cell.alignment >= 0 ? cell.alignment : (fixed ? SHORT{4} : SHORT{9});
                    int horizontal = alignment / 3; // 0 left, 1 centre, 2 right
                    int vertical = alignment % 3;   // 0 top, 1 centre, 2 bottom
                    // General alignment lies outside the grid of three by three (9 / 3 would be
                    // 3), so it is settled by the content: numbers right, other text left, both
                    // centred vertically.
                    if (alignment == 9) {
                        horizontal = IsNumber(cell.text) ? 2 : 0;
                        vertical = 1;
                    }
                    const SIZE extent = platform::ui::FontTextExtent(font, cell.text);
                    // The width without the grid line and two pixels of space on each side. A cell
                    // of 64 leaves 59, and a text of 20 set to the right starts at x + 41 and ends
                    // at x + 61, two pixels before the line.
                    const int inner = w - 1 - 4;
                    const double tx = horizontal == 0   ? x + 2
                                      : horizontal == 1 ? x + (w - 1 - extent.cx) / 2
                                                        : x + 2 + inner - extent.cx;
                    const double ty = vertical == 0   ? y + 1
                                      : vertical == 1 ? y + (h - 1 - extent.cy) / 2
                                                      : y + h - 2 - extent.cy;
                    // A clip can only shrink within one saved state, so each cell needs its own
                    // save and restore. It keeps long text off the grid lines and the neighbours.
                    cairo_save(cr);
                    cairo_rectangle(cr, x, y, w - 1, h - 1);
                    cairo_clip(cr);
                    SetSource(cr, selected && m_enabled ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
                    // Wrapped text starts at the top left whatever the alignment; tx and ty serve
                    // only text on one line.
                    if (m_wordWrap && extent.cx > inner) {
                        // Words onto more lines at spaces.
                        std::vector<std::wstring> rows{L""};
                        std::wstring word;
                        auto place = [&](const std::wstring& w2) {
                            // A word joins the line while the result fits. A single word wider
                            // than the cell gets its own line and is cut off by the clip.
                            const std::wstring joined = rows.back().empty() ? w2 : rows.back() + L" " + w2;
                            if (!rows.back().empty() && platform::ui::FontTextExtent(font, joined).cx > inner)
                                rows.push_back(w2);
                            else
                                rows.back() = joined;
                        };
                        // The added space flushes the last word. Runs of spaces produce no empty
                        // words, so they shrink to one.
                        for (wchar_t ch : cell.text + L" ") {
                            if (ch == L' ') {
                                if (!word.empty())
                                    place(word);
                                word.clear();
                            } else {
                                word += ch;
                            }
                        }
                        for (std::size_t i = 0; i < rows.size(); ++i)
                            platform::ui::DrawFontText(cr, font, x + 2, y + 1 + static_cast<double>(i) * extent.cy,
                                                       rows[i]);
                    } else {
                        platform::ui::DrawFontText(cr, font, tx, ty, cell.text);
                    }
                    cairo_restore(cr);
                }
                // Remembers the cell without its grid lines. If the current cell is scrolled out
                // or has no size, the rectangle stays empty and no frame is drawn. The frame waits
                // until after the loops so that later cells do not paint over it.
                if (r == m_row && c == m_col)
                    current = RECT{x, y, x + w - 1, y + h - 1};
            }
        }
        // The frame around the current cell (style 2), dotted while the grid has no focus.
        if (m_selectionStyle == 2 && current.right > current.left) {
            SetSource(cr, GetSysColor(COLOR_WINDOWTEXT));
            cairo_set_line_width(cr, 2);
            if (!focused) {
                const double dash[] = {2.0, 2.0};
                cairo_set_dash(cr, dash, 2, 0);
            }
            // The line is two pixels wide and centred on its path, so a path one pixel inside
            // keeps it within the cell: for a cell from 64 to 127 the path runs from 65 to 126.
            cairo_rectangle(cr, current.left + 1, current.top + 1, current.right - current.left - 2,
                            current.bottom - current.top - 2);
            cairo_stroke(cr);
        }
    });
}
