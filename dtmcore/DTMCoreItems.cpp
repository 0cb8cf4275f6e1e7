// The named values of the DTM that the controls and the framework read and write, the language
// switch and the opening of the help file.
#include "DeviceModel/services/OnlineConsistencyService.h"
#include "DeviceModel/services/PersistenceService.h"
#include "DeviceModel/uidescription/DocumentationService.h"
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "dtmcore/DTMCoreImpl.h"
#include "dtmcore/ModulePaths.h"
#include "dtmframework/base/ControlProgIds.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/UIManager.h"
#include "dtmframework/documents/DeviceType.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/FrameworkUtilities.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"

#include "platform/win32/FilePaths.h"

#include <cwctype>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>

namespace {

// Relative to the module directory: Callback_SetLanguage joins the two, so the process's current
// directory plays no part.
constexpr const wchar_t* kLanguageFile = L".\\NLS\\Language.xml";
constexpr const wchar_t* kEnglish = L"9";
constexpr WORD kItemNotFound = 524;
constexpr WORD kLanguageNotSupported = 557;

// Empty text needs its own test because the loop would accept it. Signs and blanks fail too, so
// "1031" passes while "-1" and " 9" do not.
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
    // Works on a copy, so the caller's VARIANT keeps its type; a numeric 5 becomes the text "5"
    // and is then parsed like a string.
    const std::wstring text = static_cast<_bstr_t>(_variant_t(value)).wstr();
    // C's unsigned conversions accept a minus sign and wrap around, which would turn "-1" into
    // 4294967295 instead of an error.
    if (text.find(L'-') != std::wstring::npos)
        throw std::invalid_argument("Input format is not valid");
    return CConversions::to_ulong(text.c_str(), 10);
}

// The language ids ("lcid" of every language of the languages list) that a language file offers,
// read once per version of the file (its size and time of the last change): the file is large, and
// every new instance looks its language up in it. A file whose version cannot be told is read on
// every call; a file that does not load raises the loader's error.
class LanguageIds {
public:
    using Ids = std::shared_ptr<const std::set<std::wstring>>;

    // Takes the loader as a callable so that the XML is parsed only when the cached entry is
    // missing or outdated. The lock is not held while loading: two threads may both read the file,
    // and the later one replaces the entry with its own result.
    template <class Load> static Ids Of(const _bstr_t& file, Load load)
    {
        const std::wstring key = file.wstr();
        std::error_code error;
        const std::filesystem::path path(platform::ToSystemPath(key));
        // The version is taken before the file is read. If the file changes during the load, the
        // entry carries the older stamp and the next call reads again.
        const auto changed = std::filesystem::last_write_time(path, error);
        // file_size resets error on success, so it may run only when last_write_time succeeded;
        // otherwise the first failure would be lost.
        const std::uintmax_t size = error ? 0 : std::filesystem::file_size(path, error);
        const bool versioned = !error;
        if (versioned) {
            std::lock_guard<std::mutex> lock(s_lock);
            const auto known = s_files.find(key);
            if (known != s_files.end() && known->second.changed == changed && known->second.size == size)
                return known->second.ids;
        }
        Ids ids = Read(load());
        if (versioned) {
            std::lock_guard<std::mutex> lock(s_lock);
            // Replaces the entry for this path, so one version per file is kept. Callers still
            // holding the former set are unaffected, since they share its ownership.
            s_files[key] = Version{changed, size, ids};
        }
        return ids;
    }

private:
    struct Version {
        std::filesystem::file_time_type changed;
        std::uintmax_t size = 0;
        Ids ids;
    };

    // Returns an empty set, not null, when the document or its language list is unavailable, so
    // callers can search the result without a check. Nodes that cannot be fetched or carry no text
    // lcid are skipped.
    static Ids Read(IXMLDOMDocument2* document)
    {
        auto ids = std::make_shared<std::set<std::wstring>>();
        CComPtr<IXMLDOMNodeList> languages;
        LONG count = 0;
        // selectNodes answers S_FALSE when nothing matches, which SUCCEEDED would let through;
        // hence the comparison with S_OK.
        if (!document || document->selectNodes(_bstr_t(L"//languages/language"), &languages) != S_OK || !languages ||
            FAILED(languages->get_length(&count)))
            return ids;
        for (LONG i = 0; i < count; ++i) {
            CComPtr<IXMLDOMNode> node;
            if (FAILED(languages->get_item(i, &node)) || !node)
                continue;
            CComQIPtr<IXMLDOMElement> language(node.p);
            VARIANT lcid;
            VariantInit(&lcid);
            // getAttribute also reports a missing attribute as S_FALSE. A null BSTR is a valid
            // empty string in COM, but std::wstring must not be built from a null pointer.
            if (language && language->getAttribute(_bstr_t(L"lcid"), &lcid) == S_OK && V_VT(&lcid) == VT_BSTR)
                ids->insert(V_BSTR(&lcid) ? std::wstring(V_BSTR(&lcid)) : std::wstring());
            VariantClear(&lcid);
        }
        return ids;
    }

    // Static members shared by all instances in the process; s_files may be touched only while
    // s_lock is held, as instances can look up languages on different threads.
    static inline std::mutex s_lock;
    static inline std::map<std::wstring, Version> s_files;
};

// Overwrites the VARIANT without releasing its content, so the value must have been cleared
// before. The copied BSTR belongs to the VARIANT and is freed when its receiver clears it.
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

