// The about control library opened by its ProgID through the test frame with the real DTM: its
// identification lines, the DTM's about page, the frame around it, the geometry of the view, the
// Close button, links away from the page and a language change.
#include "controls/about/AboutView.h"
#include "controls/module/ControlLibrary.h"
#include "controls/tests/ControlLibraryTestSupport.h"
#include "platform/components/WebBrowser.h"
#include "platform/controls/Shell.h"
#include "platform/ui/Input.h"
#include "platform/ui/Render.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Module.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace libtest;
using namespace testframe;

namespace {

// A page of the tests: a large link to a web address at the top, the heading under it.
constexpr char kLinkPage[] =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Links</title></head>\n"
    "<body style=\"margin:0\"><a href=\"http://www.example.com/Pelto\" style=\"display:block;font-size:40px\">"
    "Web page</a>\n<a href=\"http://www.example.com/Window\" target=\"_blank\" "
    "style=\"display:block;font-size:40px\">New window</a>\n<h1 style=\"color:#800000\">Links</h1></body></html>\n";

// The language file with German texts of the Close button and the notice line beside the English.
std::string WithGerman()
{
    std::string text = SourceLanguageFile();
    // A text that is not found leaves the file unchanged, with no error here; the language test
    // would then fail on its German labels.
    auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    };
    // The language has to be listed as well as its texts added. The lcid 1031 is the value the
    // language test hands to SetLanguage.
    replace("<language lcid=\"1033\" code=\"en\"/>", "<language lcid=\"1033\" code=\"en\"/>\n    <language "
                                                     "lcid=\"1031\" code=\"de\"/>");
    replace("<locale code=\"en\">Close</locale>",
            "<locale code=\"en\">Close</locale><locale code=\"de\">Schließen</locale>");
    // The German text keeps the %s, because the manufacturer is put in its place in this language
    // too.
    replace("<locale code=\"en\">Copyright %s. All rights reserved.</locale>",
            "<locale code=\"en\">Copyright %s. All rights reserved.</locale><locale code=\"de\">Copyright %s. Alle "
            "Rechte vorbehalten.</locale>");
    return text;
}

InstallOptions AboutInstallation(bool linkPage)
{
    // The files entries stand in for the installed ones: the language file in both variants, the
    // about page when linkPage asks for links at known places.
    InstallOptions options = WithLibraries({L"About"});
    options.files[L"NLS\\Language.xml"] = WithGerman();
    if (linkPage)
        options.files[L"HTML\\About.html"] = kLinkPage;
    return options;
}

int CountTopLevelWindows()
{
    // A null parent starts at the topmost child of the desktop, and GW_HWNDNEXT goes down from
    // there. Hidden windows count too, so a browser window that was created but not yet shown
    // would still be noticed.
    int count = 0;
    for (HWND window = GetTopWindow(nullptr); window; window = GetWindow(window, GW_HWNDNEXT))
        ++count;
    return count;
}

// The windows of the open about control.
struct AboutWindows {
    // A handle stays null when its window was not found. Windows() fills all of these;
    // WindowsOnThread() leaves browser, name, version and notice null.
    HWND control = nullptr;
    HWND view = nullptr;
    HWND browserHost = nullptr;
    HWND browser = nullptr;
    HWND close = nullptr;
    HWND name = nullptr;
    HWND version = nullptr;
    HWND notice = nullptr;
};

// Opens one about control at a time on a DTM that is built with the fixture. Open() has to come
// first in a test: it stores the invoke id in m_id, and the window and address lookups go by that
// id.
class AboutControlOverFrameTest : public ::testing::Test {
protected:
    // The page is chosen here because m_dtm installs the files and creates the DTM in its own
    // constructor, before SetUp runs.
    explicit AboutControlOverFrameTest(bool linkPage = false) : m_dtm(AboutInstallation(linkPage)) {}

