// The handlers of CDTMBase for the language, function, control and channel calls of the frame and
// for the satellite services through which the DTM's own controls reach it.
#include "dtmframework/base/DTMBase.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/FdtEnumerationTexts.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/fdt/ControlInterfaces.h"

#include <string>

namespace {

constexpr const wchar_t* SourceUnit = L"DTMBase";
// Serves _GetDTMInfo twice: as the empty document that receives the attributes and as the answer
// when collecting them fails.
constexpr const wchar_t* FallbackDTMInfo = L"<DTMInfo/>";

_bstr_t Location(const wchar_t* method, int line)
{
    return FormatLocation(method, SourceUnit, line);
}

// Turns a missing function manager into an exception, which the handlers' own error paths then
// deal with, instead of a null dereference in each of them.
CFunctionManager& Functions(CFunctionManager* functions)
{
    if (!functions)
        throw CBaseException(Location(L"CDTMBase::GetFunctionManager", __LINE__), FrameworkError::ClassNotInitialized,
                             L"CFunctionManagerImpl");
    return *functions;
}

// The result is a separate allocation that passes to the receiver of the out parameter, who frees
// it with SysFreeString.
BSTR NewText(const _bstr_t& text)
{
    return SysAllocString(text.c_str());
}

// Setting the value through the DOM lets the serializer escape quotes and markup characters, so a
// tag or description cannot break the document.
void AddAttribute(IXMLDOMElement* element, const wchar_t* name, const _bstr_t& value)
{
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(value.c_str());
    const HRESULT hr = element->setAttribute(_bstr_t(name), text);
    // Cleared before the result is tested, because the raw VARIANT would leak its string when the
    // error is raised.
    VariantClear(&text);
    if (FAILED(hr))
        _com_issue_error(hr);
}

} // namespace

// Language, functions, controls and channels

HRESULT CDTMBase::_SetLanguage(LONG languageId, VARIANT_BOOL* result)
{
    return RunBoolHandler(L"CDTMBase::_SetLanguage", __LINE__, result, [&] {
        Verify(DtmTriggerSetLanguage);
        // The language ID travels as decimal text: 1033 becomes "1033".
        const _bstr_t language(std::to_wstring(languageId).c_str());
        // The callback comes before the base records the language. If it throws, the recorded
        // language stays as it was.
        Callback_SetLanguage(language);
        Impl(DtmTriggerSetLanguage).SetCurrentLanguage(language);
        return true;
    });
}

// Once the out pointer is valid the method returns S_OK, even after a logged failure. A failure
// before GetXML returns gives the frame an empty text.
HRESULT CDTMBase::_GetFunctions(BSTR operationState, BSTR* functions)
{
    EntryRecord(L"CDTMBase::_GetFunctions", __LINE__);
    if (!functions)
        return E_POINTER;
    _bstr_t text(L"");
    const _bstr_t state(operationState, true);
    try {
        Verify(DtmTriggerGetFunctions);
        text = Functions(GetFunctionManager()).GetXML(state);
        ReturnedDocumentCheck(text, &CXMLTagFilterBase::FilterFunctionsDocument,
                              Location(L"CDTMBase::_GetFunctions", __LINE__));
    } catch (...) {
        LogCaught(__LINE__);
    }
    *functions = NewText(text);
    return S_OK;
}

HRESULT CDTMBase::_InvokeFunctionRequest(BSTR invokeId, BSTR functionCall, VARIANT_BOOL* result)
{
    // Both arguments are copied up front, and the handler body works on the copies rather than on
    // the caller's strings.
    const _bstr_t id(invokeId, true);
    const _bstr_t call(functionCall, true);
    return RunBoolHandler(L"CDTMBase::_InvokeFunctionRequest", __LINE__, result, [&] {
        Verify(DtmTriggerInvokeFunctionRequest);
        Functions(GetFunctionManager()).ExecuteFunction(id, call);
        return true;
    });
}

