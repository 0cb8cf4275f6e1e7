/*
 * Runs the view that edits a linearisation table: a grid of X and Y texts, a plot, two parameter
 * fields and buttons. The grid's cells hold the working copy; checks, plot, transfer and export
 * read them back as text. ReadTableFromDevice requests a read, the values arrive one by one in
 * OnParameterValue, and OnTableDataLoaded ends the read and enables the controls. OnTransfer sends
 * the cells and keeps m_bTransferPending set until OnTableDataStored starts a new read. m_mode,
 * m_bWriteAllowed, m_bTableValid and m_bTransferPending together decide what the user can press.
 */
#include "uiviews/LinTableDlg.h"

#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/StringUtilities.h"
#include "platform/com/ComError.h"
#include "platform/com/DispatchDriver.h"
#include "platform/controls/ButtonControl.h"
#include "platform/controls/FileDialogs.h"
#include "platform/controls/StaticControl.h"
#include "platform/controls/ToolTips.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Gdi.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Hooks.h"
#include "platform/xml/XmlDom.h"
#include "uiframework/editmodel/ParameterDescriptionFactory.h"
#include "uiframework/shell/IconTable.h"
#include "uiframework/shell/MessageHooks.h"
#include "uiframework/shell/UIHelpers.h"
#include "uiviews/ExportFile.h"
#include "uiviews/LinTableCsvFile.h"

#include <algorithm>

namespace {

// Control ids of the dialog template; GetDlgItem finds the controls by these numbers, so both must
// change together.
enum ItemId {
    kImportButton = 203,
    kExportButton = 204,
    kDeleteButton = 205,
    kTransferButton = 206,
    kDescriptionLabel = 207,
    kPointsLabel = 208,
    kTableLabel = 209,
    kDescriptionEdit = 211,
    kPointsEdit = 212,
    kGrid = 213,
    kPlotPlaceholder = 214,
    kButtonsGroup = 215,
    kRefreshButton = 218,
    kCellEditor = 237,
    kDescriptionIcon = 239,
    kPointsIcon = 240,
    kTableIcon = 241,
};

// Ids for GetIconById, shown beside the table: the table fails its check, it was changed here, or
// it has no local change to show.
constexpr int kIconInvalid = 30;
constexpr int kIconChanged = 31;
constexpr int kIconNeutral = 34;
// Row height, index column width and scroll bar room are pixels; the grid takes twips, so they
// pass through PixelsToTwips.
constexpr LONG kRowHeight = 20;
constexpr LONG kIndexColumnWidth = 100;
constexpr LONG kScrollBarRoom = 17;
// Counted with the header row: 17 points make 18 rows, and from there on the columns leave room
// for the scroll bar.
constexpr LONG kScrollBarFromRows = 18;
constexpr SHORT kAlignCentre = 4;
constexpr SHORT kAlignRight = 7;
// The longest display time a tooltip takes: the value is a signed 16-bit count of milliseconds, so
// about 32.8 s.
constexpr LPARAM kAutoPopDelay = 32767;
constexpr wchar_t kMessageTitle[] = L"ZELK PELTO DTM";
constexpr UINT_PTR kStatusTimerId = 11;
// In dialog units: the margin right of the plot (the template's left margin), and the plot's least
// width, below which the view scrolls.
constexpr int kRightMargin = 7;
constexpr int kPlotLeastWidth = 200;
constexpr UINT kStatusMessageTime = 5000;

using dom_calls::Check;

// A decimal number of the cells: what CConversions reads, and nothing but the number.
double ParseCell(const _bstr_t& text)
{
    // An empty _bstr_t can hand out a null pointer, so an empty cell is passed on as an empty
    // string instead.
    return CConversions::to_double(text.length() ? text.c_str() : L"");
}

} // namespace

// Takes over the edit model it is given; without one it makes its own from the same context, so
// m_pEditModel is set either way.
CLinTableDlg::CLinTableDlg(const BuiltInContext& context, std::unique_ptr<ILinTableEditModel> editModel)
    : m_spParameterAccess(context.access), m_pDescriptorFactory(context.descriptions),
      m_pController(context.controller),
      m_pEditModel(editModel ? std::move(editModel) : std::make_unique<CLinTableEditModel>(context)),
      m_descriptionEdit(context.access, context.uiKind, this), m_pointsEdit(context.access, context.uiKind, this),
      m_uiKind(context.uiKind), m_cellEditor(this)
{
    SetTextResource(context.texts);
    Base::SetController(context.controller);
    SetViewId(static_cast<int>(kLinTableViewId));
}

CLinTableDlg::~CLinTableDlg()
{
    // The window goes first, while the members still exist: destroying it runs OnDestroy, which
    // detaches the subclassed edits and the tooltip that are members of this object.
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
    m_plot.Release();
    m_spGrid.Release();
}

// --- ids and cells ---

ULONG CLinTableDlg::GetXParameterId(int index)
{
    // The index counts from 0, and 0 as the result means that the index has no parameter. Index 4
    // gives kLinTableFirstX + 4; index 32 gives 0.
    return index >= 0 && index < kLinTableMaxRows ? kLinTableFirstX + static_cast<ULONG>(index) : 0;
}

ULONG CLinTableDlg::GetYParameterId(int index)
{
    return index >= 0 && index < kLinTableMaxRows ? kLinTableFirstY + static_cast<ULONG>(index) : 0;
}

// The reverse of GetXParameterId and GetYParameterId, one row lower because row 0 holds the
// headers: kLinTableFirstY + 4 gives row 5, column 2. For other ids row and column stay untouched,
// so the caller must preset them to a value it can recognise.
void CLinTableDlg::GetCellOfParameter(ULONG id, LONG& row, LONG& column)
{
    if (id >= kLinTableFirstX && id < kLinTableFirstX + kLinTableMaxRows) {
        row = static_cast<LONG>(id - kLinTableFirstX) + 1;
        column = 1;
    } else if (id >= kLinTableFirstY && id < kLinTableFirstY + kLinTableMaxRows) {
        row = static_cast<LONG>(id - kLinTableFirstY) + 1;
        column = 2;
    }
}

// --- window ---

bool CLinTableDlg::CreateViewWindow(HWND parent)
{
    return Create(parent) != nullptr;
}