// Answers by exact, case-sensitive name. An unknown name raises no error, unlike in
// Callback_SetItem: the value simply stays VT_EMPTY.
void CDTMCoreImpl::Callback_GetItem(const _bstr_t& name, VARIANT* value)
{
    if (!value)
        return;
    // Releases the previous content, so the caller must pass an initialized VARIANT. It also makes
    // VT_EMPTY the answer of any branch that sets nothing.
    VariantClear(value);
    const std::wstring item = name.wstr();
    if (item == L"CompanyLogoPath") {
        SetText(value, m_brandingManager.GetCompanyLogoPath());
    } else if (item == L"OfflineUIIcons") {
        auto* builder = dynamic_cast<CMenuBuilder*>(m_pDeviceModel ? m_pDeviceModel->GetUIService() : nullptr);
        SetText(value, builder ? builder->BuildNavigationStatusXml(1, _bstr_t(kOfflineUICtrlProgId)) : _bstr_t(L""));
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
        bool identified = false;
        {
            // A mismatch is asked about once: the next online access checks again.
            CAutoLock lock(m_editLock.Get());
            // State 1 answers "0" and every other state "1". State 2 also answers "1" but is reset
            // here, so this read has a side effect; test and reset share one lock so that no other
            // holder of it can change the state between them.
            identified = m_identityCheckState == 1;
            if (m_identityCheckState == 2)
                ResetIdentityCheck();
        }
        SetText(value, identified ? L"0" : L"1");
    } else if (item == L"IsConsistencyUploadNeeded") {
        IOnlineConsistencyService* consistency =
            m_pDeviceModel ? m_pDeviceModel->GetOnlineConsistencyService() : nullptr;
        // Without the service the value stays empty, which is distinct from both "0" (consistent)
        // and "1" (upload needed).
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

// Returns true for a handled item, even when the service it needs is absent. Conversion errors
// leave through the exception, before the item has changed anything.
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
        // The flag is set before printing is requested and stays set even if there is no
        // documentation service.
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
            // The false argument attaches the BSTR instead of copying it, so text owns the string
            // from get_xml and frees it.
            const _bstr_t text(xml, false);
            persistence->GetPersistence()->ReadFromXML(text);
            // Must follow ReadFromXML: it clears the dirty mark, so the imported data does not
            // count as an unsaved change.
            persistence->GetPersistence()->ResetDirty();
        }
        return true;
    }
    if (item == L"ShowHelp") {
        // With private dialogs disabled the request counts as handled and no help is attempted.
        if (!IsPrivateDialogEnabled())
            return true;
        const _bstr_t helpFile = CombinePath(m_moduleFolder, GetLanguageText(L"DTM_ONLINE_HELP"));
        const LONG context = value.iVal;
        // Tries the requested topic first, then context 0. A null window means failure, so with
        // ShowHtmlHelpContext returning nullptr both attempts are logged and the item answers
        // false.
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

// Switches to the best match FindLanguage offers and raises an error afterwards if that was only
// the English fallback. Failures are logged here and then passed on to the caller.
void CDTMCoreImpl::Callback_SetLanguage(const _bstr_t& languageId)
{
    const _bstr_t location = FRAMEWORK_LOCATION(L"CDTMCoreImpl::Callback_SetLanguage");
    try {
        CLanguageSupportImpl& language = GetLanguageSupport();
        language.SetMissingTextPrefix(_bstr_t(L""));
        // Starts as true because FindLanguage leaves it untouched when it ends in its exception
        // handler.
        bool found = true;
        const _bstr_t file = CombinePath(GetModuleDirectory(), kLanguageFile);
        const _bstr_t id = FindLanguage(file, languageId, found);
        bool changed = false;
        // Skips the reload and the notifications when the resolved language is already active.
        if (language.GetLanguageId() != id) {
            language.SetLanguageFromFile(file, id, true);
            changed = true;
        }
        // Runs after the new texts are loaded, so controls that react by fetching texts get the
        // new language.
        if (changed) {
            if (CUIManager* controls = GetUIManager())
                controls->NotifyAll(1, _bstr_t(L"<DTMInfo languageChanged='1'/>"));
            SignalFunctionChanged();
        }
        // Comes last on purpose: for 1041, with neither 1041 nor 17 in the file, the DTM first
        // changes to "9" and informs its controls, then error 557 is raised.
        if (!found)
            throw CBaseException(location, kLanguageNotSupported, _bstr_t(L"Language ID not supported"));
    } catch (...) {
        CBaseException error = CaptureCurrentException(location);
        LogException(error, GetTag());
        error.Rethrow(location);
    }
}

// Looks for the exact id, then for its primary language, then settles for English with found set
// to false. The result is an id in text form, ready for SetLanguageFromFile.
_bstr_t CDTMCoreImpl::FindLanguage(const _bstr_t& languageFile, const _bstr_t& lcid, bool& found)
{
    try {
        // Only a decimal number is looked for.
        const std::wstring text = lcid.wstr();
        if (!IsDecimal(text)) {
            found = false;
            return _bstr_t(kEnglish);
        }
        const LanguageIds::Ids ids = LanguageIds::Of(
            languageFile, [&] { return GetXMLLoader()->LoadFromFile(languageFile, false, &g_NullNamespaceManager); });
        auto exists = [&](const std::wstring& id) { return ids->count(id) != 0; };
        if (exists(text)) {
            found = true;
            return lcid;
        }
        // The low ten bits of a Windows language id are the primary language, the higher bits the
        // regional variant: 2055 (0x807) & 0x3FF gives 7, so Swiss German is served by a plain
        // German entry. This counts as found.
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
