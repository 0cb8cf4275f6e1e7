// The named values of the DTM that the controls and the framework read and write, the language
// switch and the opening of the help file.
#include "DeviceModel/services/OnlineConsistencyService.h"
#include "DeviceModel/services/PersistenceService.h"
#include "DeviceModel/uidescription/DocumentationService.h"
#include "DeviceModel/uidescription/UIService.h"
#include "dtmcore/DTMCoreImpl.h"
#include "dtmcore/ModulePaths.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/UIManager.h"
#include "dtmframework/documents/DeviceType.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/FrameworkUtilities.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"

#include <cwctype>
#include <stdexcept>
#include <string>

namespace {

constexpr const wchar_t* kLanguageFile = L".\\NLS\\Language.xml";
constexpr const wchar_t* kEnglish = L"9";
constexpr WORD kItemNotFound = 524;
constexpr WORD kLanguageNotSupported = 557;

bool IsDecimal(const std::wstring& text)
{
    if (text.empty())
        return false;
    for (wchar_t character : text) {
        if (!std::iswdigit(character))
            return false;
    }
    return true;
}

// The value as text read as an unsigned decimal number; raises the conversion's error.
DWORD UnsignedValue(const VARIANT& value)
{
    const std::wstring text = static_cast<_bstr_t>(_variant_t(value)).wstr();
    if (text.find(L'-') != std::wstring::npos)
        throw std::invalid_argument("Input format is not valid");
    return CConversions::to_ulong(text.c_str(), 10);
}

void SetText(VARIANT* value, const _bstr_t& text)
{
    V_VT(value) = VT_BSTR;
    V_BSTR(value) = text.copy();
}

void SetUnsigned(VARIANT* value, DWORD number)
{
    V_VT(value) = VT_UINT;
    value->uintVal = number;
}

} // namespace

void CDTMCoreImpl::Callback_GetItem(const _bstr_t& name, VARIANT* value)
{
    if (!value)
        return;
    VariantClear(value);
    const std::wstring item = name.wstr();
    if (item == L"CompanyLogoPath") {
        SetText(value, m_brandingManager.GetCompanyLogoPath());
    } else if (item == L"OfflineUIIcons") {
        auto* builder = dynamic_cast<CMenuBuilder*>(m_pDeviceModel ? m_pDeviceModel->GetUIService() : nullptr);
        SetText(value,
                builder ? builder->BuildNavigationStatusXml(1, _bstr_t(L"PELTOOffline.UICtrl"), 0) : _bstr_t(L""));
    } else if (item == L"CompanyHomePageURL") {
        SetText(value, m_brandingManager.GetCompanyHomePageURL());
    } else if (item == L"DeviceImagePath") {
        SetText(value, m_brandingManager.GetDevicePicturePath(m_deviceTypeName));
    } else if (item == L"ABOUT_VIEW_URL") {
        SetText(value, MakeModuleRelativePathAbsolute(GetLanguageText(L"ABOUT_FILE")));
    } else if (item == L"DeviceCategory") {
        SetText(value, GetLanguageText(L"ID_CATEGORY_OF_DEVICE"));
    } else if (item == L"Manufacturer") {
        CDeviceType* deviceType = GetDeviceType();
        SetText(value, deviceType ? deviceType->GetVerInfo_Vendor() : _bstr_t(L""));
    } else if (item == L"DTMVersion") {
        SetText(value, m_brandingManager.GetDTMVersion());
    } else if (item == L"IsIdentityCheckNeeded") {
        const bool identified = m_identityCheckState == 1;
        if (m_identityCheckState == 2)
            m_identityCheckState = 0;
        SetText(value, identified ? L"0" : L"1");
    } else if (item == L"IsConsistencyUploadNeeded") {
        IOnlineConsistencyService* consistency =
            m_pDeviceModel ? m_pDeviceModel->GetOnlineConsistencyService() : nullptr;
        if (consistency)
            SetText(value, consistency->IsConsistent() ? L"0" : L"1");
    } else if (item == L"CyclicTimeInterval") {
        SetUnsigned(value, m_cyclicTimeInterval);
    } else if (item == L"CyclicDashboardTimeInterval") {
        SetUnsigned(value, m_cyclicDashboardTimeInterval);
    } else if (item == L"LanguageCode") {
        SetText(value, GetLanguageSupport().GetLanguageId());
    }
}