    void SetUp() override
    {
        ASSERT_TRUE(m_dtm.Ready());
        // Recording is switched by free functions, not by an object of the fixture, so TearDown
        // has to switch it off again for the tests that follow.
        platform::controls::RecordShellRequests(true);
        platform::controls::ClearRecordedShellRequests();
    }
    void TearDown() override
    {
        platform::controls::RecordShellRequests(false);
        platform::controls::ClearRecordedShellRequests();
    }

    // Sets the private-dialog permission before the control opens, then returns once the browser
    // has an address. A failed ASSERT in here leaves Open only, not the test that called it.
    void Open(bool privateDialogs)
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(Frame().CallDtm<IDtm>([&](IDtm* dtm) {
            return dtm->PrivateDialogEnabled(privateDialogs ? VARIANT_TRUE : VARIANT_FALSE, &result);
        }),
                  S_OK);
        // Fills m_id with the invoke id of the new control; a second Open overwrites it, so the
        // earlier control must be closed by then.
        ASSERT_EQ(Frame().OpenUIControl(kAboutUICtrlProgId, FunctionCall(10), &m_id, &result), S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
        ASSERT_TRUE(WaitForPage());
    }
    // Looks the windows up on the frame's thread and returns their handles to the test's thread.
    // The Close button is the anchor: its parent is the view, and the browser host is then found
    // in the view by its id. Must not be called from inside Run; WindowsOnThread() is for that.
    AboutWindows Windows()
    {
        AboutWindows w;
        Frame().Thread().Run([&] {
            w.control = Frame().UIControlWindow(m_id);
            w.close = FindDescendant(w.control, CAboutView::kCloseButtonId, L"BUTTON");
            w.view = w.close ? GetParent(w.close) : nullptr;
            w.browserHost = w.view ? GetDlgItem(w.view, CAboutView::kBrowserId) : nullptr;
            // The browser's own window is the child of the host with the control id 0.
            w.browser = w.browserHost ? GetDlgItem(w.browserHost, 0) : nullptr;
            w.name = FindDescendant(w.control, 108, L"STATIC");
            w.version = FindDescendant(w.control, 110, L"STATIC");
            w.notice = FindDescendant(w.control, 109, L"STATIC");
            return S_OK;
        });
        return w;
    }
    // The page's address once the browser has shown one (real time, at most 10 s).
    bool WaitForPage()
    {
        // The steady clock keeps the limit at 10 s even if the system time is set meanwhile.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            // Each Location() call also handles the waiting messages of the frame's thread, so the
            // polling itself helps the navigation along.
            if (!Location().empty())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Empty when there is no browser host, no IWebBrowser2 behind it, or no address yet, which
    // lets WaitForPage treat all of these as "not yet".
    std::wstring Location()
    {
        std::wstring location;
        Frame().Thread().Run([&] {
            Pump();
            const AboutWindows w = WindowsOnThread();
            CComPtr<IWebBrowser2> browser;
            if (w.browserHost)
                ATL::CAxWindow(w.browserHost).QueryControl(&browser);
            BSTR url = nullptr;
            if (browser && SUCCEEDED(browser->get_LocationURL(&url)) && url)
                location = url;
            // The caller owns the returned string. SysFreeString accepts null, so the paths
            // without an address need no case of their own.
            SysFreeString(url);
            return S_OK;
        });
        return location;
    }
    // For code that already runs on the frame's thread, such as Location() and the document test:
    // it makes no Run call itself.
    AboutWindows WindowsOnThread()
    {
        AboutWindows w;
        w.control = Frame().UIControlWindow(m_id);
        w.close = FindDescendant(w.control, CAboutView::kCloseButtonId, L"BUTTON");
        w.view = w.close ? GetParent(w.close) : nullptr;
        w.browserHost = w.view ? GetDlgItem(w.view, CAboutView::kBrowserId) : nullptr;
        return w;
    }
    std::wstring Text(HWND window)
    {
        std::wstring text;
        Frame().Thread().Run([&] {
            text = WindowText(window);
            return S_OK;
        });
        return text;
    }
    CTestFrame& Frame() { return m_dtm.Frame(); }

    DtmOnFrame m_dtm;
    std::wstring m_id;
};

// TEST_F builds its fixture without arguments, so the choice of the link page needs a class of its
// own.
class AboutLinkOverFrameTest : public AboutControlOverFrameTest {
protected:
    AboutLinkOverFrameTest() : AboutControlOverFrameTest(true) {}
};

} // namespace

