// The list view "SysListView32" in report view: a header of columns and rows of items, each with a
// text, a picture of the small image list, a value and the texts of its sub-items (one per further
// column). With LVS_EX_CHECKBOXES every item has a check box, held as its state picture (1
// unchecked, 2 checked). A change of an item's state asks the parent with LVN_ITEMCHANGING (a
// nonzero answer keeps the old state) and tells it with LVN_ITEMCHANGED; a new item of a list with
// check boxes gets its unchecked state that way too. A click on the check box or Space toggles it; a
// click on an item or the arrow keys select it. Only the report view is drawn, whatever the view
// style; texts asked of the parent (LPSTR_TEXTCALLBACKW) are not supported and show nothing.
#pragma once

#include "platform/controls/CommonNotifications.h"
#include "platform/ui/Images.h"

inline const wchar_t* const WC_LISTVIEWW = L"SysListView32";

constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;

constexpr DWORD LVS_EX_CHECKBOXES = 0x00000004;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x00000020;

constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;

constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT index)
{
    return index << 12;
}

struct LVITEMW {
    UINT mask = 0;
    int iItem = 0;
    int iSubItem = 0;
    UINT state = 0;
    UINT stateMask = 0;
    LPWSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    LPARAM lParam = 0;
    int iIndent = 0;
};
using LPLVITEMW = LVITEMW*;

constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr UINT LVCF_SUBITEM = 0x0008;
constexpr int LVCFMT_LEFT = 0x0000;
constexpr int LVCFMT_RIGHT = 0x0001;
constexpr int LVCFMT_CENTER = 0x0002;

struct LVCOLUMNW {
    UINT mask = 0;
    int fmt = LVCFMT_LEFT;
    int cx = 0;
    LPWSTR pszText = nullptr;
    int cchTextMax = 0;
    int iSubItem = 0;
};
using LPLVCOLUMNW = LVCOLUMNW*;

// Widths of LVM_SETCOLUMNWIDTH: the widest content; the wider of the content and the header (the
// last column: at least the rest of the control's width).
constexpr int LVSCW_AUTOSIZE = -1;
constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;

constexpr WPARAM LVSIL_NORMAL = 0;
constexpr WPARAM LVSIL_SMALL = 1;
constexpr WPARAM LVSIL_STATE = 2;

constexpr int LVIR_BOUNDS = 0;
constexpr int LVIR_ICON = 1;
constexpr int LVIR_LABEL = 2;

constexpr UINT LVHT_NOWHERE = 0x0001;
constexpr UINT LVHT_ONITEMICON = 0x0002;
constexpr UINT LVHT_ONITEMLABEL = 0x0004;
constexpr UINT LVHT_ONITEMSTATEICON = 0x0008;
constexpr UINT LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;
struct LVHITTESTINFO {
    POINT pt;
    UINT flags = 0;
    int iItem = -1;
    int iSubItem = 0;
};

constexpr UINT LVM_FIRST = 0x1000;
// wParam: LVSIL_xxx; lParam: the image list (not owned); answers the previous one.
constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;
constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
// wParam: the item; lParam: a RECT whose left holds LVIR_xxx on entry.
constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;
constexpr UINT LVM_HITTEST = LVM_FIRST + 18;
constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
// wParam: the column; lParam's low word: pixels, LVSCW_AUTOSIZE or LVSCW_AUTOSIZE_USEHEADER.
constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;
// wParam: the item, -1 for every item; lParam: an LVITEMW with state and stateMask.
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
// wParam: the item; lParam: the state bits asked for.
constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
// wParam: the bits to change (0: all), lParam: their values; answers the previous style.
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
constexpr UINT LVM_GETITEMW = LVM_FIRST + 75;
constexpr UINT LVM_SETITEMW = LVM_FIRST + 76;
// lParam: the LVITEMW (iItem: where; iSubItem 0); answers the new item's index, -1 on failure.
constexpr UINT LVM_INSERTITEMW = LVM_FIRST + 77;
constexpr UINT LVM_GETCOLUMNW = LVM_FIRST + 95;
// wParam: where; lParam: the LVCOLUMNW; answers the new column's index, -1 on failure.
constexpr UINT LVM_INSERTCOLUMNW = LVM_FIRST + 97;
// wParam: the item; lParam: an LVITEMW with iSubItem (and the buffer for GET, which answers the
// length copied).
constexpr UINT LVM_GETITEMTEXTW = LVM_FIRST + 115;
constexpr UINT LVM_SETITEMTEXTW = LVM_FIRST + 116;

constexpr UINT LVN_ITEMCHANGING = LVN_FIRST - 0;
constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;

struct NMLISTVIEW {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0; // LVIF_STATE
    POINT ptAction;
    LPARAM lParam = 0; // the item's value
};
using LPNMLISTVIEW = NMLISTVIEW*;
