// The gallery's window classes, its dialog and the program.
#include "tools/gallery/Gallery.h"

#include "tools/gallery/ComponentsGallery.h"
#include "tools/gallery/FdtControlsGallery.h"
#include "tools/gallery/GallerySupport.h"
#include "tools/gallery/Popups.h"
#include "tools/gallery/StandardControls.h"

#include "tools/gallery/CommonControlsSection.h"

#include "platform/ui/AtlWindow.h"
#include "platform/ui/DialogImpl.h"
#include "platform/ui/Images.h"
#include "platform/ui/LiveDisplay.h"
#include "platform/ui/Render.h"
#include "platform/ui/ResourceFile.h"
#include "platform/ui/ScrollImpl.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Synchronization.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace gallery {

namespace {

// Paints the gallery's own window kinds, puts them into a dialog and runs the command-line program
// around it. RegisterClasses ties each window procedure to a class name and has to succeed before
// CreateGallery builds the dialog. Most procedures hand a message to Common first, which keeps the
// window's font in GWLP_USERDATA, and then paint from the window text, the only place where typed
// characters are kept. Run picks one page and either writes it to a PNG file or pumps messages
// until it closes or its time is up.
constexpr DWORD kCenter = 0x0001;   // SS_CENTER
constexpr DWORD kRight = 0x0002;    // SS_RIGHT
constexpr DWORD kWrap = 0x2000;     // SS_EDITCONTROL: word wrap
constexpr DWORD kEllipsis = 0x4000; // SS_ENDELLIPSIS
constexpr WORD kClickedCode = 1;    // the input box's notification of a click

// Null until WM_SETFONT has come, so callers fall back to DEFAULT_GUI_FONT. It is valid only for
// windows that run Common: the pictures window keeps a pointer in the same slot. The font belongs
// to whoever set it and is not deleted here.
HFONT FontOf(HWND window)
{
    return reinterpret_cast<HFONT>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The face-coloured ground that the parent gives for static windows.
HBRUSH Ground(HWND window, HDC dc)
{
    // Asks the parent the way a static control does, so a parent that colours its statics colours
    // these windows too. The brush stays the parent's or the system's and must not be deleted.
    auto brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(window), WM_CTLCOLORSTATIC,
                                                       reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window)));
    return brush ? brush : GetSysColorBrush(COLOR_BTNFACE);
}

std::wstring TextOf(HWND window)
{
    // Holds 511 characters and the terminator; a longer text comes back cut.
    wchar_t text[512];
    const int n = GetWindowTextW(window, text, 512);
    return std::wstring(text, static_cast<std::size_t>(n));
}

// What every static gallery window shares: the font it was given, repainting on a new text, and
// letting the mouse through to what lies below.
bool Common(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // True means that the message is dealt with and the caller returns result, which it has set to
    // 0 beforehand; false leaves the message to the caller.
    switch (message) {
    case WM_SETFONT:
        SetWindowLongPtrW(window, GWLP_USERDATA, static_cast<LONG_PTR>(wParam));
        // The low word is the sender's redraw flag; without it the new font shows at the next
        // paint.
        if (LOWORD(static_cast<DWORD>(lParam)))
            InvalidateRect(window, nullptr, TRUE);
        return true;
    case WM_GETFONT:
        result = reinterpret_cast<LRESULT>(FontOf(window));
        return true;
    // The default procedure has to store the text before the repaint, because the paint code reads
    // it back from the window.
    case WM_SETTEXT:
        result = DefWindowProcW(window, message, wParam, lParam);
        InvalidateRect(window, nullptr, TRUE);
        return true;
    // Reports the ground as erased to avoid flicker, so each procedure that uses Common has to
    // fill its client area itself in WM_PAINT.
    case WM_ERASEBKGND:
        result = 1;
        return true;
    default:
        return false;
    }
}

