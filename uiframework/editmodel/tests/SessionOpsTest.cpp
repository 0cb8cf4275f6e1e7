// The edit-session operations the views and the method proxy send, per control; closing in and out
// of a device method; the toolbar per control and user level; the device state and data source
// panes; the access messages; the print requests.
#include "uiframework/editmodel/tests/EditModelTestSupport.h"

#include "platform/com/ComError.h"
#include "platform/controls/Toolbar.h"
#include "uiframework/shell/ToolbarArea.h"
#include "uiframework/shell/UICtrl.h"
#include "uiframework/shell/tests/StateIconLibrary.h"

#include <functional>

namespace {

using namespace edittest;

// The reload test repeats this number as text in the call it expects, so the two have to change
// together.
constexpr long kView = 1005020;

// The table tests call TearDown and SetUp by hand after each row, so every row starts from a fresh
// fixture. The last row leaves it set up again, which the framework's own TearDown then finds.
class SessionOpsTest : public EditModelFixture {
protected:
    // Puts the edit model into a running device method by firing the action event a user's choice
    // would fire. The recorded calls are cleared last, so a test that enters a method compares
    // only what follows. The assertion ends just this helper, not the calling test.
    void EnterMethod()
    {
        CActionEventImpl method(600);
        method.SetText(L"loop_test");
        controller().FireEvent(&method);
        ASSERT_EQ(edit->GetMethodProxy().GetState(), 1);
        dtm->calls.clear();
    }
    HWND Toolbar()
    {
        // A missing or different toolbar area gives a null window. Messages to a null window
        // answer 0, so Buttons() is then empty and Enabled() false, and the comparisons fail
        // without a crash.
        auto* toolbar = dynamic_cast<CToolbarArea*>(controller().GetToolbarArea());
        return toolbar ? toolbar->m_hWnd : nullptr;
    }
    // The toolbar's buttons as "id" or "id pressed", in order.
    std::vector<std::wstring> Buttons()
    {
        std::vector<std::wstring> buttons;
        const HWND toolbar = Toolbar();
        const auto count = static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // The struct starts zeroed, so a button that could not be read would show up as "0" in
            // the comparison and not as leftover data.
            TBBUTTON button{};
            SendMessageW(toolbar, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&button));
            buttons.push_back(std::to_wstring(button.idCommand) +
                              ((button.fsState & TBSTATE_CHECKED) ? L" pressed" : L""));
        }
        return buttons;
    }
    // The message takes the command id and not the position, unlike the read by index in
    // Buttons().
    bool Enabled(long id) { return SendMessageW(Toolbar(), TB_ISBUTTONENABLED, static_cast<WPARAM>(id), 0) != 0; }
    void SetParameter(LONG id, const std::wstring& value)
    {
        // The value goes into the attribute unescaped, so it must contain no quotes or markup
        // characters. The tests pass plain numbers.
        dtm->descriptions[id] = L"<ControlData parameterID='" + std::to_wstring(id) + L"' value='" + value + L"'/>";
    }
};

