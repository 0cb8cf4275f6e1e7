/*
 * Keeps one XML parameter document as a DOM and fills it with the current state of the DTM base
 * that owns it. Given text is parsed at once, while the built-in template waits until Document()
 * is first asked for the DOM. A load replaces the DOM and then translates it in place.
 * GetParameters refreshes tag, states, device type and channels from the owner and serializes the
 * result, and the single setters and getters reach their nodes in that same DOM by query. The fill
 * steps need an owner, which FillTemplate checks before it runs them.
 */
#include "dtmframework/documents/DTMParameterDocumentImpl.h"

#include "dtmframework/base/DTMBaseAccess.h"
#include "dtmframework/base/DTMBaseCallback.h"
#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/communication/BusInformation.h"
#include "dtmframework/documents/DeviceType.h"
#include "dtmframework/documents/DocumentHelpers.h"
#include "dtmframework/documents/PersistenceManager.h"
#include "dtmframework/documents/Translator.h"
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

using documents_detail::Rethrowing;
using documents_detail::SelectFirst;
using dom_calls::Check;

namespace {

const wchar_t* const kFdtNamespace = L"x-schema:FDTDataTypesSchema.xml";

// Takes out the first match and does nothing without one. The fills call it before they append a
// new element, so a repeated fill replaces the old element instead of adding a second.
void RemoveFirst(IXMLDOMNode* context, const wchar_t* query)
{
    CComPtr<IXMLDOMNode> node = SelectFirst(context, query);
    if (node)
        CXMLUtilities::RemoveXMLElement(node);
}

// The part after the last "/" of a channel path; the whole path without one.
_bstr_t ChannelId(const _bstr_t& path)
{
    return CStringUtilities::SubstringAfterLast(path, L"/");
}

// Whether an fdt:ChannelReference anywhere in the document has the idref (compared as a value,
// so a channel id never becomes part of a query).
bool IsReferenced(IXMLDOMNode* document, const _bstr_t& id)
{
    CComPtr<IXMLDOMNodeList> references;
    Check(document->selectNodes(_bstr_t(L"//fdt:ChannelReference").GetBSTR(), &references));
    LONG count = 0;
    if (references)
        references->get_length(&count);
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> reference;
        references->get_item(i, &reference);
        if (reference && CXMLUtilities::GetAttributeValue(reference, L"", L"idref", false) == id)
            return true;
    }
    return false;
}

} // namespace

CDTMParameterDocument* CDTMParameterDocument::Create()
{
    // The caller owns the returned object. Until Initialize or a load method runs it has no owner,
    // no document and no pending template, so Document() yields null.
    return new CDTMParameterDocumentImpl();
}

const wchar_t* CDTMParameterDocumentImpl::Template()
{
    // The tag and both state attributes are present from the start, so queries such as
    // //FDT/@fdt:storageState find a node to set.
    return L"<?xml version='1.0' ?>\n"
           L"<FDT xmlns='x-schema:DTMParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'\n"
           L" fdt:storageState='persistent' fdt:dataSetState='default' >\n"
           L"<fdt:DtmDeviceType>\n"
           L"</fdt:DtmDeviceType>\n"
           L"<DtmDevice fdt:tag=''>\n"
           L"</DtmDevice>\n"
           L"</FDT>\n";
}

void CDTMParameterDocumentImpl::Initialize(IDTMBaseAccess* owner, const _bstr_t& xml)
{
    // Kept as a plain pointer and not released here, so the owner has to outlive the fills.
    m_pOwner = owner;
    // Given text is parsed right here, so a malformed one fails in this call and not at a later
    // use.
    if (xml.length()) {
        LoadTemplate(xml);
        return;
    }
    // The built-in template is loaded when the document is first used.
    m_pDocument = nullptr;
    m_templatePending = true;
}

IXMLDOMDocument2* CDTMParameterDocumentImpl::Document()
{
    // Not a plain getter: the first call may parse the template and can therefore throw. Null
    // comes back when nothing was loaded or the last load failed.
    if (m_templatePending)
        LoadTemplate(_bstr_t(Template()));
    return m_pDocument;
}

void CDTMParameterDocumentImpl::Load(const _bstr_t& source, bool fromFile)
{
    // Has to be cleared before the load: Translate below calls Document(), which would start
    // loading the template again, without end, while the flag is set.
    m_templatePending = false;
    // The old document goes before the new source is parsed, so a failed load leaves none rather
    // than the previous one.
    m_pDocument = nullptr;
    CComPtr<IXMLDOMDocument2> document = fromFile
                                             ? GetXMLLoader()->LoadFromFile(source, false, &g_NullNamespaceManager)
                                             : GetXMLLoader()->LoadFromString(source, false, &g_NullNamespaceManager);
    // Stored before the translation, because Translate gets its DOM through Document().
    m_pDocument = document;
    Translate();
}

