// The host window of the control tests.
#include "platform/controls/tests/ControlsTestSupport.h"

#include <cstdlib>

namespace ctltest {

namespace {

// Provides a host window that records its children's WM_NOTIFY, WM_COMMAND and WM_CONTEXTMENU,
// along with helpers that count pixels, build plain test images and compare pictures with stored
// ones. The window procedure finds its object through this one pointer, so only one host can be in
// use at a time. It is set before the window is created, so messages sent during creation are
// already recorded.
Host* g_current = nullptr;

} // namespace

Host::Host(int x, int y, int width, int height)
{
    // Registers the class on the first Host only, since the same name cannot be registered twice.
    static const bool registered = [] {
        WNDCLASSEXW cls;
        cls.style = CS_DBLCLKS;
        cls.lpfnWndProc = &Host::Procedure;
        cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_BTNFACE + 1));
        cls.lpszClassName = L"ControlsTest.Host";
        return RegisterClassExW(&cls) != 0;
    }();
    (void)registered;
    g_current = this;
    // WS_CLIPCHILDREN keeps the host's background painting off the areas of its children.
    m_window = CreateWindowExW(0, L"ControlsTest.Host", L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x, y, width,
                               height, nullptr, nullptr, nullptr, nullptr);
}

Host::~Host()
{
    // The pointer is cleared last, so notifications sent while the window goes down and the queue
    // drains still find this object, whose members are alive until the destructor's body ends.
    if (IsWindow(m_window))
        DestroyWindow(m_window);
    Pump();
    g_current = nullptr;
}

