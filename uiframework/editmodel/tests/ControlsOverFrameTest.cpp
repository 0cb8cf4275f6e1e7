// The four controls of the edit model's test library, opened by their ProgIDs through the test frame
// on the real DTM and the simulated transmitter: each starts as its variant does, the online
// control carries an entered value to the device, and a device method started from a button of the
// online control runs page by page, answered by a script through the page's controls.
#include "dtmcore/DTMCoreIdentifiers.h"
#include "platform/controls/ButtonControl.h"
#include "platform/controls/TreeView.h"
#include "platform/ui/Render.h"
#include "tools/simhart/PeltoDeviceImage.h"
#include "tools/testframe/TestFrame.h"
#include "uiframework/editmodel/tests/library/EditModelTestControlLibrary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

using namespace testframe;

namespace {

constexpr wchar_t kCall[] = L"<FDT xmlns=\"x-schema:DTMFunctionCallSchema.xml\"><FunctionCall functionId=\"3\"/></FDT>";
constexpr const wchar_t* kDeviceType =
    L"<fdt:DtmDeviceType xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" manufacturerId=\"107\" deviceTypeId=\"233\" "
    L"dtmDevTypeID=\"ZELK_HART_PELTO\" dtmDevTypeIDVersion=\"2\"><fdt:VersionInformation name=\"PELTO\" "
    L"vendor=\"Zelk\" version=\"2\" date=\"2026-12-26\"/><fdt:BusCategories><fdt:BusCategory "
    L"busCategory=\"036D1498-387B-11D4-86E1-00E0987270B9\" busCategoryName=\"HART\">"
    L"<fdt:CommunicationTypeEntry communicationType=\"required\"/></fdt:BusCategory></fdt:BusCategories>"
    L"</fdt:DtmDeviceType>";
constexpr const wchar_t* kMaintenance =
    L"<FDT xmlns=\"x-schema:FDTUserInformationSchema.xml\"><UserInformation userLevel=\"maintenance\"/></FDT>";

InstallOptions WithControlLibrary()
{
    InstallOptions options = CFrameInstallation::RealDtm();
    options.libraries.push_back(ZELK_EDITMODEL_CONTROL_LIBRARY);
    return options;
}

class ControlsOverFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_image.InstallOn(m_frame.Device());
        for (RequestKind kind : {RequestKind::Connect, RequestKind::Transaction, RequestKind::Disconnect})
            m_frame.Communication().SetAnswerMode(kind, AnswerMode::Inline);
        ASSERT_EQ(m_frame.CreateDtm(kDTMCoreIndependentProgId), S_OK);
        ASSERT_EQ(m_frame.InitNewPersistence(), S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(m_frame.Environment(&result), S_OK);
        ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(kDeviceType), &result); }), S_OK);
        ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->Config(_bstr_t(kMaintenance), &result); }), S_OK);
    }
    std::wstring State(const std::wstring& id, const wchar_t* name)
    {
        _bstr_t value;
        EXPECT_EQ(m_frame.CallUIControl<IEditModelTestControl>(id,
                                                               [&](IEditModelTestControl* control) {
                                                                   return control->GetEditModelState(
                                                                       _bstr_t(name).GetBSTR(), value.GetAddress());
                                                               }),
                  S_OK);
        return value.length() ? value.wstr() : std::wstring();
    }
    // Waits, in real time, until the state has the value.
    bool WaitForState(const std::wstring& id, const wchar_t* name, const std::wstring& value, int seconds = 15)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (State(id, name) != value) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Opens the online control and waits until it is online.
    std::wstring OpenOnline()
    {
        std::wstring id;
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(m_frame.OpenUIControl(kOnlineControlProgId, kCall, &id, &result), S_OK);
        EXPECT_EQ(m_frame.SetCommunication(&result), S_OK);
        // The DTM's worker checks the device and reads it first; under a loaded machine that takes a while.
        EXPECT_TRUE(WaitForState(id, L"online", L"true", 90));
        return id;
    }
    HRESULT Control(const std::wstring& id, const std::function<HRESULT(IEditModelTestControl*)>& call)
    {
        return m_frame.CallUIControl<IEditModelTestControl>(id, call);
    }
    // A click on the button of the tag in the current view, as the user clicks it.
    bool Click(const std::wstring& id, const wchar_t* tag)
    {
        HWND window = nullptr;
        if (Control(id, [&](IEditModelTestControl* c) {
                return c->GetButtonWindow(_bstr_t(tag).GetBSTR(), &window);
            }) != S_OK)
            return false;
        return m_frame.Thread().Run([&] {
            SendMessageW(window, BM_CLICK, 0, 0);
            return S_OK;
        }) == S_OK;
    }

    simhart::CPeltoDeviceImage m_image;
    CTestFrame m_frame{WithControlLibrary()};
};

