// Device methods run from the control: the method mode that a button's method or an edit action
// enters, the pages shown on the method view and answered from their controls' events (the device
// clock's date and time with the continue button), the end that gives the user's view, panes,
// actions and user level back, the refreshes held back meanwhile, the import and export progress,
// and the pages that cannot be shown, which are aborted.
#include "uiframework/editmodel/tests/EditModelTestSupport.h"

#include "uiframework/controls/CustomControlFactory.h"
#include "uiframework/shell/UIHelpers.h"

#include <algorithm>

namespace {

using namespace edittest;

constexpr long kView = 1005020;
constexpr long kMethodView = 999999;
constexpr long kHelpAction = 500;
constexpr DWORD kViewHelp = 4711;
constexpr wchar_t kLayout[] =
    L"<UILayoutDescription><NavigationArea><Entry label='Device' assignedApplicationViewId='1005020' tag='RootItem'/>"
    L"</NavigationArea></UILayoutDescription>";

// A method page: the view id attribute (none when empty), the controls of its view, then its
// ControlData elements and the Value elements of its answer.
std::wstring Page(const std::wstring& viewId, const std::wstring& controls, const std::wstring& data,
                  const std::wstring& values)
{
    const std::wstring id = viewId.empty() ? L"" : L" viewId='" + viewId + L"'";
    return L"<MethodPage><UILayoutDescription><ApplicationArea><MethodView" + id +
           L" layoutManager='SingleColumnLayout'>" + controls +
           L"</MethodView></ApplicationArea></UILayoutDescription>" + data + L"<Response>" + values +
           L"</Response></MethodPage>";
}

const std::wstring kSelectionPage =
    Page(L"999999", L"<FdtStaticTextControl controlId='7' label='Step 1'/>",
         L"<ControlData tag='sel' value='0'/><ControlData tag='511' value='TANK'/><ControlData tag='4096' "
         L"value='0' localBitEnumChangesAppliedImmediately='1'/>",
         L"<Value tag='sel' value='0'/><Value tag='511' value='TANK'/><Value tag='4096' value='0'/>"
         L"<Value tag='opt' value='1'/><Value tag='gen' value=''/>");

class MethodProxyTest : public EditModelFixture {
protected:
    void SetUp() override
    {
        EditModelFixture::SetUp();
        dtm->layout = kLayout;
        edit = std::make_unique<TestEditModel>(kOnlineFeatures, &factory, &customControls);
        control = new shelltest::ShellTestControl;
        control->AddRef();
        control->SetProgId(kProgId);
        control->EnableDeferredUpdates(true);
        control->SetEditModel(edit.get());
        control->CreateAndInitialise(800, 600);
        controller().SetStatusArea(&status);
        controller().SetNavigationArea(&navigation);
        ASSERT_EQ(Init(), S_OK);
        Pump();
        view = AddView(kView, L"View", false);
        SetWindowContextHelpId(view->GetHwnd(), kViewHelp);
        controller().ActivateView(kView);
        const RECT place{0, 0, 100, 28};
        control->ActionArea().AddAction(kHelpAction, L"Help", 1, &place);
        dtm->calls.clear();
        navigation.calls.clear();
        viewLog.clear();
    }

