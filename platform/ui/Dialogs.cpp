// Dialogs from templates, the dialog class, tab and group navigation and the dialog keyboard
// interface.
#include "platform/ui/Dialogs.h"

#include "platform/ui/GdiText.h"
#include "platform/ui/ResourceFile.h"
#include "platform/ui/WindowManager.h"
#include "platform/win32/Debug.h"
#include "platform/win32/ErrorMessages.h"
#include "platform/win32/KernelInternals.h"
#include "platform/win32/WindowInternals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

using namespace platform;

namespace {

// Turns dialog templates into windows and runs them afterwards. CreateDialogIndirectParamW
// converts dialog units to pixels, builds the hidden window and its plain items, and only then
// installs the dialog procedure and sends WM_INITDIALOG. CreateTemplateComponents adds the items
// with braces in a separate call that needs the finished dialog and a registered creator.
// DefDlgProcW offers a message to the dialog procedure before its own handling, and
// IsDialogMessageW turns keys into focus moves and WM_COMMAND. Tab and arrow navigation both
// search the flat list that Collect builds. The font and default id of a window live in one map
// under StateLock, from first use until WM_NCDESTROY.
struct DialogState {
    HFONT font = nullptr;
    // Set when CreateDialogIndirectParamW made the font from the template; WM_NCDESTROY deletes
    // the font only then, since other fonts belong to whoever sent WM_SETFONT.
    bool ownsFont = false;
    // Zero means that none was set: DM_GETDEFID then answers 0 and Enter falls back to IDOK.
    WORD defaultId = 0;
};

std::mutex& StateLock()
{
    // Allocated once and not deleted, so a window destroyed while static objects are being torn
    // down can still lock it. The mutex is not recursive: no message may be sent to a dialog while
    // it is held.
    static auto* lock = new std::mutex;
    return *lock;
}

// Callers hold StateLock for as long as they use the map or an iterator into it.
std::map<HWND, DialogState>& States()
{
    static auto* states = new std::map<HWND, DialogState>;
    return *states;
}

// Null until a host registers one; CreateTemplateComponents then fails at the first item with
// braces.
ui::ComponentCreator g_creator = nullptr;

// What the keyboard interface sends to the controls it moves to: a text box (DLGC_HASSETSEL) gets
// its whole text selected (EM_SETSEL 0, -1), an automatic radio button is clicked (BM_CLICK).
constexpr UINT kSelectText = 0x00B1;
constexpr UINT kClickButton = 0x00F5;

// Moves the focus to the control as the keyboard interface does.
void FocusByKeyboard(HWND control, bool selectText)
{
    SetFocus(control);
    // Handlers run by SetFocus may send the focus elsewhere, and a control that did not keep it
    // must not have its text selected.
    if (GetFocus() != control)
        return;
    const LRESULT code = SendMessageW(control, WM_GETDLGCODE, 0, 0);
    // Tab and WM_NEXTDLGCTL pass true; arrow keys pass false, so a text box reached by them keeps
    // its selection.
    if (selectText && (code & DLGC_HASSETSEL))
        SendMessageW(control, kSelectText, 0, static_cast<LPARAM>(-1));
}

// Multiplies in 64 bits so the product cannot overflow, then rounds halves away from zero: 5 * 6 /
// 4 is (30 + 2) / 4 = 8, and -5 gives -8. A zero denominator gives -1.
int MulDiv(int value, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = std::llabs(static_cast<long long>(denominator)) / 2;
    const long long rounded = product >= 0 ? (product + half) / denominator : (product - half) / denominator;
    return static_cast<int>(rounded);
}

void EnsureDialogClass()
{
    // The static initialiser runs once, even with several threads, so each dialog creation can
    // call this cheaply.
    static const bool registered = [] {
        WNDCLASSEXW cls;
        cls.style = CS_DBLCLKS;
        cls.lpfnWndProc = &DefDlgProcW;
        // Makes room for the DWLP_ slots at offsets 0, 8 and 16, which DefDlgProcW and
        // CreateDialogIndirectParamW read and write.
        cls.cbWndExtra = DLGWINDOWEXTRA;
        cls.lpszClassName = WC_DIALOG;
        return RegisterClassExW(&cls) != 0;
    }();
    (void)registered;
}

// Asks the window by message instead of reading States, so a dialog class with its own WM_GETFONT
// answer is measured with that font.
SIZE BaseUnitsOf(HWND dialog)
{
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    return ui::DialogBaseUnits(font);
}

DWORD StyleOf(HWND window)
{
    return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
}

// Visible and enabled by its own styles (the dialog itself may still be hidden, as it is during
// WM_INITDIALOG).
bool Usable(HWND window)
{
    const DWORD style = StyleOf(window);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The dialog's items in tab order: its children in Z order, the children of visible, enabled
// WS_EX_CONTROLPARENT windows in their place.
void Collect(HWND parent, std::vector<HWND>& items)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const auto exStyle = static_cast<DWORD>(GetWindowLongW(child, GWL_EXSTYLE));
        // A container never enters the list itself. When it is hidden or disabled its whole
        // subtree is left out, so focus cannot land inside it.
        if (exStyle & WS_EX_CONTROLPARENT) {
            if (Usable(child))
                Collect(child, items);
            continue;
        }
        // Hidden and disabled items are listed too. The callers filter them later, so navigation
        // can still start from a control that has just been disabled.
        items.push_back(child);
    }
}