void CDTMParameterDocumentImpl::LoadTemplate(const _bstr_t& xml)
{
    Rethrowing(FRAMEWORK_LOCATION(L"CDTMParameterDocumentImpl::LoadTemplate"), [&] { Load(xml, false); });
}

void CDTMParameterDocumentImpl::LoadXML(const _bstr_t& xml)
{
    Rethrowing(FRAMEWORK_LOCATION(L"CDTMParameterDocumentImpl::LoadXML"), [&] { Load(xml, false); });
}

void CDTMParameterDocumentImpl::LoadTemplateFromFile(const _bstr_t& path)
{
    Rethrowing(FRAMEWORK_LOCATION(L"CDTMParameterDocumentImpl::LoadTemplateFromFile"), [&] { Load(path, true); });
}

void CDTMParameterDocumentImpl::Translate()
{
    Rethrowing(FRAMEWORK_LOCATION(L"CDTMParameterDocumentImpl::Translate"), [&] {
        CTranslator translator;
        translator.TranslateAttributeValues(Document());
    });
}

_bstr_t CDTMParameterDocumentImpl::GetParameters()
{
    return Rethrowing(FRAMEWORK_LOCATION(L"CDTMParameterDocumentImpl::GetParameters"), [&] {
        // The fill comes first so that the text shows the owner's present state; GetXML alone
        // returns the content as last loaded, filled or set.
        FillTemplate();
        return GetXML();
    });
}

void CDTMParameterDocumentImpl::FillTemplate()
{
    // Without an owner the document stays as it is, and GetParameters still returns its text.
    if (!m_pOwner)
        return;
    const _bstr_t location = FRAMEWORK_LOCATION(L"CDTMParameterDocumentImpl::FillTemplate");
    IDTMStatus* status = m_pOwner->GetStatus();
    GetLogger().Log(LOG_LEVEL_LIBRARY_TRACE, status ? status->GetTag() : _bstr_t(L""), location, L"", L"");
    // This first call to Document() also loads a pending template, so the steps below find their
    // FDT and DtmDevice elements.
    if (!Document())
        throw CBaseException(location, FrameworkError::ClassNotInitialized, L"");
    Rethrowing(location, [&] {
        FillTag();
        FillStorageState();
        FillDataSetState();
        FillDeviceType();
        FillChannels();
        // The modifiedInDevice attribute is written from FDT version 1 on; with version 0 or no
        // status the step is skipped.
        if (status && status->GetFdtVersion() >= 1)
            FillModifiedInDevice();
        // The callback runs last: it sees the filled document, and its changes are not overwritten
        // by the steps above.
        if (IDTMBaseCallback* callback = m_pOwner->GetCallback())
            callback->Callback_FillParameterDocument(this);
    });
}

void CDTMParameterDocumentImpl::FillTag()
{
    Rethrowing(FRAMEWORK_LOCATION(L"CDTMParameterDocumentImpl::FillTag"), [&] {
        IDTMBaseCallback* callback = m_pOwner->GetCallback();
        SetTag(callback ? callback->Callback_GetTag() : _bstr_t(L"_tag_not_available"));
    });
}

void CDTMParameterDocumentImpl::FillStorageState()
{
    Rethrowing(FRAMEWORK_LOCATION(L"CDTMParameterDocumentImpl::FillStorageState"), [&] {
        CPersistenceManager* persistence = m_pOwner->GetPersistenceManager();
        // Unsaved changes make the storage state transient. Without a persistence manager it is
        // persistent.
        const bool transient = persistence && persistence->IsDirty();
        CXMLUtilities::SetNodeValue(Document(), L"//FDT/@fdt:storageState", transient ? L"transient" : L"persistent");
    });
}

void CDTMParameterDocumentImpl::FillDataSetState()
{
    IDTMStatus* status = m_pOwner->GetStatus();
    SetDataSetState(status ? status->GetDataSetState() : 0);
}

void CDTMParameterDocumentImpl::FillDeviceType()
{
    Rethrowing(FRAMEWORK_LOCATION(L"CDTMParameterDocumentImpl::FillDeviceType"), [&] {
        RemoveFirst(Document(), L"//fdt:DtmDeviceType");
        CDeviceType* deviceType = m_pOwner->GetDeviceType();
        if (!deviceType)
            throw CBaseException(FRAMEWORK_LOCATION(L"CDTMParameterDocumentImpl::FillDeviceType"),
                                 FrameworkError::ClassNotInitialized, L"");
        // GetNode returns a deep copy. Appending the device type's own element instead would move
        // it out of the document it belongs to.
        CComPtr<IXMLDOMNode> copy = deviceType->GetNode();
        CXMLUtilities::AppendChildAt(Document(), L"//FDT", copy, false, true);
    });
}

