// The ActiveX host windows and the hosted components of dialog templates.
#include "platform/ui/AxHost.h"

#include "platform/com/Activation.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Images.h"

#include <map>
#include <mutex>

namespace {

// What a host window holds.
struct HostState {
    // A table entry whose control is null is an empty host; Host refuses one whose control is set.
    CComPtr<IUnknown> control;
    CComPtr<IHostedComponent> hosted;
    // The library whose window the host is in, held while the component is hosted.
    HMODULE holder = nullptr;
};

// The library of the nearest window, the host's own first, that a library made (not the program):
// its code sees the component (sinks, handlers) while it is hosted.
HMODULE LibraryAround(HWND host)
{
    // A null name yields the program's own module, so its windows are skipped. A host made by the
    // program inside a library's dialog gives the library.
    const HMODULE program = GetModuleHandleW(nullptr);
    for (HWND window = host; window; window = GetParent(window)) {
        const auto module = reinterpret_cast<HMODULE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
        if (module && module != program)
            return module;
    }
    return nullptr;
}

// Ends the hold of a state taken out of the table.
void EndHold(HostState& state)
{
    // Callers release the component first, so library code that those releases reach is still
    // held.
    if (state.holder)
        platform::ReleaseModuleHold(state.holder);
    state.holder = nullptr;
}

std::mutex& StateLock()
{
    // Allocated once and never deleted, so no destructor runs at exit and windows destroyed late
    // can still take the lock.
    static auto* lock = new std::mutex;
    return *lock;
}

std::map<HWND, HostState>& States()
{
    // An entry lives from WM_NCCREATE to WM_NCDESTROY, and its presence is what makes a window a
    // host. Touch the map only under StateLock.
    static auto* states = new std::map<HWND, HostState>;
    return *states;
}

bool IsHost(HWND window)
{
    std::lock_guard<std::mutex> lock(StateLock());
    return States().count(window) != 0;
}

HRESULT ClassOf(LPCOLESTR name, CLSID& clsid)
{
    if (!name || !*name)
        return E_INVALIDARG;
    // A leading brace selects the class id form; any other text is looked up as a ProgID.
    if (name[0] == L'{')
        return platform::GuidFromString(name, &clsid) ? S_OK : CO_E_CLASSSTRING;
    return CLSIDFromProgID(name, &clsid);
}

// Hosts control in host: the persisted state or the initialisation data first, then its window.
HRESULT Host(HWND host, IUnknown* control, IStream* stream, IPropertyBag* bag)
{
    if (!control)
        return E_POINTER;
    {
        // The lock covers only this look at the table. It is not recursive, and the component
        // calls below can send messages to HostProc, which locks again, so holding it across them
        // would deadlock.
        std::lock_guard<std::mutex> lock(StateLock());
        auto it = States().find(host);
        if (it == States().end() || it->second.control)
            return E_INVALIDARG;
    }
    CComPtr<IHostedComponent> hosted;
    HRESULT hr = control->QueryInterface(IID_IHostedComponent, reinterpret_cast<void**>(&hosted));
    if (FAILED(hr))
        return hr;
    // A bag takes precedence over a stream. With either one, a component lacking the matching
    // persistence interface fails with the query's error, as its data would be lost.
    if (bag) {
        CComPtr<IPersistPropertyBag> persist;
        hr = control->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&persist));
        if (SUCCEEDED(hr))
            hr = persist->Load(bag, nullptr);
    } else if (stream) {
        CComPtr<IPersistStreamInit> persist;
        hr = control->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist));
        if (SUCCEEDED(hr))
            hr = persist->Load(stream);
    } else {
        // Without data, InitNew is optional: a component lacking the interface is still hosted,
        // and hr keeps the success of the earlier query.
        CComPtr<IPersistPropertyBag> persist;
        if (SUCCEEDED(control->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&persist))))
            persist->InitNew();
    }
    if (FAILED(hr))
        return hr;
    HWND window = nullptr;
    // The window comes after the state, so the component can build it from loaded properties.
    // Nothing is in the table yet, so a failure leaves the host empty.
    hr = hosted->CreateComponentWindow(host, &window);
    if (FAILED(hr))
        return hr;
    // The hold is taken once nothing more can return an error, so the failure paths above have
    // none to give back.
    const HMODULE holder = LibraryAround(host);
    platform::HoldModule(holder);
    {
        std::lock_guard<std::mutex> lock(StateLock());
        HostState& state = States()[host];
        state.control = control;
        state.hosted = hosted;
        state.holder = holder;
    }
    return S_OK;
}

