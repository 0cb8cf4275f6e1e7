/*
 * Runs connect, disconnect and data exchange as blocking cycles, in which the loaded answer ends
 * up in one shared extractor that DataExchange reads right after validation. Connect settles the
 * schema version, which shapes the documents the builder writes afterwards, and the later steps
 * ask the provider for the communication reference that the connect brought. The connect
 * parameters are kept so that Reconnect can repeat them. No method here takes the channel
 * ownership by itself: a caller who shares the device has to obtain it before and release it after
 * its exchanges.
 */
#include "dtmframework/HART/HartAccessSynchron.h"

#include "dtmframework/HART/SlaveAddressInfo.h"
#include "dtmframework/communication/CommunicationProviderBase.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/FrameworkUtilities.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"

#include <string>

namespace {
constexpr FrameworkErrorCode kInvalidFunctionArgument = 551;
constexpr FrameworkErrorCode kInvalidCommunicationData = 555;
constexpr FrameworkErrorCode kCommunicationError = 563;
constexpr FrameworkErrorCode kNoResponse = 568;
constexpr FrameworkErrorCode kNoConnection = 578;
} // namespace

CHartAccessSynchron::CHartAccessSynchron() = default;
CHartAccessSynchron::~CHartAccessSynchron() = default;

void CHartAccessSynchron::SetCommunicationProvider(CCommunicationProviderBase* provider)
{
    m_pProvider = provider;
}

void CHartAccessSynchron::SetTimeouts(DWORD connectMs, DWORD exchangeMs, DWORD disconnectMs)
{
    m_connectTimeout = connectMs;
    m_exchangeTimeout = exchangeMs;
    m_disconnectTimeout = disconnectMs;
}

void CHartAccessSynchron::SetConnectParameters(const _bstr_t& tag, BYTE shortAddress, const _bstr_t& systemTag,
                                               const SchemaVersion& version)
{
    m_tag = tag;
    m_shortAddress = shortAddress;
    m_systemTag = systemTag;
    m_schemaVersion = version;
}

// The calling method's name is passed in so that a missing provider is reported at the operation
// that needed it.
CCommunicationProviderBase* CHartAccessSynchron::Provider(const wchar_t* method)
{
    if (!m_pProvider)
        throw CBaseException(FRAMEWORK_LOCATION(method), FrameworkError::ClassNotInitialized, L"");
    return m_pProvider;
}

// Uses m_pProvider unchecked, so callers must have gone through Provider() first.
_bstr_t CHartAccessSynchron::WaitForAnswer(const wchar_t* method, const _bstr_t& invokeId, DWORD milliseconds)
{
    RequestItem item;
    const WaitResult result = m_pProvider->WaitForResponse(invokeId, item, milliseconds);
    // An item can arrive and still be marked as failed. That also gives 568, and the message then
    // holds the number of WaitResultReceived.
    if (result != WaitResultReceived || item.IsFailed())
        throw CBaseException(FRAMEWORK_LOCATION(method), kNoResponse,
                             CConversions::to_string(static_cast<long>(result)));
    return item.GetResponse();
}

SchemaVersion CHartAccessSynchron::GetSupportedSchemaVersion()
{
    SchemaVersion version;
    try {
        // The arguments are mere samples. The document is never sent; it is loaded with validation
        // on, to read the version from its FDT element.
        const _bstr_t sample = m_builder.BuildConnectRequest(L"tag", 1, L"systag");
        CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(sample, true, &g_FdtCommonNamespaceManager);
        if (!document)
            return version;
        const _bstr_t text = CXMLUtilities::GetAttributeValue(document, L"//FDT", L"schemaVersion", true);
        version.Parse(text);
    } catch (...) {
        // The schema is missing or declares no version: nothing is known of it.
        version = SchemaVersion();
    }
    return version;
}

void CHartAccessSynchron::Connect(const _bstr_t& tag, BYTE shortAddress, const _bstr_t& systemTag,
                                  const SchemaVersion& version)
{
    const wchar_t* method = L"CHartAccessSynchron::Connect";
    try {
        // Stored before the checks below, so even a refused connect changes what the next
        // Reconnect uses.
        SetConnectParameters(tag, shortAddress, systemTag, version);
        CCommunicationProviderBase* provider = Provider(method);
        // 63 still passes and 64 is refused, before anything is sent.
        if (shortAddress > CSlaveAddressInfo::kMaxSlaveAddress)
            throw CBaseException(FRAMEWORK_LOCATION(method), kInvalidFunctionArgument,
                                 _bstr_t((L"The slave address " + std::to_wstring(shortAddress) +
                                          L" is no HART polling address (0 to 63).")
                                             .c_str()));
        // Has to come before the new request is sent, or that request would be cleared along with
        // the old ones.
        provider->ClearPendingRequests();
        const SchemaVersion own = GetSupportedSchemaVersion();
        if (own.Compare(m_schemaVersion) < 0)
            m_schemaVersion = own;
        // The builder needs the version before it builds the request, since the version decides
        // whether the system tag is written.
        m_builder.SetSchemaVersion(m_schemaVersion);
        const _bstr_t request = m_builder.BuildConnectRequest(m_tag, m_shortAddress, m_systemTag);
        const _bstr_t invokeId = m_idGenerator.CreateGuidText();
        provider->ConnectRequest(invokeId, kHartProtocolId, request);
        ValidateResponseXML(WaitForAnswer(method, invokeId, m_connectTimeout));
        // An answer without a communication error is not enough: the provider must also hold a
        // reference and be in the connected state, because the later requests are built with that
        // reference.
        if (provider->GetCommunicationReference().length() == 0 || provider->GetConnectionState() != Connected)
            throw CBaseException(FRAMEWORK_LOCATION(method), kNoConnection, L"");
        const SchemaVersion parent = provider->GetParentFdtVersion();
        // The connect request is already out, so this second lowering affects only the documents
        // built from now on.
        if (parent.Compare(m_schemaVersion) < 0) {
            m_schemaVersion = parent;
            m_builder.SetSchemaVersion(m_schemaVersion);
        }
    } catch (...) {
        throw CaptureCurrentException(FRAMEWORK_LOCATION(method));
    }
}

