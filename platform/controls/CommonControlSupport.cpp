// The state binding, notifications, class registration and text measuring of the common controls.
#include "platform/controls/CommonControlSupport.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/GdiInternals.h"
#include "platform/ui/Images.h"

#include <mutex>
#include <set>

namespace platform::controls {

namespace {

// Binds a control's state object to its window and routes the window's messages to it. Dispatch
// creates the object at WM_NCCREATE, enters it in a process-wide set guarded by a mutex and stores
// its pointer in the window's extra bytes; later messages find it through StateOf. Running counts
// the messages in progress, so that an object whose window is destroyed inside its own handler
// outlives that handler. The remaining functions send notifications to the parent, register
// classes and measure text.
std::mutex& LiveLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::set<const ControlState*>& Live()
{
    // Allocated once and not freed, so the set stays usable for windows that go away during static
    // destruction.
    static auto* live = new std::set<const ControlState*>;
    return *live;
}

// Keeps a state object alive while one of its window's messages runs.
class Running {
public:
    explicit Running(ControlState* state) : m_state(state) { ++m_state->depth; }
    ~Running()
    {
        // The outermost message frees the object. If a handler at depth 1 destroys its window, the
        // nested WM_NCDESTROY brings the depth from 2 back to 1 and deletes nothing; the outer
        // handler's return reaches 0 and does. The entry leaves the set before the delete, so
        // StateOf cannot find a freed pointer, and the lock is released before the destructor
        // runs.
        if (--m_state->depth == 0 && m_state->destroyed) {
            {
                std::lock_guard<std::mutex> lock(LiveLock());
                Live().erase(m_state);
            }
            delete m_state;
        }
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    ControlState* m_state;
};

} // namespace

HFONT ControlState::Font() const
{
    return m_font ? m_font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

LRESULT ControlState::Notify(UINT code, NMHDR* header) const
{
    NMHDR own;
    NMHDR* h = header ? header : &own;
    // A caller's header may be the start of a larger record; these three fields are overwritten
    // and the rest is passed on as given.
    h->hwndFrom = m_window;
    h->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m_window));
    h->code = code;
    HWND parent = GetParent(m_window);
    if (!parent)
        return 0;
    return SendMessageW(parent, WM_NOTIFY, h->idFrom, reinterpret_cast<LPARAM>(h));
}

void ControlState::Command(WORD code) const
{
    HWND parent = GetParent(m_window);
    if (parent)
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(m_window)), code),
                     reinterpret_cast<LPARAM>(m_window));
}

ControlState* StateOf(HWND window)
{
    // A class with fewer extra bytes than a pointer has no room for a state, so slot 0 is not
    // read.
    if (!IsWindow(window) || GetClassLongPtrW(window, GCL_CBWNDEXTRA) < sizeof(LONG_PTR))
        return nullptr;
    auto* state = reinterpret_cast<ControlState*>(GetWindowLongPtrW(window, 0));
    std::lock_guard<std::mutex> lock(LiveLock());
    // The extra bytes of a foreign class can hold anything, so the value is looked up as a plain
    // address first and dereferenced after it is known to be live.
    return Live().count(state) && state->Window() == window ? state : nullptr;
}

LRESULT Dispatch(ControlState* (*make)(HWND), HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ControlState* state = nullptr;
    if (message == WM_NCCREATE) {
        state = make(window);
        {
            std::lock_guard<std::mutex> lock(LiveLock());
            Live().insert(state);
        }
        SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(state));
    } else {
        state = StateOf(window);
    }
    // Messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO, have no state yet and get
    // the default handling.
    if (!state || state->destroyed)
        return DefWindowProcW(window, message, wParam, lParam);
    Running running(state);
    const LRESULT result = state->Handle(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // Set after Handle, so the control still handles WM_NCDESTROY itself. The object remains
        // valid until running goes out of scope.
        state->destroyed = true;
        SetWindowLongPtrW(window, 0, 0);
    }
    return result;
}

bool RegisterControlClass(const wchar_t* name, WNDPROC procedure, HBRUSH background, UINT style)
{
    WNDCLASSEXW cls;
    cls.style = CS_GLOBALCLASS | CS_DBLCLKS | style;
    cls.lpfnWndProc = procedure;
    cls.cbWndExtra = sizeof(LONG_PTR);
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    cls.hbrBackground = background;
    cls.lpszClassName = name;
    return RegisterClassExW(&cls) != 0;
}

// Measured in the face a context draws the font with, without a context of their own.
int TextWidth(HFONT font, const std::wstring& text)
{
    std::lock_guard<std::recursive_mutex> lock(gdi::Mutex());
    return ui::fonts::TextWidth(ui::fonts::FaceOfSelected(font), text);
}

int CellHeight(HFONT font)
{
    std::lock_guard<std::recursive_mutex> lock(gdi::Mutex());
    return ui::fonts::FaceOfSelected(font).height;
}

} // namespace platform::controls
