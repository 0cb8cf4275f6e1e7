// A device method run by hand on an X server (the test command starts a virtual one): the online
// control of the tests' control library, opened by the test frame on the real DTM and the simulated
// transmitter, is shown live; a click through X on its method button shows the method's page on the
// method view, clicks on the page's button answer the pages, and the method's end brings the view
// of the start back.
#include "dtmcore/DTMCoreIdentifiers.h"
#include "platform/ui/LiveDisplay.h"
#include "platform/ui/Render.h"
#include "tools/simhart/PeltoDeviceImage.h"
#include "tools/testframe/TestFrame.h"
#include "uiframework/editmodel/tests/library/EditModelTestControlLibrary.h"

#include <gtest/gtest.h>

#include "platform/ui/tests/LiveTest.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace testframe;

// The live back end's copies of the online control's pictures to its X window leave a few blocks of
// 32 bytes inside cairo (its X upload bookkeeping, allocated under cairo_fill of the copy and not
// freed when the connection closes). cairo is built without frame pointers, so the leak's stack ends
// in cairo and can be told apart by the library only: this binary's leak check leaves cairo's out.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libcairo.so\n";
}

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
constexpr wchar_t kAgree[] = L"<FDT><FDTUserMessageAnswer resultMessage=\"buttonOk\"/></FDT>";
// In place of the DTM's basic setup view, which the method's end may reload.
constexpr long kTestView = 1005002;
constexpr wchar_t kMethodButtonView[] =
    L"<UILayoutDescription><ApplicationArea><GenericView viewId='1005002' layoutManager='SingleColumnLayout'>"
    L"<FakeMethodButton controlId='30001' tag='transmitter_loop_test' label='Loop test' actionId='600'/>"
    L"</GenericView></ApplicationArea></UILayoutDescription>";
constexpr int kWidth = 804;
constexpr int kHeight = 360;

// Waits until done answers true or the seconds have passed (the DTM's worker is slow on a loaded
// machine).
bool WaitUntil(const std::function<bool()>& done, int seconds = 60)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

InstallOptions WithControlLibrary()
{
    InstallOptions options = CFrameInstallation::RealDtm();
    options.libraries.push_back(ZELK_EDITMODEL_CONTROL_LIBRARY);
    return options;
}

class MethodLiveOverFrameTest : public livetest::LiveTest<> {
protected:
    void SetUp() override
    {
        // The windows belong to the frame's thread, which opens and closes the live back end; the
        // frame is made once the X input lock is held.
        const auto open = [this](std::string* error) {
            if (!frame) {
                frame = std::make_unique<CTestFrame>(WithControlLibrary());
                image.InstallOn(frame->Device());
                for (RequestKind kind : {RequestKind::Connect, RequestKind::Transaction, RequestKind::Disconnect})
                    frame->Communication().SetAnswerMode(kind, AnswerMode::Inline);
            }
            return frame->Thread().Run(
                       [&] { return platform::ui::LiveDisplay::Open(nullptr, error) ? S_OK : E_FAIL; }) == S_OK;
        };
        const auto close = [this] {
            if (!frame)
                return;
            if (!id.empty())
                frame->CloseUIControl(id);
            frame->Thread().Run([] {
                platform::ui::LiveDisplay::Close();
                return S_OK;
            });
            frame.reset();
        };
        if (!OpenLive(open, close))
            return;
        ASSERT_EQ(frame->CreateDtm(kDTMCoreIndependentProgId), S_OK);
        ASSERT_EQ(frame->InitNewPersistence(), S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(frame->Environment(&result), S_OK);
        ASSERT_EQ(frame->CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(kDeviceType), &result); }), S_OK);
        ASSERT_EQ(frame->CallDtm<IDtm>([&](IDtm* dtm) { return dtm->Config(_bstr_t(kMaintenance), &result); }), S_OK);
        CTestFrame::UIControlOptions place;
        // A place of its own on the screen, clear of the other folders' live windows.
        place.placement = CControlSite::Placement{1000, 460, SIZE{kWidth, kHeight}};
        for (int i = 0; i < 6; ++i)
            frame->Container().AddDialogAnswer(kAgree);
        ASSERT_EQ(frame->OpenUIControl(kOnlineControlProgId, kCall, &id, &result, place), S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
        ASSERT_EQ(frame->SetCommunication(&result), S_OK);
        // The DTM's worker checks the device and reads it first; under a loaded machine that takes a while.
        ASSERT_TRUE(WaitUntil([&] { return State(L"online") == L"true"; }, 90));
        ASSERT_EQ(
            Control([](IEditModelTestControl* c) { return c->ShowTestView(_bstr_t(kMethodButtonView), kTestView); }),
            S_OK);
        frame->Thread().Drain();
    }
    void TearDown() override { CloseLive(); }
    HRESULT Control(const std::function<HRESULT(IEditModelTestControl*)>& call)
    {
        return frame->CallUIControl<IEditModelTestControl>(id, call);
    }
    std::wstring State(const wchar_t* name)
    {
        _bstr_t value;
        Control([&](IEditModelTestControl* c) {
            return c->GetEditModelState(_bstr_t(name).GetBSTR(), value.GetAddress());
        });
        return value.length() ? value.wstr() : std::wstring();
    }
    HWND Button(const wchar_t* tag)
    {
        HWND window = nullptr;
        Control([&](IEditModelTestControl* c) { return c->GetButtonWindow(_bstr_t(tag).GetBSTR(), &window); });
        return window;
    }
    // A click through X in the middle of the window.
    void ClickOn(HWND window)
    {
        POINT middle{0, 0};
        frame->Thread().Run([&] {
            RECT r{};
            GetClientRect(window, &r);
            middle = POINT{r.right / 2, r.bottom / 2};
            return ClientToScreen(window, &middle) ? S_OK : E_FAIL;
        });
        LiveTest::ClickAt(middle.x, middle.y);
    }
    void WritePicture(const char* name)
    {
        const char* folder = std::getenv("ZELK_PICTURE_DIR");
        if (!folder)
            return;
        frame->Thread().Run([&] {
            platform::RenderWindow(frame->UIControlFrameWindow(id)).WritePng(std::string(folder) + "/" + name);
            return S_OK;
        });
    }

    simhart::CPeltoDeviceImage image;
    std::unique_ptr<CTestFrame> frame;
    std::wstring id;
};

