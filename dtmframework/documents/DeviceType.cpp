/*
 * Reads and edits the fdt:DtmDeviceType element of an XML document: identity, version, graphics,
 * documents, bus categories and data-set formats. An object holds the element together with the
 * DOM document that creates its new nodes; both come from ReadFromXML, SetNode or CopyTo, and the
 * accessors throw while there is no element. Setters change the DOM directly and mark the object
 * as changed until ResetDirty, SetNode or a new read clears the mark. New children are inserted
 * behind named predecessors to keep the schema order. Copies leave through GetNode and WriteToXML,
 * and the protocol extracts wrap bus categories in a document text of their own.
 */
#include "dtmframework/documents/DeviceType.h"

#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/documents/DocumentHelpers.h"
#include "dtmframework/documents/XMLComparer.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/FdtEnumerationTexts.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/StringUtilities.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/win32/FilePaths.h"

#include <clocale>
#include <cmath>
#include <ctime>
#include <cwchar>
#include <fstream>
#include <locale.h>
#include <string>

namespace {

constexpr const wchar_t* kFdtNamespace = L"x-schema:FDTDataTypesSchema.xml";
constexpr WORD kOutOfMemory = 515;
constexpr WORD kInvalidXmlFormat = 526;
constexpr WORD kNoProtocols = 536;
constexpr WORD kMissingFile = 572;

// Head and tail turn a run of serialized fdt:BusCategory elements into one complete document. The
// head declares the fdt prefix which those elements use, and the tail closes what the head opens.
const wchar_t* const kProtocolsHead = L"<?xml version='1.0'?><FDT xmlns='x-schema:DTMProtocolsSchema.xml' "
                                      L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:BusCategories>";
const wchar_t* const kProtocolsTail = L"</fdt:BusCategories></FDT>";

using documents_detail::NodeXml;
using documents_detail::SelectFirst;

using dom_calls::Check;

// A query without matches gives a list of length 0, not an error; a missing list raises E_FAIL.
// Callers can therefore use the result without a null check.
CComPtr<IXMLDOMNodeList> SelectAll(IXMLDOMNode* node, const wchar_t* query)
{
    CComPtr<IXMLDOMNodeList> nodes;
    Check(node->selectNodes(_bstr_t(query).GetBSTR(), &nodes));
    if (!nodes)
        _com_issue_error(E_FAIL);
    return nodes;
}

LONG Length(IXMLDOMNodeList* nodes)
{
    LONG count = 0;
    Check(nodes->get_length(&count));
    return count;
}

// Indexes run from 0 to the length minus 1. An index without a node raises E_POINTER, so the
// result is not null.
CComPtr<IXMLDOMNode> Item(IXMLDOMNodeList* nodes, LONG index)
{
    CComPtr<IXMLDOMNode> node;
    Check(nodes->get_item(index, &node));
    if (!node)
        _com_issue_error(E_POINTER);
    return node;
}

_bstr_t Attribute(IXMLDOMNode* node, const wchar_t* name)
{
    return CXMLUtilities::GetAttributeValue(node, L"", name, false);
}

void SetAttribute(IXMLDOMNode* node, const wchar_t* name, const _bstr_t& value)
{
    CXMLUtilities::SetAttributeValue(node, L"", name, value);
}

// The names of the children of fdt:DtmDeviceType in schema order.
const _bstr_t kVersionInformation = L"fdt:VersionInformation";
const _bstr_t kSupportedLanguages = L"fdt:SupportedLanguages";
const _bstr_t kBusCategories = L"fdt:BusCategories";
const _bstr_t kDeviceIcon = L"fdt:DeviceIcon";
const _bstr_t kDtmDocuments = L"fdt:DtmDocuments";
const _bstr_t kDeviceBitmap = L"fdt:DeviceBitmap";
// Used just as a predecessor name, to place fdt:DataSetFormats behind these ids.
const _bstr_t kClassificationIds = L"fdt:ClassificationIds";

// The short-date form of the user's locale (from the environment), or of the "C" locale when
// that locale is not installed.
_bstr_t FormatShortDate(DATE date)
{
    // Rounding down drops the time of day: 25570.75 becomes 25570, which is one day after the
    // epoch, or 86400 seconds.
    const double days = std::floor(date);
    // Day 0 of the variant dates is 1899-12-30; days since 1970-01-01 give the calendar date.
    const long long epochDays = static_cast<long long>(days) - 25569;
    std::tm calendar{};
    const std::time_t seconds = static_cast<std::time_t>(epochDays * 86400);
    // The seconds stand for midnight UTC, so they are split up as UTC too; a local conversion
    // could land on the previous day.
    if (!gmtime_r(&seconds, &calendar))
        _com_issue_error(DISP_E_OVERFLOW);
    // A separate locale object for the time category leaves the locale of the process and of other
    // threads untouched.
    locale_t userLocale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (!userLocale)
        userLocale = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    if (!userLocale)
        _com_issue_error(E_OUTOFMEMORY);
    wchar_t buffer[255];
    const std::size_t written = wcsftime_l(buffer, 255, L"%x", &calendar, userLocale);
    // Freed before the result is checked, so the error path does not leak it.
    freelocale(userLocale);
    if (written == 0)
        _com_issue_error(E_FAIL);
    return _bstr_t(std::wstring(buffer, written));
}

} // namespace

