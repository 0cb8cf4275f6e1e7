// The gallery's common controls: the section's host, the filling of its controls and the picture of
// the gallery with its popups.
#include "tools/gallery/CommonControlsSection.h"
#include "tools/gallery/GallerySupport.h"

#include "platform/controls/DateTimePickerCtrl.h"
#include "platform/controls/IPAddressCtrl.h"
#include "platform/controls/ListView.h"
#include "platform/controls/ProgressBar.h"
#include "platform/controls/SplitterWindow.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/TabControl.h"
#include "platform/controls/ToolTips.h"
#include "platform/controls/Toolbar.h"
#include "platform/controls/TreeView.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Images.h"
#include "platform/ui/Render.h"
#include "platform/ui/SystemParameters.h"
#include "platform/win32/Module.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace gallery::common {

namespace {

constexpr int kSectionTemplate = 3;
constexpr int kIconResource = 20;

// What the section keeps and gives back when it is destroyed.
struct Resources {
    std::vector<HIMAGELIST> lists;
    // Exactly two after FillTabs, in the order it reads them back by index: upward text first,
    // then downward.
    std::vector<HFONT> fonts;
    HICON icon = nullptr;
    HWND balloon = nullptr;
    // The read-only picker's own procedure, to which ReadOnlyPicker passes messages and which
    // WM_DESTROY puts back.
    WNDPROC pickerProc = nullptr;
};

// Null until WM_INITDIALOG has stored the record and again once WM_DESTROY has cleared it, so
// callers have to test the result.
Resources* ResourcesOf(HWND section)
{
    return reinterpret_cast<Resources*>(GetWindowLongPtrW(section, DWLP_USER));
}

// The splitter of the navigation tree: deleted with its window.
class Splitter : public WTL::CSplitterWindowImpl<Splitter, true> {
public:
    DECLARE_WND_CLASS_EX(L"Gallery.Splitter", CS_DBLCLKS, COLOR_WINDOW)
    void OnFinalMessage(HWND) override { delete this; }
};

// Pictures of one colour in an image list of the size.
void AddSwatches(HIMAGELIST list, const std::vector<COLORREF>& colors, int cx, int cy)
{
    for (COLORREF color : colors) {
        BITMAPINFO info;
        info.bmiHeader.biWidth = cx;
        info.bmiHeader.biHeight = -cy;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        HBRUSH key = CreateSolidBrush(RGB(0, 0, 0));
        HBRUSH fill = CreateSolidBrush(color);
        const RECT all{0, 0, cx, cy};
        const RECT inner{2, 2, cx - 2, cy - 2};
        FillRect(dc, &all, key);
        FillRect(dc, &inner, fill);
        DeleteObject(key);
        DeleteObject(fill);
        // A bitmap must be out of every device context before an image list can take it; the list
        // keeps a copy, so the bitmap is deleted afterwards.
        SelectObject(dc, old);
        DeleteDC(dc);
        // Black is the transparent colour in a list with a mask, so a swatch must not itself be
        // pure black.
        ImageList_AddMasked(list, bitmap, RGB(0, 0, 0));
        DeleteObject(bitmap);
    }
}

// A read-only picker: its owner paints the background in the face colour.
LRESULT ReadOnlyPicker(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Works only while the picker is a direct child of the section, since the record with the
    // original procedure hangs on the parent.
    HWND section = GetParent(window);
    Resources* resources = ResourcesOf(section);
    if (message == WM_ERASEBKGND) {
        RECT client;
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    // Keys stop here, so typing and the arrow keys cannot change the time; mouse messages still go
    // through.
    if (message == WM_KEYDOWN || message == WM_CHAR)
        return 0;
    return resources && resources->pickerProc ? CallWindowProcW(resources->pickerProc, window, message, wParam, lParam)
                                              : DefWindowProcW(window, message, wParam, lParam);
}

void FillToolbar(HWND section, Resources& r)
{
    HWND bar = GetDlgItem(section, kToolbar);
    // The toolbar needs the structure size before the first button is added, because it tells the
    // versions of TBBUTTON apart by it.
    SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    HIMAGELIST list = ImageList_Create(16, 15, ILC_COLOR32 | ILC_MASK, 4, 4);
    r.lists.push_back(list);
    // The icon takes index 0 and the three swatches 1 to 3, which the image column of the button
    // table counts on.
    if (r.icon)
        ImageList_ReplaceIcon(list, -1, r.icon);
    AddSwatches(list, {RGB(0, 120, 215), RGB(200, 40, 40), RGB(40, 160, 60)}, 16, 15);
    SendMessageW(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list));
    const struct {
        int id;
        int image;
        BYTE style;
        BYTE state;
        const wchar_t* label;
    } buttons[] = {
        {10, 0, BTNS_CHECK, TBSTATE_CHECKED | TBSTATE_ENABLED, L"Show navigation tree"},
        {14, 1, BTNS_CHECK, TBSTATE_ENABLED, L"Hide identification area"},
        {0, -1, BTNS_SEP, 0, nullptr},
        {11, 2, BTNS_BUTTON, TBSTATE_ENABLED, L"Print"},
        {13, 3, BTNS_BUTTON, 0, L"Factory access"},
    };
    for (const auto& b : buttons) {
        TBBUTTON button;
        button.iBitmap = b.image;
        button.idCommand = b.id;
        button.fsStyle = b.style;
        button.fsState = b.state;
        if (b.label) {
            std::wstring label = b.label;
            // TB_ADDSTRINGW reads a list of strings that ends in an empty one: this null and the
            // one of c_str make the two that close it.
            label.push_back(L'\0');
            // The pool index goes into dwData, from where WM_NOTIFY fetches the label as tooltip
            // text.
            button.dwData =
                static_cast<DWORD_PTR>(SendMessageW(bar, TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(label.c_str())));
        }
        SendMessageW(bar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
    }
}

HTREEITEM AddItem(HWND tree, HTREEITEM parent, const wchar_t* text, int image)
{
    TVINSERTSTRUCTW insert;
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<LPWSTR>(text);
    insert.item.iImage = image;
    insert.item.iSelectedImage = image;
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

void FillTreeAndSplitter(HWND section, Resources& r)
{
    HWND tree = GetDlgItem(section, kTree);
    HWND tabs = GetDlgItem(section, kTabsTop);
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 5, 2);
    r.lists.push_back(list);
    if (r.icon)
        ImageList_ReplaceIcon(list, -1, r.icon);
    AddSwatches(list, {RGB(40, 160, 60), RGB(230, 160, 0)}, 16, 16);
    SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(list));
    HTREEITEM device = AddItem(tree, TVI_ROOT, L"Device", 0);
    HTREEITEM setup = AddItem(tree, device, L"Setup", 1);
    AddItem(tree, device, L"Process values", 1);
    HTREEITEM diagnosis = AddItem(tree, TVI_ROOT, L"Diagnosis", 2);
    AddItem(tree, diagnosis, L"History", 1);
    // Selecting a child also expands its collapsed parent, so Device shows its children while
    // Diagnosis stays closed.
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(setup));
    // The splitter takes the place of the tree and the tab strip, the tree on its left.
    RECT left;
    RECT right;
    GetWindowRect(tree, &left);
    GetWindowRect(tabs, &right);
    RECT both;
    UnionRect(&both, &left, &right);
    // Window rectangles are in screen coordinates, while a child is placed in its parent's client
    // coordinates; a RECT converts as two points.
    MapWindowPoints(nullptr, section, reinterpret_cast<POINT*>(&both), 2);
    auto* splitter = new Splitter;
    if (!splitter->Create(section, both, nullptr, 0x56010000, 0x10200)) {
        delete splitter;
        // Tree and tabs have not been moved yet and stay where the template put them, as children
        // of the section.
        return;
    }
    splitter->m_bFullDrag = false;
    // The splitter lays its panes out in its own client coordinates, so both must be its children
    // before they become panes. From here on GetDlgItem on the section no longer finds them.
    SetParent(tree, *splitter);
    SetParent(tabs, *splitter);
    splitter->SetSplitterPanes(tree, tabs);
    splitter->SetSplitterPos(left.right - left.left);
}

