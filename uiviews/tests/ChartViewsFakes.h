// What the dashboard's and the PV chart's tests put around them: a DTM that records the calls of its
// satellite interfaces and answers as the test says, descriptors whose texts the test sets, an edit
// model that records the requests of the views, the real controller with a recording status bar,
// the state icons, the component libraries of the build and the views' dialogs.
#pragma once

#include "dtmcore/DTMCoreInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/com/Variant.h"
#include "platform/fdt/SatelliteInterfaces.h"
#include "platform/ui/Images.h"
#include "platform/ui/ResourceFile.h"
#include "platform/win32/Clock.h"
#include "uiframework/controls/tests/ComponentRegistration.h"
#include "uiframework/controls/tests/ControlTestSupport.h"
#include "uiframework/editmodel/DirectParameterAccess.h"
#include "uiframework/editmodel/EditModelBase2.h"
#include "uiframework/editmodel/tests/EditModelFakes.h"
#include "uiframework/shell/IconTable.h"
#include "uiframework/shell/TextProvider.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/tests/IconFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace viewtest {

using Calls = std::vector<std::wstring>;
using edittest::Copy;
using edittest::W;

// Surrounds a view with fakes that log what it asks for and answer from public fields the test
// fills. ChartDtm stands for four COM interfaces; its recorded methods go through Record, which
// logs the call and then picks the result, while GetLanguageText and the E_NOTIMPL methods leave
// no entry. FakeDescriptions supplies parameter texts and RecordingEditModel logs requests as
// strings. ViewFixture owns one of each, gives the same ChartDtm to the edit model and the text
// provider, and installs a manual clock that Advance moves. A test calls MakeParent itself when
// its view needs a parent window.
class ChartDtm
    : public platform::ComObject<IDTMBaseServices, IZelkParameterAccess, IZelkUserInteraction, IObserveUIAccess> {
public:
    std::wstring dtmInfo = L"<DTMInfo state='Online' userLevel='maintenance'/>";
    // Items by name (absent: the call fails).
    std::map<std::wstring, _variant_t> items;
    // Keyed by parameter id alone: the UI kind and view id of a request appear in the log but do
    // not change the answer.
    std::map<LONG, std::wstring> descriptions;
    std::wstring pvChartParameters;
    // The language texts by key; another key gives "[key]".
    std::map<std::wstring, std::wstring> languageTexts = {
        {L"DASHBOARD_CAPTION_PRIMARY_VARIABLE", L"Primary Variable"},
        {L"DASHBOARD_CAPTION_DEVICE_STATUS", L"Device Status"},
        {L"DASHBOARD_CAPTION_DRAG_POINTER", L"Drag Pointer"},
        {L"meth_reset_pv_dragpointer_Label", L"Reset PV Drag Pointer"},
        {L"OBSERVEUI_STATIC_XAXIS_SPAN", L"X Axis Span"},
        {L"OBSERVEUI_STATIC_UPDATE_RATE", L"Update Rate"},
        {L"RESTORE_CHART_SETTINGS", L"Restore Chart Settings"},
        {L"CLEAR_CHART_BUTTON", L"CLEAR"},
        {L"STOP_CHART_BUTTON", L"STOP"},
        {L"START_CHART_BUTTON", L"START"},
        {L"PV_CHART_BUTTON_EXPORT_LABEL", L"Export"},
        {L"OBSERVEUI_LISTVIEW_PARAMETER", L"Parameter"},
        {L"OBSERVEUI_LISTVIEW_CURRENTVALUE", L"Current Value"},
        {L"OBSERVEUI_LISTVIEW_UNIT", L"Unit"},
        {L"OBSERVEUI_XSPAN_10SEC", L"10 sec"},
        {L"OBSERVEUI_XSPAN_1MIN", L"1 min"},
        {L"OBSERVEUI_XSPAN_10MIN", L"10 min"},
        {L"OBSERVEUI_XSPAN_1HOUR", L"1 hour"},
        {L"OBSERVEUI_UPDATERATE_1SEC", L"1 sec"},
        {L"OBSERVEUI_UPDATERATE_5SEC", L"5 sec"},
        {L"OBSERVEUI_UPDATERATE_10SEC", L"10 sec"},
        {L"OBSERVEUI_UPDATERATE_1MIN", L"1 min"},
        {L"OBSERVEUI_UPDATERATE_10MIN", L"10 min"},
    };
    // The result of ManageEditSession for every operation; it is written only when the call
    // succeeds.
    VARIANT_BOOL sessionAnswer = VARIANT_TRUE;
    bool offersObserveAccess = true;
    // Results to force, keyed by the name a method passes to Record; a name without an entry
    // succeeds. ManageEditSession has one key per operation, so an entry for "ManageEditSession
    // 24" leaves operation 22 succeeding. Methods that do not call Record ignore this map.
    std::map<std::wstring, HRESULT> failures;
    Calls calls;

    // Returns the logged calls that start with the prefix, in call order. End the prefix with a
    // space where a number could go on: "ManageEditSession 2" also matches operations 22 and 24,
    // "ManageEditSession 2 " does not.
    Calls CallsOf(const std::wstring& prefix) const
    {
        Calls found;
        for (const std::wstring& c : calls)
            if (c.rfind(prefix, 0) == 0)
                found.push_back(c);
        return found;
    }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        // Hides only IObserveUIAccess, and only from queries made while the flag is false; a
        // pointer obtained earlier keeps working. The out pointer is cleared because COM requires
        // null on a failed query.
        if (object && IsEqualIID(iid, IID_IObserveUIAccess) && !offersObserveAccess) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return ComObject::QueryInterface(iid, object);
    }

    // IDTMBaseServices
    HRESULT CloseRequest(BSTR) override { return E_NOTIMPL; }
    HRESULT GetLanguageText(BSTR key, BSTR* text) override
    {
        const auto found = languageTexts.find(W(key));
        *text = Copy(found == languageTexts.end() ? L"[" + W(key) + L"]" : found->second);
        return S_OK;
    }
    HRESULT LockDataSet(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT UnlockDataSet(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT GetVersionInfo(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetDTMInfo(BSTR* info) override
    {
        // On a forced failure the caller's out parameter stays untouched, here and in the other
        // recorded getters.
        const HRESULT hr = Record(L"GetDTMInfo", L"GetDTMInfo");
        if (SUCCEEDED(hr))
            *info = Copy(dtmInfo);
        return hr;
    }
    HRESULT GetItem(BSTR name, VARIANT* value) override
    {
        // Logged before the lookup, so a request for an absent item is still in the log. A failure
        // set for "GetItem" applies to all names and wins over the items map.
        const HRESULT hr = Record(L"GetItem", L"GetItem " + W(name));
        if (FAILED(hr))
            return hr;
        const auto found = items.find(W(name));
        if (found == items.end())
            return E_INVALIDARG;
        // The caller gets its own copy, which it clears without affecting the entry in items; the
        // same name can therefore be asked for again.
        return VariantCopy(value, &found->second);
    }
    HRESULT SetItem(BSTR, VARIANT, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT RegisterActiveXControl(BSTR, BSTR, IDtmActiveXControl*, VARIANT_BOOL, VARIANT_BOOL*) override
    {
        return E_NOTIMPL;
    }
    HRESULT UnregisterActiveXControl(BSTR, VARIANT_BOOL, VARIANT_BOOL*) override { return E_NOTIMPL; }

    // IZelkParameterAccess
    HRESULT GetLayoutDescription(BSTR, LONG, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetViewData(BSTR, LONG, LONG, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetViewDataForControls(LONG, LONG, BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetParameterDescription(LONG uiKind, LONG viewId, LONG id, LONG* kind, BSTR* data) override
    {
        const HRESULT hr =
            Record(L"GetParameterDescription", L"GetParameterDescription " + std::to_wstring(uiKind) + L" " +
                                                   std::to_wstring(viewId) + L" " + std::to_wstring(id));
        if (SUCCEEDED(hr)) {
            *kind = 0;
            // An id without an entry still succeeds with a minimal element carrying its number:
            // 531 gives <ControlData tag='531'/>. Use failures to make the call fail instead.
            const auto found = descriptions.find(id);
            *data = Copy(found == descriptions.end() ? L"<ControlData tag='" + std::to_wstring(id) + L"'/>"
                                                     : found->second);
        }
        return hr;
    }
    HRESULT SetEngineeringValue(LONG, LONG, BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT RequestParameterRead(LONG, BSTR, LONG, VARIANT_BOOL, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT RequestApplyData(LONG, BSTR, LONG, BSTR, VARIANT_BOOL, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT CancelParameterReads(BSTR, VARIANT_BOOL, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT CancelApplyData(BSTR, VARIANT_BOOL, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT ManageEditSession(LONG uiKind, LONG op, BSTR text, VARIANT_BOOL* result) override
    {
        // The operation is part of the failure key, while the UI kind and the text are only in the
        // logged call. Operation 24 with UI kind 1 and text "a" is logged as "ManageEditSession 24
        // 1 a".
        const std::wstring name = L"ManageEditSession " + std::to_wstring(op);
        const HRESULT hr = Record(name, name + L" " + std::to_wstring(uiKind) + L" " + W(text));
        if (SUCCEEDED(hr))
            *result = sessionAnswer;
        return hr;
    }
    HRESULT GetDataSourceOfFunction(BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT GetMenuLayoutDescription(BSTR, LONG, LONG, BSTR*) override { return E_NOTIMPL; }
    HRESULT ParameterExists(LONG, LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }

    // IZelkUserInteraction
    HRESULT ShowMessage(LONG type, BSTR title, BSTR text) override
    {
        return Record(L"ShowMessage", L"ShowMessage " + std::to_wstring(type) + L" " + W(title) + L" " + W(text));
    }
    HRESULT AskUser(LONG, BSTR, BSTR, LONG, LONG, LONG*) override { return E_NOTIMPL; }

    // IObserveUIAccess
    HRESULT GetPVChartParameters(BSTR* parameters) override
    {
        const HRESULT hr = Record(L"GetPVChartParameters", L"GetPVChartParameters");
        if (SUCCEEDED(hr))
            *parameters = Copy(pvChartParameters);
        return hr;
    }

protected:
    void* FindBaseInterface(REFIID iid) override
    {
        // The inner cast names IDTMBaseServices as the one path to IDispatch, so the conversion
        // does not depend on how many of the interfaces derive from it.
        return IsEqualIID(iid, IID_IDispatch) ? static_cast<IDispatch*>(static_cast<IDTMBaseServices*>(this)) : nullptr;
    }

private:
    HRESULT Record(const std::wstring& name, const std::wstring& call)
    {
        // The call is logged before the result is chosen, so calls that are made to fail appear in
        // the log too.
        calls.push_back(call);
        const auto found = failures.find(name);
        return found == failures.end() ? S_OK : found->second;
    }
};

// One parameter's texts as the test sets them; each refresh is counted.
class FakeDescription : public IParameterDescription {
public:
    _bstr_t label = L"";
    _bstr_t value = L"";
    _bstr_t unit = L"";
    _bstr_t name = L"";
    _bstr_t tooltip = L"";
    // Counts calls of Update, whose argument is ignored; the texts change only when the test
    // assigns them.
    int updates = 0;

    const _bstr_t& GetLabel() const override { return label; }
    const _bstr_t& GetTooltip() const override { return tooltip; }
    const _bstr_t& GetValue() const override { return value; }
    const _bstr_t& GetUnit() const override { return unit; }
    const _bstr_t& GetName() const override { return name; }
    EValueType GetValueType() const override { return EValueType::EDouble; }
    void Update(LONG) override { ++updates; }
};

// Holds the descriptions by id and notes each id asked for, known or not. The UI kind of a request
// is ignored.
class FakeDescriptions : public IDirectParameterAccess {
public:
    std::map<ULONG, FakeDescription> parameters;
    std::vector<ULONG> asked;

    // Creates the parameter or overwrites it. Omitted unit and label become empty again, even if
    // an earlier call set them, while name, tooltip and the update count are kept. The returned
    // reference stays valid when more parameters are added, because a std::map does not move its
    // elements.
    FakeDescription& Set(ULONG id, const wchar_t* value, const wchar_t* unit = L"", const wchar_t* label = L"")
    {
        FakeDescription& d = parameters[id];
        d.value = value;
        d.unit = unit;
        d.label = label;
        return d;
    }
    IParameterDescription* GetParameterDescription(LONG, ULONG id) override
    {
        // Noted before the lookup, so a test can also see requests for ids that get null.
        asked.push_back(id);
        auto found = parameters.find(id);
        if (found == parameters.end())
            return nullptr;
        // Each successful lookup counts as one refresh: asking twice for the same id leaves
        // updates at 2, plus any Update calls the view makes itself.
        found->second.Update(2);
        // The map keeps ownership; the pointer is good for as long as the entry stays in
        // parameters.
        return &found->second;
    }
};

// The requests of the views to their edit model.
class RecordingEditModel : public CEditModelBase2 {
public:
    Calls calls;
    // Only logs the request and starts no timer: period 500 and id 2 give "StartTimer 500 2". The
    // other overrides likewise log without doing the work.
    void StartTimer(UINT period, UINT_PTR id) override
    {
        calls.push_back(L"StartTimer " + std::to_wstring(period) + L" " + std::to_wstring(id));
    }
    void SendEditSessionOp22() override { calls.push_back(L"Op22"); }
    void SendEditSessionOp24(const _bstr_t& path) override { calls.push_back(L"Op24 " + path.wstr()); }
    void SendEditSessionOp27() override { calls.push_back(L"Op27"); }
    void StartDeviceMethod(const _bstr_t& name) override { calls.push_back(L"StartDeviceMethod " + name.wstr()); }
    // Compares whole strings, unlike ChartDtm::CallsOf: "Op24" does not count "Op24 /tmp/a.csv",
    // the path has to be included.
    std::size_t Count(const std::wstring& call) const
    {
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
    }
    // The DTM's user interaction, as the edit model gives it out.
    void SetBaseServices(IDTMBaseServices* services) { m_baseServices = services; }
};

// The state icons, each of its own colour.
inline const std::map<int, std::uint32_t>& IconColours()
{
    static const std::map<int, std::uint32_t> colours = {{16, 0x00C000}, {29, 0xC00000}};
    return colours;
}

using controltest::Pump;

// The window's rectangle in the parent's client coordinates.
inline RECT PlacedIn(HWND parent, HWND window)
{
    // GetWindowRect gives screen coordinates, and the null source window tells MapWindowPoints so;
    // the rectangle is passed as its two corner points. With the parent's client origin at (100,
    // 100), a window at (110, 120) comes out with left 10 and top 20.
    RECT r{};
    ::GetWindowRect(window, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The fixture of a view over the fakes: the components registered, the icons in the table, the
// views' dialogs, a manual clock and a top-level window of the size the test gives as the parent.
class ViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(controltest::RegisterComponentLibraries());
        std::string error;
        ASSERT_TRUE(platform::ui::UseResourceFile(ATL::CDialogImpl<ATL::CWindow>::GetResourceInstance(),
                                                  ZELK_VIEWS_RESOURCES, &error))
            << error;
        // Paired with ReleaseIconTable in TearDown; the table is acquired before the icons are
        // added.
        AcquireIconTable();
        ASSERT_TRUE(controltest::AddColouredIcons("zelk-view-icons", IconColours()));
        dtm = new ChartDtm;
        controller.SetStatusArea(&status);
        // Set directly on the controller; changing dtmInfo in a test does not by itself change
        // this level.
        controller.SetUserLevel(L"maintenance");
        edit.SetBaseServices(dtm);
        texts.SetDtmBaseServices(dtm);
    }
    void TearDown() override
    {
        // The handle is null when the test made no parent and stale when the test already
        // destroyed it. Destroying the parent also destroys its child windows, which happens
        // before the icon table is released.
        if (parent && ::IsWindow(parent))
            ::DestroyWindow(parent);
        ReleaseIconTable();
    }
    // A shown top-level window of the size, the parent of the view.
    HWND MakeParent(int width, int height)
    {
        // A popup without border or caption, so its client area has the full size given. TearDown
        // destroys only the window last stored in parent, so call this once per test.
        parent = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width, height,
                                   nullptr, nullptr, nullptr, nullptr);
        return parent;
    }
    void Advance(std::uint64_t milliseconds)
    {
        // The clock moves first so that Pump runs at the new time; pumping before the step would
        // not see what the step makes due.
        clock->Advance(milliseconds);
        Pump();
    }

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    // Declared after clock, which its initializer uses, and before the remaining members: they are
    // destroyed first, while the manual clock is still installed.
    platform::ScopedClockForTesting scopedClock{clock};
    CComPtr<ChartDtm> dtm;
    // SetUp does not connect this to anything; a test hands it to the view that needs it.
    FakeDescriptions descriptions;
    RecordingEditModel edit;
    // Declared before the controller, which holds its address from SetUp, so that it outlives the
    // controller.
    edittest::FakeStatusArea status;
    CTextProvider texts;
    CUIController controller;
    HWND parent = nullptr;
};

} // namespace viewtest
