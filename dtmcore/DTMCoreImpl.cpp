/*
 * Builds and tears down the device's DTM object, loads its configuration and answers framework
 * callbacks about logging, class id, tag and device types. LoadDTMInformation is the loading step:
 * it resolves the module folder, reads the settings XML into members, hands the branding file to
 * m_brandingManager and finally initialises the base. The callbacks then live off that state, the
 * logging one off the logger texts and the device-type ones off the branding data, so they have
 * little to answer with before loading. Setting failures are logged and leave values as they were,
 * so they do not stop the DTM from being created.
 */
#include "dtmcore/DTMCoreImpl.h"

#include "dtmcore/DTMCoreBaseFactory.h"
#include "dtmcore/DTMCoreIdentifiers.h"
#include "dtmcore/ModulePaths.h"
#include "dtmframework/documents/DTMInformationDocument.h"
#include "dtmframework/documents/DeviceType.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/FrameworkUtilities.h"
#include "dtmframework/foundation/XmlUtilities.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

// Both paths are relative to the library's folder; CombinePath joins them to m_moduleFolder, so
// the process's current directory plays no part.
constexpr const wchar_t* SettingsFile = L".\\XML\\DTMSettings.xml";
constexpr const wchar_t* BrandingFile = L".\\XML\\DTMInfo.xml";
// The graphic state of the icon that the DTM information gives each device type.
constexpr LONG DeviceIconGraphicState = 3;

} // namespace

CDTMCoreImpl::CDTMCoreImpl() : CDTMBase(CDTMCoreBaseFactory::Instance())
{
    // The device model comes first because both chart preparators are handed its raw pointer; they
    // do not own it.
    m_pDeviceModel = std::make_unique<CZelkPeltoDeviceModel>();
    m_pOnlinePVChartData = std::make_unique<CPVChartDataPreparator>(m_pDeviceModel.get(), this);
    m_pObservePVChartData = std::make_unique<CPVChartDataPreparator>(m_pDeviceModel.get(), this);
    m_packedAsciiTable = std::make_unique<std::array<BYTE, 128>>();
    // Marks space to underscore (32 to 95) and the lower-case letters (97 to 122). The backquote
    // (96), the control characters and everything from 123 up stay 0, so 'a' passes and '{' does
    // not.
    for (int code = 0; code < 128; ++code)
        (*m_packedAsciiTable)[code] = ((code >= 32 && code <= 95) || (code >= 97 && code <= 122)) ? 1 : 0;
}

CDTMCoreImpl::~CDTMCoreImpl()
{
    // No thread of the core may outlive the members it uses.
    WaitForShutdownThread();
    // A method waiting for the user would keep the worker busy, so its waits are ended before the
    // queue is stopped. The device model goes only afterwards, since requests on the worker use
    // it.
    AbortRunningMethod();
    m_workerQueue.Stop(false);
    DeleteDeviceModel();
    m_packedAsciiTable.reset();
}

bool CDTMCoreImpl::IsTagCharacterAllowed(wchar_t character) const
{
    // The character is widened, not narrowed to a byte: U+0141 stays 321 and fails the range check
    // instead of being taken for 'A' (65). The range check must also precede the indexing, as the
    // table has 128 entries.
    const auto code = static_cast<unsigned long>(character);
    return m_packedAsciiTable && code < 128 && (*m_packedAsciiTable)[code] == 1;
}

bool CDTMCoreImpl::LoadDTMInformation(HMODULE module, IDtm* /*outer*/)
{
    // Must come first: the settings path and the branding path are both built from this folder.
    m_moduleFolder = GetModuleFolderPath(module);
    ReadDTMSettings();
    // A missing or broken branding file is logged by the branding manager; the DTM is created
    // all the same and answers with empty branding data.
    m_brandingManager.Initialize(CombinePath(m_moduleFolder, BrandingFile));
    // Only the base's result decides whether creation succeeds.
    return Initialize(module);
}

