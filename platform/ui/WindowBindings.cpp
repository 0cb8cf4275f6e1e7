// The objects bound to windows and the window and dialog procedures that route to them.
#include "platform/ui/WindowBindings.h"

#include "platform/ui/Dialogs.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace platform::ui::atl {

namespace {

// Keeps, for each window handle, a stack of the objects bound to it, with separate tables for
// windows and dialogs, and passes a message to one object of the stack. SetCreating leaves an
// object in a slot of the thread; the first message to reach StartWindowProc or StartDialogProc
// there takes it, binds it and puts the Bound procedure in place for later messages. The lock
// covers the table lookups and is released before an object is called, so a handler can bind,
// unbind or send messages itself.
struct Tables {
    std::mutex lock;
    std::map<HWND, std::vector<Binding*>> windows; // in binding order, last on top
    std::map<HWND, std::vector<Binding*>> dialogs;
};

Tables& T()
{
    // Allocated once and not deleted, so that objects torn down during static destruction can
    // still unbind.
    static auto* tables = new Tables;
    return *tables;
}

// Callers hold T().lock for as long as they use the reference.
std::map<HWND, std::vector<Binding*>>& Table(bool dialog)
{
    return dialog ? T().dialogs : T().windows;
}

thread_local Binding* t_creatingWindow = nullptr;
thread_local Binding* t_creatingDialog = nullptr;

// The object that handles a message arriving at the window procedure: the top one that is not
// passing a message on to a foreign procedure.
Binding* Handler(HWND window, bool dialog)
{
    std::lock_guard<std::mutex> lock(T().lock);
    auto it = Table(dialog).find(window);
    if (it == Table(dialog).end() || it->second.empty())
        return nullptr;
    // With A bound first and B above it, a message that arrives while B has m_delegating 1 goes to
    // A, which stops B from receiving its own message again.
    for (auto o = it->second.rbegin(); o != it->second.rend(); ++o)
        if ((*o)->m_delegating == 0)
            return *o;
    // When all of them are delegating, the oldest binding takes the message; null therefore means
    // that nothing is bound.
    return it->second.front();
}

} // namespace

void SetCreating(Binding* object, bool dialog)
{
    (dialog ? t_creatingDialog : t_creatingWindow) = object;
}

void Bind(HWND window, Binding* object, bool dialog)
{
    std::lock_guard<std::mutex> lock(T().lock);
    Table(dialog)[window].push_back(object);
}

void Unbind(HWND window, Binding* object, bool dialog)
{
    std::lock_guard<std::mutex> lock(T().lock);
    auto it = Table(dialog).find(window);
    if (it == Table(dialog).end())
        return;
    auto& list = it->second;
    // The object may sit anywhere in the stack, not just on top; the others keep their order.
    list.erase(std::remove(list.begin(), list.end(), object), list.end());
    if (list.empty())
        Table(dialog).erase(it);
}

Binding* Below(HWND window, Binding* object, bool dialog)
{
    std::lock_guard<std::mutex> lock(T().lock);
    auto it = Table(dialog).find(window);
    if (it == Table(dialog).end())
        return nullptr;
    auto& list = it->second;
    auto at = std::find(list.begin(), list.end(), object);
    // Guards the step back below: the first binding has nothing under it, and an object that is
    // not bound has no position.
    if (at == list.end() || at == list.begin())
        return nullptr;
    return *(at - 1);
}

bool IsTop(HWND window, Binding* object, bool dialog)
{
    std::lock_guard<std::mutex> lock(T().lock);
    auto it = Table(dialog).find(window);
    return it != Table(dialog).end() && !it->second.empty() && it->second.back() == object;
}

LRESULT BoundWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Binding* object = Handler(window, false);
    return object ? object->Route(window, message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

INT_PTR BoundDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Binding* object = Handler(window, true);
    return object ? object->RouteDialog(window, message, wParam, lParam) : FALSE;
}

LRESULT StartWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Emptied before Attached and Route run, so that another window created inside them does not
    // take the same object.
    Binding* object = t_creatingWindow;
    t_creatingWindow = nullptr;
    if (!object)
        return DefWindowProcW(window, message, wParam, lParam);
    object->Attached(window);
    Bind(window, object, false);
    // Done after Bind, so that the new procedure finds the object from its first message on. The
    // present message is routed by hand, as it will not arrive a second time.
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BoundWindowProc));
    return object->Route(window, message, wParam, lParam);
}

INT_PTR StartDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Binding* object = t_creatingDialog;
    t_creatingDialog = nullptr;
    if (!object)
        return FALSE;
    object->Attached(window);
    Bind(window, object, true);
    SetWindowLongPtrW(window, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&BoundDialogProc));
    return object->RouteDialog(window, message, wParam, lParam);
}

} // namespace platform::ui::atl