TEST_F(AboutControlOverFrameTest, ShowsTheIdentificationLinesAndTheDtmsAboutPageWithoutTreeToolbarOrActions)
{
    Open(false);
    const AboutWindows w = Windows();
    // The rendering below needs the browser's window, so the test stops here without it.
    ASSERT_TRUE(w.browser);
    EXPECT_FALSE(Text(w.name).empty());
    EXPECT_EQ(Text(w.version), L"1.0.0.0");
    // The English notice text with its %s replaced by the manufacturer, Zelk.
    EXPECT_EQ(Text(w.notice), L"Copyright Zelk. All rights reserved.");
    EXPECT_EQ(Text(w.close), L"Close");
    EXPECT_NE(Location().find(L"About.html"), std::wstring::npos);

    Frame().Thread().Run([&] {
        // The tree and the toolbar are hidden, the action area holds no button, the view is as wide as
        // the control.
        HWND tree = FindDescendantOfClass(w.control, L"SysTreeView32");
        // A control without a tree passes just like one with a hidden tree; the same holds for the
        // toolbar.
        EXPECT_TRUE(!tree || !IsWindowVisible(tree));
        HWND toolbar = FindDescendantOfClass(w.control, L"ToolbarWindow32");
        EXPECT_TRUE(!toolbar || !IsWindowVisible(toolbar));
        RECT pane{};
        // Both rectangles are in the client coordinates of the view's parent, so their left and
        // right edges compare directly.
        GetClientRect(GetParent(w.view), &pane);
        const RECT view = RectInParent(w.view);
        EXPECT_EQ(view.left, pane.left);
        EXPECT_EQ(view.right, pane.right);
        EXPECT_TRUE(IsWindowVisible(w.view));
        // The DTM's heading: dark text in the first lines of the page, on white.
        const platform::RenderedImage page = platform::RenderWindow(w.browser);
        // At most 400 by 60, that is 24000 pixels, are looked at, and the bounds keep a smaller
        // page inside its image. More than 200 dark ones, under one percent, are enough. Blue is
        // not tested, so dark blue letters count as well.
        int dark = 0;
        for (int y = 0; y < 60 && y < page.Height(); ++y)
            for (int x = 0; x < 400 && x < page.Width(); ++x)
                dark += GetRValue(page.Pixel(x, y)) < 80 && GetGValue(page.Pixel(x, y)) < 80 ? 1 : 0;
        EXPECT_GT(dark, 200) << "the heading's letters";
        // A point 5 pixels in from the lower right corner lies away from the heading and shows the
        // page's background.
        EXPECT_EQ(page.Pixel(page.Width() - 5, page.Height() - 5), RGB(255, 255, 255));
        // A picture is written only when the variable names a folder; no check depends on it.
        if (const char* folder = std::getenv("ZELK_PICTURE_DIR"))
            platform::RenderWindowToPng(Frame().UIControlFrameWindow(m_id), std::string(folder) + "/about-control.png");
        return S_OK;
    });
}

