// The live back end on Xlib: one X window per visible top-level window of the owning thread, its
// picture kept in the window system's backing surface and copied to X through cairo's X surface;
// a watcher thread waits on the X connection and wakes the owning thread's message waits, which
// turn the X events into the input path's messages.
#include "platform/ui/LiveDisplay.h"

#include "platform/com/Text.h"
#include "platform/ui/Images.h"
#include "platform/ui/Input.h"
#include "platform/ui/LiveClipboard.h"
#include "platform/ui/LiveDisplayLock.h"
#include "platform/ui/Painting.h"
#include "platform/ui/UiInternals.h"
#include "platform/ui/WindowManager.h"
#include "platform/win32/Debug.h"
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

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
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

// X errors of the live display never end the process, as Xlib's default handler would: another
// client may destroy the windows at any time (a window manager's kill, a tool), and a request on a
// window that is gone fails. They are written to the debugger output; those of a trap (the answers
// to another client's selection requests) are counted for it. Errors of other connections of the
// process go to the handler that was there before.
std::atomic<Display*> g_display{nullptr};
std::atomic<Display*> g_trapping{nullptr};
std::atomic<int> g_trappedErrors{0};
std::atomic<XErrorHandler> g_previousErrorHandler{nullptr};
std::atomic<XIOErrorHandler> g_previousIOErrorHandler{nullptr};
// Set when the connection of the live display broke (its server ended, or a client killed it).
std::atomic<bool> g_connectionLost{false};

int OnXError(Display* display, XErrorEvent* error)
{
    if (display == g_trapping.load()) {
        ++g_trappedErrors;
        return 0;
    }
    if (display == g_display.load()) {
        char text[256] = {};
        XGetErrorText(display, error->error_code, text, sizeof text);
        OutputDebugStringA((std::string("X error on the live display: ") + text + " (request " +
                            std::to_string(static_cast<int>(error->request_code)) + ", resource " +
                            std::to_string(error->resourceid) + ")\n")
                               .c_str());
        return 0;
    }
    const XErrorHandler previous = g_previousErrorHandler.load();
    return previous ? previous(display, error) : 0;
}

int OnXIOError(Display* display)
{
    if (display == g_display.load()) {
        g_connectionLost = true;
        OutputDebugStringA("The connection of the live display broke\n");
        return 0;
    }
    const XIOErrorHandler previous = g_previousIOErrorHandler.load();
    return previous ? previous(display) : 0;
}

// In place of Xlib's exit after a broken connection of the live display: the windows count as
// closed and the program goes on. Xlib calls this with the display's lock released, and the call
// that met the broken connection releases it again on its way out: taken again here, it stays
// paired.
void OnConnectionLostExit(Display* display, void*)
{
    g_connectionLost = true;
    live::RetakeDisplayLock(display);
}

void InstallErrorHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_previousErrorHandler = XSetErrorHandler(&OnXError);
        g_previousIOErrorHandler = XSetIOErrorHandler(&OnXIOError);
    });
}

// While it lives, the X errors of the display's requests are trapped (only the owning thread uses
// the display); Failed tells whether one came since the trap was set.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : display_(display)
    {
        XSync(display_, False);
        g_trappedErrors = 0;
        g_trapping = display_;
    }
    ~ErrorTrap()
    {
        XSync(display_, False);
        g_trapping = nullptr;
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    bool Failed()
    {
        XSync(display_, False);
        return g_trappedErrors.load() != 0;
    }

private:
    Display* display_;
};