    // A notification as the DTM sends it, delivered on the control's thread.
    void Notify(long code, const std::wstring& text)
    {
        ASSERT_EQ(control->UpdateUI(code, _variant_t(_bstr_t(text.c_str()))), S_OK);
        Pump();
    }
    bool Fire(CUIEventBase& event) { return controller().FireEvent(&event); }
    bool Press(const wchar_t* text, long actionId = 0)
    {
        CActionEventImpl event(actionId);
        event.SetText(text);
        return Fire(event);
    }
    // The method of a button of the user's view, then its first page.
    void StartWithPage(const std::wstring& page)
    {
        ASSERT_TRUE(Press(L"meth_loop_test", 600));
        ASSERT_EQ(edit->GetMethodProxy().GetState(), 1);
        Notify(5000, page);
        ASSERT_EQ(controller().GetCurrentViewId(), kMethodView);
        dtm->calls.clear();
    }
    // An attribute of the last answer.
    std::wstring Answer(const wchar_t* xpath)
    {
        if (dtm->responses.empty())
            return L"<no answer>";
        const CComPtr<IXMLDOMDocument2> answer = LoadXmlDocument(dtm->responses.back().c_str());
        return answer ? GetNodeValueByXPath(answer, xpath, L"<none>").wstr() : L"<not XML>";
    }
    // The action area's button (its text is "Help").
    bool HelpEnabled()
    {
        HWND button = ChildWithText(control->ActionArea().m_hWnd, L"Help");
        return button && IsWindowEnabled(button);
    }
    static HWND ChildWithText(HWND parent, const std::wstring& text)
    {
        for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t buffer[64] = {};
            GetWindowTextW(child, buffer, 64);
            if (text == buffer)
                return child;
        }
        return nullptr;
    }

    CCustomControlFactory customControls;
    TestView* view = nullptr;
};

TEST_F(MethodProxyTest, AButtonsMethodEntersMethodModeAndItsFirstPageShowsOnTheMethodView)
{
    ASSERT_TRUE(HelpEnabled());
    EXPECT_TRUE(Press(L"meth_loop_test", 600));
    EXPECT_EQ(dtm->CallsOf(L"ExecuteMethod"), (Calls{std::wstring(L"ExecuteMethod ") + kProgId + L" meth_loop_test"}));
    EXPECT_EQ(edit->GetMethodProxy().GetState(), 1);
    EXPECT_EQ(navigation.calls, (Calls{L"Enable false"}));
    EXPECT_FALSE(HelpEnabled());
    EXPECT_FALSE(control->ToolbarArea().IsVisible());
    // The user's view stays until the first page; the DTM is asked for no view 0.
    EXPECT_EQ(controller().GetCurrentViewId(), kView);
    EXPECT_TRUE(dtm->CallsOf(L"GetMenuLayoutDescription").empty());

    // A second start while the method runs does nothing.
    dtm->calls.clear();
    EXPECT_FALSE(edit->GetMethodProxy().StartMethod(L"other"));
    EXPECT_TRUE(dtm->CallsOf(L"ExecuteMethod").empty());

    Notify(5000, kSelectionPage);
    EXPECT_EQ(controller().GetCurrentViewId(), kMethodView);
    IApplicationView* page = controller().GetView(kMethodView);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(GetWindowContextHelpId(page->GetHwnd()), kViewHelp);
    EXPECT_EQ(controller().GetUserLevel(), _bstr_t(L"PlanningEngineer"));
    EXPECT_NE(ChildWithText(page->GetHwnd(), L"Step 1"), nullptr);
    EXPECT_TRUE(dtm->CallsOf(L"AbortMethod").empty());
}

