// The DTM's base services as a test sets them up: language texts from a table, a DTMInfo text and
// registration answers, each call recorded.
#pragma once

#include "platform/com/ComObject.h"
#include "platform/fdt/SatelliteInterfaces.h"

#include <map>
#include <string>
#include <vector>

namespace shelltest {

// Answers come from the public fields, which a test may change between calls. Language lookups are
// logged in languageKeys and the other methods in calls, so the order between the two lists is not
// kept. Strings handed out are fresh BSTRs that the caller must free.
class FakeDtmServices : public platform::ComObject<IDTMBaseServices> {
public:
    std::map<std::wstring, std::wstring> texts;
    // A failure code here makes every lookup fail, whatever the table holds.
    HRESULT languageResult = S_OK;
    // What the DTM puts before a key it has no text for; the DTM core makes it empty once the frame
    // has set the language.
    std::wstring missingPrefix = L"##";
    std::wstring dtmInfo;
    HRESULT dtmInfoResult = S_OK;
    VARIANT_BOOL registrationAnswer = VARIANT_TRUE;
    HRESULT registrationResult = S_OK;
    std::vector<std::wstring> calls;
    std::vector<std::wstring> languageKeys;

    HRESULT CloseRequest(BSTR) override { return Record(L"CloseRequest", S_OK); }
    HRESULT GetLanguageText(BSTR key, BSTR* text) override
    {
        // A null BSTR stands for an empty string, so it is looked up as an empty key.
        const std::wstring k = key ? key : L"";
        // Noted before the failure check, so failed lookups are listed too.
        languageKeys.push_back(k);
        if (FAILED(languageResult))
            return languageResult;
        // With the default prefix, a key "Open" missing from the table gives "##Open"; with an
        // empty prefix it gives "Open".
        const auto found = texts.find(k);
        *text = SysAllocString((found == texts.end() ? missingPrefix + k : found->second).c_str());
        return S_OK;
    }
    HRESULT LockDataSet(VARIANT_BOOL*) override { return Record(L"LockDataSet", E_NOTIMPL); }
    HRESULT UnlockDataSet(VARIANT_BOOL*) override { return Record(L"UnlockDataSet", E_NOTIMPL); }
    HRESULT GetVersionInfo(BSTR*) override { return Record(L"GetVersionInfo", E_NOTIMPL); }
    HRESULT GetDTMInfo(BSTR* info) override
    {
        // The call is logged even when it then fails, and on failure the output is left untouched.
        Record(L"GetDTMInfo", S_OK);
        if (FAILED(dtmInfoResult))
            return dtmInfoResult;
        *info = SysAllocString(dtmInfo.c_str());
        return S_OK;
    }
    HRESULT GetItem(BSTR, VARIANT*) override { return Record(L"GetItem", E_NOTIMPL); }
    HRESULT SetItem(BSTR, VARIANT, VARIANT_BOOL*) override { return Record(L"SetItem", E_NOTIMPL); }
    HRESULT RegisterActiveXControl(BSTR progId, BSTR invokeId, IDtmActiveXControl* control, VARIANT_BOOL lock,
                                   VARIANT_BOOL* result) override
    {
        // The entry joins the arguments with spaces, for example "RegisterActiveXControl Prog.Id 7
        // control lock". A missing lock adds nothing, while a null control is written as "null".
        Record(std::wstring(L"RegisterActiveXControl ") + (progId ? progId : L"") + L" " + (invokeId ? invokeId : L"") +
                   (control ? L" control" : L" null") + (lock == VARIANT_TRUE ? L" lock" : L""),
               S_OK);
        // A failed call leaves result unset; a refusal is S_OK with registrationAnswer set to
        // VARIANT_FALSE.
        if (FAILED(registrationResult))
            return registrationResult;
        *result = registrationAnswer;
        return S_OK;
    }
    HRESULT UnregisterActiveXControl(BSTR invokeId, VARIANT_BOOL registered, VARIANT_BOOL* result) override
    {
        // Only VARIANT_TRUE, which is -1, is logged as "true"; a plain 1 would show as "false".
        Record(std::wstring(L"UnregisterActiveXControl ") + (invokeId ? invokeId : L"") +
                   (registered == VARIANT_TRUE ? L" true" : L" false"),
               S_OK);
        *result = VARIANT_TRUE;
        return S_OK;
    }

private:
    // Passes the result through so that an override can log and answer in one statement.
    HRESULT Record(const std::wstring& call, HRESULT result)
    {
        calls.push_back(call);
        return result;
    }
};

} // namespace shelltest