LRESULT LabelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (Common(window, message, wParam, lParam, result))
        return result;
    // The hit test goes on to the window below in the same thread, so a label takes no clicks from
    // what it covers.
    if (message == WM_NCHITTEST)
        return HTTRANSPARENT;
    if (message != WM_PAINT)
        return DefWindowProcW(window, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, Ground(window, dc));
    HGDIOBJ old = SelectObject(dc, FontOf(window) ? FontOf(window) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(window) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    UINT format = (style & kWrap) ? DT_WORDBREAK : DT_SINGLELINE;
    // The low two bits are one value, not two flags, so they are compared whole: 1 centres, 2
    // aligns right, and the rest stays left.
    if ((style & 3) == kCenter)
        format |= DT_CENTER;
    else if ((style & 3) == kRight)
        format |= DT_RIGHT;
    // The ellipsis kinds share a two-bit field. Only exactly 0x4000 counts: a style with 0xC000
    // also has that bit set but gets no end ellipsis.
    if ((style & 0xC000) == kEllipsis)
        format |= DT_END_ELLIPSIS;
    const std::wstring text = TextOf(window);
    DrawTextW(dc, text.c_str(), -1, &client, format);
    SelectObject(dc, old);
    EndPaint(window, &ps);
    return 0;
}

// The etched line of the caption controls, horizontal through the middle.
LRESULT SeparatorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (Common(window, message, wParam, lParam, result))
        return result;
    // Two classes share this procedure, and the control id, not the class, picks the direction:
    // only a window with the id kSeparatorLine is drawn upright.
    const bool vertical = GetWindowLongPtrW(window, GWLP_ID) == kSeparatorLine;
    if (message != WM_PAINT && message != WM_PRINTCLIENT)
        return DefWindowProcW(window, message, wParam, lParam);
    PAINTSTRUCT ps;
    // WM_PRINTCLIENT brings its own device context in wParam. BeginPaint and EndPaint belong to
    // WM_PAINT alone, hence the same test again at the end.
    HDC dc = message == WM_PAINT ? BeginPaint(window, &ps) : reinterpret_cast<HDC>(wParam);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HPEN highlight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HGDIOBJ old = SelectObject(dc, shadow);
    if (vertical) {
        const int x = client.left + 6;
        MoveToEx(dc, x, client.top, nullptr);
        LineTo(dc, x, client.bottom);
        SelectObject(dc, highlight);
        MoveToEx(dc, x + 1, client.top, nullptr);
        LineTo(dc, x + 1, client.bottom);
    } else {
        // The light line lies directly below the dark one, which gives the etched look. With a
        // height of 13 the dark line is at (13 - 1) / 2 = 6 and the light one at 7; a height of 2
        // still fits both, at 0 and 1.
        const int y = client.top + (client.bottom - client.top - 1) / 2;
        MoveToEx(dc, client.left + 2, y, nullptr);
        LineTo(dc, client.right - 2, y);
        SelectObject(dc, highlight);
        MoveToEx(dc, client.left + 2, y + 1, nullptr);
        LineTo(dc, client.right - 2, y + 1);
    }
    // Puts back the context's first pen. Both own pens are then out of use and can be deleted.
    SelectObject(dc, old);
    DeleteObject(shadow);
    DeleteObject(highlight);
    if (message == WM_PAINT)
        EndPaint(window, &ps);
    return 0;
}

