#include "DeviceModel/BrandingManager.h"

#include "dtmframework/documents/DocumentHelpers.h"
#include "dtmframework/documents/Translator.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/FrameworkUtilities.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/StringUtilities.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"

#include "platform/win32/FilePaths.h"

#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>

using documents_detail::SelectAll;
using documents_detail::SelectFirst;
using dom_calls::Check;

namespace {

constexpr WORD kInvalidXPath = 558;
constexpr wchar_t kInformationNamespace[] = L"x-schema:DTMInformationSchema.xml";

// The attribute's text; none when the node is no element or has no such attribute.
std::optional<std::wstring> AttributeOf(IXMLDOMNode* node, const wchar_t* name)
{
    CComQIPtr<IXMLDOMElement> element(node);
    if (!element)
        return std::nullopt;
    _variant_t value;
    Check(element->getAttribute(_bstr_t(name).GetBSTR(), &value));
    if (value.vt != VT_BSTR)
        return std::nullopt;
    return std::wstring(static_cast<_bstr_t>(value).wstr());
}

_bstr_t PathAttribute(IXMLDOMNode* node, const _bstr_t& query)
{
    return CBrandingManager::ResolvePath(CXMLUtilities::GetAttributeValue(node, query, L"path", true));
}

} // namespace

// One parsed branding file: read only under the lock, never changed after its load but for the
// nodes that building the DTM information makes in its pool.
struct CBrandingManager::Shared {
    std::mutex lock;
    CComPtr<IXMLDOMDocument2> document;
    std::string content;
    // The DTM information as text, once it was built without an error.
    std::optional<_bstr_t> information;
};

// The shared document with its lock held; empty without a document.
class CBrandingManager::Access {
public:
    explicit Access(const std::shared_ptr<Shared>& shared)
    {
        if (shared) {
            m_lock = std::unique_lock<std::mutex>(shared->lock);
            m_shared = shared.get();
        }
    }
    explicit operator bool() const { return m_shared != nullptr; }
    IXMLDOMDocument2* Document() const { return m_shared->document; }
    Shared& Entry() const { return *m_shared; }

private:
    std::unique_lock<std::mutex> m_lock;
    Shared* m_shared = nullptr;
};