void CDTMParameterDocumentImpl::FillModifiedInDevice()
{
    IDTMStatus* status = m_pOwner->GetStatus();
    SetModifiedInDevice(status && status->GetIsModifiedInDevice());
}

CComPtr<IXMLDOMNode> CDTMParameterDocumentImpl::CreateFdtElement(const wchar_t* name)
{
    // The namespace is the one the template binds to the fdt prefix, so new elements belong with
    // those already there.
    CComPtr<IXMLDOMNode> element = documents_detail::CreateElementNS(Document(), name, kFdtNamespace);
    if (!element)
        _com_issue_error(E_FAIL);
    return element;
}

// Rebuilds the channel list under DtmDevice from the channel administration, leaving out channels
// that an internal topology already refers to.
void CDTMParameterDocumentImpl::FillChannels()
{
    Rethrowing(FRAMEWORK_LOCATION(L"CDTMParameterDocumentImpl::FillChannels"), [&] {
        // The old list must go before IsReferenced searches the document, or its entries would
        // make the same channels look already referenced. The query matches a list directly under
        // DtmDevice, so references deeper in a topology stay.
        RemoveFirst(Document(), L"//DtmDevice/fdt:ChannelReferences");
        IChannelAdministration* channels = m_pOwner->GetChannelAdministration();
        if (!channels)
            _com_issue_error(E_POINTER);
        const LONG count = channels->GetChannelCount();
        if (count <= 0)
            return;
        const bool hasTopology = SelectFirst(Document(), L"//InternalTopology") != nullptr;
        CComPtr<IXMLDOMNode> references;
        // Channel indexes start at 1: a count of 3 asks for 1, 2 and 3. A channel that can't be
        // fetched is skipped and the rest still go in.
        for (LONG index = 1; index <= count; ++index) {
            CComPtr<IFdtChannel> channel;
            if (FAILED(channels->GetChannel(index, &channel)) || !channel)
                continue;
            _bstr_t path;
            if (FAILED(channel->GetChannelPath(path.GetAddress())))
                path = L"";
            const _bstr_t id = ChannelId(path);
            // The search covers the entries added by this loop too, so with a topology a second
            // channel with the same id is left out.
            if (hasTopology && IsReferenced(Document(), id))
                continue;
            // Created with the first channel that is kept, so no empty list is written when they
            // are all skipped.
            if (!references) {
                references = CreateFdtElement(L"fdt:ChannelReferences");
                CXMLUtilities::AppendChildAt(Document(), L"//DtmDevice", references, false, true);
            }
            CComPtr<IXMLDOMNode> reference = CreateFdtElement(L"fdt:ChannelReference");
            CXMLUtilities::SetAttributeValue(reference, L"", L"idref", id);
            FillChannelInformation(reference, channel);
            CXMLUtilities::AppendChild(references, reference, false, false);
        }
    });
}

