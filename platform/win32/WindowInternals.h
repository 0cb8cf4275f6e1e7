// Internal to the platform library: the class and window tables that platform/win32 keeps and
// platform/ui reads and changes. Functions ending in Locked expect the kernel lock to be held.
#pragma once

#include "platform/win32/Window.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::window {

struct ClassRecord {
    std::wstring name;
    WNDCLASSEXW info; // lpszClassName points at name
    ATOM atom = 0;
};

// Windows in Z order, top first: a vector that a window leaves at once from its front or back, as
// each of many children does when their parent destroys them in turn. The places freed at the front
// are taken again by windows put in front, or given back once they outnumber the windows.
class WindowList {
public:
    using value_type = HWND;
    using iterator = HWND*;
    using const_iterator = const HWND*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    iterator begin() { return m_items.data() + m_front; }
    iterator end() { return m_items.data() + m_items.size(); }
    const_iterator begin() const { return m_items.data() + m_front; }
    const_iterator end() const { return m_items.data() + m_items.size(); }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    bool empty() const { return m_front == m_items.size(); }
    std::size_t size() const { return m_items.size() - m_front; }
    HWND front() const { return m_items[m_front]; }
    HWND back() const { return m_items.back(); }

    void push_back(HWND window) { m_items.push_back(window); }
    void push_front(HWND window)
    {
        if (m_front > 0)
            m_items[--m_front] = window;
        else
            m_items.insert(m_items.begin(), window);
    }
    iterator insert(const_iterator at, HWND window)
    {
        const std::size_t index = static_cast<std::size_t>(at - begin());
        if (index == 0) {
            push_front(window);
            return begin();
        }
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(m_front + index), window);
        return begin() + index;
    }
    iterator erase(const_iterator at)
    {
        const std::size_t index = static_cast<std::size_t>(at - begin());
        if (index > 0) {
            m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(m_front + index));
            return begin() + index;
        }
        ++m_front;
        if (m_front > size()) {
            m_items.erase(m_items.begin(), m_items.begin() + static_cast<std::ptrdiff_t>(m_front));
            m_front = 0;
        }
        return begin();
    }

private:
    std::vector<HWND> m_items;
    std::size_t m_front = 0; // places freed at the front
};

struct WindowRecord {
    DWORD owner = 0; // the owning thread
    WNDPROC proc = nullptr;
    LONG_PTR userData = 0;
    bool destroying = false;
    std::shared_ptr<ClassRecord> cls;
    HINSTANCE instance = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    bool messageOnly = false;
    HWND parent = nullptr;      // the parent of a child window
    HWND ownerWindow = nullptr; // the owner of a top-level window (changed only by the window table)
    WindowList children;
    LONG_PTR id = 0;
    RECT rect; // window rectangle: parent client coordinates of a child, screen for others
    std::wstring text;
    DWORD helpId = 0;
    std::vector<BYTE> extra;
    bool paintPending = false; // a WM_PAINT is due (set by the painting code through SetPaintPendingLocked)
    std::size_t paintsBelow = 0; // windows of its subtree, itself included, with paintPending
};

// Unregisters every class of the module (not the program's) that no window is made of; returns how
// many stay because windows of them live.
std::size_t UnregisterModuleClasses(HINSTANCE module);

// Gives back a dlopen handle of the module; when the module is unloaded with it, its window classes
// are unregistered, so that a class never keeps a procedure of a library that is gone and the
// library, loaded again, registers its classes afresh. Returns dlclose's answer.
int CloseModuleHandle(void* handle, HINSTANCE module);

// By handle; a record stays where it is until its window leaves the table.
std::unordered_map<HWND, WindowRecord>& WindowsLocked();
// Top-level (non message-only) windows in Z order, top first.
WindowList& TopLevelWindowsLocked();
WindowRecord* FindLocked(HWND window);
// The client rectangle of the window in its own window coordinates (origin: the window's top-left
// corner): the window rectangle less the border, edge, caption and scroll bars of its styles.
RECT ClientAreaLocked(const WindowRecord& record);
// Screen position of the window's top-left corner, and of its client area's top-left corner.
POINT WindowOriginLocked(const WindowRecord& record);
POINT ClientOriginLocked(const WindowRecord& record);
// Whether the window and each ancestor have WS_VISIBLE.
bool VisibleLocked(HWND window);
// The top-level window of a window (itself for a top-level window).
HWND RootLocked(HWND window);
bool IsDescendantLocked(HWND ancestor, HWND window);

// Sets whether a WM_PAINT is due for the window, counting the windows it is due for.
void SetPaintPendingLocked(WindowRecord& record, bool due);
// Whether a WM_PAINT is due for any window: when none is, no window tree needs a search (nor,
// by paintsBelow, any subtree without one).
bool AnyPaintPendingLocked();

// Fixed non-client metrics, in pixels.
constexpr int kBorder = 1;
constexpr int kDialogFrame = 3;
constexpr int kThickFrame = 4;
constexpr int kClientEdge = 2;
constexpr int kStaticEdge = 1;
constexpr int kCaption = 18;
constexpr int kScrollBar = 17;

// What the user interface adds to the window functions: called outside the kernel lock on the
// owning thread of the window.
class WindowEvents {
public:
    virtual ~WindowEvents() = default;
    // After WM_CREATE of a window that is not message-only; shows it when visible is set.
    virtual void Created(HWND window, bool visible) = 0;
    // Before WM_DESTROY: the window is still whole (focus, capture, painting, live display).
    virtual void Destroying(HWND window) = 0;
    // After WM_NCDESTROY, when the window has left the table.
    virtual void Destroyed(HWND window) = 0;
    // The default handling of the messages that DefWindowProcW does not know itself; false
    // leaves the answer 0.
    virtual bool DefaultProcessing(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;
    // After a change of GWL_STYLE or GWL_EXSTYLE through SetWindowLongPtrW.
    virtual void StyleChanged(HWND window, int index, DWORD previous, DWORD now) = 0;
    // After SetParent moved the window.
    virtual void ParentChanged(HWND window, HWND previous) = 0;
};
void SetWindowEvents(WindowEvents* events);

} // namespace platform::window
