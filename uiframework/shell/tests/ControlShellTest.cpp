// The control shell: FDT initialisation and release against a DTM of the tests, the DTM's
// notifications held back during an event and delivered in order, and the frame's geometry.
#include "uiframework/shell/FdtActiveXImpl.h"

#include "platform/ui/Input.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Render.h"
#include "uiframework/shell/tests/FakeDtm.h"
#include "uiframework/shell/tests/ShellFakes.h"
#include "uiframework/shell/tests/ShellTestControl.h"
#include "uiframework/shell/tests/ShellTestWindows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

using namespace shelltest;
namespace ui = platform::ui;

// Checks the life of a control from Init to release, the queue that holds back DTM notifications,
// and the placing of its areas. Fakes for the DTM, its services and the edit model write their
// calls down as text, and the tests compare these lists, so the order of calls is checked along
// with their content. Init and window creation may come in either order, but the edit model starts
// once both have happened. Notifications that meet an event dispatch wait until a later message
// loop delivers them. Geometry is tested twice, as plain arithmetic without a window and on the
// rectangles of the real child windows.
const wchar_t kCall[] = L"<FDT xmlns=\"x-schema:DTMFunctionCallSchema.xml\"><FunctionCall functionId=\"3\"/></FDT>";
const wchar_t kInfo[] = L"<DTMInfo name='PELTO' state='Online' userLevel='operator' isPrivateDialogEnabled='1'/>";

// A control with the edit model of the tests, its window created and initialised as a dialog.
class ControlShellTest : public testing::Test {
protected:
    // Leaves the window uncreated, so that a test can pick its size or call Init before it exists.
    // The ProgId must be set before Init, which passes it on to the registration and to the edit
    // model.
    void SetUp() override
    {
        control = new ShellTestControl;
        control->AddRef();
        control->SetProgId(L"ZELK_HART_PELTO_Test.UICtrl");
        control->EnableDeferredUpdates(true);
        control->SetEditModel(&edit);
    }
    // Tests with a table also call this and SetUp themselves to get a new control for each case.
    // The log and the edit model are members and survive that, so their contents and switches have
    // to be reset by the test.
    void TearDown() override
    {
        if (control->IsWindow())
            control->DestroyWindow();
        Pump();
        control->Release();
    }
    // The id invoke-1 is fixed because the expected registration and unregistration texts contain
    // it. The temporary strings live until the call has returned.
    HRESULT Init(IDtm* dtm, const wchar_t* call, VARIANT_BOOL& result)
    {
        return control->Init(_bstr_t(L"invoke-1").GetBSTR(), _bstr_t(call).GetBSTR(), dtm, &result);
    }
    // Keeps the entries that begin with "edit:" and leaves out the UpdateUI ones, which Delivered
    // collects. rfind with position 0 is a test for a prefix; entries that fake views write into
    // the same log drop out here.
    CallLog editCalls() const
    {
        CallLog calls;
        for (const std::string& entry : log)
            if (entry.rfind("edit:", 0) == 0 && entry.rfind("edit:UpdateUI", 0) != 0)
                calls.push_back(entry);
        return calls;
    }

    CallLog log;
    FakeEditModel edit{log};
    ShellTestControl* control = nullptr;
};

