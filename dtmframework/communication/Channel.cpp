/*
 * Implements the channel object of a DTM, which answers its parameter and protocol documents
 * through COM interfaces. The values live in the owner's repository under keys made from the
 * channel id; the parameter document is filled from there when it is read and its values go there
 * when one is set. Documents are parsed late: until one is needed the channel holds just a text,
 * and texts already seen come from documents shared in the process. Initialize comes first, then
 * SetChannelId, without which the parameter calls answer an error. Many interface methods log a
 * failure and still return S_OK.
 */
#include "dtmframework/communication/Channel.h"

#include "dtmframework/base/DTMStateMachine.h"
#include "dtmframework/communication/ChannelDocuments.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/FdtEnumerationTexts.h"
#include "dtmframework/foundation/FrameworkUtilities.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/StringUtilities.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"

#include <new>
#include <string>
#include <vector>

// When false, QueryInterface refuses IFdtChannelSubTopology2 and IFdtChannelScan even to a gateway
// channel.
bool g_bFdt121ChannelInterfaces = true;

namespace {

constexpr FrameworkErrorCode kInvalidXml = 526;
constexpr FrameworkErrorCode kProtocolNotSupported = 557;
constexpr FrameworkErrorCode kInvalidTag = 559;
constexpr FrameworkErrorCode kDataSetNotLocked = 561;
constexpr FrameworkErrorCode kChannelParametersNotAccepted = 569;
constexpr FrameworkErrorCode kChannelProtected = 577;

constexpr const wchar_t* kDataTypesNamespace = L"x-schema:FDTDataTypesSchema.xml";
// Starts with an empty BusCategories element, the place where AddProtocol appends its entries.
constexpr const wchar_t* kProtocolsTemplate =
    L"<?xml version='1.0'?><FDT xmlns='x-schema:DTMProtocolsSchema.xml' "
    L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:BusCategories></fdt:BusCategories></FDT>";

using dom_calls::Check;

bool Empty(const _bstr_t& text)
{
    return text.length() == 0;
}

// Parses with the common FDT namespace manager, which the fdt: queries in this file rely on, and
// turns a null document into an exception so that callers need no test of their own.
CComPtr<IXMLDOMDocument2> Load(const _bstr_t& text, bool validate)
{
    CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(text, validate, &g_FdtCommonNamespaceManager);
    if (!document)
        _com_issue_error(E_POINTER);
    return document;
}

// The protocols documents of channels with one protocol, by the protocol.
CChannelDocuments& ProtocolDocuments()
{
    static CChannelDocuments documents;
    return documents;
}

_bstr_t ProtocolKey(const _bstr_t& id, const _bstr_t& name)
{
    // The length in front keeps different pairs apart: id "ab" with name "c" gives "2:abc", while
    // "a" with "bc" gives "1:abc".
    return _bstr_t(std::to_wstring(id.length()) + L":" + id.wstr() + name.wstr());
}

// The queries of the channel's values in its parameter document, shared by every channel.
enum class ChannelValue { Id, Tag, Protected, FrameApplicationTag };

// The enumerator is the index into the array, so both must keep the same order. The first three
// queries look at the direct children of FDT, such as FDTBasicChannel; the frame application tag
// is found at any depth.
const _bstr_t& ValueXPath(ChannelValue value)
{
    static const _bstr_t texts[] = {_bstr_t(L"/FDT/*/@fdt:id"), _bstr_t(L"/FDT/*/@fdt:tag"),
                                    _bstr_t(L"/FDT/*/@protectedByChannelAssignment"),
                                    _bstr_t(L"//@frameApplicationTag")};
    return texts[static_cast<int>(value)];
}

// The document of a new channel, as text shared by every channel.
const _bstr_t& BasicParameterText()
{
    static const _bstr_t text(CChannel::CreateBasicParameterDocument());
    return text;
}

// An unvalidated document of its own, copied from the one parsed before from the same text.
CComPtr<IXMLDOMDocument2> LoadCopy(const _bstr_t& text)
{
    CComPtr<IXMLDOMDocument2> document = CChannelDocuments::Shared().Find(text);
    if (document)
        return document;
    // First use of this text in the process: it is parsed here and kept, so that later channels
    // find it above.
    document = Load(text, false);
    CChannelDocuments::Shared().Keep(text, document);
    return document;
}

_bstr_t XmlOf(IXMLDOMNode* node)
{
    BSTR xml = nullptr;
    Check(node->get_xml(&xml));
    // The false argument attaches the BSTR instead of copying it, so it is freed with the returned
    // object.
    return _bstr_t(xml, false);
}

// A BSTR for an out-pointer; null for an empty text.
BSTR Detach(const _bstr_t& text)
{
    // The new BSTR belongs to whoever receives the out-pointer.
    return Empty(text) ? nullptr : SysAllocString(text.wstr().c_str());
}

_bstr_t Text(BSTR text)
{
    return _bstr_t(platform::ToWString(text).c_str());
}

[[noreturn]] void Raise(const wchar_t* method, FrameworkErrorCode code, const _bstr_t& message)
{
    throw CBaseException(FRAMEWORK_LOCATION(method), code, message);
}

CComPtr<IXMLDOMElement> CreateElement(IXMLDOMDocument2* document, const wchar_t* name)
{
    VARIANT type;
    VariantInit(&type);
    type.vt = VT_I4;
    type.lVal = NODE_ELEMENT;
    CComPtr<IXMLDOMNode> node;
    // The node is created together with its namespace, because the fdt: prefix in a name alone
    // does not bind an element to the data types schema.
    Check(document->createNode(type, _bstr_t(name).GetBSTR(), _bstr_t(kDataTypesNamespace).GetBSTR(), &node));
    CComPtr<IXMLDOMElement> element;
    Check(node->QueryInterface(__uuidof(IXMLDOMElement), reinterpret_cast<void**>(&element)));
    return element;
}

using dom_calls::SetAttribute;

} // namespace

