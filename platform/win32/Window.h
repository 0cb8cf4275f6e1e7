// Windows: classes, the window tree (parent, children in Z order, owner), styles, ids, texts and
// the window procedure. Hidden message-only windows and the windows of the user interface are the
// same kind of object; what the user interface adds (geometry changes, painting, focus, input)
// lives in platform/ui.
#pragma once

#include "platform/win32/Messages.h"

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using HINSTANCE = void*;
using HMENU = void*;
using ATOM = WORD;
using HICON = struct HICON__*;
using HCURSOR = HICON;
using HBRUSH = struct HBRUSH__*;

struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};

struct WNDCLASSEXW {
    UINT cbSize = sizeof(WNDCLASSEXW);
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    LPCWSTR lpszMenuName = nullptr;
    LPCWSTR lpszClassName = nullptr;
    HICON hIconSm = nullptr;
};

struct CREATESTRUCTW {
    LPVOID lpCreateParams = nullptr;
    HINSTANCE hInstance = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = nullptr;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    LONG style = 0;
    LPCWSTR lpszName = nullptr;
    LPCWSTR lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

// Parent of a message-only window.
inline HWND const HWND_MESSAGE = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-3));

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_PARENTDC = 0x0080;
constexpr UINT CS_GLOBALCLASS = 0x4000;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000u;
constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_CHILD = 0x40000000u;
constexpr DWORD WS_MINIMIZE = 0x20000000u;
constexpr DWORD WS_VISIBLE = 0x10000000u;
constexpr DWORD WS_DISABLED = 0x08000000u;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000u;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000u;
constexpr DWORD WS_MAXIMIZE = 0x01000000u;
constexpr DWORD WS_CAPTION = 0x00C00000u;
constexpr DWORD WS_BORDER = 0x00800000u;
constexpr DWORD WS_DLGFRAME = 0x00400000u;
constexpr DWORD WS_VSCROLL = 0x00200000u;
constexpr DWORD WS_HSCROLL = 0x00100000u;
constexpr DWORD WS_SYSMENU = 0x00080000u;
constexpr DWORD WS_THICKFRAME = 0x00040000u;
constexpr DWORD WS_GROUP = 0x00020000u;
constexpr DWORD WS_TABSTOP = 0x00010000u;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000u;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000u;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;

// Extended window styles.
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001u;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004u;
constexpr DWORD WS_EX_TOPMOST = 0x00000008u;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020u;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080u;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100u;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200u;
constexpr DWORD WS_EX_CONTEXTHELP = 0x00000400u;
constexpr DWORD WS_EX_RIGHT = 0x00001000u;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000u;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000u;

// Default position and size of a top-level window.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// Window long indices; a non-negative index reads the window's extra bytes (cbWndExtra).
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;
constexpr int GWL_WNDPROC = GWLP_WNDPROC;
constexpr int GWL_ID = GWLP_ID;
constexpr int GWL_USERDATA = GWLP_USERDATA;

// Class long indices.
constexpr int GCLP_HBRBACKGROUND = -10;
constexpr int GCLP_HCURSOR = -12;
constexpr int GCL_CBWNDEXTRA = -18;
constexpr int GCLP_WNDPROC = -24;
constexpr int GCL_STYLE = -26;

// GetWindow relations.
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;

// GetAncestor relations.
constexpr UINT GA_PARENT = 1;
constexpr UINT GA_ROOT = 2;
constexpr UINT GA_ROOTOWNER = 3;

// The window messages that creation, destruction, texts and styles send.
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_STYLECHANGING = 0x007C;
constexpr UINT WM_STYLECHANGED = 0x007D;
constexpr UINT WM_NCCALCSIZE = 0x0083;

// WM_SIZE kinds.
constexpr WPARAM SIZE_RESTORED = 0;

// SetWindowPos flags, also those of WINDOWPOS.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOSENDCHANGING = 0x0400;

struct WINDOWPOS {
    HWND hwnd = nullptr;
    HWND hwndInsertAfter = nullptr;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
};

struct STYLESTRUCT {
    DWORD styleOld = 0;
    DWORD styleNew = 0;
};