TEST_F(AboutControlOverFrameTest, AClientAreaOf300By200PutsTheBrowserAboveTheCloseButton)
{
    Open(false);
    const AboutWindows w = Windows();
    ASSERT_TRUE(w.view);
    struct Case {
        int width, height;
        RECT browser, close;
    };
    // In the first case the browser ends 50 above the bottom (200 - 50 = 150) and the button, 100
    // by 28, starts 40 above it (160) and ends 10 before the right edge (290). With a height of 40
    // the browser's 40 - 50 = -10 becomes 0, while the button's top is 40 - 40 = 0 and its size
    // stays.
    const Case cases[] = {
        {300, 200, {0, 0, 300, 150}, {190, 160, 290, 188}},
        // Lower than the button strip: the browser has no height.
        {200, 40, {0, 0, 200, 0}, {90, 0, 190, 28}},
    };
    for (const Case& c : cases) {
        // Moving and measuring happen in one Run call, so nothing else on the frame's thread can
        // lay the view out in between.
        Frame().Thread().Run([&] {
            // The client area of the view is its whole window (no border).
            MoveWindow(w.view, 0, 0, c.width, c.height, TRUE);
            const RECT browser = RectInParent(w.browserHost);
            const RECT close = RectInParent(w.close);
            EXPECT_EQ(browser.left, c.browser.left);
            EXPECT_EQ(browser.top, c.browser.top);
            EXPECT_EQ(browser.right, c.browser.right);
            EXPECT_EQ(browser.bottom, c.browser.bottom);
            EXPECT_EQ(close.left, c.close.left);
            EXPECT_EQ(close.top, c.close.top);
            EXPECT_EQ(close.right, c.close.right);
            EXPECT_EQ(close.bottom, c.close.bottom);
            return S_OK;
        });
    }
}