// Sets up the controls in the order they depend on each other: the tooltip before the two fields
// that are handed its window, the grid before the plot, and Layout once the plot can exist. A
// failure with the descriptors, the grid or the plot is logged and the dialog still opens. No
// value is requested here; Activate does that.
LRESULT CLinTableDlg::OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    Base::OnInitDialog(message, wParam, lParam, handled);
    m_bWriteAllowed = ReadWriteAllowed();

    m_hToolTip.m_hWnd = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_BALLOON, CW_USEDEFAULT, CW_USEDEFAULT,
                                          CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr, nullptr, nullptr);
    if (m_hToolTip.m_hWnd) {
        m_hToolTip.SendMessage(TTM_SETDELAYTIME, TTDT_AUTOPOP, kAutoPopDelay);
        m_hToolTip.SendMessage(TTM_ACTIVATE, TRUE, 0);
    }
    m_descriptionEdit.SubclassWindow(GetDlgItem(kDescriptionEdit));
    m_descriptionEdit.SetStatusWindows(GetDlgItem(kDescriptionIcon), m_hToolTip.m_hWnd);
    m_pointsEdit.SubclassWindow(GetDlgItem(kPointsEdit));
    m_pointsEdit.SetStatusWindows(GetDlgItem(kPointsIcon), m_hToolTip.m_hWnd);

    // These stay null when the factory is missing or a lookup throws; the fields are then
    // initialised without a description.
    IParameterDescription* description = nullptr;
    IParameterDescription* points = nullptr;
    try {
        if (m_pDescriptorFactory) {
            description = m_pDescriptorFactory->GetParameterDescription(m_uiKind, kLinTableDescription);
            points = m_pDescriptorFactory->GetParameterDescription(m_uiKind, kLinTablePointsToUse);
        }
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(L"CLinTableDlg::OnInitDialog"), L"descriptors of 303 and 304");
    }
    m_descriptionEdit.Initialize(m_pController, description, kLinTableDescription, L"EAscii", L"");
    m_pointsEdit.Initialize(m_pController, points, kLinTablePointsToUse, L"EUInt8", L"");

    // The size the template gave the window becomes the scroll extent. This must precede Layout,
    // which later changes the width but takes the height from this extent.
    RECT window{};
    GetWindowRect(&window);
    SetScrollSize(SIZE{window.right - window.left, window.bottom - window.top});

    ApplyTexts();
    // InitGrid throws when the control cannot be reached, and then the plot is not created either;
    // Layout returns early without a plot host.
    try {
        InitGrid();
        m_plot.Create(m_hWnd, GetDlgItem(kPlotPlaceholder));
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(L"CLinTableDlg::OnInitDialog"), L"grid and plot");
    }
    Layout();
    m_cellEditor.SubclassWindow(GetDlgItem(kCellEditor));
    // There is nothing to edit or send before the first read, so the controls start disabled.
    DisableAll();
    return 0;
}

// WM_DESTROY reaches the dialog before its child windows are destroyed, so the edits can still be
// given back their own window procedures. TRUE forces that even when another subclass lies on top.
LRESULT CLinTableDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_descriptionEdit.m_hWnd)
        m_descriptionEdit.UnsubclassWindow(TRUE);
    if (m_pointsEdit.m_hWnd)
        m_pointsEdit.UnsubclassWindow(TRUE);
    if (m_cellEditor.m_hWnd)
        m_cellEditor.UnsubclassWindow(TRUE);
    // The registration refers to m_hToolTip, so it ends before that window does. Deactivate may
    // already have ended it.
    UnregisterMouseForwarding(&m_hToolTip);
    if (m_hToolTip.m_hWnd && ::IsWindow(m_hToolTip.m_hWnd))
        m_hToolTip.DestroyWindow();
    m_hToolTip.m_hWnd = nullptr;
    return 0;
}

// Without a window there are no controls to label, so the call does nothing; controls that the
// template lacks are skipped.
void CLinTableDlg::ApplyTexts()
{
    if (!m_hWnd)
        return;
    const std::pair<int, const wchar_t*> texts[] = {
        {kDescriptionLabel, L"LIN_TAB_STATIC_DESC_LABEL"},   {kPointsLabel, L"LIN_TAB_STATIC_NUMPOINTS_LABEL"},
        {kTableLabel, L"LIN_TAB_STATIC_LINTAB_LABEL"},       {kImportButton, L"LIN_TAB_BUTTON_IMPORT_LABEL"},
        {kExportButton, L"LIN_TAB_BUTTON_EXPORT_LABEL"},     {kDeleteButton, L"LIN_TAB_BUTTON_DELETE_LABEL"},
        {kTransferButton, L"LIN_TAB_BUTTON_TRANSFER_LABEL"}, {kRefreshButton, L"LIN_TAB_BUTTON_REFRESH"},
        {kButtonsGroup, L"LIN_TAB_GROUP_BUTTONS"},
    };
    for (const auto& [id, key] : texts)
        if (HWND item = GetDlgItem(id))
            ::SetWindowTextW(item, Text(key).c_str());
}

// Falls back to the key itself when there is no text resource or the lookup throws, so a missing
// text appears as its key and does not stop the caller.
_bstr_t CLinTableDlg::Text(const wchar_t* key)
{
    ITextResource* texts = GetTextResource();
    if (!texts)
        return _bstr_t(key);
    try {
        return texts->GetText(_bstr_t(key));
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(L"CLinTableDlg::Text"), _bstr_t(key));
        return _bstr_t(key);
    }
}

// --- grid ---

namespace {

// The desktop's pixels per inch, read once; 0 when it cannot be read.
int LogicalPixelsPerInch()
{
    // The static is filled on the first call; a DPI change while the process runs is not followed,
    // and both conversions below keep working with the same value.
    static const int perInch = [] {
        HDC screen = ::GetDC(nullptr);
        const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 0;
        if (screen)
            ::ReleaseDC(nullptr, screen);
        return dpi;
    }();
    return perInch;
}

} // namespace

// A twip is 1/1440 inch: at 96 pixels per inch, 20 pixels become 20 * 1440 / 96 = 300 twips.
// Multiplying before dividing keeps the integer result from losing the fraction early. With an
// unknown resolution the number passes unchanged.
LONG CLinTableDlg::PixelsToTwips(LONG pixels)
{
    const int perInch = LogicalPixelsPerInch();
    return perInch > 0 ? pixels * 1440 / perInch : pixels;
}

// The way back, for the cell position that the grid reports: 300 twips at 96 pixels per inch are
// 20 pixels.
LONG CLinTableDlg::TwipsToPixels(LONG twips)
{
    const int perInch = LogicalPixelsPerInch();
    return perInch > 0 ? twips * perInch / 1440 : twips;
}

// The count includes the header row, so n points give n + 1 and the last data row is the result
// minus 1. Throws a _com_error without a grid.
LONG CLinTableDlg::GridRows()
{
    LONG rows = 0;
    if (!m_spGrid)
        _com_issue_error(E_POINTER);
    Check(m_spGrid->get_Rows(&rows));
    return rows;
}

_bstr_t CLinTableDlg::CellText(LONG row, LONG column)
{
    if (!m_spGrid)
        _com_issue_error(E_POINTER);
    BSTR text = nullptr;
    const HRESULT hr = m_spGrid->get_TextMatrix(row, column, &text);
    // Takes ownership of the BSTR without copying it, and does so before Check, so that the string
    // is freed even when Check throws.
    _bstr_t result(text, false);
    Check(hr);
    return result;
}

// Unlike CellText this does nothing without a grid, and a failure of the grid is not reported.
void CLinTableDlg::SetCellText(LONG row, LONG column, const _bstr_t& text)
{
    if (m_spGrid)
        m_spGrid->put_TextMatrix(row, column, text.GetBSTR());
}