void CHartAccessSynchron::Reconnect()
{
    // This is the version already lowered by the last connect, not the one first asked for.
    // Repeated reconnects can therefore lower it further but never raise it again.
    const SchemaVersion version = m_schemaVersion;
    Connect(m_tag, m_shortAddress, m_systemTag, version);
}

void CHartAccessSynchron::Disconnect()
{
    const wchar_t* method = L"CHartAccessSynchron::Disconnect";
    try {
        CCommunicationProviderBase* provider = Provider(method);
        // The provider and the connect parameters stay set after a disconnect, so Reconnect can
        // follow directly.
        const _bstr_t request = m_builder.BuildDisconnectRequest(provider->GetCommunicationReference());
        const _bstr_t invokeId = m_idGenerator.CreateGuidText();
        provider->DisconnectRequest(invokeId, request);
        ValidateResponseXML(WaitForAnswer(method, invokeId, m_disconnectTimeout));
    } catch (...) {
        throw CaptureCurrentException(FRAMEWORK_LOCATION(method));
    }
}

bool CHartAccessSynchron::ObtainOwnership(DWORD timeoutMs)
{
    // No catch here, unlike in Connect: an exception from the provider reaches the caller as it
    // was thrown.
    return Provider(L"CHartAccessSynchron::ObtainOwnership")->ObtainOwnership(timeoutMs);
}

void CHartAccessSynchron::ReleaseOwnership()
{
    Provider(L"CHartAccessSynchron::ReleaseOwnership")->ReleaseOwnership();
}

bool CHartAccessSynchron::IsConnected()
{
    return Provider(L"CHartAccessSynchron::IsConnected")->IsOnline();
}

_bstr_t CHartAccessSynchron::DataExchange(BYTE command, CDataExchangeStatus& status, const _bstr_t& request)
{
    const wchar_t* method = L"CHartAccessSynchron::DataExchange";
    try {
        CCommunicationProviderBase* provider = Provider(method);
        const _bstr_t document =
            m_builder.BuildDataExchangeRequest(command, provider->GetCommunicationReference(), request);
        const _bstr_t invokeId = m_idGenerator.CreateGuidText();
        provider->TransactionRequest(invokeId, document, false);
        ValidateResponseXML(WaitForAnswer(method, invokeId, m_exchangeTimeout));
        // Checked before the status is read, so an answer to another command leaves the caller's
        // status untouched. If command 3 was sent and the answer carries commandNumber 48, the
        // exchange ends with 555.
        if (m_extractor.GetCommandNumber() != command)
            throw CBaseException(FRAMEWORK_LOCATION(method), kInvalidCommunicationData,
                                 L"Mismatch of request and response command number.");
        m_extractor.GetStatus(status);
        return m_extractor.GetByteArray();
    } catch (...) {
        throw CaptureCurrentException(FRAMEWORK_LOCATION(method));
    }
}

void CHartAccessSynchron::Abort(bool asAbort)
{
    try {
        CCommunicationProviderBase* provider = Provider(L"CHartAccessSynchron::Abort");
        // Does not wait for an answer, so no timeout applies.
        provider->Abort(m_builder.BuildAbortRequest(provider->GetCommunicationReference()), asAbort);
    }
    // The macro supplies the handler of the try block above, which also covers a missing provider.
    FRAMEWORK_CATCH_LOG(L"CHartAccessSynchron::Abort")
}

void CHartAccessSynchron::ValidateResponseXML(const _bstr_t& response)
{
    const wchar_t* method = L"CHartAccessSynchron::ValidateResponseXML";
    try {
        bool communicationError = false;
        try {
            // Comes before the load, so that a communication error is raised as 563 with the
            // answer text and the extractor keeps its earlier document.
            communicationError = ContainsCommunicationError(response);
        } catch (...) {
            communicationError = false; // not well-formed: the extractor reports it
        }
        if (communicationError)
            throw CBaseException(FRAMEWORK_LOCATION(method), kCommunicationError, response);
        // The one place where the extractor gets a new answer. Text that could not be examined
        // above fails here with the loader's error.
        m_extractor.LoadXML(response);
    } catch (...) {
        throw CaptureCurrentException(FRAMEWORK_LOCATION(method));
    }
}
