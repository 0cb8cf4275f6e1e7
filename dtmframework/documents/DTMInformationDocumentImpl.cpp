/*
 * Keeps one FDT information document as a DOM tree and edits and reads it through queries. A load
 * replaces the tree and translates its attribute values at once; the setters then work on the
 * elements the template brought along, and only AddSchemaPath creates a missing container. Device
 * types are counted, attached by index and compared, the comparison being built on the other two.
 * The status pointer decides whether release and build take part, so it has to be set before the
 * version calls.
 */
#include "dtmframework/documents/DTMInformationDocumentImpl.h"

#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/documents/DeviceType.h"
#include "dtmframework/documents/DocumentHelpers.h"
#include "dtmframework/documents/Translator.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/StringUtilities.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/com/ComError.h"

#include <string>

namespace {

constexpr WORD kInvalidXmlFormat = 526;

using documents_detail::Rethrowing;
using documents_detail::SelectFirst;

using dom_calls::Check;

_bstr_t Unsigned(ULONG value)
{
    return CConversions::to_string(static_cast<unsigned long>(value));
}

// The text of the query's node as an unsigned decimal ("Input is empty" when it is missing).
ULONG ReadUnsigned(IXMLDOMNode* node, const wchar_t* query)
{
    return CConversions::to_ulong(CXMLUtilities::GetNodeValue(node, query, false), 10);
}

} // namespace

CDTMInformationDocument* CDTMInformationDocument::Create()
{
    // The new object has neither document nor status. Until SetStatus is called on the
    // implementation class, it behaves as under an FDT version before 1.2.1.
    return new CDTMInformationDocumentImpl();
}

// A missing status counts as the older version, so release and build are then neither written nor
// read.
bool CDTMInformationDocumentImpl::IsFdt121() const
{
    return m_pStatus && m_pStatus->GetFdtVersion() >= 1;
}

void CDTMInformationDocumentImpl::Load(const _bstr_t& source, bool fromFile)
{
    // The old document is dropped before loading, so if the loader throws, the object is left
    // without a document and not with the previous one.
    m_pDocument = nullptr;
    CComPtr<IXMLDOMDocument2> document =
        fromFile ? GetXMLLoader()->LoadFromFile(source, false, &g_FdtCommonNamespaceManager)
                 : GetXMLLoader()->LoadFromString(source, false, &g_FdtCommonNamespaceManager);
    // The member has to be set before Translate, which works on m_pDocument. If the translation
    // throws, the loaded document therefore stays in place.
    m_pDocument = document;
    Translate();
}

void CDTMInformationDocumentImpl::LoadTemplate(const _bstr_t& xml)
{
    Rethrowing(FRAMEWORK_LOCATION(L"CDTMInformationDocumentImpl::LoadTemplate"), [&] { Load(xml, false); });
}

void CDTMInformationDocumentImpl::LoadTemplateFromFile(const _bstr_t& path)
{
    Rethrowing(FRAMEWORK_LOCATION(L"CDTMInformationDocumentImpl::LoadTemplateFromFile"), [&] { Load(path, true); });
}

void CDTMInformationDocumentImpl::Translate()
{
    Rethrowing(FRAMEWORK_LOCATION(L"CDTMInformationDocumentImpl::Translate"), [&] {
        CTranslator translator;
        translator.TranslateAttributeValues(m_pDocument);
    });
}

_bstr_t CDTMInformationDocumentImpl::GetXML()
{
    // Checked outside Rethrowing, so the missing document is reported directly as
    // ClassNotInitialized.
    if (!m_pDocument)
        throw CBaseException(FRAMEWORK_LOCATION(L"CDTMInformationDocumentImpl::GetXML"),
                             FrameworkError::ClassNotInitialized, L"");
    return documents_detail::NodeXml(m_pDocument);
}

// Hands out the object's own tree, not a copy: changes made through the pointer show up in GetXML.
// It is null before the first load.
CComPtr<IXMLDOMDocument2> CDTMInformationDocumentImpl::GetDocument()
{
    return m_pDocument;
}

