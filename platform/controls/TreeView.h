// The tree view "SysTreeView32": items with a text, a normal and a selected picture of the image
// list and a value, under parents that expand and collapse, drawn with buttons and dotted lines
// (TVS_HASBUTTONS, TVS_HASLINES, TVS_LINESATROOT), one of them selected (the caret). A selection by
// message, mouse or keyboard asks the parent with TVN_SELCHANGINGW (a nonzero answer keeps the old
// selection), then tells it with TVN_SELCHANGEDW; the selected item is brought into view, its
// parents expanded. Collapsing a parent of the selection selects that parent. Deleting the selected
// item leaves no selection and tells nobody. A right click sends NM_RCLICK; when the parent answers
// 0 the tree sends itself WM_CONTEXTMENU (which goes on to the parent). The wheel scrolls three
// rows a notch. Texts asked of the parent (LPSTR_TEXTCALLBACKW) are not supported: such an item
// shows no text.
#pragma once

#include "platform/controls/CommonNotifications.h"
#include "platform/ui/Images.h"

#include <cstdint>

inline const wchar_t* const WC_TREEVIEWW = L"SysTreeView32";

constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_DISABLEDRAGDROP = 0x0010;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;

using HTREEITEM = struct _TREEITEM*;
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE));
inline HTREEITEM const TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFD));

constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
constexpr UINT TVIF_CHILDREN = 0x0040;

constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_BOLD = 0x0010;
constexpr UINT TVIS_EXPANDED = 0x0020;

struct TVITEMW {
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    UINT stateMask = 0;
    LPWSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    int iSelectedImage = 0;
    int cChildren = 0; // with TVIF_CHILDREN: 1 shows a button without children, 0 none
    LPARAM lParam = 0;
};
using LPTVITEMW = TVITEMW*;

struct TVINSERTSTRUCTW {
    HTREEITEM hParent = nullptr;      // TVI_ROOT or null: a top-level item
    HTREEITEM hInsertAfter = nullptr; // TVI_FIRST, TVI_LAST, TVI_SORT (by text) or a sibling
    TVITEMW item;
};
using LPTVINSERTSTRUCTW = TVINSERTSTRUCTW*;

constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
constexpr UINT TVE_TOGGLE = 0x0003;

constexpr WPARAM TVGN_ROOT = 0x0000;
constexpr WPARAM TVGN_NEXT = 0x0001;
constexpr WPARAM TVGN_PREVIOUS = 0x0002;
constexpr WPARAM TVGN_PARENT = 0x0003;
constexpr WPARAM TVGN_CHILD = 0x0004;
constexpr WPARAM TVGN_FIRSTVISIBLE = 0x0005;
constexpr WPARAM TVGN_NEXTVISIBLE = 0x0006;
constexpr WPARAM TVGN_PREVIOUSVISIBLE = 0x0007;
constexpr WPARAM TVGN_CARET = 0x0009;
constexpr WPARAM TVGN_LASTVISIBLE = 0x000A;

constexpr WPARAM TVSIL_NORMAL = 0;

constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL;
constexpr UINT TVHT_ABOVE = 0x0100;
constexpr UINT TVHT_BELOW = 0x0200;
constexpr UINT TVHT_TORIGHT = 0x0400;
constexpr UINT TVHT_TOLEFT = 0x0800;

struct TVHITTESTINFO {
    POINT pt;
    UINT flags = 0;
    HTREEITEM hItem = nullptr;
};
using LPTVHITTESTINFO = TVHITTESTINFO*;

constexpr UINT TV_FIRST = 0x1100;
// wParam: the item (TVI_ROOT or null: every item); TRUE when deleted.
constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;
// wParam: TVE_xxx, lParam: the item; FALSE for an item without children.
constexpr UINT TVM_EXPAND = TV_FIRST + 2;
// wParam: TRUE for the text's rectangle, FALSE for the whole row; lParam: a RECT whose first bytes
// hold the item on entry. FALSE when the item is not shown (a parent is collapsed).
constexpr UINT TVM_GETITEMRECT = TV_FIRST + 4;
constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
constexpr UINT TVM_GETINDENT = TV_FIRST + 6;
constexpr UINT TVM_GETIMAGELIST = TV_FIRST + 8;
// wParam: TVSIL_NORMAL; lParam: the image list (not owned). Answers the previous one.
constexpr UINT TVM_SETIMAGELIST = TV_FIRST + 9;
// wParam: TVGN_xxx, lParam: the item it starts from; answers the item found or null.
constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;
// wParam: TVGN_CARET (select; null clears the selection) or TVGN_FIRSTVISIBLE (scroll to it).
constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;
constexpr UINT TVM_GETVISIBLECOUNT = TV_FIRST + 16;
constexpr UINT TVM_HITTEST = TV_FIRST + 17;
// Expands the item's parents and scrolls it into view.
constexpr UINT TVM_ENSUREVISIBLE = TV_FIRST + 20;
constexpr UINT TVM_GETITEMHEIGHT = TV_FIRST + 28;
constexpr UINT TVM_GETITEMSTATE = TV_FIRST + 39;
// lParam: the TVINSERTSTRUCTW; answers the new item, null when the parent or the sibling is not
// one of the tree's.
constexpr UINT TVM_INSERTITEMW = TV_FIRST + 50;
constexpr UINT TVM_GETITEMW = TV_FIRST + 62;
constexpr UINT TVM_SETITEMW = TV_FIRST + 63;

constexpr UINT TVN_SELCHANGINGW = TVN_FIRST - 50;
constexpr UINT TVN_SELCHANGEDW = TVN_FIRST - 51;

// How a selection came about (NMTREEVIEWW action).
constexpr UINT TVC_UNKNOWN = 0x0000;
constexpr UINT TVC_BYMOUSE = 0x0001;
constexpr UINT TVC_BYKEYBOARD = 0x0002;

// itemOld and itemNew carry the item, its state and its value (TVIF_HANDLE | TVIF_STATE |
// TVIF_PARAM); a missing item is null.
struct NMTREEVIEWW {
    NMHDR hdr;
    UINT action = 0;
    TVITEMW itemOld;
    TVITEMW itemNew;
    POINT ptDrag;
};
using LPNMTREEVIEWW = NMTREEVIEWW*;
