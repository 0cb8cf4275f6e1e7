/*
 * Plays the control's side of the conversation with a DTM, without any window. Init registers the
 * object and keeps the DTM's interfaces, the request methods work on the kept parameter access,
 * and PrepareToRelease gives everything up again. BuildScreens chains the layout and data requests
 * into the full set of screens. One mutex guards the state that changes after construction; it is
 * not recursive, so calls to the DTM and to the page script are made with it released, which lets
 * them call back into this object.
 */
#include "tools/testframe/FakeControl.h"

#include "platform/win32/Threads.h"
#include "platform/xml/XmlDom.h"
#include "tools/testframe/MethodPageScript.h"
#include "tools/testframe/TestContainer.h"

#include <cwchar>

namespace testframe {

CFakeControl::CFakeControl(std::wstring progId, std::shared_ptr<CCallRecorder> recorder, bool lockRequest)
    : m_progId(std::move(progId)), m_recorder(std::move(recorder)), m_lockRequest(lockRequest)
{
}

void* CFakeControl::FindBaseInterface(REFIID iid)
{
    // IDispatch is answered with the IDtmActiveXControl side of the object; for other ids this
    // method has no answer.
    if (IsEqualIID(iid, IID_IDispatch))
        return static_cast<IDtmActiveXControl*>(this);
    return nullptr;
}

HRESULT CFakeControl::Init(BSTR invokeId, BSTR functionCall, IDtm* dtm, VARIANT_BOOL* result)
{
    // The thread id is taken on entry, but the call is recorded only at the end with its result,
    // so a notification that arrives during the registration stands before Init in the record.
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
        // Made without holding the lock, because UpdateUI takes the same lock and would deadlock
        // if the DTM notified the control on this thread from inside the registration.
        hr = services->RegisterActiveXControl(progId, invokeId, this, m_lockRequest ? VARIANT_TRUE : VARIANT_FALSE,
                                              &registered);
    }
    // Both conditions count: a call that succeeds but answers VARIANT_FALSE keeps nothing, so
    // PrepareToRelease then has nothing to unregister.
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

// Moves the whole state out under the lock and then unregisters without it. A second call finds no
// services, makes no request and still answers VARIANT_TRUE. A null result does not stop the
// release; it only turns the return value into E_POINTER.
HRESULT CFakeControl::PrepareToRelease(VARIANT_BOOL* result)
{
    CComPtr<IDTMBaseServices> services;
    CComPtr<IZelkParameterAccess> access;
    std::wstring invokeId;
    VARIANT_BOOL registered = VARIANT_FALSE;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Detach and Attach hand the reference over without changing its count, so the last
        // release happens when the local pointers go, outside the lock.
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
    // Script and poster are copied under the lock and used after it, since the script may call
    // methods of this control that lock again.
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

// Returns a reference of its own, so a request under way keeps the interface alive even if
// PrepareToRelease runs meanwhile.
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

// The pattern of all request methods here: clear the output, take a reference to the parameter
// access, call, and take over the returned string whatever the HRESULT, so that it is freed in
// each case. E_UNEXPECTED means there is no parameter access, as before Init, after
// PrepareToRelease, or with a DTM that does not offer it; controlKind is then left as it was.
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

// errorText receives the string the DTM hands back next to its HRESULT, so a caller should look at
// both.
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

// Replaces script and poster together under the lock, so UpdateUI cannot pair the new script with
// the old poster.
void CFakeControl::SetPageScript(CMethodPageScript* script, std::function<void(std::function<void()>)> poster)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_script = script;
    m_poster = std::move(poster);
}

HRESULT CFakeControl::GetLayoutDescription(LONG uiKind, std::wstring& layout) const
{
    layout.clear();
    CComPtr<IZelkParameterAccess> access = ParameterAccess();
    if (!access)
        return E_UNEXPECTED;
    BSTR answer = nullptr;
    _bstr_t progId(m_progId.c_str());
    const HRESULT hr = access->GetLayoutDescription(progId, uiKind, &answer);
    layout = TakeText(answer);
    return hr;
}

HRESULT CFakeControl::GetMenuLayoutDescription(LONG uiKind, LONG viewId, std::wstring& layout) const
{
    layout.clear();
    CComPtr<IZelkParameterAccess> access = ParameterAccess();
    if (!access)
        return E_UNEXPECTED;
    BSTR answer = nullptr;
    _bstr_t progId(m_progId.c_str());
    const HRESULT hr = access->GetMenuLayoutDescription(progId, uiKind, viewId, &answer);
    layout = TakeText(answer);
    return hr;
}

HRESULT CFakeControl::GetViewData(LONG uiKind, LONG viewId, std::wstring& viewData) const
{
    viewData.clear();
    CComPtr<IZelkParameterAccess> access = ParameterAccess();
    if (!access)
        return E_UNEXPECTED;
    BSTR answer = nullptr;
    _bstr_t progId(m_progId.c_str());
    const HRESULT hr = access->GetViewData(progId, uiKind, viewId, &answer);
    viewData = TakeText(answer);
    return hr;
}

namespace {

// The text of an attribute of an element; empty when it has none.
std::wstring AttributeText(IXMLDOMNode* node, const wchar_t* name)
{
    CComQIPtr<IXMLDOMElement> element(node);
    _variant_t value;
    // A missing attribute gives S_FALSE, which SUCCEEDED would let through, hence the comparison
    // with S_OK.
    if (!element || element->getAttribute(_bstr_t(name), &value) != S_OK || value.vt != VT_BSTR)
        return std::wstring();
    return value.bstrVal ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal)) : std::wstring();
}