void CDTMInformationDocumentImpl::SetFdtVersion(ULONG major, ULONG minor, ULONG release, ULONG build)
{
    // The attributes are written one by one, so an exception leaves those written before it
    // changed.
    Rethrowing(FRAMEWORK_LOCATION(L"CDTMInformationDocumentImpl::SetFdtVersion"), [&] {
        CXMLUtilities::SetAttributeValue(m_pDocument, L"//FDTVersion", L"major", Unsigned(major));
        CXMLUtilities::SetAttributeValue(m_pDocument, L"//FDTVersion", L"minor", Unsigned(minor));
        if (IsFdt121()) {
            CXMLUtilities::SetAttributeValue(m_pDocument, L"//FDTVersion", L"release", Unsigned(release));
            CXMLUtilities::SetAttributeValue(m_pDocument, L"//FDTVersion", L"build", Unsigned(build));
        }
    });
}

void CDTMInformationDocumentImpl::GetFdtVersion(ULONG& major, ULONG& minor, ULONG& release, ULONG& build)
{
    Rethrowing(FRAMEWORK_LOCATION(L"CDTMInformationDocumentImpl::GetFdtVersion"), [&] {
        major = ReadUnsigned(m_pDocument, L"//FDTVersion/@major");
        minor = ReadUnsigned(m_pDocument, L"//FDTVersion/@minor");
        if (IsFdt121()) {
            release = ReadUnsigned(m_pDocument, L"//FDTVersion/@release");
            build = ReadUnsigned(m_pDocument, L"//FDTVersion/@build");
        } else {
            // The outputs are set even when the version has no such parts, so the caller never
            // reads uninitialised values after a normal return.
            release = 0;
            build = 0;
        }
    });
}

void CDTMInformationDocumentImpl::SetVersionInformation(const _bstr_t& name, const _bstr_t& vendor,
                                                        const _bstr_t& version, const _bstr_t& date)
{
    Rethrowing(FRAMEWORK_LOCATION(L"CDTMInformationDocumentImpl::SetVersionInformation"), [&] {
        // The path names the DtmInfo parent because device types carry version information of
        // their own, which must not be hit here.
        const wchar_t* query = L"//DtmInfo/fdt:VersionInformation";
        CXMLUtilities::SetAttributeValue(m_pDocument, query, L"name", name);
        CXMLUtilities::SetAttributeValue(m_pDocument, query, L"vendor", vendor);
        CXMLUtilities::SetAttributeValue(m_pDocument, query, L"version", version);
        CXMLUtilities::SetAttributeValue(m_pDocument, query, L"date", date);
    });
}

void CDTMInformationDocumentImpl::AddSchemaPath(const _bstr_t& busCategory, const _bstr_t& path)
{
    Rethrowing(FRAMEWORK_LOCATION(L"CDTMInformationDocumentImpl::AddSchemaPath"), [&] {
        CComPtr<IXMLDOMNode> paths = SelectFirst(m_pDocument, L"//DtmSchemaPaths");
        CComPtr<IXMLDOMElement> root;
        Check(m_pDocument->get_documentElement(&root));
        // New elements take the root's namespace. Created without it, they would not belong to the
        // document's own vocabulary, and queries bound to that namespace would miss them. It stays
        // null when there is no root.
        CComBSTR namespaceUri;
        if (root)
            Check(root->get_namespaceURI(&namespaceUri));
        if (!paths) {
            CComPtr<IXMLDOMNode> info = SelectFirst(m_pDocument, L"//DtmInfo");
            CComPtr<IXMLDOMNode> created =
                documents_detail::CreateElementNS(m_pDocument, L"DtmSchemaPaths", namespaceUri.m_str);
            if (!created)
                _com_issue_error(E_OUTOFMEMORY);
            // A template may lack the container. It is placed relative to FDTVersion and
            // fdt:VersionInformation, not simply appended, because the order of DtmInfo's children
            // matters.
            CXMLUtilities::InsertChildInOrder(info, created, {L"FDTVersion", L"fdt:VersionInformation"});
            // Selecting again proves that the insertion took effect and that the query used by
            // later calls finds the container; otherwise the call fails with 526.
            paths = SelectFirst(m_pDocument, L"//DtmSchemaPaths");
            if (!paths)
                throw CBaseException(FRAMEWORK_LOCATION(L"CDTMInformationDocumentImpl::AddSchemaPath"),
                                     kInvalidXmlFormat, L"DtmSchemaPaths");
        }
        CComPtr<IXMLDOMNode> schemaPath =
            documents_detail::CreateElementNS(m_pDocument, L"DtmSchemaPath", namespaceUri.m_str);
        if (!schemaPath)
            _com_issue_error(E_OUTOFMEMORY);
        // The empty query addresses schemaPath itself. Both attributes are set before the element
        // joins the tree.
        CXMLUtilities::SetAttributeValue(schemaPath, L"", L"fdt:busCategory", busCategory);
        CXMLUtilities::SetAttributeValue(schemaPath, L"", L"fdt:path", path);
        // The last argument puts the element in front: adding A and then B gives the order B, A.
        // AddDeviceType passes false there and keeps the order of the calls.
        CXMLUtilities::AppendChild(paths, schemaPath, false, true);
    });
}