HRESULT Create(LPCOLESTR name, HWND host, IStream* stream, IPropertyBag* bag, IUnknown** control)
{
    if (control)
        *control = nullptr;
    // Host checks this again; testing here avoids creating a component for a window that cannot
    // hold it.
    if (!IsHost(host))
        return E_INVALIDARG;
    CLSID clsid{};
    HRESULT hr = ClassOf(name, clsid);
    if (FAILED(hr))
        return hr;
    CComPtr<IUnknown> created;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&created));
    if (FAILED(hr))
        return hr;
    // On failure the local pointer drops the new component; on success the host has its own
    // reference.
    hr = Host(host, created, stream, bag);
    if (FAILED(hr))
        return hr;
    if (control)
        *control = created.Detach();
    return S_OK;
}

void Close(HWND host)
{
    HostState state;
    {
        // The state is copied out under the lock and used after it. The copy has its own
        // references, so resetting the entry never runs a component's destructor while the lock is
        // held.
        std::lock_guard<std::mutex> lock(StateLock());
        auto it = States().find(host);
        if (it == States().end())
            return;
        state = it->second;
        // The entry is emptied, not erased: the window remains a host until WM_NCDESTROY, and a
        // second Close finds nothing to do.
        it->second = HostState{};
    }
    // CloseComponent comes first, while both references keep the component alive; the library hold
    // ends last.
    if (state.hosted)
        state.hosted->CloseComponent();
    state.control.Release();
    state.hosted.Release();
    EndHold(state);
}

LRESULT HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: {
        std::lock_guard<std::mutex> lock(StateLock());
        // The entry must exist before WM_CREATE, because Create rejects a window that is not in
        // the table.
        States()[window];
        break;
    }
    case WM_CREATE: {
        // The window text names the component; a host whose component cannot be made stays empty.
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        if (create && create->lpszName && *create->lpszName)
            Create(create->lpszName, window, nullptr, nullptr, nullptr);
        return 0;
    }
    case WM_SIZE: {
        // The component's window is the child with id 0. When the client area becomes 400 by 300,
        // it is placed at (0, 0) with that same size.
        HWND child = GetDlgItem(window, 0);
        if (child) {
            RECT client;
            GetClientRect(window, &client);
            SetWindowPos(child, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    }
    case WM_SETFOCUS:
        if (HWND child = GetDlgItem(window, 0))
            SetFocus(child);
        return 0;
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_WINDOW));
        // A nonzero answer tells the system that the background is already erased.
        return 1;
    }
    case WM_DESTROY:
        // WM_DESTROY reaches a parent before its children are destroyed, so the component can
        // still close its own window here.
        Close(window);
        return 0;
    // Normally Close has already emptied the state. This pass also closes a component hosted since
    // then and removes the entry, so a reused window handle does not inherit it.
    case WM_NCDESTROY: {
        HostState state;
        {
            std::lock_guard<std::mutex> lock(StateLock());
            auto it = States().find(window);
            if (it != States().end()) {
                state = it->second;
                States().erase(it);
            }
        }
        if (state.hosted)
            state.hosted->CloseComponent();
        state.control.Release();
        state.hosted.Release();
        EndHold(state);
        break;
    }
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Template items whose class is a class id in braces: a host of the item's place and styles.
HRESULT CreateTemplateItem(HWND dialog, const platform::ui::DialogItem& item, const RECT& pixels)
{
    // The null window text keeps WM_CREATE from making a component, leaving that to the call
    // below, which has the initialisation data. The item's id becomes the host's, by which
    // AtlAdviseSinkMap finds it.
    HWND host = CreateWindowExW(item.exStyle, CAXWINLIC_CLASS, nullptr, item.style | WS_CHILD, pixels.left, pixels.top,
                                pixels.right - pixels.left, pixels.bottom - pixels.top, dialog,
                                reinterpret_cast<HMENU>(static_cast<std::intptr_t>(item.id)), nullptr, nullptr);
    if (!host)
        return E_FAIL;
    const HRESULT hr = platform::ui::CreateHostedControl(host, item.className.c_str(), item.initData, nullptr);
    // Destroying the host also removes its table entry through WM_NCDESTROY, so a failed item
    // leaves no empty window behind.
    if (FAILED(hr))
        DestroyWindow(host);
    return hr;
}

} // namespace