// Starts as changed and without an element, so the accessors throw until ReadFromXML, SetNode or
// CopyTo supplies one.
CDeviceType::CDeviceType() : m_bChanged(true), m_pOwner(nullptr) {}

CDeviceType::CDeviceType(const _bstr_t& xml, IDTMStatus* owner) : m_bChanged(true), m_pOwner(owner)
{
    ReadFromXML(xml);
    // ReadFromXML has just cleared the flag. It is set again because a device type built from text
    // counts as changed until ResetDirty.
    m_bChanged = true;
}

CDeviceType::~CDeviceType()
{
    m_pElement = nullptr;
    m_pDocument = nullptr;
}

// Guards the accessors. The caller passes its own name, so the exception carries the location of
// the method that was called too early.
void CDeviceType::CheckElement(const wchar_t* method) const
{
    if (!m_pElement)
        throw CBaseException(FRAMEWORK_LOCATION(method), FrameworkError::ClassNotInitialized, L"");
}

_bstr_t CDeviceType::ReadAttribute(const wchar_t* name)
{
    return CXMLUtilities::GetNodeValue(m_pElement, _bstr_t(L"@") + _bstr_t(name), false);
}

// Does not touch the changed flag; setters that use it have to set the flag themselves.
void CDeviceType::WriteAttribute(const wchar_t* name, const _bstr_t& value)
{
    SetAttribute(m_pElement, name, value);
}

// The new element belongs to m_pDocument but is not in the tree until the caller inserts it. This
// is why m_pDocument and m_pElement have to be set as a pair.
CComPtr<IXMLDOMNode> CDeviceType::CreateFdtElement(const wchar_t* name)
{
    CComPtr<IXMLDOMNode> element = documents_detail::CreateElementNS(m_pDocument, name, kFdtNamespace);
    if (!element)
        throw CBaseException(FRAMEWORK_LOCATION(L"CDeviceType::CreateFdtElement"), kOutOfMemory, L"");
    return element;
}

CComPtr<IXMLDOMNode> CDeviceType::SelectOnElement(const wchar_t* query)
{
    return SelectFirst(m_pElement, query);
}

// Returns the child that the query finds, or creates it behind the given predecessors. Query and
// name have to describe the same element: after the insertion the query runs again, and finding
// nothing is an error.
CComPtr<IXMLDOMNode> CDeviceType::FindOrCreateList(const wchar_t* query, const wchar_t* name,
                                                   const std::vector<_bstr_t>& predecessors)
{
    CComPtr<IXMLDOMNode> list = SelectOnElement(query);
    if (list)
        return list;
    CComPtr<IXMLDOMNode> created = CreateFdtElement(name);
    CXMLUtilities::InsertChildInOrder(m_pElement, created, predecessors);
    list = SelectOnElement(query);
    if (!list)
        throw CBaseException(FRAMEWORK_LOCATION(L"CDeviceType::FindOrCreateList"), kOutOfMemory, L"");
    return list;
}

// --- persistence --------------------------------------------------------------------------

void CDeviceType::ReadFromXML(const _bstr_t& xml)
{
    try {
        GetLogger().Log(LOG_LEVEL_LIBRARY_TRACE, L"", FRAMEWORK_LOCATION(L"CDeviceType::ReadFromXML"), L"Enter", L"");
        // Document and element stay in locals until both are known to be good, so a failed read
        // leaves the previous content and flag as they were.
        CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(xml, false, &g_FdtCommonNamespaceManager);
        CComPtr<IXMLDOMNode> element;
        // Searches at any depth, so the text may be a whole parameter document or the bare
        // element; the first match is taken.
        Check(document->selectSingleNode(_bstr_t(L"//fdt:DtmDeviceType").GetBSTR(), &element));
        if (!element)
            throw CBaseException(FRAMEWORK_LOCATION(L"CDeviceType::ReadFromXML"), kInvalidXmlFormat, xml);
        m_pDocument = document;
        m_pElement = element;
        m_bChanged = false;
    } catch (...) {
        throw CaptureCurrentException(FRAMEWORK_LOCATION(L"CDeviceType::ReadFromXML"));
    }
}