namespace {

// The file's bytes; none when it cannot be read.
std::optional<std::string> FileContent(const _bstr_t& path)
{
    std::ifstream in(platform::ToSystemPath(path.wstr()), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return std::move(content).str();
}

// The documents of the process by the resolved path of their file; an entry lives as long as a
// manager uses it.
struct SharedDocuments {
    std::mutex lock;
    std::unordered_map<std::wstring, std::weak_ptr<void>> byPath;
};

SharedDocuments& Documents()
{
    static SharedDocuments documents;
    return documents;
}

// A copy of the markup in a document of its own, as its document element taken out of it.
CComPtr<IXMLDOMNode> DetachedCopy(const _bstr_t& xml)
{
    CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(xml, false, &g_NullNamespaceManager);
    CComPtr<IXMLDOMElement> element;
    Check(document->get_documentElement(&element));
    if (!element)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMNode> removed;
    Check(document->removeChild(element, &removed));
    return removed;
}

} // namespace

CBrandingManager::CBrandingManager() : m_defaultDeviceTypeName(L"") {}

CBrandingManager::~CBrandingManager() = default;

_bstr_t CBrandingManager::ResolvePath(const _bstr_t& value)
{
    const std::wstring text = value.wstr();
    if (text.find(L":\\") != std::wstring::npos || (!text.empty() && (text[0] == L'\\' || text[0] == L'/')))
        return _bstr_t(text);
    return CombinePath(GetModuleFolderPath(GetFrameworkModule()), _bstr_t(text));
}

bool CBrandingManager::Initialize(const _bstr_t& path)
{
    m_shared.reset();
    try {
        const _bstr_t resolved = ResolvePath(path);
        const std::wstring key = resolved.wstr();
        const std::optional<std::string> content = FileContent(resolved);
        SharedDocuments& documents = Documents();
        if (content) {
            std::lock_guard<std::mutex> guard(documents.lock);
            const auto found = documents.byPath.find(key);
            if (found != documents.byPath.end()) {
                auto shared = std::static_pointer_cast<Shared>(found->second.lock());
                if (shared && shared->content == *content) {
                    m_shared = std::move(shared);
                    return true;
                }
            }
        }
        CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromFile(resolved, false, &g_NullNamespaceManager);
        if (!document || !SelectFirst(document, L"/DTMBrandingData"))
            return false;
        auto shared = std::make_shared<Shared>();
        shared->document = document;
        // Shared only when the file read the same before and after its load.
        const std::optional<std::string> loaded = FileContent(resolved);
        if (content && loaded && *loaded == *content) {
            shared->content = *content;
            std::lock_guard<std::mutex> guard(documents.lock);
            for (auto entry = documents.byPath.begin(); entry != documents.byPath.end();) {
                entry = entry->second.expired() ? documents.byPath.erase(entry) : std::next(entry);
            }
            documents.byPath[key] = shared;
        }
        m_shared = std::move(shared);
    }
    FRAMEWORK_CATCH_LOG(L"CBrandingManager::Initialize")
    return m_shared != nullptr;
}

bool CBrandingManager::SharesDocumentWith(const CBrandingManager& other) const
{
    return m_shared != nullptr && m_shared == other.m_shared;
}

void CBrandingManager::BuildDTMInformation(IXMLDOMDocument2* document, CComPtr<IXMLDOMNode>& result)
{
    CComPtr<IXMLDOMNode> information = SelectFirst(document, L"/DTMBrandingData/DTMInformationXML/FDT");
    if (!information)
        _com_issue_error(E_POINTER);
    Check(information->cloneNode(VARIANT_TRUE, &result));
    CComPtr<IXMLDOMNode> deviceTypes = SelectFirst(result, L"./DtmInfo/DtmDeviceTypes");
    if (!deviceTypes) {
        CComPtr<IXMLDOMNode> dtmInfo = SelectFirst(result, L"./DtmInfo");
        if (!dtmInfo)
            _com_issue_error(E_POINTER);
        CComPtr<IXMLDOMNode> created =
            documents_detail::CreateElementNS(document, L"DtmDeviceTypes", kInformationNamespace);
        if (!created)
            _com_issue_error(E_POINTER);
        Check(dtmInfo->appendChild(created, &deviceTypes));
    }
    for (const CComPtr<IXMLDOMNode>& deviceType : SelectAll(document, L"//SupportedDeviceTypes/DeviceType")) {
        CComPtr<IXMLDOMNode> element = SelectFirst(deviceType, L"./DeviceTypeInfoXML/fdt:DtmDeviceType");
        if (!element)
            _com_issue_error(E_POINTER);
        CComPtr<IXMLDOMNode> copy;
        Check(element->cloneNode(VARIANT_TRUE, &copy));
        CComPtr<IXMLDOMNode> appended;
        Check(deviceTypes->appendChild(copy, &appended));
    }
}

CComPtr<IXMLDOMNode> CBrandingManager::GetDTMInformation()
{
    CComPtr<IXMLDOMNode> result;
    try {
        _bstr_t xml;
        {
            const Access access(m_shared);
            if (!access)
                return result;
            if (access.Entry().information) {
                xml = *access.Entry().information;
            } else {
                // Built once; a broken information is built, logged and answered as far as it
                // goes at every call.
                CComPtr<IXMLDOMNode> built;
                try {
                    BuildDTMInformation(access.Document(), built);
                    access.Entry().information = documents_detail::NodeXml(built);
                }
                FRAMEWORK_CATCH_LOG(L"CBrandingManager::GetDTMInformation")
                if (built)
                    xml = access.Entry().information ? *access.Entry().information : documents_detail::NodeXml(built);
            }
        }
        if (xml.length())
            result = DetachedCopy(xml);
    }
    FRAMEWORK_CATCH_LOG(L"CBrandingManager::GetDTMInformation")
    return result;
}

std::vector<CComPtr<IXMLDOMNode>> CBrandingManager::FindDeviceTypes(IXMLDOMDocument2* document,
                                                                    const _bstr_t& deviceTypeName)
{
    std::vector<CComPtr<IXMLDOMNode>> found;
    const std::wstring wanted = deviceTypeName.wstr();
    for (const CComPtr<IXMLDOMNode>& deviceType :
         SelectAll(document, L"/DTMBrandingData/SupportedDeviceTypes/DeviceType")) {
        // The core asks with the name the frame was given, which is translated when the file
        // writes a text key.
        const std::optional<std::wstring> name = AttributeOf(deviceType, L"name");
        if (name && (*name == wanted || CTranslator::TranslateText(*name).wstr() == wanted))
            found.push_back(deviceType);
    }
    return found;
}

_bstr_t CBrandingManager::IdentInformationXml(IXMLDOMDocument2* document, const _bstr_t& deviceTypeName,
                                              const _bstr_t& protocolId)
{
    for (const CComPtr<IXMLDOMNode>& deviceType : FindDeviceTypes(document, deviceTypeName)) {
        for (const CComPtr<IXMLDOMNode>& entry : SelectAll(deviceType, L"./DTMDeviceIdentInfoXML")) {
            const std::optional<std::wstring> entryProtocol = AttributeOf(entry, L"protocolId");
            if (!entryProtocol || !CStringUtilities::Equals(_bstr_t(*entryProtocol), protocolId, true))
                continue;
            CComPtr<IXMLDOMNode> identification = SelectFirst(entry, L"./FDT");
            return identification ? documents_detail::NodeXml(identification) : _bstr_t();
        }
    }
    return _bstr_t();
}

CComPtr<IXMLDOMNode> CBrandingManager::GetDeviceIdentInformation(const _bstr_t& deviceTypeName,
                                                                 const _bstr_t& protocolId)
{
    CComPtr<IXMLDOMNode> result;
    try {
        _bstr_t xml;
        {
            const Access access(m_shared);
            if (!access)
                return result;
            xml = IdentInformationXml(access.Document(), deviceTypeName, protocolId);
        }
        if (xml.length())
            result = DetachedCopy(xml);
    }
    FRAMEWORK_CATCH_LOG(L"CBrandingManager::GetDeviceIdentInformation")
    return result;
}

_bstr_t CBrandingManager::GetDTMVersion()
{
    _bstr_t version(L"");
    try {
        CComPtr<IXMLDOMNode> information = GetDTMInformation();
        if (information)
            version =
                CXMLUtilities::GetAttributeValue(information, L"./DtmInfo/fdt:VersionInformation", L"version", false);
    }
    FRAMEWORK_CATCH_LOG(L"CBrandingManager::GetDTMVersion")
    return version;
}

bool CBrandingManager::IsDeviceTypeSupported(const _bstr_t& versionInformationName)
{
    try {
        CComPtr<IXMLDOMNode> information = GetDTMInformation();
        const std::wstring wanted = versionInformationName.wstr();
        for (const CComPtr<IXMLDOMNode>& version :
             SelectAll(information, L"./DtmInfo/DtmDeviceTypes/fdt:DtmDeviceType/fdt:VersionInformation")) {
            const std::optional<std::wstring> name = AttributeOf(version, L"name");
            if (name && *name == wanted)
                return true;
        }
    }
    FRAMEWORK_CATCH_LOG(L"CBrandingManager::IsDeviceTypeSupported")
    return false;
}

_bstr_t CBrandingManager::GetCompanyLogoPath()
{
    _bstr_t path(L"");
    try {
        if (const Access access{m_shared})
            path = PathAttribute(access.Document(), L"/DTMBrandingData/CompanyLogo");
    }
    FRAMEWORK_CATCH_LOG(L"CBrandingManager::GetCompanyLogoPath")
    return path;
}

_bstr_t CBrandingManager::DeviceTypePicturePath(IXMLDOMDocument2* document, const _bstr_t& deviceTypeName,
                                                const wchar_t* element)
{
    const std::vector<CComPtr<IXMLDOMNode>> deviceTypes = FindDeviceTypes(document, deviceTypeName);
    for (const CComPtr<IXMLDOMNode>& deviceType : deviceTypes) {
        if (SelectFirst(deviceType, element))
            return PathAttribute(deviceType, element);
    }
    // Without an element the strict attribute reader raises the framework error of the query.
    if (!deviceTypes.empty())
        return PathAttribute(deviceTypes.front(), element);
    throw CBaseException(FRAMEWORK_LOCATION(L"CBrandingManager::DeviceTypePicturePath"), kInvalidXPath,
                         _bstr_t(L"/DTMBrandingData/SupportedDeviceTypes/DeviceType with the name \"") +
                             deviceTypeName + _bstr_t(L"\"/") + _bstr_t(element));
}

_bstr_t CBrandingManager::GetDevicePicturePath(const _bstr_t& deviceTypeName)
{
    _bstr_t path(L"");
    try {
        if (const Access access{m_shared})
            path = DeviceTypePicturePath(access.Document(), deviceTypeName, L"DevicePicture");
    }
    FRAMEWORK_CATCH_LOG(L"CBrandingManager::GetDevicePicturePath")
    return path;
}

_bstr_t CBrandingManager::GetLargeDevicePicturePath(const _bstr_t& deviceTypeName)
{
    _bstr_t path(L"");
    try {
        const Access access(m_shared);
        if (!access)
            return path;
        const _bstr_t name = deviceTypeName.length() ? deviceTypeName : m_defaultDeviceTypeName;
        if (name.length())
            path = DeviceTypePicturePath(access.Document(), name, L"LargeDevicePicture");
        else
            path = PathAttribute(access.Document(), L"//LargeDevicePicture");
    }
    FRAMEWORK_CATCH_LOG(L"CBrandingManager::GetLargeDevicePicturePath")
    return path;
}

_bstr_t CBrandingManager::GetDeviceIconPath(const _bstr_t& deviceTypeName)
{
    _bstr_t path(L"");
    try {
        if (const Access access{m_shared})
            path = DeviceTypePicturePath(access.Document(), deviceTypeName, L"DeviceIcon");
    }
    FRAMEWORK_CATCH_LOG(L"CBrandingManager::GetDeviceIconPath")
    return path;
}

void CBrandingManager::SetDefaultDeviceTypeName(const _bstr_t& name)
{
    m_defaultDeviceTypeName = name.length() ? name : _bstr_t(L"");
}

_bstr_t CBrandingManager::GetCompanyHomePageURL()
{
    _bstr_t url(L"");
    try {
        if (const Access access{m_shared})
            url = CXMLUtilities::GetAttributeValue(access.Document(), L"/DTMBrandingData/CompanyLogo", L"homePage",
                                                   false);
    }
    FRAMEWORK_CATCH_LOG(L"CBrandingManager::GetCompanyHomePageURL")
    return url;
}
