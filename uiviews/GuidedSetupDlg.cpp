/*
 * Fills the guided setup dialog, lays out its controls and decides when its button can be pressed.
 * OnInitDialog loads the picture, title and icon, then ArrangeControls places the button and the
 * title relative to the picture. Later, Activate fetches the DTM information and UpdateUI receives
 * it, and both hand it to ApplyDtmInfo, which sets the button. A click does not start the setup
 * here; it goes to the controller as an event carrying the button's id.
 */
#include "uiviews/GuidedSetupDlg.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/FrameworkUtilities.h"
#include "dtmframework/foundation/Logger.h"
#include "platform/com/ComError.h"
#include "platform/controls/ButtonControl.h"
#include "platform/controls/StaticControl.h"
#include "platform/fdt/SatelliteInterfaces.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/Images.h"
#include "platform/win32/FilePaths.h"
#include "uiframework/controls/BitmapColors.h"
#include "uiframework/shell/TextResource.h"
#include "uiframework/shell/UIEvents.h"
#include "uiframework/shell/UIHelpers.h"

#include <cwctype>

namespace {

// Both texts must end together: "Observer" matches "observer", while "observ" does not.
bool EqualsIgnoringCase(const std::wstring& a, const wchar_t* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return i == a.size() && !b[i];
}

} // namespace

CGuidedSetupDlg::CGuidedSetupDlg(IZelkParameterAccess* access, IUIController* controller) : m_access(access)
{
    m_controller = controller;
}

CGuidedSetupDlg::~CGuidedSetupDlg()
{
    // The font, the picture and the icon belong to this object, because the controls that show
    // them do not free them. The window handles are not released here.
    if (m_titleFont)
        ::DeleteObject(m_titleFont);
    if (m_picture)
        ::DeleteObject(m_picture);
    if (m_icon)
        ::DestroyIcon(m_icon);
}

_bstr_t CGuidedSetupDlg::Text(const wchar_t* key)
{
    // The controller's texts win over the inherited m_texts; without either the result is empty,
    // not the key.
    ITextResource* texts = m_controller ? m_controller->GetTextResource() : nullptr;
    if (!texts)
        texts = m_texts;
    return texts ? texts->GetText(_bstr_t(key)) : _bstr_t(L"");
}

std::wstring CGuidedSetupDlg::ResolveImagePath(const std::wstring& text)
{
    if (!text.empty() && (text[0] == L'/' || text[0] == L'\\'))
        return text;
    const std::wstring path = text.empty()
                                  ? std::wstring()
                                  : platform::PathInsideFolder(GetModuleFolderPath(GetFrameworkModule()).wstr(), text);
    if (path.empty())
        GetLogger().Log(LOG_LEVEL_ERROR, L"", FRAMEWORK_LOCATION(L"CGuidedSetupDlg::ResolveImagePath"),
                        L"The guided setup's picture is no file inside the library's folder", _bstr_t(text.c_str()));
    return path;
}

void CGuidedSetupDlg::ShowPicture(const std::wstring& path)
{
    const std::wstring file = path.empty() ? ResolveImagePath(Text(L"GuidedSetupImagePath").wstr()) : path;
    if (file.empty())
        return;
    // The zero sizes keep the bitmap's own dimensions, and a DIB section keeps its own colours
    // rather than the display's.
    HBITMAP loaded = static_cast<HBITMAP>(
        ::LoadImageW(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!loaded)
        return;
    m_keyColor = GetBitmapKeyColor(loaded);
    // The result has to be a bitmap separate from loaded, which is deleted next.
    HBITMAP processed = ReplaceBitmapColor(loaded, m_keyColor, ::GetSysColor(COLOR_BTNFACE));
    ::DeleteObject(loaded);
    if (!processed)
        return;
    HWND picture = GetDlgItem(kPictureId);
    if (picture) {
        m_pictureWindow = picture;
        ::SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(processed));
    }
    // By now the control has been given the new bitmap, so the old one can go.
    if (m_picture && m_picture != processed)
        ::DeleteObject(m_picture);
    m_picture = processed;
}

LRESULT CGuidedSetupDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_imagePath = ResolveImagePath(Text(L"GuidedSetupImagePath").wstr());
    ShowPicture(m_imagePath);
    m_button = GetDlgItem(kButtonId);
    SetTitle(Text(L"guided_setup_Label"));
    if (m_button) {
        // An icon set with BM_SETIMAGE needs the BS_ICON style; the other style bits except
        // BS_BOTTOM are kept.
        const LONG style = ::GetWindowLongW(m_button, GWL_STYLE);
        ::SetWindowLongW(m_button, GWL_STYLE, (style & ~static_cast<LONG>(BS_BOTTOM)) | static_cast<LONG>(BS_ICON));
        m_icon = static_cast<HICON>(
            ::LoadImageW(GetResourceInstance(), MAKEINTRESOURCEW(kButtonIconId), IMAGE_ICON, 96, 96, 0));
        if (m_icon)
            ::SendMessageW(m_button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(m_icon));
    }
    // Comes after the picture and the title are set, because it measures both.
    ArrangeControls();
    // For other users the button keeps its present state until DTM information arrives.
    if (IsObserver())
        EnableButton(false);
    return FALSE;
}