// The navigation entries below the node, depth first, each with the view ids above it.
void CollectEntries(IXMLDOMNode* node, std::vector<LONG> path, std::vector<CFakeControl::Screen>& screens)
{
    CComPtr<IXMLDOMNodeList> entries;
    // Selects direct children only; deeper entries come through the recursion, which knows their
    // path.
    if (FAILED(node->selectNodes(_bstr_t(L"./Entry"), &entries)) || !entries)
        return;
    LONG count = 0;
    entries->get_length(&count);
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> entry;
        if (FAILED(entries->get_item(i, &entry)) || !entry)
            continue;
        CFakeControl::Screen screen;
        screen.viewId =
            static_cast<LONG>(std::wcstol(AttributeText(entry, L"assignedApplicationViewId").c_str(), nullptr, 10));
        screen.label = AttributeText(entry, L"label");
        screen.path = path;
        screens.push_back(screen);
        std::vector<LONG> below = path;
        below.push_back(screen.viewId);
        CollectEntries(entry, below, screens);
    }
}

} // namespace

// Works in two passes: the layout description gives the list of entries, then each entry's view is
// requested in turn. The first failure ends the second pass and empties the list, so a caller gets
// all screens or none.
std::vector<CFakeControl::Screen> CFakeControl::BuildScreens(LONG uiKind, HRESULT* result) const
{
    std::vector<Screen> screens;
    HRESULT hr = S_OK;
    std::wstring layout;
    if (SUCCEEDED(hr = GetLayoutDescription(uiKind, layout))) {
        CComPtr<IXMLDOMDocument2> document;
        VARIANT_BOOL parsed = VARIANT_FALSE;
        hr = platform::xml::CreateXmlObject(CLSID_DOMDocument30, __uuidof(IXMLDOMDocument2),
                                            reinterpret_cast<void**>(&document));
        // Text that is not well-formed makes loadXML return S_FALSE, which is no failure code, so
        // the parsed flag has to be checked as well.
        if (SUCCEEDED(hr) && (FAILED(document->loadXML(_bstr_t(layout.c_str()), &parsed)) || parsed != VARIANT_TRUE))
            hr = E_FAIL;
        CComPtr<IXMLDOMNode> navigation;
        // A layout without a navigation area is not an error: the list stays empty and the result
        // is S_OK.
        if (SUCCEEDED(hr) && document->selectSingleNode(_bstr_t(L"//NavigationArea"), &navigation) == S_OK)
            CollectEntries(navigation, {}, screens);
        for (Screen& screen : screens) {
            if (FAILED(hr))
                break;
            hr = GetMenuLayoutDescription(uiKind, screen.viewId, screen.layout);
            if (SUCCEEDED(hr))
                hr = GetViewData(uiKind, screen.viewId, screen.viewData);
        }
    }
    if (FAILED(hr))
        screens.clear();
    if (result)
        *result = hr;
    m_recorder->Record(FrameCall{L"FakeControl",
                                 L"BuildScreens",
                                 {ArgumentText(uiKind), std::to_wstring(screens.size())},
                                 hr,
                                 GetCurrentThreadId()});
    return screens;
}

// Empty until a registration has succeeded and again after PrepareToRelease, which swaps the id
// out.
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