// Connects to the grid control hosted in the dialog and gives it its full size of 32 data rows;
// OnNumberOfPoints later cuts it to the real count. Throws when the control is not there, which
// OnInitDialog logs.
void CLinTableDlg::InitGrid()
{
    HWND host = GetDlgItem(kGrid);
    m_spGrid.Release();
    if (host)
        ATL::CAxWindow(host).QueryControl(&m_spGrid);
    if (!m_spGrid)
        _com_issue_error(E_NOINTERFACE);
    // The control's own window is preferred over its host, because the cell editor becomes its
    // child and is placed in its coordinates; the host serves when the control names no window.
    m_hGridWnd = host;
    HWND own = nullptr;
    if (SUCCEEDED(m_spGrid->get_hWnd(&own)) && own)
        m_hGridWnd = own;
    m_spGrid->put_Cols(3);
    m_spGrid->put_Rows(kLinTableMaxRows + 1);
    m_spGrid->put_SelectionStyle(2);
    m_spGrid->put_WordWrap(VARIANT_FALSE);
    RECT area{};
    ::GetClientRect(m_hGridWnd, &area);
    Check(m_spGrid->put_ColWidth(0, PixelsToTwips(kIndexColumnWidth)));
    // X and Y share what the index column and the scroll bar leave: a client width of 522 pixels
    // gives (522 - 105 - 17) / 2 = 200 for each.
    const LONG width = (area.right - 105 - kScrollBarRoom) / 2;
    Check(m_spGrid->put_ColWidth(1, PixelsToTwips(width)));
    Check(m_spGrid->put_ColWidth(2, PixelsToTwips(width)));
    const wchar_t* headers[] = {L"Index", L"X [%]", L"Y [%]"};
    // The alignment applies to the current cell, so Row and Col must be set before
    // put_CellAlignment.
    for (LONG column = 0; column < 3; ++column) {
        SetCellText(0, column, headers[column]);
        m_spGrid->put_Row(0);
        m_spGrid->put_Col(column);
        m_spGrid->put_CellAlignment(kAlignCentre);
    }
    Check(m_spGrid->put_RowHeight(0, PixelsToTwips(kRowHeight)));
    // The index shown starts at 0 while the data starts in row 1: row 1 shows 0 and row 32 shows
    // 31.
    for (LONG row = 1; row <= kLinTableMaxRows; ++row) {
        SetCellText(row, 0, CConversions::to_string(static_cast<int>(row - 1)));
        Check(m_spGrid->put_RowHeight(row, PixelsToTwips(kRowHeight)));
        m_spGrid->put_Row(row);
        m_spGrid->put_Col(0);
        m_spGrid->put_CellAlignment(kAlignCentre);
        for (LONG column = 1; column < 3; ++column) {
            m_spGrid->put_Col(column);
            m_spGrid->put_CellAlignment(kAlignRight);
        }
    }
    // The loops above moved the current cell; it ends on the first X cell, since editing and the
    // arrow keys start from there.
    m_spGrid->put_Row(1);
    m_spGrid->put_Col(1);
}

LRESULT CLinTableDlg::OnSize(UINT, WPARAM, LPARAM, BOOL& handled)
{
    Layout();
    // Left unhandled so that the other handlers of the message map also see the size change.
    handled = FALSE;
    return 0;
}

// Stretches the plot to the right margin but not below its least width, and makes the scroll
// extent fit. With the plot at 300, a least width of 350 and a margin of 12 pixels, a client width
// of 900 puts the right edge at max(650, 888) = 888 and the extent at 900; a client width of 500
// gives 650 and 662, which is wider than the view, so it scrolls.
void CLinTableDlg::Layout()
{
    // The scroll bars that the extent brings or takes away size the view again.
    HWND host = m_plot.GetHostWindow();
    // m_inLayout stops the nested call that comes through OnSize while SetScrollSize below is
    // still at work.
    if (!host || m_inLayout)
        return;
    m_inLayout = true;
    RECT units{0, 0, kRightMargin, 0};
    RECT least{0, 0, kPlotLeastWidth, 0};
    ::MapDialogRect(m_hWnd, &units);
    ::MapDialogRect(m_hWnd, &least);
    const int margin = units.right;
    RECT client{};
    GetClientRect(&client);
    POINT offset{};
    // The plot's place is kept in unscrolled coordinates, while a child window is placed relative
    // to the visible area, so the scroll offset is subtracted.
    Scroll::GetScrollOffset(offset);
    const RECT& place = m_plot.GetPlace();
    const LONG right = std::max(place.left + least.right, client.right - margin);
    ::MoveWindow(host, place.left - offset.x, place.top - offset.y, right - place.left, place.bottom - place.top, TRUE);
    SIZE extent{};
    Scroll::GetScrollSize(extent);
    // The template's height stays the content's; its width is the plot's right edge and the margin.
    Scroll::SetScrollSize(SIZE{right + margin, extent.cy}, TRUE, false);
    m_inLayout = false;
}

// Adds the first m_nPoints rows to the plot without clearing it, so callers clear it first. Stops
// at the first text that is no number and returns false, with the rows before it already drawn: a
// bad cell in row 3 leaves two points.
bool CLinTableDlg::PlotFromGrid()
{
    for (LONG row = 1; row <= m_nPoints; ++row) {
        double x = 0;
        double y = 0;
        try {
            x = ParseCell(CellText(row, 1));
            y = ParseCell(CellText(row, 2));
        } catch (const std::exception&) {
            return false;
        }
        m_plot.AddPoint(x, y);
    }
    return true;
}

// Splits the width as InitGrid does, but leaves room for the scroll bar only when there are enough
// rows to need it; it must therefore run after the row count has changed.
void CLinTableDlg::SetColumnWidths()
{
    RECT area{};
    ::GetClientRect(m_hGridWnd, &area);
    const LONG room = GridRows() >= kScrollBarFromRows ? kScrollBarRoom : 0;
    const LONG width = (area.right - 105 - room) / 2;
    Check(m_spGrid->put_ColWidth(1, PixelsToTwips(width)));
    Check(m_spGrid->put_ColWidth(2, PixelsToTwips(width)));
}

// Empties X and Y of the data rows; the headers, the index column and the number of rows stay.
void CLinTableDlg::ClearGrid()
{
    const LONG rows = GridRows();
    for (LONG row = 1; row < rows; ++row) {
        SetCellText(row, 1, L"");
        SetCellText(row, 2, L"");
    }
}

// --- values from the DTM ---

void CLinTableDlg::ReadTableFromDevice()
{
    // Each arriving Y value adds its point to the plot, so the old points must be gone before the
    // read starts.
    m_plot.Clear();
    if (IStatusArea* status = m_pController ? m_pController->GetStatusArea() : nullptr)
        status->SetMessageText(Text(L"READING_LIN_DATA"));
    // Zero marks the next count as the device's own: OnNumberOfPoints then takes it as the count
    // to compare later changes with.
    m_nPointsShown = 0;
    bool accepted = false;
    try {
        // An exception here counts as a refusal, because accepted stays false.
        accepted = m_pEditModel->SendEditSessionOp21();
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(L"CLinTableDlg::ReadTableFromDevice"));
    }
    m_bReading = accepted;
    if (!accepted) {
        // No 1910 follows a refused read: the view offers what it holds again and says so.
        if (IStatusArea* status = m_pController ? m_pController->GetStatusArea() : nullptr)
            status->SetMessageText(L"");
        // After an earlier load the cells still hold a table, so all controls come back; before
        // the first load only the online buttons do, which lets the user try the read again.
        m_mode = m_bLoaded ? Mode::Enabled : Mode::OnlineOnly;
        ApplyMode();
        ShowMessage(0, kMessageTitle, Text(L"LINTABLE_READ_REFUSED"));
    }
}