TEST_F(MethodProxyTest, TheControlsEventsGoIntoThePageAndAButtonAnswersWithTheWholePage)
{
    StartWithPage(kSelectionPage);
    // The events of the page's controls, as the controls fire them.
    CComboBoxSetEventImpl empty(kMethodView, 2, L"sel", CChoice(true), -1, false);
    EXPECT_FALSE(Fire(empty)) << "an empty choice is the edit model's";
    CComboBoxSetEventImpl combo(kMethodView, 2, L"sel", CChoice(L"Level", L"1", 1), 1, false);
    EXPECT_TRUE(Fire(combo));
    COptionSetEventImpl option(kMethodView, 3, L"opt", CChoice(L"Off", L"0", 0), false);
    EXPECT_TRUE(Fire(option));
    CTextDataSetEventImpl valid(kMethodView, 4, L"511", L"PUMP 3", true, false);
    EXPECT_TRUE(Fire(valid));
    CTextDataSetEventImpl invalid(kMethodView, 4, L"511", L"too long a text", false, false);
    EXPECT_TRUE(Fire(invalid)) << "consumed, and taken by neither the page nor the DTM";
    CBitEnumSetEventImpl bits(kMethodView, 5, L"4096", 4294967295u, true, false);
    EXPECT_TRUE(Fire(bits));
    CGenericSetEventImpl generic(kMethodView, 6, L"gen", L"12:30:00", true, false);
    EXPECT_TRUE(Fire(generic));
    // A page of the method view's own id keeps every value in the page.
    EXPECT_TRUE(dtm->CallsOf(L"SetEngineeringValue").empty());
    EXPECT_TRUE(dtm->CallsOf(L"ParameterExists").empty());
    EXPECT_TRUE(dtm->responses.empty());

    EXPECT_TRUE(Press(L"ok"));
    ASSERT_EQ(dtm->responses.size(), 1u);
    EXPECT_EQ(Answer(L"//@clicked"), L"ok");
    EXPECT_EQ(Answer(L"//Value[@tag='sel']/@value"), L"1");
    EXPECT_EQ(Answer(L"//Value[@tag='opt']/@value"), L"0");
    EXPECT_EQ(Answer(L"//Value[@tag='511']/@value"), L"PUMP 3");
    EXPECT_EQ(Answer(L"//Value[@tag='4096']/@value"), L"4294967295");
    EXPECT_EQ(Answer(L"//Value[@tag='gen']/@value"), L"12:30:00");
    EXPECT_EQ(Answer(L"//@viewId"), L"999999");
    EXPECT_EQ(Answer(L"//@year"), L"<none>") << "only the continue button hands over a date";
    // Read-only until the next page.
    EXPECT_EQ(controller().GetUserLevel(), _bstr_t(L"observer"));

    // The action ids that keep their meaning and the cancel button.
    CActionEventImpl print(11);
    EXPECT_FALSE(edit->GetMethodProxy().HandleResponse(&print));
    EXPECT_TRUE(Press(L"CallCancelOnDtm"));
    EXPECT_EQ(dtm->CallsOf(L"AbortMethod").size(), 1u);
    EXPECT_EQ(edit->GetMethodProxy().GetState(), 1) << "the mode ends with the DTM's 5001";
}

TEST_F(MethodProxyTest, APageWithAViewIdOfItsOwnWritesChoicesAndAcceptedTextsToTheDtm)
{
    dtm->existingParameters = {511};
    dtm->descriptions[511] = L"<ControlData tag='511' value='PUMP 3'/>";
    StartWithPage(Page(L"1005021", L"", L"", L"<Value tag='511' value=''/><Value tag='512' value=''/>"));
    CTextDataSetEventImpl text(kMethodView, 4, L"511", L"PUMP 3", true, false);
    EXPECT_TRUE(Fire(text));
    CTextDataSetEventImpl unknown(kMethodView, 4, L"512", L"X", true, false);
    EXPECT_TRUE(Fire(unknown));
    // A text that the control's check refused is not written either.
    CTextDataSetEventImpl refused(kMethodView, 4, L"511", L"PUMP 33333", false, false);
    EXPECT_TRUE(Fire(refused));
    EXPECT_EQ(dtm->CallsOf(L"SetEngineeringValue"), (Calls{L"SetEngineeringValue 2 511 PUMP 3"}));
    EXPECT_EQ(dtm->CallsOf(L"GetParameterDescription"), (Calls{L"GetParameterDescription 2 0 511"}));
    EXPECT_EQ(dtm->CallsOf(L"ParameterExists"), (Calls{L"ParameterExists 2 511", L"ParameterExists 2 512"}));

    dtm->calls.clear();
    dtm->refusal = L"The value is out of range.";
    CComboBoxSetEventImpl combo(kMethodView, 2, L"512", CChoice(L"Level", L"1", 1), 1, false);
    EXPECT_TRUE(Fire(combo));
    EXPECT_EQ(combo.GetErrorText(), _bstr_t(L"The value is out of range."));
    EXPECT_EQ(dtm->CallsOf(L"SetEngineeringValue"), (Calls{L"SetEngineeringValue 2 512 1"}));
    EXPECT_TRUE(dtm->CallsOf(L"GetParameterDescription").empty());
    // Options stay in the page.
    COptionSetEventImpl option(kMethodView, 3, L"511", CChoice(L"Off", L"0", 0), false);
    EXPECT_TRUE(Fire(option));
    EXPECT_EQ(dtm->CallsOf(L"SetEngineeringValue").size(), 1u);
}

