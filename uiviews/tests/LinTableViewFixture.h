// What the linearisation table's tests put around the view: its edit model as a recorder that
// answers as the test says, the DTM's descriptions of the number of points and the description,
// the real controller with a recording status bar, texts by key, the state icons, the component
// libraries of the build and the views' dialogs.
#pragma once

#include "platform/com/ComObject.h"
#include "platform/ui/ResourceFile.h"
#include "uiframework/controls/tests/ComponentRegistration.h"
#include "uiframework/controls/tests/ControlTestSupport.h"
#include "uiframework/editmodel/ParameterDescriptionFactory.h"
#include "uiframework/editmodel/tests/EditModelFakes.h"
#include "uiframework/editmodel/tests/FakeParameterAccess.h"
#include "uiframework/shell/IconTable.h"
#include "uiframework/shell/TextProvider.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/tests/IconFiles.h"
#include "uiviews/LinTableDlg.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lintabletest {

using Calls = std::vector<std::wstring>;
using controltest::Pump;

// Turns what the view shows the user into plain strings, so a test compares type, title and text
// in one step.
class RecordingUser : public platform::ComObject<IZelkUserInteraction> {
public:
    Calls messages;
    HRESULT ShowMessage(LONG type, BSTR title, BSTR text) override
    {
        // Type 0, title T and text X become "0 T | X". The _bstr_t made from a BSTR alone copies
        // it, so the caller keeps its own strings.
        messages.push_back(std::to_wstring(type) + L" " + _bstr_t(title).wstr() + L" | " + _bstr_t(text).wstr());
        return S_OK;
    }
    // The answer parameter is not written, so the failure code is what a caller must go by.
    HRESULT AskUser(LONG, BSTR, BSTR, LONG, LONG, LONG*) override { return E_NOTIMPL; }

protected:
    // IDispatch is a base of the interface, not the interface itself, so it is answered here;
    // other ids get null.
    void* FindBaseInterface(REFIID iid) override
    {
        return IsEqualIID(iid, IID_IDispatch) ? static_cast<IDispatch*>(this) : nullptr;
    }
};

// The view's edit model: every request recorded; answers set by the test.
class RecordingLinTableEditModel : public ILinTableEditModel {
public:
    // Lives in the fixture, not in the model: the view takes ownership of the model, while the
    // tests go on reading and changing this state.
    struct State {
        Calls calls;
        // Answers by operation number. A test sets one to false to act out a refusal by the DTM.
        std::map<long, bool> answers{{2, true}, {21, true}, {30, true}};
        // Refusal texts by parameter id.
        std::map<ULONG, std::wstring> refusals;
        CComPtr<RecordingUser> user{new RecordingUser};
        // Set to false, GetUserInteraction hands out a null pointer.
        bool withUser = true;
    };
    // Keeps a reference only, so the State must outlive the model and with it the view.
    explicit RecordingLinTableEditModel(State& state) : m_state(state) {}

    bool SendEditSessionOp2() override { return Op(2); }
    bool SendEditSessionOp21() override { return Op(21); }
    bool SendEditSessionOp30() override { return Op(30); }
    _bstr_t SetEngineeringValue(ULONG id, const _bstr_t& value) override
    {
        // Recorded before the refusal is looked up, so a refused value is still the last "Set" in
        // the list. An empty result means the value was accepted.
        m_state.calls.push_back(L"Set " + std::to_wstring(id) + L" " + value.wstr());
        const auto found = m_state.refusals.find(id);
        return _bstr_t(found == m_state.refusals.end() ? L"" : found->second.c_str());
    }
    CComPtr<IZelkUserInteraction> GetUserInteraction() override
    {
        return m_state.withUser ? CComPtr<IZelkUserInteraction>(m_state.user.p) : CComPtr<IZelkUserInteraction>();
    }
    void StartTimer(UINT period, UINT_PTR id) override
    {
        // No timer is started; the request is only noted, period first and id second.
        m_state.calls.push_back(L"StartTimer " + std::to_wstring(period) + L" " + std::to_wstring(id));
    }

private:
    bool Op(long op)
    {
        m_state.calls.push_back(L"Op" + std::to_wstring(op));
        // operator[] adds a missing operation as false, so an operation without an entry counts as
        // refused.
        return m_state.answers[op];
    }
    State& m_state;
};