void FillTabs(HWND section, Resources& r)
{
    NONCLIENTMETRICSW metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    // Escapement counts in tenths of a degree, anticlockwise: 900 makes the text run upwards for
    // the left strip, 2700 downwards for the right.
    for (const LONG escapement : {900L, 2700L}) {
        LOGFONTW font = metrics.lfMessageFont;
        font.lfEscapement = escapement;
        r.fonts.push_back(CreateFontIndirectW(&font));
    }
    // Having a font is also what marks a strip as vertical below, and the indexes rely on the
    // order of the loop above.
    const struct {
        int id;
        HFONT font;
    } strips[] = {{kTabsTop, nullptr}, {kTabsBottom, nullptr}, {kTabsLeft, r.fonts[0]}, {kTabsRight, r.fonts[1]}};
    for (const auto& s : strips) {
        HWND tabs = GetDlgItem(section, s.id);
        if (!tabs)
            continue;
        if (s.font)
            SendMessageW(tabs, WM_SETFONT, reinterpret_cast<WPARAM>(s.font), TRUE);
        const bool vertical = s.font != nullptr;
        // Horizontal strips get General, Process and Setup; vertical ones get Main and Data, as
        // the loop breaks off at the title with S.
        for (const wchar_t* title : {vertical ? L"Main" : L"General", vertical ? L"Data" : L"Process", L"Setup"}) {
            if (vertical && title[0] == L'S')
                break;
            TCITEMW item;
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<LPWSTR>(title);
            SendMessageW(tabs, TCM_INSERTITEMW, 100, reinterpret_cast<LPARAM>(&item));
        }
        SendMessageW(tabs, TCM_SETCURSEL, s.id == kTabsTop ? 0 : 1, 0);
    }
}

