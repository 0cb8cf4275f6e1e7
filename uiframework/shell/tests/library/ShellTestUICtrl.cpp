/*
 * Lets a test steer and inspect a running control through one COM interface, where a name selects
 * the answer to set, the state to read or the window to find. The edit model and the test views
 * write to the same log, so the order of their calls is kept until a test takes the lines.
 * ShowTestViews needs the control's window and stores the two button handles that GetShellWindow
 * hands out later. Texts leave as newly allocated strings that the caller frees.
 */
#include "uiframework/shell/tests/library/ShellTestUICtrl.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace shelltest {

namespace {

std::wstring Text(BSTR text)
{
    // A null BSTR stands for an empty string in COM, while building a wstring from null is
    // undefined. As a name it then matches no branch and ends in E_INVALIDARG.
    return text ? std::wstring(text) : std::wstring();
}

// An empty text still succeeds, because SysAllocString returns a string of length zero for it;
// null means that memory ran out.
HRESULT Give(const std::wstring& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = SysAllocString(text.c_str());
    return *out ? S_OK : E_OUTOFMEMORY;
}

std::wstring WindowText(HWND dialog, int id)
{
    // The zeroed buffer makes the result empty when there is no dialog yet. Texts longer than 255
    // characters are cut.
    wchar_t text[256] = {};
    if (dialog)
        GetDlgItemTextW(dialog, id, text, 256);
    return text;
}

// A plain window of the face colour for the views of the tests.
HWND CreateViewWindow(HWND parent, DWORD style, int width, int height)
{
    // A window class name can be registered only once in the process, while this runs for each
    // view.
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXW viewClass{};
        viewClass.lpfnWndProc = &DefWindowProcW;
        // A system colour index plus one is accepted in place of a brush, so there is no brush to
        // free.
        viewClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_BTNFACE + 1));
        viewClass.lpszClassName = L"ShellTestLibrary.View";
        RegisterClassExW(&viewClass);
    });
    // WS_EX_CONTROLPARENT lets Tab navigation descend into the view and reach its button.
    return CreateWindowExW(WS_EX_CONTROLPARENT, L"ShellTestLibrary.View", L"", WS_CHILD | style, 0, 0, width, height,
                           parent, nullptr, nullptr, nullptr);
}

HWND CreateViewButton(HWND parent, int x, int y)
{
    return CreateWindowExW(0, L"BUTTON", L"Button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, x, y, 60, 20,
                           parent, nullptr, nullptr, nullptr);
}

} // namespace

void* CShellTestUICtrl::FindBaseInterface(REFIID iid)
{
    // The object has several interface bases, so the cast has to select the part whose method
    // table belongs to this interface.
    if (IsEqualIID(iid, IID_IShellTestControl))
        return static_cast<IShellTestControl*>(this);
    return CUICtrl::FindBaseInterface(iid);
}

HRESULT CShellTestUICtrl::TakeEditModelCalls(BSTR* calls)
{
    // Two calls a and b become the text "a\nb\n", and an empty log gives an empty text with S_OK.
    // The log is emptied before the text is allocated, so its lines are gone even if Give fails.
    std::string lines;
    for (const std::string& call : m_ownEditModel.Calls())
        lines += call + "\n";
    m_ownEditModel.Calls().clear();
    return Give(_bstr_t(lines.c_str()).wstr(), calls);
}

HRESULT CShellTestUICtrl::SetEditModelAnswer(BSTR name, VARIANT_BOOL value)
{
    const std::wstring answer = Text(name);
    // Only VARIANT_TRUE, which is -1, switches an answer on; a plain 1 counts as off.
    const bool on = value == VARIANT_TRUE;
    if (answer == L"canClose")
        m_ownEditModel.canClose = on;
    else if (answer == L"handled")
        m_ownEditModel.handled = on;
    else if (answer == L"inputEnabled")
        m_ownEditModel.inputEnabled = on;
    else if (answer == L"throwOnInitialize")
        m_ownEditModel.throwOnInitialize = on;
    else if (answer == L"throwOnStart")
        m_ownEditModel.throwOnStart = on;
    else
        return E_INVALIDARG;
    return S_OK;
}

