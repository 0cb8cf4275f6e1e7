// The events of the DTM base to the frame application: each fetches the frame interface it needs
// for the one call, calls it, logs a failed call and returns; nothing reaches the caller.
#include "dtmframework/base/DTMBaseImpl.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/XMLLoader.h"

#include <string>

namespace {

// The unit name in every location this code logs, both from Location and from LogCaught.
constexpr const wchar_t* SourceUnit = L"DTMBaseImpl";

// A scan response in this namespace is in FDT 1.2 form.
constexpr const wchar_t* TopologyScanNamespace = L"x-schema:DTMTopologyScanSchema.xml";
// What an FDT 1.2 frame without the scan events interface receives for a response in another form.
constexpr const wchar_t* EmptyTopologyScan =
    L"<?xml version='1.0'?>\t\t\t\t\t\t\t\t<TopologyScan xmlns='x-schema:DTMTopologyScanSchema.xml' "
    L"xmlns:dtmInfo='x-schema:DTMInformationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml' "
    L">\t\t\t\t\t\t\t\t</TopologyScan>";

// The explorer view control and the notification code of an explorer request.
constexpr const wchar_t* ExplorerViewProgId = L"RavelleUI.ExplorerView";
constexpr LONG ExplorerRequestNotification = 3;

// The data-set state FinishTransfer stores after a successful upload or download.
constexpr LONG AllDataLoaded = 3;

// The line comes in as an argument because __LINE__ used in here would give this helper's own line
// for every record.
_bstr_t Location(const wchar_t* method, int line)
{
    return FormatLocation(method, SourceUnit, line);
}

// VARIANT_TRUE is -1, not 1, so a plain cast of true would fail a comparison with VARIANT_TRUE on
// the other side.
VARIANT_BOOL Flag(bool value)
{
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

} // namespace

// The HRESULT goes into the details as a signed decimal number: E_FAIL, 0x80004005, appears as
// -2147467259.
void CDTMBaseImpl::LogFailedCall(const wchar_t* operation, int line, const wchar_t* frameMethod, HRESULT hr)
{
    Log(LOG_LEVEL_ERROR, Location(operation, line), _bstr_t(frameMethod) + L" failed!",
        _bstr_t(std::to_wstring(static_cast<long>(hr))));
}

// Call this only from inside a catch block, because the record is about the exception being
// handled at that moment. Once the inner catch has ended, the outer exception is the current one
// again, so a failing GetTag does not replace it in the record.
void CDTMBaseImpl::LogCaught(int line)
{
    _bstr_t tag;
    try {
        tag = GetTag();
    } catch (...) {
        // The record goes out without its source rather than not at all.
    }
    ::LogCurrentException(FormatLocation(L"", SourceUnit, line), tag);
}

// A null target means the interface could not be had from the frame; the event is then dropped
// without a record. Nothing is caught here, so each caller supplies its own try block. The target
// stays referenced by the caller's smart pointer, even a temporary one, until the call has
// returned.
template <class I, class Call>
void CDTMBaseImpl::CallFrame(const CComPtr<I>& target, const wchar_t* operation, int line, const wchar_t* frameMethod,
                             Call&& call)
{
    if (!target)
        return;
    const HRESULT hr = call(target.p);
    // Only negative values count as failures; S_FALSE, for example, passes as success.
    if (FAILED(hr))
        LogFailedCall(operation, line, frameMethod, hr);
}

// Fetching the interface and running the lambda both happen inside the try block, so a raise from
// GetSystemTag in a lambda is logged like one from the frame call. The operation and line are
// those of the Signal method, which keeps the records apart although all of them are written from
// here.
template <class Call>
void CDTMBaseImpl::RaiseDtmEvent(const wchar_t* operation, int line, const wchar_t* frameMethod, Call&& call)
{
    try {
        CallFrame(GetDtmEvents(), operation, line, frameMethod, call);
    } catch (...) {
        // This record carries no method name, so the line handed in is what tells which event
        // raised.
        LogCaught(line);
    }
}

void CDTMBaseImpl::SignalParameterChanged()
{
    // The temporary strings live until the end of the full expression, so their BSTRs stay valid
    // for the whole frame call.
    RaiseDtmEvent(L"CDTMBaseImpl::SignalParameterChanged", __LINE__, L"OnParameterChanged", [&](IDtmEvents* events) {
        return events->OnParameterChanged(GetSystemTag().GetBSTR(), _bstr_t(L"").GetBSTR());
    });
}

// Returns true only when the frame call succeeded and the frame accepted. Without a container the
// answer is false and nothing is logged; a failed call, a refusal and an exception also give
// false, each with a record.
bool CDTMBaseImpl::SignalSaveRequest()
{
    try {
        CComPtr<IFdtContainer> container = GetFdtContainer();
        if (!container)
            return false;
        VARIANT_BOOL accepted = VARIANT_FALSE;
        const _bstr_t systemTag = GetSystemTag();
        const HRESULT hr = container->SaveRequest(systemTag.GetBSTR(), &accepted);
        if (FAILED(hr)) {
            LogFailedCall(L"CDTMBaseImpl::SignalSaveRequest", __LINE__, L"SaveRequest", hr);
            return false;
        }
        // A refusal arrives with a success HRESULT, so it needs its own check and its own message.
        if (accepted == VARIANT_TRUE)
            return true;
        Log(LOG_LEVEL_ERROR, Location(L"CDTMBaseImpl::SignalSaveRequest", __LINE__), L"SaveRequest was not accepted!");
    } catch (...) {
        LogCaught(__LINE__);
    }
    return false;
}

void CDTMBaseImpl::SignalFunctionChanged()
{
    RaiseDtmEvent(L"CDTMBaseImpl::SignalFunctionChanged", __LINE__, L"OnFunctionChanged",
                  [&](IDtmEvents* events) { return events->OnFunctionChanged(GetSystemTag().GetBSTR()); });
}

void CDTMBaseImpl::SignalFunctionFinished(const _bstr_t& invokeId, bool success)
{
    RaiseDtmEvent(
        L"CDTMBaseImpl::SignalFunctionFinished", __LINE__, L"OnInvokedFunctionFinished",
        [&](IDtmEvents* events) { return events->OnInvokedFunctionFinished(invokeId.GetBSTR(), Flag(success)); });
}

// The spelling of the name is that of the interface method it overrides; changing it only here
// would not compile.
void CDTMBaseImpl::SingalApplicationClosed(const _bstr_t& invokeId)
{
    RaiseDtmEvent(L"CDTMBaseImpl::SingalApplicationClosed", __LINE__, L"OnApplicationClosed",
                  [&](IDtmEvents* events) { return events->OnApplicationClosed(invokeId.GetBSTR()); });
}

void CDTMBaseImpl::SignalPreparedToRelease()
{
    RaiseDtmEvent(L"CDTMBaseImpl::SignalPreparedToRelease", __LINE__, L"OnPreparedToRelease",
                  [&](IDtmEvents* events) { return events->OnPreparedToRelease(GetSystemTag().GetBSTR()); });
}

// The form of the response decides the receiver: FDT 1.2 form goes to the general events
// interface, any other form to the scan events interface, and a version 0 frame without that one
// gets an empty scan result.
void CDTMBaseImpl::SignalScanResponse(const _bstr_t& invokeId, const _bstr_t& response)
{
    try {
        bool fdt12Form = false;
        try {
            // A raise from loading or from the namespace check serves as the answer "other form".
            // The inner catch keeps it away from the outer one, so it ends neither the method nor
            // adds a record here.
            CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(response, false, nullptr);
            GetXMLLoader()->CheckNamespace(document, TopologyScanNamespace);
            fdt12Form = true;
        } catch (...) {
            // Not a scan document of FDT 1.2: it goes to the scan events interface.
        }
        // The two event interfaces are separate types with a method of the same name and
        // arguments, so a generic lambda serves both.
        const auto sendResponse = [&](auto* target) {
            return target->OnScanResponse(invokeId.GetBSTR(), response.GetBSTR());
        };
        if (fdt12Form) {
            CallFrame(GetDtmEvents(), L"CDTMBaseImpl::SignalScanResponse", __LINE__, L"OnScanResponse", sendResponse);
            return;
        }
        // Once this interface exists the method ends here, even if the call fails; the empty
        // result below is no fallback for a failed call.
        if (CComPtr<IDtmScanEvents> scanEvents = GetDtmScanEvents()) {
            CallFrame(scanEvents, L"CDTMBaseImpl::SignalScanResponse", __LINE__, L"OnScanResponse", sendResponse);
            return;
        }
        // An FDT 1.2.1 frame without the scan events interface gets nothing.
        if (GetFdtVersion() != 0)
            return;
        // The invoke id is kept, so the frame still gets an answer to its request, but the content
        // of the response is dropped. The result of this call is not checked.
        if (CComPtr<IDtmEvents> events = GetDtmEvents()) {
            const _bstr_t empty(EmptyTopologyScan);
            events->OnScanResponse(invokeId.GetBSTR(), empty.GetBSTR());
        }
    } catch (...) {
        LogCaught(__LINE__);
    }
}

void CDTMBaseImpl::SignalError(const _bstr_t& message)
{
    RaiseDtmEvent(L"CDTMBaseImpl::SignalError", __LINE__, L"OnErrorMessage", [&](IDtmEvents* events) {
        return events->OnErrorMessage(GetSystemTag().GetBSTR(), message.GetBSTR());
    });
}

void CDTMBaseImpl::SignalOnlineStateChanged(bool online)
{
    RaiseDtmEvent(
        L"CDTMBaseImpl::SignalOnlineStateChanged", __LINE__, L"OnOnlineStateChanged",
        [&](IDtmEvents* events) { return events->OnOnlineStateChanged(GetSystemTag().GetBSTR(), Flag(online)); });
}

void CDTMBaseImpl::SignalPreparedToReleaseCommunication()
{
    RaiseDtmEvent(
        L"CDTMBaseImpl::SignalPreparedToReleaseCommunication", __LINE__, L"OnPreparedToReleaseCommunication",
        [&](IDtmEvents* events) { return events->OnPreparedToReleaseCommunication(GetSystemTag().GetBSTR()); });
}

void CDTMBaseImpl::SignalProgress(const _bstr_t& title, SHORT percentage, bool show)
{
    RaiseDtmEvent(L"CDTMBaseImpl::SignalProgress", __LINE__, L"OnProgress", [&](IDtmEvents* events) {
        return events->OnProgress(GetSystemTag().GetBSTR(), title.GetBSTR(), percentage, Flag(show));
    });
}

// A successful transfer leaves the device and the data set alike and publishes the data set. The
// caller holds its data-set lock; a failure here reaches the caller, and no event is sent.
void CDTMBaseImpl::FinishTransfer(bool success)
{
    // After a failed transfer both states and the stored data set stay as they were; the callers
    // still send their event, with the failure flag.
    if (!success)
        return;
    // Both states are set before publishing, so code that reads them during Publish already sees
    // the finished transfer.
    SetIsModifiedInDevice(false);
    SetDataSetState(AllDataLoaded);
    m_persistenceManager.Publish(true, false);
}

void CDTMBaseImpl::SignalUploadFinished(const _bstr_t& invokeId, bool success)
{
    // This runs before the event, so a frame that reacts to the event finds the states updated and
    // the data set published.
    FinishTransfer(success);
    RaiseDtmEvent(L"CDTMBaseImpl::SignalUploadFinished", __LINE__, L"OnUploadFinished",
                  [&](IDtmEvents* events) { return events->OnUploadFinished(invokeId.GetBSTR(), Flag(success)); });
}

void CDTMBaseImpl::SignalDownloadFinished(const _bstr_t& invokeId, bool success)
{
    // As with the upload, the states and the data set are settled before the frame hears of the
    // end.
    FinishTransfer(success);
    RaiseDtmEvent(L"CDTMBaseImpl::SignalDownloadFinished", __LINE__, L"OnDownloadFinished",
                  [&](IDtmEvents* events) { return events->OnDownloadFinished(invokeId.GetBSTR(), Flag(success)); });
}

// The function call is built before the events interface is fetched, so a function that cannot be
// printed is logged even when there is no interface to send to. The caller gets no result either
// way.
void CDTMBaseImpl::SignalPrint(LONG functionId, bool checkPrintable)
{
    try {
        // Phase 0 ("notSupported"), no application id; a function that is not printable raises 530.
        const _bstr_t functionCall = m_functionManager.GetPrintFunctionCall(functionId, checkPrintable, 0, 0);
        const _bstr_t systemTag = GetSystemTag();
        CallFrame(GetDtmEvents(), L"CDTMBaseImpl::SignalPrint", __LINE__, L"OnPrint",
                  [&](IDtmEvents* events) { return events->OnPrint(systemTag.GetBSTR(), functionCall.GetBSTR()); });
    } catch (...) {
        LogCaught(__LINE__);
    }
}

// Returns true only when the frame took the start or end of the transaction. False without a
// record means that there is no audit trail interface.
bool CDTMBaseImpl::SignalAuditTrailTransaction(bool start)
{
    try {
        CComPtr<IDtmAuditTrailEvents> auditTrail = GetDtmAuditTrailEvents();
        if (!auditTrail)
            return false;
        VARIANT_BOOL accepted = VARIANT_FALSE;
        const _bstr_t systemTag = GetSystemTag();
        const HRESULT hr = start ? auditTrail->OnStartTransaction(systemTag.GetBSTR(), &accepted)
                                 : auditTrail->OnEndTransaction(systemTag.GetBSTR(), &accepted);
        // Both conditions are needed: a start answered with S_OK but VARIANT_FALSE ends up below
        // as "OnStartTransaction failed!" with the details "0".
        if (SUCCEEDED(hr) && accepted == VARIANT_TRUE)
            return true;
        // A refusal with a success answer is logged too, with its HRESULT.
        LogFailedCall(L"CDTMBaseImpl::SignalAuditTrailTransaction", __LINE__,
                      start ? L"OnStartTransaction" : L"OnEndTransaction", hr);
    } catch (...) {
        LogCaught(__LINE__);
    }
    return false;
}

void CDTMBaseImpl::SignalAuditTrailEvent(const _bstr_t& document)
{
    try {
        // Validation comes first, so a document that makes it raise is logged and never sent. It
        // also runs when the frame has no audit trail interface.
        GetXMLLoader()->Validate(L"CDTMBaseImpl::SignalAuditTrailEvent", document, true);
        if (CComPtr<IDtmAuditTrailEvents> auditTrail = GetDtmAuditTrailEvents()) {
            const _bstr_t systemTag = GetSystemTag();
            // The frame's answer to one event is not looked at.
            auditTrail->OnAuditTrailEvent(systemTag.GetBSTR(), document.GetBSTR());
        }
    } catch (...) {
        LogCaught(__LINE__);
    }
}

// The requests differ only in the container method, which is passed as a member pointer. The line
// comes from the calling Signal method and is the only thing in a caught record that tells the
// requests apart.
void CDTMBaseImpl::ExplorerRequest(HRESULT (IExplorerContainer::*request)(BSTR, BSTR), const _bstr_t& first,
                                   const _bstr_t& second, int line)
{
    try {
        CComPtr<IExplorerContainer> explorer = QueryContainer<IExplorerContainer>();
        if (!explorer)
            return;
        // The explorer's answer is not looked at; its view hears of the request either way.
        (explorer.p->*request)(first.GetBSTR(), second.GetBSTR());
        // Only the second text is handed to the view. An exception from the request above skips
        // this notification, while a failure HRESULT does not.
        m_pUIManager->NotifyControl(ExplorerViewProgId, ExplorerRequestNotification, second);
    } catch (...) {
        LogCaught(line);
    }
}

void CDTMBaseImpl::SignalExplorerRequest1(const _bstr_t& first, const _bstr_t& second)
{
    ExplorerRequest(&IExplorerContainer::ExplorerRequest1, first, second, __LINE__);
}

void CDTMBaseImpl::SignalExplorerRequest4(const _bstr_t& first, const _bstr_t& second)
{
    ExplorerRequest(&IExplorerContainer::ExplorerRequest4, first, second, __LINE__);
}

void CDTMBaseImpl::SignalExplorerRequest3(const _bstr_t& first, const _bstr_t& second)
{
    ExplorerRequest(&IExplorerContainer::ExplorerRequest3, first, second, __LINE__);
}
