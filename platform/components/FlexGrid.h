// The grid "Microsoft FlexGrid" (class {6262D3A0-531B-11CF-91F6-C2863C385E30}): rows and columns of
// text cells with a fixed (header) row and column, a current cell and a selection, scrolling by its
// top row; sizes in twips (1440 per inch, 15 per pixel at 96 dots per inch).
//
// The current cell is (Row, Col); setting Row or Col also moves the other end of the selection
// (RowSel, ColSel) there. The selected cells are drawn in the highlight colours, the current one
// with a focus frame. A click on a cell that is not fixed makes it the current cell; the grid does
// not move the current cell by keys itself: its container does that in its KeyDown handler, as a
// key code set to 0 there means "nothing more to do". The wheel is left to the container (the
// grid's window passes it on to its parent); the vertical scroll bar scrolls by top row.
//
// clang-format off
// | what the table view sets              | property                                            |
// |---------------------------------------|-----------------------------------------------------|
// | a further setting 2                   | SelectionStyle: 0 none, 1 the highlight colour, 2 the highlight and a frame |
// | a further setting 0                   | WordWrap: cell texts break at spaces onto more lines (off: one line) |
// clang-format on
//
// Events (DMSFlexGridEvents, the default events): Click (-600) when the mouse button is released on
// the grid, DblClick (-601) on a double click, KeyDown (-602, key code by reference and shift state),
// KeyPress (-603, character by reference) and KeyUp (-604, as KeyDown), in the order a keyboard
// gives them.
//
// Reading or writing a cell, row or column that does not exist fails with E_INVALIDARG, as do sizes
// below 0, more than 100000 rows or 1000 columns, fixed rows or columns that leave no other row or
// column, an alignment outside 0 to 9 and a top row outside the rows below the fixed ones.
#pragma once

#include "platform/com/Dispatch.h"
#include "platform/win32/Window.h"

struct IMSFlexGrid : IDispatch {
    PLATFORM_INTERFACE_ID("8D1F2E40-6A3B-4C59-8E71-0B2C3D4E5F61")
    virtual HRESULT get_Rows(LONG* value) = 0;
    virtual HRESULT put_Rows(LONG value) = 0;
    virtual HRESULT get_Cols(LONG* value) = 0;
    virtual HRESULT put_Cols(LONG value) = 0;
    virtual HRESULT get_FixedRows(LONG* value) = 0;
    virtual HRESULT put_FixedRows(LONG value) = 0;
    virtual HRESULT get_FixedCols(LONG* value) = 0;
    virtual HRESULT put_FixedCols(LONG value) = 0;
    virtual HRESULT get_Row(LONG* value) = 0;
    virtual HRESULT put_Row(LONG value) = 0;
    virtual HRESULT get_Col(LONG* value) = 0;
    virtual HRESULT put_Col(LONG value) = 0;
    virtual HRESULT get_RowSel(LONG* value) = 0;
    virtual HRESULT put_RowSel(LONG value) = 0;
    virtual HRESULT get_ColSel(LONG* value) = 0;
    virtual HRESULT put_ColSel(LONG value) = 0;
    virtual HRESULT get_TopRow(LONG* value) = 0;
    virtual HRESULT put_TopRow(LONG value) = 0;
    // The text of the current cell.
    virtual HRESULT get_Text(BSTR* value) = 0;
    virtual HRESULT put_Text(BSTR value) = 0;
    virtual HRESULT get_TextMatrix(LONG row, LONG col, BSTR* value) = 0;
    virtual HRESULT put_TextMatrix(LONG row, LONG col, BSTR value) = 0;
    virtual HRESULT get_ColWidth(LONG col, LONG* twips) = 0;
    virtual HRESULT put_ColWidth(LONG col, LONG twips) = 0;
    virtual HRESULT get_RowHeight(LONG row, LONG* twips) = 0;
    virtual HRESULT put_RowHeight(LONG row, LONG twips) = 0;
    // The alignment of the current cell: 0 to 2 left top, centre, bottom; 3 to 5 centre; 6 to 8
    // right (each top, centre, bottom); 9 the general one (text left, numbers right, centred).
    virtual HRESULT get_CellAlignment(SHORT* value) = 0;
    virtual HRESULT put_CellAlignment(SHORT value) = 0;
    // Whether the row is in view (a fixed row always is).
    virtual HRESULT get_RowIsVisible(LONG row, VARIANT_BOOL* value) = 0;
    // The current cell's place in the grid's window, in twips.
    virtual HRESULT get_CellLeft(LONG* value) = 0;
    virtual HRESULT get_CellTop(LONG* value) = 0;
    virtual HRESULT get_CellWidth(LONG* value) = 0;
    virtual HRESULT get_CellHeight(LONG* value) = 0;
    virtual HRESULT get_hWnd(HWND* value) = 0;
    virtual HRESULT get_Enabled(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Enabled(VARIANT_BOOL value) = 0;
    virtual HRESULT get_SelectionStyle(LONG* value) = 0;
    virtual HRESULT put_SelectionStyle(LONG value) = 0;
    virtual HRESULT get_WordWrap(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_WordWrap(VARIANT_BOOL value) = 0;
};

inline constexpr IID IID_IMSFlexGrid = IMSFlexGrid::iid_;
inline constexpr IID DIID_DMSFlexGridEvents = ::platform::make_guid("8D1F2E40-6A3B-4C59-8E71-0B2C3D4E5F62");
inline constexpr CLSID CLSID_MSFlexGrid = ::platform::make_guid("6262D3A0-531B-11CF-91F6-C2863C385E30");
inline const wchar_t* const kFlexGridProgId = L"ZelkComponents.FlexGrid";

constexpr DISPID DISPID_CLICK = -600;
constexpr DISPID DISPID_DBLCLICK = -601;
constexpr DISPID DISPID_KEYDOWN = -602;
constexpr DISPID DISPID_KEYPRESS = -603;
constexpr DISPID DISPID_KEYUP = -604;