_bstr_t CDeviceType::WriteToXML()
{
    CheckElement(L"CDeviceType::WriteToXML");
    // A detached copy carries the declarations that the element takes from its ancestors.
    return NodeXml(GetNode());
}

bool CDeviceType::IsDirty()
{
    return m_bChanged;
}

void CDeviceType::ResetDirty()
{
    m_bChanged = false;
}

// Shares the given nodes instead of copying them, so later setters write into the caller's
// document. The element has to belong to that document, and the object starts out unchanged.
void CDeviceType::SetNode(IXMLDOMDocument2* document, IXMLDOMNode* element, IDTMStatus* owner)
{
    m_pDocument = document;
    m_pElement = element;
    m_pOwner = owner;
    m_bChanged = false;
}

CComPtr<IXMLDOMNode> CDeviceType::GetNode()
{
    CheckElement(L"CDeviceType::GetNode");
    CComPtr<IXMLDOMNode> copy;
    // A deep copy without a parent, which the caller can insert elsewhere or change without
    // affecting this object.
    Check(m_pElement->cloneNode(VARIANT_TRUE, &copy));
    return copy;
}

// Both objects share one DOM element afterwards: an edit through one is seen by the other. The
// changed flag is copied once and then kept separately, so such an edit marks just the object it
// was made through.
void CDeviceType::CopyTo(CDeviceType* other)
{
    if (!other || other == this)
        return;
    other->m_pElement = m_pElement;
    other->m_pDocument = m_pDocument;
    other->m_pOwner = m_pOwner;
    other->m_bChanged = m_bChanged;
}

// Compares the two elements; changed flag and owner play no part. There is no element check here,
// so a missing element or a null argument reaches the comparer as null.
bool CDeviceType::IsEqual(CDeviceType* other)
{
    CXMLComparer comparer;
    return comparer.Compare(m_pElement, other ? other->m_pElement.p : nullptr);
}

// --- identity attributes ------------------------------------------------------------------

_bstr_t CDeviceType::GetSubDeviceType()
{
    CheckElement(L"CDeviceType::GetSubDeviceType");
    return ReadAttribute(L"subDeviceType");
}

void CDeviceType::SetSubDeviceType(const _bstr_t& subDeviceType)
{
    CheckElement(L"CDeviceType::SetSubDeviceType");
    WriteAttribute(L"subDeviceType", subDeviceType);
    m_bChanged = true;
}

ULONG CDeviceType::GetManufacturerId()
{
    CheckElement(L"CDeviceType::GetManufacturerId");
    return CConversions::to_ulong(ReadAttribute(L"manufacturerId"), 10);
}

ULONG CDeviceType::GetDeviceTypeId()
{
    CheckElement(L"CDeviceType::GetDeviceTypeId");
    return CConversions::to_ulong(ReadAttribute(L"deviceTypeId"), 10);
}

void CDeviceType::SetDeviceTypeId(ULONG deviceTypeId)
{
    CheckElement(L"CDeviceType::SetDeviceTypeId");
    WriteAttribute(L"deviceTypeId", CConversions::to_string(static_cast<unsigned long>(deviceTypeId)));
    m_bChanged = true;
}

_bstr_t CDeviceType::GetDtmDevTypeID()
{
    CheckElement(L"CDeviceType::GetDtmDevTypeID");
    return ReadAttribute(L"dtmDevTypeID");
}

void CDeviceType::SetDtmDevTypeID(const _bstr_t& dtmDevTypeID)
{
    // Stands outside the try block, so a missing element reaches the caller as an exception, while
    // a failed write goes to the logging handler below.
    CheckElement(L"CDeviceType::SetDtmDevTypeID");
    try {
        WriteAttribute(L"dtmDevTypeID", dtmDevTypeID);
        // Set after the write, so a write that throws leaves the flag as it was.
        m_bChanged = true;
    }
    FRAMEWORK_CATCH_LOG(L"CDeviceType::SetDtmDevTypeID")
}

ULONG CDeviceType::GetDtmDevTypeIDVersion()
{
    CheckElement(L"CDeviceType::GetDtmDevTypeIDVersion");
    return CConversions::to_ulong(ReadAttribute(L"dtmDevTypeIDVersion"), 10);
}

