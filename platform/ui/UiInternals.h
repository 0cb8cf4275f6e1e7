// Internal to the platform library: what the user interface keeps per window beside the window
// table (update region, locks, scroll bars) and what its parts tell each other. Functions ending
// in Locked expect the kernel lock to be held.
#pragma once

#include "platform/ui/ScrollBars.h"
#include "platform/win32/WindowInternals.h"

#include <cairo.h>

#include <functional>
#include <memory>

namespace platform::ui::state {

struct ScrollBarState {
    int min = 0;
    int max = 0;
    UINT page = 0;
    int pos = 0;
    int track = 0;
    bool disabledNoScroll = false;
};

struct UiWindow {
    UiWindow();
    ~UiWindow();
    UiWindow(const UiWindow&) = delete;
    UiWindow& operator=(const UiWindow&) = delete;
    cairo_region_t* update; // client part, window coordinates
    bool erase = false;
    bool frame = false;     // the frame (non-client area) must be painted
    int locks = 0;          // LockWindowUpdate count
    bool discarded = false; // something was not drawn because of the lock
    bool noRedraw = false;  // WM_SETREDRAW FALSE
    ScrollBarState bars[2];
};

// The state of a window of the table, made on first use; null for an unknown window.
UiWindow* FindLocked(HWND window);
void ForgetLocked(HWND window);

} // namespace platform::ui::state

namespace platform::ui::paint {

// The window's rectangle in its own window coordinates.
RECT WindowAreaLocked(const window::WindowRecord& record);
// Adds region (window coordinates of the window; null: the whole window) to what must be painted.
// children: 1 all children, 0 by WS_CLIPCHILDREN, -1 none.
void InvalidateLocked(HWND window, const cairo_region_t* region, bool erase, bool frame, int children);
void ValidateLocked(HWND window, const cairo_region_t* region);
// Recomputes whether a WM_PAINT is due for the window (and its descendants with subtree).
void RefreshLocked(HWND window, bool subtree);
// Paints the windows of the subtree whose painting is due, parents first (kernel lock NOT held).
void PaintNow(HWND window, bool subtree);
// Invalidates the place of a window in its parent (window coordinates of the parent) so that
// what lies under it is painted again.
void ExposeLocked(HWND window, const RECT& parentArea);

// The picture of a live top-level window: a surface of the window's size, and who to tell what
// was drawn on it (surface coordinates).
struct Backing {
    cairo_surface_t* surface = nullptr; // referenced
    std::function<void(const RECT&)> damage;
};
void SetBacking(HWND root, const Backing& backing); // surface null: no picture any more

// Renders into surface: while it runs, contexts of root and its descendants draw on it, root's
// top-left corner at (0, 0), whatever their locks. Kernel lock NOT held.
void RenderInto(HWND root, cairo_surface_t* surface);

// Draws the frame, edges, caption and scroll bars of a window into its window DC.
void PaintFrame(HWND window, HDC dc);
// Whether the window has any of what PaintFrame draws. Kernel lock NOT held.
bool HasFrame(HWND window);

} // namespace platform::ui::paint

namespace platform::ui::live {

// What the live display is told of top-level windows (set by the live display; called outside the
// kernel lock on the window's thread).
class Observer {
public:
    virtual ~Observer() = default;
    virtual void TopLevelChanged(HWND window) = 0; // shown, hidden, moved, sized or its text changed
    virtual void TopLevelDestroyed(HWND window) = 0;
    virtual void CursorChanged(HCURSOR cursor) = 0;
};
void SetObserver(Observer* observer);
Observer* GetObserver();

} // namespace platform::ui::live