HWND Host::Create(const wchar_t* className, DWORD style, int x, int y, int width, int height, int id, DWORD exStyle,
                  const wchar_t* text, HWND parent)
{
    // With another parent given, the control notifies that window, and the host records only what
    // is passed on to it.
    return CreateWindowExW(exStyle, className, text, WS_CHILD | style, x, y, width, height, parent ? parent : m_window,
                           reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
}

std::vector<UINT> Host::Codes(UINT message) const
{
    std::vector<UINT> codes;
    for (const Note& n : notes)
        if (n.message == message)
            codes.push_back(n.code);
    return codes;
}

LRESULT Host::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Host* self = g_current;
    if (self && (message == WM_NOTIFY || message == WM_COMMAND || message == WM_CONTEXTMENU)) {
        Note note;
        note.message = message;
        if (message == WM_NOTIFY) {
            // The header belongs to the sender and is good only during the call, so its fields are
            // copied into the note.
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            note.code = header->code;
            note.id = header->idFrom;
            note.from = header->hwndFrom;
        } else if (message == WM_CONTEXTMENU) {
            // WM_CONTEXTMENU names the clicked window in wParam and has neither a code nor an id.
            note.from = reinterpret_cast<HWND>(wParam);
        } else {
            note.code = HIWORD(static_cast<DWORD>(wParam));
            note.id = LOWORD(static_cast<DWORD>(wParam));
            note.from = reinterpret_cast<HWND>(lParam);
        }
        // Recorded before the callback runs, so the callback already finds its own message at the
        // end of the notes.
        self->notes.push_back(note);
        LRESULT result = 0;
        if (self->onMessage && self->onMessage(message, wParam, lParam, result))
            return result;
        // The three recorded messages end here and do not reach DefWindowProcW; without an answer
        // the sender gets 0.
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int Pump()
{
    int n = 0;
    MSG msg;
    // Messages posted while others are dispatched are taken in the same call; the loop ends only
    // on an empty queue.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        ++n;
    }
    return n;
}

POINT ScreenPoint(HWND window, POINT client)
{
    // The parameter is a copy, so it is converted in place without changing the caller's point.
    ClientToScreen(window, &client);
    return client;
}

bool Dark(COLORREF c)
{
    return GetRValue(c) < 110 && GetGValue(c) < 110 && GetBValue(c) < 110;
}

int Count(const platform::RenderedImage& image, const RECT& area, COLORREF color)
{
    int n = 0;
    for (LONG y = area.top; y < area.bottom; ++y)
        for (LONG x = area.left; x < area.right; ++x)
            n += image.Pixel(x, y) == color ? 1 : 0;
    return n;
}

int CountDark(const platform::RenderedImage& image, const RECT& area)
{
    int n = 0;
    for (LONG y = area.top; y < area.bottom; ++y)
        for (LONG x = area.left; x < area.right; ++x) {
            const COLORREF c = image.Pixel(x, y);
            n += c != CLR_INVALID && Dark(c) ? 1 : 0;
        }
    return n;
}

// Makes one image per colour, a filled rectangle with a transparent rim one pixel wide: at 16 by
// 16 the fill is 14 by 14. A colour equal to the key would turn wholly transparent. The caller
// owns the list and destroys it.
HIMAGELIST SolidImages(const std::vector<COLORREF>& colors, int cx, int cy)
{
    HIMAGELIST list = ImageList_Create(cx, cy, ILC_COLOR32 | ILC_MASK, 4, 4);
    const COLORREF key = RGB(255, 0, 255);
    for (COLORREF color : colors) {
        BITMAPINFO info;
        info.bmiHeader.biWidth = cx;
        // A negative height makes the bitmap top-down, with its first row at the top.
        info.bmiHeader.biHeight = -cy;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        HBRUSH border = CreateSolidBrush(key);
        HBRUSH fill = CreateSolidBrush(color);
        const RECT all{0, 0, cx, cy};
        const RECT inner{1, 1, cx - 1, cy - 1};
        FillRect(dc, &all, border);
        FillRect(dc, &inner, fill);
        DeleteObject(border);
        DeleteObject(fill);
        // The bitmap has to leave the device context before the image list reads it and before it
        // is deleted.
        SelectObject(dc, old);
        DeleteDC(dc);
        ImageList_AddMasked(list, bitmap, key);
        // The image list has copied the pixels, so each round frees its own bitmap.
        DeleteObject(bitmap);
    }
    return list;
}

HICON SolidIcon(COLORREF color, int size)
{
    HIMAGELIST list = SolidImages({color}, size, size);
    // The icon is a copy of its own and outlives the list destroyed next; the caller has to
    // destroy it.
    HICON icon = ImageList_GetIcon(list, 0, ILD_NORMAL);
    ImageList_Destroy(list);
    return icon;
}

// Returns an empty string when the picture matches and otherwise the reason it does not, so the
// result can go straight into a test message.
std::string CompareGolden(const platform::RenderedImage& image, const std::string& name)
{
    if (image.Empty())
        return "the picture is empty";
    const char* data = std::getenv("ZELK_TEST_DATA");
    if (!data)
        return "ZELK_TEST_DATA is not set";
    const std::string path = std::string(data) + "/golden/" + name + ".png";
    // Only the presence of the variable counts, so even a value of "0" turns updating on. The
    // picture is then written in place of the stored one and nothing is compared.
    if (std::getenv("ZELK_UPDATE_GOLDEN")) {
        std::string error;
        return image.WritePng(path, &error) ? std::string() : error;
    }
    platform::RenderedImage expected;
    std::string error;
    if (!platform::RenderedImage::ReadPng(path, expected, &error))
        return error;
    if (image.Width() != expected.Width() || image.Height() != expected.Height())
        return "the size differs from " + path;
    const std::size_t differing = image.CountDifferences(expected, 48);
    // Up to a fiftieth of the pixels may differ: for 100 by 50 pixels, 100 differences pass and
    // 101 fail. The division rounds down, so below 50 pixels none may differ.
    if (differing > image.Pixels().size() / 50)
        return name + ": " + std::to_string(differing) + " pixels differ";
    return {};
}

} // namespace ctltest