bool Tabbable(HWND window)
{
    return Usable(window) && (StyleOf(window) & WS_TABSTOP);
}

// The position of control among the items (a container stands for its first item inside).
std::ptrdiff_t Position(const std::vector<HWND>& items, HWND control)
{
    auto it = std::find(items.begin(), items.end(), control);
    if (it != items.end())
        return it - items.begin();
    // Here control is the container: the first listed item below it gives the position.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (IsChild(control, items[i]))
            return static_cast<std::ptrdiff_t>(i);
    // Here control lies inside an item, as the edit window inside a combo box does, and the item
    // stands for it.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (IsChild(items[i], control))
            return static_cast<std::ptrdiff_t>(i);
    return -1;
}

} // namespace

namespace platform::ui {

void TemplateFont(const DialogTemplate& dialog, LOGFONTW& font)
{
    font = LOGFONTW{};
    // A negative height asks for the em size, not the cell height. At 8 points, 8 * 96 / 72 =
    // 10.67 rounds to 11, so the height is -11.
    font.lfHeight = -MulDiv(dialog.pointSize, 96, 72);
    font.lfWeight = dialog.weight ? dialog.weight : FW_NORMAL;
    font.lfItalic = dialog.italic ? 1 : 0;
    font.lfCharSet = DEFAULT_CHARSET;
    // A longer face name is cut to leave room for the terminator written below.
    const std::size_t n = std::min<std::size_t>(dialog.face.size(), LF_FACESIZE - 1);
    std::wmemcpy(font.lfFaceName, dialog.face.c_str(), n);
    font.lfFaceName[n] = L'\0';
}

// Measures without creating a window. The steps match those of CreateDialogIndirectParamW, so both
// must change together or the size will no longer agree with the real client area.
SIZE DialogPixelSize(const DialogTemplate& dialog)
{
    HFONT font = nullptr;
    if (dialog.hasFont) {
        LOGFONTW lf;
        TemplateFont(dialog, lf);
        font = CreateFontIndirectW(&lf);
    }
    const SIZE units = DialogBaseUnits(font);
    if (font)
        DeleteObject(font);
    // Base units are a quarter wide and an eighth high per dialog unit: with units of 6 by 13, 200
    // by 100 becomes 300 by 163 (162.5 rounded up).
    return SIZE{MulDiv(dialog.cx, units.cx, 4), MulDiv(dialog.cy, units.cy, 8)};
}

void SetComponentCreator(ComponentCreator creator)
{
    g_creator = creator;
}

ComponentCreator GetComponentCreator()
{
    return g_creator;
}

HRESULT CreateTemplateComponents(HWND dialog, const DialogTemplate& dialogTemplate)
{
    const SIZE units = BaseUnitsOf(dialog);
    for (const DialogItem& item : dialogTemplate.items) {
        // The exact opposite of the test in CreateDialogIndirectParamW, so an item is created by
        // one of the two and not by both.
        if (item.className.empty() || item.className.front() != L'{')
            continue;
        if (!g_creator)
            return REGDB_E_CLASSNOTREG;
        const int x = MulDiv(item.x, units.cx, 4);
        const int y = MulDiv(item.y, units.cy, 8);
        const RECT pixels{x, y, x + MulDiv(item.cx, units.cx, 4), y + MulDiv(item.cy, units.cy, 8)};
        // The first failure ends the loop; components created before it stay in the dialog, and
        // the caller decides what happens to it.
        const HRESULT hr = g_creator(dialog, item, pixels);
        if (FAILED(hr))
            return hr;
        // The component takes its template place in the Z order (and so in the tab order): after
        // the window of the item before it.
        HWND host = GetDlgItem(dialog, item.id);
        // Ends as the window of the nearest earlier item that exists, or stays at the top when
        // there is none. For items A, {B}, C the component B goes after A and so before C.
        HWND after = HWND_TOP;
        for (const DialogItem& other : dialogTemplate.items) {
            if (&other == &item)
                break;
            if (HWND window = GetDlgItem(dialog, other.id))
                after = window;
        }
        // An earlier item with the same id can resolve to the host itself, and a window cannot be
        // placed after itself. The flags leave position, size and activation alone.
        if (host && after != host)
            SetWindowPos(host, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return S_OK;
}

DialogTemplate ModalDialogTemplate(const std::wstring& caption, int cx, int cy)
{
    DialogTemplate t;
    t.cx = cx;
    t.cy = cy;
    // WS_VISIBLE is not included, so the creation function leaves such a dialog hidden and the
    // caller has to show it.
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.caption = caption;
    t.hasFont = true;
    t.pointSize = 8;
    t.face = L"MS Shell Dlg";
    return t;
}

DialogItem ChildItem(int id, const wchar_t* className, const std::wstring& text, int x, int y, int cx, int cy,
                     DWORD style, DWORD exStyle)
{
    DialogItem item;
    item.id = id;
    item.className = className;
    item.text = text;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    // WS_VISIBLE is added whatever the caller passes, so an item meant to start hidden needs the
    // bit cleared afterwards.
    item.style = style | WS_CHILD | WS_VISIBLE;
    item.exStyle = exStyle;
    return item;
}

void CentreOnOwner(HWND dialog, HWND owner)
{
    RECT area{0, 0, GetDeviceCaps(nullptr, HORZRES), GetDeviceCaps(nullptr, VERTRES)};
    // The owner may be a control deep inside a window, so the centre is taken from its top-level
    // ancestor.
    if (owner && IsWindow(owner))
        GetWindowRect(GetAncestor(owner, GA_ROOT), &area);
    RECT r;
    GetWindowRect(dialog, &r);
    // With an owner from 100 to 900 and a dialog 300 wide, x is 100 + (800 - 300) / 2 = 350. A
    // dialog larger than its owner can give a negative result, which is raised to 0 to keep its
    // left edge on the screen.
    const int x = std::max<int>(0, area.left + (area.right - area.left - (r.right - r.left)) / 2);
    const int y = std::max<int>(0, area.top + (area.bottom - area.top - (r.bottom - r.top)) / 2);
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace platform::ui

HWND CreateDialogIndirectParamW(HINSTANCE instance, const ui::DialogTemplate* dialog, HWND parent, DLGPROC procedure,
                                LPARAM param)
{
    if (!dialog) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The class must exist before CreateWindowExW below names it.
    EnsureDialogClass();
    HFONT font = nullptr;
    if (dialog->hasFont) {
        LOGFONTW lf;
        ui::TemplateFont(*dialog, lf);
        font = CreateFontIndirectW(&lf);
    }
    const SIZE units = ui::DialogBaseUnits(font);
    DWORD style = dialog->style;
    DWORD exStyle = dialog->exStyle;
    // A DS_CONTROL dialog is a page inside another dialog: it loses its caption, and
    // WS_EX_CONTROLPARENT lets Collect of the outer dialog reach its items.
    if (style & DS_CONTROL) {
        style &= ~(WS_CAPTION | WS_SYSMENU);
        exStyle |= WS_EX_CONTROLPARENT;
    }
    // Remembered here because the window is created without WS_VISIBLE; it is shown only after its
    // items exist and WM_INITDIALOG has run.
    const bool visible = (style & WS_VISIBLE) != 0;
    RECT rect{MulDiv(dialog->x, units.cx, 4), MulDiv(dialog->y, units.cy, 8), 0, 0};
    rect.right = rect.left + MulDiv(dialog->cx, units.cx, 4);
    rect.bottom = rect.top + MulDiv(dialog->cy, units.cy, 8);
    // Grows the rectangle outwards from client to window size, moving left and top too, so the
    // template's position is that of the client area.
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    const std::wstring className = dialog->className.empty() ? std::wstring(WC_DIALOG) : dialog->className;
    HWND window =
        CreateWindowExW(exStyle, className.c_str(), dialog->caption.c_str(), style & ~WS_VISIBLE, rect.left, rect.top,
                        rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, instance, nullptr);
    if (!window) {
        // No window owns the font yet, so it is released here. After the block below, destroying
        // the window releases it.
        if (font)
            DeleteObject(font);
        return nullptr;
    }
    if (font) {
        {
            // The inner scope ends the lock before WM_SETFONT is sent: DefDlgProcW takes the same
            // mutex for that message and would deadlock.
            std::lock_guard<std::mutex> lock(StateLock());
            States()[window].ownsFont = true;
        }
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    for (const ui::DialogItem& item : dialog->items) {
        if (!item.className.empty() && item.className.front() == L'{')
            continue;
        const int x = MulDiv(item.x, units.cx, 4);
        const int y = MulDiv(item.y, units.cy, 8);
        const int cx = MulDiv(item.cx, units.cx, 4);
        const int cy = MulDiv(item.cy, units.cy, 8);
        HWND control = CreateWindowExW(item.exStyle | WS_EX_NOPARENTNOTIFY, item.className.c_str(), item.text.c_str(),
                                       item.style | WS_CHILD, x, y, cx, cy, window,
                                       reinterpret_cast<HMENU>(static_cast<std::intptr_t>(item.id)), instance, nullptr);
        if (!control) {
            // With DS_NOFAILCREATE the dialog goes on without the item, so code that looks it up
            // by id gets no window.
            if (dialog->style & DS_NOFAILCREATE)
                continue;
            // Saved first, since DestroyWindow runs handlers that can overwrite the last error.
            const DWORD error = GetLastError();
            DestroyWindow(window);
            SetLastError(error ? error : ERROR_CLASS_DOES_NOT_EXIST);
            return nullptr;
        }
        if (font)
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    // Stored only now, so the dialog procedure sees none of the messages sent while the window and
    // items were created; its code may rely on the items existing at WM_INITDIALOG.
    SetWindowLongPtrW(window, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(procedure));
    HWND first = GetNextDlgTabItem(window, nullptr, FALSE);
    const LRESULT focus = SendMessageW(window, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    // The dialog procedure may have destroyed the dialog while handling WM_INITDIALOG.
    if (!IsWindow(window))
        return nullptr;
    if (visible) {
        ShowWindow(window, SW_SHOWNORMAL);
        // A zero answer means the procedure set the focus itself. The first item is checked again
        // because WM_INITDIALOG may have destroyed it.
        if (focus && !(style & WS_CHILD) && first && IsWindow(first))
            SetFocus(first);
    }
    return IsWindow(window) ? window : nullptr;
}

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC procedure, LPARAM param)
{
    // Templates are found by number only; a string name is refused before the pointer is read as
    // an id.
    if (!IS_INTRESOURCE(templateName)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    std::string error;
    const ui::ResourceFile* file = ui::ResourcesOf(instance, &error);
    const int id = static_cast<int>(reinterpret_cast<std::uintptr_t>(templateName));
    const ui::DialogTemplate* dialog = file ? file->Dialog(id) : nullptr;
    if (!dialog) {
        OutputDebugStringW((L"dialog " + std::to_wstring(id) + L" not found" +
                            (error.empty() ? std::wstring() : L": " + std::wstring(error.begin(), error.end())) + L"\n")
                               .c_str());
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return CreateDialogIndirectParamW(instance, dialog, parent, procedure, param);
}

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto procedure = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC));
    if (procedure) {
        // Cleared before each call, so a procedure that answers TRUE without setting a result
        // returns 0 and not the value of an earlier message.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
        const INT_PTR answer = procedure(dialog, message, wParam, lParam);
        if (answer) {
            switch (message) {
            case WM_INITDIALOG:
            case WM_CTLCOLORMSGBOX:
            case WM_CTLCOLOREDIT:
            case WM_CTLCOLORLISTBOX:
            case WM_CTLCOLORBTN:
            case WM_CTLCOLORDLG:
            case WM_CTLCOLORSCROLLBAR:
            case WM_CTLCOLORSTATIC:
            case WM_COMPAREITEM:
            case WM_VKEYTOITEM:
            case WM_CHARTOITEM:
                // For these messages the answer is itself the result, such as the brush of a
                // WM_CTLCOLOR message.
                return answer;
            default:
                return IsWindow(dialog) ? GetWindowLongPtrW(dialog, DWLP_MSGRESULT) : 0;
            }
        }
        // The procedure may have destroyed the dialog, and default handling must not touch it
        // then. WM_NCDESTROY goes on regardless, because the state is released there.
        if (!IsWindow(dialog) && message != WM_NCDESTROY)
            return 0;
    }
    switch (message) {
    case WM_INITDIALOG:
        return 0;
    case WM_ERASEBKGND: {
        auto dc = reinterpret_cast<HDC>(wParam);
        // The dialog sends the message to itself, so its procedure can supply a background brush;
        // without one the button face colour is used.
        auto brush =
            reinterpret_cast<HBRUSH>(SendMessageW(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
        RECT client;
        GetClientRect(dialog, &client);
        FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_SETFONT: {
        std::lock_guard<std::mutex> lock(StateLock());
        DialogState& state = States()[dialog];
        // Only records the handle: the items are not told and nothing is redrawn.
        // CreateDialogIndirectParamW sends the font to each item itself.
        state.font = reinterpret_cast<HFONT>(wParam);
        return 0;
    }
    case WM_GETFONT: {
        std::lock_guard<std::mutex> lock(StateLock());
        // Looked up with find, since operator[] would add an entry for a dialog that has none.
        auto it = States().find(dialog);
        return it == States().end() ? 0 : reinterpret_cast<LRESULT>(it->second.font);
    }
    case DM_GETDEFID: {
        std::lock_guard<std::mutex> lock(StateLock());
        auto it = States().find(dialog);
        return it == States().end() || it->second.defaultId == 0 ? 0 : MAKELRESULT(it->second.defaultId, DC_HASDEFID);
    }
    case DM_SETDEFID: {
        std::lock_guard<std::mutex> lock(StateLock());
        States()[dialog].defaultId = static_cast<WORD>(wParam);
        return TRUE;
    }
    case WM_SETFOCUS:
        if (HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE))
            SetFocus(first);
        return 0;
    case WM_NEXTDLGCTL: {
        // A nonzero low word of lParam means wParam is the window to focus; otherwise wParam gives
        // the direction, nonzero for the previous item.
        HWND target = LOWORD(static_cast<DWORD>(lParam)) ? reinterpret_cast<HWND>(wParam)
                                                         : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
        if (target)
            FocusByKeyboard(target, true);
        return 0;
    }
    case WM_CLOSE:
        // Closing only reports IDCANCEL, as Escape does; the dialog procedure has to destroy or
        // end the dialog.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        return 0;
    case WM_NCDESTROY: {
        HFONT owned = nullptr;
        {
            std::lock_guard<std::mutex> lock(StateLock());
            auto it = States().find(dialog);
            if (it != States().end()) {
                if (it->second.ownsFont)
                    owned = it->second.font;
                // Window handles can be reused, so a leftover entry would give a new dialog the
                // old font and default id.
                States().erase(it);
            }
        }
        if (owned)
            DeleteObject(owned);
        return DefWindowProcW(dialog, message, wParam, lParam);
    }
    default:
        return DefWindowProcW(dialog, message, wParam, lParam);
    }
}

BOOL MapDialogRect(HWND dialog, LPRECT rect)
{
    if (!rect || !IsWindow(dialog))
        return FALSE;
    const SIZE units = BaseUnitsOf(dialog);
    // Edges are rounded separately, so a size can differ by a pixel from one converted alone: with
    // a base unit of 6, edges 1 and 2 become 2 and 3, a width of 1, while a width of 1 converts to
    // 2.
    rect->left = MulDiv(rect->left, units.cx, 4);
    rect->right = MulDiv(rect->right, units.cx, 4);
    rect->top = MulDiv(rect->top, units.cy, 8);
    rect->bottom = MulDiv(rect->bottom, units.cy, 8);
    return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> items;
    Collect(dialog, items);
    if (items.empty())
        return nullptr;
    const auto n = static_cast<std::ptrdiff_t>(items.size());
    std::ptrdiff_t start = control ? Position(items, control) : -1;
    // Chosen so that the first step lands on an end of the list: with 4 items, forwards goes from
    // 3 to 0 and backwards from 0 to 3.
    if (start < 0)
        start = previous ? 0 : n - 1;
    // Runs to n inclusive, so the last candidate is the start itself and a lone tab item is
    // returned again.
    for (std::ptrdiff_t step = 1; step <= n; ++step) {
        // The remainder of a negative number is negative in C++, hence the added n: -1 % 4 is -1,
        // which becomes 3.
        const std::ptrdiff_t i = ((start + (previous ? -step : step)) % n + n) % n;
        if (Tabbable(items[static_cast<std::size_t>(i)]))
            return items[static_cast<std::size_t>(i)];
    }
    return nullptr;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> items;
    Collect(dialog, items);
    const std::ptrdiff_t at = Position(items, control);
    if (at < 0)
        return nullptr;
    auto group = [](HWND w) { return (static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE)) & WS_GROUP) != 0; };
    // The group: from the last WS_GROUP item at or before control to the next one.
    std::ptrdiff_t first = at;
    while (first > 0 && !group(items[static_cast<std::size_t>(first)]))
        --first;
    // Starts after control, so its own WS_GROUP does not end the group at once.
    std::ptrdiff_t end = at + 1;
    while (end < static_cast<std::ptrdiff_t>(items.size()) && !group(items[static_cast<std::size_t>(end)]))
        ++end;
    const std::ptrdiff_t size = end - first;
    for (std::ptrdiff_t step = 1; step < size; ++step) {
        // Wraps inside the group only. For a group at 2 to 4 with control at 4, the next offset is
        // (2 + 1) % 3 = 0, which is item 2.
        const std::ptrdiff_t offset = ((at - first + (previous ? -step : step)) % size + size) % size;
        HWND candidate = items[static_cast<std::size_t>(first + offset)];
        // WS_TABSTOP is not required: in a radio group often just one button has it, yet arrows
        // must reach the others.
        if (Usable(candidate))
            return candidate;
    }
    // Returning control means there is nowhere to go; IsDialogMessageW compares against it and
    // leaves the focus alone.
    return control;
}

BOOL IsDialogMessageW(HWND dialog, LPMSG message)
{
    if (!message || !message->hwnd || !IsWindow(dialog))
        return FALSE;
    if (message->hwnd != dialog && !IsChild(dialog, message->hwnd))
        return FALSE;
    // The control receives the message itself, so it can claim one key and leave another to the
    // dialog.
    const LRESULT code = SendMessageW(message->hwnd, WM_GETDLGCODE, message->wParam, reinterpret_cast<LPARAM>(message));
    if (message->message == WM_KEYDOWN && !(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))) {
        switch (static_cast<int>(message->wParam)) {
        case VK_TAB:
            if (!(code & DLGC_WANTTAB)) {
                if (HWND next = GetNextDlgTabItem(dialog, message->hwnd, GetKeyState(VK_SHIFT) < 0))
                    FocusByKeyboard(next, true);
                // Tab counts as handled even when no item can take the focus, so it does not reach
                // a control that did not ask for it.
                return TRUE;
            }
            break;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            if (!(code & DLGC_WANTARROWS)) {
                const bool back =
                    message->wParam == static_cast<WPARAM>(VK_LEFT) || message->wParam == static_cast<WPARAM>(VK_UP);
                HWND next = GetNextDlgGroupItem(dialog, message->hwnd, back ? TRUE : FALSE);
                if (next && next != message->hwnd) {
                    FocusByKeyboard(next, false);
                    // The code is asked again because the earlier one describes the control being
                    // left. The click is sent only if the focus really arrived.
                    if (GetFocus() == next && (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
                        SendMessageW(next, kClickButton, 0, 0);
                }
                return TRUE;
            }
            break;
        case VK_RETURN: {
            HWND focus = GetFocus();
            if (focus && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsWindowEnabled(focus)) {
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(focus)), BN_CLICKED),
                             reinterpret_cast<LPARAM>(focus));
                return TRUE;
            }
            const auto defaultId = static_cast<DWORD>(SendMessageW(dialog, DM_GETDEFID, 0, 0));
            const int id = HIWORD(defaultId) == DC_HASDEFID ? LOWORD(defaultId) : IDOK;
            HWND control = GetDlgItem(dialog, id);
            // A disabled default button swallows Enter, but an id without a control still sends
            // its command, so a dialog with no OK button can react to IDOK.
            if (!control || IsWindowEnabled(control))
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                             reinterpret_cast<LPARAM>(control));
            return TRUE;
        }
        case VK_ESCAPE:
            // Sent whether or not a cancel button exists; lParam is then null.
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
            return TRUE;
        default:
            break;
        }
    }
    // The characters of Tab, Enter and Escape are dropped too, so a control that did not claim
    // them does not receive them as text. DLGC_WANTTAB exempts only the tab character.
    if (message->message == WM_CHAR && !(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE | DLGC_WANTCHARS))) {
        if ((message->wParam == L'\t' && !(code & DLGC_WANTTAB)) || message->wParam == L'\r' || message->wParam == 0x1B)
            return TRUE;
    }
    // Keys claimed by the control and other messages of the dialog end here. They are dispatched
    // now, so the caller must not dispatch a message again after TRUE.
    TranslateMessage(message);
    DispatchMessageW(message);
    return TRUE;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND control = GetDlgItem(dialog, id);
    // Zero can mean a missing control as well as a zero answer.
    return control ? SendMessageW(control, message, wParam, lParam) : 0;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? SetWindowTextW(control, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int size)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control) {
        // Leaves an empty string for a missing control, so a caller that ignores the length does
        // not read an unset buffer.
        if (text && size > 0)
            text[0] = L'\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(control, text, size));
}