HRESULT CreateChannel(ULONG channelType, IChannelOwner* owner, IChannelCommunicationHandler* communicationHandler,
                      IChannelHandler* channelHandler, void* handlerContext, IFdtChannel** channel)
{
    if (!channel)
        return E_POINTER;
    *channel = nullptr;
    try {
        CChannel* object = new CChannel();
        // Holds the object while QueryInterface runs. The Release below drops this reference:
        // after success the caller's remains, after a refusal the object deletes itself.
        object->AddRef();
        object->Initialize(channelType, owner, communicationHandler, channelHandler, handlerContext);
        const HRESULT hr = object->QueryInterface(IID_IFdtChannel, reinterpret_cast<void**>(channel));
        object->Release();
        return hr;
    } catch (const std::bad_alloc&) {
        // Exceptions must not leave a function that answers with an HRESULT, so each ends here as
        // a code; running out of memory is told apart and not logged.
        return E_OUTOFMEMORY;
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(L"CreateChannel"));
        return E_FAIL;
    }
}

// The basic document is copied when the channel first needs its document.
CChannel::CChannel() : m_bstrPendingParameterText(BasicParameterText()) {}

CChannel::~CChannel() = default;

void CChannel::Initialize(ULONG channelType, IChannelOwner* owner, IChannelCommunicationHandler* communicationHandler,
                          IChannelHandler* channelHandler, void* handlerContext)
{
    // Has to be set before the first QueryInterface, which decides by this type which interfaces
    // the channel offers.
    m_nChannelType = channelType;
    m_pOwner = owner;
    m_pCommunicationHandler = communicationHandler;
    m_pChannelHandler = channelHandler;
    m_pHandlerContext = handlerContext;
}

_bstr_t CChannel::CreateBasicParameterDocument()
{
    return L"<?xml version='1.0'?><FDT xmlns='x-schema:FDTBasicChannelParameterSchema.xml' "
           L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>\t<FDTChannelType>\t\t<fdt:VersionInformation name='' "
           L"/>\t</FDTChannelType>\t<FDTBasicChannel fdt:tag='CHANNEL_TAG' fdt:id='CHANNEL_ID'/></FDT>";
}

_bstr_t CChannel::FailSafeDataDocument()
{
    return L"<?xml version='1.0'?><FDT xmlns='x-schema:FDTFailSafeDataSchema.xml' "
           L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'/>";
}

// --- IUnknown ---------------------------------------------------------------------------------------