TEST_F(ControlShellTest, InitRegistersStartsTheEditModelOrRefuses)
{
    // The fields from dtm to startThrows set up the fakes; the rest is what must come out. The
    // return code and the result are separate on purpose: a refusal is S_OK with VARIANT_FALSE,
    // while a throwing Start gives E_FAIL.
    struct Case {
        const char* what;
        bool dtm;
        bool services;
        const wchar_t* call;
        VARIANT_BOOL answer;
        HRESULT registration;
        bool startThrows;
        HRESULT hr;
        VARIANT_BOOL result;
        bool registered;
        std::vector<std::wstring> dtmCalls;
        CallLog editCalls;
    };
    const std::wstring reg = L"RegisterActiveXControl ZELK_HART_PELTO_Test.UICtrl invoke-1 control lock";
    // The DTM's first status comes before the edit model starts.
    const CallLog started{"edit:SetUserLevel operator", "edit:Initialize dtm invoke-1 ZELK_HART_PELTO_Test.UICtrl",
                          "edit:SetFunctionCall", "edit:Start"};
    // Without services there is no GetDTMInfo and therefore no user level, yet the edit model
    // still starts.
    const CallLog startedWithoutInfo{"edit:Initialize dtm invoke-1 ZELK_HART_PELTO_Test.UICtrl", "edit:SetFunctionCall",
                                     "edit:Start"};
    // A null DTM or a call text without the schema stops Init before anything is called. After
    // that point the edit model starts whatever becomes of the registration. An answer of false
    // leaves the control unregistered but Init succeeds; a failing registration call turns the
    // result to VARIANT_FALSE. If Start throws, the registration made before it stays in force and
    // has to be undone by the release.
    const Case cases[] = {
        {"a null DTM", false, true, kCall, VARIANT_TRUE, S_OK, false, S_OK, VARIANT_FALSE, false, {}, {}},
        {"no function-call schema",
         true,
         true,
         L"<FDT><FunctionCall/></FDT>",
         VARIANT_TRUE,
         S_OK,
         false,
         S_OK,
         VARIANT_FALSE,
         false,
         {},
         {}},
        {"the schema anywhere in the text",
         true,
         true,
         L"x <x-schema:DTMFunctionCallSchema.xml> y",
         VARIANT_TRUE,
         S_OK,
         false,
         S_OK,
         VARIANT_TRUE,
         true,
         {reg, L"GetDTMInfo"},
         started},
        {"a DTM without services",
         true,
         false,
         kCall,
         VARIANT_TRUE,
         S_OK,
         false,
         S_OK,
         VARIANT_FALSE,
         false,
         {},
         startedWithoutInfo},
        {"registration answered false",
         true,
         true,
         kCall,
         VARIANT_FALSE,
         S_OK,
         false,
         S_OK,
         VARIANT_TRUE,
         false,
         {reg, L"GetDTMInfo"},
         started},
        {"registration failing",
         true,
         true,
         kCall,
         VARIANT_TRUE,
         E_FAIL,
         false,
         S_OK,
         VARIANT_FALSE,
         false,
         {reg, L"GetDTMInfo"},
         started},
        {"Start throwing",
         true,
         true,
         kCall,
         VARIANT_TRUE,
         S_OK,
         true,
         E_FAIL,
         VARIANT_FALSE,
         true,
         {reg, L"GetDTMInfo"},
         started},
    };
    for (const Case& c : cases) {
        // The first pass discards the control that the framework's own SetUp made. The log is
        // cleared after the teardown so that its entries do not count for the next case.
        TearDown();
        log.clear();
        SetUp();
        ASSERT_NE(control->CreateAndInitialise(800, 600), nullptr);
        CComPtr<FakeDtmServices> services(new FakeDtmServices);
        services->dtmInfo = kInfo;
        services->registrationAnswer = c.answer;
        services->registrationResult = c.registration;
        CComPtr<FakeDtm> dtm(new FakeDtm(c.services ? services.p : nullptr));
        edit.throwOnStart = c.startThrows;
        // Starts as true so that a refusal has to write VARIANT_FALSE itself.
        VARIANT_BOOL result = VARIANT_TRUE;
        EXPECT_EQ(Init(c.dtm ? dtm.p : nullptr, c.call, result), c.hr) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(control->IsRegistered(), c.registered) << c.what;
        EXPECT_EQ(control->Controller().IsRegistered(), c.registered) << c.what;
        EXPECT_EQ(services->calls, c.dtmCalls) << c.what;
        EXPECT_EQ(editCalls(), c.editCalls) << c.what;
        // A null window asks for unlocking, and a false answer is taken to mean that nothing was
        // locked.
        EXPECT_FALSE(LockWindowUpdate(nullptr)) << "no lock is left behind: " << c.what;

        // Release: the registration answer goes back to the DTM; a second release calls nothing.
        services->calls.clear();
        log.clear();
        // Starts as false, the opposite of what is expected: even a control whose Init was refused
        // must agree to be released.
        VARIANT_BOOL released = VARIANT_FALSE;
        EXPECT_EQ(control->PrepareToRelease(&released), S_OK);
        EXPECT_EQ(released, VARIANT_TRUE) << c.what;
        // Repeats the condition Init applies to the call text, a plain search for the schema name,
        // to work out which cases got as far as the DTM.
        const bool initialised = std::wstring(c.call).find(L"x-schema:DTMFunctionCallSchema.xml") != std::wstring::npos;
        std::vector<std::wstring> unregister;
        // Unregistering is expected even where registration failed or was declined, with the
        // stored answer as its argument: "registration failing" gives "invoke-1 false", "Start
        // throwing" gives "invoke-1 true".
        if (c.dtm && c.services && initialised)
            unregister.push_back(std::wstring(L"UnregisterActiveXControl invoke-1 ") +
                                 (c.registered ? L"true" : L"false"));
        EXPECT_EQ(services->calls, unregister) << c.what;
        // Services play no part here: the DTM without them was still handed to the edit model, so
        // ReleaseDtm is due. Where nothing started, the edit model is asked CanClose and no more.
        const bool started = c.dtm && initialised;
        EXPECT_EQ(editCalls(), started ? (CallLog{"edit:CanClose", "edit:ReleaseDtm"}) : (CallLog{"edit:CanClose"}))
            << c.what;
        services->calls.clear();
        log.clear();
        EXPECT_EQ(control->PrepareToRelease(&released), S_OK);
        EXPECT_EQ(released, VARIANT_TRUE);
        EXPECT_TRUE(services->calls.empty()) << "a second release calls nothing: " << c.what;
        // For the cases that did not start, a repeated CanClose is left open and not checked.
        if (started) {
            EXPECT_TRUE(editCalls().empty()) << "the forgotten edit model is not asked again: " << c.what;
        }
    }
}

