// The about page of the tests and a view that shows it as the about view does: a dialog whose
// template hosts the browser with its initialisation data, a sink map of the browser's events that
// keeps the user on the about page (other addresses are cancelled and, with private dialogs
// allowed, recorded as opened by the shell), and a host handler on every completed page that
// removes the context menu and takes every key but Tab.
#pragma once

#include "platform/com/ComModule.h"
#include "platform/components/WebBrowser.h"
#include "platform/components/tests/ComponentTestSupport.h"
#include "platform/ui/DialogImpl.h"
#include "platform/ui/ResourceFile.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Hooks.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace abouttest {

constexpr int kBrowserId = 201;
constexpr int kCloseId = 203;

// The host handler the about view installs: no context menu, every key but Tab taken.
class UIHandler : public platform::ComObject<IDocHostUIHandler> {
public:
    explicit UIHandler(std::vector<std::wstring>& log) : m_log(log) {}
    HRESULT ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override
    {
        m_log.push_back(L"ShowContextMenu");
        return S_OK;
    }
    HRESULT GetHostInfo(DOCHOSTUIINFO*) override { return E_NOTIMPL; }
    HRESULT ShowUI(DWORD, IUnknown*, IUnknown*, IUnknown*, IUnknown*) override { return E_NOTIMPL; }
    HRESULT HideUI() override { return E_NOTIMPL; }
    HRESULT UpdateUI() override { return E_NOTIMPL; }
    HRESULT EnableModeless(BOOL) override { return E_NOTIMPL; }
    HRESULT OnDocWindowActivate(BOOL) override { return E_NOTIMPL; }
    HRESULT OnFrameWindowActivate(BOOL) override { return E_NOTIMPL; }
    HRESULT ResizeBorder(LPCRECT, IUnknown*, BOOL) override { return E_NOTIMPL; }
    HRESULT TranslateAccelerator(LPMSG message, const GUID*, DWORD) override
    {
        if (message && message->message == WM_KEYDOWN && message->wParam == static_cast<WPARAM>(VK_TAB))
            return S_FALSE;
        return S_OK;
    }
    HRESULT GetOptionKeyPath(LPOLESTR*, DWORD) override { return E_NOTIMPL; }
    HRESULT GetDropTarget(IUnknown*, IUnknown**) override { return E_NOTIMPL; }
    HRESULT GetExternal(IDispatch**) override { return E_NOTIMPL; }
    HRESULT TranslateUrl(DWORD, LPWSTR, LPWSTR*) override { return E_NOTIMPL; }
    HRESULT FilterDataObject(IUnknown*, IUnknown**) override { return E_NOTIMPL; }

private:
    std::vector<std::wstring>& m_log;
};

class AboutView : public ATL::CAxDialogImpl<AboutView>,
                  public IDispEventImpl<kBrowserId, AboutView, &DIID_DWebBrowserEvents2, &LIBID_WebBrowser, 1, 0> {
public:
    enum { IDD = 201 };

    BEGIN_MSG_MAP(AboutView)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    END_MSG_MAP()

    BEGIN_SINK_MAP(AboutView)
    SINK_ENTRY_EX(kBrowserId, DIID_DWebBrowserEvents2, DISPID_BEFORENAVIGATE2, OnBeforeNavigate2)
    SINK_ENTRY_EX(kBrowserId, DIID_DWebBrowserEvents2, DISPID_DOCUMENTCOMPLETE, OnDocumentComplete)
    SINK_ENTRY_EX(kBrowserId, DIID_DWebBrowserEvents2, DISPID_NEWWINDOW3, OnNewWindow3)
    SINK_ENTRY_EX(kBrowserId, DIID_DWebBrowserEvents2, DISPID_NEWWINDOW2, OnNewWindow2)
    END_SINK_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
    {
        Navigate();
        return TRUE;
    }
    // The browser over all but a 50-pixel strip at the bottom, the Close button in it.
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&)
    {
        RECT client;
        GetClientRect(&client);
        if (HWND browser = GetDlgItem(kBrowserId))
            ::MoveWindow(browser, client.left, client.top, client.right - client.left, client.bottom - client.top - 50,
                         TRUE);
        if (HWND close = GetDlgItem(kCloseId))
            ::MoveWindow(close, client.right - 110, client.bottom - 40, 100, 28, TRUE);
        return 0;
    }
    void Navigate()
    {
        browser.Release();
        ATL::CAxWindow(GetDlgItem(kBrowserId)).QueryControl(&browser);
        if (!browser)
            return;
        CComVariant url(aboutUrl.c_str());
        browser->Navigate2(&url, nullptr, nullptr, nullptr, nullptr);
    }

    void OnBeforeNavigate2(IDispatch*, VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT_BOOL* cancel)
    {
        const std::wstring target = url && url->vt == VT_BSTR ? url->bstrVal : L"";
        log.push_back(L"BeforeNavigate2 " + target);
        if (platform::components::SameAddress(target, aboutUrl))
            return;
        *cancel = VARIANT_TRUE;
        if (browser)
            browser->Stop();
        if (privateDialogs)
            opened.push_back(target);
    }
    void OnDocumentComplete(IDispatch*, VARIANT* url)
    {
        log.push_back(L"DocumentComplete " + std::wstring(url && url->vt == VT_BSTR ? url->bstrVal : L""));
        CComPtr<IDispatch> document;
        if (!browser || FAILED(browser->get_Document(&document)) || !document)
            return;
        CComQIPtr<ICustomDoc> custom(document);
        if (!custom)
            return;
        handler = new UIHandler(handlerLog);
        custom->SetUIHandler(handler);
    }
    void OnNewWindow3(IDispatch**, VARIANT_BOOL* cancel, LONG, BSTR, BSTR url)
    {
        log.push_back(L"NewWindow3 " + std::wstring(url ? url : L""));
        *cancel = privateDialogs ? VARIANT_FALSE : VARIANT_TRUE;
    }
    void OnNewWindow2(IDispatch**, VARIANT_BOOL* cancel)
    {
        log.push_back(L"NewWindow2");
        *cancel = privateDialogs ? VARIANT_FALSE : VARIANT_TRUE;
    }

    HWND BrowserWindow() const
    {
        HWND host = ::GetDlgItem(m_hWnd, kBrowserId);
        return host ? ::GetDlgItem(host, 0) : nullptr;
    }
    void OnFinalMessage(HWND) override {}

    std::wstring aboutUrl;
    bool privateDialogs = false;
    CComPtr<IWebBrowser2> browser;
    CComPtr<IDocHostUIHandler> handler;
    std::vector<std::wstring> log;
    std::vector<std::wstring> handlerLog;
    std::vector<std::wstring> opened;
};