HRESULT CChannel::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // A gateway counts as a communication channel too: with just the gateway bit set, both the
    // topology and the communication interfaces are answered.
    const bool gateway = (m_nChannelType & ChannelTypeGateway) != 0;
    const bool communication = gateway || (m_nChannelType & ChannelTypeCommunication) != 0;
    // COM compares objects by their IUnknown pointer, so out of the several interface bases the
    // same one must be returned for it each time.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IChannelConfiguration))
        *object = static_cast<IChannelConfiguration*>(this);
    else if (IsEqualIID(iid, IID_IFdtChannel))
        *object = static_cast<IFdtChannel*>(this);
    else if (IsEqualIID(iid, IID_IFdtCommunication) && communication)
        *object = static_cast<IFdtCommunication*>(this);
    else if (IsEqualIID(iid, IID_IFdtChannelSubTopology) && gateway)
        *object = static_cast<IFdtChannelSubTopology*>(this);
    else if (IsEqualIID(iid, IID_IFdtChannelSubTopology2) && gateway && g_bFdt121ChannelInterfaces)
        *object = static_cast<IFdtChannelSubTopology2*>(this);
    else if (IsEqualIID(iid, IID_IFdtChannelScan) && gateway && g_bFdt121ChannelInterfaces)
        *object = static_cast<IFdtChannelScan*>(this);
    else if (IsEqualIID(iid, IID_IFdtFunctionBlockData) && communication)
        *object = static_cast<IFdtFunctionBlockData*>(this);
    if (!*object)
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG CChannel::AddRef()
{
    return ++m_references;
}

