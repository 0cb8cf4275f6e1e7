// The IP address control "SysIPAddress32": four fields of up to three digits, child windows of the
// class "EDIT", with dots between them. Digits typed into a field go to the next field after three
// digits, "." or a space moves on, Backspace and Left at a field's start and Right at its end move to
// the neighbouring field; other characters are refused, and a field that holds more than 255 becomes
// 255 when it loses the focus. The fields' EN_CHANGE reaches the parent as the control's EN_CHANGE;
// EN_SETFOCUS and EN_KILLFOCUS reach it when the focus enters or leaves the whole control. The
// control itself passes the focus on to its first field.
#pragma once

#include "platform/controls/CommonNotifications.h"

inline const wchar_t* const WC_IPADDRESSW = L"SysIPAddress32";

constexpr UINT IPM_CLEARADDRESS = WM_USER + 100;
// lParam: the address, first field in the high byte.
constexpr UINT IPM_SETADDRESS = WM_USER + 101;
// lParam: the DWORD that receives the address (empty fields as 0); answers the number of fields
// that are not empty.
constexpr UINT IPM_GETADDRESS = WM_USER + 102;
// wParam: the field (0 to 3) that gets the focus with its text selected; beyond 3 the first empty
// field (the first when none is empty).
constexpr UINT IPM_SETFOCUS = WM_USER + 104;
constexpr UINT IPM_ISBLANK = WM_USER + 105;

constexpr LPARAM MAKEIPADDRESS(BYTE b1, BYTE b2, BYTE b3, BYTE b4)
{
    return static_cast<LPARAM>((static_cast<DWORD>(b1) << 24) | (static_cast<DWORD>(b2) << 16) |
                               (static_cast<DWORD>(b3) << 8) | static_cast<DWORD>(b4));
}
constexpr BYTE FIRST_IPADDRESS(DWORD address)
{
    return static_cast<BYTE>((address >> 24) & 0xFF);
}
constexpr BYTE SECOND_IPADDRESS(DWORD address)
{
    return static_cast<BYTE>((address >> 16) & 0xFF);
}
constexpr BYTE THIRD_IPADDRESS(DWORD address)
{
    return static_cast<BYTE>((address >> 8) & 0xFF);
}
constexpr BYTE FOURTH_IPADDRESS(DWORD address)
{
    return static_cast<BYTE>(address & 0xFF);
}
