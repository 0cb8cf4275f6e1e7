// The "STATIC" window class: texts, icons, bitmaps and etched lines.
//
// Text statics (SS_LEFT, SS_CENTER, SS_RIGHT) wrap at word breaks; SS_CENTERIMAGE shows one line
// centred vertically and an ellipsis style one shortened line; "&" underlines the next character
// unless SS_NOPREFIX. Before painting, the static asks its parent for colours and a background
// brush with WM_CTLCOLORSTATIC (a hollow brush leaves what lies below); a disabled static draws its
// text grayed. SS_ICON and SS_BITMAP show the image of STM_SETICON or STM_SETIMAGE at their
// top-left corner and take its size, or centre it in their size with SS_CENTERIMAGE; the static
// does not own the image (the previous one is answered for the caller to free). Without SS_NOTIFY
// the mouse passes through to the window below; with it, a button press sends STN_CLICKED.
// The class keeps its style live: a style changed with SetWindowLongPtrW shows at the next paint.
#pragma once

#include "platform/ui/Images.h"

constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_ICON = 0x0003;
constexpr DWORD SS_BITMAP = 0x000E;
constexpr DWORD SS_ETCHEDHORZ = 0x0010;
constexpr DWORD SS_ETCHEDVERT = 0x0011;
constexpr DWORD SS_ETCHEDFRAME = 0x0012;
constexpr DWORD SS_TYPEMASK = 0x001F;
constexpr DWORD SS_NOPREFIX = 0x0080;
constexpr DWORD SS_NOTIFY = 0x0100;
constexpr DWORD SS_CENTERIMAGE = 0x0200;
constexpr DWORD SS_EDITCONTROL = 0x2000;
constexpr DWORD SS_ENDELLIPSIS = 0x4000;
constexpr DWORD SS_PATHELLIPSIS = 0x8000;
constexpr DWORD SS_WORDELLIPSIS = 0xC000;
constexpr DWORD SS_ELLIPSISMASK = 0xC000;

inline const wchar_t* const WC_STATIC = L"Static";

// wParam: the icon; answers the previous icon.
constexpr UINT STM_SETICON = 0x0170;
constexpr UINT STM_GETICON = 0x0171;
// wParam: IMAGE_BITMAP (SS_BITMAP) or IMAGE_ICON (SS_ICON), lParam: the image; answers the previous
// image of that type, 0 for a type the static's style does not show.
constexpr UINT STM_SETIMAGE = 0x0172;
constexpr UINT STM_GETIMAGE = 0x0173;

// Notification codes (WM_COMMAND) of statics with SS_NOTIFY.
constexpr WORD STN_CLICKED = 0;