BOOL AtlAxWinInit()
{
    for (const wchar_t* name : {CAXWIN_CLASS, CAXWINLIC_CLASS}) {
        WNDCLASSEXW existing;
        // A class already registered is skipped, which lets CAxWindow call this function before
        // every creation.
        if (GetClassInfoExW(nullptr, name, &existing))
            continue;
        WNDCLASSEXW cls;
        cls.style = CS_DBLCLKS;
        cls.lpfnWndProc = &HostProc;
        cls.lpszClassName = name;
        cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // The second lookup accepts a class that another thread registered after the first one.
        if (!RegisterClassExW(&cls) && !GetClassInfoExW(nullptr, name, &existing))
            return FALSE;
    }
    // Another creation of template components (a test's) is not replaced.
    if (!platform::ui::GetComponentCreator())
        platform::ui::SetComponentCreator(&CreateTemplateItem);
    return TRUE;
}

BOOL AtlAxWinTerm()
{
    UnregisterClassW(CAXWIN_CLASS, nullptr);
    UnregisterClassW(CAXWINLIC_CLASS, nullptr);
    return TRUE;
}

HRESULT AtlAxCreateControl(LPCOLESTR name, HWND host, IStream* stream, IUnknown** container)
{
    return AtlAxCreateControlEx(name, host, stream, container, nullptr);
}

HRESULT AtlAxCreateControlEx(LPCOLESTR name, HWND host, IStream* stream, IUnknown** container, IUnknown** control,
                             REFIID iidSink, IUnknown* sink)
{
    if (container)
        *container = nullptr;
    CComPtr<IUnknown> created;
    HRESULT hr = Create(name, host, stream, nullptr, &created);
    if (FAILED(hr))
        return hr;
    if (sink && !IsEqualIID(iidSink, IID_NULL)) {
        DWORD cookie = 0;
        hr = AtlAdvise(created, sink, iidSink, &cookie);
        if (FAILED(hr))
            return hr;
    }
    if (control)
        *control = created.Detach();
    return S_OK;
}

HRESULT AtlAxAttachControl(IUnknown* control, HWND host, IUnknown** container)
{
    if (container)
        *container = nullptr;
    // This check precedes Host's null test, so a null control with a window that is no host gives
    // E_INVALIDARG, not E_POINTER.
    if (!IsHost(host))
        return E_INVALIDARG;
    return Host(host, control, nullptr, nullptr);
}

HRESULT AtlAxGetControl(HWND host, IUnknown** control)
{
    if (!control)
        return E_POINTER;
    *control = nullptr;
    // Held through the AddRef, so a Close on another thread cannot drop the table's reference
    // between the lookup and the new one.
    std::lock_guard<std::mutex> lock(StateLock());
    auto it = States().find(host);
    if (it == States().end() || !it->second.control)
        return E_FAIL;
    *control = it->second.control;
    (*control)->AddRef();
    return S_OK;
}

namespace platform::ui {

HRESULT CreateHostedControl(HWND host, LPCOLESTR name, const std::vector<std::pair<std::wstring, std::wstring>>& data,
                            IUnknown** control)
{
    // With no data the bag stays null, and Host then takes the InitNew path instead of Load.
    CComPtr<IPropertyBag> bag;
    if (!data.empty()) {
        const HRESULT hr = CreateTextPropertyBag(data, &bag);
        if (FAILED(hr))
            return hr;
    }
    return Create(name, host, nullptr, bag, control);
}

} // namespace platform::ui