class Live;
Live* g_live = nullptr;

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
    // The X CLIPBOARD selection: an unmapped window that holds it, and the text it offers.
    Window clipboardWindow = 0;
    Atom clipboard = 0;
    Atom utf8 = 0;
    Atom targets = 0;
    Atom property = 0;
    std::string offered;
    bool offering = false;
    // The broken connection was handled: its windows are gone.
    bool lost = false;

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
        if (GetCurrentThreadId() != owner || g_connectionLost)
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
        // cairo writes what it holds of an X surface to the server when it goes, which a broken
        // connection never takes: the surface is left to the process's end then.
        if (w.xsurface && !g_connectionLost)
            cairo_surface_destroy(w.xsurface);
        if (w.backing)
            cairo_surface_destroy(w.backing);
        if (w.xwindow && !g_connectionLost)
            XDestroyWindow(display, w.xwindow);
        w = LiveWindow{};
    }

    // The X window of a top-level window is gone from the server (another client destroyed it, or
    // the connection broke): it is never drawn or destroyed again. A shown window that a window
    // manager handles counts as closed by the user; one that stays (its close refused, a question
    // that waits for its answer, a menu) shows again in a new X window.
    void Gone(HWND window)
    {
        auto it = windows.find(window);
        if (it == windows.end())
            return;
        const bool shown = it->second.mapped;
        paint::SetBacking(window, paint::Backing{});
        it->second.xwindow = 0;
        Drop(it->second);
        windows.erase(it);
        if (!shown)
            return;
        if (!PlacedAlone(window))
            PostMessageW(window, WM_CLOSE, 0, 0);
        if (g_connectionLost)
            return;
        // After the close: the call comes behind it in the thread's queue.
        queue::PostCall(
            owner,
            [window] {
                Live* live = g_live;
                if (live && GetCurrentThreadId() == live->owner && live->windows.count(window) == 0 &&
                    IsWindow(window) && IsWindowVisible(window))
                    live->Update(window);
            },
            [] {});
    }

    // The connection broke: every window is gone from the server.
    void LoseConnection()
    {
        std::vector<HWND> shown;
        for (auto& [hwnd, w] : windows)
            shown.push_back(hwnd);
        for (HWND window : shown)
            Gone(window);
    }

    void Update(HWND window)
    {
        if (g_connectionLost)
            return;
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
            attributes.override_redirect = PlacedAlone(window) ? True : False;
            w.xwindow = XCreateWindow(display, RootWindow(display, screen), r.left, r.top, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWBackPixel | CWEventMask | CWOverrideRedirect, &attributes);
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

    // Pop-up windows without a caption (menus, drop-down lists) are placed by the window system
    // alone: no window manager frames, moves, focuses or closes them.
    static bool PlacedAlone(HWND window)
    {
        const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
        return (style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION;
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
        if (it == windows.end() || !it->second.xsurface || !it->second.mapped || g_connectionLost)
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

    // Another client asks for the text the process offers.
    void AnswerSelectionRequest(const XSelectionRequestEvent& request)
    {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = request.display;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = None;
        const Atom into = request.property != None ? request.property : request.target;
        ErrorTrap trap(display);
        if (offering && request.selection == clipboard) {
            if (request.target == targets) {
                const Atom offeredTargets[] = {targets, utf8, XA_STRING};
                XChangeProperty(display, request.requestor, into, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offeredTargets), 3);
                reply.xselection.property = into;
            } else if (request.target == utf8 || request.target == XA_STRING) {
                std::string text = offered;
                if (request.target == XA_STRING) {
                    // Latin-1: other characters become "?".
                    const std::wstring wide = platform::FromUtf8(offered);
                    text.clear();
                    for (wchar_t c : wide)
                        text += c < 0x100 ? static_cast<char>(c) : '?';
                }
                XChangeProperty(display, request.requestor, into, request.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
                reply.xselection.property = into;
            }
        }
        if (trap.Failed()) {
            OutputDebugStringW(L"X clipboard: the text could not be given to the asking client\n");
            reply.xselection.property = None;
        }
        XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    }

    bool HandleClipboard(XEvent& event)
    {
        if (!clipboardWindow || event.xany.window != clipboardWindow) {
            if (event.type != SelectionRequest || event.xselectionrequest.owner != clipboardWindow)
                return false;
        }
        if (event.type == SelectionRequest)
            AnswerSelectionRequest(event.xselectionrequest);
        else if (event.type == SelectionClear && event.xselectionclear.selection == clipboard)
            offering = false;
        return true;
    }

    bool Offer(const std::string& text)
    {
        if (g_connectionLost)
            return false;
        offered = text;
        XSetSelectionOwner(display, clipboard, clipboardWindow, CurrentTime);
        offering = XGetSelectionOwner(display, clipboard) == clipboardWindow;
        XFlush(display);
        return offering;
    }

    live::ClipboardHolder Holder()
    {
        if (g_connectionLost)
            return live::ClipboardHolder::Nobody;
        const Window holder = XGetSelectionOwner(display, clipboard);
        if (holder == None)
            return live::ClipboardHolder::Nobody;
        if (holder == clipboardWindow && offering)
            return live::ClipboardHolder::Ours;
        return holder == clipboardWindow ? live::ClipboardHolder::Nobody : live::ClipboardHolder::Other;
    }

    // Asks the holder for its text as UTF-8 and waits up to a second for the answer; the other
    // events that come meanwhile are handled as usual.
    bool Read(std::string& text)
    {
        if (g_connectionLost)
            return false;
        XDeleteProperty(display, clipboardWindow, property);
        XConvertSelection(display, clipboard, utf8, property, clipboardWindow, CurrentTime);
        XFlush(display);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        for (;;) {
            XEvent event;
            if (XCheckTypedWindowEvent(display, clipboardWindow, SelectionNotify, &event)) {
                if (event.xselection.property == None)
                    return false;
                // The property is read in parts of at most 4 MiB until nothing is left; a text that
                // comes in parts (INCR) or in another form is not taken.
                std::string whole;
                bool ok = true;
                long offset = 0; // in 32-bit units
                for (;;) {
                    Atom type = None;
                    int format = 0;
                    unsigned long count = 0;
                    unsigned long left = 0;
                    unsigned char* data = nullptr;
                    const int status = XGetWindowProperty(display, clipboardWindow, property, offset, 1 << 20, False,
                                                          AnyPropertyType, &type, &format, &count, &left, &data);
                    ok = status == Success && data && format == 8 && (type == utf8 || type == XA_STRING);
                    if (ok)
                        whole.append(reinterpret_cast<const char*>(data), count);
                    if (data)
                        XFree(data);
                    if (!ok || left == 0 || count == 0)
                        break;
                    offset += static_cast<long>(count / 4);
                }
                XDeleteProperty(display, clipboardWindow, property);
                if (ok)
                    text = std::move(whole);
                Rearm();
                return ok;
            }
            while (XPending(display)) {
                XEvent other;
                if (XCheckTypedWindowEvent(display, clipboardWindow, SelectionNotify, &other)) {
                    XPutBackEvent(display, &other);
                    break;
                }
                XNextEvent(display, &other);
                Handle(other);
            }
            const auto now = std::chrono::steady_clock::now();
            if (now >= end)
                return false;
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
            poll(&fd, 1, static_cast<int>(std::max<long long>(1, wait)));
        }
    }

    void Handle(XEvent& event)
    {
        if (HandleClipboard(event))
            return;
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
        case DestroyNotify:
            if (event.xdestroywindow.window == windows.at(window).xwindow)
                Gone(window);
            break;
        default:
            break;
        }
    }

    // On the owning thread, inside its message functions.
    void Drain()
    {
        while (display && !g_connectionLost && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            Handle(event);
        }
        if (g_connectionLost && !lost) {
            lost = true;
            LoseConnection();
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
        if (display && !g_connectionLost && XQLength(display) > 0)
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
            // A broken connection says so once: the owning thread finds it out in its next read.
            if (fds[0].revents & (POLLHUP | POLLERR))
                return;
        }
    }
};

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
    InstallErrorHandler();
    g_connectionLost = false;
    g_display = display;
    XSetIOErrorExitHandler(display, &OnConnectionLostExit, nullptr);
    auto* live = new Live;
    live->display = display;
    live->owner = GetCurrentThreadId();
    live->deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    live->clipboard = XInternAtom(display, "CLIPBOARD", False);
    live->utf8 = XInternAtom(display, "UTF8_STRING", False);
    live->targets = XInternAtom(display, "TARGETS", False);
    live->property = XInternAtom(display, "ZELK_CLIPBOARD", False);
    {
        XSetWindowAttributes attributes;
        attributes.event_mask = PropertyChangeMask;
        live->clipboardWindow = XCreateWindow(display, RootWindow(display, DefaultScreen(display)), 0, 0, 1, 1, 0, 0,
                                              InputOnly, CopyFromParent, CWEventMask, &attributes);
    }
    if (pipe(live->wake) != 0) {
        XCloseDisplay(display);
        g_display = nullptr;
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
    if (live->device && !g_connectionLost) {
        cairo_device_finish(live->device);
        cairo_device_destroy(live->device);
    }
    if (!g_connectionLost) {
        for (auto& [shape, cursor] : live->cursors)
            XFreeCursor(live->display, cursor);
        if (live->clipboardWindow)
            XDestroyWindow(live->display, live->clipboardWindow);
    }
    XCloseDisplay(live->display);
    g_display = nullptr;
    close(live->wake[0]);
    close(live->wake[1]);
    g_live = nullptr;
    delete live;
}

bool LiveDisplay::IsOpen()
{
    return g_live != nullptr;
}

bool LiveDisplay::ConnectionLost()
{
    return g_live != nullptr && g_connectionLost;
}

unsigned long LiveDisplay::XWindowOf(HWND window)
{
    if (!g_live)
        return 0;
    auto it = g_live->windows.find(window);
    return it == g_live->windows.end() || !it->second.mapped ? 0 : it->second.xwindow;
}

namespace live {

namespace {

Live* OnOwnerThread()
{
    return g_live && GetCurrentThreadId() == g_live->owner ? g_live : nullptr;
}

} // namespace

bool HasXClipboard()
{
    return OnOwnerThread() != nullptr;
}

bool OfferXClipboard(const std::string& text)
{
    Live* live = OnOwnerThread();
    return live && live->Offer(text);
}

ClipboardHolder XClipboardHolder()
{
    Live* live = OnOwnerThread();
    return live ? live->Holder() : ClipboardHolder::Nobody;
}

bool ReadXClipboard(std::string& text)
{
    Live* live = OnOwnerThread();
    return live && live->Read(text);
}

} // namespace live

void LiveDisplay::Sync()
{
    if (!g_live || g_connectionLost)
        return;
    XSync(g_live->display, False);
    g_live->Rearm();
}

} // namespace platform::ui