HRESULT CDTMBase::_PrivateDialogEnabled(VARIANT_BOOL enabled, VARIANT_BOOL* result)
{
    return RunBoolHandler(L"CDTMBase::_PrivateDialogEnabled", __LINE__, result, [&] {
        Verify(DtmTriggerPrivateDialogEnabled);
        // VARIANT_TRUE is -1, so a caller passing 1 is read as false here.
        Impl(DtmTriggerPrivateDialogEnabled).CanOpenPrivateDialog(enabled == VARIANT_TRUE);
        return true;
    });
}

// A refused state, a missing function manager or a failed lookup is logged and answered with an
// empty text and S_OK, so the caller must look at the text and not at the HRESULT.
HRESULT CDTMBase::_GetActiveXGuid(BSTR functionCall, BSTR* guid)
{
    EntryRecord(L"CDTMBase::_GetActiveXGuid", __LINE__);
    if (!guid)
        return E_POINTER;
    _bstr_t text(L"");
    const _bstr_t call(functionCall, true);
    try {
        Verify(DtmTriggerActiveXInformation);
        text = Functions(GetFunctionManager()).FindActiveXClassId(call);
    } catch (...) {
        LogCaught(__LINE__);
    }
    *guid = NewText(text);
    return S_OK;
}

// Works like _GetActiveXGuid under the same trigger, but answers with the ProgID.
HRESULT CDTMBase::_GetActiveXProgId(BSTR functionCall, BSTR* progId)
{
    EntryRecord(L"CDTMBase::_GetActiveXProgId", __LINE__);
    if (!progId)
        return E_POINTER;
    _bstr_t text(L"");
    const _bstr_t call(functionCall, true);
    try {
        Verify(DtmTriggerActiveXInformation);
        text = Functions(GetFunctionManager()).FindActiveXProgId(call);
    } catch (...) {
        LogCaught(__LINE__);
    }
    *progId = NewText(text);
    return S_OK;
}

// After a failure the caller gets S_OK with a null collection and therefore has to test the
// pointer. On success Detach hands over the reference, which the caller must release.
HRESULT CDTMBase::_GetChannels(IChannelCollection** channels)
{
    EntryRecord(L"CDTMBase::_GetChannels", __LINE__);
    if (!channels)
        return E_POINTER;
    CComPtr<IChannelCollection> collection;
    try {
        Verify(DtmTriggerChannel);
        collection = Impl(DtmTriggerChannel).GetChannelCollection();
    } catch (...) {
        LogCaught(__LINE__);
        collection = nullptr;
    }
    *channels = collection.Detach();
    return S_OK;
}

// Satellite services

HRESULT CDTMBase::_CloseRequest(BSTR invokeId)
{
    // Returns S_OK in every case: a DTM without its implementation object has nothing to close,
    // and an exception is logged.
    EntryRecord(L"CDTMBase::_CloseRequest", __LINE__);
    try {
        const _bstr_t id(invokeId, true);
        if (m_pImpl)
            m_pImpl->GetUIManager().CloseRequest(id);
    } catch (...) {
        LogCaught(__LINE__);
    }
    return S_OK;
}