// A view with a button that starts the loop test, in place of the DTM's basic setup view: a reload
// that the method's end carries out brings the DTM's own view of that id back.
constexpr long kTestView = 1005002;
constexpr wchar_t kMethodButtonView[] =
    L"<UILayoutDescription><ApplicationArea><GenericView viewId='1005002' layoutManager='SingleColumnLayout'>"
    L"<FakeMethodButton controlId='30001' tag='transmitter_loop_test' label='Loop test' actionId='600'/>"
    L"</GenericView></ApplicationArea></UILayoutDescription>";

} // namespace

TEST_F(ControlsOverFrameTest, EachControlStartsOnTheDtmAsItsVariantDoes)
{
    struct Case {
        const wchar_t* progId;
        const wchar_t* variant;
        const wchar_t* navigationHidden;
        const wchar_t* refreshTimer;
    };
    const Case cases[] = {
        {kOnlineControlProgId, L"online", L"false", L"true"},
        {kObserveControlProgId, L"observe", L"false", L"true"},
        {kSimulationControlProgId, L"simulation", L"true", L"false"},
        {kDiagnosisControlProgId, L"diagnosis", L"false", L"false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(_bstr_t(c.progId).utf8());
        std::wstring id;
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(m_frame.OpenUIControl(c.progId, kCall, &id, &result), S_OK);
        EXPECT_EQ(result, VARIANT_TRUE);
        EXPECT_EQ(State(id, L"variant"), c.variant);
        EXPECT_EQ(State(id, L"parameterAccess"), L"true");
        // This library has no built-in views to make: only the layout's views are registered.
        const std::wstring views = State(id, L"views");
        for (const wchar_t* builtIn : {L"1005101", L"1005007", L"1005102"})
            EXPECT_EQ(views.find(builtIn), std::wstring::npos) << builtIn;
        EXPECT_EQ(State(id, L"navigationHidden"), c.navigationHidden);
        EXPECT_EQ(State(id, L"refreshTimer"), c.refreshTimer);
        EXPECT_EQ(State(id, L"ratio").rfind(L"0.2", 0), 0u);
        VARIANT_BOOL released = VARIANT_FALSE;
        EXPECT_EQ(m_frame.CloseUIControl(id, &released), S_OK);
        EXPECT_EQ(released, VARIANT_TRUE);
    }
}

TEST_F(ControlsOverFrameTest, TheOnlineControlGoesOnlineAndCarriesAnEnteredValueToTheDevice)
{
    std::wstring id;
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(m_frame.OpenUIControl(kOnlineControlProgId, kCall, &id, &result), S_OK);
    ASSERT_EQ(result, VARIANT_TRUE);
    ASSERT_EQ(m_frame.SetCommunication(&result), S_OK);
    ASSERT_EQ(result, VARIANT_TRUE);
    EXPECT_TRUE(WaitForState(id, L"online", L"true"));

    const std::vector<BYTE> before = m_image.Field("descriptor");
    VARIANT_BOOL handled = VARIANT_FALSE;
    _bstr_t error;
    ASSERT_EQ(m_frame.CallUIControl<IEditModelTestControl>(id,
                                                           [&](IEditModelTestControl* control) {
                                                               return control->EnterText(_bstr_t(L"511").GetBSTR(),
                                                                                         _bstr_t(L"TANK 12").GetBSTR(),
                                                                                         &handled, error.GetAddress());
                                                           }),
              S_OK);
    EXPECT_EQ(handled, VARIANT_TRUE);
    EXPECT_EQ(error.length(), 0u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (m_image.Field("descriptor") == before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(m_image.Field("descriptor"), before) << "the device got the new descriptor";

    // A control whose tag is no parameter id shows our text in the DTM's language.
    ASSERT_EQ(m_frame.CallUIControl<IEditModelTestControl>(id,
                                                           [&](IEditModelTestControl* control) {
                                                               return control->EnterText(_bstr_t(L"12a").GetBSTR(),
                                                                                         _bstr_t(L"1").GetBSTR(),
                                                                                         &handled, error.GetAddress());
                                                           }),
              S_OK);
    EXPECT_EQ(handled, VARIANT_FALSE);
    EXPECT_EQ(error, _bstr_t(L"The value could not be passed to the device. Enter it again."));
}

TEST_F(ControlsOverFrameTest, ANavigationEntryShowsItsViewWithTheDevicesValues)
{
    std::wstring id;
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(m_frame.OpenUIControl(kOnlineControlProgId, kCall, &id, &result), S_OK);
    ASSERT_EQ(m_frame.SetCommunication(&result), S_OK);
    ASSERT_TRUE(WaitForState(id, L"online", L"true"));
    const HWND tree = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoull(State(id, L"navigationTree"))));
    ASSERT_NE(tree, nullptr);
    // The entry under the root, chosen as the user chooses it.
    ASSERT_EQ(m_frame.Thread().Run([&] {
        const auto root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
        const auto entry = reinterpret_cast<HTREEITEM>(
            SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(root)));
        return entry && SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(entry)) ? S_OK : E_FAIL;
    }),
              S_OK);
    EXPECT_TRUE(WaitForState(id, L"currentView", L"1005002"));
    // The view's controls show what the DTM read from the simulated transmitter.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    std::wstring texts;
    const auto showsAll = [&] {
        texts = State(id, L"viewTexts");
        return texts.find(L"PT-4711") != std::wstring::npos && texts.find(L"TANK 3 LEVEL") != std::wstring::npos &&
               texts.find(L"UNIT-7") != std::wstring::npos;
    };
    while (!showsAll() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(texts.find(L"PT-4711"), std::wstring::npos) << _bstr_t(texts.c_str()).utf8();
    EXPECT_NE(texts.find(L"TANK 3 LEVEL"), std::wstring::npos);
    EXPECT_NE(texts.find(L"UNIT-7"), std::wstring::npos);
    if (const char* folder = std::getenv("ZELK_PICTURE_DIR"))
        m_frame.Thread().Run([&] {
            return platform::RenderWindowToPng(m_frame.UIControlFrameWindow(id),
                                               std::string(folder) + "/online-control-basic-setup.png")
                       ? S_OK
                       : E_FAIL;
        });
}