// The heading band: 255 bands from dark to light green, the label in bold at a margin of 10.
LRESULT GradientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (Common(window, message, wParam, lParam, result))
        return result;
    if (message != WM_PAINT)
        return DefWindowProcW(window, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    // A COLORREF holds blue, green and red from high to low byte, so this is red 0x20, green 0x97
    // and blue 0x40.
    const COLORREF start = 0x409720;
    const COLORREF end = 0x5AC88C;
    // Kept as a fraction so that the bands spread over the whole width. At 300 pixels a step is
    // about 1.18: band 0 covers 0 to 1 and band 5 covers 5 to 7. Below 255 pixels some bands are
    // empty.
    const float step = static_cast<float>(client.right - client.left) / 255.0f;
    for (int i = 0; i < 255; ++i) {
        // Moves from a to b in whole numbers. As i ends at 254, the last band falls just short of
        // the end colour: red goes from 32 to 32 + 108 * 254 / 255 = 139, not 140.
        const auto channel = [i](int a, int b) { return static_cast<BYTE>(a + (b - a) * i / 255); };
        // The right edge is computed like the left edge of the next band, so rounding leaves no
        // gap between them.
        RECT band{client.left + static_cast<int>(static_cast<float>(i) * step), client.top,
                  client.left + static_cast<int>(static_cast<float>(i + 1) * step), client.bottom};
        const COLORREF previous =
            SetBkColor(dc, RGB(channel(GetRValue(start), GetRValue(end)), channel(GetGValue(start), GetGValue(end)),
                               channel(GetBValue(start), GetBValue(end))));
        // An opaque output of no characters fills the rectangle with the background colour, which
        // saves creating a brush for each band.
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &band, L"", 0, nullptr);
        SetBkColor(dc, previous);
    }
    LOGFONTW font{};
    GetObjectW(FontOf(window) ? static_cast<HGDIOBJ>(FontOf(window)) : GetStockObject(DEFAULT_GUI_FONT), sizeof font,
               &font);
    // Only the weight differs, so the heading keeps the face and size of the window's font. The
    // bold copy lives for this one paint and is deleted once the old font is selected again.
    font.lfWeight = FW_BOLD;
    HFONT bold = CreateFontIndirectW(&font);
    HGDIOBJ old = SelectObject(dc, bold);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
    RECT text = client;
    text.left += 10;
    const std::wstring label = TextOf(window);
    DrawTextW(dc, label.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    SelectObject(dc, old);
    DeleteObject(bold);
    EndPaint(window, &ps);
    return 0;
}

// What one pictures window owns: made in WM_CREATE, freed in WM_NCDESTROY. A member is null when
// its picture could not be loaded, and painting then leaves that part out.
struct Pictures {
    HBITMAP bitmap = nullptr;
    HICON icon = nullptr;
    HIMAGELIST list = nullptr;
};

// A bitmap stretched (HALFTONE) and blitted with its top-left colour transparent, an icon at two
// sizes and an image list with the icon and a PNG picture.
LRESULT PicturesProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null for messages that arrive before WM_CREATE has stored it. This procedure must not call
    // Common, whose WM_SETFONT would overwrite the pointer with a font.
    auto* pictures = reinterpret_cast<Pictures*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_CREATE: {
        auto* p = new Pictures;
        HINSTANCE module = Module();
        p->bitmap =
            static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(10), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        p->icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(20), IMAGE_ICON, 16, 16, 0));
        p->list = ImageList_Create(24, 24, ILC_COLOR32 | ILC_MASK, 2, 2);
        // Index -1 appends, so the icon becomes image 0 and the PNG picture below image 1, the
        // numbers that the painting uses. The list keeps copies, so the icon still has to be
        // destroyed separately and the PNG bitmap can go at once.
        ImageList_ReplaceIcon(p->list, -1, p->icon);
        if (HBITMAP png = static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(30), IMAGE_BITMAP, 0, 0, 0))) {
            ImageList_AddMasked(p->list, png, RGB(255, 255, 255));
            DeleteObject(png);
        }
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(p));
        return 0;
    }
    // The last message a window gets, so no later paint can reach the freed pictures.
    case WM_NCDESTROY:
        if (pictures) {
            DeleteObject(pictures->bitmap);
            DestroyIcon(pictures->icon);
            ImageList_Destroy(pictures->list);
            delete pictures;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        break;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    if (pictures && pictures->bitmap) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, pictures->bitmap);
        BITMAP info;
        GetObjectW(pictures->bitmap, sizeof info, &info);
        const int previous = SetStretchBltMode(dc, HALFTONE);
        // Drawn at one and a half times its size: a bitmap 40 pixels wide would come out 60 wide.
        StretchBlt(dc, 4, 4, info.bmWidth * 3 / 2, info.bmHeight * 3 / 2, memory, 0, 0, info.bmWidth, info.bmHeight,
                   SRCCOPY);
        TransparentBlt(dc, 84, 12, info.bmWidth, info.bmHeight, memory, 0, 0, info.bmWidth, info.bmHeight,
                       GetPixel(memory, 0, 0));
        SetStretchBltMode(dc, previous);
        // The bitmap has to leave the memory context before that is deleted, since later paints
        // select it again.
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    if (pictures && pictures->icon) {
        DrawIconEx(dc, 140, 6, pictures->icon, 16, 16, 0, nullptr, DI_NORMAL);
        DrawIconEx(dc, 136, 28, pictures->icon, 32, 32, 0, nullptr, DI_NORMAL);
    }
    if (pictures && pictures->list) {
        ImageList_Draw(pictures->list, 0, dc, 170, 6, ILD_TRANSPARENT);
        ImageList_Draw(pictures->list, 1, dc, 170, 34, ILD_TRANSPARENT);
    }
    EndPaint(window, &ps);
    return 0;
}