// Texts by key: the English of the view's keys, "[key]" for others; numbered texts built in.
class LinTableTexts : public ITextResource {
public:
    std::map<std::wstring, std::wstring> texts = {
        {L"LIN_TAB_STATIC_DESC_LABEL", L"Description:"},
        {L"LIN_TAB_STATIC_NUMPOINTS_LABEL", L"Number of points:"},
        {L"LIN_TAB_STATIC_LINTAB_LABEL", L"Table:"},
        {L"LIN_TAB_BUTTON_IMPORT_LABEL", L"Import"},
        {L"LIN_TAB_BUTTON_EXPORT_LABEL", L"Export"},
        {L"LIN_TAB_BUTTON_DELETE_LABEL", L"Delete"},
        {L"LIN_TAB_BUTTON_TRANSFER_LABEL", L"Transfer table"},
        {L"LIN_TAB_BUTTON_REFRESH", L"Refresh"},
        {L"LIN_TAB_GROUP_BUTTONS", L"Device interaction"},
        {L"READING_LIN_DATA", L"Reading the linearisation table..."},
        {L"EXPORT_SUCCESS", L"Exported into %s."},
        {L"ERROR_INCORRECT_NUMBER_OF_LINES", L"The file must hold 2 to %d points."},
    };
    _bstr_t GetText(const _bstr_t& key) override
    {
        // A key without an entry comes back in brackets: LINTABLE_WRITE_REFUSED gives
        // "[LINTABLE_WRITE_REFUSED]". A test can thus name the key it expects without a text for
        // it.
        const auto found = texts.find(key.wstr());
        return _bstr_t((found == texts.end() ? L"[" + key.wstr() + L"]" : found->second).c_str());
    }
    _bstr_t GetText(int number) override { return m_builtIn.GetText(number); }

private:
    CTextProvider m_builtIn;
};

// A point of the table as its two cell texts.
struct Point {
    // The pointers are not owned; the tests fill them with string literals, which live long
    // enough.
    const wchar_t* x;
    const wchar_t* y;
};

inline const std::map<int, std::uint32_t>& IconColours()
{
    // The tests expect 34 for a valid table as read, 30 for an invalid one and 31 for a valid one
    // changed in the view. A colour of its own keeps each icon distinct in a picture.
    static const std::map<int, std::uint32_t> colours = {
        {29, 0xC00000}, {30, 0xFF8000}, {31, 0x8000FF}, {34, 0x808080}};
    return colours;
}