// A class belongs to the module of its hInstance (null: the program) and is keyed by that module
// and its name, compared without case, so that two libraries each have their own class of one name.
// 0 with ERROR_CLASS_ALREADY_EXISTS for a name the module has taken, or for a global class
// (CS_GLOBALCLASS) whose name another global class has. The class keeps its style, procedure,
// extra window bytes, cursor and background brush.
ATOM RegisterClassExW(const WNDCLASSEXW* windowClass);
// The class of the module and name only. FALSE with ERROR_CLASS_HAS_WINDOWS while windows of the
// class exist (the class stays).
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
// The registration of the class that a window of the module would be made of (for superclassing:
// copy it, give it another name and procedure and register that): the module's own class of the
// name, else a global class, else the program's (which holds the platform's classes);
// lpszClassName points at the class's own name. FALSE with ERROR_CLASS_DOES_NOT_EXIST for an
// unknown class. CreateWindowExW finds its class by name and instance the same way.
BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* windowClass);
// The class name as registered; returns its length, 0 for an unknown window.
int GetClassNameW(HWND window, LPWSTR name, int size);
// GCLP_HCURSOR, GCLP_HBRBACKGROUND, GCL_STYLE, GCL_CBWNDEXTRA and GCLP_WNDPROC of the window's class.
ULONG_PTR GetClassLongPtrW(HWND window, int index);
// GCLP_HCURSOR, GCLP_HBRBACKGROUND and GCL_STYLE can be changed; returns the previous value.
ULONG_PTR SetClassLongPtrW(HWND window, int index, LONG_PTR value);

// The window belongs to the calling thread; its procedure receives WM_NCCREATE and WM_CREATE
// (lParam: the CREATESTRUCTW) before this returns. FALSE from WM_NCCREATE or -1 from WM_CREATE
// destroys it again and gives null. A message-only window (parent HWND_MESSAGE) receives only
// these two messages. Other windows then receive WM_SIZE and WM_MOVE with their client size and
// position; WS_CHILD needs a parent and makes the window its child, placed at the bottom of its
// siblings' Z order (so creation order is tab order); a parent without WS_CHILD becomes the
// owner (its top-level window). menu is the control id of a child. WS_VISIBLE shows the window
// once it is created.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter);
// Only the owning thread may destroy a window. Its owned windows are destroyed first; then the
// window receives WM_DESTROY (its children still exist), its children are destroyed in Z order
// (each the same way), and it receives WM_NCDESTROY last. Its queued messages and timers are
// discarded.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
// The default handling: WM_NCCREATE keeps the window text of the CREATESTRUCTW, WM_CLOSE destroys
// the window, WM_SETTEXT / WM_GETTEXT / WM_GETTEXTLENGTH keep the text, WM_WINDOWPOSCHANGED sends
// WM_SIZE and WM_MOVE; the user interface adds painting, input and the other default behaviour.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// On the owning thread the procedure is called directly; from another thread the call is queued
// to the owner and the caller waits, running calls that arrive for its own thread meanwhile.
// 0 when the window is unknown or its thread ended.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls a procedure that a subclass replaced (the previous GWLP_WNDPROC).
LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// GWLP_WNDPROC, GWLP_USERDATA, GWLP_ID, GWLP_HINSTANCE, GWLP_HWNDPARENT (the owner), GWL_STYLE,
// GWL_EXSTYLE and offsets into the extra window bytes. Setting GWL_STYLE or GWL_EXSTYLE sends
// WM_STYLECHANGING and WM_STYLECHANGED (wParam: the index, lParam: the STYLESTRUCT).
LONG_PTR GetWindowLongPtrW(HWND window, int index);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
LONG GetWindowLongW(HWND window, int index);
LONG SetWindowLongW(HWND window, int index, LONG value);
// The owning thread's id; processId (when given) receives 1.
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);

// The window tree.
// The parent of a child window, the owner of another window; null for none.
HWND GetParent(HWND window);
// Makes the window a child of newParent (null: a top-level window), at the top of its new
// siblings' Z order, keeping its position in the client coordinates of the parent. Returns the
// previous parent; null on failure.
HWND SetParent(HWND window, HWND newParent);
HWND GetAncestor(HWND window, UINT flags);
HWND GetWindow(HWND window, UINT relation);
HWND GetTopWindow(HWND window);
// The first direct child with that control id.
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
// Every descendant of the parent, each child before its own children, siblings in Z order (top
// first); ends early when the procedure answers FALSE.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC procedure, LPARAM lParam);
// Whether window is a descendant of parent.
BOOL IsChild(HWND parent, HWND window);

// Window texts, through WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH.
BOOL SetWindowTextW(HWND window, LPCWSTR text);
int GetWindowTextW(HWND window, LPWSTR text, int size);
int GetWindowTextLengthW(HWND window);

// The help context id of a window (WM_HELP reports it).
BOOL SetWindowContextHelpId(HWND window, DWORD id);
DWORD GetWindowContextHelpId(HWND window);

// Visible: the window and every ancestor have WS_VISIBLE. Enabled: the window has no WS_DISABLED.
BOOL IsWindowVisible(HWND window);
BOOL IsWindowEnabled(HWND window);