TEST_F(MethodLiveOverFrameTest, AClickOnTheMethodButtonShowsThePageAClickOnItsButtonAnswersAndTheEndShowsTheViewAgain)
{
    const HWND start = Button(L"transmitter_loop_test");
    ASSERT_NE(start, nullptr);
    ClickOn(start);
    ASSERT_TRUE(WaitUntil([&] { return State(L"pages") == L"1"; })) << "the click started the method";
    EXPECT_EQ(State(L"currentView"), L"999999");
    WritePicture("method-page-live.png");

    // 20 mA, then the end of the test; the pages with a button are answered by a click on it.
    const wchar_t* const choices[] = {L"1", L"3"};
    std::size_t selections = 0;
    for (long page = 1; page <= 8 && State(L"ends") == L"0"; ++page) {
        SCOPED_TRACE(page);
        WaitUntil([&] { return std::stol(State(L"pages")) >= page || State(L"ends") != L"0"; });
        if (State(L"ends") != L"0")
            break;
        const std::wstring controls = State(L"pageControls");
        if (controls.find(L"tag=\"user_selection\"") != std::wstring::npos && selections < std::size(choices)) {
            VARIANT_BOOL handled = VARIANT_FALSE;
            ASSERT_EQ(Control([&](IEditModelTestControl* c) {
                          return c->SelectChoice(_bstr_t(L"user_selection").GetBSTR(),
                                                 _bstr_t(choices[selections]).GetBSTR(), &handled);
                      }),
                      S_OK);
            ++selections;
        }
        if (controls.find(L"tag=\"ok\"") == std::wstring::npos)
            continue;
        const HWND ok = Button(L"ok");
        ASSERT_NE(ok, nullptr) << controls;
        const std::wstring before = State(L"pages");
        ClickOn(ok);
        EXPECT_TRUE(WaitUntil([&] { return State(L"pages") != before || State(L"ends") != L"0"; }))
            << "the click answered the page";
    }
    ASSERT_TRUE(WaitUntil([&] { return State(L"ends") == L"1"; }));
    EXPECT_EQ(State(L"lastEnd"), L"transmitter_loop_test");
    EXPECT_EQ(selections, 2u);
    EXPECT_TRUE(WaitUntil([&] { return State(L"methodState") == L"0"; }));
    EXPECT_EQ(State(L"currentView"), std::to_wstring(kTestView)) << "the view of the start is back";
    WritePicture("method-end-live.png");
}

} // namespace
