#include "uiframework/shell/tests/library/ShellTestUICtrl.h"

#include <string>

namespace shelltest {

namespace {

std::wstring Text(BSTR text)
{
    return text ? std::wstring(text) : std::wstring();
}

HRESULT Give(const std::wstring& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = SysAllocString(text.c_str());
    return *out ? S_OK : E_OUTOFMEMORY;
}

std::wstring WindowText(HWND dialog, int id)
{
    wchar_t text[256] = {};
    if (dialog)
        GetDlgItemTextW(dialog, id, text, 256);
    return text;
}

} // namespace

void* CShellTestUICtrl::FindBaseInterface(REFIID iid)
{
    if (IsEqualIID(iid, IID_IShellTestControl))
        return static_cast<IShellTestControl*>(this);
    return CUICtrl::FindBaseInterface(iid);
}

HRESULT CShellTestUICtrl::TakeEditModelCalls(BSTR* calls)
{
    std::string lines;
    for (const std::string& call : m_editModel.Calls())
        lines += call + "\n";
    m_editModel.Calls().clear();
    return Give(_bstr_t(lines.c_str()).wstr(), calls);
}

HRESULT CShellTestUICtrl::SetEditModelAnswer(BSTR name, VARIANT_BOOL value)
{
    const std::wstring answer = Text(name);
    const bool on = value == VARIANT_TRUE;
    if (answer == L"canClose")
        m_editModel.canClose = on;
    else if (answer == L"handled")
        m_editModel.handled = on;
    else if (answer == L"inputEnabled")
        m_editModel.inputEnabled = on;
    else if (answer == L"throwOnInitialize")
        m_editModel.throwOnInitialize = on;
    else if (answer == L"throwOnStart")
        m_editModel.throwOnStart = on;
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
    return ActionArea().AddActionAutoWidth(id, _bstr_t(label, true), 1, true) ? S_OK : E_FAIL;
}

} // namespace shelltest