namespace {

// The add element of the setting; the names are the file's own, never outside input.
CComPtr<IXMLDOMNode> SettingsElement(IXMLDOMDocument2* document, const wchar_t* settingName)
{
    CComPtr<IXMLDOMNode> element;
    const _bstr_t query = _bstr_t(L"//add[@key='") + _bstr_t(settingName) + _bstr_t(L"']");
    // The query matches at any depth and yields the first hit. The pointer stays null when nothing
    // matches, which callers use as their test for an absent setting.
    document->selectSingleNode(query, &element);
    return element;
}

// The attribute's text; raises when the element has no such attribute.
_bstr_t RequiredAttribute(IXMLDOMNode* element, const wchar_t* name)
{
    return CXMLUtilities::GetAttributeValue(element, _bstr_t(L""), _bstr_t(name), true);
}

// A decimal number of 32 bits without sign; raises for anything else.
DWORD UnsignedDecimal(const _bstr_t& text)
{
    const std::wstring value = text.wstr();
    // C-style unsigned conversions accept a minus sign and wrap, turning "-1" into 4294967295, so
    // the sign is refused beforehand.
    if (value.find(L'-') != std::wstring::npos)
        throw std::runtime_error("Input format is not valid");
    return CConversions::to_ulong(value.c_str(), 10);
}

// A 16-bit code in decimal or, with 0x, hexadecimal; none for an empty text.
std::optional<WORD> ResetCode(IXMLDOMNode* element, const wchar_t* attribute)
{
    // The final false makes the attribute optional, unlike in RequiredAttribute, so a code can be
    // left out.
    const std::wstring text = CXMLUtilities::GetAttributeValue(element, _bstr_t(L""), _bstr_t(attribute), false).wstr();
    if (text.empty())
        return std::nullopt;
    const bool hexadecimal = text.rfind(L"0x", 0) == 0 || text.rfind(L"0X", 0) == 0;
    const std::wstring digits = hexadecimal ? text.substr(2) : text;
    // std::stoul alone would skip leading blanks, accept a sign and stop at the first foreign
    // character, reading "12ab" as 12. Checking every character first makes such texts raise, as
    // does a bare "0x".
    if (digits.empty() ||
        digits.find_first_not_of(hexadecimal ? L"0123456789abcdefABCDEF" : L"0123456789") != std::wstring::npos)
        throw std::runtime_error("A reset code is not a number");
    // The base is fixed, so a leading zero does not mean octal: "010" gives 10 and "0x1F" gives
    // 31. "65536" converts here but is refused by the range check below.
    const unsigned long value = std::stoul(digits, nullptr, hexadecimal ? 16 : 10);
    if (value > 0xFFFF)
        throw std::runtime_error("A reset code has more than 16 bits");
    return static_cast<WORD>(value);
}

} // namespace

void CDTMCoreImpl::ReadMethodSettings(IXMLDOMDocument2* document)
{
    if (!m_pDeviceModel)
        return;
    CDeviceMethodSettings& settings = m_pDeviceModel->GetMethodSettings();
    // The codes are secrets: they are read, never logged.
    if (CComPtr<IXMLDOMNode> access = SettingsElement(document, L"FactoryAccess")) {
        // Both codes are fetched before the setter runs, so if either attribute is missing the
        // exception leaves the previous pair in place.
        settings.SetAccessCodes(RequiredAttribute(access, L"Level1Code").wstr(),
                                RequiredAttribute(access, L"Level2Code").wstr());
    }
    if (CComPtr<IXMLDOMNode> reset = SettingsElement(document, L"ConfigurationReset")) {
        // An empty code is passed on as no value, while a malformed one raises before the setter
        // is called, so neither code is then taken over.
        settings.SetResetCodes(ResetCode(reset, L"DeliveryDefault"), ResetCode(reset, L"FactoryDefault"));
    }
}

