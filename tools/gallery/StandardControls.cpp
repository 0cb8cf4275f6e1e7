// The gallery's page of standard controls.
#include "tools/gallery/StandardControls.h"
#include "tools/gallery/GallerySupport.h"

#include "platform/controls/ButtonControl.h"
#include "platform/controls/ComboBoxControl.h"
#include "platform/controls/EditControl.h"
#include "platform/controls/FileDialogs.h"
#include "platform/controls/PopupMenus.h"
#include "platform/controls/StaticControl.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Images.h"
#include "platform/ui/Render.h"
#include "platform/ui/WindowManager.h"
#include "platform/win32/Module.h"

#include <string>
#include <vector>

namespace gallery {

namespace {

constexpr int kPageDialog = 4;
// The command ids must not be 0, which TrackPopupMenu returns for a dismissed menu.
constexpr UINT kCollapse = 100;
constexpr UINT kExpand = 101;

// The pictures the page shows; statics and buttons do not own theirs.
struct Pictures {
    HICON icon = nullptr;
    HBITMAP bitmap = nullptr;
    HBITMAP square = nullptr;
};

// The selection is a zero-based index, so it is set after the items are there: 1 in the span list
// picks "1 min".
void Fill(HWND page, int id, const std::vector<const wchar_t*>& items, int selection)
{
    for (const wchar_t* item : items)
        SendDlgItemMessageW(page, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendDlgItemMessageW(page, id, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

void Init(HWND page)
{
    // Lives on the heap because the page needs the handles after Init returns; the pointer stays
    // in DWLP_USER until Free takes it back.
    auto* pictures = new Pictures;
    HINSTANCE module = Module();
    pictures->icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(20), IMAGE_ICON, 16, 16, 0));
    // Width and height 0 without LR_DEFAULTSIZE load the bitmap in its own size, whereas the icon
    // is asked for at 16 by 16.
    pictures->bitmap =
        static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(10), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    pictures->square = static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(30), IMAGE_BITMAP, 0, 0, 0));
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(pictures));
    SendDlgItemMessageW(page, kStdStateIcon, STM_SETICON, reinterpret_cast<WPARAM>(pictures->icon), 0);
    SendDlgItemMessageW(page, kStdPicture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(pictures->bitmap));
    SendDlgItemMessageW(page, kStdBitmapButton, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(pictures->square));
    SendDlgItemMessageW(page, kStdIconButton, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(pictures->icon));
    SendDlgItemMessageW(page, kStdUseSystemTime, BM_SETCHECK, BST_CHECKED, 0);
    SendDlgItemMessageW(page, kStdFactoryAccess, BM_SETCHECK, BST_CHECKED, 0);
    SendDlgItemMessageW(page, kStdOneSecond, BM_SETCHECK, BST_CHECKED, 0);
    SetDlgItemTextW(page, kStdNotes,
                    L"The static edit shows longer notes.\r\nIt scrolls with its bars and the wheel.\r\n"
                    L"Line three\r\nLine four\r\nLine five");
    Fill(page, kStdSpan, {L"10 s", L"1 min", L"10 min"}, 1);
    Fill(page, kStdUnits, {L"bar", L"psi", L"kPa"}, 0);
    Fill(page, kStdLocked, {L"mA"}, 0);
    // Disabling a control only keeps out mouse and keyboard input; messages such as the
    // BM_SETCHECK and CB_SETCURSEL above still work on it.
    for (int id : {kStdRange, kStdStop, kStdFactoryAccess, kStdLocked})
        EnableWindow(GetDlgItem(page, id), FALSE);
}

// Counterpart of Init, run from WM_DESTROY. A null pointer means there is nothing to release,
// either because Init never stored one or because Free has already run.
void Free(HWND page)
{
    auto* pictures = reinterpret_cast<Pictures*>(GetWindowLongPtrW(page, DWLP_USER));
    if (!pictures)
        return;
    // Cleared before the handles go, so that no stale pointer stays in the window.
    SetWindowLongPtrW(page, DWLP_USER, 0);
    DestroyIcon(pictures->icon);
    DeleteObject(pictures->bitmap);
    DeleteObject(pictures->square);
    delete pictures;
}

