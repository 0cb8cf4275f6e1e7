// The about view without the DTM's base services: no page is loaded and Close only logs.
#include "controls/about/AboutView.h"
#include "controls/tests/ControlLibraryTestSupport.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"
#include "platform/ui/AxHost.h"
#include "platform/ui/ResourceFile.h"
#include "uiframework/shell/TextResource.h"

#include <gtest/gtest.h>

using namespace libtest;

namespace {

// Knows the one label the test compares. Other keys come back unchanged, so a wrong key would show
// up as the button's text.
class CloseText : public ITextResource {
public:
    _bstr_t GetText(const _bstr_t& key) override { return key == _bstr_t(L"BUTTON_LABEL_CLOSE") ? L"Close" : key; }
    _bstr_t GetText(int) override { return L""; }
};

} // namespace

TEST(AboutViewWithoutServices, ShowsNoPageAndCloseOnlyLogs)
{
    // The browser is the only library registered, and no DTM is created on the frame.
    testframe::InstallOptions options;
    options.libraries.push_back(WebBrowserLibrary());
    testframe::CTestFrame frame(options);
    // The whole test runs on the frame's thread, since the windows and the browser belong to the
    // thread that creates them. The function returns an HRESULT, so ASSERT, which needs a void
    // function, cannot be used; EXPECT and an explicit check of the browser take its place.
    frame.Thread().Run([&]() -> HRESULT {
        std::string error;
        // The resource file has the library's path with the extension .rc. It must be in use
        // before Create.
        std::filesystem::path resources = ControlLibraryFile(L"About");
        resources.replace_extension(".rc");
        EXPECT_TRUE(platform::ui::UseResourceFile(CAboutView::GetResourceInstance(), resources.string(), &error))
            << error;
        HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                      nullptr, nullptr);
        CloseText texts;
        Testing::ScopedCapturingLogger logger;
        {
            // The inner block ends the view before its parent window is destroyed, and while the
            // texts and the logger still exist.
            CAboutView view(nullptr, L"7");
            view.SetTextResource(&texts);
            EXPECT_TRUE(view.Create(parent));
            view.Activate();
            Pump();
            HWND close = view.GetDlgItem(CAboutView::kCloseButtonId);
            EXPECT_EQ(WindowText(close), L"Close");
            CComPtr<IWebBrowser2> browser;
            ATL::CAxWindow(view.GetDlgItem(CAboutView::kBrowserId)).QueryControl(&browser);
            EXPECT_TRUE(browser) << "the browser is there";
            BSTR url = nullptr;
            if (browser)
                browser->get_LocationURL(&url);
            // A null string has the length 0, so a browser that gave no address passes as well as
            // one with an empty address.
            EXPECT_EQ(SysStringLen(url), 0u) << "no page";
            SysFreeString(url);
            // The message a real click would send. SendMessage returns after the view has handled
            // it, so the log can be read at once.
            SendMessageW(view.m_hWnd, WM_COMMAND, MAKEWPARAM(CAboutView::kCloseButtonId, BN_CLICKED),
                         reinterpret_cast<LPARAM>(close));
            bool logged = false;
            // One error from OnCommand is enough; other records may be there too.
            for (const Testing::LogRecord& record : logger.Records())
                logged |= record.level == LOG_LEVEL_ERROR &&
                          record.location.find(L"CAboutView::OnCommand") != std::wstring::npos;
            EXPECT_TRUE(logged);
            view.DestroyWindow();
        }
        DestroyWindow(parent);
        Pump();
        return S_OK;
    });
}