TEST_F(AboutControlOverFrameTest, ClosingSendsOneCloseRequestWithTheInvokeIdAndTheFrameClosesTheControl)
{
    Open(false);
    const AboutWindows w = Windows();
    ASSERT_TRUE(w.close);
    // Drops the calls recorded while opening, so the count below covers the click alone.
    Frame().Recorder().Clear();
    Frame().Thread().Run([&] {
        // The middle of the button, which is 100 wide and 28 high.
        platform::ui::Click(w.close, POINT{50, 14});
        Pump();
        return S_OK;
    });
    ASSERT_TRUE(Frame().Recorder().WaitFor(L"IFdtActiveX::CloseActiveXControlRequest"));
    const std::vector<FrameCall> requests = Frame().Recorder().CallsOf(L"IFdtActiveX::CloseActiveXControlRequest");
    // Exactly one request, whose first argument must be the invoke id the frame gave out when the
    // control was opened.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].arguments.at(0), m_id);
    // The frame honours the request: the control's windows go.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The loop keeps handling the frame thread's messages while it waits, and it gives up after 10
    // s; the check after it then reports the window that is still there.
    while (Frame().UIControlWindow(m_id) && std::chrono::steady_clock::now() < deadline) {
        Frame().Thread().Run([] {
            Pump();
            return S_OK;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(Frame().UIControlWindow(m_id), nullptr);
    // Counted again after the control has gone: taking it down must not send a second request.
    EXPECT_EQ(Frame().Recorder().CallsOf(L"IFdtActiveX::CloseActiveXControlRequest").size(), 1u);
}

TEST_F(AboutControlOverFrameTest, ALanguageChangeRelabelsCloseAndTheNoticeLine)
{
    Open(false);
    const AboutWindows w = Windows();
    VARIANT_BOOL result = VARIANT_FALSE;
    // 1031 is the German language that WithGerman added to the language file.
    ASSERT_EQ(Frame().CallDtm<IDtm>([&](IDtm* dtm) { return dtm->SetLanguage(1031, &result); }), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    // The DTM tells its controls from its notification thread; the control takes it on its own.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for the label to differ from the English one. After 10 s without a change the
    // comparison below fails, so the loop needs no result of its own.
    while (Text(w.close) == L"Close" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Text(w.close), L"Schließen");
    EXPECT_EQ(Text(w.notice), L"Copyright Zelk. Alle Rechte vorbehalten.");
}

TEST_F(AboutLinkOverFrameTest, ALinkAwayOrToANewWindowIsCancelledAndReachesTheShellAsWrittenOnlyWithPrivateDialogs)
{
    // Both rounds use the same DTM. Each opens a new control and closes it at the end, so the
    // permission is set while no control of this test is open.
    for (const bool privateDialogs : {false, true}) {
        SCOPED_TRACE(privateDialogs ? "private dialogs" : "no private dialogs");
        Open(privateDialogs);
        const std::wstring page = Location();
        ASSERT_NE(page.find(L"About.html"), std::wstring::npos);
        const AboutWindows w = Windows();
        // Requests of the round before must not count in this one.
        platform::controls::ClearRecordedShellRequests();
        int topLevelBefore = 0;
        Frame().Thread().Run([&] {
            // The baseline is taken after the control has opened, so the control's own windows are
            // in both counts.
            topLevelBefore = CountTopLevelWindows();
            // The page has no margin and each link is a block with 40-pixel letters, so y = 20
            // falls in the first link and y = 70 in the second, just below it.
            HWND browser = GetDlgItem(w.browserHost, 0);
            // The link away, then the link that asks for a new window under it.
            platform::ui::Click(browser, POINT{40, 20});
            Pump();
            platform::ui::Click(browser, POINT{40, 70});
            Pump();
            return S_OK;
        });
        // That nothing happens cannot be waited for; a fixed 50 ms gives an unwanted navigation
        // time to show itself.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(Location(), page) << "the page stays";
        const std::vector<platform::controls::ShellRequest> opened = platform::controls::RecordedShellRequests();
        if (privateDialogs) {
            // The requests come in the order of the clicks, with the addresses exactly as
            // kLinkPage writes them.
            ASSERT_EQ(opened.size(), 2u);
            EXPECT_EQ(opened[0].target, L"http://www.example.com/Pelto");
            EXPECT_EQ(opened[1].target, L"http://www.example.com/Window");
        } else {
            EXPECT_TRUE(opened.empty());
        }
        Frame().Thread().Run([&] {
            EXPECT_EQ(CountTopLevelWindows(), topLevelBefore) << "no browser window of its own";
            return S_OK;
        });
        VARIANT_BOOL released = VARIANT_FALSE;
        EXPECT_EQ(Frame().CloseUIControl(m_id, &released), S_OK);
    }
}

TEST_F(AboutControlOverFrameTest, ThePagesHandlerKeepsTheLibraryLoadedAfterTheControlHasGone)
{
    Open(false);
    // Takes a reference of the test's own to the library. Without it the library could go once the
    // control has closed, and the function pointer fetched below would lead nowhere.
    HMODULE module = LoadLibraryW(platform::FromSystemPath(ControlLibraryFile(L"About").string()).c_str());
    ASSERT_TRUE(module);
    // The standard COM entry point: S_FALSE means the library is still in use, S_OK that it may be
    // unloaded.
    auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow"));
    ASSERT_TRUE(canUnload);
    // The page's document, which holds the handler the view installed, outlives the control.
    CComPtr<IDispatch> document;
    // The test's reference to the document is taken on the thread where the browser lives. The
    // result of Run is not looked at; the check of document after it covers a missing browser as
    // well as a failed call.
    Frame().Thread().Run([&] {
        CComPtr<IWebBrowser2> browser;
        ATL::CAxWindow(WindowsOnThread().browserHost).QueryControl(&browser);
        return browser ? browser->get_Document(&document) : E_FAIL;
    });
    ASSERT_TRUE(document);
    VARIANT_BOOL released = VARIANT_FALSE;
    // The control has to be gone before the library is asked; otherwise its own objects could be
    // the reason for S_FALSE.
    ASSERT_EQ(Frame().CloseUIControl(m_id, &released), S_OK);
    ASSERT_EQ(released, VARIANT_TRUE);
    // Asked on both sides of the Release: the change from S_FALSE to S_OK shows that the document
    // alone kept the handler, and with it the library, alive. The Release happens on the frame's
    // thread, where the document was obtained.
    Frame().Thread().Run([&] {
        EXPECT_EQ(canUnload(), S_FALSE) << "the handler lives";
        document.Release();
        EXPECT_EQ(canUnload(), S_OK);
        return S_OK;
    });
    // Comes last, because canUnload points into the library and the handler's code had to be there
    // for the document's release.
    FreeLibrary(module);
}