void CDTMParameterDocumentImpl::FillChannelInformation(IXMLDOMNode* reference, IFdtChannel* channel)
{
    CComPtr<IChannelConfiguration> configuration;
    // A channel without this interface, or without a protocols text, keeps a bare reference that
    // carries just its idref.
    if (FAILED(channel->QueryInterface(IID_IChannelConfiguration, reinterpret_cast<void**>(&configuration))) ||
        !configuration)
        return;
    ULONG type = 0;
    // An unreadable type counts as no bits set: ChannelModes is then written without entries.
    if (FAILED(configuration->GetChannelType(&type)))
        type = 0;
    _bstr_t protocols;
    if (FAILED(configuration->GetSupportedProtocolsXML(protocols.GetAddress())) || protocols.length() == 0)
        return;

    CComPtr<IXMLDOMNode> information = CreateFdtElement(L"fdt:ChannelInformation");
    CXMLUtilities::AppendChild(reference, information, false, true);

    CComPtr<IXMLDOMDocument2> protocolDocument =
        GetXMLLoader()->LoadFromString(protocols, true, &g_NullNamespaceManager);
    CComPtr<IXMLDOMNodeList> categories;
    Check(protocolDocument->selectNodes(_bstr_t(L"//fdt:BusCategory").GetBSTR(), &categories));
    LONG categoryCount = 0;
    if (categories)
        categories->get_length(&categoryCount);
    if (categoryCount > 0) {
        CComPtr<IXMLDOMNode> list = CreateFdtElement(L"fdt:BusCategories");
        CXMLUtilities::AppendChild(information, list, false, true);
        for (LONG i = 0; i < categoryCount; ++i) {
            CComPtr<IXMLDOMNode> category;
            categories->get_item(i, &category);
            // New elements are built in this document with the busCategory id alone; names and
            // communication entries of the source are not taken over.
            CComPtr<IXMLDOMNode> copy = CreateFdtElement(L"fdt:BusCategory");
            CXMLUtilities::SetAttributeValue(copy, L"", L"busCategory",
                                             CXMLUtilities::GetAttributeValue(category, L"", L"busCategory", false));
            CXMLUtilities::AppendChild(list, copy, false, false);
        }
    }

    CComPtr<IXMLDOMNode> modes = CreateFdtElement(L"fdt:ChannelModes");
    const struct {
        LONG bit;
        const wchar_t* mode;
    } kModes[] = {{1, L"communication"}, {2, L"moduleSlot"}, {4, L"processValue"}};
    // The type is a bit set, so one channel can have several modes: 5 is 1 + 4 and gives
    // communication and processValue, in table order.
    for (const auto& entry : kModes) {
        if ((type & entry.bit) == 0)
            continue;
        CComPtr<IXMLDOMNode> mode = CreateFdtElement(L"fdt:ChannelMode");
        CXMLUtilities::SetAttributeValue(mode, L"", L"channelMode", entry.mode);
        CXMLUtilities::AppendChild(modes, mode, false, false);
    }
    CXMLUtilities::AppendChild(information, modes, false, false);
}

void CDTMParameterDocumentImpl::SetDataSetState(LONG state)
{
    // Without a document the state is dropped silently. The check also loads a pending template.
    if (Document())
        CXMLUtilities::SetNodeValue(Document(), L"//FDT/@fdt:dataSetState", FdtDataSetStateToText(state));
}

LONG CDTMParameterDocumentImpl::GetDataSetState()
{
    return ParseFdtDataSetState(CXMLUtilities::GetNodeValue(Document(), L"//FDT/@fdt:dataSetState", false));
}

_bstr_t CDTMParameterDocumentImpl::GetTag()
{
    return CXMLUtilities::GetNodeValue(Document(), L"//FDT/DtmDevice/@fdt:tag", false);
}

void CDTMParameterDocumentImpl::SetTag(const _bstr_t& tag)
{
    if (Document())
        CXMLUtilities::SetNodeValue(Document(), L"//FDT/DtmDevice/@fdt:tag", tag);
}

_bstr_t CDTMParameterDocumentImpl::GetXML()
{
    return Document() ? documents_detail::NodeXml(Document()) : _bstr_t(L"");
}

void CDTMParameterDocumentImpl::SetBusInformation(CBusInformation* busInformation)
{
    if (!busInformation)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMNode> node = busInformation->GetClonedNode();
    // Checked before the old element is removed, so a failed call leaves the document unchanged.
    if (!Document())
        _com_issue_error(E_POINTER);
    RemoveFirst(Document(), L"//BusInformation");
    // The named elements must precede the new one, so BusInformation goes behind the channel
    // references.
    CXMLUtilities::InsertChildInOrder(SelectFirst(Document(), L"//DtmDevice"), node, {L"fdt:ChannelReferences"});
}

void CDTMParameterDocumentImpl::GetBusInformation(CBusInformation* busInformation)
{
    if (!busInformation)
        _com_issue_error(E_POINTER);
    busInformation->Parse(GetXML());
}

CComPtr<IXMLDOMDocument2> CDTMParameterDocumentImpl::GetDocument()
{
    // Hands out the live DOM, not a copy: edits by the caller show up here. After another load the
    // caller still holds the old DOM.
    return Document();
}

bool CDTMParameterDocumentImpl::HasExportedVariables()
{
    if (!Document())
        _com_issue_error(E_POINTER);
    // Anchored at the root, so an ExportedVariables element counts only as a direct child of
    // DtmDevice.
    return SelectFirst(Document(), L"/FDT/DtmDevice/ExportedVariables") != nullptr;
}

void CDTMParameterDocumentImpl::SetModifiedInDevice(bool modified)
{
    // The template lacks this attribute, so it is set by name on FDT and not through a query for
    // an existing attribute node.
    CXMLUtilities::SetAttributeValue(Document(), L"//FDT", L"fdt:modifiedInDevice", modified ? L"1" : L"0");
}

bool CDTMParameterDocumentImpl::GetModifiedInDevice()
{
    return CConversions::to_bool(CXMLUtilities::GetNodeValue(Document(), L"//FDT/@fdt:modifiedInDevice", false));
}