TEST_F(MethodProxyTest, ContinueHandsTheDeviceClocksDateAndTimeOverWhenThePageShowsIt)
{
    const std::wstring clockPage = Page(L"", L"<FdtCustomDialogControl tag='800'/>", L"", L"");
    struct Case {
        const wchar_t* button;
        bool useSystemTime;
        const wchar_t* year;
        const wchar_t* hour;
    };
    // The stand-in's PC time is 2026-12-27 21:05:09, its picked date 2025-03-04 and time 07:08:09.
    const Case cases[] = {
        {L"[BUTTON_LABEL_CONTINUE]", true, L"2026", L"21"},
        {L"[BUTTON_LABEL_CONTINUE]", false, L"2025", L"7"},
        {L"[BUTTON_LABEL_BACK]", true, L"<none>", L"<none>"},
    };
    StartWithPage(clockPage);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Notify(5000, clockPage);
        ASSERT_NE(factory.dateTime, nullptr) << "the page's dialog control asked for the clock";
        HWND box = GetDlgItem(factory.dateTime->GetHwnd(), 803);
        SendMessageW(box, BM_SETCHECK, c.useSystemTime ? BST_CHECKED : BST_UNCHECKED, 0);
        EXPECT_TRUE(Press(c.button));
        EXPECT_EQ(Answer(L"//@clicked"), c.button);
        EXPECT_EQ(Answer(L"//Response/@year"), c.year);
        EXPECT_EQ(Answer(L"//Response/@hour"), c.hour);
    }
    EXPECT_EQ(Answer(L"//Response/@year"), L"<none>");
    Notify(5000, clockPage);
    SendMessageW(GetDlgItem(factory.dateTime->GetHwnd(), 803), BM_SETCHECK, BST_UNCHECKED, 0);
    EXPECT_TRUE(Press(L"[BUTTON_LABEL_CONTINUE]"));
    EXPECT_EQ(Answer(L"//Response/@month"), L"3");
    EXPECT_EQ(Answer(L"//Response/@day"), L"4");
    EXPECT_EQ(Answer(L"//Response/@minute"), L"8");
    EXPECT_EQ(Answer(L"//Response/@second"), L"9");

    // The end removes the clock.
    Notify(5001, L"meth_loop_test");
    EXPECT_NE(std::find(factory.log.begin(), factory.log.end(), L"SystemDateTime:deleted"), factory.log.end());
}

TEST_F(MethodProxyTest, ContinueOnAPageWithoutTheDeviceClockNeitherReadsNorMakesIt)
{
    StartWithPage(Page(L"", L"", L"", L""));
    EXPECT_TRUE(Press(L"[BUTTON_LABEL_CONTINUE]"));
    EXPECT_EQ(Answer(L"//@clicked"), L"[BUTTON_LABEL_CONTINUE]");
    EXPECT_EQ(Answer(L"//Response/@year"), L"<none>");
    EXPECT_EQ(factory.dateTime, nullptr);
}