// Text turned by 90 and 270 degrees.
LRESULT RotatedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (Common(window, message, wParam, lParam, result))
        return result;
    if (message != WM_PAINT)
        return DefWindowProcW(window, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(dc, &client, GetSysColorBrush(COLOR_BTNSHADOW));
    LOGFONTW font{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    SetBkMode(dc, TRANSPARENT);
    const std::wstring text = TextOf(window);
    // Escapement counts tenths of a degree: at 900 the text runs upwards, at 2700 downwards.
    for (const LONG escapement : {900L, 2700L}) {
        font.lfEscapement = escapement;
        HFONT turned = CreateFontIndirectW(&font);
        HGDIOBJ old = SelectObject(dc, turned);
        SIZE extent;
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        // extent.cx is the length of the text, which now lies along the height. In a window 100
        // high, a text of 60 starts at (100 + 60) / 2 = 80 and runs up to 20, or starts at (100 -
        // 60) / 2 = 20 and runs down to 80.
        if (escapement == 900)
            TextOutW(dc, 6, (client.bottom + extent.cx) / 2, text.c_str(), static_cast<int>(text.size()));
        else
            TextOutW(dc, client.right - 6, (client.bottom - extent.cx) / 2, text.c_str(),
                     static_cast<int>(text.size()));
        SelectObject(dc, old);
        DeleteObject(turned);
    }
    EndPaint(window, &ps);
    return 0;
}

// A box that takes the focus on a click (and tells its parent), and the characters typed into it.
LRESULT InputProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (Common(window, message, wParam, lParam, result))
        return result;
    switch (message) {
    // Asks the dialog's keyboard handling to send typed characters here instead of trying them as
    // mnemonics.
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
        SetFocus(window);
        // Built like a standard control's notification, with the id in the low word and the code
        // in the high word, so the dialog's COMMAND_HANDLER matches it. It is sent, not posted:
        // the count is up to date when the click has been handled.
        SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(window)), kClickedCode),
                     reinterpret_cast<LPARAM>(window));
        return 0;
    // The caret bar is drawn only with the focus, so gaining or losing it needs a repaint.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_CHAR: {
        std::wstring text = TextOf(window);
        const auto c = static_cast<wchar_t>(wParam);
        // Backspace arrives as a character too. On an empty text it does nothing, as pop_back
        // needs at least one character; other control characters, such as Enter, are dropped.
        if (c == L'\b') {
            if (!text.empty())
                text.pop_back();
        } else if (c >= L' ') {
            text += c;
        } else {
            return 0;
        }
        // Comes back to this procedure as WM_SETTEXT, where Common stores the text and asks for
        // the repaint.
        SetWindowTextW(window, text.c_str());
        return 0;
    }
    case WM_PAINT:
        break;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ old = SelectObject(dc, FontOf(window) ? FontOf(window) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    RECT text = client;
    text.left += 3;
    const std::wstring typed = TextOf(window);
    DrawTextW(dc, typed.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (GetFocus() == window) {
        SIZE extent;
        GetTextExtentPoint32W(dc, typed.c_str(), static_cast<int>(typed.size()), &extent);
        // A bar one pixel wide just behind the text, with the same margin of 3: after 40 pixels of
        // text it covers 43 to 44. A change of that margin has to be made in both places.
        RECT caret{client.left + 3 + extent.cx, client.top + 2, client.left + 4 + extent.cx, client.bottom - 2};
        FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
    SelectObject(dc, old);
    EndPaint(window, &ps);
    return 0;
}

// A container of a modeless child dialog from the second template.
LRESULT HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        // Returning -1 makes the creation of the host fail as well, so a child dialog that cannot
        // be built does not leave an empty box.
        return ShowDialogOver(window, 2, nullptr) ? 0 : -1;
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

// The scrolling view: content of 300 x 200 pixels with three labels as children that move with it.
class ScrollView : public ATL::CWindowImpl<ScrollView>, public WTL::CScrollImpl<ScrollView> {
public:
    // The map is searched from the top, so the erase handler has to stand before the chain to the
    // scrolling base.
    BEGIN_MSG_MAP(ScrollView)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    CHAIN_MSG_MAP(WTL::CScrollImpl<ScrollView>)
    END_MSG_MAP()

    void Start(HWND window)
    {
        // Has to come first: the calls below work on the window that this attaches.
        SubclassWindow(window);
        SetScrollExtendedStyle(WTL::SCRL_SCROLLCHILDREN | WTL::SCRL_ERASEBACKGROUND);
        static const wchar_t* const texts[] = {L"Tag", L"Long tag", L"Descriptor"};
        // The labels stand at heights 8, 68 and 128, so on a low view the last ones appear only
        // after scrolling.
        for (int i = 0; i < 3; ++i)
            CreateWindowExW(0, L"Gallery.Label", texts[i], WS_CHILD | WS_VISIBLE, 8, 8 + 60 * i, 90, 13, window,
                            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(1000 + i)), nullptr, nullptr);
        SetScrollSize(300, 200);
    }

    LRESULT OnEraseBackground(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        RECT client;
        GetClientRect(&client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_WINDOW));
        return 1;
    }

    // The scrolling base has already shifted the context by the scroll position, so this draws in
    // content coordinates. Six columns and four rows of 50 fill exactly the 300 x 200 set in
    // Start; change them together. Cells with an odd sum of row and column keep the window colour.
    void DoPaint(HDC dc)
    {
        HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 6; ++column)
                if ((row + column) % 2 == 0) {
                    RECT cell{column * 50, row * 50, column * 50 + 50, row * 50 + 50};
                    FillRect(dc, &cell, face);
                }
    }

    // ATL calls this after the window's last message. Nothing else holds the view that
    // ScrollViewProc creates, so it frees itself here.
    void OnFinalMessage(HWND) override { delete this; }
};