bool CLinTableDlg::TakesParameterValue(ULONG parameterId) const
{
    return parameterId == kLinTableMaxPoints || parameterId == kLinTablePointsToUse ||
           parameterId == kLinTableDescription ||
           (parameterId >= kLinTableFirstX && parameterId < kLinTableFirstY + kLinTableMaxRows);
}

// Receives the values of a read one at a time and sends each to its field, the grid or
// m_maxPoints. An id that is no number, or not one of this view's, is ignored.
void CLinTableDlg::OnParameterValue(const _bstr_t& parameterId, const _bstr_t& value)
{
    ULONG id = 0;
    try {
        id = CConversions::to_ulong(parameterId.c_str(), 10);
    } catch (const std::exception&) {
        return;
    }
    if (!TakesParameterValue(id))
        return;
    switch (id) {
    case kLinTableMaxPoints: {
        // A maximum beyond 32 (a negative byte reads as 255) is held to the grid's 32 rows.
        const auto max = static_cast<BYTE>(CConversions::to_char(value.c_str(), 10));
        m_maxPoints = std::min<BYTE>(max, kLinTableMaxRows);
        return;
    }
    case kLinTablePointsToUse:
        m_pointsEdit.ShowValue(true);
        OnNumberOfPoints(value);
        return;
    case kLinTableDescription:
        m_descriptionEdit.ShowValue(true);
        return;
    default:
        OnTablePointValue(id, value);
        return;
    }
}

void CLinTableDlg::OnNumberOfPoints(const _bstr_t& text)
{
    // A count outside 2..32 is held to the grid's rows.
    const int n = std::clamp(CConversions::to_int(text.c_str(), 10), 2, kLinTableMaxRows);
    // Throws without a grid, so the calls below need no check of their own. The value is one more
    // than the points because of the header row: 5 points make 6 rows.
    Check(m_spGrid ? m_spGrid->put_Rows(n + 1) : E_POINTER);
    LONG currentRow = 1;
    LONG currentColumn = 1;
    m_spGrid->get_Row(&currentRow);
    m_spGrid->get_Col(&currentColumn);
    m_nPoints = n;
    // True just after ReadTableFromDevice reset it; a count typed by the user leaves the old
    // number, from which OnEditValueChanged sees how many rows are new.
    if (m_nPointsShown == 0)
        m_nPointsShown = n;
    SetColumnWidths();
    // Rows that a larger count has added come without index, height and alignment, so these are
    // set for all rows again. Doing so moves the current cell to column 0, hence the correction
    // after the loop.
    for (LONG row = 0; row <= n; ++row) {
        if (row >= 1)
            SetCellText(row, 0, CConversions::to_string(static_cast<int>(row - 1)));
        Check(m_spGrid->put_RowHeight(row, PixelsToTwips(kRowHeight)));
        m_spGrid->put_Row(row);
        m_spGrid->put_Col(0);
        m_spGrid->put_CellAlignment(kAlignCentre);
    }
    // The current cell stays a data cell.
    m_spGrid->put_Row(std::clamp<LONG>(currentRow, 1, n));
    m_spGrid->put_Col(std::clamp<LONG>(currentColumn, 1, 2));
}

void CLinTableDlg::OnTablePointValue(ULONG id, const _bstr_t& text)
{
    LONG row = 0;
    LONG column = 0;
    GetCellOfParameter(id, row, column);
    // Row 0 means that the id has no cell. Points beyond the count are dropped too: with 5 points
    // the grid has 6 rows, and a sixth point's row 6 is refused.
    if (row <= 0 || row >= GridRows())
        return;
    SetCellText(row, column, text);
    // An X value is only stored. The point is drawn when its Y arrives, with X read from the cell,
    // so X must be there first for the plot to be right.
    if (column != 2)
        return;
    try {
        m_plot.AddPoint(ParseCell(CellText(row, 1)), ParseCell(text));
    } catch (const std::exception&) {
        // A point that is no number stays out of the plot; the table's check shows it.
    }
}

void CLinTableDlg::OnTableDataLoaded()
{
    // The read has ended: UpdateUI may again react to an online state, and a later refused read
    // finds a table to return to.
    m_bReading = false;
    m_bLoaded = true;
    m_mode = Mode::Enabled;
    EnableControls(true);
    if (IsTableValid()) {
        SetTableIcon(kIconChanged);
        m_bTableValid = true;
        SetTableIcon(kIconNeutral);
    } else {
        SetTableIcon(kIconInvalid);
        m_bTableValid = false;
    }
    // Must come last: it reads m_bTableValid and the states of the two fields, which
    // EnableControls above did not consider for the Transfer button.
    UpdateTransferButton();
}

void CLinTableDlg::OnTableDataStored()
{
    // Cleared before the new read, because a refused read calls ApplyMode, and Transfer would stay
    // disabled while this flag is set.
    m_bTransferPending = false;
    // What the device holds now (a write-protected one took nothing) is read back.
    DisableAll();
    ReadTableFromDevice();
}

// --- checks and states ---

bool CLinTableDlg::IsTableValid()
{
    // Judges the cells of the first m_nPoints rows, not the stored flag. X must rise strictly from
    // 0 to 100; Y must run strictly from one of these ends to the other. Y of 0, 40, 100 or 100,
    // 40, 0 passes, while 0, 40, 40, 100 fails.
    if (!m_spGrid)
        return false;
    LONG row = 0;
    LONG column = 0;
    m_spGrid->get_Row(&row);
    m_spGrid->get_Col(&column);
    const int n = m_nPoints;
    if (n < 2)
        return false;
    bool valid = true;
    try {
        std::vector<double> xs;
        std::vector<double> ys;
        for (LONG r = 1; r <= n; ++r) {
            xs.push_back(ParseCell(CellText(r, 1)));
            ys.push_back(ParseCell(CellText(r, 2)));
        }
        const double first = ys.front();
        const double last = ys.back();
        // This alone would let Y start and end at the same value; the strict order tested next
        // rules that out, since the first Y sets the direction for all that follow.
        valid = xs.front() == 0.0 && xs.back() == 100.0 && (first == 0.0 || first == 100.0) &&
                (last == 0.0 || last == 100.0);
        for (int i = 1; valid && i < n; ++i) {
            if (xs[i] <= xs[i - 1])
                valid = false;
            else if (first == 0.0 ? ys[i] <= ys[i - 1] : ys[i] >= ys[i - 1])
                valid = false;
        }
    } catch (const std::exception&) {
        valid = false;
    } catch (const _com_error&) {
        // An error of the grid is no std::exception, so it is caught separately; a table that
        // cannot be read counts as invalid.
        valid = false;
    }
    m_spGrid->put_Row(row);
    m_spGrid->put_Col(column);
    return valid;
}

// The id is remembered even when the control or the image is missing, so that OnTransfer can show
// the same icon again.
void CLinTableDlg::SetTableIcon(int icon)
{
    m_tableIcon = icon;
    if (HWND item = GetDlgItem(kTableIcon))
        if (HICON image = GetIconById(icon))
            ::SendMessageW(item, STM_SETICON, reinterpret_cast<WPARAM>(image), 0);
}

