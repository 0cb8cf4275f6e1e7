// A host window for the control tests: a visible top-level window that records the notifications
// (WM_NOTIFY, WM_COMMAND, WM_CONTEXTMENU) of its children and lets a test answer or inspect them while they run.
#pragma once

#include "platform/controls/CommonNotifications.h"
#include "platform/ui/Images.h"
#include "platform/ui/Render.h"
#include "platform/ui/WindowManager.h"

#include <functional>
#include <string>
#include <vector>

namespace ctltest {

struct Note {
    UINT message = 0; // WM_NOTIFY, WM_COMMAND or WM_CONTEXTMENU
    UINT code = 0;    // the notification code
    UINT_PTR id = 0;
    HWND from = nullptr;
};

class Host {
public:
    // A top-level window with a client area of width x height at (x, y).
    Host(int x = 100, int y = 100, int width = 400, int height = 300);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    HWND Window() const { return m_window; }
    // A child of the host (or of parent).
    HWND Create(const wchar_t* className, DWORD style, int x, int y, int width, int height, int id = 1,
                DWORD exStyle = 0, const wchar_t* text = L"", HWND parent = nullptr);

    // Called for each of them before it is recorded; a true answer gives result
    // as the message's answer.
    std::function<bool(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)> onMessage;
    std::vector<Note> notes;
    std::vector<UINT> Codes(UINT message = WM_NOTIFY) const;
    void Clear() { notes.clear(); }

    static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    HWND m_window = nullptr;
};

// Dispatches everything the thread's queue holds (WM_PAINT and due timers included).
int Pump();
// A point of the window's client area in screen coordinates.
POINT ScreenPoint(HWND window, POINT client);
// Whether the colour is dark (text and lines).
bool Dark(COLORREF color);
// How many pixels of the rectangle of the picture have the colour.
int Count(const platform::RenderedImage& image, const RECT& area, COLORREF color);
int CountDark(const platform::RenderedImage& image, const RECT& area);
// A new icon of one colour (with a transparent one-pixel border), for the caller to destroy; and an
// image list of 16 x 16 pictures of those colours.
HICON SolidIcon(COLORREF color, int size = 16);
HIMAGELIST SolidImages(const std::vector<COLORREF>& colors, int cx = 16, int cy = 16);
// Compares with the golden picture of that name in the test data (ZELK_UPDATE_GOLDEN rewrites it);
// an empty text when it matches within the tolerance, else what differs.
std::string CompareGolden(const platform::RenderedImage& image, const std::string& name);

} // namespace ctltest