// CanClose is asked before anything is undone. A refusal therefore leaves the registration whole,
// and the same release can be tried again later with the full effect.
TEST_F(ControlShellTest, AReleaseThatTheEditModelRefusesKeepsTheDtm)
{
    ASSERT_NE(control->CreateAndInitialise(800, 600), nullptr);
    CComPtr<FakeDtmServices> services(new FakeDtmServices);
    CComPtr<FakeDtm> dtm(new FakeDtm(services));
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(Init(dtm, kCall, result), S_OK);
    edit.canClose = false;
    services->calls.clear();
    // Set to true beforehand, so the refusal must be written by the call.
    VARIANT_BOOL released = VARIANT_TRUE;
    EXPECT_EQ(control->PrepareToRelease(&released), S_OK);
    EXPECT_EQ(released, VARIANT_FALSE);
    EXPECT_TRUE(services->calls.empty());
    edit.canClose = true;
    EXPECT_EQ(control->PrepareToRelease(&released), S_OK);
    EXPECT_EQ(released, VARIANT_TRUE);
    EXPECT_EQ(services->calls, std::vector<std::wstring>{L"UnregisterActiveXControl invoke-1 true"});
}

// The refusal is a VARIANT_FALSE with S_OK, not an error code. The result variable still holds the
// true of the first call, and the cleared lists show that neither the DTM nor the edit model was
// touched again.
TEST_F(ControlShellTest, ASecondInitIsRefused)
{
    ASSERT_NE(control->CreateAndInitialise(800, 600), nullptr);
    CComPtr<FakeDtmServices> services(new FakeDtmServices);
    CComPtr<FakeDtm> dtm(new FakeDtm(services));
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(Init(dtm, kCall, result), S_OK);
    ASSERT_EQ(result, VARIANT_TRUE);
    log.clear();
    services->calls.clear();
    EXPECT_EQ(Init(dtm, kCall, result), S_OK);
    EXPECT_EQ(result, VARIANT_FALSE);
    EXPECT_TRUE(services->calls.empty());
    EXPECT_TRUE(editCalls().empty());
}

// Differs from the table's DTM without services, where Init returns S_OK and the edit model
// starts. Here the query's own error code comes back from Init and nothing is started.
TEST_F(ControlShellTest, AFailingServicesQueryEndsInitWithItsError)
{
    ASSERT_NE(control->CreateAndInitialise(800, 600), nullptr);
    CComPtr<FakeDtm> dtm(new FakeDtm(nullptr, E_UNEXPECTED));
    VARIANT_BOOL result = VARIANT_TRUE;
    EXPECT_EQ(Init(dtm, kCall, result), E_UNEXPECTED);
    EXPECT_EQ(result, VARIANT_FALSE);
    EXPECT_TRUE(editCalls().empty());
}