void CLinTableDlg::ShowLocalState()
{
    const bool valid = IsTableValid();
    SetTableIcon(valid ? kIconChanged : kIconInvalid);
    // Set before UpdateTransferButton, which relies on this flag and does not check the cells
    // itself.
    m_bTableValid = valid;
    UpdateTransferButton();
}

void CLinTableDlg::EnableItem(int id, bool enable)
{
    // The grid is a hosted control, so both its own Enabled property and its host window are
    // switched.
    if (id == kGrid) {
        if (m_spGrid)
            m_spGrid->put_Enabled(enable ? VARIANT_TRUE : VARIANT_FALSE);
        if (HWND host = GetDlgItem(kGrid))
            ::EnableWindow(host, enable);
        return;
    }
    if (HWND item = GetDlgItem(id))
        ::EnableWindow(item, enable);
}

// Export and Refresh change nothing in the device and stay open to users without write permission;
// the other controls need it. Transfer ignores the state of the two fields here, so callers that
// enable follow up with UpdateTransferButton.
void CLinTableDlg::EnableControls(bool enable)
{
    EnableItem(kTransferButton, enable && IsTableValid() && m_bWriteAllowed);
    EnableItem(kExportButton, enable);
    EnableItem(kRefreshButton, enable);
    for (const int id : {kImportButton, kDeleteButton, kDescriptionEdit, kPointsEdit, kGrid})
        EnableItem(id, enable && m_bWriteAllowed);
}

// Touches Refresh and Transfer alone; the grid, the fields and the other buttons stay as they are.
void CLinTableDlg::EnableOnlineButtons(bool enable)
{
    EnableItem(kRefreshButton, enable);
    // Transfer only for a table that passes its checks.
    if (enable)
        UpdateTransferButton();
    else
        EnableItem(kTransferButton, false);
}

// Leaves m_mode as it is; a caller that wants the view to stay disabled must set the mode as well,
// or the next ApplyMode enables it again.
void CLinTableDlg::DisableAll()
{
    for (const int id : {kTransferButton, kExportButton, kImportButton, kDeleteButton, kRefreshButton, kDescriptionEdit,
                         kPointsEdit, kGrid})
        EnableItem(id, false);
}

// Decides on Transfer from the mode, the two fields and the last table check. A description that
// is invalid or not available rules it out. With a usable count field m_bTableValid decides;
// otherwise the field's text does.
void CLinTableDlg::UpdateTransferButton()
{
    if (m_mode == Mode::Disabled || m_bTransferPending) {
        EnableItem(kTransferButton, false);
        return;
    }
    const int description = m_descriptionEdit.GetState();
    const int points = m_pointsEdit.GetState();
    if (description == LinTableEditInvalid || description == LinTableEditNotAvailable) {
        EnableItem(kTransferButton, false);
        return;
    }
    bool enable = false;
    if (points != LinTableEditInvalid && points != LinTableEditNotAvailable) {
        enable = m_bTableValid && m_bWriteAllowed;
    } else {
        try {
            const BYTE n = CConversions::to_byte(m_pointsEdit.GetText(), 10);
            // With a maximum of 20, a text of 15 enables the button and 25 does not; while
            // m_maxPoints is 0 no count passes. The table itself is not judged here, but
            // OnTransfer checks it again before it sends.
            enable = m_bWriteAllowed && n >= 2 && n <= m_maxPoints;
        } catch (const std::exception&) {
            enable = false;
        }
    }
    EnableItem(kTransferButton, enable);
}

bool CLinTableDlg::ReadWriteAllowed()
{
    // Without a controller the level is empty and writing is allowed; the level "observer" alone
    // takes it away.
    const _bstr_t level = m_pController ? m_pController->GetUserLevel() : _bstr_t(L"");
    return !CStringUtilities::Equals(level, L"observer", true);
}

void CLinTableDlg::ApplyMode()
{
    switch (m_mode) {
    case Mode::Enabled:
        EnableControls(true);
        UpdateTransferButton();
        break;
    // Only the online buttons are set in this mode; the others keep the state that an earlier call
    // gave them, usually DisableAll.
    case Mode::OnlineOnly:
        EnableOnlineButtons(true);
        break;
    case Mode::Disabled:
        DisableAll();
        break;
    }
}

void CLinTableDlg::RefreshEnableStates()
{
    Base::RefreshEnableStates();
    const bool allowed = ReadWriteAllowed();
    // Nothing is redone when the permission is the same. During a transfer or while the view is
    // inactive only the flag changes, and the next enabling of the controls uses it.
    if (allowed == m_bWriteAllowed)
        return;
    m_bWriteAllowed = allowed;
    if (!m_bTransferPending && m_bActivated)
        ApplyMode();
}

// --- activation and DTM states ---

void CLinTableDlg::Activate()
{
    // A repeated call must not start a second read, and during a transfer the read comes from
    // OnTableDataStored anyway.
    if (m_bTransferPending || m_bActivated)
        return;
    DisableAll();
    m_mode = Mode::Disabled;
    Base::Activate();
    if (m_hToolTip.m_hWnd)
        RegisterMouseForwarding(m_hWnd, &m_hToolTip);
    // Values from an earlier activation no longer count: until the device's values arrive, the
    // description's state alone keeps Transfer disabled.
    m_descriptionEdit.SetStateNotAvailable();
    m_pointsEdit.SetStateNotAvailable();
    m_bActivated = true;
    // Every activation that gets this far requests the table anew, so cells edited before a
    // deactivation and not sent are replaced by the device's values.
    ReadTableFromDevice();
}

// A running transfer is not cancelled: m_bTransferPending stays set until the answer comes.
void CLinTableDlg::Deactivate()
{
    Base::Deactivate();
    UnregisterMouseForwarding(&m_hToolTip);
    m_bActivated = false;
}

// Reacts to notifications with code 1 whose text is XML, and takes from them the DTM's state and a
// possible change of the user level. During a transfer the controls stay as they are, but the
// write permission is still noted.
void CLinTableDlg::UpdateUI(int code, const _bstr_t& text)
{
    if (code != 1)
        return;
    CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(text);
    if (!document)
        return;
    const bool allowed = ReadWriteAllowed();
    const bool levelChanged = allowed != m_bWriteAllowed;
    m_bWriteAllowed = allowed;
    const _bstr_t state = GetNodeValueByXPath(document, L"//@state", L"");
    if (state.length() && !m_bTransferPending) {
        if (state == _bstr_t(L"Online")) {
            // Back online after a break, the user may refresh or transfer, but the cells are not
            // opened again until a read has ended. While a read runs the mode is left to
            // OnTableDataLoaded.
            if (m_mode == Mode::Disabled && m_bActivated && !m_bReading)
                m_mode = Mode::OnlineOnly;
            if (m_mode == Mode::OnlineOnly)
                EnableOnlineButtons(true);
            else if (m_mode == Mode::Enabled)
                ApplyMode();
        } else {
            // Any state other than Online closes the view; the mode keeps later calls of
            // UpdateTransferButton from enabling Transfer.
            m_mode = Mode::Disabled;
            EnableControls(false);
        }
        return;
    }
    if (levelChanged && !m_bTransferPending)
        ApplyMode();
}

// --- the cell editor ---

