// The grid component (the roles of its properties and its events: platform/components/FlexGrid.h).
#pragma once

#include "platform/com/ComModule.h"
#include "platform/com/ConnectionPoints.h"
#include "platform/components/FlexGrid.h"
#include "platform/components/base/HostedComponent.h"

#include <vector>

// Holds a table of text cells behind a COM automation interface and presents it in a window that a
// host asks for through CreateComponentWindow. Property calls and window messages meet in the same
// fields: the cell table, the row and column sizes, the current cell, the end of the selection and
// the top row. The geometry helpers translate between cells and client pixels, for which the top
// row decides where scrolled rows lie. Events leave through Fire and the event source.
// HostedComponent is a private base, so outside callers reach the window only through
// IHostedComponent.
class CFlexGrid : public platform::AggregatableComObject<IMSFlexGrid, IHostedComponent, IPersistPropertyBag,
                                                         IConnectionPointContainer, IProvideClassInfo2>,
                  private platform::components::HostedComponent {
public:
    CFlexGrid();
    ~CFlexGrid() override;

    // IMSFlexGrid
    HRESULT get_Rows(LONG* value) override;
    HRESULT put_Rows(LONG value) override;
    HRESULT get_Cols(LONG* value) override;
    HRESULT put_Cols(LONG value) override;
    HRESULT get_FixedRows(LONG* value) override;
    HRESULT put_FixedRows(LONG value) override;
    HRESULT get_FixedCols(LONG* value) override;
    HRESULT put_FixedCols(LONG value) override;
    HRESULT get_Row(LONG* value) override;
    HRESULT put_Row(LONG value) override;
    HRESULT get_Col(LONG* value) override;
    HRESULT put_Col(LONG value) override;
    HRESULT get_RowSel(LONG* value) override;
    HRESULT put_RowSel(LONG value) override;
    HRESULT get_ColSel(LONG* value) override;
    HRESULT put_ColSel(LONG value) override;
    HRESULT get_TopRow(LONG* value) override;
    HRESULT put_TopRow(LONG value) override;
    HRESULT get_Text(BSTR* value) override;
    HRESULT put_Text(BSTR value) override;
    HRESULT get_TextMatrix(LONG row, LONG col, BSTR* value) override;
    HRESULT put_TextMatrix(LONG row, LONG col, BSTR value) override;
    HRESULT get_ColWidth(LONG col, LONG* twips) override;
    HRESULT put_ColWidth(LONG col, LONG twips) override;
    HRESULT get_RowHeight(LONG row, LONG* twips) override;
    HRESULT put_RowHeight(LONG row, LONG twips) override;
    HRESULT get_CellAlignment(SHORT* value) override;
    HRESULT put_CellAlignment(SHORT value) override;
    HRESULT get_RowIsVisible(LONG row, VARIANT_BOOL* value) override;
    HRESULT get_CellLeft(LONG* value) override;
    HRESULT get_CellTop(LONG* value) override;
    HRESULT get_CellWidth(LONG* value) override;
    HRESULT get_CellHeight(LONG* value) override;
    HRESULT get_hWnd(HWND* value) override;
    HRESULT get_Enabled(VARIANT_BOOL* value) override;
    HRESULT put_Enabled(VARIANT_BOOL value) override;
    HRESULT get_SelectionStyle(LONG* value) override;
    HRESULT put_SelectionStyle(LONG value) override;
    HRESULT get_WordWrap(VARIANT_BOOL* value) override;
    HRESULT put_WordWrap(VARIANT_BOOL value) override;

    // IHostedComponent
    HRESULT CreateComponentWindow(HWND host, HWND* window) override;
    HRESULT GetComponentWindow(HWND* window) override { return WindowOf(window); }
    HRESULT CloseComponent() override { return Close(); }

    // IPersistPropertyBag
    HRESULT GetClassID(CLSID* clsid) override;
    // Succeeds without touching anything, so a grid that is never loaded from a bag keeps the
    // state that construction gave it.
    HRESULT InitNew() override { return S_OK; }
    HRESULT Load(IPropertyBag* bag, IErrorLog* log) override;
    // Properties travel one way, from the bag into the grid: a container that asks to save gets
    // E_NOTIMPL and its bag stays untouched.
    HRESULT Save(IPropertyBag*, BOOL, BOOL) override { return E_NOTIMPL; }

    // IConnectionPointContainer, IProvideClassInfo2
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;
    HRESULT GetGUID(DWORD kind, GUID* guid) override;

protected:
    void* FindBaseInterface(REFIID iid) override;

private:
    struct Cell {
        std::wstring text;
        SHORT alignment = -1; // -1: the default (fixed cells centred, others general)
    };

    // Fixed rows pass too, as only the total counts: with m_rows at 2, rows 0 and 1 are valid, -1
    // and 2 are not.
    bool ValidRow(LONG row) const { return row >= 0 && row < m_rows; }
    bool ValidCol(LONG col) const { return col >= 0 && col < m_cols; }
    // Does no range check: the cast turns -1 into a huge index, and indexing a vector past its end
    // is undefined, so row and col must have passed ValidRow and ValidCol. The reference dangles
    // once the vectors holding the cell reallocate.
    Cell& At(LONG row, LONG col) { return m_cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]; }
    void Reshape();
    // Pixel geometry in the client area.
    int ColumnX(LONG col) const;
    int RowY(LONG row) const; // only for fixed rows and rows from the top row on
    int ClientHeight() const;
    bool FullyVisible(LONG row) const;
    // The lowest top row: the one from which the rows down to the last fill the window (the last
    // row without a window).
    LONG LastTopRow() const;
    bool CellAtPoint(POINT client, LONG& row, LONG& col) const;
    void UpdateScrollBar();
    void Fire(DISPID dispid, const std::vector<CComVariant>& arguments);
    SHORT ShiftState() const;

    void Paint(HDC dc, const RECT& client) override;
    bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void WindowCreated() override;

    platform::EventSource m_events;
    // The starting values depend on each other: with one fixed row and one fixed column in a 2 by
    // 2 grid, cell (1, 1) is the only scrollable one, and the current cell, the selection end and
    // the top row all start there.
    LONG m_rows = 2;
    LONG m_cols = 2;
    LONG m_fixedRows = 1;
    LONG m_fixedCols = 1;
    LONG m_row = 1;
    LONG m_col = 1;
    LONG m_rowSel = 1;
    LONG m_colSel = 1;
    LONG m_topRow = 1;
    // Indexed by row, then column. ValidRow and ValidCol test the counts and not these vectors, so
    // a change of m_rows or m_cols must resize the table before At is used again.
    std::vector<std::vector<Cell>> m_cells;
    // The interface speaks twips, so widths are converted on the way in and out: at 96 dpi, 1440
    // twips are 96 pixels.
    std::vector<int> m_colWidths; // pixels
    std::vector<int> m_rowHeights;
    bool m_enabled = true;
    LONG m_selectionStyle = 1;
    bool m_wordWrap = false;
    // Windows reports a double click as press, release, double click, release; without this flag
    // the second release would look like the first.
    bool m_doubleClicked = false; // the button release that follows a double click gives no Click
    bool m_pressed = false;
};