// Runs each row for three variants and for both answers of the DTM. The rows differ in the
// operation number per variant, so the table pins which number goes out, and that nothing goes out
// where the variant has no such operation.
TEST_F(SessionOpsTest, TheHooksSendTheirOperationsPerControl)
{
    using Hook = std::function<bool(CEditModel&)>;
    struct Row {
        const char* what;
        // Operations without a result are wrapped to return false, so one comparison of the answer
        // serves all rows.
        Hook hook;
        // The call per control (empty: none) and the answer with the DTM answering true.
        std::wstring online, observe;
    };
    // Each text is the operation number, then 2, then the text argument. The blank at the end
    // stays when the argument is empty, so "18 2 " must keep it to match the recorded call.
    const Row rows[] = {
        {"access states",
         [](CEditModel& e) {
             e.RequestAccessStates();
             return false;
         },
         L"18 2 ", L""},
        {"PV chart record",
         [](CEditModel& e) {
             e.SendEditSessionOp22();
             return false;
         },
         L"22 2 ", L"23 2 "},
        {"PV chart save",
         [](CEditModel& e) {
             e.SendEditSessionOp24(L"/tmp/pv.csv");
             return false;
         },
         L"24 2 /tmp/pv.csv", L"25 2 /tmp/pv.csv"},
        {"PV chart clear",
         [](CEditModel& e) {
             // The pair runs the other way round here: online sends the higher number, 27, and
             // observe 26, while record and save send the lower number online.
             e.SendEditSessionOp27();
             return false;
         },
         L"27 2 ", L"26 2 "},
        {"export", [](CEditModel& e) { return e.SendEditSessionOp28(L"/tmp/out.xml"); }, L"28 2 /tmp/out.xml", L""},
        {"import", [](CEditModel& e) { return e.SendEditSessionOp29(L"/tmp/in.xml"); }, L"29 2 /tmp/in.xml", L""},
        {"lin table commit",
         [](CEditModel& e) {
             // The three lin table operations have the same text in both columns, because their
             // numbers do not depend on the variant.
             e.SendEditSessionOp2();
             return false;
         },
         L"2 2 ", L"2 2 "},
        {"lin table load",
         [](CEditModel& e) {
             e.SendEditSessionOp21();
             return false;
         },
         L"21 2 ", L"21 2 "},
        {"lin table store",
         [](CEditModel& e) {
             e.SendEditSessionOp30();
             return false;
         },
         L"30 2 ", L"30 2 "},
    };
    const EditModelFeatures* variants[] = {&kOnlineFeatures, &kObserveFeatures, &kSimulationFeatures};
    for (const EditModelFeatures* features : variants) {
        for (const Row& row : rows) {
            for (const VARIANT_BOOL answer : {VARIANT_TRUE, VARIANT_FALSE}) {
                SCOPED_TRACE(testing::Message() << features->name << " " << row.what << " " << (answer ? 1 : 0));
                Start(*features);
                // Both numbers of each pair get the same answer. A hook that sends the wrong one
                // therefore shows up in the recorded calls and not as a different result.
                for (LONG op : {2, 18, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30})
                    dtm->sessionAnswers[op] = answer;
                // Simulation starts from the observe column and is narrowed below. For it "PV
                // chart record" first yields "23 2 " and is then cleared, while "lin table load"
                // keeps "21 2 ".
                std::wstring expected = features == &kOnlineFeatures ? row.online : row.observe;
                // Of these the simulation control sends only the lin table's, as every control does.
                const bool linTable = expected == L"2 2 " || expected == L"21 2 " || expected == L"30 2 ";
                if (features == &kSimulationFeatures && !linTable)
                    expected.clear();
                const bool answered = row.hook(*edit);
                // The whole list is compared, so an extra call fails the row just as a missing one
                // does.
                EXPECT_EQ(dtm->calls, expected.empty() ? Calls{} : Calls{L"ManageEditSession " + expected});
                // The row's label decides whether an answer is expected, so renaming "export" or
                // "import" changes what the test demands.
                const bool fileOp = std::string(row.what) == "export" || std::string(row.what) == "import";
                // The file operations answer the DTM's answer (false on a full queue).
                EXPECT_EQ(answered, fileOp && !expected.empty() && answer == VARIANT_TRUE);
                TearDown();
                SetUp();
            }
        }
    }
}

TEST_F(SessionOpsTest, WithoutParameterAccessTheOperationsRaise)
{
    // Set before Start, so the edit model never has parameter access in this test.
    dtm->offersAccess = false;
    Start();
    // One operation from each group: access states, PV chart, file and lin table.
    for (const std::function<void()>& call : std::vector<std::function<void()>>{
             [&] { edit->RequestAccessStates(); }, [&] { edit->SendEditSessionOp22(); },
             [&] { edit->SendEditSessionOp28(L"x"); }, [&] { edit->SendEditSessionOp2(); }}) {
        // The error is caught by hand because its code is checked too. Without the failure added
        // after the call, an operation that raised nothing would pass unnoticed.
        try {
            call();
            ADD_FAILURE() << "no error raised";
        } catch (const _com_error& e) {
            EXPECT_EQ(e.Error(), E_POINTER);
        }
    }
    // Setting a value does not raise like the operations above. It answers an empty text, the same
    // as for an accepted value.
    EXPECT_EQ(edit->SetEngineeringValue(4, L"1.5"), _bstr_t(L""));
}