void CLinTableDlg::StartCellEdit(int key)
{
    // Lays the editor over the grid's current cell. Key 0, from a double click, keeps the text and
    // selects it; a digit replaces the text; any other key starts with an empty text.
    if (!m_spGrid || !m_cellEditor.m_hWnd)
        return;
    LONG left = 0;
    LONG top = 0;
    LONG width = 0;
    LONG height = 0;
    m_spGrid->get_CellLeft(&left);
    m_spGrid->get_CellTop(&top);
    m_spGrid->get_CellWidth(&width);
    m_spGrid->get_CellHeight(&height);
    BSTR current = nullptr;
    Check(m_spGrid->get_Text(&current));
    const _bstr_t text(current, false);
    ::SetParent(m_cellEditor.m_hWnd, m_hGridWnd);
    m_cellEditor.SetWindowText(text.c_str());
    ::MoveWindow(m_cellEditor.m_hWnd, TwipsToPixels(left) - 3, TwipsToPixels(top) - 3, TwipsToPixels(width),
                 TwipsToPixels(height), TRUE);
    m_cellEditor.ShowWindow(SW_SHOW);
    ::SetFocus(m_cellEditor.m_hWnd);
    // Kept before the key below overwrites the cell; IsCellModified compares with it and
    // RestoreCellText puts it back.
    m_savedCellText = text;
    if (key == 0) {
        m_cellEditor.SetSel(0, -1);
    } else {
        const _bstr_t keyText =
            key >= '0' && key <= '9' ? _bstr_t(std::wstring(1, static_cast<wchar_t>(key)).c_str()) : _bstr_t(L"");
        // The key goes into the cell at once, so the old text is lost there even before the edit
        // is committed, and cancelling needs RestoreCellText.
        m_spGrid->put_Text(keyText.GetBSTR());
        m_cellEditor.SetWindowText(keyText.c_str());
        // Puts the caret behind the first digit, so that the next one is appended and does not
        // replace it.
        m_cellEditor.SetSel(1, 1);
    }
    m_cellEditor.SendMessage(EM_SCROLLCARET);
}

void CLinTableDlg::OnGridDblClick()
{
    try {
        StartCellEdit(0);
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(L"CLinTableDlg::OnGridDblClick"));
    }
}

// Arrow keys move the current cell within the data, never into the header row or the index column;
// digits, the keypad's decimal key, Backspace and Delete open the cell editor. Other keys are left
// to the grid.
void CLinTableDlg::OnGridKeyDown(SHORT* key, SHORT)
{
    if (!key || !m_spGrid)
        return;
    try {
        LONG row = 0;
        LONG column = 0;
        Check(m_spGrid->get_RowSel(&row));
        Check(m_spGrid->get_ColSel(&column));
        const LONG rows = GridRows();
        int code = *key;
        switch (code) {
        case VK_LEFT:
            if (column > 1)
                m_spGrid->put_Col(column - 1);
            return;
        case VK_RIGHT:
            if (column < 2)
                m_spGrid->put_Col(column + 1);
            return;
        case VK_UP:
        case VK_DOWN: {
            const LONG next = code == VK_UP ? row - 1 : row + 1;
            if (next < 1 || next > rows - 1)
                return;
            m_spGrid->put_Row(next);
            m_spGrid->put_Col(column);
            VARIANT_BOOL visible = VARIANT_TRUE;
            m_spGrid->get_RowIsVisible(next, &visible);
            if (!visible) {
                // When the target row is out of view the grid scrolls by a single row, which is
                // enough because the cursor also moves by one.
                LONG top = 0;
                m_spGrid->get_TopRow(&top);
                m_spGrid->put_TopRow(code == VK_UP ? top - 1 : top + 1);
            }
            return;
        }
        default:
            break;
        }
        if (code >= VK_NUMPAD0 && code <= VK_NUMPAD0 + 9) {
            // Keypad digits become ordinary ones, for the grid as well through the pointer:
            // VK_NUMPAD5 is 101, and 101 - (96 - 48) = 53 is the character 5.
            code -= VK_NUMPAD0 - '0';
            *key = static_cast<SHORT>(code);
        }
        if ((code >= '0' && code <= '9') || code == VK_DECIMAL || code == VK_BACK || code == VK_DELETE) {
            // Makes the selected cell the current one, since StartCellEdit works on the current
            // cell.
            m_spGrid->put_Row(row);
            m_spGrid->put_Col(column);
            StartCellEdit(code);
        }
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(L"CLinTableDlg::OnGridKeyDown"));
    }
}

void CLinTableDlg::CommitCellText(const _bstr_t& text)
{
    if (!m_spGrid)
        return;
    m_spGrid->put_Text(text.GetBSTR());
    // A changed cell moves its point, so the plot is built anew from all rows; PlotFromGrid only
    // adds. Whether the table still passes is settled later, in OnCellEditEnded.
    m_plot.Clear();
    LONG row = 0;
    LONG column = 0;
    m_spGrid->get_Row(&row);
    m_spGrid->get_Col(&column);
    PlotFromGrid();
    m_spGrid->put_Row(row);
    m_spGrid->put_Col(column);
}

bool CLinTableDlg::IsCellModified()
{
    if (!m_spGrid)
        return false;
    BSTR current = nullptr;
    Check(m_spGrid->get_Text(&current));
    const _bstr_t text(current, false);
    // Compares texts and not numbers: 5 in place of 5.000 counts as a change.
    return text.wstr() != m_savedCellText.wstr();
}

// Closes an edit, whether or not it changed the cell: checks the whole table, since one cell can
// break the order with its neighbours, then updates icon, flag and Transfer.
void CLinTableDlg::OnCellEditEnded(bool changed)
{
    const bool valid = IsTableValid();
    SetTableIcon(valid ? (changed ? kIconChanged : kIconNeutral) : kIconInvalid);
    m_bTableValid = valid;
    UpdateTransferButton();
    // The grid takes the keys again.
    if (m_hGridWnd && ::IsWindowVisible(m_hWnd))
        ::SetFocus(m_hGridWnd);
}

// Moves on after an edit. Enter and Escape go down one row like the down key; at the edges of the
// data the cell stays where it is, and other keys do nothing.
void CLinTableDlg::MoveCellCursor(int key)
{
    if (!m_spGrid)
        return;
    LONG row = 0;
    LONG column = 0;
    Check(m_spGrid->get_RowSel(&row));
    Check(m_spGrid->get_ColSel(&column));
    const LONG rows = GridRows();
    switch (key) {
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_DOWN:
        if (row < rows - 1)
            m_spGrid->put_Row(row + 1);
        break;
    case VK_LEFT:
        if (column > 1)
            column -= 1;
        break;
    case VK_UP:
        if (row > 1)
            m_spGrid->put_Row(row - 1);
        break;
    case VK_RIGHT:
        if (column < 2)
            column += 1;
        break;
    default:
        return;
    }
    // Set after the row moves too, so that the cursor keeps its column.
    m_spGrid->put_Col(column);
}

void CLinTableDlg::RestoreCellText()
{
    if (!m_spGrid)
        return;
    // Takes back the digit or the empty text that StartCellEdit wrote into the cell, and brings
    // the editor in line with it.
    m_spGrid->put_Text(m_savedCellText.GetBSTR());
    m_cellEditor.SetWindowText(m_savedCellText.c_str());
}