void FillPickers(HWND section, Resources& r)
{
    SYSTEMTIME date{};
    date.wYear = 2023;
    date.wMonth = 7;
    date.wDay = 5;
    date.wHour = 14;
    date.wMinute = 30;
    date.wSecond = 15;
    for (int id : {kDate, kDateDropped, kTime, kTimeReadOnly}) {
        WTL::CDateTimePickerCtrl picker(GetDlgItem(section, id));
        if (id == kTime || id == kTimeReadOnly)
            picker.SetFormat(L"HH:mm:ss");
        picker.SetSystemTime(GDT_VALID, &date);
    }
    HWND readOnly = GetDlgItem(section, kTimeReadOnly);
    r.pickerProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(readOnly, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ReadOnlyPicker)));
    InvalidateRect(readOnly, nullptr, TRUE);
    WTL::CIPAddressCtrl(GetDlgItem(section, kAddress)).SetAddress(static_cast<DWORD>(MAKEIPADDRESS(192, 168, 1, 10)));
    WTL::CIPAddressCtrl(GetDlgItem(section, kAddressDisabled))
        .SetAddress(static_cast<DWORD>(MAKEIPADDRESS(10, 0, 0, 1)));
    SendMessageW(GetDlgItem(section, kProgressSmooth), PBM_SETPOS, 60, 0);
    SendMessageW(GetDlgItem(section, kProgressBlocks), PBM_SETPOS, 45, 0);
    SendMessageW(GetDlgItem(section, kProgressVertical), PBM_SETPOS, 70, 0);
}

