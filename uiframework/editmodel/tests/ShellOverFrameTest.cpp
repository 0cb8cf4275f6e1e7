// Controls of the shell over the real DTM and the simulated transmitter, on the frame's thread: the
// simulation and diagnosis controls opened before the DTM is online and before any online control
// leave their loading state, and the online control's tabbed container, from a menu table of the
// test, survives tab switches past the resource guard's limit with one refresh per activation.
#include "dtmcore/DTMCoreIdentifiers.h"
#include "dtmcore/tests/threading/FrameDocuments.h"
#include "platform/com/ComObject.h"
#include "platform/ui/Input.h"
#include "tools/simhart/PeltoDeviceImage.h"
#include "tools/testframe/TestFrame.h"
#include "uiframework/editmodel/tests/EditModelTestSupport.h"
#include "uiframework/shell/TabbedApplicationViewBase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace testframe;

namespace {

using namespace edittest;

// Builds the document that tells Init which function the control was opened for; 13, for example,
// becomes functionId="13".
std::wstring FunctionCall(int functionId)
{
    return L"<FDT xmlns=\"x-schema:DTMFunctionCallSchema.xml\"><FunctionCall functionId=\"" +
           std::to_wstring(functionId) + L"\"/></FDT>";
}

// The DTM's services as a control sees them, with the layouts of a menu table of the test in place
// of the device's; every other call goes to the DTM. Counts the view data asked for per view.
class CMenuTableServices : public platform::ComObject<IDTMBaseServices, IZelkParameterAccess> {
public:
    // The raw pointers go into smart pointers that take their own references, so the caller may
    // drop its own afterwards.
    CMenuTableServices(IDTMBaseServices* services, IZelkParameterAccess* access, std::wstring layout,
                       std::map<LONG, std::wstring> menus)
        : m_services(services), m_access(access), m_layout(std::move(layout)), m_menus(std::move(menus))
    {
    }
    // Written and read on the frame's thread only, the tests going through OnFrame, so it has no
    // lock.
    std::map<LONG, int> viewDataCalls;

    // Answers for its own two interfaces first, so the control gets the test's layouts, and passes
    // just the unknown ones to the DTM. An interface obtained that way belongs to the DTM, and a
    // query made from it does not lead back here.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        const HRESULT hr = ComObject::QueryInterface(iid, object);
        return hr == E_NOINTERFACE ? m_services->QueryInterface(iid, object) : hr;
    }

    // IDTMBaseServices
    HRESULT CloseRequest(BSTR invokeId) override { return m_services->CloseRequest(invokeId); }
    HRESULT GetLanguageText(BSTR key, BSTR* text) override { return m_services->GetLanguageText(key, text); }
    HRESULT LockDataSet(VARIANT_BOOL* locked) override { return m_services->LockDataSet(locked); }
    HRESULT UnlockDataSet(VARIANT_BOOL* unlocked) override { return m_services->UnlockDataSet(unlocked); }
    HRESULT GetVersionInfo(BSTR* info) override { return m_services->GetVersionInfo(info); }
    HRESULT GetDTMInfo(BSTR* info) override { return m_services->GetDTMInfo(info); }
    HRESULT GetItem(BSTR name, VARIANT* value) override { return m_services->GetItem(name, value); }
    HRESULT SetItem(BSTR name, VARIANT value, VARIANT_BOOL* result) override
    {
        return m_services->SetItem(name, value, result);
    }
    HRESULT RegisterActiveXControl(BSTR progId, BSTR invokeId, IDtmActiveXControl* control, VARIANT_BOOL lock,
                                   VARIANT_BOOL* result) override
    {
        return m_services->RegisterActiveXControl(progId, invokeId, control, lock, result);
    }
    HRESULT UnregisterActiveXControl(BSTR invokeId, VARIANT_BOOL registration, VARIANT_BOOL* result) override
    {
        return m_services->UnregisterActiveXControl(invokeId, registration, result);
    }