HRESULT CShellTestUICtrl::GetShellState(BSTR name, BSTR* value)
{
    const std::wstring state = Text(name);
    auto flag = [](bool on) { return std::wstring(on ? L"true" : L"false"); };
    if (state == L"registered")
        return Give(flag(IsRegistered()), value);
    if (state == L"controllerRegistered")
        return Give(flag(Controller().IsRegistered()), value);
    if (state == L"userLevel")
        return Give(Controller().GetUserLevel().wstr(), value);
    if (state == L"onlineState")
        return Give(std::to_wstring(Controller().GetOnlineState()), value);
    if (state == L"privateDialogEnabled")
        return Give(flag(Controller().IsPrivateDialogEnabled()), value);
    if (state == L"deviceName")
        return Give(WindowText(IdentificationArea().m_hWnd, CIdentificationArea::kDeviceNameId), value);
    if (state == L"deviceDescription")
        return Give(WindowText(IdentificationArea().m_hWnd, CIdentificationArea::kDeviceDescriptionId), value);
    if (state == L"deferred")
        return Give(std::to_wstring(DeferredUpdates()), value);
    return E_INVALIDARG;
}

HRESULT CShellTestUICtrl::AddAction(LONG id, BSTR label)
{
    // The label belongs to the caller, so it is copied; attaching it would free the caller's
    // string.
    return ActionArea().AddActionAutoWidth(id, _bstr_t(label, true), 1, true) ? S_OK : E_FAIL;
}

HRESULT CShellTestUICtrl::ShowTestViews()
{
    // Refused before the control has its window, and again once the view's button exists, so view
    // 5 is registered only once.
    if (!m_hWnd || m_viewButton)
        return E_UNEXPECTED;
    // Created hidden, unlike the header's window below; activating view 5 brings it up.
    HWND view = CreateViewWindow(Splitter(), 0, 100, 100);
    if (!view)
        return E_FAIL;
    m_viewButton = CreateViewButton(view, 10, 10);
    if (!Controller().RegisterView(5, new FakeView(m_ownEditModel.Calls(), "view", view)))
        return E_FAIL;
    Controller().ActivateView(5);
    HWND header = CreateViewWindow(IdentificationArea(), WS_VISIBLE, 100, 40);
    if (!header)
        return E_FAIL;
    m_headerButton = CreateViewButton(header, 4, 4);
    auto* embedded = new FakeView(m_ownEditModel.Calls(), "header", header, false);
    // The preferred size matches the window made above and is set before the header receives the
    // view.
    embedded->preferred = SIZE{100, 40};
    IdentificationArea().SetEmbeddedView(embedded);
    return S_OK;
}

HRESULT CShellTestUICtrl::GetShellWindow(BSTR name, LONG index, HWND* window)
{
    if (!window)
        return E_POINTER;
    *window = nullptr;
    const std::wstring which = Text(name);
    if (which == L"tree")
        *window = NavigationTree();
    else if (which == L"viewButton")
        *window = m_viewButton;
    else if (which == L"headerButton")
        *window = m_headerButton;
    else if (which == L"splitter")
        *window = Splitter().m_hWnd;
    else if (which == L"action") {
        const std::vector<HWND> buttons = ActionArea().Buttons();
        // With two buttons, indexes 0 and 1 give a window, while -1 or 2 leave null with S_OK. The
        // sign is checked before the cast to an unsigned type.
        if (index >= 0 && static_cast<std::size_t>(index) < buttons.size())
            *window = buttons[static_cast<std::size_t>(index)];
    } else
        return E_INVALIDARG;
    return S_OK;
}

} // namespace shelltest