void CDTMInformationDocumentImpl::AddDeviceType(CDeviceType* deviceType)
{
    Rethrowing(FRAMEWORK_LOCATION(L"CDTMInformationDocumentImpl::AddDeviceType"), [&] {
        // This return leaves only the lambda, but nothing follows it, so a null device type
        // changes nothing.
        if (!deviceType)
            return;
        CComPtr<IXMLDOMNode> copy = deviceType->GetNode();
        CComPtr<IXMLDOMNode> types = SelectFirst(m_pDocument, L"//DtmDeviceTypes");
        CXMLUtilities::AppendChild(types, copy, false, false);
    });
}

LONG CDTMInformationDocumentImpl::GetDeviceTypeCount()
{
    return Rethrowing(FRAMEWORK_LOCATION(L"CDTMInformationDocumentImpl::GetDeviceTypeCount"), [&] {
        // A missing document raises an error, whereas a document without device types gives 0.
        if (!m_pDocument)
            _com_issue_error(E_POINTER);
        CComPtr<IXMLDOMNodeList> types;
        Check(m_pDocument->selectNodes(_bstr_t(L"//fdt:DtmDeviceType").GetBSTR(), &types));
        LONG count = 0;
        if (types)
            Check(types->get_length(&count));
        return count;
    });
}

bool CDTMInformationDocumentImpl::GetDeviceType(LONG index, CDeviceType* target)
{
    return Rethrowing(FRAMEWORK_LOCATION(L"CDTMInformationDocumentImpl::GetDeviceType"), [&] {
        // With two device types, indexes 0 and 1 pass, while -1 and 2 give false, as does a null
        // target.
        if (index >= GetDeviceTypeCount() || index < 0 || !target)
            return false;
        const std::wstring query = L"//DtmDeviceTypes/fdt:DtmDeviceType[" + std::to_wstring(index) + L"]";
        CComPtr<IXMLDOMNode> element = SelectFirst(m_pDocument, query.c_str());
        // The count covers the whole document but this query only the children of DtmDeviceTypes,
        // so an index that passed the check can still find nothing.
        if (!element)
            return false;
        // The target is attached to the element in this document and gets the same status pointer,
        // which may be null.
        target->SetNode(m_pDocument, element, m_pStatus);
        return true;
    });
}

bool CDTMInformationDocumentImpl::ContainsDeviceType(CDeviceType* deviceType)
{
    // The count is taken first, so without a document the call raises an error even for a null
    // device type.
    if (GetDeviceTypeCount() <= 0 || !deviceType)
        return false;
    // The texts are compared as values: no query is built from them.
    for (LONG i = 0; i < GetDeviceTypeCount(); ++i) {
        CDeviceType candidate;
        // An index that cannot be attached is skipped and does not end the search.
        if (!GetDeviceType(i, &candidate))
            continue;
        // Both values must match: the same ID with the names "A" and "B" is a different device
        // type.
        if (CStringUtilities::Equals(candidate.GetDtmDevTypeID(), deviceType->GetDtmDevTypeID(), false) &&
            CStringUtilities::Equals(candidate.GetVerInfo_Name(), deviceType->GetVerInfo_Name(), false))
            return true;
    }
    return false;
}
