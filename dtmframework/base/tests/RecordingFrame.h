// A frame container for the tests of the DTM base's events: it offers every interface the base
// queries until the test takes one away, records every call as "Method(argument,...)" in order and
// answers the HRESULT the test set for the method.
#pragma once

#include "platform/com/ComObject.h"
#include "platform/fdt/FdtInterfaces.h"

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Testing {

// IDtmEvents and IDtmScanEvents both name their method OnScanResponse: each part answers its own.
struct DtmEventsPart : IDtmEvents {
    HRESULT OnScanResponse(BSTR invokeId, BSTR response) override { return EventsScanResponse(invokeId, response); }
    // Both interfaces declare the same signature, so a single override in RecordingFrame would
    // serve both and hide which one was called. The separate name keeps them apart.
    virtual HRESULT EventsScanResponse(BSTR invokeId, BSTR response) = 0;
};
struct ScanEventsPart : IDtmScanEvents {
    HRESULT OnScanResponse(BSTR invokeId, BSTR response) override { return ScanEventsResponse(invokeId, response); }
    virtual HRESULT ScanEventsResponse(BSTR invokeId, BSTR response) = 0;
};

// The frame's container. Every interface is offered until the test takes it away; every call is
// recorded as "Method(argument,...)" and answers the HRESULT the test set for the method.
class RecordingFrame : public platform::ComObject<IFdtContainer, DtmEventsPart, ScanEventsPart, IDtmAuditTrailEvents,
                                                  IExplorerContainer, IFdtDialog> {
public:
    // Refusals are checked before the normal lookup, so they also hide interfaces that the object
    // does implement.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        // The earliest matching entry wins: refusing the same interface again with another HRESULT
        // changes nothing.
        for (const auto& [refused, answer] : refusals)
            if (IsEqualIID(iid, refused)) {
                // COM requires a null out pointer when a query fails, so callers never see a stale
                // value.
                if (object)
                    *object = nullptr;
                return answer;
            }
        return ComObject::QueryInterface(iid, object);
    }
    // Affects later queries only; an interface pointer obtained before stays usable. There is no
    // call to offer the interface again.
    void Refuse(REFIID iid, HRESULT answer = E_NOINTERFACE) { refusals.push_back({iid, answer}); }

    // IFdtContainer
    HRESULT SaveRequest(BSTR systemTag, VARIANT_BOOL* accepted) override
    {
        *accepted = acceptSave;
        // The flag and the HRESULT are set separately: with acceptSave at VARIANT_FALSE and no
        // entry in answers, the caller sees a successful call that was declined.
        return Add(L"SaveRequest", {systemTag});
    }
    HRESULT GetXMLSchemaPath(BSTR, BSTR* path) override
    {
        *path = SysAllocString(L"");
        // This call leaves no entry in calls and takes no result from answers.
        return S_OK;
    }
    HRESULT LockDataSet(BSTR systemTag, VARIANT_BOOL* locked) override
    {
        *locked = VARIANT_TRUE;
        return Add(L"LockDataSet", {systemTag});
    }
    HRESULT UnlockDataSet(BSTR systemTag, VARIANT_BOOL* unlocked) override
    {
        *unlocked = VARIANT_TRUE;
        return Add(L"UnlockDataSet", {systemTag});
    }
    // IDtmEvents
    HRESULT OnParameterChanged(BSTR a, BSTR b) override { return Add(L"OnParameterChanged", {a, b}); }
    HRESULT OnErrorMessage(BSTR a, BSTR b) override { return Add(L"OnErrorMessage", {a, b}); }
    HRESULT OnProgress(BSTR a, BSTR b, LONG percentage, VARIANT_BOOL show) override
    {
        // Numbers follow the texts, and a VARIANT_BOOL is recorded as its number: 50 percent with
        // VARIANT_TRUE ends in ",50,-1)", with VARIANT_FALSE in ",50,0)".
        return Add(L"OnProgress", {a, b}, {percentage, show});
    }
    HRESULT OnUploadFinished(BSTR a, VARIANT_BOOL success) override { return Add(L"OnUploadFinished", {a}, {success}); }
    HRESULT OnDownloadFinished(BSTR a, VARIANT_BOOL success) override
    {
        return Add(L"OnDownloadFinished", {a}, {success});
    }
    HRESULT OnApplicationClosed(BSTR a) override { return Add(L"OnApplicationClosed", {a}); }
    HRESULT OnFunctionChanged(BSTR a) override { return Add(L"OnFunctionChanged", {a}); }
    HRESULT OnChannelFunctionChanged(BSTR a, BSTR b) override { return Add(L"OnChannelFunctionChanged", {a, b}); }
    HRESULT OnPrint(BSTR a, BSTR b) override { return Add(L"OnPrint", {a, b}); }
    HRESULT OnNavigation(BSTR a, BSTR b) override { return Add(L"OnNavigation", {a, b}); }
    HRESULT OnOnlineStateChanged(BSTR a, VARIANT_BOOL online) override
    {
        return Add(L"OnOnlineStateChanged", {a}, {online});
    }
    HRESULT OnPreparedToRelease(BSTR a) override { return Add(L"OnPreparedToRelease", {a}); }
    HRESULT OnPreparedToReleaseCommunication(BSTR a) override { return Add(L"OnPreparedToReleaseCommunication", {a}); }
    HRESULT OnInvokedFunctionFinished(BSTR a, VARIANT_BOOL success) override
    {
        return Add(L"OnInvokedFunctionFinished", {a}, {success});
    }
    // Recorded with its interface name, so an entry in answers needs the full key
    // "IDtmEvents::OnScanResponse"; the bare method name has no effect.
    HRESULT EventsScanResponse(BSTR a, BSTR b) override { return Add(L"IDtmEvents::OnScanResponse", {a, b}); }
    // IDtmScanEvents
    HRESULT ScanEventsResponse(BSTR a, BSTR b) override { return Add(L"IDtmScanEvents::OnScanResponse", {a, b}); }
    // IDtmAuditTrailEvents
    HRESULT OnStartTransaction(BSTR a, VARIANT_BOOL* accepted) override
    {
        *accepted = acceptTransaction;
        // Start and end of a transaction share acceptTransaction. To accept one and decline the
        // other, a test must change the flag between the two calls.
        return Add(L"OnStartTransaction", {a});
    }
    HRESULT OnAuditTrailEvent(BSTR a, BSTR b) override { return Add(L"OnAuditTrailEvent", {a, b}); }
    HRESULT OnEndTransaction(BSTR a, VARIANT_BOOL* accepted) override
    {
        *accepted = acceptTransaction;
        return Add(L"OnEndTransaction", {a});
    }
    // IExplorerContainer
    HRESULT ExplorerRequest1(BSTR a, BSTR b) override { return Add(L"ExplorerRequest1", {a, b}); }
    HRESULT ExplorerRequest2(BSTR a, BSTR b) override { return Add(L"ExplorerRequest2", {a, b}); }
    HRESULT ExplorerRequest3(BSTR a, BSTR b) override { return Add(L"ExplorerRequest3", {a, b}); }
    HRESULT ExplorerRequest4(BSTR a, BSTR b) override { return Add(L"ExplorerRequest4", {a, b}); }
    // IFdtDialog
    HRESULT UserDialog(BSTR a, BSTR b, BSTR* answer) override
    {
        // The answer text is allocated even when hr is a failure, and the caller has to free it.
        const HRESULT hr = Add(L"UserDialog", {a, b});
        *answer = SysAllocString(dialogAnswer.c_str());
        return hr;
    }

    std::vector<std::wstring> calls;
    std::map<std::wstring, HRESULT> answers; // method name -> HRESULT (S_OK when absent)
    VARIANT_BOOL acceptSave = VARIANT_TRUE;
    VARIANT_BOOL acceptTransaction = VARIANT_TRUE;
    std::wstring dialogAnswer;

private:
    // Records the call first and looks up its result afterwards, so a call that is set to fail
    // still appears in calls.
    HRESULT Add(const std::wstring& method, std::initializer_list<BSTR> texts, std::initializer_list<LONG> numbers = {})
    {
        std::wstring call = method + L"(";
        // Shared by both loops, so a number gets a comma in front only if a text or another number
        // came before it.
        bool first = true;
        for (BSTR text : texts) {
            call += (first ? L"" : L",") + platform::ToWString(text);
            first = false;
        }
        for (LONG number : numbers) {
            call += (first ? L"" : L",") + std::to_wstring(number);
            first = false;
        }
        calls.push_back(call + L")");
        // The lookup uses the method name alone, so one entry applies to each call of that method
        // whatever its arguments.
        const auto answer = answers.find(method);
        return answer == answers.end() ? S_OK : answer->second;
    }

    // Holds copies of the interface identifiers in the order of the Refuse calls, which is also
    // the order of the search.
    std::vector<std::pair<IID, HRESULT>> refusals;
};

} // namespace Testing