constexpr COLORREF kHeading = RGB(0x80, 0, 0);
constexpr COLORREF kLink = RGB(0, 0, 0xEE);

// The files of the about page below a root folder of their own, and the resource file of the
// view's template; ZELK_BROWSER_ROOT names the root while they exist.
class AboutPage {
public:
    AboutPage()
    {
        namespace fs = std::filesystem;
        m_folder = fs::temp_directory_path() / ("zelk-about-" + std::to_string(getpid()) + "-" +
                                                std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::remove_all(m_folder);
        root = m_folder / "DTM";
        fs::create_directories(root / "HTML");
        fs::create_directories(root / "Images");
        fs::create_directories(m_folder / "outside");
        std::ofstream(root / "HTML" / "About.html")
            << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>About the test DTM</title>"
               "<link rel=\"stylesheet\" href=\"about.css\"></head>\n<body>\n<h1>Test DTM</h1>\n"
               "<p>A device type manager for the transmitters of the tests.</p>\n"
               "<p><img src=\"../Images/logo.png\" width=\"64\" height=\"32\"></p>\n"
               "<p><a href=\"Other.html\">Another page</a> and <a href=\"Other.html\" target=\"_blank\">a new "
               "window</a></p>\n<script>document.title = 'script ran';</script>\n</body></html>\n";
        std::ofstream(root / "HTML" / "about.css") << "h1 { color: #800000; }\n";
        std::ofstream(root / "HTML" / "Other.html") << "<html><head><title>Other</title></head><body><h1>Other "
                                                       "page</h1></body></html>\n";
        std::ofstream(m_folder / "outside" / "Secret.html")
            << "<html><head><title>Secret</title></head><body><h1>Secret</h1></body></html>\n";
        fs::create_symlink(m_folder / "outside" / "Secret.html", root / "HTML" / "Escape.html");
        // The picture: red on the left, blue on the right.
        platform::RenderedImage logo(64, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                logo.SetPixel(x, y, x < 32 ? RGB(255, 0, 0) : RGB(0, 0, 255));
        logo.WritePng((root / "Images" / "logo.png").string());
        // The address as the DTM gives it: its folder, then the language text with a backslash.
        aboutUrl = platform::FromSystemPath(root.string()) + L"\\HTML\\About.html";
        setenv(kBrowserRootOverride, root.c_str(), 1);
        m_resources = (m_folder / "about.rc").string();
        std::ofstream(m_resources)
            << "DIALOG 201 341 226\n"
               "    STYLE WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | DS_SETFONT\n"
               "    FONT 8 \"MS Shell Dlg 2\"\n"
               "    CONTROL 201 \"{8856F961-340A-11D0-A96B-00C04FD705A2}\" \"\" 7 7 327 193 WS_VISIBLE | WS_TABSTOP\n"
               "    INITDATA 201 \"ExtentX\" \"12991\"\n"
               "    INITDATA 201 \"ExtentY\" \"8308\"\n"
               "    CONTROL 203 \"ComponentTest.Parent\" \"Close\" 263 205 65 16 WS_VISIBLE | WS_TABSTOP\n"
               "END\n";
        std::string error;
        ready = platform::ui::UseResourceFile(AboutView::GetResourceInstance(), m_resources, &error);
    }
    ~AboutPage()
    {
        unsetenv(kBrowserRootOverride);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    // The address of a file of the root in the about page's form.
    std::wstring Address(const char* relative) const
    {
        return platform::FromSystemPath(root.string()) + L"\\HTML\\" + platform::FromSystemPath(relative);
    }

    std::filesystem::path root;
    std::wstring aboutUrl;
    bool ready = false;

private:
    std::filesystem::path m_folder;
    std::string m_resources;
};

// The first pixel of the colour in reading order; (-1, -1) when there is none.
inline POINT FindColour(const platform::RenderedImage& image, COLORREF colour, int tolerance = 20)
{
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            if (componenttest::Near(image.Pixel(x, y), colour, tolerance))
                return POINT{x, y};
    return POINT{-1, -1};
}

inline int CountColour(const platform::RenderedImage& image, COLORREF colour, int tolerance = 20)
{
    int n = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            n += componenttest::Near(image.Pixel(x, y), colour, tolerance) ? 1 : 0;
    return n;
}

} // namespace abouttest