// Matters only up to WM_CREATE: Start then subclasses the window, and later messages reach the
// ScrollView object first.
LRESULT ScrollViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        auto* view = new ScrollView;
        view->Start(window);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterClasses()
{
    // Runs once and keeps its answer, so a second gallery does not register the same names again,
    // and a failure stays a failure for the rest of the process.
    static const bool registered = [] {
        const struct {
            const wchar_t* name;
            WNDPROC proc;
            bool focusable;
        } classes[] = {
            {L"Gallery.Label", &LabelProc, false},
            {L"Gallery.Separator", &SeparatorProc, false},
            {L"Gallery.SeparatorLine", &SeparatorProc, false},
            {L"Gallery.Gradient", &GradientProc, false},
            {L"Gallery.Pictures", &PicturesProc, false},
            {L"Gallery.Rotated", &RotatedProc, false},
            {L"Gallery.ScrollView", &ScrollViewProc, false},
            {L"Gallery.Input", &InputProc, true},
            {L"Gallery.Host", &HostProc, false},
        };
        for (const auto& c : classes) {
            WNDCLASSEXW cls;
            cls.style = CS_DBLCLKS;
            cls.lpfnWndProc = c.proc;
            cls.hCursor = LoadCursorW(nullptr, c.focusable ? IDC_IBEAM : IDC_ARROW);
            cls.lpszClassName = c.name;
            if (!RegisterClassExW(&cls))
                return false;
        }
        return RegisterStandardControls() && common::RegisterClasses();
    }();
    return registered;
}

} // namespace

// The gallery dialog: counts the clicks on the input box.
class GalleryDialog : public ATL::CDialogImpl<GalleryDialog> {
public:
    // The template that CDialogImpl creates the dialog from; HostProc uses template 2 for its
    // child.
    enum { IDD = 1 };
    int clicks = 0;
    static HINSTANCE GetResourceInstance() { return Module(); }