void CDeviceType::SetDtmDevTypeIDVersion(LONG version)
{
    CheckElement(L"CDeviceType::SetDtmDevTypeIDVersion");
    try {
        // Converted as a signed number, so a negative version keeps its minus sign instead of
        // turning into a large positive number.
        const _bstr_t text = CConversions::to_string(static_cast<int>(version));
        // The getter reads the attribute as unsigned: a text it would refuse is not stored.
        CConversions::to_ulong(text, 10);
        WriteAttribute(L"dtmDevTypeIDVersion", text);
        m_bChanged = true;
    }
    FRAMEWORK_CATCH_LOG(L"CDeviceType::SetDtmDevTypeIDVersion")
}

// --- version and device type information --------------------------------------------------

_bstr_t CDeviceType::GetVerInfo_Date(bool formatted)
{
    CheckElement(L"CDeviceType::GetVerInfo_Date");
    CComPtr<IXMLDOMNode> node = SelectOnElement(L"fdt:VersionInformation/@date");
    // A missing date gives an empty text in both modes and is not an error.
    if (!node)
        return _bstr_t(L"");
    _variant_t value;
    Check(node->get_nodeValue(&value));
    // The unformatted mode returns the attribute as stored, without checking that it is a date.
    if (!formatted)
        return static_cast<_bstr_t>(value);
    // The variant conversion reads the fixed form the documents carry, independent of any locale.
    _variant_t date;
    Check(VariantChangeType(&date, &value, 0, VT_DATE));
    return FormatShortDate(date.date);
}

_bstr_t CDeviceType::GetVerInfo_Version()
{
    CheckElement(L"CDeviceType::GetVerInfo_Version");
    return CXMLUtilities::GetNodeValue(m_pElement, L"fdt:VersionInformation/@version", false);
}

_bstr_t CDeviceType::GetVerInfo_Name()
{
    CheckElement(L"CDeviceType::GetVerInfo_Name");
    return CXMLUtilities::GetNodeValue(m_pElement, L"fdt:VersionInformation/@name", true);
}

_bstr_t CDeviceType::GetVerInfo_Vendor()
{
    CheckElement(L"CDeviceType::GetVerInfo_Vendor");
    return CXMLUtilities::GetNodeValue(m_pElement, L"fdt:VersionInformation/@vendor", false);
}

void CDeviceType::SetVersionInfo(const _bstr_t& name, const _bstr_t& vendor, const _bstr_t& version,
                                 const _bstr_t& date)
{
    CheckElement(L"CDeviceType::SetVersionInfo");
    try {
        // The empty predecessor list fits because fdt:VersionInformation comes first in the schema
        // order. An existing element is reused, and its four attributes are overwritten, with
        // empty values too.
        CComPtr<IXMLDOMNode> information = FindOrCreateList(L"./fdt:VersionInformation", kVersionInformation, {});
        SetAttribute(information, L"name", name);
        SetAttribute(information, L"vendor", vendor);
        SetAttribute(information, L"version", version);
        SetAttribute(information, L"date", date);
        m_bChanged = true;
    } catch (...) {
        throw CaptureCurrentException(FRAMEWORK_LOCATION(L"CDeviceType::SetVersionInfo"));
    }
}

_bstr_t CDeviceType::GetDeviceTypeInformation()
{
    CheckElement(L"CDeviceType::GetDeviceTypeInformation");
    return ReadAttribute(L"deviceTypeInformation");
}

_bstr_t CDeviceType::GetDeviceTypeInformationPath()
{
    CheckElement(L"CDeviceType::GetDeviceTypeInformationPath");
    return ReadAttribute(L"deviceTypeInformationPath");
}

void CDeviceType::SetDeviceTypeInformationFromString(const _bstr_t& information)
{
    CheckElement(L"CDeviceType::SetDeviceTypeInformationFromString");
    try {
        WriteAttribute(L"deviceTypeInformation", information);
        m_bChanged = true;
    }
    FRAMEWORK_CATCH_LOG(L"CDeviceType::SetDeviceTypeInformationFromString")
}