bool CDTMCoreImpl::Callback_SetItem(const _bstr_t& name, const VARIANT& value)
{
    const std::wstring item = name.wstr();
    auto* documentation =
        dynamic_cast<CDocumentationService*>(m_pDeviceModel ? m_pDeviceModel->GetDocumentationService() : nullptr);
    if (item == L"MaxNumberOfWorkerQueueItems") {
        m_maxWorkerQueueItems = UnsignedValue(value);
        return true;
    }
    if (item == L"PrintRequest") {
        const DWORD id = UnsignedValue(value);
        if (documentation)
            documentation->RequestPrinting(static_cast<LONG>(id));
        return true;
    }
    if (item == L"PrintRequestDataSet") {
        m_printDataSet = true;
        if (documentation)
            documentation->RequestPrinting(3);
        return true;
    }
    if (item == L"XML_IMPORT") {
        const _bstr_t path = static_cast<_bstr_t>(_variant_t(value));
        CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromFile(path, true, &g_FdtCommonNamespaceManager);
        IPersistenceService* persistence = m_pDeviceModel ? m_pDeviceModel->GetPersistenceService() : nullptr;
        if (document && persistence) {
            BSTR xml = nullptr;
            document->get_xml(&xml);
            const _bstr_t text(xml, false);
            persistence->GetPersistence()->ReadFromXML(text);
            persistence->GetPersistence()->ResetDirty();
        }
        return true;
    }
    if (item == L"ShowHelp") {
        if (!IsPrivateDialogEnabled())
            return true;
        const _bstr_t helpFile = CombinePath(m_moduleFolder, GetLanguageText(L"DTM_ONLINE_HELP"));
        const LONG context = value.iVal;
        if (ShowHtmlHelpContext(helpFile, context))
            return true;
        return ShowHtmlHelpContext(helpFile, 0) != nullptr;
    }
    throw CBaseException(FRAMEWORK_LOCATION(L"CDTMCoreImpl::Callback_SetItem"), kItemNotFound,
                         _bstr_t(L"Item was not found in the collection"));
}

HWND CDTMCoreImpl::ShowHtmlHelpContext(const _bstr_t& helpFile, LONG contextId)
{
    // This system has no help viewer: no help window opens.
    GetLogger().Log(LOG_LEVEL_INFO, GetTag(), FRAMEWORK_LOCATION(L"CDTMCoreImpl::ShowHtmlHelpContext"),
                    L"No help viewer available",
                    helpFile + L" " + CConversions::to_string(static_cast<long>(contextId)));
    return nullptr;
}

void CDTMCoreImpl::Callback_SetLanguage(const _bstr_t& languageId)
{
    const _bstr_t location = FRAMEWORK_LOCATION(L"CDTMCoreImpl::Callback_SetLanguage");
    try {
        CLanguageSupportImpl& language = GetLanguageSupport();
        language.SetMissingTextPrefix(_bstr_t(L""));
        bool found = true;
        const _bstr_t file = CombinePath(GetModuleDirectory(), kLanguageFile);
        const _bstr_t id = FindLanguage(file, languageId, found);
        bool changed = false;
        if (language.GetLanguageId() != id) {
            language.SetLanguageFromFile(file, id, true);
            changed = true;
        }
        if (changed) {
            if (CUIManager* controls = GetUIManager())
                controls->NotifyAll(1, _bstr_t(L"<DTMInfo languageChanged='1'/>"));
            SignalFunctionChanged();
        }
        if (!found)
            throw CBaseException(location, kLanguageNotSupported, _bstr_t(L"Language ID not supported"));
    } catch (...) {
        CBaseException error = CaptureCurrentException(location);
        LogException(error, GetTag());
        error.Rethrow(location);
    }
}

_bstr_t CDTMCoreImpl::FindLanguage(const _bstr_t& languageFile, const _bstr_t& lcid, bool& found)
{
    try {
        // The LCID goes into a query: only a decimal number is looked for.
        const std::wstring text = lcid.wstr();
        if (!IsDecimal(text)) {
            found = false;
            return _bstr_t(kEnglish);
        }
        CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromFile(languageFile, false, &g_NullNamespaceManager);
        auto exists = [&](const std::wstring& id) {
            CComPtr<IXMLDOMNode> node;
            const _bstr_t query = _bstr_t(L"//languages/language[@lcid='") + _bstr_t(id.c_str()) + L"']";
            document->selectSingleNode(query, &node);
            return node != nullptr;
        };
        if (exists(text)) {
            found = true;
            return lcid;
        }
        const std::wstring primary = std::to_wstring(CConversions::to_ulong(text.c_str(), 10) & 0x3FF);
        if (exists(primary)) {
            found = true;
            return _bstr_t(primary.c_str());
        }
        found = false;
        return _bstr_t(kEnglish);
    }
    FRAMEWORK_CATCH_LOG_SOURCE(L"CDTMCoreImpl::FindLanguage", GetTag())
    return _bstr_t(kEnglish);
}
