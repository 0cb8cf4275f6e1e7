// What the edit model's tests put around it: a DTM that records every call of its satellite
// interfaces and answers as the test says, the status and navigation areas, views whose control
// list and state the test sets, stand-ins of the built-in views, dialogs and import and export that
// record their calls, and controls that fire the events of the controls through the controller.
#pragma once

#include "dtmcore/DTMCoreInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/com/Variant.h"
#include "platform/controls/ButtonControl.h"
#include "platform/fdt/DtmInterfaces.h"
#include "platform/fdt/SatelliteInterfaces.h"
#include "uiframework/editmodel/BuiltInViews.h"
#include "uiframework/shell/NavigationArea.h"
#include "uiframework/shell/PopupHandler.h"
#include "uiframework/shell/StatusArea.h"
#include "uiframework/shell/TreeItemInfo.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/WindowVisibility.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace edittest {

using Calls = std::vector<std::wstring>;

// A null BSTR, which COM treats as an empty string, gives an empty string here. The length comes
// from SysStringLen, so text with embedded null characters is taken whole.
inline std::wstring W(BSTR text)
{
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

// Allocates a new BSTR that the receiver has to free. Empty text gives a BSTR of length zero and
// not a null pointer, so a caller that needs null has to pass nullptr itself, as
// SetEngineeringValue does.
inline BSTR Copy(const std::wstring& text)
{
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// One object for the DTM and its satellite interfaces, as the DTM of this device offers them.
class FakeEditDtm : public platform::ComObject<IDtm, IDTMBaseServices, IZelkParameterAccess, IZelkUserInteraction,
                                               IZelkMethodInteraction> {
public:
    // What the DTM offers.
    bool offersServices = true;
    bool offersAccess = true;
    bool offersUserInteraction = true;
    bool offersMethods = true;
    // A failure other than E_NOINTERFACE for the parameter access.
    HRESULT accessQueryResult = S_OK;
    // Answers.
    std::wstring dtmInfo =
        L"<DTMInfo name='PELTO' deviceDescription='Pressure transmitter' state='Offline' userLevel='maintenance'/>";
    // Answered for any progId and kind. Until a test sets it, GetLayoutDescription succeeds with
    // an empty text.
    std::wstring layout;
    // Keyed by view id; a view without an entry gets an empty text and S_OK.
    std::map<LONG, std::wstring> menuLayouts;
    // The answer for each view that has no entry in viewDataById.
    std::wstring viewData = L"<ViewData/>";
    std::map<LONG, std::wstring> viewDataById;
    // Keyed by parameter id. An id without an entry is answered with a bare ControlData element
    // that carries the id as its tag, so a test needs entries just for the parameters whose
    // content matters.
    std::map<LONG, std::wstring> descriptions;
    // The control kind answered with a description (0, numeric, when not set).
    std::map<LONG, LONG> kinds;
    // When not empty, SetEngineeringValue hands this out as its error text while still returning
    // S_OK. A failing HRESULT is a separate case, set through failures.
    std::wstring refusal;
    // What RequestApplyData reports as posted. VARIANT_FALSE gives a call that succeeds although
    // the data were not queued, which differs from a failing HRESULT.
    VARIANT_BOOL queued = VARIANT_TRUE;
    // Keyed by the operation number of ManageEditSession; an operation without an entry is
    // answered with VARIANT_FALSE.
    std::map<LONG, VARIANT_BOOL> sessionAnswers;
    LONG askAnswer = 7;
    VARIANT_BOOL methodPosted = VARIANT_TRUE;
    // Zero means that GetItem gives no number for CyclicTimeInterval and leaves the caller's
    // variant as it was.
    ULONG cyclicInterval = 0;
    // Reads of these ids return E_FAIL before anything is recorded, so they leave no trace in
    // calls. To see a failing read in the record, use failures instead.
    std::set<LONG> failingReads;
    // Text items that GetItem answers.
    std::map<std::wstring, std::wstring> items;
    // The parameters that ParameterExists knows.
    std::set<LONG> existingParameters;
    // The method pages answered, in order.
    std::vector<std::wstring> responses;
    // A call by name that fails with the result.
    std::map<std::wstring, HRESULT> failures;

    // One string per recorded call, in call order: the method's name, then the recorded arguments
    // separated by blanks. Calls that fail through failures are here too.
    Calls calls;
    // The calls whose record starts with the prefix.
    Calls CallsOf(const std::wstring& prefix) const
    {
        // The match is on text alone, so the prefix "GetViewData" also finds the
        // GetViewDataForControls calls. A trailing blank, as in "GetViewData ", keeps them apart.
        Calls found;
        for (const std::wstring& c : calls)
            if (c.rfind(prefix, 0) == 0)
                found.push_back(c);
        return found;
    }

    // The switches are read on each query, so a test may change them between two queries. An
    // interface pointer handed out earlier keeps working.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // This comes before the test of accessQueryResult, so with offersAccess off the answer is
        // E_NOINTERFACE whatever that result holds.
        if ((IsEqualIID(iid, IID_IDTMBaseServices) && !offersServices) ||
            (IsEqualIID(iid, IID_IZelkParameterAccess) && !offersAccess) ||
            (IsEqualIID(iid, IID_IZelkUserInteraction) && !offersUserInteraction) ||
            (IsEqualIID(iid, IID_IZelkMethodInteraction) && !offersMethods))
            return E_NOINTERFACE;
        // Success codes in accessQueryResult have no effect; a failure replaces the normal answer
        // for this one interface.
        if (IsEqualIID(iid, IID_IZelkParameterAccess) && FAILED(accessQueryResult))
            return accessQueryResult;
        return ComObject::QueryInterface(iid, object);
    }

    // IDtm
    HRESULT Environment(BSTR, IFdtContainer*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    // The IDtm methods answer E_NOTIMPL and record nothing, so a test cannot tell from calls
    // whether one of them was used.
    HRESULT InitNew(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT Config(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT SetCommunication(IFdtCommunication*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT PrepareToRelease(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT PrepareToReleaseCommunication(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT ReleaseCommunication(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT PrepareToDelete(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT SetLanguage(LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT GetFunctions(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT InvokeFunctionRequest(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT PrivateDialogEnabled(VARIANT_BOOL, VARIANT_BOOL*) override { return E_NOTIMPL; }

    // IDTMBaseServices
    HRESULT CloseRequest(BSTR invokeId) override { return Record(L"CloseRequest", L"CloseRequest " + W(invokeId)); }
    // The key comes back in brackets, so "Title" gives "[Title]". A test can thus see in a shown
    // text which key was looked up, without a text table. The lookup itself is not recorded.
    HRESULT GetLanguageText(BSTR key, BSTR* text) override
    {
        *text = Copy(L"[" + W(key) + L"]");
        return S_OK;
    }
    HRESULT LockDataSet(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT UnlockDataSet(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT GetVersionInfo(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetDTMInfo(BSTR* info) override
    {
        // Recording comes first and decides the result; the output is written just on success. The
        // other recorded methods with an output follow the same pattern, so after a failure the
        // caller's variable still holds what it held before.
        const HRESULT hr = Record(L"GetDTMInfo", L"GetDTMInfo");
        if (SUCCEEDED(hr))
            *info = Copy(dtmInfo);
        return hr;
    }
    // Answers from cyclicInterval or from items. A name known to neither still succeeds and leaves
    // the variant untouched, so the caller sees whatever it initialised the variant with.
    HRESULT GetItem(BSTR name, VARIANT* value) override
    {
        const HRESULT hr = Record(L"GetItem", L"GetItem " + W(name));
        if (SUCCEEDED(hr) && W(name) == L"CyclicTimeInterval" && cyclicInterval) {
            value->vt = VT_UI4;
            value->ulVal = cyclicInterval;
        }
        // Looked up after the cyclic interval, so an items entry named CyclicTimeInterval replaces
        // the number with its text.
        const auto found = items.find(W(name));
        if (SUCCEEDED(hr) && found != items.end()) {
            value->vt = VT_BSTR;
            value->bstrVal = Copy(found->second);
        }
        return hr;
    }
    HRESULT SetItem(BSTR name, VARIANT value, VARIANT_BOOL* done) override
    {
        // The variant's type is part of the record, so a test also checks how the value was
        // passed. A VT_INT of 5 for the name X is recorded as "SetItem X vt 22 5" and a VT_BSTR of
        // abc as "SetItem X vt 8 'abc'". Other types show their number without a value.
        std::wstring shown = L"vt " + std::to_wstring(value.vt);
        if (value.vt == VT_INT)
            shown += L" " + std::to_wstring(value.intVal);
        else if (value.vt == VT_BSTR)
            shown += L" '" + W(value.bstrVal) + L"'";
        const HRESULT hr = Record(L"SetItem", L"SetItem " + W(name) + L" " + shown);
        // A null done pointer is accepted here, unlike the outputs of most methods of this class.
        if (SUCCEEDED(hr) && done)
            *done = VARIANT_TRUE;
        return hr;
    }
    // Accepts each registration without recording it or keeping the control's pointer, so the fake
    // holds no reference that would extend the control's life.
    HRESULT RegisterActiveXControl(BSTR, BSTR, IDtmActiveXControl*, VARIANT_BOOL, VARIANT_BOOL* result) override
    {
        *result = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT UnregisterActiveXControl(BSTR, VARIANT_BOOL, VARIANT_BOOL* result) override
    {
        *result = VARIANT_TRUE;
        return S_OK;
    }

    // IZelkParameterAccess
    HRESULT GetLayoutDescription(BSTR progId, LONG uiKind, BSTR* text) override
    {
        const HRESULT hr =
            Record(L"GetLayoutDescription", L"GetLayoutDescription " + W(progId) + L" " + std::to_wstring(uiKind));
        if (SUCCEEDED(hr))
            *text = Copy(layout);
        return hr;
    }
    HRESULT GetViewData(BSTR, LONG uiKind, LONG viewId, BSTR* data) override
    {
        // The first BSTR argument is not recorded. Kind 1 and view 20 give "GetViewData 1 20".
        const HRESULT hr =
            Record(L"GetViewData", L"GetViewData " + std::to_wstring(uiKind) + L" " + std::to_wstring(viewId));
        if (SUCCEEDED(hr)) {
            // A document set for this view wins over the common one.
            const auto found = viewDataById.find(viewId);
            *data = Copy(found == viewDataById.end() ? viewData : found->second);
        }
        return hr;
    }
    HRESULT GetViewDataForControls(LONG uiKind, LONG viewId, BSTR controls, BSTR* data) override
    {
        // The list of controls is recorded but does not filter the answer: the caller gets the
        // same whole document as from GetViewData. A test that needs a partial answer has to set
        // it in viewDataById.
        const HRESULT hr = Record(L"GetViewDataForControls", L"GetViewDataForControls " + std::to_wstring(uiKind) +
                                                                 L" " + std::to_wstring(viewId) + L" " + W(controls));
        if (SUCCEEDED(hr)) {
            const auto found = viewDataById.find(viewId);
            *data = Copy(found == viewDataById.end() ? viewData : found->second);
        }
        return hr;
    }
    HRESULT GetParameterDescription(LONG uiKind, LONG viewId, LONG id, LONG* kind, BSTR* data) override
    {
        const HRESULT hr =
            Record(L"GetParameterDescription", L"GetParameterDescription " + std::to_wstring(uiKind) + L" " +
                                                   std::to_wstring(viewId) + L" " + std::to_wstring(id));
        if (SUCCEEDED(hr)) {
            // Kind and text are looked up independently, so a test can set either alone. With no
            // entries, id 511 gives kind 0 and <ControlData tag='511'/>.
            const auto kindFound = kinds.find(id);
            *kind = kindFound == kinds.end() ? 0 : kindFound->second;
            const auto found = descriptions.find(id);
            *data = Copy(found == descriptions.end() ? L"<ControlData tag='" + std::to_wstring(id) + L"'/>"
                                                     : found->second);
        }
        return hr;
    }
    HRESULT SetEngineeringValue(LONG uiKind, LONG id, BSTR value, BSTR* error) override
    {
        const HRESULT hr = Record(L"SetEngineeringValue", L"SetEngineeringValue " + std::to_wstring(uiKind) + L" " +
                                                              std::to_wstring(id) + L" " + W(value));
        // A null error text stands for an accepted value. Copying an empty refusal would hand out
        // a non-null BSTR instead, which a caller that tests the pointer would take for a refusal.
        if (SUCCEEDED(hr))
            *error = refusal.empty() ? nullptr : Copy(refusal);
        return hr;
    }
    // Kind 1, requester R and id 511 with front set are recorded as "RequestParameterRead 1 R 511
    // front". The flag is compared with VARIANT_TRUE, which is -1, so a plain 1 would be recorded
    // as back.
    HRESULT RequestParameterRead(LONG uiKind, BSTR requester, LONG id, VARIANT_BOOL front,
                                 VARIANT_BOOL* posted) override
    {
        // A read of an id in failingReads fails, the others as the failures say.
        const HRESULT hr = failingReads.count(id)
                               ? E_FAIL
                               : Record(L"RequestParameterRead", L"RequestParameterRead " + std::to_wstring(uiKind) +
                                                                     L" " + W(requester) + L" " + std::to_wstring(id) +
                                                                     (front == VARIANT_TRUE ? L" front" : L" back"));
        if (SUCCEEDED(hr))
            *posted = VARIANT_TRUE;
        return hr;
    }
    HRESULT RequestApplyData(LONG uiKind, BSTR requester, LONG id, BSTR value, VARIANT_BOOL front,
                             VARIANT_BOOL* posted) override
    {
        // The value stands between the id and the queue end in the record and is written without
        // quotes, so an empty value shows as two blanks in a row.
        const HRESULT hr = Record(L"RequestApplyData", L"RequestApplyData " + std::to_wstring(uiKind) + L" " +
                                                           W(requester) + L" " + std::to_wstring(id) + L" " + W(value) +
                                                           (front == VARIANT_TRUE ? L" front" : L" back"));
        if (SUCCEEDED(hr))
            *posted = queued;
        return hr;
    }
    HRESULT CancelParameterReads(BSTR requester, VARIANT_BOOL all, VARIANT_BOOL* done) override
    {
        // The last word shows the flag: "all" for VARIANT_TRUE, "own" otherwise.
        const HRESULT hr = Record(L"CancelParameterReads",
                                  L"CancelParameterReads " + W(requester) + (all == VARIANT_TRUE ? L" all" : L" own"));
        if (SUCCEEDED(hr))
            *done = VARIANT_TRUE;
        return hr;
    }
    HRESULT CancelApplyData(BSTR, VARIANT_BOOL, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT ManageEditSession(LONG uiKind, LONG op, BSTR text, VARIANT_BOOL* result) override
    {
        // The operation is part of the name, so failures can make one operation fail and let the
        // others pass: the key "ManageEditSession 3" hits operation 3, while the key
        // "ManageEditSession" alone matches nothing. In the record the operation therefore stands
        // before the kind, the reverse of the parameter order.
        const std::wstring name = L"ManageEditSession " + std::to_wstring(op);
        const HRESULT hr = Record(name, name + L" " + std::to_wstring(uiKind) + L" " + W(text));
        if (SUCCEEDED(hr)) {
            const auto found = sessionAnswers.find(op);
            *result = found == sessionAnswers.end() ? VARIANT_FALSE : found->second;
        }
        return hr;
    }
    HRESULT GetDataSourceOfFunction(BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT GetMenuLayoutDescription(BSTR progId, LONG uiKind, LONG viewId, BSTR* text) override
    {
        // View 20 is recorded after the progId and the kind, so the menu request of one view can
        // be told from that of another.
        const HRESULT hr =
            Record(L"GetMenuLayoutDescription", L"GetMenuLayoutDescription " + W(progId) + L" " +
                                                    std::to_wstring(uiKind) + L" " + std::to_wstring(viewId));
        if (SUCCEEDED(hr)) {
            const auto found = menuLayouts.find(viewId);
            *text = Copy(found == menuLayouts.end() ? std::wstring() : found->second);
        }
        return hr;
    }
    HRESULT ParameterExists(LONG uiKind, LONG id, VARIANT_BOOL* exists) override
    {
        const HRESULT hr =
            Record(L"ParameterExists", L"ParameterExists " + std::to_wstring(uiKind) + L" " + std::to_wstring(id));
        // Ids are unknown until the test puts them into existingParameters; the kind has no
        // influence on the answer.
        if (SUCCEEDED(hr))
            *exists = existingParameters.count(id) ? VARIANT_TRUE : VARIANT_FALSE;
        return hr;
    }

    // IZelkUserInteraction
    HRESULT ShowMessage(LONG type, BSTR title, BSTR text) override
    {
        // Title and text are separated by a single blank, so the record does not show where one
        // ends and the other begins.
        return Record(L"ShowMessage", L"ShowMessage " + std::to_wstring(type) + L" " + W(title) + L" " + W(text));
    }
    HRESULT AskUser(LONG type, BSTR title, BSTR text, LONG buttons, LONG defaultButton, LONG* answer) override
    {
        const HRESULT hr =
            Record(L"AskUser", L"AskUser " + std::to_wstring(type) + L" " + W(title) + L" " + W(text) + L" " +
                                   std::to_wstring(buttons) + L" " + std::to_wstring(defaultButton));
        // The same answer is given whatever buttons were offered; the offered and the default
        // buttons are in the record for the test to check.
        if (SUCCEEDED(hr))
            *answer = askAnswer;
        return hr;
    }

    // IZelkMethodInteraction
    HRESULT ExecuteMethod(BSTR control, BSTR name, VARIANT_BOOL* posted) override
    {
        const HRESULT hr = Record(L"ExecuteMethod", L"ExecuteMethod " + W(control) + L" " + W(name));
        // S_OK with VARIANT_FALSE in methodPosted gives a method call that was made but not taken
        // on.
        if (SUCCEEDED(hr))
            *posted = methodPosted;
        return hr;
    }
    HRESULT AbortMethod(LONG, VARIANT_BOOL* aborted) override
    {
        // The LONG argument is left out of the record.
        const HRESULT hr = Record(L"AbortMethod", L"AbortMethod");
        if (SUCCEEDED(hr))
            *aborted = VARIANT_TRUE;
        return hr;
    }
    HRESULT SetMethodResponse(BSTR response, VARIANT_BOOL* accepted) override
    {
        const HRESULT hr = Record(L"SetMethodResponse", L"SetMethodResponse");
        if (SUCCEEDED(hr)) {
            // The response itself goes here and not into calls, and is kept just when the call
            // succeeds. With a failure set, calls shows the attempt and responses stays unchanged.
            responses.push_back(W(response));
            *accepted = VARIANT_TRUE;
        }
        return hr;
    }

protected:
    // IDispatch is a base of IDTMBaseServices, and the cast through that interface picks one
    // definite IDispatch subobject; a direct cast from this class would be ambiguous as soon as a
    // second interface inherited it. For other ids the answer is nullptr.
    void* FindBaseInterface(REFIID iid) override
    {
        return IsEqualIID(iid, IID_IDispatch) ? static_cast<IDispatch*>(static_cast<IDTMBaseServices*>(this)) : nullptr;
    }

private:
    // The name is the key into failures, the call is the text for the log. They differ because the
    // text carries arguments while a failure is set for a method as a whole.
    HRESULT Record(const std::wstring& name, const std::wstring& call)
    {
        // Pushed before the failure is looked up, so a failing call is logged as well.
        calls.push_back(call);
        const auto found = failures.find(name);
        return found == failures.end() ? S_OK : found->second;
    }
};

// The status bar as the edit model sets it.
class FakeStatusArea : public IStatusArea, public IInternalUpdateUI, public IWindowVisibility {
public:
    // Holds the setters that log their call. The progress methods do not log; their last values
    // are in the fields below.
    Calls calls;
    // -1 means that no status was set yet, as for the other numbers starting at -1.
    int deviceStatus = -1;
    bool clickable = false;
    int valueStatus = -1;
    std::wstring message;
    // Starts as true so that a test can see ShowProgress(false) take effect.
    bool progressShown = true;
    int progressLow = -1;
    int progressHigh = -1;
    int progressPosition = -1;

    // Keeps the last text and also logs it, so a test can check the final state or the whole
    // sequence.
    void SetMessageText(const _bstr_t& text) override
    {
        message = text.wstr();
        calls.push_back(L"SetMessageText " + message);
    }
    void SetOnlineState(int) override {}
    void SetDataSetState(int) override {}
    // Has no field of its own; the source can be checked through calls alone.
    void SetDataSource(int source) override { calls.push_back(L"SetDataSource " + std::to_wstring(source)); }
    void SetDeviceStatus(int status) override
    {
        deviceStatus = status;
        calls.push_back(L"SetDeviceStatus " + std::to_wstring(status));
    }
    void SetDeviceStatusClickable(bool c) override
    {
        clickable = c;
        calls.push_back(std::wstring(L"SetDeviceStatusClickable ") + (c ? L"true" : L"false"));
    }
    void SetCommunicating(bool) override {}
    void Reserved() override {}
    void SetDirectMode(bool on) override
    {
        calls.push_back(std::wstring(L"SetDirectMode ") + (on ? L"true" : L"false"));
    }
    void SetValueStatus(int status) override
    {
        valueStatus = status;
        calls.push_back(L"SetValueStatus " + std::to_wstring(status));
    }
    void SetUserLevel(int) override {}
    void ShowProgress(bool show) override { progressShown = show; }
    void HideDataSetState() override {}
    // The range is kept as given, without moving the position into it.
    void SetProgressRange(short low, short high) override
    {
        progressLow = low;
        progressHigh = high;
    }
    // Returns the position it replaces, as a Win32 progress bar does for PBM_SETPOS. The first
    // call returns -1.
    int SetProgressPos(int position) override
    {
        const int previous = progressPosition;
        progressPosition = position;
        return previous;
    }
    int OffsetProgressPos(int) override { return 0; }
    int SetProgressStep(int) override { return 0; }
    void UpdateUI(long, const _bstr_t&) override {}
    void SetVisible(bool) override {}
    bool IsVisible() override { return true; }
};

// The navigation tree as a list of entries that the layout parser fills.
class FakeNavigationArea : public INavigationArea {
public:
    Calls calls;
    // The entries are held by pointer because AddEntry hands out raw TreeItemInfo pointers: the
    // vector may reallocate as it grows, but the objects stay where they are. Those pointers end
    // with DeleteAll.
    std::vector<std::unique_ptr<TreeItemInfo>> entries;

    void ExpandAll() override { calls.push_back(L"ExpandAll"); }
    void CollapseAll() override {}
    void SetMode(int) override {}
    void OnViewStateChanged(int viewId) override { calls.push_back(L"OnViewStateChanged " + std::to_wstring(viewId)); }
    void DeleteAll() override { entries.clear(); }
    bool DeleteItem(HTREEITEM) override { return false; }
    // The text and both tree handles are ignored, so the tree becomes a flat list in order of
    // adding. View id and handle are set here; the caller fills in the rest through the returned
    // pointer, including the tag that FindByTag compares.
    TreeItemInfo* AddEntry(int viewId, const _bstr_t&, HTREEITEM, HTREEITEM) override
    {
        auto info = std::make_unique<TreeItemInfo>();
        info->viewId = viewId;
        // The handle is the entry's position counted from one: the first gets 1, the third 3.
        // Counting from zero would give the first entry a null handle, which FindByViewId uses for
        // not found. These are no real tree items and must not go to a tree control.
        info->item = reinterpret_cast<HTREEITEM>(static_cast<std::uintptr_t>(entries.size() + 1));
        entries.push_back(std::move(info));
        return entries.back().get();
    }
    void DeleteChildren(HTREEITEM) override {}
    TreeItemInfo* FindByTag(const _bstr_t& tag) override
    {
        for (const auto& e : entries)
            if (e->tag == tag)
                return e.get();
        return nullptr;
    }
    // With several entries for one view id, the first one added is returned.
    HTREEITEM FindByViewId(int viewId) override
    {
        for (const auto& e : entries)
            if (e->viewId == viewId)
                return e->item;
        return nullptr;
    }
    TreeItemInfo* GetItemData(HTREEITEM item) override
    {
        for (const auto& e : entries)
            if (e->item == item)
                return e.get();
        return nullptr;
    }
    bool SelectView(int viewId) override
    {
        // Logged before the lookup, so an attempt to select a view without an entry is visible
        // too, while the result is false.
        calls.push_back(L"SelectView " + std::to_wstring(viewId));
        return FindByViewId(viewId) != nullptr;
    }
    int GetMaxRootState() override { return 0; }
    void UpdateFromXml(const _bstr_t&) override {}
    void ResetStateIcons() override {}
    void SetStateIcon(int, int) override {}
    // Takes ownership: the handler is deleted with this object or when another one replaces it, so
    // the caller must not delete it.
    void SetPopupHandler(CPopupHandler* handler) override { popupHandler.reset(handler); }
    std::unique_ptr<CPopupHandler> popupHandler;
    void Enable(bool enable) override { calls.push_back(std::wstring(L"Enable ") + (enable ? L"true" : L"false")); }
    void EnsureVisible() override { calls.push_back(L"EnsureVisible"); }
};

// A view whose window, control list, state and scroll position the test sets; it records its calls
// into a log that outlives it.
class TestView : public virtual IApplicationView {
public:
    // The log is kept by reference and has to outlive the view, because the destructor still
    // writes to it.
    TestView(Calls& log, std::wstring name, HWND window, bool layoutView = true)
        : m_log(log), m_name(std::move(name)), m_window(window), m_layoutView(layoutView)
    {
    }
    // Lets a test see when the view was deleted and what was logged before and after.
    ~TestView() override { m_log.push_back(m_name + L":deleted"); }
    // Answers 0 whatever id the view is registered under, so a test has to keep the registered id
    // itself.
    int GetViewId() override { return 0; }
    HWND GetHwnd() override { return m_window; }
    bool IsActive() override { return m_active; }
    void Activate() override { m_active = true; }
    void Deactivate() override { m_active = false; }
    void UpdateControlData(const _bstr_t& xml) override
    {
        m_log.push_back(m_name + L":UpdateControlData " + xml.wstr());
    }
    // With readsDocuments, loaded view data are logged and kept as they come.
    void UpdateControlDataFrom(IXMLDOMDocument2* viewData) override
    {
        // Without the switch, the call goes to the base class's own implementation, so that path
        // is exercised as well.
        if (!readsDocuments) {
            IApplicationView::UpdateControlDataFrom(viewData);
            return;
        }
        BSTR xml = nullptr;
        viewData->get_xml(&xml);
        // The false makes _bstr_t take over the BSTR from get_xml without copying it, and it is
        // freed at the end of this statement.
        m_log.push_back(m_name + L":UpdateControlDataFrom " + _bstr_t(xml, false).wstr());
        // Keeps a reference to the document itself and not to its text, so a test can compare
        // documents by identity.
        lastViewData = viewData;
    }
    // An unset shownTags shows every tag, while a set that is empty shows none.
    bool ShowsTag(const _bstr_t& tag) override { return !shownTags || shownTags->count(tag.wstr()) != 0; }
    void SetController(IUIController*) override {}
    bool GetScrollOffset(POINT& offset) override
    {
        offset = scroll;
        return true;
    }
    // Changes the value that GetScrollOffset returns and logs it, so x 3 and y 40 give
    // "SetScrollOffset 3,40" after the view's name.
    void SetScrollOffset(POINT offset) override
    {
        scroll = offset;
        m_log.push_back(m_name + L":SetScrollOffset " + std::to_wstring(offset.x) + L"," + std::to_wstring(offset.y));
    }
    void AddToolTip(HWND, const _bstr_t&) override {}
    void RemoveToolTip(HWND) override {}
    void UpdateViewState(int) override {}
    int GetViewState() override { return state; }
    void UpdateUI(int, const _bstr_t&) override {}
    _bstr_t GetControlList() override { return _bstr_t(controlList.c_str()); }
    void RefreshEnableStates() override { m_log.push_back(m_name + L":RefreshEnableStates"); }
    void Close() override {}
    void Relayout() override {}
    ViewSummarizedInfo GetSummarizedInfo() override { return ViewSummarizedInfo(); }
    SIZE GetPreferredSize() override { return SIZE{0, 0}; }
    bool IsLayoutView() override { return m_layoutView; }

    std::wstring controlList = L"<ListOfControls/>";
    // The tags of its controls; every tag when unset.
    std::optional<std::set<std::wstring>> shownTags;
    bool readsDocuments = false;
    CComPtr<IXMLDOMDocument2> lastViewData;
    int state = 0;
    POINT scroll{0, 0};

protected:
    Calls& m_log;
    std::wstring m_name;
    HWND m_window;

private:
    bool m_layoutView;
    bool m_active = false;
};

// The stand-ins of the built-in objects: each records its calls into the factory's log.
class StandInView : public TestView,
                    public virtual IPVChartView,
                    public virtual ILinTableView,
                    public virtual IDashboardView {
public:
    // Starts without a window and as a view that is no layout view; the window comes with
    // CreateViewWindow.
    StandInView(Calls& log, std::wstring name, bool windowFails)
        : TestView(log, std::move(name), nullptr, false), m_windowFails(windowFails)
    {
    }
    ~StandInView() override
    {
        // The window is a child and goes away with its parent, so it may already be gone here;
        // IsWindow avoids destroying it a second time. This body runs before the base destructor,
        // so ":deleted" is logged after the window is gone.
        if (m_window && IsWindow(m_window))
            DestroyWindow(m_window);
    }
    bool CreateViewWindow(HWND parent) override
    {
        m_log.push_back(m_name + L":CreateViewWindow");
        // The attempt is already logged at this point, and m_window stays null.
        if (m_windowFails)
            return false;
        // A real but hidden child window, as WS_VISIBLE is not set, so code that moves or shows
        // the view works on a valid handle. It fails when the parent is null, because a WS_CHILD
        // window needs one.
        m_window = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
        return m_window != nullptr;
    }
    HWND GetHwnd() override { return m_window; }
    void StartUpdateTimer() override { m_log.push_back(m_name + L":StartUpdateTimer"); }
    void RefreshParameters() override { m_log.push_back(m_name + L":RefreshParameters"); }
    void ApplyTexts() override { m_log.push_back(m_name + L":ApplyTexts"); }
    void OnTableDataLoaded() override { m_log.push_back(m_name + L":OnTableDataLoaded"); }
    void OnTableDataStored() override { m_log.push_back(m_name + L":OnTableDataStored"); }
    void OnParameterValue(const _bstr_t& id, const _bstr_t& value) override
    {
        m_log.push_back(m_name + L":OnParameterValue " + id.wstr() + L" " + value.wstr());
    }
    // An unset takenIds takes every id, an empty set none.
    bool TakesParameterValue(ULONG id) const override { return !takenIds || takenIds->count(id) != 0; }
    // The ids whose values the table takes; every one when unset.
    std::optional<std::set<ULONG>> takenIds;

private:
    bool m_windowFails;
};

// Serves as a dialog that records its life: creation of the window, controller and texts being set
// or taken away, and deletion. The log belongs to the factory and has to outlive it.
class StandInDialog : public IBuiltInDialog {
public:
    StandInDialog(Calls& log, std::wstring name, bool windowFails)
        : m_log(log), m_name(std::move(name)), m_windowFails(windowFails)
    {
    }
    ~StandInDialog() override { m_log.push_back(m_name + L":deleted"); }
    void UpdateUI(long, const _bstr_t&) override {}
    HWND GetHwnd() override { return m_window; }
    bool IsActive() override { return false; }
    void Activate() override {}
    void Deactivate() override {}
    void AttachToHost(IApplicationView*) override {}
    void SetParentWindow(HWND) override {}
    bool PreventsTabChange() override { return false; }
    void SetController(IUIController* controller) override
    {
        // A null controller gets its own entry, so a test can check that the dialog was detached
        // and at what point relative to ":deleted".
        m_log.push_back(m_name + (controller ? L":SetController" : L":SetController null"));
    }
    void SetTextResource(ITextResource* texts) override
    {
        m_log.push_back(m_name + (texts ? L":SetTextResource" : L":SetTextResource null"));
    }
    bool CreateDialogWindow(HWND parent) override
    {
        m_log.push_back(m_name + L":CreateDialogWindow");
        if (m_windowFails)
            return false;
        m_window = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
        return m_window != nullptr;
    }

private:
    Calls& m_log;
    std::wstring m_name;
    bool m_windowFails;
    HWND m_window = nullptr;
};

// The device clock's stand-in: check box 803 in its window, and the dates the test sets.
class StandInDateTimeDialog : public ISystemDateTimeDialog {
public:
    // The name in the log is fixed, so unlike the other dialog this one takes none.
    StandInDateTimeDialog(Calls& log, bool windowFails) : m_log(log), m_windowFails(windowFails) {}
    ~StandInDateTimeDialog() override
    {
        m_log.push_back(L"SystemDateTime:deleted");
        if (m_window && IsWindow(m_window))
            DestroyWindow(m_window);
    }
    void UpdateUI(long, const _bstr_t&) override {}
    HWND GetHwnd() override { return m_window; }
    bool IsActive() override { return false; }
    void Activate() override {}
    void Deactivate() override {}
    void AttachToHost(IApplicationView*) override {}
    void SetParentWindow(HWND) override {}
    bool PreventsTabChange() override { return false; }
    void SetController(IUIController*) override {}
    void SetTextResource(ITextResource*) override {}
    bool CreateDialogWindow(HWND parent) override
    {
        m_log.push_back(L"SystemDateTime:CreateDialogWindow");
        if (m_windowFails)
            return false;
        m_window = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 200, 60, parent, nullptr, nullptr, nullptr);
        // For a child window the menu argument carries the control id, so GetDlgItem on the
        // dialog's window finds the box under 803.
        HWND box =
            CreateWindowExW(0, L"BUTTON", L"Use System Time", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 150, 20,
                            m_window, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(803)), nullptr, nullptr);
        // The box starts checked; a test that wants the selected date and time to count has to
        // clear it first.
        SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
        return m_window != nullptr;
    }
    void GetFirstSystemTime(SYSTEMTIME& time) override { time = firstTime; }
    void GetSelectedDate(SYSTEMTIME& date) override { date = selectedDate; }
    void GetSelectedTime(SYSTEMTIME& time) override { time = selectedTime; }

    // The fields are year, month, day of the week, day, hour, minute, second and milliseconds, so
    // the third value is not the day of the month.
    SYSTEMTIME firstTime{2026, 12, 0, 27, 21, 5, 9, 0};
    // Date and time differ in each part, so a mix-up shows: a correct combination has the year
    // 2025 from here and 07:08:09 from selectedTime, while 23:59:58 or 1999 would come from the
    // wrong one.
    SYSTEMTIME selectedDate{2025, 3, 0, 4, 23, 59, 58, 0};
    SYSTEMTIME selectedTime{1999, 1, 0, 1, 7, 8, 9, 0};

private:
    Calls& m_log;
    bool m_windowFails;
    HWND m_window = nullptr;
};

class StandInImportExport : public IImportExport {
public:
    explicit StandInImportExport(Calls& log) : m_log(log) {}
    // Logs the flag as it arrives and leaves it unchanged, so it is up to the test to set a
    // running export.
    void Export(bool& running) override { m_log.push_back(running ? L"Export running" : L"Export idle"); }
    void Import() override { m_log.push_back(L"Import"); }

private:
    Calls& m_log;
};

class StandInFactory : public IBuiltInViewFactory {
public:
    // The objects made here hold a reference to this log and write to it when deleted, so the
    // factory has to outlive them.
    Calls log;
    // Names ("PVChart", "LinTable", "Dashboard", "GuidedSetup", "SystemDateTime") whose window fails.
    std::set<std::wstring> failingWindows;
    // One entry per object made, in the same order as the "new" entries in the log.
    std::vector<BuiltInContext> contexts;
    // The last device clock made (the controller owns it).
    StandInDateTimeDialog* dateTime = nullptr;
    // The last linearisation table made (the controller owns it).
    StandInView* linTable = nullptr;

    IPVChartView* CreatePVChartView(const BuiltInContext& c) override { return MakeView(L"PVChart", c); }
    ILinTableView* CreateLinTableView(const BuiltInContext& c) override { return linTable = MakeView(L"LinTable", c); }
    IDashboardView* CreateDashboardView(const BuiltInContext& c) override { return MakeView(L"Dashboard", c); }
    IBuiltInDialog* CreateGuidedSetupDialog(const BuiltInContext& c) override { return MakeDialog(L"GuidedSetup", c); }
    IBuiltInDialog* CreateSystemDateTimeDialog(const BuiltInContext& c) override
    {
        contexts.push_back(c);
        log.push_back(L"new SystemDateTime");
        // The failure is fixed at creation: a name added to failingWindows later affects just the
        // objects made after that.
        dateTime = new StandInDateTimeDialog(log, failingWindows.count(L"SystemDateTime") != 0);
        return dateTime;
    }
    IImportExport* CreateImportExport(const BuiltInContext& c) override
    {
        contexts.push_back(c);
        log.push_back(L"new ImportExport");
        return new StandInImportExport(log);
    }

private:
    StandInView* MakeView(const wchar_t* name, const BuiltInContext& c)
    {
        contexts.push_back(c);
        log.push_back(std::wstring(L"new ") + name);
        // The same name marks the log entries and is looked up in failingWindows, so the two
        // spellings cannot drift apart.
        return new StandInView(log, name, failingWindows.count(name) != 0);
    }
    StandInDialog* MakeDialog(const wchar_t* name, const BuiltInContext& c)
    {
        contexts.push_back(c);
        log.push_back(std::wstring(L"new ") + name);
        return new StandInDialog(log, name, failingWindows.count(name) != 0);
    }
};

} // namespace edittest