ULONG CChannel::Release()
{
    // The count is kept in a local because the member no longer exists after the delete.
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

// --- helpers ----------------------------------------------------------------------------------------

void CChannel::LogFailure(const wchar_t* method)
{
    // Called from catch blocks, since it reports the exception being handled. The tag is left
    // empty when there is no owner yet.
    LogCurrentException(FRAMEWORK_LOCATION(method), m_pOwner ? m_pOwner->GetTag() : _bstr_t(L""));
}

_bstr_t CChannel::MakePropertyKey(const wchar_t* property) const
{
    // "ChannelProperty::<id>::<property>"
    std::wstring key = L"ChannelProperty::";
    // Id "AI1" and property "tag" give "ChannelProperty::AI1::tag". The id is part of the key, so
    // values stored before the id is set would lie under another key than those read afterwards.
    key.append(m_bstrChannelId.c_str(), m_bstrChannelId.length());
    key += L"::";
    key += property;
    return _bstr_t(key);
}

_bstr_t CChannel::GetProperty(const wchar_t* property)
{
    // A value that is not text is converted in place; a conversion that fails raises instead of
    // returning an empty text.
    CComVariant value = m_pOwner->GetRepository()->GetItem(MakePropertyKey(property));
    if (value.vt != VT_BSTR)
        Check(VariantChangeType(&value, &value, 0, VT_BSTR));
    return Text(value.bstrVal);
}

void CChannel::SetProperty(const wchar_t* property, const _bstr_t& value)
{
    m_pOwner->GetRepository()->SetItem(MakePropertyKey(property), _variant_t(value));
}

_bstr_t CChannel::ReadId(IXMLDOMNode* node)
{
    return CXMLUtilities::GetNodeValue(node, ValueXPath(ChannelValue::Id), false);
}
_bstr_t CChannel::ReadTag(IXMLDOMNode* node)
{
    return CXMLUtilities::GetNodeValue(node, ValueXPath(ChannelValue::Tag), false);
}
_bstr_t CChannel::ReadProtectedByChannelAssignment(IXMLDOMNode* node)
{
    return CXMLUtilities::GetNodeValue(node, ValueXPath(ChannelValue::Protected), false);
}
_bstr_t CChannel::ReadFrameApplicationTag(IXMLDOMNode* node)
{
    return CXMLUtilities::GetNodeValue(node, ValueXPath(ChannelValue::FrameApplicationTag), false);
}
void CChannel::WriteId(IXMLDOMNode* node, const _bstr_t& text)
{
    CXMLUtilities::SetNodeValue(node, ValueXPath(ChannelValue::Id), text);
}
void CChannel::WriteTag(IXMLDOMNode* node, const _bstr_t& text)
{
    CXMLUtilities::SetNodeValue(node, ValueXPath(ChannelValue::Tag), text);
}
void CChannel::WriteProtectedByChannelAssignment(IXMLDOMNode* node, const _bstr_t& text)
{
    CXMLUtilities::SetNodeValue(node, ValueXPath(ChannelValue::Protected), text);
}
void CChannel::WriteFrameApplicationTag(IXMLDOMNode* node, const _bstr_t& text)
{
    CXMLUtilities::SetNodeValue(node, ValueXPath(ChannelValue::FrameApplicationTag), text);
}

// Without all, the protection flag and the frame application tag stay empty;
// StoreValuesInRepository looks at these two for process channels alone.
CChannel::DocumentValues CChannel::ReadDocumentValues(IXMLDOMNode* node, bool all)
{
    DocumentValues values;
    values.tag = ReadTag(node);
    if (all) {
        values.protectedByChannelAssignment = ReadProtectedByChannelAssignment(node);
        values.frameApplicationTag = ReadFrameApplicationTag(node);
    }
    return values;
}

void CChannel::StoreDocumentInRepository(IXMLDOMNode* node)
{
    // A channel with neither a document nor a pending text has nothing to store, and the
    // repository is left as it is.
    if (!m_pParameterDocument && Empty(m_bstrPendingParameterText))
        return;
    StoreValuesInRepository(ReadDocumentValues(node, IsProcessChannel()));
}

void CChannel::StoreValuesInRepository(const DocumentValues& values)
{
    if (!m_pParameterDocument && Empty(m_bstrPendingParameterText))
        return;
    // Every value is checked first, so that a refused document writes nothing.
    _bstr_t isProtected;
    if (IsProcessChannel()) {
        const _bstr_t& flag = values.protectedByChannelAssignment;
        // Brings the flag to one spelling and takes an absent one as "0". A text that cannot be
        // converted raises here, before the first SetProperty.
        isProtected = Empty(flag) ? _bstr_t(L"0") : CConversions::to_string(CConversions::to_bool(flag));
    }
    SetProperty(L"tag", values.tag);
    if (IsProcessChannel()) {
        SetProperty(L"protectedByChannelAssignment", isProtected);
        // An empty frame application tag is not written, so a value stored earlier survives a
        // document without one.
        if (!Empty(values.frameApplicationTag))
            SetProperty(L"frameApplicationTag", values.frameApplicationTag);
    }
}

void CChannel::FillDocumentFromRepository(IXMLDOMNode* node, bool tagOnly)
{
    // Stands outside the try below: a tag that cannot be read ends the filling, whereas the two
    // optional properties are skipped.
    WriteTag(node, GetProperty(L"tag"));
    if (tagOnly || !IsProcessChannel())
        return;
    for (const wchar_t* property : {L"protectedByChannelAssignment", L"frameApplicationTag"}) {
        _bstr_t value;
        try {
            value = GetProperty(property);
        } catch (const std::runtime_error&) {
            continue; // not stored: the document keeps what it has
        }
        // Tells the two names of the loop apart by their first letter, 'p' or 'f'; a third
        // property would need a test of its own.
        if (property[0] == L'p')
            WriteProtectedByChannelAssignment(node, value);
        else
            WriteFrameApplicationTag(node, value);
    }
}

void CChannel::RefreshParameterDocument()
{
    IXMLDOMDocument2* document = ParameterDocument();
    // The id is written again each time, because SetParameterXML can have taken over a document
    // that carries a different one.
    WriteId(document, m_bstrChannelId);
    FillDocumentFromRepository(document, false);
}

// Loads a parameter text and refuses it by throwing when it does not parse or its tag contains a
// slash. With validate false the document is also kept for the process together with its values;
// values, when given, receives them.
CComPtr<IXMLDOMDocument2> CChannel::ValidateChannelParameters(const _bstr_t& text, bool validate,
                                                              DocumentValues* values)
{
    CComPtr<IXMLDOMDocument2> document;
    try {
        // A framework exception from the loader is turned into kInvalidXml with the offending text
        // as message; other exceptions pass through.
        document = GetXMLLoader()->LoadFromString(text, validate, &g_FdtCommonNamespaceManager);
    } catch (const CBaseException&) {
        document = nullptr;
    }
    if (!document)
        Raise(L"CChannel::ValidateChannelParameters", kInvalidXml, text);
    const _bstr_t tag = ReadTag(document);
    // A tag such as "A/B" is refused here, before anything is kept or stored.
    if (CStringUtilities::Contains(tag, L"/"))
        Raise(L"CChannel::ValidateChannelParameters", kInvalidTag, tag);
    if (!validate) {
        try {
            // All three values are read whatever the type of this channel, because a process
            // channel may later find the same text among the kept ones.
            const DocumentValues all = ReadDocumentValues(document, true);
            // The order tag, protection flag, frame application tag is the one SetParameterXML
            // reads back by index.
            CChannelDocuments::Shared().Keep(text, document,
                                             {all.tag, all.protectedByChannelAssignment, all.frameApplicationTag});
            if (values)
                *values = all;
            // Leaves with values already filled; the reading further down serves the validated
            // texts and those that could not be kept.
            return document;
        } catch (...) {
            // Not kept: the values are read again below, as far as this channel needs them.
        }
    }
    if (values)
        *values = ReadDocumentValues(document, IsProcessChannel());
    return document;
}

IXMLDOMDocument2* CChannel::ParameterDocument()
{
    if (!m_pParameterDocument) {
        // The pending text is cleared after the document has loaded, so a failed load leaves it in
        // place for the next call. From then on the channel works on its own document. The
        // returned pointer is borrowed from the member.
        m_pParameterDocument = LoadCopy(m_bstrPendingParameterText);
        m_bstrPendingParameterText = _bstr_t();
    }
    return m_pParameterDocument;
}

bool CChannel::IsProtected()
{
    VARIANT_BOOL isProtected = VARIANT_FALSE;
    // Turns the out-parameter into a plain answer: a failed call counts as not protected.
    return SUCCEEDED(IsChannelProtected(&isProtected)) && isProtected == VARIANT_TRUE;
}

bool CChannel::IsProtocolSupported(const _bstr_t& protocolId)
{
    BSTR protocols = nullptr;
    // A channel without a protocol gets an error from GetSupportedProtocolsXML, which means here
    // that the protocol is not supported.
    if (FAILED(GetSupportedProtocolsXML(&protocols)))
        return false;
    const _bstr_t text(protocols, false);
    CComPtr<IXMLDOMDocument2> document = Load(text, true);
    CComPtr<IXMLDOMNodeList> categories;
    // Collects the busCategory attributes that AddProtocol has written, one for each protocol.
    Check(document->selectNodes(_bstr_t(L"//@busCategory").GetBSTR(), &categories));
    LONG count = 0;
    Check(categories->get_length(&count));
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> category;
        Check(categories->get_item(i, &category));
        BSTR value = nullptr;
        Check(category->get_text(&value));
        if (CStringUtilities::Equals(_bstr_t(value, false), protocolId, true))
            return true;
    }
    return false;
}

