// Dialogs from templates, the dialog procedure and the keyboard interface of dialogs (Tab order,
// arrow keys in groups, Enter and Escape).
#pragma once

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/GdiText.h"

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// The extra bytes of the dialog class: the message result, the dialog procedure, a user value.
constexpr int DWLP_MSGRESULT = 0;
constexpr int DWLP_DLGPROC = 8;
constexpr int DWLP_USER = 16;
constexpr int DLGWINDOWEXTRA = 32;

// Dialog styles.
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_FIXEDSYS = 0x0008;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_NOFAILCREATE = 0x0010;
constexpr DWORD DS_CONTROL = 0x0400;
constexpr DWORD DS_CENTER = 0x0800;

// The class of dialogs without a class of their own.
inline const wchar_t* const WC_DIALOG = L"#32770";

// The notification that the dialog manager sends for Enter on a push button.
constexpr WORD BN_CLICKED = 0;

// Creates a modeless dialog: the dialog window (template size converted from dialog units through
// the template font's base units), its font (WM_SETFONT), its items (each with the dialog's font),
// then WM_INITDIALOG (wParam: the first tab item, lParam: param); a TRUE answer gives the first tab
// item the focus when the dialog is a visible top-level window. Items whose class is a class id in
// braces are hosted components, created by the ActiveX dialog classes, not here. Null when an item
// cannot be created (unless DS_NOFAILCREATE) or when the dialog destroyed itself during
// WM_INITDIALOG.
HWND CreateDialogIndirectParamW(HINSTANCE instance, const platform::ui::DialogTemplate* dialog, HWND parent,
                                DLGPROC procedure, LPARAM param);
// The template of that id from the module's resource file (platform/ui/ResourceFile.h).
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC procedure, LPARAM param);
// The dialog class's procedure: calls the dialog procedure first; when it answers TRUE the result is
// DWLP_MSGRESULT (or its answer itself for WM_INITDIALOG and the WM_CTLCOLOR messages). Its own
// handling: the face-coloured background, the dialog font, the default button id, focus to the
// first tab item on WM_SETFOCUS, WM_NEXTDLGCTL, and IDCANCEL on WM_CLOSE.
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Converts a rectangle from dialog units to pixels with the dialog font's base units.
BOOL MapDialogRect(HWND dialog, LPRECT rect);

// The next (or previous) item after control that is visible, enabled and has WS_TABSTOP, in Z order,
// through the children of WS_EX_CONTROLPARENT windows, wrapping around. A null control starts after
// the last item (before the first one going back). Null when there is none.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// The next (or previous) visible, enabled item of control's group (WS_GROUP starts a group).
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// Handles the keyboard interface of the dialog for a message of the dialog or one of its
// descendants: Tab and Shift+Tab move the focus through the tab items (a text box reached so has
// its text selected), arrows through the group (a radio button reached so is clicked),
// Enter sends WM_COMMAND for the focused push button or the default id, Escape for IDCANCEL; the
// WM_GETDLGCODE answer of the focused window can claim a key. Other messages of the dialog are
// translated and dispatched. TRUE when the message belonged to the dialog.
BOOL IsDialogMessageW(HWND dialog, LPMSG message);

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int size);

namespace platform::ui {

// The pixel size of a template's client area: width x base unit / 4, height x base unit / 8,
// rounded as MulDiv rounds, with the base units of the template's font.
SIZE DialogPixelSize(const DialogTemplate& dialog);
// The logical font of a template (height -MulDiv(points, 96, 72)).
void TemplateFont(const DialogTemplate& dialog, LOGFONTW& font);

// Hosted components of a template (class ids in braces), created by the ActiveX dialog classes:
// a host registers the function that creates one; without it such an item cannot be created.
using ComponentCreator = HRESULT (*)(HWND dialog, const DialogItem& item, const RECT& pixels);
void SetComponentCreator(ComponentCreator creator);
ComponentCreator GetComponentCreator();
// Creates the hosted components of the template in the dialog; S_OK when it has none.
HRESULT CreateTemplateComponents(HWND dialog, const DialogTemplate& dialog_template);

// Dialogs built in code. The template of a modal dialog with the caption, the client size in dialog
// units and the dialog font (MS Shell Dlg, 8 pt); no items yet.
DialogTemplate ModalDialogTemplate(const std::wstring& caption, int cx, int cy);
// An item of such a template: a visible child window of the class with the text, at the place and
// size in dialog units, with its own styles.
DialogItem ChildItem(int id, const wchar_t* className, const std::wstring& text, int x, int y, int cx, int cy,
                     DWORD style, DWORD exStyle = 0);
// Places a dialog in the middle of its owner's top-level window (of the screen without one).
void CentreOnOwner(HWND dialog, HWND owner);

} // namespace platform::ui
