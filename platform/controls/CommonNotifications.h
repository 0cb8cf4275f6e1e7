// The notification codes and records that the common controls share, and the range of codes that
// each control sends in WM_NOTIFY.
#pragma once

#include "platform/ui/WindowMessages.h"

#include <cstdint>

// Codes of each control's range (negative, as unsigned).
constexpr UINT NM_FIRST = 0;
constexpr UINT NM_CLICK = NM_FIRST - 2;
constexpr UINT NM_DBLCLK = NM_FIRST - 3;
constexpr UINT NM_RETURN = NM_FIRST - 4;
constexpr UINT NM_RCLICK = NM_FIRST - 5;
constexpr UINT NM_SETFOCUS = NM_FIRST - 7;
constexpr UINT NM_KILLFOCUS = NM_FIRST - 8;
constexpr UINT LVN_FIRST = 0u - 100u;
constexpr UINT TVN_FIRST = 0u - 400u;
constexpr UINT TTN_FIRST = 0u - 520u;
constexpr UINT TCN_FIRST = 0u - 550u;
constexpr UINT TBN_FIRST = 0u - 700u;
constexpr UINT MCN_FIRST = 0u - 750u;
constexpr UINT DTN_FIRST = 0u - 740u;
constexpr UINT DTN_FIRST2 = 0u - 753u;
constexpr UINT IPN_FIRST = 0u - 860u;

// A text that the control asks of its owner when it needs it, in place of a text pointer.
inline wchar_t* const LPSTR_TEXTCALLBACKW = reinterpret_cast<wchar_t*>(static_cast<std::intptr_t>(-1));

// NM_CLICK and NM_RCLICK of the status bar: the part under the mouse.
struct NMMOUSE {
    NMHDR hdr;
    DWORD_PTR dwItemSpec = 0;
    DWORD_PTR dwItemData = 0;
    POINT pt;
    LPARAM dwHitInfo = 0;
};
using LPNMMOUSE = NMMOUSE*;

// Styles of the bars that place themselves along their parent's edge (toolbar, status bar).
constexpr DWORD CCS_TOP = 0x0001;
constexpr DWORD CCS_NOMOVEY = 0x0002;
constexpr DWORD CCS_BOTTOM = 0x0003;
constexpr DWORD CCS_NORESIZE = 0x0004; // keeps the size and place it was created with
constexpr DWORD CCS_NOPARENTALIGN = 0x0008;
constexpr DWORD CCS_NODIVIDER = 0x0040;