HRESULT CDTMBase::_GetLanguageText(BSTR key, BSTR* text)
{
    if (!text)
        return E_POINTER;
    try {
        // A key without a translation gives a null string with S_OK, which a control can tell from
        // an error.
        const _bstr_t translated = GetLanguageText(_bstr_t(key, true));
        *text = translated.length() ? NewText(translated) : nullptr;
    } catch (...) {
        // Only an allocation can fail here; the control gets no text rather than an exception.
        *text = nullptr;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// The answer of LockDataSet becomes the handler's result, so a refused lock is a normal false and
// not an error.
HRESULT CDTMBase::_LockDataSet(VARIANT_BOOL* result)
{
    return RunBoolHandler(L"CDTMBase::_LockDataSet", __LINE__, result,
                          [&] { return Impl(DtmTriggerInformation).GetPersistenceManager()->LockDataSet(); });
}

HRESULT CDTMBase::_UnlockDataSet(VARIANT_BOOL* result)
{
    // UnlockDataSet gives no verdict here; the handler answers true unless something throws.
    return RunBoolHandler(L"CDTMBase::_UnlockDataSet", __LINE__, result, [&] {
        Impl(DtmTriggerInformation).GetPersistenceManager()->UnlockDataSet();
        return true;
    });
}

HRESULT CDTMBase::_GetVersionInfo(BSTR* versionInformation)
{
    EntryRecord(L"CDTMBase::_GetVersionInfo", __LINE__);
    if (!versionInformation)
        return E_POINTER;
    try {
        // Without a version text the out parameter becomes null rather than an empty string.
        const _bstr_t text = GetVersionInfo();
        *versionInformation = text.GetBSTR() ? NewText(text) : nullptr;
    } catch (...) {
        LogCaught(__LINE__);
        *versionInformation = nullptr;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Gives a control the full status in one DTMInfo element. Later changes arrive as one-attribute
// DTMInfo texts from NotifyStatus in CDTMBaseImpl, so the attribute names and the "1"/"0" values
// shared by both must stay the same.
HRESULT CDTMBase::_GetDTMInfo(BSTR* dtmInfo)
{
    EntryRecord(L"CDTMBase::_GetDTMInfo", __LINE__);
    if (!dtmInfo)
        return E_POINTER;
    CBaseException error;
    _bstr_t answer(FallbackDTMInfo);
    try {
        // The values are collected before the document is built, so a failing getter ends the work
        // before any XML exists.
        CDTMBaseImpl& impl = Impl(DtmTriggerInformation);
        const _bstr_t tag = impl.GetTag();
        const _bstr_t state = CDTMStateMachine::GetStateName(impl.GetState());
        const _bstr_t dataSetState = FdtDataSetStateToText(impl.GetDataSetState());
        const _bstr_t name = impl.GetDeviceType()->GetVerInfo_Name();
        const _bstr_t userLevel = FdtUserRoleToText(impl.GetUserInfo().GetUserLevel());
        const _bstr_t description = GetDeviceDescription();

        CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(_bstr_t(FallbackDTMInfo), false, nullptr);
        if (!document)
            _com_issue_error(E_POINTER);
        CComPtr<IXMLDOMElement> element;
        document->get_documentElement(&element);
        if (!element)
            _com_issue_error(E_POINTER);
        AddAttribute(element, L"state", state);
        AddAttribute(element, L"dataSetState", dataSetState);
        AddAttribute(element, L"tag", tag);
        AddAttribute(element, L"deviceDescription", description);
        AddAttribute(element, L"name", name);
        AddAttribute(element, L"userLevel", userLevel);
        AddAttribute(element, L"isPrivateDialogEnabled", impl.IsPrivateDialogEnabled() ? L"1" : L"0");
        AddAttribute(element, L"modifiedInDevice", impl.GetIsModifiedInDevice() ? L"1" : L"0");
        BSTR xml = nullptr;
        const HRESULT hr = element->get_xml(&xml);
        // Attached before the HRESULT test, so the string is freed even if the error is raised.
        _bstr_t text(xml, false);
        if (FAILED(hr))
            _com_issue_error(hr);
        // Assigned as the last step, so a half-filled element is not returned.
        answer = text;
    }
    FRAMEWORK_CATCH_CAPTURE(L"CDTMBase::_GetDTMInfo", error)
    HRESULT hr = S_OK;
    if (error.IsSet()) {
        answer = _bstr_t(FallbackDTMInfo);
        GetLogger().Log(LOG_LEVEL_ERROR, GetTag(), error.GetLocation(), error.GetErrorText(), error.GetMessage());
        // The failure code goes back together with the fallback document, so a caller that ignores
        // the HRESULT still gets well-formed XML.
        hr = error.SetErrorInfo(GUID_NULL, GUID_NULL);
    }
    *dtmInfo = NewText(answer);
    return hr;
}

// The callback fills a working VARIANT, and the caller's one is written only after it succeeds.
HRESULT CDTMBase::_GetItem(BSTR name, VARIANT* value)
{
    if (!value)
        return E_POINTER;
    CBaseException error;
    VARIANT working;
    VariantInit(&working);
    try {
        Callback_GetItem(_bstr_t(name, true), &working);
        *value = working; // moved: the working VARIANT gives up its content
        // Emptying the working VARIANT leaves the caller as the single owner of the content; a
        // later clear of it would otherwise free the caller's data.
        VariantInit(&working);
    }
    FRAMEWORK_CATCH_CAPTURE(L"CDTMBase::_GetItem", error)
    if (!error.IsSet())
        return S_OK;
    // Frees whatever the callback had already stored before it threw.
    VariantClear(&working);
    GetLogger().Log(LOG_LEVEL_ERROR, GetTag(), error.GetLocation(), error.GetErrorText(), error.GetMessage());
    return error.SetErrorInfo(GUID_NULL, GUID_NULL);
}

HRESULT CDTMBase::_SetItem(BSTR name, VARIANT value, VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    CBaseException error;
    // The callback gets a copy, so the caller's VARIANT stays the caller's to free.
    _variant_t copy(value);
    try {
        // A value that the callback declines gives false with S_OK; an exception gives false with
        // an error code.
        if (Callback_SetItem(_bstr_t(name, true), copy))
            *result = VARIANT_TRUE;
    }
    FRAMEWORK_CATCH_CAPTURE(L"CDTMBase::_SetItem", error)
    copy.Clear();
    if (!error.IsSet())
        return S_OK;
    GetLogger().Log(LOG_LEVEL_ERROR, GetTag(), error.GetLocation(), error.GetErrorText(), error.GetMessage());
    return error.SetErrorInfo(GUID_NULL, GUID_NULL);
}

// Registers the control and, on request, locks the data set for it. The lock decides the answer:
// when it is refused the handler yields false, yet the control stays registered, so it still has
// to be unregistered.
HRESULT CDTMBase::_RegisterActiveXControl(BSTR progId, BSTR invokeId, IDtmActiveXControl* control,
                                          VARIANT_BOOL lockRequest, VARIANT_BOOL* result)
{
    // Holds a reference for the length of the call, so the control cannot vanish while it is being
    // registered.
    CComPtr<IDtmActiveXControl> held(control);
    return RunBoolHandler(L"CDTMBase::_RegisterActiveXControl", __LINE__, result, [&] {
        const _bstr_t text(progId, true);
        const _bstr_t id(invokeId, true);
        CDTMBaseImpl& impl = Impl(DtmTriggerInformation);
        // Registration comes first, because the lock level is afterwards recorded under the invoke
        // ID of the registered control.
        impl.GetUIManager().RegisterControl(text, id, held.p);
        bool granted = true;
        if (lockRequest == VARIANT_TRUE) {
            granted = impl.GetPersistenceManager()->LockDataSet();
            // The manager gives the level back if the control goes without unregistering.
            if (granted)
                impl.GetUIManager().SetHoldsLockLevel(id);
        }
        return granted;
    });
}

// Counterpart of _RegisterActiveXControl; the control passes unlockRequest to give back the lock
// it took there.
HRESULT CDTMBase::_UnregisterActiveXControl(BSTR invokeId, VARIANT_BOOL unlockRequest, VARIANT_BOOL* result)
{
    return RunBoolHandler(L"CDTMBase::_UnregisterActiveXControl", __LINE__, result, [&] {
        const _bstr_t id(invokeId, true);
        CDTMBaseImpl& impl = Impl(DtmTriggerInformation);
        const bool levelAlreadyReturned = impl.GetUIManager().UnregisterControl(id);
        // The level is returned once. If the UI manager reports that it has already gone back, a
        // second unlock would take away a level belonging to another holder.
        if (unlockRequest == VARIANT_TRUE && !levelAlreadyReturned)
            impl.GetPersistenceManager()->UnlockDataSet();
        return true;
    });
}
