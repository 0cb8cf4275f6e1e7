// The only view of the about control (dialog 201): the DTM's about page in the web browser
// component and a Close button under it. The view keeps the user on the about page: any other
// address is cancelled and, only when the frame allows private dialogs, handed to the shell.
#pragma once

#include "platform/com/DispEvents.h"
#include "platform/components/WebBrowser.h"
#include "platform/fdt/SatelliteInterfaces.h"
#include "uiframework/shell/ApplicationViewBase.h"

class CAboutView : public CApplicationViewBase<CAboutView, 201>,
                   public IDispEventImpl<201, CAboutView, &DIID_DWebBrowserEvents2, &LIBID_WebBrowser, 1, 0> {
public:
    using Base = CApplicationViewBase<CAboutView, 201>;
    static constexpr int kBrowserId = 201;
    static constexpr int kCloseButtonId = 203;
    // The strip under the browser that holds the Close button.
    static constexpr int kButtonStripHeight = 50;

    // services may be null: the view then shows no page and Close only logs.
    CAboutView(IDTMBaseServices* services, const _bstr_t& invokeId);
    ~CAboutView() override;

    BEGIN_MSG_MAP(CAboutView)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    COMMAND_CODE_HANDLER(BN_CLICKED, OnCommand)
    CHAIN_MSG_MAP(Base)
    END_MSG_MAP()

    BEGIN_SINK_MAP(CAboutView)
    SINK_ENTRY_EX(201, DIID_DWebBrowserEvents2, DISPID_BEFORENAVIGATE2, OnBeforeNavigate2)
    SINK_ENTRY_EX(201, DIID_DWebBrowserEvents2, DISPID_DOCUMENTCOMPLETE, OnDocumentComplete)
    SINK_ENTRY_EX(201, DIID_DWebBrowserEvents2, DISPID_NEWWINDOW3, OnNewWindow3)
    SINK_ENTRY_EX(201, DIID_DWebBrowserEvents2, DISPID_NEWWINDOW2, OnNewWindow2)
    END_SINK_MAP()

    // IApplicationView: activation labels Close, lays the view out and loads the page again; of the
    // DTM's notifications only a language change (code 1) re-labels Close.
    void Activate() override;
    void UpdateUI(int code, const _bstr_t& text) override;

    // Loads the page the DTM names (item "ABOUT_VIEW_URL") into the browser.
    void NavigateToAboutPage();

    // The browser's events.
    void OnBeforeNavigate2(IDispatch* browser, VARIANT* url, VARIANT* flags, VARIANT* targetFrame, VARIANT* postData,
                           VARIANT* headers, VARIANT_BOOL* cancel);
    void OnDocumentComplete(IDispatch* browser, VARIANT* url);
    void OnNewWindow3(IDispatch** browser, VARIANT_BOOL* cancel, LONG flags, BSTR sourceUrl, BSTR url);
    void OnNewWindow2(IDispatch** browser, VARIANT_BOOL* cancel);

    // Whether an address names the about page: both brought to one form (either separator, a path
    // or its "file:" address), then compared as the browser compares them (scheme and host without
    // regard to case, the path as written).
    static bool IsSameAddress(const std::wstring& address, const std::wstring& aboutAddress);

    IWebBrowser2* GetBrowser() const { return m_browser; }
    IDocHostUIHandler* GetUIHandler() const { return m_uiHandler; }

    void OnFinalMessage(HWND) override {}

private:
    LRESULT OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnSize(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnCommand(WORD code, WORD id, HWND window, BOOL& handled);

    void InitializeView();
    std::wstring AboutAddress();
    void SetCloseText();
    bool PrivateDialogsEnabled() const;

    CComPtr<IWebBrowser2> m_browser;
    CComPtr<IDTMBaseServices> m_services;
    CComPtr<IDocHostUIHandler> m_uiHandler;
    _bstr_t m_invokeId;
};