void CDeviceType::SetDeviceTypeInformationFromFile(const _bstr_t& path)
{
    CheckElement(L"CDeviceType::SetDeviceTypeInformationFromFile");
    try {
        // Opened as binary so that the size measured below and the number of bytes read agree.
        std::ifstream file(platform::ToSystemPath(path.wstr()), std::ios::binary);
        if (!file)
            throw CBaseException(FRAMEWORK_LOCATION(L"CDeviceType::SetDeviceTypeInformationFromFile"), kMissingFile,
                                 path);
        file.seekg(0, std::ios::end);
        const std::streamoff size = file.tellg();
        file.seekg(0, std::ios::beg);
        bool changed = false;
        _bstr_t information;
        // An empty file, or one whose size can't be determined (tellg gives -1), keeps the stored
        // information.
        if (size > 0) {
            // The extra zero byte makes sure that the search below finds an end. A file of the 5
            // bytes a, b, 0, c, d gives a buffer of 6, and the text is cut at the first zero to
            // "ab".
            std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
            file.read(bytes.data(), size);
            // A short read leaves the stored information alone rather than replacing it with part
            // of the file.
            if (file.gcount() == size) {
                bytes.resize(bytes.find('\0'));
                information = _bstr_t(bytes.c_str());
                changed = true;
            }
        }
        // The path is stored when an owner reports an FDT version above 0. Without an owner just
        // the content is taken over.
        const bool writePath = m_pOwner && m_pOwner->GetFdtVersion() > 0;
        // Both attributes are written only when everything before has succeeded.
        if (changed)
            WriteAttribute(L"deviceTypeInformation", information);
        if (writePath)
            WriteAttribute(L"deviceTypeInformationPath", path);
        // Writing the path alone counts as a change too, for instance with an empty file and
        // version 1.
        if (changed || writePath)
            m_bChanged = true;
    }
    FRAMEWORK_CATCH_LOG(L"CDeviceType::SetDeviceTypeInformationFromFile")
}

// --- graphics -----------------------------------------------------------------------------

void CDeviceType::AddDeviceIcon(LONG graphicState, const _bstr_t& path)
{
    CheckElement(L"CDeviceType::AddDeviceIcon");
    // An icon without a state exists once: if there is one, it gets the new path. Icons with a
    // state are added as new elements without a search for an equal one.
    if (graphicState == DeviceGraphicStateNone) {
        CComPtr<IXMLDOMNode> stateless = SelectOnElement(L".//fdt:DeviceIcon[not(@deviceGraphicState)]");
        if (stateless) {
            SetAttribute(stateless, L"path", path);
            m_bChanged = true;
            return;
        }
    }
    CComPtr<IXMLDOMNode> icon = CreateFdtElement(kDeviceIcon);
    // The attribute is left out for the stateless icon; its absence is what the query above looks
    // for on the next call.
    if (graphicState != DeviceGraphicStateNone)
        SetAttribute(icon, L"deviceGraphicState", FdtDeviceGraphicStateToText(graphicState));
    SetAttribute(icon, L"path", path);
    CXMLUtilities::InsertChildInOrder(m_pElement, icon, {kVersionInformation, kSupportedLanguages, kBusCategories});
    m_bChanged = true;
}

void CDeviceType::AddDeviceBitmap(LONG graphicState, const _bstr_t& path)
{
    CheckElement(L"CDeviceType::AddDeviceBitmap");
    CComPtr<IXMLDOMNode> bitmap = CreateFdtElement(kDeviceBitmap);
    SetAttribute(bitmap, L"deviceGraphicState", FdtDeviceGraphicStateToText(graphicState));
    SetAttribute(bitmap, L"path", path);
    // Bitmaps come late in the schema order, so the list also names icons and documents. A bitmap
    // gets its state attribute for whatever value is passed.
    CXMLUtilities::InsertChildInOrder(
        m_pElement, bitmap, {kVersionInformation, kSupportedLanguages, kBusCategories, kDeviceIcon, kDtmDocuments});
    m_bChanged = true;
}

_bstr_t CDeviceType::GetDeviceIcon(LONG graphicState)
{
    CheckElement(L"CDeviceType::GetDeviceIcon");
    try {
        const _bstr_t state = FdtDeviceGraphicStateToText(graphicState);
        CComPtr<IXMLDOMNodeList> icons = SelectAll(m_pElement, L".//fdt:DeviceIcon");
        const LONG count = Length(icons);
        // A single icon without a state serves whichever state is asked for, but a single icon
        // with another state gives an empty path.
        if (count == 1) {
            CComPtr<IXMLDOMNode> icon = Item(icons, 0);
            const _bstr_t iconState = Attribute(icon, L"deviceGraphicState");
            if (iconState.length() != 0 && !CStringUtilities::Equals(iconState, state, false))
                return _bstr_t(L"");
            return Attribute(icon, L"path");
        }
        // Among several icons the state text has to match, and the first match wins; the rule for
        // a single stateless icon does not apply here.
        for (LONG i = 0; i < count; ++i) {
            CComPtr<IXMLDOMNode> icon = Item(icons, i);
            if (CStringUtilities::Equals(Attribute(icon, L"deviceGraphicState"), state, false))
                return Attribute(icon, L"path");
        }
    }
    FRAMEWORK_CATCH_LOG(L"CDeviceType::GetDeviceIcon")
    return _bstr_t(L"");
}