void CDTMCoreImpl::ReadDTMSettings()
{
    const _bstr_t path = CombinePath(m_moduleFolder, SettingsFile);
    try {
        // A missing file is the ordinary case of a DTM without settings: the defaults stand.
        if (!FileExists(path))
            return;
        CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromFile(path, false, nullptr);

        if (CComPtr<IXMLDOMNode> logger = SettingsElement(document, L"Logger")) {
            // Each logger attribute has its own fallback, so a missing one neither affects the
            // others nor ends the reading. Without a Logger element the fallbacks are not applied
            // and the members keep their initial values.
            auto read = [&](_bstr_t& member, const wchar_t* attribute, const wchar_t* fallback) {
                try {
                    member = RequiredAttribute(logger, attribute);
                } catch (...) {
                    member = fallback;
                }
            };
            read(m_logLevel, L"LogLevel", L"1");
            read(m_logFilename, L"LogFilename", L"");
            read(m_logTruncate, L"Truncate", L"1");
            read(m_logAppBaseRelativePath, L"AppBaseRelativePath", L"Tavrik\\DTMlogging");
            read(m_logMaxSizeInBytes, L"maxSizeInBytes", L"1048576");
            read(m_logNumberOfMaxLogFiles, L"numberOfMaxLogFiles", L"3");
        }
        // From here on a missing or malformed attribute ends the whole reading. A TimeInterval of
        // "-5", for instance, raises, and the dashboard interval, the dispatch flag, the chart
        // limit and the method codes are then not read, while the logger settings above remain.
        if (CComPtr<IXMLDOMNode> cyclic = SettingsElement(document, L"CyclicParameterReading"))
            m_cyclicTimeInterval = UnsignedDecimal(RequiredAttribute(cyclic, L"TimeInterval"));
        if (CComPtr<IXMLDOMNode> dashboard = SettingsElement(document, L"CyclicDashboardParameterReading"))
            m_cyclicDashboardTimeInterval = UnsignedDecimal(RequiredAttribute(dashboard, L"TimeInterval"));
        if (CComPtr<IXMLDOMNode> dispatch = SettingsElement(document, L"DispatchMessageOnWaitForResponse"))
            m_dispatchMessageOnWaitForResponse = CConversions::to_bool(RequiredAttribute(dispatch, L"TurnedOn"));
        if (CComPtr<IXMLDOMNode> chart = SettingsElement(document, L"PvChartSamples")) {
            // Converted once before either store is touched, so a bad number changes neither and a
            // good one gives both the same limit.
            const DWORD samples = UnsignedDecimal(RequiredAttribute(chart, L"MaxCount"));
            m_pOnlinePVChartData->SetMaxSamples(samples);
            m_pObservePVChartData->SetMaxSamples(samples);
        }
        ReadMethodSettings(document);
    } catch (...) {
        // The reading ends where it failed; what was not read yet keeps its value.
        const _bstr_t location = FRAMEWORK_LOCATION(L"CDTMCoreImpl::ReadDTMSettings");
        LogCurrentException(location);
        GetLogger().Log(LOG_LEVEL_WARNING, GetTag(), location, L"The DTM settings were not read completely", path);
    }
}

void CDTMCoreImpl::Callback_LogConfiguration()
{
    try {
        if (m_logLevel == _bstr_t(L"0") || m_logFilename.length() == 0)
            return;
        // Log files go below the user's application-data folder, never beside the library.
        const _bstr_t folder = GetAppDataFolder() + _bstr_t(L"\\") + m_logAppBaseRelativePath;
        const std::wstring name = m_logFilename.wstr();
        const std::size_t separator = name.find(L'\\');
        // Drops everything up to and including the first backslash: ".\Trace.log" becomes
        // "Trace.log", and a name without a backslash is used whole.
        const _bstr_t fileName(separator == std::wstring::npos ? name : name.substr(separator + 1));
        const _bstr_t outFile = CombinePath(folder, fileName);
        CreateDirectoryTree(folder);

        // Filling in the attributes through the DOM, not by joining strings, lets it escape
        // characters such as & in the path.
        CComPtr<IXMLDOMDocument2> configuration = GetXMLLoader()->LoadFromString(
            _bstr_t(L"<Configuration outFile='' truncate='' logLevel=''/>"), false, nullptr);
        CComPtr<IXMLDOMElement> root;
        configuration->get_documentElement(&root);
        CXMLUtilities::SetAttributeValue(root, _bstr_t(L""), L"outFile", outFile);
        CXMLUtilities::SetAttributeValue(root, _bstr_t(L""), L"truncate", m_logTruncate);
        CXMLUtilities::SetAttributeValue(root, _bstr_t(L""), L"logLevel", m_logLevel);
        CXMLUtilities::SetAttributeValue(root, _bstr_t(L""), L"maxSizeInBytes", m_logMaxSizeInBytes);
        CXMLUtilities::SetAttributeValue(root, _bstr_t(L""), L"numberOfMaxLogFiles", m_logNumberOfMaxLogFiles);
        BSTR xml = nullptr;
        root->get_xml(&xml);
        // Passing false attaches the BSTR instead of copying it, so the _bstr_t frees it; freeing
        // it here as well would be a double free.
        const _bstr_t text(xml, false);
        GetLogger().Configure(text);
    } catch (...) {
        // The logger keeps its defaults.
    }
}