void SaveAs(HWND page)
{
    // Serves both ways: the pattern goes in as the initial file name and the chosen path comes
    // back, so nMaxFile must match the array's length.
    wchar_t file[260] = L"*.csv";
    OPENFILENAMEW ofn;
    ofn.hwndOwner = page;
    // Pairs of a description and a pattern, each ended by a null. The literal's own terminator
    // adds the second null that closes the list.
    ofn.lpstrFilter = L"Comma Separated Values (*.csv)\0*.csv\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = 260;
    ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT | OFN_HIDEREADONLY;
    ofn.lpstrDefExt = L"";
    // A zero result stands for a failure of the dialog as well as for the user's cancel; both are
    // reported as cancelled.
    const std::wstring outcome = GetSaveFileNameW(&ofn) ? L"Save as: " + std::wstring(file) : L"Save as: cancelled";
    SetDlgItemTextW(page, kStdOutcome, outcome.c_str());
}

// The position arrives in the page's client coordinates, but TrackPopupMenu expects screen
// coordinates, hence the conversion.
void Menu(HWND page, LPARAM at)
{
    POINT p{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    ClientToScreen(page, &p);
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, kCollapse, L"Collapse");
    AppendMenuW(menu, MF_STRING, kExpand, L"Expand");
    // With TPM_RETURNCMD the call returns the chosen id itself instead of sending WM_COMMAND, so
    // PageProc needs no case for the two menu commands.
    const UINT chosen =
        static_cast<UINT>(TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, p.x, p.y, 0, page, nullptr));
    DestroyMenu(menu);
    SetDlgItemTextW(page, kStdOutcome,
                    chosen == kCollapse ? L"Menu: Collapse"
                    : chosen == kExpand ? L"Menu: Expand"
                                        : L"Menu: dismissed");
}

INT_PTR PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        Init(page);
        // FALSE tells the dialog manager that it need not set the default focus.
        return FALSE;
    case WM_DESTROY:
        Free(page);
        return FALSE;
    case WM_COMMAND:
        // The low word is the control's id, the high word its notification; other notifications of
        // the same button fall through to FALSE.
        if (LOWORD(static_cast<DWORD>(wParam)) == kStdSaveAs && HIWORD(static_cast<DWORD>(wParam)) == BN_CLICKED) {
            SaveAs(page);
            return TRUE;
        }
        return FALSE;
    case WM_RBUTTONUP:
        Menu(page, lParam);
        return TRUE;
    default:
        return FALSE;
    }
}

// The page's window: the page dialog over its client area.
LRESULT HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The page is made while the host is being created, and -1 makes the host's creation fail too,
    // so a host without its page cannot remain.
    if (message == WM_CREATE)
        return ShowDialogOver(window, kPageDialog, &PageProc) ? 0 : -1;
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

bool RegisterStandardControls()
{
    // The static's initializer runs once, on the first call; later calls return that first
    // outcome, a failure included, without registering again.
    static const bool registered = [] {
        WNDCLASSEXW cls;
        cls.lpfnWndProc = &HostProc;
        cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // A class background may be a system colour's index plus one in place of a brush handle.
        cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_BTNFACE + 1));
        cls.lpszClassName = L"Gallery.StandardControls";
        return RegisterClassExW(&cls) != 0;
    }();
    return registered;
}

HWND StandardControlsPage(HWND gallery)
{
    // HostProc gives the host the page as its child, so the host's first child is the page.
    HWND host = GetDlgItem(gallery, kStandardControls);
    return host ? GetWindow(host, GW_CHILD) : nullptr;
}

void ShowPictureStates(HWND gallery)
{
    HWND page = StandardControlsPage(gallery);
    if (!page)
        return;
    HWND focused = GetDlgItem(page, kStdLongTag);
    SetFocus(focused);
    // The end position is exclusive: characters 9 to 19 are selected, eleven in all.
    SendMessageW(focused, EM_SETSEL, 9, 20);
    SendDlgItemMessageW(page, kStdSpan, CB_SHOWDROPDOWN, TRUE, 0);
}

} // namespace gallery