void CGuidedSetupDlg::SetTitle(const _bstr_t& text)
{
    HWND title = GetDlgItem(kTitleId);
    if (!title)
        return;
    ::SetWindowTextW(title, text.length() ? static_cast<const wchar_t*>(text) : L"");
    LOGFONTW font{};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    // One fifth larger: a height of -11 gives -13.2, cut to -13. The sign, which tells how the
    // height is measured, is kept.
    font.lfHeight = static_cast<LONG>(font.lfHeight * 1.2);
    font.lfWeight = FW_BOLD;
    if (m_titleFont)
        ::DeleteObject(m_titleFont);
    m_titleFont = ::CreateFontIndirectW(&font);
    ::SendMessageW(title, WM_SETFONT, reinterpret_cast<WPARAM>(m_titleFont), TRUE);
}

void CGuidedSetupDlg::ArrangeControls()
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int width = client.right - client.left;
    const int middle = (client.bottom - client.top) / 2;
    int pictureWidth = 0;
    int pictureRight = 0;
    if (HWND picture = GetDlgItem(kPictureId)) {
        RECT r{};
        ::GetWindowRect(picture, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        pictureWidth = r.right - r.left;
        pictureRight = r.right;
    }
    // With a client area of 500 by 300 and a picture from 0 to 200, x is 150 - 39 + 200 = 311 and
    // y is 150 - 49 = 101, which centres the 99 pixel button vertically.
    const int x = (width - pictureWidth) / 2 - 39 + pictureRight;
    const int y = middle - 49;
    if (m_button)
        ::MoveWindow(m_button, x, y, 99, 99, TRUE);
    if (HWND title = GetDlgItem(kTitleId)) {
        RECT r{};
        ::GetClientRect(title, &r);
        wchar_t text[512] = {};
        ::GetWindowTextW(title, text, 512);
        HDC dc = ::GetDC(title);
        HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
        // DT_CALCRECT draws nothing; it sets the rectangle's height to that of the text wrapped at
        // the title's present width.
        DRAWTEXTPARAMS params{};
        params.cbSize = sizeof params;
        ::DrawTextExW(dc, text, -1, &r, DT_CALCRECT | DT_WORDBREAK, &params);
        ::SelectObject(dc, old);
        ::ReleaseDC(title, dc);
        // The title's bottom edge meets the button's top: with y = 101, a text 26 high gives a
        // title of 34 starting at 67.
        const int height = r.bottom - r.top;
        ::MoveWindow(title, x, y - (height + 8), 99, height + 8, TRUE);
    }
}

void CGuidedSetupDlg::EnableButton(bool enable)
{
    // Null until OnInitDialog has found the button; the call then does nothing.
    if (m_button)
        ::EnableWindow(m_button, enable ? TRUE : FALSE);
}

bool CGuidedSetupDlg::IsObserver()
{
    return m_controller && EqualsIgnoringCase(m_controller->GetUserLevel().wstr(), L"observer");
}

void CGuidedSetupDlg::ApplyDtmInfo(const _bstr_t& info)
{
    // An observer never starts the setup, whatever the state says.
    if (IsObserver()) {
        EnableButton(false);
        return;
    }
    const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(info);
    if (!document)
        return;
    const _bstr_t state = GetNodeValueByXPath(document, L"//@state", L"");
    // Without a state in the document the button stays as it was.
    if (state.length() == 0)
        return;
    EnableButton(state == _bstr_t(L"Online"));
}

void CGuidedSetupDlg::Activate()
{
    if (!m_access)
        return;
    CComPtr<IDTMBaseServices> services;
    const HRESULT hr = m_access->QueryInterface(IID_IDTMBaseServices, reinterpret_cast<void**>(&services));
    // A missing service interface is raised to the caller of Activate as a COM error.
    if (FAILED(hr) || !services)
        _com_issue_error(E_POINTER);
    BSTR info = nullptr;
    services->GetDTMInfo(&info);
    // With false the _bstr_t takes over the BSTR without a copy and frees it.
    ApplyDtmInfo(_bstr_t(info, false));
}

void CGuidedSetupDlg::UpdateUI(long code, const _bstr_t& text)
{
    if (code == 1)
        ApplyDtmInfo(text);
}

LRESULT CGuidedSetupDlg::OnCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    // handled = FALSE lets the message go on to the base class's map.
    if (HIWORD(wParam) != BN_CLICKED || LOWORD(wParam) != kButtonId) {
        handled = FALSE;
        return 0;
    }
    // The event lives on the stack, so its pointer is valid only until this handler returns.
    CActionEventImpl event(kButtonId);
    event.SetText(L"");
    if (m_controller)
        m_controller->FireEvent(&event);
    return 0;
}
