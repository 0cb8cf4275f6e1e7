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

#include <optional>
#include <string>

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
    m_document.Release();
    try {
        CComPtr<IXMLDOMDocument2> document =
            GetXMLLoader()->LoadFromFile(ResolvePath(path), false, &g_NullNamespaceManager);
        if (document && SelectFirst(document, L"/DTMBrandingData"))
            m_document = document;
    }
    FRAMEWORK_CATCH_LOG(L"CBrandingManager::Initialize")
    return m_document != nullptr;
}

CComPtr<IXMLDOMNode> CBrandingManager::GetDTMInformation()
{
    CComPtr<IXMLDOMNode> result;
    try {
        if (!m_document)
            return result;
        CComPtr<IXMLDOMNode> information = SelectFirst(m_document, L"/DTMBrandingData/DTMInformationXML/FDT");
        if (!information)
            _com_issue_error(E_POINTER);
        Check(information->cloneNode(VARIANT_TRUE, &result));
        CComPtr<IXMLDOMNode> deviceTypes = SelectFirst(result, L"./DtmInfo/DtmDeviceTypes");
        if (!deviceTypes) {
            CComPtr<IXMLDOMNode> dtmInfo = SelectFirst(result, L"./DtmInfo");
            if (!dtmInfo)
                _com_issue_error(E_POINTER);
            CComPtr<IXMLDOMNode> created =
                documents_detail::CreateElementNS(m_document, L"DtmDeviceTypes", kInformationNamespace);
            if (!created)
                _com_issue_error(E_POINTER);
            Check(dtmInfo->appendChild(created, &deviceTypes));
        }
        for (const CComPtr<IXMLDOMNode>& deviceType : SelectAll(m_document, L"//SupportedDeviceTypes/DeviceType")) {
            CComPtr<IXMLDOMNode> element = SelectFirst(deviceType, L"./DeviceTypeInfoXML/fdt:DtmDeviceType");
            if (!element)
                _com_issue_error(E_POINTER);
            CComPtr<IXMLDOMNode> copy;
            Check(element->cloneNode(VARIANT_TRUE, &copy));
            CComPtr<IXMLDOMNode> appended;
            Check(deviceTypes->appendChild(copy, &appended));
        }
    }
    FRAMEWORK_CATCH_LOG(L"CBrandingManager::GetDTMInformation")
    return result;
}

std::vector<CComPtr<IXMLDOMNode>> CBrandingManager::FindDeviceTypes(const _bstr_t& deviceTypeName)
{
    std::vector<CComPtr<IXMLDOMNode>> found;
    const std::wstring wanted = deviceTypeName.wstr();
    for (const CComPtr<IXMLDOMNode>& deviceType :
         SelectAll(m_document, L"/DTMBrandingData/SupportedDeviceTypes/DeviceType")) {
        // The core asks with the name the frame was given, which is translated when the file
        // writes a text key.
        const std::optional<std::wstring> name = AttributeOf(deviceType, L"name");
        if (name && (*name == wanted || CTranslator::TranslateText(*name).wstr() == wanted))
            found.push_back(deviceType);
    }
    return found;
}

CComPtr<IXMLDOMNode> CBrandingManager::GetDeviceIdentInformation(const _bstr_t& deviceTypeName,
                                                                 const _bstr_t& protocolId)
{
    CComPtr<IXMLDOMNode> result;
    try {
        if (!m_document)
            return result;
        for (const CComPtr<IXMLDOMNode>& deviceType : FindDeviceTypes(deviceTypeName)) {
            for (const CComPtr<IXMLDOMNode>& entry : SelectAll(deviceType, L"./DTMDeviceIdentInfoXML")) {
                const std::optional<std::wstring> entryProtocol = AttributeOf(entry, L"protocolId");
                if (!entryProtocol || !CStringUtilities::Equals(_bstr_t(*entryProtocol), protocolId, true))
                    continue;
                result = SelectFirst(entry, L"./FDT");
                return result;
            }
        }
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
        if (m_document)
            path = PathAttribute(m_document, L"/DTMBrandingData/CompanyLogo");
    }
    FRAMEWORK_CATCH_LOG(L"CBrandingManager::GetCompanyLogoPath")
    return path;
}

_bstr_t CBrandingManager::DeviceTypePicturePath(const _bstr_t& deviceTypeName, const wchar_t* element)
{
    const std::vector<CComPtr<IXMLDOMNode>> deviceTypes = FindDeviceTypes(deviceTypeName);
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
        if (m_document)
            path = DeviceTypePicturePath(deviceTypeName, L"DevicePicture");
    }
    FRAMEWORK_CATCH_LOG(L"CBrandingManager::GetDevicePicturePath")
    return path;
}

_bstr_t CBrandingManager::GetLargeDevicePicturePath(const _bstr_t& deviceTypeName)
{
    _bstr_t path(L"");
    try {
        if (!m_document)
            return path;
        const _bstr_t name = deviceTypeName.length() ? deviceTypeName : m_defaultDeviceTypeName;
        if (name.length())
            path = DeviceTypePicturePath(name, L"LargeDevicePicture");
        else
            path = PathAttribute(m_document, L"//LargeDevicePicture");
    }
    FRAMEWORK_CATCH_LOG(L"CBrandingManager::GetLargeDevicePicturePath")
    return path;
}

_bstr_t CBrandingManager::GetDeviceIconPath(const _bstr_t& deviceTypeName)
{
    _bstr_t path(L"");
    try {
        if (m_document)
            path = DeviceTypePicturePath(deviceTypeName, L"DeviceIcon");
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
        if (m_document)
            url = CXMLUtilities::GetAttributeValue(m_document, L"/DTMBrandingData/CompanyLogo", L"homePage", false);
    }
    FRAMEWORK_CATCH_LOG(L"CBrandingManager::GetCompanyHomePageURL")
    return url;
}