TEST_F(MethodProxyTest, TheEndGivesBackTheViewPanesActionsAndTheLevelTheDtmReportedLast)
{
    StartWithPage(kSelectionPage);
    // The DTM lowers the user's level while the method runs.
    Notify(1, L"<DTMInfo userLevel='operator'/>");
    EXPECT_EQ(controller().GetUserLevel(), _bstr_t(L"operator"));
    Notify(5000, kSelectionPage);
    EXPECT_EQ(controller().GetUserLevel(), _bstr_t(L"PlanningEngineer"));
    navigation.calls.clear();

    // A value that the method wrote: consumed, and the identification items follow it.
    edit->identificationUpdates.clear();
    Notify(100, L"501");
    EXPECT_TRUE(dtm->CallsOf(L"GetParameterDescription").empty());
    EXPECT_EQ(edit->identificationUpdates, (std::vector<ULONG>{501}));

    Notify(5001, L"meth_loop_test");
    EXPECT_EQ(edit->GetMethodProxy().GetState(), 0);
    EXPECT_EQ(controller().GetCurrentViewId(), kView);
    EXPECT_EQ(controller().GetView(kMethodView), nullptr);
    EXPECT_EQ(controller().GetUserLevel(), _bstr_t(L"operator"));
    EXPECT_EQ(navigation.calls.front(), L"Enable true");
    EXPECT_TRUE(HelpEnabled());
    EXPECT_TRUE(control->ToolbarArea().IsVisible());
    EXPECT_TRUE(dtm->CallsOf(L"AbortMethod").empty());

    // A second end, and the factory access method's end outside method mode, keep the level.
    Notify(5001, L"meth_loop_test");
    Notify(5001, L"itgihnk_ihidgp_acqnhybm_xqhojh");
    EXPECT_EQ(controller().GetUserLevel(), _bstr_t(L"operator"));
}

TEST_F(MethodProxyTest, TheEndShowsTheControlOfTheStartWholeAtOnce)
{
    StartWithPage(kSelectionPage);
    Notify(120, L"");
    ASSERT_FALSE(control->ToolbarArea().IsVisible());

    // Straight after the end, before any further message: the toolbar is back and the areas are
    // laid out around it, and no window of the control still waits to be painted.
    ASSERT_TRUE(edit->GetMethodProxy().HandleNotification(5001, L"meth_loop_test"));
    ASSERT_EQ(controller().GetCurrentViewId(), kView);
    ASSERT_TRUE(control->ToolbarArea().IsVisible());
    RECT toolbar{};
    RECT main{};
    ::GetWindowRect(control->ToolbarArea().m_hWnd, &toolbar);
    ::GetWindowRect(controller().GetMainWindow(), &main);
    EXPECT_GT(toolbar.bottom, toolbar.top);
    EXPECT_GE(main.top, toolbar.bottom) << "the views below the toolbar";
    std::vector<HWND> windows{control->m_hWnd};
    for (std::size_t i = 0; i < windows.size(); ++i)
        for (HWND child = GetWindow(windows[i], GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            windows.push_back(child);
    ASSERT_GT(windows.size(), 5u);
    for (HWND window : windows) {
        wchar_t text[64] = {};
        GetWindowTextW(window, text, 64);
        if (IsWindowVisible(window)) {
            EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE)) << "left to paint later: '" << text << "'";
        }
    }
}

TEST_F(MethodProxyTest, RefreshesDuringAMethodAreHeldBackAndTheWholeLayoutReloadsOnceAfter)
{
    struct Case {
        std::vector<long> codes;
        size_t layoutReloads;
    };
    const Case cases[] = {{{120, 130}, 1}, {{130, 120}, 1}, {{122}, 0}, {{}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codes.size());
        StartWithPage(kSelectionPage);
        for (long code : c.codes)
            Notify(code, L"");
        EXPECT_TRUE(dtm->CallsOf(L"GetLayoutDescription").empty());
        EXPECT_TRUE(dtm->CallsOf(L"GetViewData").empty());
        Notify(5001, L"meth_loop_test");
        EXPECT_EQ(dtm->CallsOf(L"GetLayoutDescription").size(), c.layoutReloads);
        EXPECT_EQ(edit->GetMethodProxy().GetPendingRefresh(), 0);
        EXPECT_EQ(controller().GetCurrentViewId(), kView);
    }
}