void FillList(HWND section, Resources& r)
{
    HWND list = GetDlgItem(section, kList);
    // The first argument is the mask of styles to change, so other extended styles keep their
    // value. The check boxes are state images, which have to exist before the rows set them below.
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    const struct {
        const wchar_t* text;
        int width;
    } columns[] = {{L"Parameter", 80}, {L"Current value", 104}, {L"Unit", 32}};
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNW column;
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.cx = columns[i].width;
        column.pszText = const_cast<LPWSTR>(columns[i].text);
        column.iSubItem = i;
        SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    HIMAGELIST swatches = ImageList_Create(16, 16, ILC_COLORDDB, 0, 100);
    r.lists.push_back(swatches);
    AddSwatches(swatches, {RGB(255, 158, 0), RGB(0, 128, 255), RGB(172, 34, 34)}, 16, 16);
    SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(swatches));
    const struct {
        const wchar_t* label;
        const wchar_t* value;
        const wchar_t* unit;
        bool checked;
    } rows[] = {{L"Pressure", L"1.254", L"bar", true},
                {L"Loop current", L"12.06", L"mA", true},
                {L"Temperature", L"23.4", L"degC", false}};
    for (int i = 0; i < 3; ++i) {
        LVITEMW item;
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = i;
        item.pszText = const_cast<LPWSTR>(rows[i].label);
        item.iImage = i;
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        for (int sub = 1; sub <= 2; ++sub) {
            LVITEMW text;
            text.iSubItem = sub;
            text.pszText = const_cast<LPWSTR>(sub == 1 ? rows[i].value : rows[i].unit);
            SendMessageW(list, LVM_SETITEMTEXTW, i, reinterpret_cast<LPARAM>(&text));
        }
        LVITEMW state;
        state.stateMask = LVIS_STATEIMAGEMASK;
        // State image 1 is the empty box and 2 the checked one; the macro shifts the index into
        // bits 12 to 15, so checked is 0x2000.
        state.state = INDEXTOSTATEIMAGEMASK(rows[i].checked ? 2 : 1);
        SendMessageW(list, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&state));
    }
    // Has to follow the rows, since the width is measured from texts and header. For the last
    // column this setting fills the rest of the list, so only Current value keeps its width from
    // the table.
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(LVSCW_AUTOSIZE_USEHEADER, 0));
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 2, MAKELPARAM(LVSCW_AUTOSIZE_USEHEADER, 0));
    // The balloon tooltip of the list, shown when the mouse rests on it.
    r.balloon =
        CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_BALLOON, 0, 0, 0, 0, section, nullptr, nullptr, nullptr);
    SendMessageW(r.balloon, TTM_ACTIVATE, TRUE, 0);
    // The largest delay the control takes, its value being a signed 16-bit number of milliseconds:
    // nearly 33 seconds.
    SendMessageW(r.balloon, TTM_SETDELAYTIME, TTDT_AUTOPOP, 32767);
    TOOLINFOW tool;
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    // Makes uId a window handle, so the whole list is the tool. The tooltip does not watch the
    // list's messages by itself; OpenPopups relays a mouse move to it.
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = section;
    tool.uId = reinterpret_cast<UINT_PTR>(list);
    tool.lpszText = const_cast<LPWSTR>(L"Checked parameters are drawn in the chart");
    SendMessageW(r.balloon, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(r.balloon, TTM_SETMAXTIPWIDTH, 0, 300);
}

void FillStatus(HWND section, Resources& r)
{
    HWND bar = GetDlgItem(section, kStatus);
    int borders[3] = {};
    SendMessageW(bar, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
    const int widths[] = {120, 24, 136, 24, 24, 24, 24, 140, 100};
    int edges[10];
    int right = 0;
    for (int i = 0; i < 9; ++i) {
        // SB_SETPARTS wants right edges, not widths, and borders[2] is the gap between panes. With
        // a gap of 2 the first three edges are 122, 148 and 286.
        right += widths[i] + borders[2];
        edges[i] = right;
    }
    // The tenth pane runs to the end of the bar, so there are nine widths for ten parts.
    edges[9] = -1;
    SendMessageW(bar, SB_SETPARTS, 10, reinterpret_cast<LPARAM>(edges));
    SendMessageW(bar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L"Connected"));
    SendMessageW(bar, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(L"Device"));
    // The user level's pane starts only just inside the section's edge: no level, so it stays empty.
    if (r.icon) {
        for (const int part : {0, 1, 3, 6})
            SendMessageW(bar, SB_SETICON, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(r.icon));
    }
    SendMessageW(bar, SB_SETTIPTEXTW, 1, reinterpret_cast<LPARAM>(L"Communication with device is in progress"));
}