// Covers three outcomes: a refused value answers the DTM's text, an accepted one answers an empty
// text, and a failed call answers an empty text as well. An empty answer alone therefore does not
// prove that the value was taken; the failure shows only in the log.
TEST_F(SessionOpsTest, TheLinTablesValueAnswersTheDtmsText)
{
    Start();
    dtm->refusal = L"Value out of range";
    EXPECT_EQ(edit->SetEngineeringValue(4, L"99"), _bstr_t(L"Value out of range"));
    EXPECT_EQ(dtm->calls, (Calls{L"SetEngineeringValue 2 4 99"}));
    dtm->refusal.clear();
    EXPECT_EQ(edit->SetEngineeringValue(4, L"1"), _bstr_t(L""));
    dtm->failures[L"SetEngineeringValue"] = E_FAIL;
    EXPECT_EQ(edit->SetEngineeringValue(4, L"2"), _bstr_t(L""));
    EXPECT_TRUE(Logged(L"parameter 4"));
}

// Outside a method the session is closed with operation 14 and no question is asked. Inside one
// the user decides, and after a Yes the method is aborted before the session is closed.
TEST_F(SessionOpsTest, CanCloseAsksInAMethodAndClosesTheSessionOtherwise)
{
    struct Case {
        const char* what;
        bool method;
        bool interaction;
        bool access;
        LONG answer;
        bool canClose;
        Calls calls;
    };
    // Texts appear as their keys in brackets, so the expected call does not depend on a language.
    const std::wstring ask = L"AskUser 2 [ONLINEUI_MSGBOX_TITLE] [ONLINEUI_CANNOT_CLOSE_UI] 4 6";
    // Missing parameter access does not keep the control open; there is just no session call.
    // Missing user interaction does keep it open during a method: the last row has the answer 6
    // ready, yet nobody is asked and CanClose answers false.
    const Case cases[] = {
        {"no method", false, true, true, 0, true, {L"ManageEditSession 14 2 "}},
        {"no method, no parameter access", false, true, false, 0, true, {}},
        {"method, Yes", true, true, true, 6, true, {ask, L"AbortMethod", L"ManageEditSession 14 2 "}},
        {"method, No", true, true, true, 7, false, {ask}},
        {"method, no user interaction", true, false, true, 6, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dtm->askAnswer = c.answer;
        Start();
        if (c.method)
            EnterMethod();
        // Both services are withdrawn only after Start and EnterMethod, so the row tests their
        // absence in CanClose and not during start-up or method entry.
        dtm->offersUserInteraction = c.interaction;
        dtm->offersAccess = c.access;
        EXPECT_EQ(edit->CanClose(), c.canClose);
        EXPECT_EQ(dtm->calls, c.calls);
        TearDown();
        SetUp();
    }
}

TEST_F(SessionOpsTest, TheToolbarFollowsTheControlAndTheUserLevel)
{
    const shelltest::StateIconLibrary icons{"zelk-editmodel-toolbar-icons"};
    // Stops here when the icons are not there, since the button lists below would then say nothing
    // about variant or level.
    ASSERT_TRUE(icons.Loaded());
    struct Case {
        const EditModelFeatures* features;
        const wchar_t* userLevel;
        bool accessFlag;
        bool navigationHidden;
        std::vector<std::wstring> buttons;
    };
    // Button 10 is pressed while the navigation area is shown and 14 in every row. Buttons 11 and
    // 13 exist online only; 13 is pressed with the access flag set and absent for an observer,
    // whatever the case of the level's name.
    const Case cases[] = {
        {&kOnlineFeatures, L"maintenance", false, false, {L"10 pressed", L"14 pressed", L"11", L"13"}},
        {&kOnlineFeatures, L"maintenance", true, true, {L"10", L"14 pressed", L"11", L"13 pressed"}},
        {&kOnlineFeatures, L"observer", false, false, {L"10 pressed", L"14 pressed", L"11"}},
        {&kOnlineFeatures, L"Observer", false, false, {L"10 pressed", L"14 pressed", L"11"}},
        {&kOnlineFeatures, L"operator", false, false, {L"10 pressed", L"14 pressed", L"11", L"13"}},
        {&kObserveFeatures, L"maintenance", false, false, {L"10 pressed", L"14 pressed"}},
        {&kSimulationFeatures, L"maintenance", false, true, {L"10", L"14 pressed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.features->name << " " << c.userLevel << " " << c.accessFlag);
        Start(*c.features);
        // Level, navigation and access flag are set before SetToolbarTexts, because that call
        // builds the buttons from them.
        controller().SetUserLevel(c.userLevel);
        controller().HideNavigationArea(c.navigationHidden);
        if (c.accessFlag)
            edit->SetFactoryAccessState(true);
        edit->SetToolbarTexts();
        EXPECT_EQ(Buttons(), c.buttons);
        // A second rebuild leaves no button twice.
        edit->SetToolbarTexts();
        EXPECT_EQ(Buttons(), c.buttons);
        TearDown();
        SetUp();
    }
}

TEST_F(SessionOpsTest, ToolbarButtonsAreEnabledAndDisabledOutsideAMethodOnly)
{
    const shelltest::StateIconLibrary icons{"zelk-editmodel-toolbar-icons"};
    Start();
    edit->SetToolbarTexts();
    edit->EnableToolbarButtons(false);
    for (const long id : {10L, 14L, 11L, 13L})
        EXPECT_FALSE(Enabled(id)) << id;
    // Enabled again before the method starts. Inside a method the call with false changes nothing,
    // so buttons still disabled from above would fail the last check.
    edit->EnableToolbarButtons(true);
    EnterMethod();
    edit->EnableToolbarButtons(false);
    for (const long id : {10L, 14L, 11L, 13L})
        EXPECT_TRUE(Enabled(id)) << id;
}

// Each row stores a value for the parameter, reports it as changed and reads the state that
// reached the status pane.
TEST_F(SessionOpsTest, TheDeviceStatePaneFollowsParameter479)
{
    struct Case {
        const EditModelFeatures* features;
        bool online;
        const wchar_t* value;
        int state;
    };
    // The states follow combinations of bits, not the size of the number: 24 (16+8) and 40 (32+8)
    // both give 1, while 1 gives 4 but 33 (32+1) gives 2. Offline the online control shows 0 for
    // the same 24 that simulation shows as 1 without being online. Observe leaves the pane alone.
    const Case cases[] = {
        {&kOnlineFeatures, true, L"24", 1},      {&kOnlineFeatures, true, L"33", 2},
        {&kOnlineFeatures, true, L"64", 5},      {&kOnlineFeatures, true, L"16", 3},
        {&kOnlineFeatures, true, L"1", 4},       {&kOnlineFeatures, true, L"48", 3},
        {&kOnlineFeatures, true, L"40", 1},      {&kOnlineFeatures, true, L"34", 2},
        {&kOnlineFeatures, true, L"0", 5},       {&kOnlineFeatures, false, L"24", 0},
        {&kSimulationFeatures, false, L"24", 1}, {&kObserveFeatures, true, L"24", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.features->name << " " << c.online << " " << c.value);
        SetParameter(479, c.value);
        Start(*c.features);
        edit->passIdentificationUpdates = true;
        if (c.online)
            edit->UpdateUI(1, L"<DTMInfo state='Online'/>");
        // A marker no state uses. Observe expects it unchanged, which proves that the pane was not
        // written at all.
        status.deviceStatus = -1;
        edit->UpdateUI(100, L"479");
        EXPECT_EQ(status.deviceStatus, c.state);
        TearDown();
        SetUp();
    }
    // A value that is no 8-bit number leaves the pane as it was.
    SetParameter(479, L"300");
    Start();
    edit->UpdateUI(1, L"<DTMInfo state='Online'/>");
    status.deviceStatus = 4;
    // 300 exceeds 255, the largest 8-bit value. The exception leaves this call before the pane is
    // written, so the 4 set above remains.
    EXPECT_THROW(edit->UpdateDeviceStatePane(), std::exception);
    EXPECT_EQ(status.deviceStatus, 4);
}

TEST_F(SessionOpsTest, TheDataSourcePaneFollowsParameter471)
{
    struct Case {
        const EditModelFeatures* features;
        const wchar_t* value;
        const wchar_t* pane;
    };
    // Only the value 1 in the online control gives source 3. Every other row gives 2, including 1
    // in the observe control and 250, which still fits into 8 bits.
    const Case cases[] = {
        {&kOnlineFeatures, L"1", L"SetDataSource 3"},   {&kOnlineFeatures, L"0", L"SetDataSource 2"},
        {&kOnlineFeatures, L"250", L"SetDataSource 2"}, {&kOnlineFeatures, L"2", L"SetDataSource 2"},
        {&kObserveFeatures, L"1", L"SetDataSource 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.features->name << " " << c.value);
        SetParameter(471, c.value);
        Start(*c.features);
        // Start may already have written to the pane, so the record is emptied to leave just what
        // SetUpCloseAction sends.
        status.calls.clear();
        edit->SetUpCloseAction();
        EXPECT_EQ(status.calls, (Calls{c.pane, L"SetDirectMode true"}));
        // This has to stop the test, because front() below needs a button to exist.
        ASSERT_EQ(control->ActionArea().Buttons().size(), 1u);
        wchar_t text[64] = {};
        GetWindowTextW(control->ActionArea().Buttons().front(), text, 64);
        EXPECT_STREQ(text, L"[BUTTON_LABEL_CLOSE]");
        TearDown();
        SetUp();
    }
}

TEST_F(SessionOpsTest, AnUnreadableParameter471LeavesThePaneAndItsCallerGoesOn)
{
    SetParameter(471, L"300");
    Start();
    status.calls.clear();
    // Unlike the device state pane for parameter 479, this update catches the unreadable value
    // itself and logs it, so its callers need no handler.
    EXPECT_NO_THROW(edit->UpdateStatusFromParameter471());
    EXPECT_TRUE(status.calls.empty());
    EXPECT_TRUE(Logged(L"parameter 471"));
    // The reload around it still sets the direct mode.
    edit->SetUpCloseAction();
    EXPECT_EQ(status.calls, (Calls{L"SetDirectMode true"}));
}

// Update 132 sets the flag together with its message and 133 clears both. The message is checked
// at each step because a flag cleared alone would leave the old text on the screen.
TEST_F(SessionOpsTest, FactoryAccessThenItsEndLeavesTheFlagClearAndNoMessage)
{
    Start();
    edit->UpdateUI(132, L"1");
    EXPECT_TRUE(edit->GetAccessFlag());
    EXPECT_EQ(status.message, L"[FACTORY_ACCESS_ACTIVE]");
    edit->UpdateUI(133, L"0");
    EXPECT_FALSE(edit->GetAccessFlag());
    EXPECT_EQ(status.message, L"");
}

TEST_F(SessionOpsTest, PrintRequestsReachTheDtmsItems)
{
    Start();
    edit->PrintRequest();
    edit->PrintRequestDataSet();
    // The number after vt is the variant type: 22 is VT_INT, holding the value 3, and 8 is
    // VT_BSTR, holding an empty string.
    EXPECT_EQ(dtm->calls, (Calls{L"SetItem PrintRequest vt 22 3", L"SetItem PrintRequestDataSet vt 8 ''"}));
}

// Takes the reload through three situations: a view with a menu layout, one without, and the lin
// table. The records are emptied after each activation, so what remains comes from the reload.
TEST_F(SessionOpsTest, ACurrentViewIsRebuiltAndTheErrorFlagCleared)
{
    Start();
    dtm->menuLayouts[kView] = L"<UILayoutDescription/>";
    AddView(kView, L"View");
    controller().ActivateView(kView);
    dtm->calls.clear();
    viewLog.clear();
    edit->ReloadCurrentViewLayout();
    // The old view goes, the DTM's menu layout is built and the view is asked for.
    EXPECT_EQ(viewLog, (Calls{L"View:deleted"}));
    ASSERT_FALSE(dtm->calls.empty());
    // Only the first call is compared, since building the view may lead to more.
    EXPECT_EQ(dtm->calls.front(), std::wstring(L"GetMenuLayoutDescription ") + kProgId + L" 2 1005020");
    EXPECT_FALSE(edit->GetErrorFlag());

    // A view the DTM gives no layout for stays.
    dtm->menuLayouts.erase(kView);
    // The first reload deleted the view added above, so another is needed. With its layout erased,
    // the reload must find that out before it deletes anything.
    AddView(kView, L"Again");
    controller().ActivateView(kView);
    viewLog.clear();
    edit->ReloadCurrentViewLayout();
    EXPECT_TRUE(viewLog.empty());
    EXPECT_NE(controller().GetView(kView), nullptr);
    EXPECT_TRUE(Logged(L"no layout for the view"));

    // The lin table is no menu view: only the error flag changes.
    controller().ActivateView(kLinTableViewId);
    dtm->calls.clear();
    edit->ReloadCurrentViewLayout();
    EXPECT_TRUE(dtm->calls.empty());
    EXPECT_NE(controller().GetView(kLinTableViewId), nullptr);
    EXPECT_FALSE(edit->GetErrorFlag());
}

// Variants that can show the diagnosis view select it in the navigation; the others ask the DTM to
// show a message. The event counts as handled either way.
TEST_F(SessionOpsTest, AStatusAreaClickSelectsTheDiagnosisViewOrShowsTheMessage)
{
    struct Case {
        const EditModelFeatures* features;
        bool selects;
    };
    const Case cases[] = {{&kOnlineFeatures, true},
                          {&kDiagnosisFeatures, true},
                          {&kObserveFeatures, false},
                          {&kSimulationFeatures, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.features->name);
        Start(*c.features);
        navigation.calls.clear();
        CStatusAreaEventImpl click(6);
        EXPECT_TRUE(controller().FireEvent(&click));
        EXPECT_EQ(navigation.calls, c.selects ? Calls{L"SelectView 1005035"} : Calls{});
        // Only the message calls are picked out, so other calls made since Start do not disturb
        // the comparison.
        EXPECT_EQ(dtm->CallsOf(L"ShowMessage"),
                  c.selects ? Calls{}
                            : Calls{L"ShowMessage 1 [TITLE_DETAILS_DIAGNOSIS_UI] [MESSAGE_DETAILS_DIAGNOSIS_UI]"});
        TearDown();
        SetUp();
    }
}

} // namespace

namespace {

using namespace edittest;

// A control class over the online edit model, as a control library derives it.
class CEditModelOnline : public CEditModel {
public:
    // The control passes nothing but its prog id to CUICtrl, so the variant's features have to be
    // fixed in a default constructor.
    CEditModelOnline() : CEditModel(kOnlineFeatures) {}
};

class PrintingOnlineControl : public CUICtrl<CEditModelOnline> {
public:
    PrintingOnlineControl() : CUICtrl(kProgId) {}
    // Gives the test the model the control owns, so that it can be initialised directly with a
    // controller and the DTM.
    CEditModel& Model() { return this->m_ownEditModel; }
};

TEST_F(SessionOpsTest, TheControlHandsItsPrintMessagesToTheEditModel)
{
    // Declared before the controls, so it is destroyed after them and the pointer their models
    // received stays valid.
    CUIController controller;
    CComPtr<PrintingOnlineControl> control(new PrintingOnlineControl);
    control->Model().Initialize(&controller, nullptr, CComPtr<IUnknown>(static_cast<IDtm*>(dtm)), kInvokeId, kProgId);
    LRESULT result = 0;
    // TRUE means the control's message map handled the message. No window is needed for that, so
    // the handle is null.
    EXPECT_TRUE(control->ProcessWindowMessage(nullptr, WM_PRINT_REQUEST, 0, 0, result, 0));
    EXPECT_TRUE(control->ProcessWindowMessage(nullptr, WM_PRINT_REQUEST_DATASET, 0, 0, result, 0));
    EXPECT_EQ(dtm->calls, (Calls{L"SetItem PrintRequest vt 22 3", L"SetItem PrintRequestDataSet vt 8 ''"}));

    // A failing request is logged, never raised into the window.
    dtm->offersServices = false;
    // A second control is needed because the first was initialised while the services were still
    // offered.
    CComPtr<PrintingOnlineControl> bare(new PrintingOnlineControl);
    bare->Model().Initialize(&controller, nullptr, CComPtr<IUnknown>(static_cast<IDtm*>(dtm)), kInvokeId, kProgId);
    EXPECT_NO_THROW(bare->ProcessWindowMessage(nullptr, WM_PRINT_REQUEST, 0, 0, result, 0));
    EXPECT_TRUE(Logged(L"CUICtrl::OnPrintRequest"));
    try {
        // The same kind of request made directly on the model does raise. It is the window message
        // handler that stops the error and logs it.
        bare->Model().PrintRequestDataSet();
        ADD_FAILURE() << "no error raised";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_POINTER);
    }
}

} // namespace