void CDTMCoreImpl::Callback_GetClassID(GUID* classId)
{
    if (classId)
        *classId = CLSID_DTMCore;
}

_bstr_t CDTMCoreImpl::Callback_GetTag()
{
    return m_tag.GetValue();
}

bool CDTMCoreImpl::Callback_IsDeviceTypeSupported(CDeviceType* deviceType)
{
    if (!deviceType)
        return false;
    CComPtr<IXMLDOMNode> information = m_brandingManager.GetDTMInformation();
    if (!information)
        return false;
    BSTR xml = nullptr;
    information->get_xml(&xml);
    // The device types as the frame got them from GetInformation: with their names translated.
    std::unique_ptr<CDTMInformationDocument> document(CDTMInformationDocument::Create());
    // The branding data is loaded into a temporary document only so that its device types can be
    // listed; the document is discarded on return.
    document->LoadTemplate(_bstr_t(xml, false));
    const _bstr_t offered = deviceType->GetVerInfo_Name();
    const LONG count = document->GetDeviceTypeCount();
    for (LONG index = 0; index < count; ++index) {
        CDeviceType supported;
        // Only the names are compared, and case counts. An entry that cannot be read is passed
        // over and the search goes on.
        if (document->GetDeviceType(index, &supported) && supported.GetVerInfo_Name() == offered)
            return true;
    }
    return false;
}

void CDTMCoreImpl::Callback_FillDeviceTypes(CDTMInformationDocument* document)
{
    if (!document)
        return;
    CComPtr<IXMLDOMNode> information = m_brandingManager.GetDTMInformation();
    if (!information)
        return;
    BSTR xml = nullptr;
    information->get_xml(&xml);
    // Reached only when branding data exists; otherwise the caller's document is left untouched.
    document->LoadTemplate(_bstr_t(xml, false));
    const LONG count = document->GetDeviceTypeCount();
    for (LONG index = 0; index < count; ++index) {
        CDeviceType deviceType;
        if (!document->GetDeviceType(index, &deviceType))
            continue;
        // Icons are looked up by device type name; a type without an icon path gets none and is
        // still offered.
        const _bstr_t icon = m_brandingManager.GetDeviceIconPath(deviceType.GetVerInfo_Name());
        if (icon.length())
            deviceType.AddDeviceIcon(DeviceIconGraphicState, icon);
    }
}

_bstr_t CDTMCoreImpl::Callback_GetDeviceIdentificationInformation(CDeviceType* deviceType, const _bstr_t& protocolId)
{
    if (!deviceType)
        return _bstr_t(L"");
    // An unknown combination of device type and protocol yields no node, and the caller gets an
    // empty text, just as for a null device type.
    CComPtr<IXMLDOMNode> identification =
        m_brandingManager.GetDeviceIdentInformation(deviceType->GetVerInfo_Name(), protocolId);
    if (!identification)
        return _bstr_t(L"");
    BSTR xml = nullptr;
    identification->get_xml(&xml);
    return _bstr_t(xml, false);
}