// Init answers true at once and keeps the DTM; the start of the edit model is put off until
// WM_INITDIALOG has created the child windows. The calls and their order are then the same as when
// the window comes first.
TEST_F(ControlShellTest, InitBeforeTheWindowStartsTheUserInterfaceWithIt)
{
    CComPtr<FakeDtmServices> services(new FakeDtmServices);
    services->dtmInfo = kInfo;
    CComPtr<FakeDtm> dtm(new FakeDtm(services));
    RECT place{0, 0, 800, 600};
    ASSERT_NE(control->Create(nullptr, place, L"", WS_POPUP | WS_VISIBLE), nullptr);
    // Create alone makes no child windows, so a size message at this stage must not try to place
    // them.
    control->SendMessage(WM_SIZE, 0, MAKELPARAM(800, 600)); // before WM_INITDIALOG: nothing to place
    EXPECT_FALSE(control->Splitter().IsWindow());
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(Init(dtm, kCall, result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    EXPECT_TRUE(editCalls().empty()) << "nothing starts before the windows exist";
    control->SendMessage(WM_INITDIALOG, 0, 0);
    EXPECT_EQ(editCalls(),
              (CallLog{"edit:SetUserLevel operator", "edit:Initialize dtm invoke-1 ZELK_HART_PELTO_Test.UICtrl",
                       "edit:SetFunctionCall", "edit:Start"}));
    EXPECT_EQ(GetFocus(), control->NavigationTree());
}

TEST_F(ControlShellTest, DtmInfoIsApplied)
{
    ASSERT_NE(control->CreateAndInitialise(800, 600), nullptr);
    CComPtr<FakeDtmServices> services(new FakeDtmServices);
    // The state arrives as a word and is kept as a number, here GoingOnline as 2. The info names
    // no language, and text 27 is then the English one.
    services->dtmInfo = L"<DTMInfo state='GoingOnline' userLevel='observer' isPrivateDialogEnabled='1'/>";
    CComPtr<FakeDtm> dtm(new FakeDtm(services));
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(Init(dtm, kCall, result), S_OK);
    EXPECT_EQ(control->Controller().GetOnlineState(), 2);
    EXPECT_EQ(control->Controller().GetUserLevel(), _bstr_t(L"observer"));
    EXPECT_TRUE(control->Controller().IsPrivateDialogEnabled());
    EXPECT_EQ(control->Controller().GetTextResource()->GetText(27), _bstr_t(L"This button is currently disabled!"));
    EXPECT_EQ(control->Controller().GetProgId(), _bstr_t(L"ZELK_HART_PELTO_Test.UICtrl"));
}

// A missing attribute and an empty one both have to show as empty text.
TEST_F(ControlShellTest, TheHeaderShowsTheDeviceNameAndDescriptionOfTheDtmInfo)
{
    struct Case {
        const wchar_t* info;
        const wchar_t* name;
        const wchar_t* description;
    };
    const Case cases[] = {
        {L"<DTMInfo name='PELTO 3051' deviceDescription='Pressure transmitter'/>", L"PELTO 3051",
         L"Pressure transmitter"},
        {L"<DTMInfo name='PELTO 3051' deviceDescription=''/>", L"PELTO 3051", L""},
        {L"<DTMInfo/>", L"", L""},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        ASSERT_NE(control->CreateAndInitialise(800, 400), nullptr);
        CComPtr<FakeDtmServices> services(new FakeDtmServices);
        services->dtmInfo = c.info;
        CComPtr<FakeDtm> dtm(new FakeDtm(services));
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(Init(dtm, kCall, result), S_OK);
        wchar_t text[64] = {};
        GetWindowTextW(control->IdentificationArea().GetDlgItem(CIdentificationArea::kDeviceNameId), text, 64);
        EXPECT_EQ(std::wstring(text), c.name);
        // The buffer is used a second time, so an empty description passes because the call writes
        // its terminator over the name read before.
        GetWindowTextW(control->IdentificationArea().GetDlgItem(CIdentificationArea::kDeviceDescriptionId), text, 64);
        EXPECT_EQ(std::wstring(text), c.description);
        // The cast makes both sides pointers to the interface. With several base classes its
        // address can differ from that of the whole object.
        EXPECT_EQ(control->Controller().GetIdentificationArea(),
                  static_cast<IIdentificationArea*>(&control->IdentificationArea()));
    }
}

// The DTM notifies while the edit model handles a user event: the notifications wait for the end
// of the dispatch and arrive in order, none overtaking another.
class DeferredUpdatesTest : public ControlShellTest {
protected:
    // Pumping and then clearing the log removes what the start-up produced, so the tests see their
    // own notifications alone.
    void SetUp() override
    {
        ControlShellTest::SetUp();
        ASSERT_NE(control->CreateAndInitialise(800, 600), nullptr);
        services = new FakeDtmServices;
        dtm = new FakeDtm(services);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(Init(dtm, kCall, result), S_OK);
        Pump();
        log.clear();
    }
    // S_OK is expected for a notification that is held back too: the DTM cannot tell from the
    // return value whether it was delivered yet.
    void Notify(long code, const wchar_t* text) { EXPECT_EQ(control->UpdateUI(code, _variant_t(text)), S_OK); }
    // The counterpart of editCalls: just the UpdateUI entries, in the order in which they reached
    // the edit model.
    CallLog Delivered() const
    {
        CallLog delivered;
        for (const std::string& entry : log)
            if (entry.rfind("edit:UpdateUI", 0) == 0)
                delivered.push_back(entry);
        return delivered;
    }
    // Runs the given function from inside the edit model's event handler, while the controller is
    // still in FireEvent. An UpdateUI made there thus meets a running dispatch. The hook is taken
    // out afterwards so that events from a later Pump do not run it again.
    bool Fire(std::function<void()> duringDispatch)
    {
        edit.onEvent = [duringDispatch](CUIEventBase*) {
            duringDispatch();
            return true;
        };
        // The event lives on the stack and is valid for the duration of FireEvent.
        CActionEventImpl click(1);
        const bool handled = control->Controller().FireEvent(&click);
        edit.onEvent = nullptr;
        return handled;
    }
    CComPtr<FakeDtmServices> services;
    CComPtr<FakeDtm> dtm;
};

TEST_F(DeferredUpdatesTest, NotificationsDuringADispatchArriveAfterItInOrder)
{
    Notify(2, L"direct");
    EXPECT_EQ(Delivered(), CallLog{"edit:UpdateUI 2 direct"}) << "no dispatch: at once";
    log.clear();
    Fire([&] {
        Notify(3, L"first");
        Notify(4, L"second");
        Notify(5, L"third");
        EXPECT_TRUE(Delivered().empty());
    });
    // The end of the dispatch does not deliver by itself. All three still wait when Fire returns
    // and come out when Pump runs the message loop.
    EXPECT_EQ(control->DeferredUpdates(), 3u);
    Pump();
    EXPECT_EQ(Delivered(), (CallLog{"edit:UpdateUI 3 first", "edit:UpdateUI 4 second", "edit:UpdateUI 5 third"}));
    EXPECT_EQ(control->DeferredUpdates(), 0u);
}

// Delivery goes through the message loop, so a loop run inside another dispatch can reach it too
// early. It must then keep the entry and try again later. The queue grows from "first" to "first,
// second" to all three, and one final Pump empties it in that order.
TEST_F(DeferredUpdatesTest, ANotificationThatMeetsADispatchAgainArrivesLaterAndNoneOvertakes)
{
    Fire([&] { Notify(3, L"first"); });
    // A second dispatch runs a message loop of its own before the held-back one came out.
    Fire([&] {
        Pump();
        EXPECT_TRUE(Delivered().empty()) << "still held back, not lost";
        Notify(4, L"second");
    });
    Notify(5, L"third"); // no dispatch now, but two wait: it queues behind them
    EXPECT_TRUE(Delivered().empty());
    Pump();
    EXPECT_EQ(Delivered(), (CallLog{"edit:UpdateUI 3 first", "edit:UpdateUI 4 second", "edit:UpdateUI 5 third"}));
}

// The text is checked before the decision to queue. The caller gets E_FAIL straight away both
// outside and inside a dispatch, and no entry is left that would fail later.
TEST_F(DeferredUpdatesTest, APayloadThatIsNoTextFailsAndIsNotQueued)
{
    VARIANT odd;
    VariantInit(&odd);
    odd.vt = VT_UNKNOWN;
    odd.punkVal = nullptr;
    EXPECT_EQ(control->UpdateUI(2, odd), E_FAIL);
    Fire([&] { EXPECT_EQ(control->UpdateUI(2, odd), E_FAIL); });
    EXPECT_EQ(control->DeferredUpdates(), 0u);
}

// Works on numbers alone, so no fixture or window is needed. The areas hold pairs of height and
// visibility for identification, toolbar, action and status; the expected rectangles follow the
// order from top to bottom, with the splitter in the middle.
TEST(ControlShellGeometry, AreasTakeTheirHeightsAndTheSplitterTheRest)
{
    struct Case {
        const char* what;
        int width, height;
        AreaHeights areas;
        RECT identification, toolbar, splitter, action, status;
    };
    // With all shown, 600 - 40 - 26 - 34 - 22 leaves 478 for the splitter, from 66 to 544. A
    // hidden area keeps its place with zero height, so the next one starts at the same line. When
    // 50 pixels must do, the status takes 22, the toolbar 26, the action area the last 2, and the
    // identification and the splitter get none.
    const Case cases[] = {
        {"all shown",
         800,
         600,
         {40, true, 26, true, 34, true, 22, true},
         {0, 0, 800, 40},
         {0, 40, 800, 66},
         {0, 66, 800, 544},
         {0, 544, 800, 578},
         {0, 578, 800, 600}},
        {"all hidden",
         800,
         600,
         {40, false, 26, false, 34, false, 22, false},
         {0, 0, 800, 0},
         {0, 0, 800, 0},
         {0, 0, 800, 600},
         {0, 600, 800, 600},
         {0, 600, 800, 600}},
        {"toolbar and action hidden",
         640,
         480,
         {40, true, 26, false, 34, false, 22, true},
         {0, 0, 640, 40},
         {0, 40, 640, 40},
         {0, 40, 640, 458},
         {0, 458, 640, 458},
         {0, 458, 640, 480}},
        {"too small: the status first, then the toolbar, the action area",
         300,
         50,
         {40, true, 26, true, 34, true, 22, true},
         {0, 0, 300, 0},
         {0, 0, 300, 26},
         {0, 26, 300, 26},
         {0, 26, 300, 28},
         {0, 28, 300, 50}},
        {"no height",
         300,
         0,
         {40, true, 26, true, 34, true, 22, true},
         {0, 0, 300, 0},
         {0, 0, 300, 0},
         {0, 0, 300, 0},
         {0, 0, 300, 0},
         {0, 0, 300, 0}},
    };
    // RECT has no comparison operator of its own.
    auto same = [](const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    for (const Case& c : cases) {
        const AreaRectangles r = ComputeAreaRectangles(c.width, c.height, c.areas);
        EXPECT_TRUE(same(r.identification, c.identification)) << c.what;
        EXPECT_TRUE(same(r.toolbar, c.toolbar)) << c.what;
        EXPECT_TRUE(same(r.splitter, c.splitter)) << c.what;
        EXPECT_TRUE(same(r.action, c.action)) << c.what;
        EXPECT_TRUE(same(r.status, c.status)) << c.what;
    }
    // A ratio above zero wins over the fixed width: 801 x 0.5 = 400.5 becomes 400 although 90 is
    // given. With ratio 0 the width counts, and if that is -1 as well, the -1 is passed on.
    EXPECT_EQ(SplitterBarPosition(800, 0.25, -1), 200);
    EXPECT_EQ(SplitterBarPosition(801, 0.5, 90), 400) << "truncated";
    EXPECT_EQ(SplitterBarPosition(800, 0.0, 150), 150);
    EXPECT_EQ(SplitterBarPosition(800, 0.0, -1), -1) << "the middle";
}

TEST_F(ControlShellTest, TheSplitterFillsTheControlWithTheBarWhereTheControllerSays)
{
    // The third number is the expected bar position. With neither ratio nor width it is (800 - 6)
    // / 2 = 397, the 6 being the width of the bar itself.
    struct Case {
        double ratio;
        int width;
        int bar;
    };
    // The splitter's client edge takes 2 pixels on each side: a control 804 wide gives 800.
    for (const Case c : {Case{0.25, -1, 200}, Case{0.0, -1, (800 - 6) / 2}, Case{0.0, 150, 150}}) {
        TearDown();
        log.clear();
        SetUp();
        edit.onEvent = nullptr;
        ASSERT_NE(control->CreateAndInitialise(804, 600), nullptr);
        CComPtr<FakeDtmServices> services(new FakeDtmServices);
        CComPtr<FakeDtm> dtm(new FakeDtm(services));
        // Ratio and width are set before Init, and the bar is read after the user interface has
        // started and the queue is empty.
        control->Controller().SetNavigationAreaRatio(c.ratio);
        control->Controller().SetNavigationAreaWidth(c.width);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(Init(dtm, kCall, result), S_OK);
        Pump();
        RECT place{};
        GetWindowRect(control->Splitter(), &place);
        EXPECT_EQ(place.right - place.left, 804);
        const int toolbar = control->ToolbarArea().GetHeight();
        EXPECT_EQ(toolbar, 28) << "a toolbar of 16 x 15 pictures";
        const int header = control->IdentificationArea().GetHeight();
        EXPECT_EQ(header, 70) << "43 dialog units of Tahoma 8";
        RECT status{};
        GetWindowRect(control->StatusBar(), &status);
        // The status bar's height is measured and used in the sums below, so the test does not
        // depend on one fixed value for it.
        const int statusHeight = status.bottom - status.top;
        EXPECT_GT(statusHeight, 0);
        EXPECT_EQ(status.bottom, 600) << "the status bar at the bottom";
        EXPECT_EQ(status.right - status.left, 804);
        RECT identification{};
        GetWindowRect(control->IdentificationArea(), &identification);
        EXPECT_EQ(identification.top, 0);
        EXPECT_EQ(identification.bottom, header);
        EXPECT_EQ(identification.right - identification.left, 804);
        RECT bar{};
        GetWindowRect(control->ToolbarArea(), &bar);
        EXPECT_EQ(bar.top, header);
        EXPECT_EQ(bar.bottom, header + toolbar);
        // Header and toolbar together give 70 + 28 = 98 as the splitter's top. Below it, 46 pixels
        // go to the action area and the measured height to the status bar.
        EXPECT_EQ(place.top, header + toolbar);
        EXPECT_EQ(place.bottom, 600 - statusHeight - 46) << "the splitter takes what the other areas leave";
        RECT action{};
        GetWindowRect(control->ActionArea(), &action);
        EXPECT_EQ(action.top, 600 - statusHeight - 46);
        EXPECT_EQ(action.bottom, 600 - statusHeight);
        EXPECT_EQ(action.right - action.left, 804);
        EXPECT_EQ(control->Splitter().GetSplitterPos(), c.bar) << c.ratio << " " << c.width;
        // With just the status bar left, the splitter has to begin at 0 and end where the status
        // bar starts. The rectangles are read after Pump, when the new layout is in effect.
        control->Controller().HideActionArea(true);
        control->Controller().HideToolbarArea(true);
        control->Controller().HideIdentificationArea(true);
        Pump();
        GetWindowRect(control->Splitter(), &place);
        EXPECT_EQ(place.top, 0);
        EXPECT_EQ(place.bottom, 600 - statusHeight) << "hidden areas leave their height to the splitter";
    }
}

} // namespace

namespace {

TEST_F(ControlShellTest, TheControlShowsTheTreeBesideTheViewAboveTheActions)
{
    ASSERT_NE(control->CreateAndInitialise(804, 400), nullptr);
    CComPtr<FakeDtmServices> services(new FakeDtmServices);
    services->dtmInfo = L"<DTMInfo name='PELTO 3051' deviceDescription='Pressure transmitter'/>";
    CComPtr<FakeDtm> dtm(new FakeDtm(services));
    control->Controller().SetNavigationAreaRatio(0.25);
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(Init(dtm, kCall, result), S_OK);
    // The buttons are added after Init and before the pumping, so the picture below shows them
    // already placed.
    ASSERT_TRUE(control->ActionArea().AddActionAutoWidth(1, L"Upload", 1, true));
    ASSERT_TRUE(control->ActionArea().AddActionAutoWidth(2, L"Close", 0, true));
    Pump();
    const platform::RenderedImage picture = platform::RenderWindow(*control);
    // The picture is written to disk just when the environment variable names a folder; the checks
    // do not depend on it.
    if (const char* folder = std::getenv("ZELK_PICTURE_DIR"))
        picture.WritePng(std::string(folder) + "/control-shell.png");
    ASSERT_EQ(picture.Width(), 804);
    // The white header band, then the toolbar; the tree (window colour) left of the bar at 200 + the
    // client edge, the bar in the face colour.
    EXPECT_EQ(picture.Pixel(700, 35), RGB(0xFF, 0xFF, 0xFF));
    // Searches 180 x 30 = 5400 pixels at the left of the header for dark ones. The low threshold
    // of 40 proves that lettering is there without tying the test to exact glyph shapes.
    int dark = 0;
    for (int y = 10; y < 40; ++y)
        for (int x = 20; x < 200; ++x)
            dark += GetRValue(picture.Pixel(x, y)) < 0x80;
    EXPECT_GT(dark, 40) << "the device name and description in the header";
    // Height 150 lies below header and toolbar, which end at 98. The column 2 + 200 + 3 = 205 is
    // the client edge, the bar's position and half of its 6 pixels, so it falls into the middle of
    // the bar.
    EXPECT_EQ(picture.Pixel(100, 150), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(picture.Pixel(2 + 200 + 3, 150), GetSysColor(COLOR_BTNFACE));
    RECT status{};
    GetWindowRect(control->StatusBar(), &status);
    EXPECT_EQ(status.bottom, 400);
    // The buttons must lie inside the 46 pixel strip directly above the status bar and may not run
    // past the right edge.
    for (HWND button : control->ActionArea().Buttons()) {
        RECT r{};
        GetWindowRect(button, &r);
        EXPECT_TRUE(IsWindowVisible(button));
        EXPECT_GE(r.top, status.top - 46);
        EXPECT_LE(r.bottom, status.top);
        EXPECT_LE(r.right, 804);
    }
}

} // namespace

namespace {

// The Tab order is a ring of tree, view and action buttons. Toolbar, header and status bar offer
// no stop here, so the last button leads back to the tree and Shift+Tab from the tree to the last
// button.
TEST_F(ControlShellTest, TabWalksFromTheTreeThroughTheViewAndTheActions)
{
    ASSERT_NE(control->CreateAndInitialise(804, 400), nullptr);
    CComPtr<FakeDtmServices> services(new FakeDtmServices);
    CComPtr<FakeDtm> dtm(new FakeDtm(services));
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(Init(dtm, kCall, result), S_OK);
    ASSERT_TRUE(control->ActionArea().AddActionAutoWidth(1, L"Upload", 1, true));
    ASSERT_TRUE(control->ActionArea().AddActionAutoWidth(2, L"Close", 0, true));
    // WS_EX_CONTROLPARENT lets the dialog's Tab navigation go into the window and find the button;
    // without it the view would be treated as a single control.
    HWND viewWindow = CreateTestWindow(WS_CHILD, 0, 0, 100, 100, control->Splitter(), WS_EX_CONTROLPARENT);
    HWND viewButton = CreateButton(viewWindow, 10, 10);
    ASSERT_TRUE(control->Controller().RegisterView(5, new FakeView(log, "view", viewWindow)));
    control->Controller().ActivateView(5);
    Pump();
    const std::vector<HWND> buttons = control->ActionArea().Buttons();
    // Gives the walk a known start. The queue is pumped after each key, because the focus moves
    // when the key message is processed.
    SetFocus(control->NavigationTree());
    Pump();
    ui::Key(VK_TAB);
    Pump();
    EXPECT_EQ(GetFocus(), viewButton) << "tree to view";
    ui::Key(VK_TAB);
    Pump();
    EXPECT_EQ(GetFocus(), buttons[0]) << "view to the action area";
    ui::Key(VK_TAB);
    Pump();
    EXPECT_EQ(GetFocus(), buttons[1]);
    ui::Key(VK_TAB);
    Pump();
    EXPECT_EQ(GetFocus(), control->NavigationTree()) << "around to the tree";
    ui::Key(VK_TAB, ui::kShift);
    Pump();
    EXPECT_EQ(GetFocus(), buttons[1]) << "and back";
}

// The header stands at the top of the control but comes last in the ring: tree, action button,
// header button, tree. No view is registered, so the step from the tree goes straight to the
// action area.
TEST_F(ControlShellTest, TabReachesAViewEmbeddedInTheHeaderAfterTheActions)
{
    ASSERT_NE(control->CreateAndInitialise(804, 400), nullptr);
    CComPtr<FakeDtmServices> services(new FakeDtmServices);
    CComPtr<FakeDtm> dtm(new FakeDtm(services));
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(Init(dtm, kCall, result), S_OK);
    ASSERT_TRUE(control->ActionArea().AddActionAutoWidth(1, L"Upload", 1, true));
    HWND headerView =
        CreateTestWindow(WS_CHILD | WS_VISIBLE, 0, 0, 100, 40, control->IdentificationArea(), WS_EX_CONTROLPARENT);
    HWND headerButton = CreateButton(headerView, 4, 4);
    auto* embedded = new FakeView(log, "header", headerView, false);
    // The preferred size is set before the view is handed over, so that it is known when the
    // header places the view.
    embedded->preferred = SIZE{100, 40};
    control->IdentificationArea().SetEmbeddedView(embedded);
    Pump();
    // A hidden view would be passed over by Tab, so the walk makes sense just when this holds.
    ASSERT_TRUE(IsWindowVisible(headerView));
    const HWND button = control->ActionArea().Buttons()[0];
    SetFocus(control->NavigationTree());
    Pump();
    ui::Key(VK_TAB);
    Pump();
    EXPECT_EQ(GetFocus(), button) << "no view: tree to the action area";
    ui::Key(VK_TAB);
    Pump();
    EXPECT_EQ(GetFocus(), headerButton) << "action area to the header";
    ui::Key(VK_TAB);
    Pump();
    EXPECT_EQ(GetFocus(), control->NavigationTree()) << "header to the tree";
    ui::Key(VK_TAB, ui::kShift);
    Pump();
    EXPECT_EQ(GetFocus(), headerButton) << "and back";
}

} // namespace