    // IZelkParameterAccess
    HRESULT GetLayoutDescription(BSTR, LONG, BSTR* layout) override { return Answer(m_layout, layout); }
    HRESULT GetMenuLayoutDescription(BSTR, LONG, LONG viewId, BSTR* layout) override
    {
        // A view missing from the table gets an empty layout with S_OK, not an error, so the
        // control sees a DTM that has no layout for it.
        const auto found = m_menus.find(viewId);
        return Answer(found == m_menus.end() ? std::wstring() : found->second, layout);
    }
    HRESULT GetViewData(BSTR progId, LONG uiKind, LONG viewId, BSTR* data) override
    {
        // Passed on without counting. Only requests for the data of a view's controls count as a
        // refresh.
        return m_access->GetViewData(progId, uiKind, viewId, data);
    }
    HRESULT GetViewDataForControls(LONG uiKind, LONG viewId, BSTR controls, BSTR* data) override
    {
        // Counted before the call goes out, so a refresh the DTM fails is counted as well.
        ++viewDataCalls[viewId];
        return m_access->GetViewDataForControls(uiKind, viewId, controls, data);
    }
    HRESULT GetParameterDescription(LONG uiKind, LONG reserved, LONG id, LONG* kind, BSTR* data) override
    {
        return m_access->GetParameterDescription(uiKind, reserved, id, kind, data);
    }
    HRESULT SetEngineeringValue(LONG uiKind, LONG id, BSTR value, BSTR* error) override
    {
        return m_access->SetEngineeringValue(uiKind, id, value, error);
    }
    HRESULT RequestParameterRead(LONG uiKind, BSTR control, LONG id, VARIANT_BOOL front, VARIANT_BOOL* posted) override
    {
        return m_access->RequestParameterRead(uiKind, control, id, front, posted);
    }
    HRESULT RequestApplyData(LONG uiKind, BSTR applyData, LONG id, BSTR value, VARIANT_BOOL front,
                             VARIANT_BOOL* posted) override
    {
        return m_access->RequestApplyData(uiKind, applyData, id, value, front, posted);
    }
    HRESULT CancelParameterReads(BSTR control, VARIANT_BOOL all, VARIANT_BOOL* done) override
    {
        return m_access->CancelParameterReads(control, all, done);
    }
    HRESULT CancelApplyData(BSTR applyData, VARIANT_BOOL all, VARIANT_BOOL* done) override
    {
        return m_access->CancelApplyData(applyData, all, done);
    }
    HRESULT ManageEditSession(LONG uiKind, LONG operation, BSTR text, VARIANT_BOOL* result) override
    {
        return m_access->ManageEditSession(uiKind, operation, text, result);
    }
    HRESULT GetDataSourceOfFunction(BSTR functionCall, LONG* source) override
    {
        return m_access->GetDataSourceOfFunction(functionCall, source);
    }
    HRESULT ParameterExists(LONG uiKind, LONG id, VARIANT_BOOL* exists) override
    {
        return m_access->ParameterExists(uiKind, id, exists);
    }

private:
    static HRESULT Answer(const std::wstring& text, BSTR* out)
    {
        // COM methods report a missing out pointer this way. Otherwise the caller receives a
        // string it has to free; an empty text becomes a string of length 0, not a null pointer.
        if (!out)
            return E_POINTER;
        *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return S_OK;
    }

    CComPtr<IDTMBaseServices> m_services;
    CComPtr<IZelkParameterAccess> m_access;
    std::wstring m_layout;
    std::map<LONG, std::wstring> m_menus;
};

// The edit model of a control, reaching the DTM through the menu table's services when it has one.
class MenuTableEditModel : public TestEditModel {
public:
    using TestEditModel::TestEditModel;
    // Left empty, the edit model uses the DTM's services directly, as the simulation and diagnosis
    // controls do here.
    std::wstring layout;
    std::map<LONG, std::wstring> menus;
    CComPtr<CMenuTableServices> services;

    // Swaps in the test's services before the base class starts, because a start with the DTM's
    // own services would use the device's layouts. When the DTM offers no parameter access nothing
    // is swapped.
    void Start() override
    {
        if (!layout.empty() && m_baseServices) {
            CComPtr<IZelkParameterAccess> access;
            if (SUCCEEDED(
                    m_baseServices->QueryInterface(IID_IZelkParameterAccess, reinterpret_cast<void**>(&access)))) {
                // The new object takes its own reference to the DTM's services before
                // m_baseServices is overwritten on the next line.
                services = new CMenuTableServices(m_baseServices, access, layout, menus);
                m_baseServices = static_cast<IDTMBaseServices*>(services.p);
            }
        }
        TestEditModel::Start();
    }
};