TEST_F(MethodProxyTest, AnEditActionShowsItsPagesOnTheUsersViewAndEndsWith1601)
{
    dtm->sessionAnswers[12] = VARIANT_TRUE;
    AddView(kView + 1, L"Next", false);
    SetWindowContextHelpId(controller().GetView(kView + 1)->GetHwnd(), 815);
    controller().ActivateView(kView + 1);
    ASSERT_EQ(edit->GetMethodProxy().GetState(), 1);
    EXPECT_EQ(edit->GetMethodProxy().GetEditActionFlag(), 1);
    dtm->sessionAnswers[12] = VARIANT_FALSE;
    EXPECT_EQ(controller().GetCurrentViewId(), kView + 1);
    EXPECT_FALSE(HelpEnabled());
    dtm->calls.clear();

    Notify(1600, kSelectionPage);
    EXPECT_EQ(controller().GetCurrentViewId(), kMethodView);
    EXPECT_EQ(GetWindowContextHelpId(controller().GetView(kMethodView)->GetHwnd()), 815u);
    Notify(5001, L"meth_loop_test");
    EXPECT_EQ(edit->GetMethodProxy().GetState(), 1) << "a method's end does not end an edit action";
    EXPECT_TRUE(Press(L"ok"));
    EXPECT_EQ(Answer(L"//@clicked"), L"ok");
    Notify(130, L"");

    Notify(1601, L"");
    EXPECT_EQ(edit->GetMethodProxy().GetState(), 0);
    EXPECT_EQ(edit->GetMethodProxy().GetEditActionFlag(), 0);
    EXPECT_EQ(controller().GetCurrentViewId(), kView + 1);
    EXPECT_TRUE(HelpEnabled());
    EXPECT_TRUE(control->ToolbarArea().IsVisible());
    // The reload held back during the edit action is carried out, not handed back to the proxy.
    EXPECT_EQ(dtm->CallsOf(L"GetLayoutDescription").size(), 1u);
    EXPECT_TRUE(dtm->CallsOf(L"AbortMethod").empty());

    // 1601 during a device method is ignored.
    StartWithPage(kSelectionPage);
    Notify(1601, L"");
    EXPECT_EQ(edit->GetMethodProxy().GetState(), 1);
}

TEST_F(MethodProxyTest, OneControlsDataAndStaticTextsReachTheMethodViewAndTagsAreComparedAsValues)
{
    const std::wstring quoted = L"a&apos;b&quot;c";
    StartWithPage(Page(L"", L"<FdtStaticTextControl controlId='7' label='Step 1'/>",
                       L"<ControlData tag='" + quoted + L"' value=''/>", L"<Value tag='" + quoted + L"' value=''/>"));
    HWND page = controller().GetView(kMethodView)->GetHwnd();
    Notify(5003, L"7;Step 2");
    EXPECT_NE(ChildWithText(page, L"Step 2"), nullptr);
    Notify(5003, L"7;Step;3");
    EXPECT_NE(ChildWithText(page, L"Step 2"), nullptr) << "three parts change nothing";
    EXPECT_EQ(ChildWithText(page, L"Step;3"), nullptr);

    Notify(5002, L"<ControlData tag='a&apos;b&quot;c' value='42'/>");
    CTextDataSetEventImpl typed(kMethodView, 4, L"a'b\"c", L"43", true, false);
    Notify(5002, L"<ControlData tag='other' value='7'/>");
    EXPECT_TRUE(Press(L"ok"));
    const CComPtr<IXMLDOMDocument2> answer = LoadXmlDocument(dtm->responses.back().c_str());
    ASSERT_TRUE(answer);
    CComPtr<IXMLDOMNode> value;
    answer->selectSingleNode(_bstr_t(L"//Value/@value").GetBSTR(), &value);
    ASSERT_TRUE(value);
    BSTR text = nullptr;
    value->get_text(&text);
    EXPECT_EQ(_bstr_t(text, false), _bstr_t(L"42"));
    Notify(5000, Page(L"", L"", L"", L"<Value tag='" + quoted + L"' value=''/>"));
    EXPECT_TRUE(Fire(typed));
    EXPECT_TRUE(Press(L"ok"));
    EXPECT_NE(dtm->responses.back().find(L"value=\"43\""), std::wstring::npos);
}

