// A parent window for control tests: it logs the notifications its children send (WM_COMMAND,
// WM_CTLCOLOR*) in order, can answer them through a handler, and the thread's queue is pumped on
// request.
#pragma once

#include "platform/ui/Painting.h"
#include "platform/ui/Render.h"
#include "platform/ui/WindowManager.h"

#include <functional>
#include <string>
#include <vector>

namespace controltest {

struct Note {
    UINT message;
    WORD id;
    WORD code;
    HWND from;
};

class Parent {
public:
    // A visible top-level window at (x, y) of the size, with a client area that holds the children.
    Parent(int x = 100, int y = 100, int width = 400, int height = 300);
    ~Parent();
    Parent(const Parent&) = delete;
    Parent& operator=(const Parent&) = delete;

    HWND Window() const { return m_window; }
    HWND Create(LPCWSTR className, LPCWSTR text, DWORD style, int x, int y, int width, int height, int id,
                DWORD exStyle = 0);
    // The WM_COMMAND codes the parent got from the child of that id, in order.
    std::vector<WORD> Codes(int id) const;
    std::vector<Note> notes;
    void Clear() { notes.clear(); }
    // Answers a message first; true when it did (with the result).
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)> handler;

    static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    HWND m_window = nullptr;
};

// Dispatches what the thread's queue holds (paint included); returns how many.
int Pump();

// The screen point of a client point of the window.
POINT ScreenPoint(HWND window, int x, int y);

// How many pixels of the picture inside r have the colour.
int CountColor(const platform::RenderedImage& image, const RECT& r, COLORREF color);
// How many pixels inside r are dark (text, marks, black frames).
int CountDark(const platform::RenderedImage& image, const RECT& r);

} // namespace controltest
