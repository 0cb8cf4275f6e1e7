// The live back end on Xlib: one X window per visible top-level window of the owning thread, its
// picture kept in the window system's backing surface and copied to X through cairo's X surface;
// a watcher thread waits on the X connection and wakes the owning thread's message waits, which
// turn the X events into the input path's messages.
#include "platform/ui/LiveDisplay.h"

#include "platform/ui/Images.h"
#include "platform/ui/Input.h"
#include "platform/ui/Painting.h"
#include "platform/ui/UiInternals.h"
#include "platform/ui/WindowManager.h"
#include "platform/win32/QueueInternals.h"
#include "platform/win32/Threads.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <poll.h>
#include <unistd.h>
// X names a query kind so; the platform's function of that name is meant below.
#undef CursorShape

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace platform::ui {

namespace {

struct LiveWindow {
    Window xwindow = 0;
    cairo_surface_t* xsurface = nullptr;
    cairo_surface_t* backing = nullptr;
    int width = 0;
    int height = 0;
    bool mapped = false;
};

class Live : public live::Observer {
public:
    Display* display = nullptr;
    DWORD owner = 0;
    Atom deleteWindow = 0;
    std::map<HWND, LiveWindow> windows;
    int wake[2] = {-1, -1};
    std::thread watcher;
    std::mutex lock;
    std::condition_variable drained;
    bool handled = true; // the owner took the last batch of events
    bool stopping = false;
    std::map<int, Cursor> cursors;
    cairo_device_t* device = nullptr; // cairo's data of the connection

    void TopLevelChanged(HWND window) override
    {
        if (GetWindowThreadProcessId(window, nullptr) != owner || GetCurrentThreadId() != owner)
            return;
        Update(window);
    }

    void TopLevelDestroyed(HWND window) override
    {
        if (GetCurrentThreadId() != owner)
            return;
        auto it = windows.find(window);
        if (it == windows.end())
            return;
        paint::SetBacking(window, paint::Backing{});
        Drop(it->second);
        windows.erase(it);
        XFlush(display);
    }

    void CursorChanged(HCURSOR cursor) override
    {
        if (GetCurrentThreadId() != owner)
            return;
        const int shape = CursorShape(cursor);
        const unsigned fontShape = shape == 1   ? XC_hand2
                                   : shape == 2 ? XC_xterm
                                   : shape == 3 ? XC_watch
                                   : shape == 4 ? XC_sb_h_double_arrow
                                   : shape == 5 ? XC_sb_v_double_arrow
                                                : XC_left_ptr;
        auto it = cursors.find(static_cast<int>(fontShape));
        if (it == cursors.end())
            it = cursors.emplace(static_cast<int>(fontShape), XCreateFontCursor(display, fontShape)).first;
        for (auto& [hwnd, w] : windows)
            XDefineCursor(display, w.xwindow, it->second);
        XFlush(display);
    }

    void Drop(LiveWindow& w)
    {
        if (w.xsurface)
            cairo_surface_destroy(w.xsurface);
        if (w.backing)
            cairo_surface_destroy(w.backing);
        if (w.xwindow)
            XDestroyWindow(display, w.xwindow);
        w = LiveWindow{};
    }

    void Update(HWND window)
    {
        RECT r;
        if (!GetWindowRect(window, &r))
            return;
        const bool visible = IsWindowVisible(window);
        const int width = std::max<int>(1, r.right - r.left);
        const int height = std::max<int>(1, r.bottom - r.top);
        auto it = windows.find(window);
        if (!visible) {
            if (it != windows.end() && it->second.mapped) {
                XUnmapWindow(display, it->second.xwindow);
                it->second.mapped = false;
                XFlush(display);
            }
            return;
        }
        if (it == windows.end()) {
            LiveWindow w;
            const int screen = DefaultScreen(display);
            XSetWindowAttributes attributes;
            attributes.background_pixel = WhitePixel(display, screen);
            attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                    KeyPressMask | KeyReleaseMask | StructureNotifyMask;
            attributes.override_redirect = False;
            w.xwindow = XCreateWindow(display, RootWindow(display, screen), r.left, r.top, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWBackPixel | CWEventMask, &attributes);
            XSetWMProtocols(display, w.xwindow, &deleteWindow, 1);
            // Where the window system places it, also under a window manager.
            XSizeHints hints{};
            hints.flags = PPosition | USPosition | PSize;
            hints.x = r.left;
            hints.y = r.top;
            hints.width = width;
            hints.height = height;
            XSetWMNormalHints(display, w.xwindow, &hints);
            it = windows.emplace(window, w).first;
        }
        LiveWindow& w = it->second;
        const std::wstring title = ATLTitle(window);
        XStoreName(display, w.xwindow, ToUtf8Title(title).c_str());
        XMoveResizeWindow(display, w.xwindow, r.left, r.top, static_cast<unsigned>(width),
                          static_cast<unsigned>(height));
        if (!w.backing || w.width != width || w.height != height) {
            if (w.backing)
                cairo_surface_destroy(w.backing);
            if (w.xsurface)
                cairo_surface_destroy(w.xsurface);
            w.backing = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
            w.xsurface = cairo_xlib_surface_create(display, w.xwindow, DefaultVisual(display, DefaultScreen(display)),
                                                   width, height);
            w.width = width;
            w.height = height;
            paint::SetBacking(window,
                              paint::Backing{w.backing, [this, window](const RECT& damage) { Copy(window, damage); }});
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        }
        if (!w.mapped) {
            XMapWindow(display, w.xwindow);
            w.mapped = true;
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        }
        XFlush(display);
    }

    static std::wstring ATLTitle(HWND window)
    {
        wchar_t text[512];
        const int n = GetWindowTextW(window, text, 512);
        return std::wstring(text, static_cast<std::size_t>(std::max(n, 0)));
    }

    static std::string ToUtf8Title(const std::wstring& title)
    {
        std::string out;
        for (wchar_t c : title)
            out += c < 0x80 ? static_cast<char>(c) : '?';
        return out;
    }

    // Copies a part of the picture to the X window.
    void Copy(HWND window, const RECT& r)
    {
        auto it = windows.find(window);
        if (it == windows.end() || !it->second.xsurface || !it->second.mapped)
            return;
        cairo_surface_flush(it->second.backing);
        cairo_t* cr = cairo_create(it->second.xsurface);
        cairo_set_source_surface(cr, it->second.backing, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(it->second.xsurface);
        XFlush(display);
        Rearm();
    }

    HWND WindowOf(Window xwindow) const
    {
        for (auto& [hwnd, w] : windows)
            if (w.xwindow == xwindow)
                return hwnd;
        return nullptr;
    }

    static int VirtualKey(KeySym sym)
    {
        if (sym >= XK_a && sym <= XK_z)
            return static_cast<int>(sym - XK_a) + 'A';
        if (sym >= XK_A && sym <= XK_Z)
            return static_cast<int>(sym - XK_A) + 'A';
        if (sym >= XK_0 && sym <= XK_9)
            return static_cast<int>(sym - XK_0) + '0';
        if (sym >= XK_F1 && sym <= XK_F12)
            return static_cast<int>(sym - XK_F1) + VK_F1;
        switch (sym) {
        case XK_Return:
        case XK_KP_Enter:
            return VK_RETURN;
        case XK_Tab:
        case XK_ISO_Left_Tab:
            return VK_TAB;
        case XK_BackSpace:
            return VK_BACK;
        case XK_Escape:
            return VK_ESCAPE;
        case XK_space:
            return VK_SPACE;
        case XK_Shift_L:
        case XK_Shift_R:
            return VK_SHIFT;
        case XK_Control_L:
        case XK_Control_R:
            return VK_CONTROL;
        case XK_Left:
            return VK_LEFT;
        case XK_Right:
            return VK_RIGHT;
        case XK_Up:
            return VK_UP;
        case XK_Down:
            return VK_DOWN;
        case XK_Home:
            return VK_HOME;
        case XK_End:
            return VK_END;
        case XK_Prior:
            return VK_PRIOR;
        case XK_Next:
            return VK_NEXT;
        case XK_Delete:
            return VK_DELETE;
        case XK_Insert:
            return VK_INSERT;
        case XK_KP_Decimal:
            return VK_DECIMAL;
        default:
            if (sym >= XK_KP_0 && sym <= XK_KP_9)
                return static_cast<int>(sym - XK_KP_0) + VK_NUMPAD0;
            return 0xE7;
        }
    }

    void Handle(XEvent& event)
    {
        HWND window = WindowOf(event.xany.window);
        if (!window)
            return;
        RECT r;
        GetWindowRect(window, &r);
        switch (event.type) {
        case Expose:
            Copy(window, RECT{event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                              event.xexpose.y + event.xexpose.height});
            break;
        case ButtonPress:
        case ButtonRelease: {
            const POINT at{r.left + event.xbutton.x, r.top + event.xbutton.y};
            const bool down = event.type == ButtonPress;
            switch (event.xbutton.button) {
            case Button1:
                PressButton(Button::Left, down, at, static_cast<DWORD>(event.xbutton.time));
                break;
            case Button2:
                PressButton(Button::Middle, down, at, static_cast<DWORD>(event.xbutton.time));
                break;
            case Button3:
                PressButton(Button::Right, down, at, static_cast<DWORD>(event.xbutton.time));
                break;
            case Button4:
            case Button5:
                if (down)
                    Wheel(at, event.xbutton.button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA);
                break;
            default:
                break;
            }
            break;
        }
        case MotionNotify:
            MoveMouse(POINT{r.left + event.xmotion.x, r.top + event.xmotion.y});
            break;
        case KeyPress:
        case KeyRelease: {
            char text[16] = {};
            KeySym sym = NoSymbol;
            const int n = XLookupString(&event.xkey, text, sizeof text - 1, &sym, nullptr);
            const int key = VirtualKey(sym);
            HWND target = GetFocus() ? GetFocus() : window;
            if (event.type == KeyRelease) {
                KeyUp(key, target);
                break;
            }
            KeyDown(key, target);
            if (n == 1 && static_cast<unsigned char>(text[0]) != 0x7F)
                Character(static_cast<wchar_t>(static_cast<unsigned char>(text[0])), target);
            break;
        }
        case ConfigureNotify:
            if (event.xconfigure.width != r.right - r.left || event.xconfigure.height != r.bottom - r.top)
                SetWindowPos(window, nullptr, 0, 0, event.xconfigure.width, event.xconfigure.height,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        case ClientMessage:
            if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
                PostMessageW(window, WM_CLOSE, 0, 0);
            break;
        default:
            break;
        }
    }

    // On the owning thread, inside its message functions.
    void Drain()
    {
        while (display && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            Handle(event);
        }
        {
            std::lock_guard<std::mutex> guard(lock);
            handled = true;
        }
        drained.notify_all();
    }

    // Events already read into Xlib's queue would not wake the watcher.
    void Rearm()
    {
        if (display && XQLength(display) > 0)
            queue::SignalInputSource(owner);
    }

    void Watch()
    {
        const int fd = ConnectionNumber(display);
        for (;;) {
            {
                std::unique_lock<std::mutex> guard(lock);
                drained.wait(guard, [this] { return handled || stopping; });
                if (stopping)
                    return;
            }
            pollfd fds[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0)
                continue;
            if (fds[1].revents)
                return;
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                {
                    std::lock_guard<std::mutex> guard(lock);
                    handled = false;
                }
                queue::SignalInputSource(owner);
            }
        }
    }
};

Live* g_live = nullptr;

} // namespace

bool LiveDisplay::Open(const char* name, std::string* error)
{
    if (g_live)
        return true;
    Display* display = XOpenDisplay(name);
    if (!display) {
        if (error)
            *error = std::string("cannot open the X display ") +
                     (name ? name : (getenv("DISPLAY") ? getenv("DISPLAY") : "(DISPLAY is not set)"));
        return false;
    }
    auto* live = new Live;
    live->display = display;
    live->owner = GetCurrentThreadId();
    live->deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    if (pipe(live->wake) != 0) {
        XCloseDisplay(display);
        delete live;
        if (error)
            *error = "cannot make the watcher's pipe";
        return false;
    }
    g_live = live;
    queue::SetInputSource(live->owner, [live] { live->Drain(); });
    live->watcher = std::thread([live] { live->Watch(); });
    live::SetObserver(live);
    // Windows already shown.
    std::vector<HWND> tops;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
        tops.push_back(w);
    for (HWND w : tops)
        live->TopLevelChanged(w);
    return true;
}

void LiveDisplay::Close()
{
    Live* live = g_live;
    if (!live || GetCurrentThreadId() != live->owner)
        return;
    live::SetObserver(nullptr);
    queue::SetInputSource(live->owner, nullptr);
    {
        std::lock_guard<std::mutex> guard(live->lock);
        live->stopping = true;
    }
    live->drained.notify_all();
    const char byte = 1;
    [[maybe_unused]] const auto written = write(live->wake[1], &byte, 1);
    live->watcher.join();
    for (auto& [hwnd, w] : live->windows) {
        paint::SetBacking(hwnd, paint::Backing{});
        live->Drop(w);
    }
    // cairo's data of the connection goes with it.
    if (live->device) {
        cairo_device_finish(live->device);
        cairo_device_destroy(live->device);
    }
    for (auto& [shape, cursor] : live->cursors)
        XFreeCursor(live->display, cursor);
    XCloseDisplay(live->display);
    close(live->wake[0]);
    close(live->wake[1]);
    g_live = nullptr;
    delete live;
}

bool LiveDisplay::IsOpen()
{
    return g_live != nullptr;
}

unsigned long LiveDisplay::XWindowOf(HWND window)
{
    if (!g_live)
        return 0;
    auto it = g_live->windows.find(window);
    return it == g_live->windows.end() || !it->second.mapped ? 0 : it->second.xwindow;
}

void LiveDisplay::Sync()
{
    if (!g_live)
        return;
    XSync(g_live->display, False);
    g_live->Rearm();
}

} // namespace platform::ui
