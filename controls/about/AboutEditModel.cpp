/*
 * Puts the about view into the controller's frame and fills the areas around it from the DTM's
 * base services. Start loads the layout, makes, registers and activates the view, then writes
 * logo, version and notice; it does not read the DTM information. RefreshFromDTMInfo does that,
 * called by UpdateUI after a language change. Controller, base services and text resource are
 * inherited pointers that may be null, so they are checked before use.
 */
#include "controls/about/AboutEditModel.h"

#include "controls/about/AboutView.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Logger.h"
#include "uiframework/shell/IdentificationArea.h"
#include "uiframework/shell/OnlineState.h"
#include "uiframework/shell/StatusArea.h"
#include "uiframework/shell/TextProvider.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIHelpers.h"

#include <memory>

const wchar_t* const CAboutEditModel::kLayout =
    L"<UILayoutDescription>\t<NavigationArea hide='1'>\t\t<Entry label='About' assignedApplicationViewId='1000' "
    L"/>\t</NavigationArea>\t<ApplicationArea/></UILayoutDescription>";

_bstr_t CAboutEditModel::NoticeLine(const _bstr_t& text, const _bstr_t& manufacturer)
{
    // Only the first "%s" takes the argument: every other '%' is escaped as "%%" for the substitution.
    const std::wstring line = text.wstr();
    // Without a "%s", at is npos, no index matches and each "%" is doubled. With "100% by %s" and
    // the manufacturer "X", at is 8: the "%" at 3 becomes "%%", the one at 8 stays, and the format
    // "100%% by %s" gives "100% by X".
    const std::size_t at = line.find(L"%s");
    std::wstring format;
    for (std::size_t i = 0; i < line.size(); ++i)
        format += line[i] == L'%' && i != at ? std::wstring(L"%%") : std::wstring(1, line[i]);
    return SubstitutePlaceholders(_bstr_t(format.c_str()), {manufacturer});
}

_bstr_t CAboutEditModel::Item(const wchar_t* name)
{
    if (!m_baseServices)
        return _bstr_t(L"");
    _variant_t value;
    m_baseServices->GetItem(_bstr_t(name), &value);
    // An item that GetItem leaves unset is still VT_EMPTY and reads as empty text. VT_NULL is
    // sorted out here because its conversion to text would throw.
    if (value.vt == VT_EMPTY || value.vt == VT_NULL)
        return _bstr_t(L"");
    try {
        return static_cast<_bstr_t>(value);
    } catch (const _com_error&) {
        return _bstr_t(L"");
    }
}

_bstr_t CAboutEditModel::Notice()
{
    const _bstr_t text = m_textResource ? m_textResource->GetText(_bstr_t(L"ABOUTUI_COPYRIGHT")) : _bstr_t(L"");
    return NoticeLine(text, Item(L"Manufacturer"));
}

_bstr_t CAboutEditModel::Translate(const _bstr_t& text)
{
    // The cast gives null both for a missing text resource and for one of another class; the text
    // then goes back untranslated.
    if (auto* provider = dynamic_cast<CTextProvider*>(m_textResource))
        return provider->TranslateText(text);
    return text;
}

void CAboutEditModel::Start()
{
    if (!m_controller)
        return;
    if (!m_baseServices)
        GetLogger().Log(LOG_LEVEL_ERROR, L"", FRAMEWORK_LOCATION(L"CAboutEditModel::Start"),
                        L"The DTM offers no base services: the about page and the identification stay empty", L"");
    m_controller->LoadLayout(_bstr_t(kLayout));
    HWND parent = m_controller->GetMainWindow();

    auto view = std::make_unique<CAboutView>(m_baseServices, m_invokeId);
    // The setters come before Create because WM_INITDIALOG already starts a navigation, and the
    // view's navigation handler may ask the controller about private dialogs.
    view->SetController(m_controller);
    view->SetTextResource(m_textResource);
    view->SetViewId(kAboutViewId);
    view->Create(parent);
    if (!m_controller->RegisterView(kAboutViewId, view.get())) {
        GetLogger().Log(LOG_LEVEL_ERROR, L"", FRAMEWORK_LOCATION(L"CAboutEditModel::Start"),
                        L"View 1000 is registered already: the about view is not shown", L"");
        // The view's OnFinalMessage is empty, so destroying the window does not delete the object;
        // the unique_ptr does that on return, once the window is gone.
        if (view->m_hWnd)
            view->DestroyWindow();
        return;
    }
    m_view = view.release();
    m_controller->ActivateView(kAboutViewId);
    m_controller->HideActionArea(true);
    m_controller->HideToolbarArea(true);

    const _bstr_t logo = Item(L"CompanyLogoPath");
    const _bstr_t version = Item(L"DTMVersion");
    const _bstr_t notice = Notice();
    if (IIdentificationArea* identification = m_controller->GetIdentificationArea()) {
        identification->SetCompanyLogoFromFile(logo);
        identification->SetDeviceDescription(version);
        identification->SetAdditionalText(notice);
    }
}

void CAboutEditModel::UpdateUI(long code, const _bstr_t& text)
{
    if (code != 1)
        return;
    try {
        const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(text);
        if (!document)
            return;
        if (GetNodeValueByXPath(document, L"/DTMInfo/@languageChanged", L"0") != _bstr_t(L"1"))
            return;
        // The notice is written first because RefreshFromDTMInfo does not write it and returns
        // early without base services.
        if (IIdentificationArea* identification = m_controller ? m_controller->GetIdentificationArea() : nullptr)
            identification->SetAdditionalText(Notice());
        RefreshFromDTMInfo();
    } catch (...) {
        // A notification that cannot be read changes nothing.
    }
}

void CAboutEditModel::RefreshFromDTMInfo()
{
    if (!m_baseServices || !m_controller)
        return;
    try {
        BSTR info = nullptr;
        m_baseServices->GetDTMInfo(&info);
        // The false makes _bstr_t take over the returned BSTR without a copy and free it.
        const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(_bstr_t(info, false));
        if (!document)
            return;
        IIdentificationArea* identification = m_controller->GetIdentificationArea();
        if (identification)
            identification->SetDeviceName(Translate(GetNodeValueByXPath(document, L"//@name", L"")));
        const _bstr_t description = GetNodeValueByXPath(document, L"//@deviceDescription", L"");
        // An empty description is skipped, so the DTM version that Start put in this field stays;
        // the name above is written even when empty.
        if (identification && description.length())
            identification->SetDeviceDescription(Translate(description));
        IStatusArea* status = m_controller->GetStatusArea();
        const _bstr_t state = GetNodeValueByXPath(document, L"//@state", L"");
        if (status)
            status->SetOnlineState(OnlineStateCode(state));
        const _bstr_t dataSetState = GetNodeValueByXPath(document, L"//@dataSetState", L"");
        if (status)
            status->SetDataSetState(DataSetStateCode(dataSetState));
        const _bstr_t userLevel = GetNodeValueByXPath(document, L"//@userLevel", L"");
        m_controller->SetUserLevel(userLevel);
        if (status)
            status->SetUserLevel(UserLevelCode(userLevel));
        SetUserLevel(userLevel);
        // Only the exact value "1" enables private dialogs; a missing attribute reads as "0" and
        // disables them. CAboutView asks the controller for this before it hands a link to the
        // shell.
        m_controller->SetPrivateDialogEnabled(GetNodeValueByXPath(document, L"//@isPrivateDialogEnabled", L"0") ==
                                              _bstr_t(L"1"));
    } catch (...) {
        // The refresh ends at the step that failed.
    }
}