TEST_F(ControlsOverFrameTest, ADeviceMethodFromAButtonRunsPageByPageAndGivesTheViewBack)
{
    // The DTM asks the user before the loop current is fixed; the frame's user agrees (also to any
    // message the DTM shows meanwhile).
    for (int i = 0; i < 6; ++i)
        m_frame.Container().AddDialogAnswer(L"<FDT><FDTUserMessageAnswer resultMessage=\"buttonOk\"/></FDT>");
    const std::wstring id = OpenOnline();
    ASSERT_EQ(
        Control(id, [](IEditModelTestControl* c) { return c->ShowTestView(_bstr_t(kMethodButtonView), kTestView); }),
        S_OK);
    ASSERT_TRUE(Click(id, L"transmitter_loop_test"));

    // The script: 20 mA on the first selection, then the end of the test; every other page with a
    // button is confirmed.
    const wchar_t* const choices[] = {L"1", L"3"};
    std::size_t selections = 0;
    for (long page = 1; page <= 8; ++page) {
        SCOPED_TRACE(page);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::stol(State(id, L"pages")) < page && State(id, L"ends") == L"0" &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (State(id, L"ends") != L"0")
            break;
        ASSERT_EQ(State(id, L"currentView"), L"999999") << "the page shows on the method view";
        ASSERT_EQ(State(id, L"methodState"), L"1");
        const std::wstring controls = State(id, L"pageControls");
        if (controls.find(L"tag=\"user_selection\"") != std::wstring::npos) {
            ASSERT_LT(selections, std::size(choices)) << "one selection more than the script has";
            VARIANT_BOOL handled = VARIANT_FALSE;
            ASSERT_EQ(Control(id,
                              [&](IEditModelTestControl* c) {
                                  return c->SelectChoice(_bstr_t(L"user_selection").GetBSTR(),
                                                         _bstr_t(choices[selections]).GetBSTR(), &handled);
                              }),
                      S_OK);
            EXPECT_EQ(handled, VARIANT_TRUE);
            ++selections;
        }
        // A page without a button (a message while the device works) waits for nothing.
        if (controls.find(L"tag=\"ok\"") != std::wstring::npos) {
            ASSERT_TRUE(Click(id, L"ok")) << controls;
        }
    }
    EXPECT_TRUE(WaitForState(id, L"ends", L"1", 60));
    EXPECT_EQ(State(id, L"lastEnd"), L"transmitter_loop_test");
    EXPECT_EQ(selections, 2u);
    EXPECT_TRUE(WaitForState(id, L"methodState", L"0"));
    EXPECT_EQ(State(id, L"currentView"), std::to_wstring(kTestView)) << "the user's view is back";
    VARIANT_BOOL released = VARIANT_FALSE;
    EXPECT_EQ(m_frame.CloseUIControl(id, &released), S_OK);
    EXPECT_EQ(released, VARIANT_TRUE);
}
