// The about control opened by the test frame with the real DTM and shown live on an X server (the
// test command starts a virtual one): the X window shows what the headless rendering shows, and a
// link and the Close button clicked through X (XTEST) act as they do headless.
#include "controls/about/AboutView.h"
#include "controls/module/ControlLibrary.h"
#include "controls/tests/ControlLibraryTestSupport.h"
#include "platform/components/WebBrowser.h"
#include "platform/controls/Shell.h"
#include "platform/ui/LiveDisplay.h"
#include "platform/ui/Render.h"
#include "platform/ui/WindowManager.h"
#include "tools/testframe/LiveFrameTest.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

using namespace libtest;
using namespace testframe;

// What cairo's X rendering keeps per screen after the first copy to an X window is not freed when
// the connection closes.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer looks this function up by its C name and ignores leaks whose stack passes
    // through a module matching one of these lines.
    return "leak:libcairo.so\nleak:libfontconfig.so\n";
}

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 420;
// The zero margin and the block links in a 40px font put the first link at the top left of the
// page, where the test clicks at (40, 20).
constexpr char kLinkPage[] =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Links</title></head>\n"
    "<body style=\"margin:0\"><a href=\"http://www.example.com/Pelto\" style=\"display:block;font-size:40px\">"
    "Web page</a>\n<a href=\"http://www.example.com/Window\" target=\"_blank\" "
    "style=\"display:block;font-size:40px\">New window</a>\n<h1 style=\"color:#800000\">Links</h1></body></html>\n";

// Each test gets its own DTM, frame and open about control. SetUp returns only when the browser
// reports an address, so the tests can use the page at once.
class AboutLiveTest : public LiveFrameTest {
protected:
    AboutLiveTest() { waitLimit = std::chrono::seconds(10); }
    void SetUp() override
    {
        const auto make = [this] {
            InstallOptions options = WithLibraries({L"About"});
            // Replaces the installed about page, so that the link positions and addresses are the
            // test's own.
            options.files[L"HTML\\About.html"] = kLinkPage;
            dtm = std::make_unique<DtmOnFrame>(options);
            return &dtm->Frame();
        };
        // When no live frame opens, SetUp leaves before anything uses dtm, which may still be null
        // then.
        if (!OpenLiveFrame(make, [this] { dtm.reset(); }))
            return;
        ASSERT_TRUE(dtm->Ready());
        // Recording starts before the control opens, and the list is emptied so that requests of
        // an earlier test are not counted in this one.
        platform::controls::RecordShellRequests(true);
        platform::controls::ClearRecordedShellRequests();
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(Frame().CallDtm<IDtm>([&](IDtm* d) { return d->PrivateDialogEnabled(VARIANT_TRUE, &result); }), S_OK);
        CTestFrame::UIControlOptions place;
        place.placement = CControlSite::Placement{1000, 60, SIZE{kWidth, kHeight}};
        ASSERT_EQ(Frame().OpenUIControl(kAboutUICtrlProgId, FunctionCall(10), &id, &result, place), S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
        // The open call's success does not say that the browser has a page yet, so this polls for
        // its address.
        ASSERT_TRUE(WaitUntil([&] { return !Location().empty(); }));
    }
    // GoogleTest runs this even after SetUp failed or left early, so nothing here may go through
    // Frame(), which needs dtm.
    void TearDown() override
    {
        platform::controls::RecordShellRequests(false);
        platform::controls::ClearRecordedShellRequests();
        CloseLive();
    }
    CTestFrame& Frame() { return dtm->Frame(); }
    // The lookup runs on the frame's thread. The parameter hides the control's id of the same
    // name, hence this->id inside.
    HWND Find(int id, const wchar_t* className = nullptr)
    {
        HWND found = nullptr;
        Frame().Thread().Run([&] {
            found = FindDescendant(Frame().UIControlWindow(this->id), id, className);
            return S_OK;
        });
        return found;
    }
    // Each call also pumps the messages of the frame's thread, so polling it moves the browser
    // along. The result is empty while the host window, the browser or its address is missing.
    std::wstring Location()
    {
        std::wstring location;
        Frame().Thread().Run([&] {
            Pump();
            HWND host = FindDescendant(Frame().UIControlWindow(id), CAboutView::kBrowserId);
            CComPtr<IWebBrowser2> browser;
            if (host)
                ATL::CAxWindow(host).QueryControl(&browser);
            BSTR url = nullptr;
            if (browser && SUCCEEDED(browser->get_LocationURL(&url)) && url)
                location = url;
            // The returned string belongs to the caller; SysFreeString accepts null, so one call
            // serves the paths without an address too.
            SysFreeString(url);
            return S_OK;
        });
        return location;
    }
    std::unique_ptr<DtmOnFrame> dtm;
};

} // namespace