// --- IChannelConfiguration ------------------------------------------------------------------------------

HRESULT CChannel::SetParameterXML(BSTR parameters)
{
    // The repository keys contain the id, so without one the values would have no proper place.
    if (Empty(m_bstrChannelId))
        return FrameworkErrorToHResult(FrameworkError::ClassNotInitialized);
    if (IsProtected())
        return FrameworkErrorToHResult(kChannelProtected);
    try {
        _bstr_t text = Text(parameters);
        // A text that loaded and passed the checks before passes them again: the channel takes
        // its copy of the document only when it first needs it, and until then refers to the
        // process's kept copy of the text (the channels of every instance of a DTM share it).
        std::vector<_bstr_t> kept;
        _bstr_t keptText;
        DocumentValues values;
        CComPtr<IXMLDOMDocument2> document;
        // A hit skips parsing and the tag check, since a text is kept only after passing both. The
        // three kept values replace those read from a document.
        if (CChannelDocuments::Shared().FindValues(text, kept, &keptText) && kept.size() == 3) {
            values = {kept[0], kept[1], kept[2]};
            text = keptText;
        } else
            document = ValidateChannelParameters(text, false, &values);
        // Comes before the members change: if storing fails, the channel keeps its former document
        // or pending text.
        StoreValuesInRepository(values);
        // Either the document or the pending text is set, never both: a newly parsed text brings
        // its document, a known one leaves this null and is parsed when ParameterDocument is
        // called.
        m_pParameterDocument = document;
        m_bstrPendingParameterText = document ? _bstr_t() : text;
        return S_OK;
    } catch (...) {
        LogFailure(L"CChannel::SetParameterXML");
    }
    // Whatever was thrown above, the caller sees the invalid XML code; the cause is in the log.
    return FrameworkErrorToHResult(kInvalidXml);
}

HRESULT CChannel::GetParameterXML(BSTR* parameters)
{
    if (!parameters)
        return E_POINTER;
    *parameters = nullptr;
    if (Empty(m_bstrChannelId))
        return FrameworkErrorToHResult(FrameworkError::ClassNotInitialized);
    try {
        // Takes the repository's values into the document first, so that a tag changed by
        // SetChannelTag shows up in the answer.
        RefreshParameterDocument();
        *parameters = Detach(XmlOf(ParameterDocument()));
    } catch (...) {
        LogFailure(L"CChannel::GetParameterXML");
    }
    // Also reached after a failure, which the caller recognises by the null text.
    return S_OK;
}