_bstr_t CDeviceType::GetDeviceBitmap(LONG graphicState)
{
    CheckElement(L"CDeviceType::GetDeviceBitmap");
    try {
        const _bstr_t state = FdtDeviceGraphicStateToText(graphicState);
        CComPtr<IXMLDOMNodeList> bitmaps = SelectAll(m_pElement, L".//fdt:DeviceBitmap");
        const LONG count = Length(bitmaps);
        // There is no special case for a single bitmap as there is for icons: the state has to
        // match, otherwise the path is empty.
        for (LONG i = 0; i < count; ++i) {
            CComPtr<IXMLDOMNode> bitmap = Item(bitmaps, i);
            if (CStringUtilities::Equals(Attribute(bitmap, L"deviceGraphicState"), state, false))
                return Attribute(bitmap, L"path");
        }
    }
    FRAMEWORK_CATCH_LOG(L"CDeviceType::GetDeviceBitmap")
    return _bstr_t(L"");
}

// --- documents ----------------------------------------------------------------------------

void CDeviceType::AddDtmDocument(LONG classification, ULONG languageId, LONG kind, const _bstr_t& label,
                                 const _bstr_t& location, const _bstr_t& parameters)
{
    CheckElement(L"CDeviceType::AddDtmDocument");
    CComPtr<IXMLDOMNode> document = CreateFdtElement(L"fdt:DtmDocument");
    SetAttribute(document, L"label", label);
    SetAttribute(document, L"documentClassification", FdtDocumentClassificationToText(classification));
    // Language 0 stands for no particular language and leaves the attribute out, which
    // GetDtmDocument takes into account.
    if (languageId != 0)
        SetAttribute(document, L"documentLanguageId", CConversions::to_string(static_cast<unsigned long>(languageId)));
    CComPtr<IXMLDOMNode> reference;
    // The kind decides which child carries the location: a file and a program use the attribute
    // file, an address uses url. The parameters are stored for a program and ignored otherwise.
    switch (kind) {
    case DtmDocumentKindFile:
        reference = CreateFdtElement(L"fdt:DocumentFile");
        SetAttribute(reference, L"file", location);
        break;
    case DtmDocumentKindUrl:
        reference = CreateFdtElement(L"fdt:DocumentUrl");
        SetAttribute(reference, L"url", location);
        break;
    case DtmDocumentKindExe:
        reference = CreateFdtElement(L"fdt:DocumentExe");
        SetAttribute(reference, L"file", location);
        SetAttribute(reference, L"parameters", parameters);
        break;
    default:
        break;
    }
    // An unknown kind has no reference child: the DOM refuses the missing child.
    CXMLUtilities::AppendChild(document, reference, false, true);
    // Looked up or created after the entry is complete, so a refused entry does not leave an empty
    // list behind.
    CComPtr<IXMLDOMNode> documents = FindOrCreateList(
        L".//fdt:DtmDocuments", kDtmDocuments, {kVersionInformation, kSupportedLanguages, kBusCategories, kDeviceIcon});
    CXMLUtilities::AppendChild(documents, document, false, true);
    m_bChanged = true;
}

bool CDeviceType::GetDtmDocument(LONG classification, ULONG languageId, LONG& kind, _bstr_t& label, _bstr_t& location,
                                 _bstr_t& parameters)
{
    CheckElement(L"CDeviceType::GetDtmDocument");
    try {
        // Both texts of the query come from fixed tables and numbers, never from outside input.
        const std::wstring classText = FdtDocumentClassificationToText(classification).wstr();
        std::wstring query = L".//fdt:DtmDocument[@documentClassification='" + classText + L"'";
        // The language narrows the search only if some document states one. With language 7 and no
        // documentLanguageId in the element, the classification alone decides; once one document
        // has the attribute, those without it no longer match.
        if (languageId != 0 && SelectOnElement(L".//fdt:DtmDocument[@documentLanguageId]"))
            query += L" and @documentLanguageId='" + std::to_wstring(languageId) + L"'";
        query += L"]";
        CComPtr<IXMLDOMNode> document = SelectOnElement(query.c_str());
        if (!document)
            return false;
        // Written before the reference child is known, so the label may be set although the method
        // returns false, when the entry has no file, url or exe child. The parameters are filled
        // in for an exe and otherwise left as passed.
        label = Attribute(document, L"label");
        if (CComPtr<IXMLDOMNode> file = SelectFirst(document, L"fdt:DocumentFile")) {
            kind = DtmDocumentKindFile;
            location = Attribute(file, L"file");
            return true;
        }
        if (CComPtr<IXMLDOMNode> url = SelectFirst(document, L"fdt:DocumentUrl")) {
            kind = DtmDocumentKindUrl;
            location = Attribute(url, L"url");
            return true;
        }
        if (CComPtr<IXMLDOMNode> exe = SelectFirst(document, L"fdt:DocumentExe")) {
            kind = DtmDocumentKindExe;
            location = Attribute(exe, L"file");
            parameters = Attribute(exe, L"parameters");
            return true;
        }
    }
    FRAMEWORK_CATCH_LOG(L"CDeviceType::GetDtmDocument")
    return false;
}