// Each test has its own frame, DTM and simulated device. Controls live on the frame's thread, so a
// test reaches them through OnFrame, WaitUntil or the thread's Run and never directly while they
// work.
class ShellOverFrameTest : public ::testing::Test {
protected:
    // The edit model is owned here; the control is held by one counted reference, taken in Open
    // and given back in TearDown. The control knows its edit model by a plain pointer, so the
    // model has to go last.
    struct Opened {
        std::unique_ptr<MenuTableEditModel> edit;
        shelltest::ShellTestControl* control = nullptr;
    };

    void SetUp() override
    {
        m_image.InstallOn(m_frame.Device());
        // The simulated communication answers all three kinds of request inline, so the tests need
        // not release answers themselves.
        for (RequestKind kind : {RequestKind::Connect, RequestKind::Transaction, RequestKind::Disconnect})
            m_frame.Communication().SetAnswerMode(kind, AnswerMode::Inline);
        // The DTM is created, given storage and an environment, then initialised and configured,
        // in that order. An assertion ends this function at the first failing step, so a derived
        // SetUp must check for failure before it goes on.
        ASSERT_EQ(m_frame.CreateDtm(kDTMCoreIndependentProgId), S_OK);
        ASSERT_EQ(m_frame.InitNewPersistence(), S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(m_frame.Environment(&result), S_OK);
        ASSERT_EQ(m_frame.CallDtm<IDtm>(
                      [&](IDtm* dtm) { return dtm->InitNew(_bstr_t(frame_documents::kDeviceType), &result); }),
                  S_OK);
        ASSERT_EQ(m_frame.CallDtm<IDtm>(
                      [&](IDtm* dtm) { return dtm->Config(_bstr_t(frame_documents::kMaintenance), &result); }),
                  S_OK);
    }
    void TearDown() override
    {
        // Runs on the frame's thread because Windows lets only the thread that created a window
        // destroy it.
        m_frame.Thread().Run([this] {
            for (Opened& opened : m_opened) {
                VARIANT_BOOL released = VARIANT_FALSE;
                opened.control->PrepareToRelease(&released);
                if (opened.control->IsWindow())
                    opened.control->DestroyWindow();
                // Handles messages still queued while the control and its edit model exist. Only
                // then is the reference given back, and the model deleted after it.
                Pump();
                opened.control->Release();
                opened.edit.reset();
            }
            m_opened.clear();
            return S_OK;
        });
    }
    // A control of the shell with the variant's edit model, initialised with the DTM on the frame's
    // thread; prepare runs on the edit model before.
    Opened& Open(const EditModelFeatures& features, const wchar_t* progId, int functionId,
                 const std::function<void(MenuTableEditModel&)>& prepare = {})
    {
        // The record is added before anything can fail, so TearDown also finds a control whose
        // Init did not succeed.
        m_opened.emplace_back();
        Opened& opened = m_opened.back();
        const HRESULT hr = m_frame.CallDtm<IDtm>([&](IDtm* dtm) {
            opened.edit = std::make_unique<MenuTableEditModel>(features);
            // Must come before Init, because layouts, menus and timeouts set on the edit model are
            // needed once it starts.
            if (prepare)
                prepare(*opened.edit);
            opened.control = new shelltest::ShellTestControl;
            opened.control->AddRef();
            opened.control->SetProgId(progId);
            opened.control->EnableDeferredUpdates(true);
            opened.control->SetEditModel(opened.edit.get());
            opened.control->CreateAndInitialise(800, 600);
            VARIANT_BOOL initialised = VARIANT_FALSE;
            // The new record is already counted, so the first control gets "invoke-1" and the
            // second "invoke-2". No two open controls share an id.
            const std::wstring invokeId = L"invoke-" + std::to_wstring(m_opened.size());
            // The temporary strings live until the end of this statement, which covers the whole
            // call to Init.
            const HRESULT init =
                opened.control->Init(_bstr_t(invokeId.c_str()).GetBSTR(),
                                     _bstr_t(FunctionCall(functionId).c_str()).GetBSTR(), dtm, &initialised);
            // Folds two answers into one: a control that returns S_OK but reports itself as not
            // initialised counts as failed.
            return SUCCEEDED(init) && initialised == VARIANT_TRUE ? S_OK : E_FAIL;
        });
        // Does not stop the test, because the function has to return a record. Callers check the
        // control pointer themselves.
        EXPECT_EQ(hr, S_OK);
        return opened;
    }
    // Runs the frame thread's queue until the condition holds there (real time, at most timeoutMs).
    bool WaitUntil(const std::function<bool()>& condition, unsigned timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // Queue and condition are handled in one visit to the frame's thread, so the condition
            // sees the state right after the messages.
            bool holds = false;
            m_frame.Thread().Run([&] {
                Pump();
                holds = condition();
                return S_OK;
            });
            if (holds)
                return true;
            // Tested after the condition, so there is at least one attempt even with a timeout of
            // 0, and a success in the last round still counts.
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            // Sleeps on the test's thread and leaves the frame's thread free to work in between.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Runs on the frame thread and answers what the call answers.
    template <class Result> Result OnFrame(const std::function<Result()>& call)
    {
        // Result cannot be deduced from a lambda, so callers name it, as in OnFrame<long>. It
        // needs a default value, which the call then replaces on the frame's thread.
        Result result{};
        m_frame.Thread().Run([&] {
            result = call();
            return S_OK;
        });
        return result;
    }

    // Declared before the frame it is installed on, so it is destroyed after it.
    simhart::CPeltoDeviceImage m_image;
    CTestFrame m_frame{CFrameInstallation::RealDtm()};
    // A list, so that an opened control's record stays where it is.
    std::list<Opened> m_opened;
};

TEST_F(ShellOverFrameTest, SimulationAndDiagnosisOpenedFirstLeaveLoadingOnceTheDtmIsOnline)
{
    // A short silence, in milliseconds, so that the test does not have to sit out the normal
    // timeout.
    constexpr UINT kSilence = 1500;
    const auto shortSilence = [](MenuTableEditModel& edit) { edit.GetUploader().SetSilenceTimeout(kSilence); };
    Opened& simulation = Open(kSimulationFeatures, L"ZELK_HART_PELTO_Simulation.UICtrl", 13, shortSilence);
    Opened& diagnosis = Open(kDiagnosisFeatures, L"ZELK_HART_PELTO_Diagnosis.UICtrl", 12, shortSilence);
    ASSERT_TRUE(simulation.control && diagnosis.control);
    for (Opened* opened : {&simulation, &diagnosis}) {
        SCOPED_TRACE(opened->edit->Features().name);
        // State 1 means the uploader still waits and 0 that it has finished; the toolbar stays
        // hidden in between.
        EXPECT_EQ(OnFrame<long>([&] { return opened->edit->GetUploader().GetState(); }), 1)
            << "the DTM still wants the identity check: the control waits for the run";
        EXPECT_FALSE(OnFrame<bool>([&] { return opened->control->ToolbarArea().IsVisible(); }));
    }

    // Online through the frame's own upload: no control's run, so nothing that ends theirs.
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(m_frame.SetCommunication(&result), S_OK);
    ASSERT_EQ(result, VARIANT_TRUE);
    ASSERT_EQ(m_frame.CallDtm<IDtmOnlineParameter>([&](IDtmOnlineParameter* dtm) {
        return dtm->UploadRequest(_bstr_t(L"upload-1"), _bstr_t(L""), &result);
    }),
              S_OK);
    ASSERT_EQ(result, VARIANT_TRUE);
    // The DTM is online once this event arrives. Waiting for it first keeps the upload's own
    // duration, up to 60 seconds, out of the limit used below.
    ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnUploadFinished", 1, 60000));
    for (Opened* opened : {&simulation, &diagnosis}) {
        SCOPED_TRACE(opened->edit->Features().name);
        // The limit is the silence plus a generous margin: 1500 + 20000 = 21500 ms. All three
        // conditions must hold in the same visit, so a control that is online but still hides its
        // toolbar does not pass.
        EXPECT_TRUE(WaitUntil(
            [&] {
                return opened->edit->GetUploader().GetState() == 0 && opened->edit->IsOnline() &&
                       opened->control->ToolbarArea().IsVisible();
            },
            kSilence + 20000))
            << "no run ever comes: the silence ends the loading";
        // Ending the wait is not enough. A control that only gave up would have no views.
        EXPECT_FALSE(OnFrame<bool>([&] { return opened->control->Controller().GetViews().empty(); }))
            << "the layout was loaded";
    }
}

// The online control with a menu table of the test: many plain views and a tabbed container of six
// pages that show a parameter of the device.
class TabbedOverFrameTest : public ShellOverFrameTest {
protected:
    // The plain views run from 1006001 to 1006030 and the pages from 1007001 to 1007006, with the
    // container just below at 1007000. The ranges must not overlap, since the menus are looked up
    // by view id.
    static constexpr long kFirstView = 1006001;
    static constexpr int kViews = 30;
    static constexpr long kContainer = 1007000;
    static constexpr long kFirstPage = 1007001;
    static constexpr int kPages = 6;

    static std::wstring Menu(const std::wstring& view)
    {
        return L"<UILayoutDescription><ApplicationArea>" + view + L"</ApplicationArea></UILayoutDescription>";
    }
    // One control for parameter 511, used in every plain view and page. The last check of the test
    // searches for this tag.
    static std::wstring Parameter()
    {
        return L"<FdtPackedAsciiControl tag=\"511\" parameterAlignment=\"0\" showInstanceDatasetIcon=\"0\">"
               L"<Location newRow=\"1\" column=\"0\"/></FdtPackedAsciiControl>";
    }
    void SetUp() override
    {
        ShellOverFrameTest::SetUp();
        // A failed assertion in the base class returns only from the base SetUp, so without this
        // the control would be opened on a DTM that is not ready.
        if (HasFatalFailure())
            return;
        std::wstring entries;
        std::map<LONG, std::wstring> menus;
        for (long id = kFirstView; id < kFirstView + kViews; ++id) {
            const std::wstring text = std::to_wstring(id);
            entries += L"<Entry label=\"View " + text + L"\" assignedApplicationViewId=\"" + text + L"\"/>";
            menus[static_cast<LONG>(id)] =
                Menu(L"<GenericView viewId=\"" + text + L"\" layoutManager=\"MultiColumnLayout\">" + Parameter() +
                     L"</GenericView>");
        }
        std::wstring pages;
        for (int i = 0; i < kPages; ++i)
            pages += L"<GenericView viewId=\"" + std::to_wstring(kFirstPage + i) + L"\" label=\"Page " +
                     std::to_wstring(i) + L"\" layoutManager=\"MultiColumnLayout\">" + Parameter() + L"</GenericView>";
        menus[kContainer] =
            Menu(L"<TabbedContainer viewId=\"" + std::to_wstring(kContainer) + L"\">" + pages + L"</TabbedContainer>");
        // One root entry leads to the first plain view and holds the 30 view entries and the
        // container's entry below it. The tree needs an entry for each view because Select goes
        // through the navigation area.
        const std::wstring layout =
            L"<UILayoutDescription><NavigationArea><Entry label=\"Device\" assignedApplicationViewId=\"" +
            std::to_wstring(kFirstView) + L"\" tag=\"RootItem\">" + entries + L"<Entry label=\"Pages\" " +
            L"assignedApplicationViewId=\"" + std::to_wstring(kContainer) +
            L"\"/></Entry></NavigationArea></UILayoutDescription>";
        m_online = &Open(kOnlineFeatures, kProgId, 3, [&](MenuTableEditModel& edit) {
            edit.layout = layout;
            edit.menus = menus;
        });
        ASSERT_NE(m_online->control, nullptr);
        VARIANT_BOOL result = VARIANT_FALSE;
        // Communication is set only after the control is open. The test requests no upload itself;
        // it waits for the control's own run to end.
        ASSERT_EQ(m_frame.SetCommunication(&result), S_OK);
        ASSERT_TRUE(WaitUntil(
            [&] { return m_online->edit->GetUploader().GetState() == 0 && m_online->edit->IsOnline(); }, 60000));
    }
    CUIController& Controller() { return m_online->control->Controller(); }
    // Looks the container up anew each time, because the resource guard may drop the view and a
    // later activation builds another. A kept pointer could outlive its view; null means that it
    // is not there now.
    CTabbedApplicationViewBase* Container()
    {
        return dynamic_cast<CTabbedApplicationViewBase*>(Controller().GetView(kContainer));
    }
    // The entry of the view selected in the tree, as the user does, on the frame's thread.
    void Select(long viewId)
    {
        m_frame.Thread().Run([&] {
            m_online->control->NavigationArea().SelectView(static_cast<int>(viewId));
            // Lets messages caused by the selection run before the test looks at the result.
            Pump();
            return S_OK;
        });
    }
    // A click in the middle of the tab; false when there is no container to click.
    bool ClickTab(int index)
    {
        return OnFrame<bool>([&] {
            CTabbedApplicationViewBase* container = Container();
            if (!container)
                return false;
            HWND tabs = container->GetTabControl().m_hWnd;
            RECT item{};
            // Fills the tab's rectangle in the tab control's own coordinates. A tab from 60 to
            // 120, for example, is clicked at x = 90.
            SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
            const bool clicked =
                platform::ui::Click(tabs, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
            Pump();
            return clicked;
        });
    }
    size_t History()
    {
        return OnFrame<size_t>([&] { return m_online->edit->GetViewHistory().size(); });
    }
    int ViewDataCalls(long viewId)
    {
        // Reading a view that was never asked for adds an entry with 0, which is the right count.
        return OnFrame<int>([&] { return m_online->edit->services->viewDataCalls[static_cast<LONG>(viewId)]; });
    }
    bool ContainerIsCurrent()
    {
        // Checks that the view exists, that the controller has it as current and that it leads the
        // history. A tab switch that recorded the page instead of its container would fail the
        // last part.
        return OnFrame<bool>([&] {
            return Container() != nullptr && Controller().GetCurrentViewId() == kContainer &&
                   m_online->edit->GetViewHistory().front() == kContainer;
        });
    }

    Opened* m_online = nullptr;
};

// First checks the refresh count and the history below the guard's limit, then goes past it and
// switches tabs again.
TEST_F(TabbedOverFrameTest, TheContainerSurvivesTabSwitchesPastTheGuardsLimit)
{
    // Proves that the test's services were swapped in. The view data counts read through this
    // pointer, so the test must stop here if it is null.
    ASSERT_NE(OnFrame<void*>([&] { return static_cast<void*>(m_online->edit->services.p); }), nullptr);
    for (long id = kFirstView + 1; History() < 18 && id < kFirstView + kViews; ++id)
        Select(id);
    // The loop also ends when it runs out of views, so the number reached has to be checked.
    ASSERT_EQ(History(), 18u);

    // Shown once: one refresh. Each tab: one more, and the container stays the view remembered.
    Select(kContainer);
    ASSERT_TRUE(ContainerIsCurrent());
    EXPECT_EQ(ViewDataCalls(kContainer), 1);
    // Starts at 1 because page 0 is already showing when the container opens.
    for (int tab = 1; tab < kPages; ++tab) {
        SCOPED_TRACE(tab);
        ASSERT_TRUE(ClickTab(tab));
        ASSERT_TRUE(ContainerIsCurrent());
        EXPECT_EQ(OnFrame<int>([&] { return Container()->GetTabControl().GetCurrentIndex(); }), tab);
        // One refresh for showing the container and one per switch: after tab 3 the count is 4,
        // after tab 5 it is 6. A double refresh would show at the first tab.
        EXPECT_EQ(ViewDataCalls(kContainer), 1 + tab);
    }
    // 18 views plus the container. The five tab switches added nothing.
    EXPECT_EQ(History(), 19u);

    // Past the limit: the guard keeps five views, the container among them whenever it is shown.
    for (long id = kFirstView; id < kFirstView + kViews; ++id)
        Select(id);
    // All 30 plain views have now been selected in addition to the container, so a history below
    // 25 shows that views were dropped.
    EXPECT_LT(History(), 25u);
    Select(kContainer);
    ASSERT_TRUE(ContainerIsCurrent()) << "built again from its menu layout when it was dropped";
    // Three rounds over six tabs give 18 more switches, each of which must leave the container in
    // place after the guard has been at work.
    for (int round = 0; round < 3; ++round)
        for (int tab = 0; tab < kPages; ++tab) {
            ASSERT_TRUE(ClickTab(tab));
            ASSERT_TRUE(ContainerIsCurrent());
        }
    // The page shown shows the device's value.
    EXPECT_TRUE(OnFrame<bool>([&] {
        // The last click was on tab 5, so this list belongs to a page opened after views had been
        // dropped, not to the container's first page.
        const std::wstring list = Container()->GetControlList().wstr();
        return list.find(L"tag=\"511\"") != std::wstring::npos;
    }));
}

} // namespace