HRESULT CChannel::IsChannelProtected(VARIANT_BOOL* isProtected)
{
    if (!isProtected)
        return E_POINTER;
    *isProtected = VARIANT_FALSE;
    // Just process channels store this flag; for the others the answer is FALSE without asking the
    // repository.
    if (!IsProcessChannel())
        return S_OK;
    try {
        if (CConversions::to_bool(GetProperty(L"protectedByChannelAssignment")))
            *isProtected = VARIANT_TRUE;
    } catch (...) {
        LogFailure(L"CChannel::IsChannelProtected");
    }
    return S_OK;
}

HRESULT CChannel::GetChannelType(ULONG* channelType)
{
    if (!channelType)
        return E_POINTER;
    *channelType = m_nChannelType;
    return S_OK;
}

HRESULT CChannel::GetChannelId(BSTR* channelId)
{
    if (!channelId)
        return E_POINTER;
    *channelId = Detach(m_bstrChannelId);
    return S_OK;
}

HRESULT CChannel::SetChannelId(BSTR channelId)
{
    try {
        const _bstr_t id = Text(channelId);
        // The same id again changes nothing and gives no warning. An empty id on a new channel
        // ends here as well.
        if (id.wstr() == m_bstrChannelId.wstr())
            return S_OK;
        // The id can be set once, because the values are stored under keys made from it. A second,
        // different id is logged and ignored, and the call still returns S_OK.
        if (!Empty(m_bstrChannelId)) {
            GetLogger().Log(LOG_LEVEL_WARNING, m_pOwner ? m_pOwner->GetTag() : _bstr_t(L""),
                            FRAMEWORK_LOCATION(L"CChannel::SetChannelId"), L"Channel ID ignored. Already set!", id);
            return S_OK;
        }
        IXMLDOMDocument2* document = ParameterDocument();
        WriteId(document, id);
        // Read back from the document, so that member and document agree. It must be set before
        // the next line, which builds the repository keys from it.
        m_bstrChannelId = ReadId(document);
        StoreDocumentInRepository(document);
    } catch (...) {
        LogFailure(L"CChannel::SetChannelId");
    }
    return S_OK;
}

HRESULT CChannel::GetChannelTag(BSTR* tag)
{
    if (!tag)
        return E_POINTER;
    *tag = nullptr;
    try {
        *tag = Detach(GetProperty(L"tag"));
    } catch (...) {
        LogFailure(L"CChannel::GetChannelTag");
    }
    return S_OK;
}

HRESULT CChannel::SetChannelTag(BSTR tag)
{
    try {
        // Changes the repository alone; the document gets the new tag when GetParameterXML
        // refreshes it.
        SetProperty(L"tag", Text(tag));
    } catch (...) {
        LogFailure(L"CChannel::SetChannelTag");
    }
    return S_OK;
}

HRESULT CChannel::GetSupportedProtocolsXML(BSTR* protocols)
{
    if (!protocols)
        return E_POINTER;
    *protocols = nullptr;
    try {
        CComPtr<IXMLDOMNode> category;
        IXMLDOMDocument2* document = ProtocolsDocument();
        Check(document->selectSingleNode(_bstr_t(L"//fdt:BusCategory").GetBSTR(), &category));
        // The template without an added protocol has no BusCategory element, and such a channel
        // answers not initialised instead of an empty list.
        if (!category)
            return FrameworkErrorToHResult(FrameworkError::ClassNotInitialized);
        const _bstr_t text = XmlOf(document);
        try {
            GetXMLLoader()->Validate(L"CChannel::GetSupportedProtocolsXML", text, true);
        } catch (...) {
            LogFailure(L"CChannel::GetSupportedProtocolsXML"); // the text is answered all the same
        }
        *protocols = Detach(text);
    } catch (...) {
        LogFailure(L"CChannel::GetSupportedProtocolsXML");
    }
    return S_OK;
}