// --- the two fields ---

void CLinTableDlg::OnEditValueChanged(ULONG parameterId, const _bstr_t& text)
{
    if (parameterId != kLinTablePointsToUse)
        return;
    BYTE n = 0;
    try {
        n = CConversions::to_byte(text, 10);
    } catch (const std::exception&) {
        UpdateTransferButton();
        return;
    }
    // A count that is out of range, perhaps half typed, leaves the grid and its cells alone; only
    // Transfer is decided again.
    if (n < 2 || n > m_maxPoints) {
        UpdateTransferButton();
        return;
    }
    OnNumberOfPoints(text);
    m_plot.Clear();
    // Fills the rows that the larger count brought: from 5 to 7 points, rows 6 and 7 get 100.000.
    // If row 5 already ended at 100, X no longer rises and the table is shown as invalid until the
    // user edits it.
    for (int row = m_nPointsShown + 1; row <= m_nPoints; ++row) {
        SetCellText(row, 1, L"100.000");
        SetCellText(row, 2, L"100.000");
    }
    // With an unchanged count the icon stays. Otherwise the new count becomes the one that the
    // next change is compared with.
    if (PlotFromGrid() && m_nPoints != m_nPointsShown) {
        const bool valid = IsTableValid();
        SetTableIcon(valid ? kIconChanged : kIconInvalid);
        m_bTableValid = valid;
        m_nPointsShown = m_nPoints;
    }
    UpdateTransferButton();
}

// --- buttons ---

LRESULT CLinTableDlg::OnCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    // A button click has notification code 0; messages with another code, such as those of the
    // edit fields, go on to other handlers.
    if (HIWORD(wParam) != 0) {
        handled = FALSE;
        return 0;
    }
    try {
        switch (LOWORD(wParam)) {
        case kImportButton:
            OnImport();
            break;
        case kExportButton:
            OnExport();
            break;
        case kDeleteButton:
            OnDelete();
            break;
        case kTransferButton:
            OnTransfer();
            break;
        case kRefreshButton:
            OnRefresh();
            break;
        default:
            handled = FALSE;
            break;
        }
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(L"CLinTableDlg::OnCommand"));
    }
    return 0;
}

void CLinTableDlg::OnDelete()
{
    // Resets the table in the view to the straight line from 0/0 to 100/100; the device keeps its
    // own until OnTransfer.
    m_nPoints = 2;
    m_pointsEdit.SetWindowText(L"2");
    Check(m_spGrid ? m_spGrid->put_Rows(3) : E_POINTER);
    SetCellText(1, 1, L"0.000");
    SetCellText(1, 2, L"0.000");
    SetCellText(2, 1, L"100.000");
    SetCellText(2, 2, L"100.000");
    m_plot.Clear();
    m_plot.AddPoint(0.0, 0.0);
    m_plot.AddPoint(100.0, 100.0);
    // If two points were shown before, the count is no change and its field stays neutral;
    // otherwise it is marked as modified.
    if (m_nPointsShown == 2)
        m_pointsEdit.ShowNeutralState();
    else
        m_pointsEdit.SetStateModified();
    SetColumnWidths();
    m_nPointsShown = 2;
    SetTableIcon(kIconChanged);
    // Set without a check, because the two fixed points satisfy the rules of IsTableValid.
    m_bTableValid = true;
    UpdateTransferButton();
}

// Returns the texts of all data rows, from index 0 for row 1; the caller limits them to the points
// in use.
void CLinTableDlg::ReadGridColumns(std::vector<_bstr_t>& xTexts, std::vector<_bstr_t>& yTexts)
{
    const LONG rows = GridRows();
    xTexts.clear();
    yTexts.clear();
    for (LONG row = 1; row < rows; ++row)
        xTexts.push_back(CellText(row, 1));
    for (LONG row = 1; row < rows; ++row)
        yTexts.push_back(CellText(row, 2));
}

// Checks the table, locks the view, sets every value in the edit model and then asks for the
// write. If the write is accepted, the view stays locked until OnTableDataStored; if anything is
// refused or throws, it is opened again with a message.
void CLinTableDlg::OnTransfer()
{
    const _bstr_t description = m_descriptionEdit.GetText();
    const _bstr_t count = m_pointsEdit.GetText();
    // Only a table that passes its checks, with the count the grid holds, goes to the device.
    BYTE n = 0;
    try {
        n = CConversions::to_byte(count, 10);
    } catch (const std::exception&) {
        n = 0;
    }
    const bool valid = IsTableValid();
    // The count field may differ from the grid, for instance 40 typed while the grid still holds 8
    // rows, and then nothing is sent. A maximum of 0 sets no limit of its own, so the 32 rows
    // apply.
    if (!valid || n != m_nPoints || n < 2 || n > kLinTableMaxRows || (m_maxPoints && n > m_maxPoints)) {
        SetTableIcon(valid ? m_tableIcon : kIconInvalid);
        m_bTableValid = valid;
        UpdateTransferButton();
        return;
    }
    // Set before anything is sent, so that state or permission changes that arrive meanwhile do
    // not enable the controls.
    m_bTransferPending = true;
    DisableAll();
    std::vector<_bstr_t> xTexts;
    std::vector<_bstr_t> yTexts;
    _bstr_t refusal = L"";
    bool sent = false;
    try {
        ReadGridColumns(xTexts, yTexts);
        std::vector<std::pair<ULONG, _bstr_t>> values = {{kLinTableDescription, description},
                                                         {kLinTablePointsToUse, count}};
        for (int i = 0; i < m_nPoints && i < static_cast<int>(xTexts.size()); ++i)
            values.emplace_back(GetXParameterId(i), xTexts[static_cast<std::size_t>(i)]);
        for (int i = 0; i < m_nPoints && i < static_cast<int>(yTexts.size()); ++i)
            values.emplace_back(GetYParameterId(i), yTexts[static_cast<std::size_t>(i)]);
        // Stops at the first value that is refused and keeps the text of that refusal for the
        // message; the write operations below are then skipped.
        for (const auto& [id, value] : values) {
            refusal = m_pEditModel->SetEngineeringValue(id, value);
            if (refusal.length())
                break;
        }
        if (!refusal.length()) {
            // Operation 2 runs at once and answers nothing of meaning; 30 is queued and answers.
            m_pEditModel->SendEditSessionOp2();
            if (!m_pEditModel->SendEditSessionOp30())
                refusal = Text(L"LINTABLE_WRITE_REFUSED");
            else
                sent = true;
        }
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(L"CLinTableDlg::OnTransfer"));
        refusal = Text(L"LINTABLE_WRITE_REFUSED");
    }
    if (sent) {
        // The plot is drawn again from the values that the read after the write brings.
        m_plot.Clear();
        return;
    }
    // Nothing is written: the view is the user's again, with what the DTM said.
    m_bTransferPending = false;
    // Comes after the flag is cleared, or UpdateTransferButton would keep Transfer disabled.
    ApplyMode();
    ShowMessage(0, kMessageTitle, refusal);
}

void CLinTableDlg::OnRefresh()
{
    // The read replaces what was edited here and not yet sent. If it is refused,
    // ReadTableFromDevice opens the view again by itself.
    DisableAll();
    m_mode = Mode::Disabled;
    ReadTableFromDevice();
}