    BEGIN_MSG_MAP(GalleryDialog)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    COMMAND_HANDLER(kInput, kClickedCode, OnInputClicked)
    COMMAND_ID_HANDLER(IDCANCEL, OnClose)
    END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) { return TRUE; }
    LRESULT OnInputClicked(WORD, WORD, HWND, BOOL&)
    {
        ++clicks;
        // InputClicks reads the count back from this text, so the number has to stay behind the
        // last colon.
        SetDlgItemTextW(m_hWnd, kClicks, (L"Type into the box above; clicks: " + std::to_wstring(clicks)).c_str());
        return 0;
    }
    LRESULT OnClose(WORD, WORD, HWND, BOOL&)
    {
        // The dialog is modeless, so it is destroyed, not ended with EndDialog. Escape and the
        // close box arrive here as IDCANCEL.
        DestroyWindow();
        return 0;
    }
    void OnFinalMessage(HWND) override
    {
        // Ends the message loop in Run. The object, made with new in CreateGallery, then deletes
        // itself, so no caller may keep a pointer to it.
        PostQuitMessage(0);
        delete this;
    }
};

HWND CreateGallery(const std::string& resources, bool visible, int x, int y, std::string* error)
{
    // Fonts, classes and resources are checked before the dialog is made, so each kind of failure
    // gets its own message. error may be null.
    const std::string fonts = platform::ui::CheckFonts();
    if (!fonts.empty()) {
        if (error)
            *error = fonts;
        return nullptr;
    }
    if (!RegisterClasses()) {
        if (error)
            *error = "the gallery's window classes cannot be registered";
        return nullptr;
    }
    HINSTANCE module = GalleryDialog::GetResourceInstance();
    std::string problem;
    if (!resources.empty() ? !platform::ui::UseResourceFile(module, resources, &problem)
                           : !platform::ui::ResourcesOf(module, &problem)) {
        if (error)
            *error = "the gallery's resource file: " + problem;
        return nullptr;
    }
    auto* dialog = new GalleryDialog;
    HWND window = dialog->Create(nullptr);
    if (!window) {
        delete dialog;
        if (error)
            *error = "the gallery dialog cannot be created";
        return nullptr;
    }
    // Moves the dialog without changing its template size and shows it in the same call, so it
    // does not appear elsewhere first.
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | (visible ? SWP_SHOWWINDOW : 0));
    if (visible)
        SetFocus(GetDlgItem(window, kInput));
    return window;
}

int InputClicks(HWND gallery)
{
    wchar_t text[128];
    GetDlgItemTextW(gallery, kClicks, text, 128);
    // Takes the number after the last colon: "clicks: 3" gives 3, as wcstol skips the blank. A
    // text without a colon gives -1.
    const wchar_t* colon = std::wcsrchr(text, L':');
    return colon ? static_cast<int>(std::wcstol(colon + 1, nullptr, 10)) : -1;
}

namespace {

void Usage(std::FILE* out)
{
    std::fprintf(
        out, "Usage: zelk-gallery [--components | --controls | --advanced] --png FILE | --show [--seconds N] | --help\n"
             "Builds one dialog from the gallery's resource file (zelk-gallery.rc beside the program) with\n"
             "each window kind of the window system: labels, etched separators, a gradient band, pictures,\n"
             "rotated text, a scrolling view with children, input boxes and a child dialog, the standard\n"
             "controls in their states, and the common controls: toolbar, splitter with tree and tabs,\n"
             "tabs, date and time pickers, IP addresses, progress bars, a report list and the status bar.\n"
             "  --png FILE   writes the dialog's picture to FILE (PNG), with a text box focused, a calendar\n"
             "               dropped down and a balloon tooltip over it, and ends\n"
             "  --show       shows the dialog in an X11 window ($DISPLAY) until it is closed\n"
             "  --seconds N  with --show: closes it after N seconds\n"
             "  --components the components' page instead: gauges, LEDs, an analog display, a plot,\n"
             "               a grid and the web browser, each in its states\n"
             "  --controls   the FDT controls' page instead: a view of text, packed-ASCII and password\n"
             "               boxes, combo box, options, IP address, static text, caption, button and\n"
             "               image, built by the control factory and fed ControlData\n"
             "  --advanced   the advanced FDT controls' page instead: analog display, gauge, float bar,\n"
             "               enumeration text, bit set, bit, custom combo box, date picker, LED panels\n"
             "               and label button, built by the custom control factory\n"
             "  --help       this text\n"
             "Exit status 0 on success, 1 with a message on failure, 2 for wrong arguments.\n");
}

} // namespace