TEST_F(AboutLiveTest, TheXWindowShowsWhatTheHeadlessRenderingShows)
{
    const HWND window = Frame().UIControlFrameWindow(id);
    ASSERT_NE(window, nullptr);
    Window xwindow = 0;
    platform::RenderedImage headless;
    // One run on the frame's thread takes both the X window and the headless picture, so no other
    // work of that thread comes between them.
    Frame().Thread().Run([&] {
        xwindow = static_cast<Window>(platform::ui::LiveDisplay::XWindowOf(window));
        platform::ui::LiveDisplay::Sync();
        headless = platform::RenderWindow(window);
        return S_OK;
    });
    ASSERT_NE(xwindow, 0u);
    const platform::RenderedImage live = LiveLook(xwindow, headless, kWidth, kHeight);
    ASSERT_FALSE(live.Empty());
    if (const char* folder = std::getenv("ZELK_PICTURE_DIR")) {
        live.WritePng(std::string(folder) + "/about-live.png");
        headless.WritePng(std::string(folder) + "/about-headless.png");
    }
    const std::size_t differing = live.CountDifferences(headless, 48);
    // One percent may differ: with one entry per pixel, 640 x 420 gives 268,800 pixels and a limit
    // of 2,688.
    EXPECT_LE(differing, live.Pixels().size() / 100) << differing << " pixels differ";
}

TEST_F(AboutLiveTest, ALinkAndCloseClickedThroughXActAsHeadless)
{
    const std::wstring page = Location();
    const HWND host = Find(CAboutView::kBrowserId);
    ASSERT_NE(host, nullptr);
    HWND browser = nullptr;
    // The click has to go to the browser's own window, the host's child with id 0, not to the host
    // around it.
    Frame().Thread().Run([&] {
        browser = GetDlgItem(host, 0);
        return S_OK;
    });
    ClickAt(browser, POINT{40, 20});
    EXPECT_TRUE(WaitUntil([&] {
        // Called for its message pumping; the address itself is not needed here.
        Location();
        return !platform::controls::RecordedShellRequests().empty();
    })) << "the link's address reaches the shell";
    const std::vector<platform::controls::ShellRequest> opened = platform::controls::RecordedShellRequests();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].target, L"http://www.example.com/Pelto");
    // The link goes to the shell instead of navigating the control, so the address is the one read
    // before the click.
    EXPECT_EQ(Location(), page) << "the page stays";

    const HWND close = Find(CAboutView::kCloseButtonId, L"BUTTON");
    ASSERT_NE(close, nullptr);
    // From here the recorder holds only what the Close button causes.
    Frame().Recorder().Clear();
    ClickAt(close, POINT{50, 14});
    EXPECT_TRUE(Frame().Recorder().WaitFor(L"IFdtActiveX::CloseActiveXControlRequest"));
    // The request and the closing are separate steps: the window goes later, while the frame's
    // thread handles its messages.
    EXPECT_TRUE(WaitUntil([&] {
        Frame().Thread().Run([] {
            Pump();
            return S_OK;
        });
        return Frame().UIControlWindow(id) == nullptr;
    })) << "the frame closed the control";
    // Counted only after the window is gone, so that a repeated request during the closing would
    // show up.
    EXPECT_EQ(Frame().Recorder().CallsOf(L"IFdtActiveX::CloseActiveXControlRequest").size(), 1u);
    // The control that this id named is already closed.
    id.clear();
}
