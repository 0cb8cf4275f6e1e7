#include "controls/about/AboutView.h"

#include "controls/about/DocHostUIHandlerImpl.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Logger.h"
#include "platform/components/WebAddress.h"
#include "platform/controls/Shell.h"
#include "platform/ui/AxHost.h"
#include "uiframework/shell/UIHelpers.h"

#include <algorithm>

namespace {

// The text of an event's address argument (a text, or a text by reference).
std::wstring AddressText(const VARIANT* url)
{
    if (!url)
        return L"";
    if (url->vt == (VT_BYREF | VT_VARIANT) && url->pvarVal)
        url = url->pvarVal;
    if (url->vt == VT_BSTR)
        return url->bstrVal ? url->bstrVal : L"";
    if (url->vt == (VT_BYREF | VT_BSTR) && url->pbstrVal && *url->pbstrVal)
        return *url->pbstrVal;
    return L"";
}

// One form of a local address: "file:" with the file-system path, then what followed the path
// (a "#part" or a "?query"); any other address as it is.
std::wstring NormalForm(const std::wstring& address)
{
    const std::string path = platform::components::LocalFilePath(address);
    if (path.empty())
        return address;
    const std::size_t tail = address.find_first_of(L"#?");
    return L"file:" + _bstr_t(path.c_str()).wstr() + (tail == std::wstring::npos ? L"" : address.substr(tail));
}

} // namespace

CAboutView::CAboutView(IDTMBaseServices* services, const _bstr_t& invokeId) : m_services(services), m_invokeId(invokeId)
{
}

CAboutView::~CAboutView()
{
    m_browser.Release();
    m_uiHandler.Release();
}

bool CAboutView::IsSameAddress(const std::wstring& address, const std::wstring& aboutAddress)
{
    return platform::components::SameAddress(NormalForm(address), NormalForm(aboutAddress));
}

LRESULT CAboutView::OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    const LRESULT result = Base::OnInitDialog(message, wParam, lParam, handled);
    NavigateToAboutPage();
    return result;
}

void CAboutView::Activate()
{
    Base::Activate();
    InitializeView();
}

void CAboutView::InitializeView()
{
    SetCloseText();
    BOOL handled = TRUE;
    OnSize(WM_SIZE, 0, 0, handled);
    NavigateToAboutPage();
}

std::wstring CAboutView::AboutAddress()
{
    if (!m_services)
        return L"";
    CComVariant value;
    m_services->GetItem(_bstr_t(L"ABOUT_VIEW_URL"), &value);
    if (value.vt == VT_BSTR)
        return value.bstrVal ? value.bstrVal : L"";
    if (FAILED(value.ChangeType(VT_BSTR)) || value.vt != VT_BSTR || !value.bstrVal)
        return L"";
    return value.bstrVal;
}

void CAboutView::NavigateToAboutPage()
{
    m_browser.Release();
    HWND host = m_hWnd ? GetDlgItem(kBrowserId) : nullptr;
    if (!host)
        return;
    ATL::CAxWindow(host).QueryControl(&m_browser);
    if (!m_browser)
        return;
    // Without the DTM's services there is no page to show: the browser stays empty.
    const std::wstring address = AboutAddress();
    if (address.empty())
        return;
    CComVariant url(address.c_str());
    m_browser->Navigate2(&url, nullptr, nullptr, nullptr, nullptr);
}

void CAboutView::SetCloseText()
{
    if (!m_hWnd || !m_textResource)
        return;
    const _bstr_t text = m_textResource->GetText(_bstr_t(L"BUTTON_LABEL_CLOSE"));
    ::SetWindowTextW(GetDlgItem(kCloseButtonId), text.length() ? static_cast<const wchar_t*>(text) : L"");
}

bool CAboutView::PrivateDialogsEnabled() const
{
    return m_controller && m_controller->IsPrivateDialogEnabled();
}

LRESULT CAboutView::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    if (!m_hWnd)
        return 0;
    RECT client{};
    GetClientRect(&client);
    if (HWND browser = GetDlgItem(kBrowserId)) {
        // A client area lower than the button strip leaves the browser no height at all.
        const int height = std::max(0, static_cast<int>(client.bottom - client.top) - kButtonStripHeight);
        ::MoveWindow(browser, client.left, client.top, client.right - client.left, height, TRUE);
    }
    if (HWND close = GetDlgItem(kCloseButtonId))
        ::MoveWindow(close, client.right - 110, client.bottom - 40, 100, 28, TRUE);
    return 0;
}

LRESULT CAboutView::OnCommand(WORD, WORD id, HWND, BOOL&)
{
    if (id != kCloseButtonId)
        return 0;
    if (!m_services) {
        GetLogger().Log(LOG_LEVEL_ERROR, L"", FRAMEWORK_LOCATION(L"CAboutView::OnCommand"),
                        L"The about control cannot ask the DTM to close: the DTM offers no base services", L"");
        return 0;
    }
    // The frame closes the control; the view stays until then.
    m_services->CloseRequest(m_invokeId);
    return 0;
}

void CAboutView::UpdateUI(int code, const _bstr_t& text)
{
    if (code != 1)
        return;
    try {
        const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(text);
        if (!document)
            return;
        if (GetNodeValueByXPath(document, L"/DTMInfo/@languageChanged", L"0") == _bstr_t(L"1"))
            SetCloseText();
    } catch (...) {
        // A notification that cannot be read changes nothing.
    }
}

void CAboutView::OnBeforeNavigate2(IDispatch*, VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                   VARIANT_BOOL* cancel)
{
    const std::wstring target = AddressText(url);
    if (IsSameAddress(target, AboutAddress()))
        return;
    if (cancel)
        *cancel = VARIANT_TRUE;
    if (m_browser)
        m_browser->Stop();
    if (PrivateDialogsEnabled() && !target.empty())
        ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void CAboutView::OnDocumentComplete(IDispatch*, VARIANT*)
{
    if (!m_browser)
        return;
    CComPtr<IDispatch> document;
    if (FAILED(m_browser->get_Document(&document)) || !document)
        return;
    CComQIPtr<ICustomDoc> custom(document);
    if (!custom)
        return;
    CDocHostUIHandlerImpl* created = nullptr;
    if (FAILED(CDocHostUIHandlerImpl::CreateInstance(&created)) || !created)
        return;
    m_uiHandler = created;
    custom->SetUIHandler(m_uiHandler);
}

void CAboutView::OnNewWindow3(IDispatch**, VARIANT_BOOL* cancel, LONG, BSTR, BSTR url)
{
    // The browser opens no window of its own: with private dialogs allowed, the address goes to the
    // shell as a link away from the page does.
    if (cancel)
        *cancel = VARIANT_TRUE;
    if (PrivateDialogsEnabled() && url && *url)
        ShellExecuteW(nullptr, L"open", url, nullptr, nullptr, SW_SHOWNORMAL);
}

void CAboutView::OnNewWindow2(IDispatch**, VARIANT_BOOL* cancel)
{
    // No address yet: the window is decided when NewWindow3 names it.
    if (cancel)
        *cancel = PrivateDialogsEnabled() ? VARIANT_FALSE : VARIANT_TRUE;
}