// --- bus categories and protocols ---------------------------------------------------------

void CDeviceType::AddBusCategory(const _bstr_t& busCategoryId, const _bstr_t& name, LONG usage)
{
    CheckElement(L"CDeviceType::AddBusCategory");
    CComPtr<IXMLDOMNode> categories =
        FindOrCreateList(L".//fdt:BusCategories", kBusCategories, {kVersionInformation, kSupportedLanguages});
    CComPtr<IXMLDOMNode> category = CreateFdtElement(L"fdt:BusCategory");
    SetAttribute(category, L"busCategory", busCategoryId);
    if (name.length() != 0)
        SetAttribute(category, L"busCategoryName", name);
    // Usage "both" passes this test and the next one and gets two entries, required before
    // supported. A usage that matches neither leaves the category without entries, which
    // ExtractRequiredProtocols counts as required.
    if (usage == BusCategoryUsageRequired || usage == BusCategoryUsageBoth) {
        CComPtr<IXMLDOMNode> entry = CreateFdtElement(L"fdt:CommunicationTypeEntry");
        SetAttribute(entry, L"communicationType", L"required");
        CXMLUtilities::AppendChild(category, entry, false, true);
    }
    if (usage == BusCategoryUsageSupported || usage == BusCategoryUsageBoth) {
        CComPtr<IXMLDOMNode> entry = CreateFdtElement(L"fdt:CommunicationTypeEntry");
        SetAttribute(entry, L"communicationType", L"supported");
        CXMLUtilities::AppendChild(category, entry, false, true);
    }
    CXMLUtilities::AppendChild(categories, category, false, true);
    m_bChanged = true;
}

_bstr_t CDeviceType::ExtractSupportedProtocols()
{
    CheckElement(L"CDeviceType::ExtractSupportedProtocols");
    // A category matches when one of its entries says supported, so one that is also required is
    // included, and its text carries both entries.
    CComPtr<IXMLDOMNodeList> categories =
        SelectAll(m_pElement, L".//fdt:BusCategory[fdt:CommunicationTypeEntry/@communicationType='supported']");
    const LONG count = Length(categories);
    // No match is an error here and not an empty document, so callers get at least one category or
    // an exception.
    if (count == 0)
        throw CBaseException(FRAMEWORK_LOCATION(L"CDeviceType::ExtractSupportedProtocols"), kNoProtocols, L"");
    _bstr_t text = kProtocolsHead;
    for (LONG i = 0; i < count; ++i)
        text += NodeXml(Item(categories, i));
    text += kProtocolsTail;
    return text;
}

_bstr_t CDeviceType::ExtractRequiredProtocols()
{
    CheckElement(L"CDeviceType::ExtractRequiredProtocols");
    _bstr_t text = kProtocolsHead;
    LONG counted = 0;
    // First pass: categories that say required themselves. They come before those of the second
    // pass in the text, whatever their order in the element.
    CComPtr<IXMLDOMNodeList> required =
        SelectAll(m_pElement, L".//fdt:BusCategory[fdt:CommunicationTypeEntry/@communicationType='required']");
    const LONG requiredCount = Length(required);
    for (LONG i = 0; i < requiredCount; ++i, ++counted)
        text += NodeXml(Item(required, i));
    // Second pass: categories without an entry count as required. With two matches above and one
    // here, the result holds three categories.
    CComPtr<IXMLDOMNodeList> bare = SelectAll(m_pElement, L".//fdt:BusCategory[not(fdt:CommunicationTypeEntry)]");
    const LONG bareCount = Length(bare);
    for (LONG i = 0; i < bareCount; ++i, ++counted) {
        CComPtr<IXMLDOMNode> category = Item(bare, i);
        CComPtr<IXMLDOMNode> entry = CreateFdtElement(L"fdt:CommunicationTypeEntry");
        SetAttribute(entry, L"communicationType", L"required");
        // The entry goes into the stored category itself, not into a copy, so the extracted text
        // states the usage explicitly and a later call finds this category in the first pass.
        CXMLUtilities::InsertChildInOrder(category, entry, {});
        text += NodeXml(category);
    }
    text += kProtocolsTail;
    // Both passes share the counter, so the error is raised only if neither of them found a
    // category.
    if (counted == 0)
        throw CBaseException(FRAMEWORK_LOCATION(L"CDeviceType::ExtractRequiredProtocols"), kNoProtocols, L"");
    GetXMLLoader()->Validate(FRAMEWORK_LOCATION(L"CDeviceType::ExtractRequiredProtocols"), text, true);
    return text;
}