TEST_F(MethodProxyTest, PagesThatCannotBeShownAreAbortedSoThatTheMethodsWorkerGoesOn)
{
    // A page outside method mode and an edit action's page outside an edit action.
    Notify(5000, kSelectionPage);
    Notify(1600, kSelectionPage);
    EXPECT_EQ(dtm->CallsOf(L"AbortMethod").size(), 2u);
    EXPECT_EQ(controller().GetCurrentViewId(), kView);

    // A page that does not load, and one without a method view.
    StartWithPage(kSelectionPage);
    Notify(5000, L"<MethodPage><Response><Value tag='pin' value='SECRET-PIN'/></Response>");
    EXPECT_EQ(dtm->CallsOf(L"AbortMethod").size(), 1u);
    // No page to answer into: the button does nothing and raises nothing.
    EXPECT_TRUE(Press(L"ok"));
    EXPECT_TRUE(dtm->responses.empty());
    Notify(5002, L"<ControlData tag='sel' value='1'/>");
    dtm->calls.clear();
    Notify(5000, L"<MethodPage><UILayoutDescription/><Response><Value tag='pin' value='SECRET-PIN'/>"
                 L"</Response></MethodPage>");
    EXPECT_EQ(dtm->CallsOf(L"AbortMethod").size(), 1u);
    EXPECT_TRUE(Logged(L"the method page cannot be shown"));
    // A page whose view id is no number.
    dtm->calls.clear();
    Notify(5000, Page(L"page-one", L"", L"", L"<Value tag='pin' value='SECRET-PIN'/>"));
    EXPECT_EQ(dtm->CallsOf(L"AbortMethod").size(), 1u) << "the worker waits for no answer";
    EXPECT_FALSE(LoggedAnywhere(L"SECRET-PIN")) << "page texts are never logged";
    EXPECT_EQ(edit->GetMethodProxy().GetState(), 1);
    Notify(5001, L"meth_loop_test");
    EXPECT_EQ(edit->GetMethodProxy().GetState(), 0);
}

TEST_F(MethodProxyTest, TheImportAndExportShowTheirProgressAndResult)
{
    struct Step {
        long code;
        const wchar_t* text;
        const wchar_t* message;
        bool progressShown;
    };
    const Step steps[] = {
        {144, L"", L"[IMPORT_DATA_STARTED]", true},  {143, L"40", L"[IMPORT_IN_PROGRESS]", true},
        {145, L"Imported.", L"Imported.", false},    {147, L"", L"[EXPORT_IN_PROGRESS]", true},
        {146, L"70", L"[EXPORT_IN_PROGRESS]", true}, {148, L"Saved.", L"Saved.", false},
        {149, L"Cancelled.", L"Cancelled.", false},  {150, L"Not saved: disk full.", L"Not saved: disk full.", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.code);
        Notify(s.code, s.text);
        EXPECT_EQ(status.message, s.message);
        EXPECT_EQ(status.progressShown, s.progressShown);
    }
    // The result's message goes after ten seconds.
    Advance(9999);
    EXPECT_EQ(status.message, L"Not saved: disk full.");
    Advance(1);
    EXPECT_EQ(status.message, L"");
    // A progress that is no number is dropped and logged with its code.
    Notify(143, L"forty");
    EXPECT_TRUE(Logged(L"notification 143"));

    // 1602: the DTM started an export or import itself; method mode until its end.
    Notify(1602, L"");
    EXPECT_EQ(edit->GetMethodProxy().GetState(), 1);
    EXPECT_TRUE(dtm->CallsOf(L"ExecuteMethod").empty());
    Notify(5001, L"meth_export");
    EXPECT_EQ(edit->GetMethodProxy().GetState(), 0);
}

} // namespace