int Run(int argc, char** argv)
{
    std::string png;
    bool show = false;
    bool components = false;
    bool controls = false;
    bool advanced = false;
    long seconds = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        }
        // An option that needs a value but stands last fails this test and ends in the final
        // branch with status 2.
        if (a == "--png" && i + 1 < argc) {
            png = argv[++i];
        } else if (a == "--show") {
            show = true;
        } else if (a == "--components") {
            components = true;
        } else if (a == "--controls") {
            controls = true;
        } else if (a == "--advanced") {
            advanced = true;
        } else if (a == "--seconds" && i + 1 < argc) {
            char* end = nullptr;
            seconds = std::strtol(argv[++i], &end, 10);
            // The whole argument has to be a number: "5x" stops at the x and is refused, as is a
            // negative one. So -1 can only mean that no limit was given.
            if (!end || *end || seconds < 0) {
                Usage(stderr);
                return 2;
            }
        } else {
            Usage(stderr);
            return 2;
        }
    }
    // Exactly one of --png and --show is needed. With neither, both sides are true; with both,
    // both are false; either way the usage text follows.
    if (png.empty() == !show) {
        Usage(stderr);
        return 2;
    }
    std::string error;
    // Opened before the page is created, because the page is made visible at once. Writing a
    // picture needs no display.
    if (show && !platform::ui::LiveDisplay::Open(nullptr, &error)) {
        std::fprintf(stderr, "zelk-gallery: %s\n", error.c_str());
        return 1;
    }
    // If several pages are asked for, the first in this order wins: advanced, controls,
    // components.
    HWND window = advanced     ? CreateAdvancedControlsGallery({}, show, 40, 40, &error)
                  : controls   ? CreateFdtControlsGallery({}, show, 40, 40, &error)
                  : components ? CreateComponentsGallery({}, show, 40, 40, &error)
                               : CreateGallery({}, show, 40, 40, &error);
    if (!window) {
        std::fprintf(stderr, "zelk-gallery: %s\n", error.c_str());
        platform::ui::LiveDisplay::Close();
        return 1;
    }
    if (!show && (controls || advanced)) {
        const bool written = platform::RenderWindow(window).WritePng(png, &error);
        // Destroyed before the result is looked at, so both exits leave no window behind.
        DestroyWindow(window);
        if (!written) {
            std::fprintf(stderr, "zelk-gallery: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (!show) {
        // The picture shows the popups too: the dropped-down calendar and the balloon tooltip (the
        // calendar takes the mouse, which closes the list that the standard page drops).
        ShowPictureStates(window);
        common::OpenPopups(window);
        const bool written = RenderWithPopups(window).WritePng(png, &error);
        DestroyWindow(window);
        if (!written) {
            std::fprintf(stderr, "zelk-gallery: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    // The clock counts milliseconds: with --seconds 5, a start at 1000 ends at 6000. Without a
    // limit, end is not used.
    const std::uint64_t end =
        seconds >= 0 ? platform::GetClock()->Now() + static_cast<std::uint64_t>(seconds) * 1000 : 0;
    MSG msg;
    for (;;) {
        // The deadline is checked before each wait, so steady input cannot keep the window open
        // beyond it. With --seconds 0 the page closes at once.
        if (seconds >= 0) {
            const std::uint64_t now = platform::GetClock()->Now();
            if (now >= end) {
                if (IsWindow(window))
                    DestroyWindow(window);
                break;
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        }
        bool quit = false;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The break leaves only the inner loop; the flag carries the end to the outer one.
            if (msg.message == WM_QUIT) {
                quit = true;
                break;
            }
            // IsDialogMessageW handles keys such as Tab and dispatches what it accepts, so only
            // the rest is dispatched here. The window is tested each time, as an earlier message
            // may have destroyed it.
            if (!IsWindow(window) || !IsDialogMessageW(window, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        if (quit || !IsWindow(window))
            break;
        // Without a limit the loop sleeps here once the queue is empty; with one it sleeps at the
        // top until input or the deadline.
        if (seconds < 0)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
    }
    platform::ui::LiveDisplay::Close();
    return 0;
}

} // namespace gallery
