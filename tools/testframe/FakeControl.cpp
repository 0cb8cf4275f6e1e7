#include "tools/testframe/FakeControl.h"

#include "platform/win32/Threads.h"
#include "tools/testframe/MethodPageScript.h"
#include "tools/testframe/TestContainer.h"

namespace testframe {

CFakeControl::CFakeControl(std::wstring progId, std::shared_ptr<CCallRecorder> recorder, bool lockRequest)
    : m_progId(std::move(progId)), m_recorder(std::move(recorder)), m_lockRequest(lockRequest)
{
}

void* CFakeControl::FindBaseInterface(REFIID iid)
{
    if (IsEqualIID(iid, IID_IDispatch))
        return static_cast<IDtmActiveXControl*>(this);
    return nullptr;
}

HRESULT CFakeControl::Init(BSTR invokeId, BSTR functionCall, IDtm* dtm, VARIANT_BOOL* result)
{
    FrameCall call{L"IDtmActiveXControl",
                   L"Init",
                   {ArgumentText(invokeId), ArgumentText(functionCall)},
                   S_OK,
                   GetCurrentThreadId()};
    HRESULT hr = S_OK;
    VARIANT_BOOL registered = VARIANT_FALSE;
    CComQIPtr<IDTMBaseServices> services(dtm);
    if (!result) {
        hr = E_POINTER;
    } else if (!services) {
        hr = E_NOINTERFACE; // not a DTM this control can work with
    } else {
        _bstr_t progId(m_progId);
        hr = services->RegisterActiveXControl(progId, invokeId, this, m_lockRequest ? VARIANT_TRUE : VARIANT_FALSE,
                                              &registered);
    }
    if (SUCCEEDED(hr) && registered == VARIANT_TRUE) {
        CComQIPtr<IZelkParameterAccess> access(dtm);
        std::lock_guard<std::mutex> lock(m_lock);
        m_invokeId = ArgumentText(invokeId);
        m_services = services;
        m_parameterAccess = access;
        m_registered = registered;
    }
    if (result)
        *result = SUCCEEDED(hr) ? registered : VARIANT_FALSE;
    call.result = hr;
    call.arguments.push_back(ArgumentText(registered));
    m_recorder->Record(std::move(call));
    return hr;
}

HRESULT CFakeControl::PrepareToRelease(VARIANT_BOOL* result)
{
    CComPtr<IDTMBaseServices> services;
    CComPtr<IZelkParameterAccess> access;
    std::wstring invokeId;
    VARIANT_BOOL registered = VARIANT_FALSE;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        services.Attach(m_services.Detach());
        access.Attach(m_parameterAccess.Detach());
        invokeId.swap(m_invokeId);
        registered = m_registered;
        m_registered = VARIANT_FALSE;
    }
    HRESULT hr = S_OK;
    VARIANT_BOOL unregistered = VARIANT_TRUE;
    if (services) {
        _bstr_t id(invokeId);
        hr = services->UnregisterActiveXControl(id, registered, &unregistered);
    }
    if (result)
        *result = SUCCEEDED(hr) ? unregistered : VARIANT_FALSE;
    m_recorder->Record(FrameCall{
        L"IDtmActiveXControl", L"PrepareToRelease", {invokeId, ArgumentText(unregistered)}, hr, GetCurrentThreadId()});
    return result ? hr : E_POINTER;
}

HRESULT CFakeControl::UpdateUI(LONG code, VARIANT text)
{
    std::wstring value;
    if (text.vt == VT_BSTR)
        value = ArgumentText(text.bstrVal);
    else
        value = L"<type " + std::to_wstring(text.vt) + L">";
    m_recorder->Record(FrameCall{L"IUpdateUI", L"UpdateUI", {ArgumentText(code), value}, S_OK, GetCurrentThreadId()});
    CMethodPageScript* script = nullptr;
    std::function<void(std::function<void()>)> poster;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        script = m_script;
        poster = m_poster;
    }
    if (script) {
        if (poster)
            poster([script, code, value] { script->OnNotification(code, value); });
        else
            script->OnNotification(code, value);
    }
    return S_OK;
}

CComPtr<IZelkParameterAccess> CFakeControl::ParameterAccess() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_parameterAccess;
}

namespace {

// Takes over the text of a BSTR out argument.
std::wstring TakeText(BSTR& text)
{
    std::wstring value = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    text = nullptr;
    return value;
}

} // namespace

HRESULT CFakeControl::GetParameterDescription(LONG uiKind, LONG viewId, LONG parameterId, LONG& controlKind,
                                              std::wstring& controlData) const
{
    controlData.clear();
    CComPtr<IZelkParameterAccess> access = ParameterAccess();
    if (!access)
        return E_UNEXPECTED;
    BSTR answer = nullptr;
    const HRESULT hr = access->GetParameterDescription(uiKind, viewId, parameterId, &controlKind, &answer);
    controlData = TakeText(answer);
    return hr;
}

HRESULT CFakeControl::GetViewDataForControls(LONG uiKind, const std::wstring& controls, std::wstring& viewData) const
{
    viewData.clear();
    CComPtr<IZelkParameterAccess> access = ParameterAccess();
    if (!access)
        return E_UNEXPECTED;
    BSTR answer = nullptr;
    _bstr_t list(controls.c_str());
    const HRESULT hr = access->GetViewDataForControls(uiKind, 0, list, &answer);
    viewData = TakeText(answer);
    return hr;
}

HRESULT CFakeControl::SetEngineeringValue(LONG uiKind, LONG parameterId, const std::wstring& value,
                                          std::wstring& errorText) const
{
    errorText.clear();
    CComPtr<IZelkParameterAccess> access = ParameterAccess();
    if (!access)
        return E_UNEXPECTED;
    BSTR answer = nullptr;
    _bstr_t text(value.c_str());
    const HRESULT hr = access->SetEngineeringValue(uiKind, parameterId, text, &answer);
    errorText = TakeText(answer);
    return hr;
}

void CFakeControl::SetPageScript(CMethodPageScript* script, std::function<void(std::function<void()>)> poster)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_script = script;
    m_poster = std::move(poster);
}

std::wstring CFakeControl::InvokeId() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_invokeId;
}

bool CFakeControl::IsRegistered() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_registered == VARIANT_TRUE;
}

} // namespace testframe