HRESULT CChannel::AddSupportedProtocol(BSTR protocolId, BSTR protocolName)
{
    try {
        const _bstr_t id = Text(protocolId);
        const _bstr_t name = Text(protocolName);
        // From the second protocol on the channel needs a document of its own: ProtocolsDocument
        // first builds it with the pending protocol, then the new one is appended behind it.
        if (m_pProtocolsDocument || m_bProtocolPending) {
            AddProtocol(ProtocolsDocument(), id, name);
            return S_OK;
        }
        // The first protocol of a channel: the template with it is made once per process.
        const _bstr_t key = ProtocolKey(id, name);
        std::vector<_bstr_t> kept;
        if (ProtocolDocuments().FindValues(key, kept)) {
            // The kept texts, equal to these, are shared by the channels of every instance.
            const bool same = kept.size() == 2;
            // Only the id and the name are remembered here; the document is made when
            // ProtocolsDocument is next called.
            m_bProtocolPending = true;
            m_bstrPendingProtocolId = same ? kept[0] : id;
            m_bstrPendingProtocolName = same ? kept[1] : name;
            return S_OK;
        }
        m_pProtocolsDocument = LoadCopy(kProtocolsTemplate);
        AddProtocol(m_pProtocolsDocument, id, name);
        // Kept with its id and name, so that the next channel starting with the same protocol
        // takes the short way above.
        ProtocolDocuments().Keep(key, m_pProtocolsDocument, {id, name});
    } catch (...) {
        LogFailure(L"CChannel::AddSupportedProtocol");
    }
    return S_OK;
}

// Appends a BusCategory element with the id and the name as attributes and one
// CommunicationTypeEntry inside. The busCategory attribute is what IsProtocolSupported searches
// for.
void CChannel::AddProtocol(IXMLDOMDocument2* document, const _bstr_t& id, const _bstr_t& name)
{
    CComPtr<IXMLDOMElement> category = CreateElement(document, L"fdt:BusCategory");
    SetAttribute(category, L"busCategory", id);
    SetAttribute(category, L"busCategoryName", name);
    CComPtr<IXMLDOMElement> entry = CreateElement(document, L"fdt:CommunicationTypeEntry");
    SetAttribute(entry, L"communicationType", FdtCommunicationTypeToText(0));
    // The entry goes into the category first, so the document receives the finished element in one
    // step.
    CXMLUtilities::AppendChild(category, entry, false, false);
    CXMLUtilities::AppendChildAt(document, L"//fdt:BusCategories", category, false, false);
}

IXMLDOMDocument2* CChannel::ProtocolsDocument()
{
    if (!m_pProtocolsDocument) {
        // A pending protocol is looked up among the kept documents; if it is not found there, the
        // same document is built again from the template. Without a pending protocol the bare
        // template is the result.
        CComPtr<IXMLDOMDocument2> document =
            m_bProtocolPending
                ? ProtocolDocuments().Find(ProtocolKey(m_bstrPendingProtocolId, m_bstrPendingProtocolName))
                : nullptr;
        if (!document) {
            document = LoadCopy(kProtocolsTemplate);
            if (m_bProtocolPending)
                AddProtocol(document, m_bstrPendingProtocolId, m_bstrPendingProtocolName);
        }
        // The pending mark is cleared after the document is in place, so a failure on the way
        // leaves the protocol to be tried again.
        m_pProtocolsDocument = document;
        m_bProtocolPending = false;
    }
    return m_pProtocolsDocument;
}

// --- IFdtChannel -------------------------------------------------------------------------------------

HRESULT CChannel::GetChannelPath(BSTR* channelPath)
{
    if (!channelPath)
        return E_POINTER;
    *channelPath = nullptr;
    try {
        // If this throws, the path stays null and the call still returns S_OK.
        m_pOwner->VerifyCondition(DtmTriggerFdtChannel);
        *channelPath = Detach(CombineUrlPath(m_pOwner->GetSystemTag(), m_bstrChannelId));
    } catch (...) {
        LogFailure(L"CChannel::GetChannelPath");
    }
    return S_OK;
}

HRESULT CChannel::GetChannelParameters(BSTR /*parameterPath*/, BSTR protocolId, BSTR* parameters)
{
    if (!parameters)
        return E_POINTER;
    *parameters = nullptr;
    // Declared outside the try, so that the end of the method can hand out an empty result as null
    // after a failure.
    _bstr_t result;
    try {
        m_pOwner->VerifyCondition(DtmTriggerFdtChannel);
        const _bstr_t protocol = Text(protocolId);
        // The handler is asked first. "UNSUPPORTED" makes the answer empty, an empty text leaves
        // it to the channel's own document, and any other text is returned as it is.
        if (m_pChannelHandler)
            result = m_pChannelHandler->GetChannelParameters(m_bstrChannelId, protocol);
        if (CStringUtilities::Equals(result, L"UNSUPPORTED", true)) {
            result = L"";
        } else if (Empty(result)) {
            if (IsProtocolSupported(protocol)) {
                BSTR own = nullptr;
                GetParameterXML(&own);
                // Takes over the BSTR; after a failure inside GetParameterXML it is null and the
                // answer is empty.
                result = _bstr_t(own, false);
            } else {
                // For a protocol the channel does not carry the caller still gets a document, the
                // basic one with just this channel's tag and id.
                CComPtr<IXMLDOMDocument2> basic = LoadCopy(CreateBasicParameterDocument());
                FillDocumentFromRepository(basic, true);
                WriteId(basic, m_bstrChannelId);
                GetLogger().Log(LOG_LEVEL_WARNING, m_pOwner->GetTag(),
                                FRAMEWORK_LOCATION(L"CChannel::GetChannelParameters"),
                                L"Protocol is not supported. Did you forget to call AddSupportedProtocol()?", protocol);
                result = XmlOf(basic);
            }
        }
    } catch (...) {
        LogFailure(L"CChannel::GetChannelParameters");
    }
    *parameters = Detach(result);
    return S_OK;
}

