// The "BUTTON" window class: push buttons (with the default-button frame), automatic check boxes,
// automatic radio buttons and group boxes.
//
// A press of the left mouse button takes the focus and the capture; releasing it over the button
// clicks it, as a press and release of Space does while it has the focus. A click first changes
// the state of an automatic check box (checked and unchecked in turn) or radio button (checked,
// and every other automatic radio button of its group unchecked: the siblings from the last one
// with WS_GROUP at or before it up to the next one with WS_GROUP), then sends BN_CLICKED to the
// parent. Check boxes, radio buttons and group boxes ask the parent for their colours with
// WM_CTLCOLORSTATIC. BS_BITMAP and BS_ICON buttons show the image of BM_SETIMAGE (not owned)
// instead of their text; a push button without those styles shows a bitmap of BM_SETIMAGE left of
// its text. The style is kept live: BM_SETSTYLE or SetWindowLongPtrW show at the
// next paint.
#pragma once

#include "platform/ui/Dialogs.h"
#include "platform/ui/Images.h"

constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
constexpr DWORD BS_GROUPBOX = 0x0007;
constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
constexpr DWORD BS_TYPEMASK = 0x000F;
constexpr DWORD BS_TEXT = 0x0000;
constexpr DWORD BS_ICON = 0x0040;
constexpr DWORD BS_BITMAP = 0x0080;
constexpr DWORD BS_LEFT = 0x0100;
constexpr DWORD BS_RIGHT = 0x0200;
constexpr DWORD BS_CENTER = 0x0300;
constexpr DWORD BS_TOP = 0x0400;
constexpr DWORD BS_BOTTOM = 0x0800;
constexpr DWORD BS_VCENTER = 0x0C00;
constexpr DWORD BS_MULTILINE = 0x2000;

inline const wchar_t* const WC_BUTTON = L"Button";

// Check states.
constexpr WPARAM BST_UNCHECKED = 0x0000;
constexpr WPARAM BST_CHECKED = 0x0001;
constexpr LRESULT BST_PUSHED = 0x0004;
constexpr LRESULT BST_FOCUS = 0x0008;

// Answers BST_CHECKED or BST_UNCHECKED (always unchecked for push buttons and group boxes).
constexpr UINT BM_GETCHECK = 0x00F0;
// wParam: BST_CHECKED or BST_UNCHECKED; only check boxes and radio buttons keep it.
constexpr UINT BM_SETCHECK = 0x00F1;
// The check state with BST_PUSHED while the button is held down and BST_FOCUS while it has the focus.
constexpr UINT BM_GETSTATE = 0x00F2;
// wParam: the new button style (the low word of GWL_STYLE), lParam: TRUE to redraw.
constexpr UINT BM_SETSTYLE = 0x00F4;
// A press and release of the left mouse button on the button (what the dialog keyboard interface
// sends to a radio button that the arrow keys reached).
constexpr UINT BM_CLICK = 0x00F5;
// wParam: IMAGE_BITMAP or IMAGE_ICON; answers the image of that type.
constexpr UINT BM_GETIMAGE = 0x00F6;
// wParam: IMAGE_BITMAP or IMAGE_ICON, lParam: the image; answers the previous image.
constexpr UINT BM_SETIMAGE = 0x00F7;
