// A device method run by hand on an X server (the test command starts a virtual one): the online
// control of the tests' control library, opened by the test frame on the real DTM and the simulated
// transmitter, is shown live; a click through X on its method button shows the method's page on the
// method view, clicks on the page's button answer the pages, and the method's end brings the view
// of the start back.
#include "dtmcore/DTMCoreIdentifiers.h"
#include "platform/ui/Render.h"
#include "tools/testframe/LiveFrameTest.h"
#include "uiframework/editmodel/tests/library/EditModelTestControlLibrary.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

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

InstallOptions WithControlLibrary()
{
    InstallOptions options = CFrameInstallation::RealDtm();
    options.libraries.push_back(ZELK_EDITMODEL_CONTROL_LIBRARY);
    return options;
}

class MethodLiveOverFrameTest : public LiveFrameTest {
protected:
    // The DTM's worker is slow on a loaded machine.
    MethodLiveOverFrameTest() { waitLimit = std::chrono::seconds(60); }
    void SetUp() override
    {
        if (!OpenLiveFrame(WithControlLibrary()))
            return;
        for (int i = 0; i < 6; ++i)
            frame->Container().AddDialogAnswer(kAgree);
        // A place of its own on the screen, clear of the other folders' live windows.
        OpenOnline({kDTMCoreIndependentProgId, kDeviceType, kMaintenance, kOnlineControlProgId, kCall,
                    CControlSite::Placement{1000, 460, SIZE{kWidth, kHeight}}});
        if (HasFatalFailure())
            return;
        // The DTM's worker checks the device and reads it first; under a loaded machine that takes a while.
        ASSERT_TRUE(WaitUntil([&] { return State(L"online") == L"true"; }, std::chrono::seconds(90)));
        ASSERT_EQ(
            Control([](IEditModelTestControl* c) { return c->ShowTestView(_bstr_t(kMethodButtonView), kTestView); }),
            S_OK);
        frame->Thread().Drain();
    }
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
