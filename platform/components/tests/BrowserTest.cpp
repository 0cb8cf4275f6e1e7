// The web browser with the about page of the tests: the page drawn (heading, paragraph, picture,
// link), the navigation events in their order, a click on a link cancelled by the view, files
// outside the root folder never read, the host handler's answers, new windows and addresses.
#include "platform/components/tests/AboutViewFixture.h"
#include "platform/ui/Input.h"

#include <filesystem>
#include <fstream>

namespace {

using abouttest::AboutPage;
using abouttest::AboutView;
using abouttest::CountColour;
using abouttest::FindColour;
using componenttest::Pump;

// Shows the about page in a fresh view for each test. SetUp navigates and handles the messages, so
// a test starts with the page loaded and its events already in view.log; tests that look at later
// events clear the log first. The page must be ready before the view is created, and the view is
// taken down before the base class.
class BrowserTest : public componenttest::ComponentTest {
protected:
    void SetUp() override
    {
        // The base comes first because the view is created as a child of m_parent.
        ComponentTest::SetUp();
        ASSERT_TRUE(page.ready);
        // The address has to be in place before Create, as the view goes to the page during its
        // creation.
        view.aboutUrl = page.aboutUrl;
        ASSERT_NE(view.Create(m_parent), nullptr);
        SetWindowPos(view.m_hWnd, nullptr, 0, 0, 520, 380, SWP_NOZORDER | SWP_NOACTIVATE);
        // Navigation is carried out when messages are handled, so the page is loaded, and its
        // events logged, by the time Pump returns.
        Pump();
        ASSERT_TRUE(view.browser);
    }
    void TearDown() override
    {
        // The references are given up while the browser's window still exists; the window goes
        // next and the base class last, the reverse of SetUp.
        view.browser.Release();
        view.handler.Release();
        // TearDown also runs when an ASSERT in SetUp has failed, in which case there may be no
        // window to destroy.
        if (view.m_hWnd)
            view.DestroyWindow();
        ComponentTest::TearDown();
    }
    platform::RenderedImage Shot() { return Picture(view.BrowserWindow()); }
    std::wstring Location()
    {
        _bstr_t url;
        view.browser->get_LocationURL(url.GetAddress());
        return std::wstring(url);
    }
    AboutPage page;
    AboutView view;
};

TEST_F(BrowserTest, TheAboutPageIsShownWithItsHeadingParagraphPictureAndLink)
{
    const std::vector<std::wstring> expected = {L"BeforeNavigate2 " + page.aboutUrl,
                                                L"DocumentComplete " + page.aboutUrl};
    // The whole log is compared, so an extra event, a missing one or another order fails.
    EXPECT_EQ(view.log, expected);
    EXPECT_EQ(Location(), page.aboutUrl);
    _bstr_t title;
    view.browser->get_LocationName(title.GetAddress());
    EXPECT_EQ(std::wstring(title), L"About the test DTM") << "the page's script did not run";
    EXPECT_TRUE(view.handler) << "the view installed its handler on the completed page";

    const platform::RenderedImage picture = Shot();
    // The heading in its style sheet's colour, large, near the top.
    const POINT heading = FindColour(picture, abouttest::kHeading);
    // FindColour reports a colour it cannot find with a negative x. The test stops here then,
    // since the positions below are measured from this point.
    ASSERT_GE(heading.x, 0);
    EXPECT_LT(heading.y, 45);
    EXPECT_GT(CountColour(picture, abouttest::kHeading), 60);
    // The paragraph in black below it.
    int black = 0;
    // The 35 rows from 25 to 59 pixels below the top of the heading are searched, which skips the
    // heading itself.
    for (int y = heading.y + 25; y < heading.y + 60; ++y)
        for (int x = 0; x < picture.Width(); ++x)
            black += GetRValue(picture.Pixel(x, y)) < 60 && GetBValue(picture.Pixel(x, y)) < 60 ? 1 : 0;
    EXPECT_GT(black, 50);
    // The picture: red on its left, blue on its right, 64 x 32.
    const POINT red = FindColour(picture, RGB(255, 0, 0), 0);
    ASSERT_GE(red.x, 0);
    EXPECT_GT(red.y, heading.y);
    // The point found is the top left corner of the picture. Columns 0 to 31 are red, 32 to 63
    // blue, and column 64 is the white page again; row 31 is the last one. Together the four
    // probes fix the size at 64 x 32.
    EXPECT_EQ(picture.Pixel(red.x + 31, red.y + 31), RGB(255, 0, 0));
    EXPECT_EQ(picture.Pixel(red.x + 32, red.y), RGB(0, 0, 255));
    EXPECT_EQ(picture.Pixel(red.x + 63, red.y + 31), RGB(0, 0, 255));
    EXPECT_EQ(picture.Pixel(red.x + 64, red.y + 16), RGB(255, 255, 255));
    // The links below it, in the link colour.
    const POINT link = FindColour(picture, abouttest::kLink, 6);
    ASSERT_GE(link.x, 0);
    EXPECT_GT(link.y, red.y + 32);
    ExpectGolden(picture, "browser-about");
}

TEST_F(BrowserTest, AClickOnTheLinkRaisesBeforeNavigate2WithItsAddressAndTheCancelHoldsThePage)
{
    const platform::RenderedImage before = Shot();
    const POINT link = FindColour(before, abouttest::kLink, 6);
    ASSERT_GE(link.x, 0);
    // Removes the two events of the first load, so the comparison below sees just those of the
    // click.
    view.log.clear();
    ASSERT_TRUE(platform::ui::Click(view.BrowserWindow(), link));
    Pump();
    // The link's address in the about page's own form: its folder, then the relative name.
    const std::vector<std::wstring> expected = {L"BeforeNavigate2 " + page.Address("Other.html")};
    // DocumentComplete is missing on purpose: the view cancels the navigation in BeforeNavigate2,
    // so no page is completed.
    EXPECT_EQ(view.log, expected);
    EXPECT_EQ(Location(), page.aboutUrl);
    EXPECT_EQ(Shot().CountDifferences(before, 0), 0u) << "the page stays as it was";
    EXPECT_TRUE(view.opened.empty()) << "without private dialogs nothing else opens it";
    // With private dialogs allowed, the view hands the address on.
    view.privateDialogs = true;
    // The page has not changed, so the link is still at the point found in the first picture.
    ASSERT_TRUE(platform::ui::Click(view.BrowserWindow(), link));
    Pump();
    EXPECT_EQ(view.opened, std::vector<std::wstring>{page.Address("Other.html")});
    EXPECT_EQ(Location(), page.aboutUrl);
}

TEST_F(BrowserTest, ANavigationThatIsNotCancelledShowsTheOtherPageAfterItsEvents)
{
    // A plain host without the view's sinks.
    HWND host = Host(kWebBrowserProgId, 0, 0, 300, 200);
    CComPtr<IWebBrowser2> browser = Control<IWebBrowser2>(host);
    ASSERT_TRUE(browser);
    CComVariant url(page.Address("Other.html").c_str());
    ASSERT_EQ(browser->Navigate2(&url, nullptr, nullptr, nullptr, nullptr), S_OK);
    // Starts as VARIANT_FALSE, so the check needs get_Busy to report the waiting navigation. It
    // has to come before Pump, which completes the navigation.
    VARIANT_BOOL busy = VARIANT_FALSE;
    browser->get_Busy(&busy);
    EXPECT_EQ(busy, VARIANT_TRUE) << "the page is read when the window handles its messages";
    Pump();
    _bstr_t location, title;
    browser->get_LocationURL(location.GetAddress());
    browser->get_LocationName(title.GetAddress());
    EXPECT_EQ(std::wstring(location), page.Address("Other.html"));
    EXPECT_EQ(std::wstring(title), L"Other");
    CComPtr<IDispatch> document;
    EXPECT_EQ(browser->get_Document(&document), S_OK);
    // The document must offer ICustomDoc, the interface through which a view installs its host
    // handler.
    CComQIPtr<ICustomDoc> custom(document);
    EXPECT_TRUE(custom);
    // Stop before the page is read: nothing changes.
    CComVariant about(page.aboutUrl.c_str());
    ASSERT_EQ(browser->Navigate2(&about, nullptr, nullptr, nullptr, nullptr), S_OK);
    // Stop comes before the messages are handled and so drops the waiting navigation. The Pump
    // after it would load the page otherwise.
    ASSERT_EQ(browser->Stop(), S_OK);
    Pump();
    browser->get_LocationURL(location.GetAddress());
    EXPECT_EQ(std::wstring(location), page.Address("Other.html"));
    CComVariant empty(L"");
    // An empty address is refused by the call itself, unlike the addresses that cannot be read,
    // for which Navigate2 returns S_OK.
    EXPECT_EQ(browser->Navigate2(&empty, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
}

TEST_F(BrowserTest, NothingOutsideTheRootFolderIsReadEvenWhenNoSinkCancels)
{
    HWND host = Host(kWebBrowserProgId, 0, 0, 300, 200);
    CComPtr<IWebBrowser2> browser = Control<IWebBrowser2>(host);
    ASSERT_TRUE(browser);
    // A page that can be read is shown first. Its address and title then tell whether one of the
    // addresses below has replaced it.
    CComVariant start(page.Address("Other.html").c_str());
    browser->Navigate2(&start, nullptr, nullptr, nullptr, nullptr);
    Pump();
    // The outside folder lies next to the root folder. The relative form in the list reaches it by
    // two steps up from the folder of the pages: first to the root, then out of it.
    const std::wstring outside =
        platform::FromSystemPath((page.root.parent_path() / "outside" / "Secret.html").string());
    for (const std::wstring& address :
         {page.Address("Escape.html"), outside, page.Address("..\\..\\outside\\Secret.html"),
          std::wstring(L"https://example.invalid/index.html"), std::wstring(L"file://otherhost/etc/hostname"),
          page.Address("Missing.html"), platform::FromSystemPath(page.root.string())}) {
        CComVariant url(address.c_str());
        // A refusal does not show in the result of Navigate2, which is S_OK for each of these. It
        // shows after Pump, when the page before is still in place.
        EXPECT_EQ(browser->Navigate2(&url, nullptr, nullptr, nullptr, nullptr), S_OK);
        Pump();
        _bstr_t location, title;
        browser->get_LocationURL(location.GetAddress());
        browser->get_LocationName(title.GetAddress());
        EXPECT_EQ(std::wstring(location), page.Address("Other.html")) << std::string(address.begin(), address.end());
        EXPECT_EQ(std::wstring(title), L"Other");
    }
    // A "file:" address of a file inside is read.
    const std::wstring fileAddress =
        L"file://" + platform::FromSystemPath((page.root / "HTML" / "About.html").string());
    CComVariant url(fileAddress.c_str());
    // The counterpart to the refusals: the "file:" form as such is accepted when it leads to a
    // file within the root.
    browser->Navigate2(&url, nullptr, nullptr, nullptr, nullptr);
    Pump();
    _bstr_t title;
    browser->get_LocationName(title.GetAddress());
    EXPECT_EQ(std::wstring(title), L"About the test DTM");
}

TEST_F(BrowserTest, StyleSheetsThatImportEachOtherAndABrokenPictureStillShowThePage)
{
    // A style sheet that imports itself and one that imports it back, a picture that is no PNG and
    // tags that are never closed.
    std::ofstream(page.root / "HTML" / "Loop.html")
        << "<html><head><title>Loop</title><link rel=\"stylesheet\" href=\"loop.css\"></head><body>"
           "<h1>Loop</h1><p>Text<p><img src=\"broken.png\" width=\"20\" height=\"20\"><div><span>end";
    // The sheet imports itself and, through pair.css, is imported again, so a loader that followed
    // each import blindly would not end. The temporary stream closes its file at the end of the
    // statement, before the browser reads it.
    std::ofstream(page.root / "HTML" / "loop.css")
        << "@import url(\"loop.css\");\n@import url(\"pair.css\");\nh1 { color: #800000; }\n";
    std::ofstream(page.root / "HTML" / "pair.css") << "@import url(\"loop.css\");\np { color: #008000; }\n";
    // The eight bytes of a true PNG signature come first, so the file is recognised as a PNG and
    // fails later, when its contents are decoded.
    std::ofstream(page.root / "HTML" / "broken.png") << "\x89PNG\r\n\x1a\nnot a picture";

    HWND host = Host(kWebBrowserProgId, 0, 0, 300, 200);
    CComPtr<IWebBrowser2> browser = Control<IWebBrowser2>(host);
    ASSERT_TRUE(browser);
    CComVariant url(page.Address("Loop.html").c_str());
    ASSERT_EQ(browser->Navigate2(&url, nullptr, nullptr, nullptr, nullptr), S_OK);
    Pump();
    _bstr_t title;
    browser->get_LocationName(title.GetAddress());
    EXPECT_EQ(std::wstring(title), L"Loop");
    const platform::RenderedImage picture = Picture(GetDlgItem(host, 0));
    Keep(picture, "browser-loop");
    EXPECT_GT(CountColour(picture, abouttest::kHeading), 60) << "the heading in the colour of the first sheet";
    // This colour is found in pair.css alone, so the import was followed once in spite of the
    // circle.
    EXPECT_GT(CountColour(picture, RGB(0, 0x80, 0)), 10) << "the paragraph in the colour of the second";
}

TEST_F(BrowserTest, APageNestedTooDeeplyIsNotShownAndThePageBeforeItStays)
{
    // Tags that are never closed nest each one in the one before.
    auto write = [&](const char* name, int depth) {
        // The stream closes when the lambda returns, so the file is complete before it is opened.
        // The title is the file's own name, which lets the title tell which page is shown.
        std::ofstream file(page.root / "HTML" / name);
        file << "<html><head><title>" << name << "</title></head><body>";
        for (int i = 0; i < depth; ++i)
            file << "<div>";
        file << "deep";
    };
    // 20000 levels must be refused and 400 accepted; the limit lies somewhere between the two.
    write("Deep.html", 20000);
    write("Nested.html", 400);
    HWND host = Host(kWebBrowserProgId, 0, 0, 300, 200);
    CComPtr<IWebBrowser2> browser = Control<IWebBrowser2>(host);
    ASSERT_TRUE(browser);
    // Navigates, handles the messages and returns the title then shown, which is the title of the
    // page before when the new one is refused.
    auto show = [&](const std::wstring& address) {
        CComVariant url(address.c_str());
        EXPECT_EQ(browser->Navigate2(&url, nullptr, nullptr, nullptr, nullptr), S_OK);
        Pump();
        _bstr_t title;
        browser->get_LocationName(title.GetAddress());
        return std::wstring(title);
    };
    EXPECT_EQ(show(page.Address("Nested.html")), L"Nested.html");
    // The title stays that of the earlier page, and the address checked below must belong to the
    // same page.
    EXPECT_EQ(show(page.Address("Deep.html")), L"Nested.html");
    _bstr_t location;
    browser->get_LocationURL(location.GetAddress());
    EXPECT_EQ(std::wstring(location), page.Address("Nested.html"));
}

TEST_F(BrowserTest, TheHandlerTakesEveryKeyButTabAndThereIsNoContextMenu)
{
    SetFocus(view.BrowserWindow());
    view.log.clear();
    // F5 is the handler's: the page is not read again even though its file changed.
    {
        std::ofstream(page.root / "HTML" / "About.html") << "<html><head><title>Changed</title></head></html>";
    }
    // VK_F1 + 4 is VK_F5. The file was rewritten just above, so a second reading would show the
    // title Changed.
    ASSERT_TRUE(platform::ui::Key(VK_F1 + 4, 0, view.BrowserWindow()));
    Pump();
    _bstr_t title;
    view.browser->get_LocationName(title.GetAddress());
    EXPECT_EQ(std::wstring(title), L"About the test DTM");
    // Tab reaches the browser: the first link gets the focus; Enter follows it.
    ASSERT_TRUE(platform::ui::Key(VK_TAB, 0, view.BrowserWindow()));
    Pump();
    // Tab moves the focus to the link without navigating, so no event is logged.
    EXPECT_TRUE(view.log.empty());
    view.handler.Release();
    CComPtr<IDispatch> document;
    view.browser->get_Document(&document);
    // While the handler is installed it takes Enter as well, so it is removed from the document
    // before the key is sent. The focus set by Tab stays on the link.
    CComQIPtr<ICustomDoc>(document)->SetUIHandler(nullptr);
    ASSERT_TRUE(platform::ui::Key(VK_RETURN, 0, view.BrowserWindow()));
    Pump();
    // The view still cancels the navigation, so the about page remains, and F5 below reads that
    // page again and not the link's target.
    EXPECT_EQ(view.log, std::vector<std::wstring>{L"BeforeNavigate2 " + page.Address("Other.html")});
    // Without a handler F5 reads the page again.
    ASSERT_TRUE(platform::ui::Key(VK_F1 + 4, 0, view.BrowserWindow()));
    Pump();
    view.browser->get_LocationName(title.GetAddress());
    EXPECT_EQ(std::wstring(title), L"Changed");
}

TEST_F(BrowserTest, ARightClickAsksTheHandlerAndOpensNoMenu)
{
    // The picture is not needed; the call draws the page before the click.
    Picture(view.BrowserWindow());
    ASSERT_TRUE(platform::ui::Click(view.BrowserWindow(), POINT{100, 100}, platform::ui::Button::Right));
    Pump();
    // Exactly one entry: the handler is asked once for the right click.
    EXPECT_EQ(view.handlerLog, std::vector<std::wstring>{L"ShowContextMenu"});
}

TEST_F(BrowserTest, ANewWindowAsksBothEventsAndOpensOnlyWhenAllowed)
{
    const platform::RenderedImage before = Shot();
    // The second link opens a new window: the right end of the link row.
    POINT link = FindColour(before, abouttest::kLink, 6);
    ASSERT_GE(link.x, 0);
    // Walks along the link row to the last pixel in the link colour. Two rows are looked at
    // because a single one can miss letters that have no ink there. The click goes 3 pixels back
    // from that end, onto the last link.
    int right = link.x;
    for (int x = link.x; x < before.Width(); ++x)
        if (componenttest::Near(before.Pixel(x, link.y + 2), abouttest::kLink, 6) ||
            componenttest::Near(before.Pixel(x, link.y), abouttest::kLink, 6))
            right = x;
    view.log.clear();
    ASSERT_TRUE(platform::ui::Click(view.BrowserWindow(), POINT{right - 3, link.y + 2}));
    Pump();
    // NewWindow2 comes first and carries no address in the log; NewWindow3 follows with it. With
    // private dialogs off, nothing is opened and the page stays.
    const std::vector<std::wstring> expected = {L"NewWindow2", L"NewWindow3 " + page.Address("Other.html")};
    EXPECT_EQ(view.log, expected);
    EXPECT_EQ(Location(), page.aboutUrl);

    // Allowed: a top-level window of the browser's own shows the page.
    view.privateDialogs = true;
    ASSERT_TRUE(platform::ui::Click(view.BrowserWindow(), POINT{right - 3, link.y + 2}));
    Pump();
    // The new window is found by a screen point it is expected to cover. The point may hit a
    // child, so GetAncestor climbs to the top-level window.
    HWND opened = WindowFromPoint(POINT{340, 300});
    ASSERT_NE(opened, nullptr);
    HWND frame = GetAncestor(opened, GA_ROOT);
    wchar_t name[64] = {}, text[1024] = {};
    GetClassNameW(frame, name, 64);
    GetWindowTextW(frame, text, 1024);
    EXPECT_EQ(std::wstring(name), std::wstring(CAXWINLIC_CLASS));
    EXPECT_EQ(std::wstring(text), page.Address("Other.html"));
    // The top-level window is itself the control host, so the browser can be asked from it
    // directly.
    CComPtr<IWebBrowser2> other = Control<IWebBrowser2>(frame);
    ASSERT_TRUE(other);
    _bstr_t location;
    other->get_LocationURL(location.GetAddress());
    EXPECT_EQ(std::wstring(location), page.Address("Other.html"));
    // The reference is released before the window is destroyed. The test has to destroy it, as it
    // is a top-level window and does not go with the view.
    other.Release();
    DestroyWindow(frame);
}

TEST_F(BrowserTest, TheTemplatesInitialisationDataIsTakenAndBadDataRefused)
{
    // The view's browser came from the template with its design extent.
    HWND host = view.GetDlgItem(abouttest::kBrowserId);
    wchar_t name[64];
    GetClassNameW(host, name, 64);
    EXPECT_EQ(std::wstring(name), std::wstring(CAXWINLIC_CLASS));
    // A browser whose data names a first page shows it.
    HWND other = Host(nullptr, 0, 0, 300, 200);
    CComPtr<IUnknown> control;
    ASSERT_EQ(platform::ui::CreateHostedControl(other, L"{8856F961-340A-11D0-A96B-00C04FD705A2}",
                                                {{L"ExtentX", L"7000"}, {L"Location", page.Address("Other.html")}},
                                                &control),
              S_OK);
    // The page named by Location is loaded by the message handling, as with Navigate2.
    Pump();
    CComQIPtr<IWebBrowser2> browser(control);
    _bstr_t location;
    browser->get_LocationURL(location.GetAddress());
    EXPECT_EQ(std::wstring(location), page.Address("Other.html"));
    HWND bad = Host(nullptr, 0, 0, 300, 200);
    CComPtr<IUnknown> refused;
    EXPECT_EQ(platform::ui::CreateHostedControl(bad, L"{8856F961-340A-11D0-A96B-00C04FD705A2}", {{L"ExtentX", L"-5"}},
                                                &refused),
              E_INVALIDARG);
    // The refused data must leave no half-made control behind in the host.
    EXPECT_EQ(GetDlgItem(bad, 0), nullptr);
}

// Scheme and host ignore case, and a backslash counts as a slash. The path keeps its case, and a
// fragment makes an address a different one.
TEST(WebAddress, SchemeAndHostCompareWithoutCaseThePathExactly)
{
    using platform::components::SameAddress;
    EXPECT_TRUE(SameAddress(L"file:///opt/DTM/HTML/About.html", L"FILE:///opt/DTM/HTML/About.html"));
    EXPECT_TRUE(SameAddress(L"http://Example.org/a", L"http://example.ORG/a"));
    EXPECT_TRUE(SameAddress(L"/opt/DTM\\HTML\\About.html", L"/opt/DTM/HTML/About.html"));
    EXPECT_FALSE(SameAddress(L"/opt/DTM/HTML/About.html", L"/opt/DTM/HTML/about.html")) << "file names keep case";
    EXPECT_FALSE(SameAddress(L"http://example.org/A", L"http://example.org/a"));
    EXPECT_FALSE(SameAddress(L"/opt/a.html", L"/opt/a.html#part"));
}

TEST(WebAddress, LinksResolveAgainstThePageInItsForm)
{
    using platform::components::ResolveAddress;
    // The result keeps the separators of the page's address, so it can be compared as text with
    // the addresses the view knows.
    EXPECT_EQ(ResolveAddress(L"\\opt\\DTM\\HTML\\About.html", L"Other.html"), L"\\opt\\DTM\\HTML\\Other.html");
    // A mixed form takes the separator of its last step.
    EXPECT_EQ(ResolveAddress(L"/opt/DTM\\HTML\\About.html", L"Other.html"), L"\\opt\\DTM\\HTML\\Other.html");
    EXPECT_EQ(ResolveAddress(L"/opt/DTM/HTML/About.html", L"../Images/a.png"), L"/opt/DTM/Images/a.png");
    EXPECT_EQ(ResolveAddress(L"/opt/DTM/HTML/About.html", L"#top"), L"/opt/DTM/HTML/About.html#top");
    // The page's own fragment #x is dropped, while the query and fragment of the link are kept.
    EXPECT_EQ(ResolveAddress(L"/opt/DTM/HTML/About.html#x", L"b.html?q=1#y"), L"/opt/DTM/HTML/b.html?q=1#y");
    EXPECT_EQ(ResolveAddress(L"file:///opt/x/a.html", L"../../../../b.html"), L"file:///b.html");
    EXPECT_EQ(ResolveAddress(L"/opt/a.html", L"https://example.org/"), L"https://example.org/");
    EXPECT_EQ(ResolveAddress(L"/opt/a.html", L"/etc/b.html"), L"/etc/b.html");
}

// An empty result stands for "no local file". It is given for other hosts and schemes, relative
// paths and names that contain a null.
TEST(WebAddress, OnlyLocalAddressesHaveAFilePath)
{
    using platform::components::LocalFilePath;
    EXPECT_EQ(LocalFilePath(L"/opt/DTM\\HTML\\About.html"), "/opt/DTM/HTML/About.html");
    EXPECT_EQ(LocalFilePath(L"file:///opt/My%20Page.html#top"), "/opt/My Page.html");
    EXPECT_EQ(LocalFilePath(L"file://localhost/opt/a.html"), "/opt/a.html");
    // The %2e%2e steps are decoded before they are resolved: two steps up from /opt/x reach the
    // root. The function just works out the path; it does not hold it within a folder.
    EXPECT_EQ(LocalFilePath(L"file:///opt/x/%2e%2e/%2e%2e/etc/passwd"), "/etc/passwd") << "decoded steps resolve";
    EXPECT_EQ(LocalFilePath(L"file://otherhost/opt/a.html"), "");
    EXPECT_EQ(LocalFilePath(L"http://example.org/a.html"), "");
    EXPECT_EQ(LocalFilePath(L"HTML\\About.html"), "") << "a relative path";
    EXPECT_EQ(LocalFilePath(L"file:///opt/a%00b.html"), "");
    // A null in the text itself, where the file system would end the name.
    EXPECT_EQ(LocalFilePath(std::wstring(L"/opt/About.html\0.png", 20)), "");
    EXPECT_EQ(LocalFilePath(std::wstring(L"file:///opt/a\0b.html", 20)), "");
}

} // namespace