HRESULT CChannel::SetChannelParameters(BSTR /*parameterPath*/, BSTR protocolId, BSTR parameters, VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    bool locked = false;
    try {
        m_pOwner->VerifyCondition(DtmTriggerFdtChannel);
        // Remembered in locked, because the unlocking below must happen only when this succeeded,
        // whichever later step throws.
        locked = m_pOwner->LockDataSet();
        if (!locked)
            Raise(L"CChannel::SetChannelParameters", kDataSetNotLocked, L"");
        const _bstr_t text = Text(parameters);
        const _bstr_t protocol = Text(protocolId);
        // Checked against the schema this time, unlike in SetParameterXML, so this text is not
        // kept for the process.
        CComPtr<IXMLDOMDocument2> document = ValidateChannelParameters(text, true);
        // The id must match exactly, so that a document of another channel cannot overwrite this
        // one's values.
        if (ReadId(document).wstr() != m_bstrChannelId.wstr())
            Raise(L"CChannel::SetChannelParameters", kInvalidXml, text);
        // The protocol is checked before the handler sees the document, so that a handler never
        // takes over parameters of a protocol the channel does not carry.
        if (!IsProtocolSupported(protocol))
            Raise(L"CChannel::SetChannelParameters", kProtocolNotSupported, protocol);
        // The handler can still refuse; nothing has been stored at this point, so the repository
        // stays unchanged.
        if (m_pChannelHandler && !m_pChannelHandler->SetChannelParameters(m_bstrChannelId, protocol, text))
            Raise(L"CChannel::SetChannelParameters", kChannelParametersNotAccepted, m_bstrChannelId);
        // Only the values are taken over. The channel's own document stays and is brought up to
        // date by the next GetParameterXML.
        StoreDocumentInRepository(document);
        // Has a try of its own, because the values are already stored: a failed publication is
        // logged and the result still becomes TRUE.
        try {
            m_pOwner->LockPublishUnlockSequence();
        } catch (...) {
            LogFailure(L"CChannel::SetChannelParameters");
        }
        *result = VARIANT_TRUE;
    } catch (...) {
        LogFailure(L"CChannel::SetChannelParameters");
    }
    try {
        // Releases the lock before the error is signalled, on the way of success as on that of
        // failure.
        if (locked)
            m_pOwner->UnlockDataSet();
        // The user sees one general text for each refusal; the particular cause was logged in the
        // catch block above.
        if (*result != VARIANT_TRUE)
            m_pOwner->SignalError(CBaseException(FRAMEWORK_LOCATION(L"CChannel::SetChannelParameters"),
                                                 kChannelParametersNotAccepted, L"")
                                      .GetErrorText());
    } catch (...) {
        LogFailure(L"CChannel::SetChannelParameters");
    }
    return S_OK;
}

// --- IFdtFunctionBlockData ----------------------------------------------------------------------------

HRESULT CChannel::HasFailSafeData(BSTR /*functionBlock*/, VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    // The answer is FALSE in either case; a throw from the check is just logged.
    try {
        m_pOwner->VerifyCondition(DtmTriggerFunctionBlockData);
    } catch (...) {
        LogFailure(L"CChannel::HasFailSafeData");
    }
    return S_OK;
}

HRESULT CChannel::GetFailSafeData(BSTR /*functionBlock*/, BSTR* result)
{
    if (!result)
        return E_POINTER;
    *result = nullptr;
    try {
        // Checked before the document is handed out, so a throw leaves the result null. The
        // document itself is an FDT root without content.
        m_pOwner->VerifyCondition(DtmTriggerFunctionBlockData);
        *result = Detach(FailSafeDataDocument());
    } catch (...) {
        LogFailure(L"CChannel::GetFailSafeData");
    }
    return S_OK;
}