INT_PTR SectionProc(HWND section, UINT message, WPARAM, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        auto* r = new Resources;
        // Stored before the controls are filled, because ReadOnlyPicker finds the original
        // procedure through it.
        SetWindowLongPtrW(section, DWLP_USER, reinterpret_cast<LONG_PTR>(r));
        r->icon = static_cast<HICON>(LoadImageW(Module(), MAKEINTRESOURCEW(kIconResource), IMAGE_ICON, 16, 16, 0));
        FillToolbar(section, *r);
        // Tabs have to be filled before the splitter takes the top strip away, since FillTabs
        // looks for it with GetDlgItem among the section's direct children.
        FillTabs(section, *r);
        FillTreeAndSplitter(section, *r);
        FillPickers(section, *r);
        FillList(section, *r);
        FillStatus(section, *r);
        return FALSE;
    }
    case WM_NOTIFY: {
        // The toolbar's tooltip texts come from its string pool; a disabled button says so.
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
        if (info->hdr.code != TTN_GETDISPINFOW)
            return FALSE;
        HWND bar = GetDlgItem(section, kToolbar);
        const auto index = SendMessageW(bar, TB_COMMANDTOINDEX, info->hdr.idFrom, 0);
        TBBUTTON button;
        // Static because the tooltip reads the text after this handler has returned; its 260
        // characters are the limit passed to TB_GETSTRINGW.
        static wchar_t text[260];
        if (index < 0 ||
            !SendMessageW(bar, TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button)))
            return FALSE;
        if (!(button.fsState & TBSTATE_ENABLED))
            std::wcscpy(text, L"This button is currently disabled!");
        else if (SendMessageW(bar, TB_GETSTRINGW, MAKEWPARAM(260, static_cast<WORD>(button.dwData)),
                              reinterpret_cast<LPARAM>(text)) < 0)
            return FALSE;
        info->lpszText = text;
        info->hinst = nullptr;
        // A dialog procedure's return value only says the message was handled; the result for the
        // sender goes through DWLP_MSGRESULT.
        SetWindowLongPtrW(section, DWLP_MSGRESULT, 1);
        return TRUE;
    }
    case WM_DESTROY: {
        Resources* r = ResourcesOf(section);
        if (!r)
            return FALSE;
        // The parent gets WM_DESTROY before its children are destroyed, so the picker still exists
        // and goes through the rest of its life with its own procedure.
        HWND readOnly = GetDlgItem(section, kTimeReadOnly);
        if (readOnly && r->pickerProc)
            SetWindowLongPtrW(readOnly, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(r->pickerProc));
        if (IsWindow(r->balloon))
            DestroyWindow(r->balloon);
        for (HIMAGELIST list : r->lists)
            ImageList_Destroy(list);
        for (HFONT font : r->fonts)
            DeleteObject(font);
        if (r->icon)
            DestroyIcon(r->icon);
        // Cleared before the record is freed, so a late message finds null instead of a dangling
        // pointer.
        SetWindowLongPtrW(section, DWLP_USER, 0);
        delete r;
        return FALSE;
    }
    default:
        return FALSE;
    }
}

LRESULT HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        // Returning -1 makes the creation of the host fail, so there is no host without its
        // section.
        return ShowDialogOver(window, kSectionTemplate, &SectionProc, kSection) ? 0 : -1;
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

BOOL FindById(HWND window, LPARAM lParam)
{
    auto* search = reinterpret_cast<std::pair<int, HWND>*>(lParam);
    // The first window with the id ends the search; FALSE stops the enumeration and leaves the
    // handle in the pair.
    if (GetDlgCtrlID(window) == search->first) {
        search->second = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

bool RegisterClasses()
{
    // Runs once, on the first call; later calls return that result, even when it was a failure.
    static const bool registered = [] {
        WNDCLASSEXW cls;
        cls.lpfnWndProc = &HostProc;
        cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        cls.lpszClassName = L"Gallery.CommonControls";
        return RegisterClassExW(&cls) != 0;
    }();
    return registered;
}

HWND Section(HWND gallery)
{
    std::pair<int, HWND> search{kSection, nullptr};
    EnumChildWindows(gallery, &FindById, reinterpret_cast<LPARAM>(&search));
    return search.second;
}

HWND Control(HWND gallery, int id)
{
    HWND section = Section(gallery);
    if (!section)
        return nullptr;
    // GetDlgItem would miss the tree and the top tabs, which the splitter has taken over; the
    // enumeration reaches them at any depth.
    std::pair<int, HWND> search{id, nullptr};
    EnumChildWindows(section, &FindById, reinterpret_cast<LPARAM>(&search));
    return search.second;
}

void OpenPopups(HWND gallery)
{
    HWND section = Section(gallery);
    if (!section)
        return;
    // SetFocus works only on the thread that owns the window, so this must be called there.
    SetFocus(Control(gallery, kTree));
    SendMessageW(Control(gallery, kDateDropped), WM_KEYDOWN, 0x73, 0); // F4
    if (Resources* r = ResourcesOf(section); r && r->balloon) {
        HWND list = Control(gallery, kList);
        SendMessageW(r->balloon, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
        // A made-up move over the list, in its client coordinates. It goes to the tooltip alone,
        // which finds the tool by the window handle.
        MSG move{list, WM_MOUSEMOVE, 0, MAKELPARAM(20, 40), 0, POINT{}};
        SendMessageW(r->balloon, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
    }
}

} // namespace gallery::common