bool CDeviceType::HasProtocol(const _bstr_t& protocolId)
{
    CheckElement(L"CDeviceType::HasProtocol");
    // Looks at the ids of the categories whatever their usage, so a protocol counts as present
    // whether it is required, supported or has no entry.
    CComPtr<IXMLDOMNodeList> ids = SelectAll(m_pElement, L".//fdt:BusCategory/@busCategory");
    const LONG count = Length(ids);
    for (LONG i = 0; i < count; ++i) {
        _variant_t value;
        Check(Item(ids, i)->get_nodeValue(&value));
        if (CStringUtilities::Equals(static_cast<_bstr_t>(value), protocolId, true))
            return true;
    }
    return false;
}

// --- data-set formats ---------------------------------------------------------------------

void CDeviceType::AddCurrentDataSetFormat(const _bstr_t& dataSetId, const _bstr_t& description)
{
    CheckElement(L"CDeviceType::AddCurrentDataSetFormat");
    CComPtr<IXMLDOMNode> formats = SelectOnElement(L".//fdt:DataSetFormats");
    if (formats) {
        // There is one current format: a second call updates it instead of adding another. If the
        // list exists without a current entry, one is added below.
        if (CComPtr<IXMLDOMNode> current = SelectOnElement(L".//fdt:Current")) {
            SetAttribute(current, L"dataSetID", dataSetId);
            // Written even when empty, because it has to replace the description of the previous
            // format; a new entry leaves an empty description out.
            SetAttribute(current, L"description", description);
            m_bChanged = true;
            return;
        }
    } else {
        formats = CreateFdtElement(L"fdt:DataSetFormats");
        // The formats come behind the seven named elements in the schema order, so they all have
        // to be listed as predecessors.
        CXMLUtilities::InsertChildInOrder(m_pElement, formats,
                                          {kVersionInformation, kSupportedLanguages, kBusCategories, kDeviceIcon,
                                           kDtmDocuments, kDeviceBitmap, kClassificationIds});
    }
    CComPtr<IXMLDOMNode> current = CreateFdtElement(L"fdt:Current");
    SetAttribute(current, L"dataSetID", dataSetId);
    if (description.length() != 0)
        SetAttribute(current, L"description", description);
    CXMLUtilities::AppendChild(formats, current, false, true);
    m_bChanged = true;
}

void CDeviceType::AddSupportedDataSetFormat(const _bstr_t& dataSetId, LONG levelOfSupport, const _bstr_t& description)
{
    CheckElement(L"CDeviceType::AddSupportedDataSetFormat");
    CComPtr<IXMLDOMNode> formats = SelectOnElement(L".//fdt:DataSetFormats");
    // The list is created by AddCurrentDataSetFormat, which therefore has to be called first.
    // Without it the call is logged and changes nothing; no exception tells the caller.
    if (!formats) {
        GetLogger().Log(LOG_LEVEL_ERROR, L"", FRAMEWORK_LOCATION(L"CDeviceType::AddSupportedDataSetFormat"),
                        L"You should call CDeviceType::AddCurrentDataSetFormat first.", L"");
        return;
    }
    // Calls add up: the same id given twice results in two entries.
    CComPtr<IXMLDOMNode> supported = CreateFdtElement(L"fdt:Supported");
    SetAttribute(supported, L"dataSetID", dataSetId);
    SetAttribute(supported, L"levelOfSupport", FdtLevelOfSupportToText(levelOfSupport));
    SetAttribute(supported, L"description", description);
    CXMLUtilities::AppendChild(formats, supported, false, false);
    m_bChanged = true;
}

_bstr_t CDeviceType::GetCurrentDataSetFormat()
{
    CheckElement(L"CDeviceType::GetCurrentDataSetFormat");
    try {
        // Returns just the id. Without a current format, or after a logged failure, the result is
        // an empty text, so callers can't tell the two cases apart.
        if (CComPtr<IXMLDOMNode> current = SelectOnElement(L".//fdt:DataSetFormats/fdt:Current"))
            return Attribute(current, L"dataSetID");
    }
    FRAMEWORK_CATCH_LOG(L"CDeviceType::GetCurrentDataSetFormat")
    return _bstr_t(L"");
}
