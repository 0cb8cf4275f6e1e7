// A control of the tests' control library opened by the test frame and shown live on an X server
// (the test command starts a virtual one): Tab and a click sent through X (XTEST) walk the control's
// windows and reach its edit model on the frame thread, and the X window shows what the headless
// rendering shows.
#include "platform/ui/LiveDisplay.h"
#include "platform/ui/Render.h"
#include "platform/ui/WindowManager.h"
#include "tools/testframe/LiveFrameTest.h"
#include "uiframework/shell/tests/FakeDtm.h"
#include "uiframework/shell/tests/library/ShellTestControlLibrary.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

using namespace testframe;

namespace {

const wchar_t kCall[] = L"<FDT xmlns=\"x-schema:DTMFunctionCallSchema.xml\"><FunctionCall functionId=\"3\"/></FDT>";
// The size serves twice: for placing the control in SetUp and for the picture taken from the X
// window.
constexpr int kWidth = 804;
constexpr int kHeight = 360;

class UICtrlLiveOverFrameTest : public LiveFrameTest {
protected:
    UICtrlLiveOverFrameTest() { waitLimit = std::chrono::seconds(5); }
    void SetUp() override
    {
        InstallOptions options;
        options.libraries.push_back(ZELK_SHELLTEST_CONTROL_LIBRARY);
        if (!OpenLiveFrame(options))
            return;
        services = new shelltest::FakeDtmServices;
        // The answer to the control's request for the DTM's information, set before the control
        // opens because Init asks for it.
        services->dtmInfo = L"<DTMInfo name='PELTO 3051' deviceDescription='Pressure transmitter'/>";
        ASSERT_EQ(frame->AdoptDtm(new shelltest::FakeDtm(services)), S_OK);
        CTestFrame::UIControlOptions place;
        // A place of its own on the screen, clear of the other folders' live windows.
        place.placement = CControlSite::Placement{1000, 60, SIZE{kWidth, kHeight}};
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(frame->OpenUIControl(kShellTestControlProgId, kCall, &id, &result, place), S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
        // The second action is added only if the first succeeded, and the views are shown only if
        // both did; otherwise the first failing code comes back and stops the set-up.
        ASSERT_EQ(Control([](IShellTestControl* c) {
                      HRESULT hr = c->AddAction(1, _bstr_t(L"Upload").GetBSTR());
                      if (SUCCEEDED(hr))
                          hr = c->AddAction(2, _bstr_t(L"Close").GetBSTR());
                      return SUCCEEDED(hr) ? c->ShowTestViews() : hr;
                  }),
                  S_OK);
        frame->Thread().Drain();
    }
    HRESULT Control(const std::function<HRESULT(IShellTestControl*)>& call)
    {
        return frame->CallUIControl<IShellTestControl>(id, call);
    }
    // The call's HRESULT is dropped: a failed lookup shows as a null window, which the Tab test
    // asserts against before it uses the handles.
    HWND ShellWindow(const wchar_t* name, LONG index = 0)
    {
        HWND window = nullptr;
        Control([&](IShellTestControl* c) { return c->GetShellWindow(_bstr_t(name).GetBSTR(), index, &window); });
        return window;
    }
    // GetFocus answers for the calling thread's own message queue, so it has to run on the frame's
    // thread; called from the test's thread it wouldn't see the control's focus.
    HWND Focus()
    {
        HWND focus = nullptr;
        frame->Thread().Run([&] {
            focus = GetFocus();
            return S_OK;
        });
        return focus;
    }
    // Taking the calls empties the record, so two reads never return the same call. The length is
    // tested first because an empty _bstr_t can give a null pointer, from which a std::string must
    // not be built.
    std::string Calls()
    {
        _bstr_t calls;
        Control([&](IShellTestControl* c) { return c->TakeEditModelCalls(calls.GetAddress()); });
        return calls.length() ? std::string(calls.utf8()) : std::string();
    }
    CComPtr<shelltest::FakeDtmServices> services;
};

TEST_F(UICtrlLiveOverFrameTest, TabWalksTreeViewActionsAndHeaderAndAClickReachesTheEditModel)
{
    const HWND tree = ShellWindow(L"tree");
    // The order in which Tab is expected to move, starting from the tree. The tree stands last as
    // well, so five Tabs close the circle, and walk[3], the header button, is where Shift+Tab
    // leads from there.
    const HWND walk[] = {ShellWindow(L"viewButton"), ShellWindow(L"action", 0), ShellWindow(L"action", 1),
                         ShellWindow(L"headerButton"), tree};
    for (HWND window : walk)
        ASSERT_NE(window, nullptr);
    ClickAt(tree, POINT{20, 20});
    ASSERT_TRUE(WaitUntil([&] { return Focus() == tree; })) << "a click gives the tree the focus";
    for (HWND expected : walk) {
        Keys({XK_Tab});
        EXPECT_TRUE(WaitUntil([&] { return Focus() == expected; }));
    }
    KeysHolding(XK_Shift_L, {XK_Tab});
    EXPECT_TRUE(WaitUntil([&] { return Focus() == walk[3]; })) << "Shift+Tab back";

    // Drops the calls recorded so far, so that the search below finds only what the click caused.
    Calls();
    ClickAt(walk[1], POINT{20, 10});
    std::string calls;
    EXPECT_TRUE(WaitUntil([&] {
        // Appended, since each read takes away what it returns; the awaited line may come in any
        // of several rounds.
        calls += Calls();
        return calls.find("edit:HandleEvent 3 dispatching\n") != std::string::npos;
    })) << calls;
}

TEST_F(UICtrlLiveOverFrameTest, TheXWindowShowsWhatTheHeadlessRenderingShows)
{
    const HWND window = frame->UIControlFrameWindow(id);
    ASSERT_NE(window, nullptr);
    Window xwindow = 0;
    platform::RenderedImage headless;
    // The window's X id is looked up on the frame's thread, and Sync waits until the X server has
    // handled the drawing requests sent so far, so the live picture isn't taken too early.
    frame->Thread().Run([&] {
        xwindow = static_cast<Window>(platform::ui::LiveDisplay::XWindowOf(window));
        platform::ui::LiveDisplay::Sync();
        return S_OK;
    });
    ASSERT_NE(xwindow, 0u);
    frame->Thread().Run([&] {
        headless = platform::RenderWindow(window);
        return S_OK;
    });
    const platform::RenderedImage live = LiveLook(xwindow, headless, kWidth, kHeight);
    ASSERT_FALSE(live.Empty());
    if (const char* folder = std::getenv("ZELK_PICTURE_DIR")) {
        live.WritePng(std::string(folder) + "/uictrl-frame-live.png");
        headless.WritePng(std::string(folder) + "/uictrl-frame-headless.png");
    }
    // The limit is a hundredth of the pixels, rounded down: 804 by 360 makes 289440, so 2894 may
    // differ. The 48 is the tolerance handed to the comparison.
    const std::size_t differing = live.CountDifferences(headless, 48);
    EXPECT_LE(differing, live.Pixels().size() / 100) << differing << " pixels differ";
    // Two blank pictures would agree with each other, so one pixel of known colour is checked as
    // well.
    EXPECT_EQ(live.Pixel(700, 30), RGB(0xFF, 0xFF, 0xFF)) << "not a blank picture: the header band";
}

} // namespace