LRESULT CLinTableDlg::OnMouseWheel(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    RECT grid{};
    if (m_hGridWnd && m_spGrid && ::GetWindowRect(m_hGridWnd, &grid)) {
        // Both the message's position and the window rectangle are in screen coordinates, so they
        // can be compared directly.
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (::PtInRect(&grid, at)) {
            LONG top = 0;
            m_spGrid->get_TopRow(&top);
            // The cast keeps the sign: a high word of 0xFF88 is -120 and scrolls one row down. The
            // size of the delta does not matter, each message moves one row.
            const auto delta = static_cast<SHORT>(HIWORD(static_cast<DWORD>(wParam)));
            m_spGrid->put_TopRow(delta >= 0 ? top - 1 : top + 1);
        }
    }
    return 0;
}

// Callers here use type 0 for failures and 1 for information. Exceptions end in the log, so a
// message that cannot be shown does not break the action it reports on.
void CLinTableDlg::ShowMessage(long type, const _bstr_t& title, const _bstr_t& text)
{
    try {
        CComPtr<IZelkUserInteraction> user = m_pEditModel->GetUserInteraction();
        if (user)
            user->ShowMessage(type, title.GetBSTR(), text.GetBSTR());
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(L"CLinTableDlg::ShowMessage"));
    }
}

// --- CSV files ---

void CLinTableDlg::OnExport()
{
    std::wstring path;
    CExportFile files(m_pEditModel->GetUserInteraction(), GetTextResource());
    try {
        path = files.ChoosePath(kLinTableExportFile, m_pController, m_hWnd);
        // An empty path means that there is nothing to write, so the export ends without a message
        // of its own.
        if (path.empty())
            return;
        // ExportCsv has already told the user about the failure; only exceptions are reported
        // below.
        if (!ExportCsv(path))
            return;
    } catch (const std::exception& error) {
        files.ReportExportError(&error);
        return;
    } catch (...) {
        files.ReportExportError(nullptr);
        return;
    }
    const _bstr_t success =
        SubstitutePlaceholders(Text(L"EXPORT_SUCCESS"), {_bstr_t(platform::DisplayPath(path).c_str())});
    if (m_pController && m_pController->IsPrivateDialogEnabled()) {
        if (IStatusArea* status = m_pController->GetStatusArea())
            status->SetMessageText(success);
        // The status text is meant to stay for 5 s; the timer's id marks the tick that belongs to
        // it.
        m_pEditModel->StartTimer(kStatusMessageTime, kStatusTimerId);
    } else {
        ShowMessage(1, kMessageTitle, success);
    }
}

bool CLinTableDlg::ExportCsv(const std::wstring& path)
{
    std::vector<CLinTableCsvFile::Point> points;
    const LONG rows = GridRows();
    // Writes the data rows as the grid shows them, without checking them first, so an unfinished
    // table can be exported as well.
    for (LONG row = 1; row < rows; ++row)
        points.push_back(CLinTableCsvFile::Point{CellText(row, 1).wstr(), CellText(row, 2).wstr()});
    int error = 0;
    if (CLinTableCsvFile::Write(path, CLinTableCsvFile::Format(points), error))
        return true;
    m_strMessageCaption = Text(L"LINTABLE_EXPORT_ERROR_TITEL");
    m_strMessageText = Text(L"ERROR_OPENING_FILE");
    ShowMessage(0, m_strMessageCaption, m_strMessageText);
    return false;
}

// False means that OnImport must show the prepared caption and text. True also covers a cancelled
// dialog and the case without private dialogs, which has shown its own message; the table is then
// unchanged.
bool CLinTableDlg::ImportCsv()
{
    if (!m_pController || !m_pController->IsPrivateDialogEnabled()) {
        ShowMessage(1, Text(L"LINTABLE_IMPORT_NOT_POSSIBLE_TITLE"), Text(L"LINTABLE_IMPORT_NOT_POSSIBLE_MESSAGE"));
        return true;
    }
    std::vector<wchar_t> file(1024, L'\0');
    // The filter is a list of null-terminated strings ended by one more null. The nulls are added
    // as characters, because a literal containing them would be cut at the first.
    const std::wstring filter = std::wstring(L"All files (*.*)") + L'\0' + L"*.*" + L'\0' + L'\0';
    OPENFILENAMEW dialog;
    dialog.hwndOwner = m_hWnd;
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.Flags = OFN_EXPLORER | OFN_CREATEPROMPT;
    if (!GetOpenFileNameW(&dialog)) {
        CommDlgExtendedError();
        return true;
    }
    const std::wstring path(file.data());
    if (path.empty())
        return true;
    // Prepared before the file is read, so that each failure below, exceptions included, has a
    // message; a wrong line count replaces it with one that names the maximum.
    m_strMessageCaption = Text(L"LINTABLE_IMPORT_FAILED_TITLE");
    m_strMessageText = Text(L"LINTABLE_IMPORT_FAILED_MESSAGE");
    std::vector<CLinTableCsvFile::Point> points;
    try {
        switch (CLinTableCsvFile::Read(path, m_maxPoints, points)) {
        case CLinTableCsvFile::ReadResult::WrongLineCount:
            m_strMessageCaption = Text(L"LINTABLE_IMPORT_NOT_POSSIBLE_TITLE");
            m_strMessageText = SubstitutePlaceholders(Text(L"ERROR_INCORRECT_NUMBER_OF_LINES"),
                                                      {CConversions::to_string(static_cast<int>(m_maxPoints))});
            return false;
        case CLinTableCsvFile::ReadResult::Failed:
            return false;
        case CLinTableCsvFile::ReadResult::Read:
            break;
        }
        // The whole file passed: only now does the table change.
        const _bstr_t count = CConversions::to_string(static_cast<int>(points.size()));
        // Sizes the grid first, so that a row exists for every point written below.
        OnNumberOfPoints(count);
        // Both counts are set before the field's text changes, so a change notice from the field
        // finds no new rows to fill with 100.000.
        m_nPoints = m_nPointsShown = static_cast<int>(points.size());
        m_pointsEdit.SetWindowText(count.c_str());
        m_pointsEdit.SetStateModified();
        ClearGrid();
        for (std::size_t i = 0; i < points.size(); ++i) {
            SetCellText(static_cast<LONG>(i) + 1, 1, points[i].x.c_str());
            SetCellText(static_cast<LONG>(i) + 1, 2, points[i].y.c_str());
        }
        m_plot.Clear();
        return PlotFromGrid();
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(L"CLinTableDlg::ImportCsv"));
        return false;
    }
}

void CLinTableDlg::OnImport()
{
    const bool imported = ImportCsv();
    // Checked after a failed import as well, because the icon must describe the cells as they now
    // are, whether or not the import got as far as changing them.
    const bool valid = IsTableValid();
    if (imported) {
        SetTableIcon(valid ? kIconChanged : kIconInvalid);
        m_bTableValid = valid;
    } else {
        if (valid) {
            SetTableIcon(kIconNeutral);
        } else {
            SetTableIcon(kIconInvalid);
            m_bTableValid = false;
        }
        ShowMessage(0, m_strMessageCaption, m_strMessageText);
    }
    UpdateTransferButton();
}