class LinTableFixture : public ::testing::Test {
protected:
    // The component libraries, the resource file and the icons must be ready before Make creates
    // the view's window. A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(controltest::RegisterComponentLibraries());
        std::string error;
        ASSERT_TRUE(platform::ui::UseResourceFile(CLinTableDlg::GetResourceInstance(), ZELK_VIEWS_RESOURCES, &error))
            << error;
        AcquireIconTable();
        ASSERT_TRUE(controltest::AddColouredIcons("zelk-lintable-icons", IconColours()));
        access = editmodel_test::MakeFakeAccess();
        // The count's description carries its range, 2 to 32, which the tests of the count rely
        // on.
        access->SetAnswer(303, 0, L"<ControlData parameterID='303' valueType='EUInt8' value='3' min='2' max='32'/>");
        access->SetAnswer(304, 1,
                          L"<ControlData parameterID='304' valueType='EAscii' value='Tank A' stringLength='16'/>");
        descriptions = std::make_unique<CParameterDescriptionFactory>(access);
        controller.SetStatusArea(&status, &status, &status);
        // A level that may write. Tests of the read-only state switch the controller to observer.
        controller.SetUserLevel(L"maintenance");
        controller.SetTextResource(&texts);
        // Large enough for the widest case of the plot test, 1180 by 612.
        RECT place{0, 0, 1200, 640};
        ASSERT_TRUE(frame.Create(nullptr, place, L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN));
        parent = frame.m_hWnd;
    }
    void TearDown() override
    {
        // The controller holds the view and deletes it.
        if (view) {
            // Must be paired with release(): the unique_ptr still points to the view the
            // controller has just deleted, and would delete it a second time.
            controller.RemoveView(kLinTableViewId);
            (void)view.release();
        }
        if (frame.m_hWnd)
            frame.DestroyWindow();
        // Handles messages left in the queue while the descriptions and the icon table still
        // exist.
        Pump();
        descriptions.reset();
        ReleaseIconTable();
    }

    // The view, its window made in the parent and shown.
    CLinTableDlg& Make()
    {
        // The descriptions, texts and controller go in as plain pointers to members of the
        // fixture, so these must outlive the view.
        BuiltInContext context;
        context.descriptions = descriptions.get();
        context.access = access;
        context.texts = &texts;
        context.controller = &controller;
        context.uiKind = 2;
        // Assigning deletes a view still held here. A test that calls Make twice must first remove
        // the old view from the controller and release it.
        view = std::make_unique<CLinTableDlg>(context, std::make_unique<RecordingLinTableEditModel>(edit));
        EXPECT_TRUE(view->CreateViewWindow(parent));
        // From here on the controller deletes the view and passes it changes of the user level;
        // the unique_ptr serves as a handle.
        controller.RegisterView(kLinTableViewId, view.get());
        ::ShowWindow(view->GetHwnd(), SW_SHOW);
        return *view;
    }
    // What the DTM sends for a read of the table: the parameter values, then 1910.
    void Load(const std::vector<Point>& points, const wchar_t* max = L"32", bool loaded = true)
    {
        // The limit comes first, then the count, which sets the number of grid rows, and then the
        // cells.
        view->OnParameterValue(L"300", max);
        view->OnParameterValue(L"303", std::to_wstring(points.size()).c_str());
        view->OnParameterValue(L"304", L"Tank A");
        for (std::size_t i = 0; i < points.size(); ++i) {
            // X of point i has id 90000 + i and Y has 90032 + i, so point 2 arrives as 90002 and
            // 90034.
            view->OnParameterValue(std::to_wstring(90000 + i).c_str(), points[i].x);
            view->OnParameterValue(std::to_wstring(90032 + i).c_str(), points[i].y);
        }
        // With loaded false the values are in the view, but the read has not ended.
        if (loaded)
            view->OnTableDataLoaded();
    }
    std::wstring Cell(LONG row, LONG column)
    {
        // Row 0 holds the headings and column 0 the index, so point i is in row i + 1. The false
        // makes _bstr_t take over the returned BSTR and free it.
        BSTR text = nullptr;
        view->GetGrid()->get_TextMatrix(row, column, &text);
        return _bstr_t(text, false).wstr();
    }
    LONG Rows()
    {
        // Counts the heading row too: three points give 4.
        LONG rows = 0;
        view->GetGrid()->get_Rows(&rows);
        return rows;
    }
    LONG PlotCount()
    {
        CComPtr<IiPlotChannelX> channel;
        view->GetPlot()->get_Channel(0, &channel);
        LONG count = 0;
        channel->get_Count(&count);
        return count;
    }
    bool Enabled(int id) { return ::IsWindowEnabled(::GetDlgItem(view->GetHwnd(), id)) != FALSE; }
    bool GridEnabled()
    {
        // Asks the component's own Enabled property, since the grid is a control with a COM
        // interface.
        VARIANT_BOOL enabled = VARIANT_FALSE;
        view->GetGrid()->get_Enabled(&enabled);
        return enabled != VARIANT_FALSE;
    }
    HICON IconOf(int id)
    {
        return reinterpret_cast<HICON>(::SendMessageW(::GetDlgItem(view->GetHwnd(), id), STM_GETICON, 0, 0));
    }
    // SendMessage returns after the handler has run. The command goes straight to the view, so a
    // disabled button does not stop it and the handler's own checks can be tested.
    void Click(int id) { ::SendMessageW(view->GetHwnd(), WM_COMMAND, static_cast<WPARAM>(id), 0); }
    // The calls of the edit model that start with the text.
    Calls CallsOf(const std::wstring& prefix) const
    {
        Calls found;
        // rfind with position 0 tests the start of the text only. "Op" finds Op2, Op21 and Op30,
        // and "Op2" would find Op21 as well.
        for (const std::wstring& call : edit.calls)
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        return found;
    }

    CComPtr<editmodel_test::CFakeParameterAccess> access;
    std::unique_ptr<CParameterDescriptionFactory> descriptions;
    RecordingLinTableEditModel::State edit;
    edittest::FakeStatusArea status;
    LinTableTexts texts;
    CUIController controller;
    controltest::ViewWindow frame;
    HWND parent = nullptr;
    // Null until Make, which is why TearDown checks it.
    std::unique_ptr<CLinTableDlg> view;
};

} // namespace lintabletest
