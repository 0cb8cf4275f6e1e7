// Fixtures of the function tests: a DTM status with a settable state, a UI manager with
// registered controls, and a notification sink that keeps the finished functions.
#pragma once

#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/base/UIManager.h"
#include "dtmframework/documents/Function.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace functions_test {

class StateStatus : public IDTMStatus {
public:
    DtmState GetState() override { return state; }
    void SetIsModifiedInDevice(bool) override {}
    void SetDataSetState(LONG) override {}

    // Configured counts as offline in the availability tests, so a function available only online
    // starts out disabled.
    DtmState state = DtmStateConfigured;
};

class ControlsManager : public CUIManager {
public:
    void NotifyControl(const _bstr_t&, LONG, const _bstr_t&) override {}
    void NotifyAll(LONG, const _bstr_t&) override {}
    bool IsControlRegistered(const _bstr_t& progId, LONG functionId) override
    {
        // Both halves must match; the same ProgID under another function id is not found.
        return registered.count({progId.wstr(), functionId}) > 0;
    }
    bool CreateFunctionCallXml(IFunction* function) override
    {
        // The request is recorded before the answer is given, so refused calls show up as well. A
        // null function is kept as -1 instead of being dereferenced.
        opened.push_back(function ? function->GetId() : -1);
        return frameAccepts;
    }

    std::set<std::pair<std::wstring, LONG>> registered;
    std::vector<LONG> opened;
    // Set to false to play a frame that refuses to open the control.
    bool frameAccepts = true;
};

struct Finished {
    std::wstring invokeId;
    bool success;
};

class FinishedSink : public IDTMNotification {
public:
    void SignalFunctionFinished(const _bstr_t& invokeId, bool success) override
    {
        // Entries stay in call order, which lets tests match each one to its invocation.
        finished.push_back({invokeId.wstr(), success});
    }
    void SignalError(const _bstr_t&) override {}
    void SignalProgress(const _bstr_t&, SHORT, bool) override {}

    std::vector<Finished> finished;
};

} // namespace functions_test
