/*
 * Runs the DTM's requests to the frame and takes in the answers. A request is checked against the
 * DTM state, registered under its invoke id and sent after the request lock is released; the
 * answer comes back through the events proxy, takes its item from the pending table and goes to
 * the response buffer, where WaitForResponse finds it. State changes are recorded under
 * m_stateLock by BeginChange and then passed to the DTM by ApplyChange. Where the locks nest, the
 * order is m_requestLock, m_stateLock, m_pendingLock.
 */
#include "dtmframework/communication/CommunicationProviderEx.h"

#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/base/DTMStateMachine.h"
#include "dtmframework/base/FdtInterfaceAccess.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/FrameworkUtilities.h"
#include "dtmframework/foundation/GIT.h"
#include "dtmframework/foundation/LogSecret.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlBuilder.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/com/Activation.h"

#include <vector>

namespace {

constexpr FrameworkErrorCode kNotSupported = 531;
constexpr FrameworkErrorCode kFailedToCreateComObject = 534;
constexpr FrameworkErrorCode kInvalidCommunicationPointer = 542;
constexpr FrameworkErrorCode kInvalidCommunicationReference = 546;
constexpr FrameworkErrorCode kInvalidFunctionArgument = 551;
constexpr FrameworkErrorCode kRequestDenied = 567;
// Raised when a connect is asked for while a reference is still held; a disconnect or an abort has
// to clear it first.
constexpr FrameworkErrorCode kReferenceHeld = 2402;

// Class and interface id belong together as a pair. Threading model 2 takes the apartment pair and
// 3 the free one, and ReleaseProxyEx must query for the same interface that the creation used.
constexpr CLSID kProxyClassApartment = platform::make_guid("F40E95DA-D29C-4C89-9E07-89F616011585");
constexpr IID kProxyInterfaceApartment = platform::make_guid("A946729B-AEC1-4529-BE46-71A3C2E374E0");
constexpr CLSID kProxyClassFree = platform::make_guid("5F2650D9-9672-4A24-AEED-1021706D4857");
constexpr IID kProxyInterfaceFree = platform::make_guid("5F88F7D8-5FB8-4CAA-9A5F-E149774C4210");

// A connect answer that carries this reference counts as one that carries none.
constexpr const wchar_t* kNoReference = L"00000000-0000-0000-0000-000000000000";
constexpr const wchar_t* kCommunicationErrorNamespace = L"x-schema:DTMCommunicationErrorSchema";

using dom_calls::Check;

[[noreturn]] void Raise(const wchar_t* method, FrameworkErrorCode code, const _bstr_t& message)
{
    throw CBaseException(FRAMEWORK_LOCATION(method), code, message);
}

bool Empty(const _bstr_t& text)
{
    return text.length() == 0;
}

// Gives the sinks a text of their own, since the frame's BSTR is only lent for the call. The text
// passes through c_str, so it ends at the first embedded null character.
_bstr_t Copy(BSTR text)
{
    return _bstr_t(platform::ToWString(text).c_str());
}

// The byte arrays of a communication document hold the device's data, which may be a secret:
// the trace shows the document with each byteArray value masked.
_bstr_t MaskByteArrays(const _bstr_t& document)
{
    std::wstring text = document.wstr();
    const std::wstring name = L"byteArray=";
    std::size_t at = 0;
    while ((at = text.find(name, at)) != std::wstring::npos) {
        const std::size_t open = at + name.size();
        if (open >= text.size() || (text[open] != L'"' && text[open] != L'\''))
            break;
        const std::size_t close = text.find(text[open], open + 1);
        if (close == std::wstring::npos)
            break;
        // The mask may be longer or shorter than the value, so the search goes on from open + 1,
        // which stays valid, and not from close. With <X byteArray='0A1B'/> the name is at 3, open
        // is 13 and close 18, so the 4 characters from 14 are replaced.
        text.replace(open + 1, close - open - 1, kSecretMaskText);
        at = open + 1;
    }
    return _bstr_t(text);
}

// Reads the parent's FDT version; false when the document does not say it properly.
bool ReadParentVersion(const _bstr_t& document, SchemaVersion& version)
{
    CNamespaceManager namespaces;
    // The query below uses the prefix dtmInfo, which therefore has to be bound before the document
    // is loaded.
    namespaces.AddNamespace(L"dtmInfo", L"x-schema:DTMInformationSchema.xml");
    CComPtr<IXMLDOMDocument2> loaded = GetXMLLoader()->LoadFromString(document, false, &namespaces);
    if (!loaded)
        return false;
    const wchar_t* names[] = {L"major", L"minor", L"release", L"build"};
    LONG numbers[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        _bstr_t text = CXMLUtilities::GetAttributeValue(loaded, L"//dtmInfo:FDTVersion", names[i], false);
        if (Empty(text)) {
            if (i < 2)
                return false;
            text = L"0";
        }
        const ULONG number = CConversions::to_ulong(text.wstr().c_str(), 10);
        // The parts are stored as LONG, so 2147483647 is the largest accepted; 2147483648 would
        // turn negative in the cast.
        if (number > 0x7FFFFFFFul)
            return false;
        numbers[i] = static_cast<LONG>(number);
    }
    // Written only once all four parts have passed, so a false result leaves the caller's version
    // as it was.
    version.Set(numbers[0], numbers[1], numbers[2], numbers[3]);
    return true;
}

} // namespace

CCommunicationProviderEx::CCommunicationProviderEx() : m_ownership(false) {}

CCommunicationProviderEx::~CCommunicationProviderEx()
{
    // Covers an object that is destroyed without Uninitialize: the proxy must let go of its sinks
    // before they vanish. The connection is not aborted here; that is done by Uninitialize.
    ReleaseProxyEx();
}

_bstr_t CCommunicationProviderEx::DefaultParentVersionDocument()
{
    return _bstr_t(L"<?xml version='1.0'?>         <FDT xmlns='x-schema:FDTConnectResponseSchema.xml' "
                   L"xmlns:dtmInfo='x-schema:DTMInformationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml' "
                   L"xmlns:appId='x-schema:FDTApplicationIdSchema.xml'>         <ParentVersion>         "
                   L"<dtmInfo:FDTVersion major='0' minor='0' release='0' build='0' />         </ParentVersion>         "
                   L"</FDT>");
}

_bstr_t CCommunicationProviderEx::BuildAbortAllDocument(const _bstr_t& reference)
{
    // Written by the XML layer, so that a reference from the frame cannot change the document.
    CXmlBuilder builder;
    builder.AddElement(L"FDT");
    builder.AddElement(L"Abort");
    builder.SetAttribute(L"communicationReference", _variant_t(reference));
    builder.CloseElement();
    builder.CloseElement();
    return builder.GetXML();
}

_bstr_t CCommunicationProviderEx::Tag()
{
    // Only the pointer is read under the lock; GetTag is the DTM's code and is called after it.
    // Once Uninitialize has cleared the pointer the tag is empty, so late log records can still be
    // written.
    IDTMStatus* status = nullptr;
    {
        CAutoLock lock(m_stateLock);
        status = m_pDTMStatus;
    }
    return status ? status->GetTag() : _bstr_t(L"");
}

void CCommunicationProviderEx::LogRequest(const wchar_t* location, const wchar_t* message, const _bstr_t& document)
{
    GetLogger().Log(LOG_LEVEL_LIBRARY_TRACE, Tag(), _bstr_t(location), _bstr_t(message), MaskByteArrays(document));
}

// --- binding ------------------------------------------------------------------------------------

void CCommunicationProviderEx::Initialize(IDTMStatus* status, IFdtInterfaceAccess* access)
{
    try {
        if (!status)
            Raise(L"CCommunicationProviderEx::Initialize", kInvalidFunctionArgument, L"poDTMStatus == NULL");
        // Without a given access object the status object has to implement IFdtInterfaceAccess
        // itself. If it does not, the cast gives null and the call fails before any member is set.
        IFdtInterfaceAccess* frameAccess = access ? access : dynamic_cast<IFdtInterfaceAccess*>(status);
        if (!frameAccess)
            Raise(L"CCommunicationProviderEx::Initialize", kInvalidFunctionArgument, L"");
        {
            CAutoLock lock(m_stateLock);
            m_pDTMStatus = status;
            m_pFrameAccess = frameAccess;
        }
        // A proxy that cannot be created is logged and not thrown, so initialization still
        // succeeds with a cookie of 0. The failure shows later, when ConnectRequest finds no
        // callback.
        CreateCommunicationEventsProxyEx(2);
        m_responseBuffer.SetEnabled(true);
        CAutoLock lock(m_stateLock);
        // Set last: until then CheckRequest refuses requests and OnAbort drops aborts, so nobody
        // works with a half-bound provider.
        m_initialized = true;
    } catch (...) {
        throw CaptureCurrentException(FRAMEWORK_LOCATION(L"CCommunicationProviderEx::Initialize"));
    }
}

void CCommunicationProviderEx::CreateCommunicationEventsProxyEx(LONG threadingModel)
{
    // An existing proxy stays, and m_threadingModel with it, because ReleaseProxyEx picks the
    // interface id by the model the proxy was created with.
    if (m_proxyCookie != 0)
        return;
    m_threadingModel = threadingModel;
    if (threadingModel == 0 || threadingModel == 1)
        Raise(L"CCommunicationProvider::CreateCommunicationEventsProxyEx", kNotSupported,
              L"Not supported threading model!");
    // Values above 3 create no proxy and raise nothing; the cookie stays 0.
    if (threadingModel > 3)
        return;
    CComPtr<ICommunicationEventsProxy> proxy;
    try {
        const CLSID& classId = threadingModel == 2 ? kProxyClassApartment : kProxyClassFree;
        const IID& interfaceId = threadingModel == 2 ? kProxyInterfaceApartment : kProxyInterfaceFree;
        CComPtr<IUnknown> object;
        const HRESULT created = CoCreateInstance(classId, nullptr, CLSCTX_INPROC | CLSCTX_SERVER, IID_IUnknown,
                                                 reinterpret_cast<void**>(&object));
        if (FAILED(created))
            Raise(L"CCommunicationProviderEx::CreateCommunicationEventsProxy", kFailedToCreateComObject,
                  CConversions::to_string(static_cast<long>(created)));
        Check(object->QueryInterface(interfaceId, reinterpret_cast<void**>(&proxy)));
        Check(proxy->SetEventsSink(this));
        Check(proxy->SetEventsSink2(this));
        CComPtr<IFdtCommunicationEvents> events;
        Check(proxy->QueryInterface(IID_IFdtCommunicationEvents, reinterpret_cast<void**>(&events)));
        // Registered after both sinks are set, so a cookie other than 0 stands for a proxy that
        // can already deliver answers. The global interface table lets threads of other apartments
        // fetch it by that cookie.
        m_proxyCookie = GetGIT().RegisterInterface(events, IID_IFdtCommunicationEvents);
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(L"CCommunicationProviderEx::CreateCommunicationEventsProxy"), Tag());
        if (proxy) // the proxy must not keep sinks of a provider that does not use it
            proxy->ReleaseEventsSinks();
        m_proxyCookie = 0;
    }
}

void CCommunicationProviderEx::ReleaseProxyEx()
{
    if (m_proxyCookie == 0)
        return;
    try {
        if (m_threadingModel == 0 || m_threadingModel == 1)
            Raise(L"CCommunicationProvider::ReleaseProxyEx", kNotSupported, L"Not supported threading model!");
        if (m_threadingModel > 3)
            return;
        const IID& interfaceId = m_threadingModel == 2 ? kProxyInterfaceApartment : kProxyInterfaceFree;
        // Fetched through the table and not from a stored pointer, because the release may run in
        // another apartment than the creation did.
        CComPtr<IUnknown> events = GetGIT().GetInterface<IUnknown>(m_proxyCookie);
        CComPtr<ICommunicationEventsProxy> proxy;
        if (events)
            Check(events->QueryInterface(interfaceId, reinterpret_cast<void**>(&proxy)));
        if (proxy)
            proxy->ReleaseEventsSinks();
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(L"CCommunicationProviderEx::ReleaseProxyEx"), Tag());
    }
    // Also reached when releasing the sinks failed and was logged: the table must not go on
    // holding the proxy, and a cookie left behind would make the next creation return at once.
    GetGIT().RevokeInterface(m_proxyCookie);
    m_proxyCookie = 0;
}

CComPtr<IFdtCommunicationEvents> CCommunicationProviderEx::GetCallback()
{
    if (m_proxyCookie == 0)
        return nullptr;
    // Asked by the interface it was registered with, so that a caller in another apartment gets the
    // proxy of the events object's home and not the bare object.
    return GetGIT().GetInterface<IFdtCommunicationEvents>(m_proxyCookie);
}

void CCommunicationProviderEx::Uninitialize()
{
    {
        CAutoLock lock(m_stateLock);
        if (!m_initialized)
            return;
        // Cleared before anything is taken down. A second call then returns at once, and new
        // requests fail with ClassNotInitialized while the steps below run.
        m_initialized = false;
    }
    // Needs m_pDTMStatus, because BeginChange raises without it; the pointer is therefore cleared
    // only further down.
    AbortAll();
    m_responseBuffer.SetEnabled(false);
    // Comes after AbortAll, which moves failed requests into the response buffer; this empties
    // both the table and the queue.
    ClearPendingRequests();
    {
        CAutoLock lock(m_stateLock);
        m_pDTMStatus = nullptr;
    }
    ReleaseProxyEx();
}

void CCommunicationProviderEx::AbortAll()
{
    try {
        CAutoLock request(m_requestLock);
        _bstr_t reference;
        {
            CAutoLock lock(m_stateLock);
            reference = m_communicationReference;
            // With no reference there is no connection to name to the frame, so nothing is sent
            // and the state stays. Requests still pending in that case are dropped by
            // ClearPendingRequests in Uninitialize.
            if (Empty(reference))
                return;
            FailAllPendingRequests();
        }
        const _bstr_t document = BuildAbortAllDocument(reference);
        CComPtr<IFdtCommunication> frame = FetchFrameCommunication();
        // Released before the call, so that the requests of other threads do not wait for as long
        // as the frame takes.
        request.Unlock();
        if (frame)
            frame->Abort(document.GetBSTR());
        // Done even when there is no frame pointer: the reference is dropped on this side in any
        // case. A failure in this method is logged and not thrown, so Uninitialize gets through
        // its remaining steps.
        SetDisconnected();
    }
    FRAMEWORK_CATCH_LOG_SOURCE(L"", Tag())
}

// --- requests -----------------------------------------------------------------------------------

void CCommunicationProviderEx::CheckRequest(const wchar_t* method, LONG trigger, bool needsReference,
                                            bool needsNoReference, IFdtCommunication* frame)
{
    // The callers that register a request already hold this lock, so it has to allow nested entry
    // by one thread. They hold it over check and registration to make both one step against an
    // incoming abort.
    CAutoLock lock(m_stateLock);
    if (!m_initialized)
        Raise(method, FrameworkError::ClassNotInitialized, L"");
    // The pointer is set whenever m_initialized is: Initialize stores it before raising the flag,
    // and Uninitialize lowers the flag before clearing it.
    m_pDTMStatus->VerifyCondition(static_cast<DtmTrigger>(trigger));
    if (needsReference && Empty(m_communicationReference))
        Raise(method, kInvalidCommunicationReference, L"");
    if (needsNoReference && !Empty(m_communicationReference))
        Raise(method, kReferenceHeld, L"");
    // Tested last, so a state error wins over a lacking frame: a transaction that the DTM state
    // admits but that has neither reference nor frame reports 546, not 542.
    if (!frame)
        Raise(method, kInvalidCommunicationPointer, L"");
}

CComPtr<IFdtCommunication> CCommunicationProviderEx::FetchFrameCommunication()
{
    // Only the pointer is copied under the lock; GetFdtCommunication is foreign code and runs
    // after the state lock of this block is released.
    IFdtInterfaceAccess* access = nullptr;
    {
        CAutoLock lock(m_stateLock);
        access = m_pFrameAccess;
    }
    return access ? access->GetFdtCommunication() : nullptr;
}

void CCommunicationProviderEx::ThrowForAnswer(const wchar_t* method, HRESULT hr, VARIANT_BOOL accepted)
{
    if (FAILED(hr))
        Raise(method, FrameworkError::ComWrapperException, CConversions::to_string(static_cast<long>(hr)));
    // A refusal is a successful call whose flag is not VARIANT_TRUE. As that is -1, a frame that
    // answers S_OK with 1 is also taken as refusing, with 567; a failed HRESULT is reported first,
    // as a COM error.
    if (accepted != VARIANT_TRUE)
        Raise(method, kRequestDenied, L"");
}

void CCommunicationProviderEx::ConnectRequest(const _bstr_t& invokeId, const _bstr_t& protocolId,
                                              const _bstr_t& connectDocument)
{
    const wchar_t* method = L"CCommunicationProviderEx::ConnectRequest";
    CAutoLock request(m_requestLock);
    CComPtr<IFdtCommunication> frame = FetchFrameCommunication();
    CComPtr<IFdtCommunicationEvents> callback = GetCallback();
    Change connecting;
    {
        CAutoLock lock(m_stateLock);
        CheckRequest(method, DtmTriggerCommunicationConnectRequest, false, true, frame);
        // Without the events proxy the frame would have nowhere to send its answer.
        if (!callback)
            Raise(method, kFailedToCreateComObject,
                  L"No communication events proxy: the connect answer cannot arrive.");
        // Recorded before the registration: if BeginChange raises, no item is left in the table.
        // Both happen under one lock, so an abort without a reference finds either nothing or a
        // Connecting state with its request to fail.
        connecting = BeginChange(DtmStateGoingOnline, L"", Connecting, false);
        // Registered before the frame is called, because the answer may arrive through the sink
        // before the frame's ConnectRequest has returned.
        RegisterPendingRequest(RequestKindConnect, invokeId, connectDocument, false);
    }
    try {
        ApplyChange(connecting);
    } catch (...) {
        // ApplyChange has already put the connection state back, so the item is only taken out.
        // CancelPendingRequest would start another state change here.
        FindPendingRequest(invokeId, false);
        throw;
    }
    request.Unlock();

    LogRequest(FRAMEWORK_LOCATION(method), L"Connect Request", connectDocument);
    VARIANT_BOOL accepted = VARIANT_FALSE;
    const HRESULT hr =
        frame->ConnectRequest(callback, invokeId.GetBSTR(), protocolId.GetBSTR(), connectDocument.GetBSTR(), &accepted);
    // Acceptance means only that an answer will follow; the step to Connected is made by
    // ProcessConnectResponseEx.
    if (SUCCEEDED(hr) && accepted == VARIANT_TRUE)
        return;
    // The cancel takes a DTM that is still GoingOnline to Disconnected, and the next call turns
    // that into ConnectionLost with an error document. A failure of this undoing is only logged,
    // so the caller still gets the frame's refusal below.
    try {
        CAutoLock undo(m_requestLock);
        CancelPendingRequest(invokeId);
        SetConnectionLost(L"");
    }
    FRAMEWORK_CATCH_LOG_SOURCE(method, Tag())
    ThrowForAnswer(method, hr, accepted);
}

void CCommunicationProviderEx::DisconnectRequest(const _bstr_t& invokeId, const _bstr_t& disconnectDocument)
{
    const wchar_t* method = L"CCommunicationProviderEx::DisconnectRequest";
    CAutoLock request(m_requestLock);
    CComPtr<IFdtCommunication> frame = FetchFrameCommunication();
    Change disconnecting;
    {
        CAutoLock lock(m_stateLock);
        CheckRequest(method, DtmTriggerCommunicationDisconnectRequest, true, false, frame);
        // The reference is kept while Disconnecting, so that a refusal or an error answer can
        // return to Connected with the same connection.
        disconnecting = BeginChange(DtmStateGoingOffline, L"", Disconnecting, false);
        RegisterPendingRequest(RequestKindDisconnect, invokeId, disconnectDocument, false);
    }
    try {
        ApplyChange(disconnecting);
    } catch (...) {
        // As for a connect, the refused change is already rolled back and only the item has to go.
        FindPendingRequest(invokeId, false);
        throw;
    }
    request.Unlock();

    LogRequest(FRAMEWORK_LOCATION(method), L"Disconnect Request", disconnectDocument);
    VARIANT_BOOL accepted = VARIANT_FALSE;
    const HRESULT hr = frame->DisconnectRequest(invokeId.GetBSTR(), disconnectDocument.GetBSTR(), &accepted);
    if (SUCCEEDED(hr) && accepted == VARIANT_TRUE)
        return;
    try {
        CAutoLock undo(m_requestLock);
        CancelPendingRequest(invokeId);
        // When the cancel has already set Connected, nothing is left to do. An abort that came
        // meanwhile has set ConnectionLost, and the test keeps that from being overwritten with
        // Connected.
        if (GetConnectionState() == Disconnecting)
            SetConnected();
    }
    FRAMEWORK_CATCH_LOG_SOURCE(method, Tag())
    ThrowForAnswer(method, hr, accepted);
}

void CCommunicationProviderEx::TransactionRequest(const _bstr_t& invokeId, const _bstr_t& transactionDocument,
                                                  bool keepPending)
{
    const wchar_t* method = L"CCommunicationProviderEx::TransactionRequest";
    CAutoLock request(m_requestLock);
    // Fetched first: an abort that arrives meanwhile is seen by the checks, and one that arrives
    // after them finds the request registered and fails it.
    CComPtr<IFdtCommunication> frame = FetchFrameCommunication();
    {
        CAutoLock lock(m_stateLock);
        CheckRequest(method, DtmTriggerCommunicationTransactionRequest, true, false, frame);
        // A transaction moves neither the DTM state nor the connection; only the item is added,
        // and with keepPending it outlives its first answer.
        RegisterPendingRequest(RequestKindTransaction, invokeId, transactionDocument, keepPending);
    }
    request.Unlock();

    LogRequest(FRAMEWORK_LOCATION(method), L"Transaction Request", transactionDocument);
    VARIANT_BOOL accepted = VARIANT_FALSE;
    const HRESULT hr = frame->TransactionRequest(invokeId.GetBSTR(), transactionDocument.GetBSTR(), &accepted);
    if (SUCCEEDED(hr) && accepted == VARIANT_TRUE)
        return;
    try {
        // For a transaction the cancel only removes the item, kept or not, and changes no state;
        // the request lock is therefore not taken again as in the other two requests.
        CancelPendingRequest(invokeId);
    }
    FRAMEWORK_CATCH_LOG_SOURCE(method, Tag())
    ThrowForAnswer(method, hr, accepted);
}

// Common path of the three sequence calls, which differ only in trigger and interface member. They
// need an open reference, but have no invoke id, register nothing and leave the state alone.
void CCommunicationProviderEx::Sequence(const wchar_t* method, LONG trigger,
                                        HRESULT (IFdtCommunication::*call)(BSTR, VARIANT_BOOL*),
                                        const _bstr_t& sequenceDocument)
{
    CAutoLock request(m_requestLock);
    CComPtr<IFdtCommunication> frame = FetchFrameCommunication();
    CheckRequest(method, trigger, true, false, frame);
    request.Unlock();
    VARIANT_BOOL accepted = VARIANT_FALSE;
    ThrowForAnswer(method, (frame.p->*call)(sequenceDocument.GetBSTR(), &accepted), accepted);
}

void CCommunicationProviderEx::SequenceBegin(const _bstr_t& sequenceDocument)
{
    Sequence(L"CCommunicationProviderEx::SequenceBegin", DtmTriggerCommunicationSequenceBegin,
             &IFdtCommunication::SequenceBegin, sequenceDocument);
}

void CCommunicationProviderEx::SequenceStart(const _bstr_t& sequenceDocument)
{
    Sequence(L"CCommunicationProviderEx::SequenceStart", DtmTriggerCommunicationSequenceStart,
             &IFdtCommunication::SequenceStart, sequenceDocument);
}

void CCommunicationProviderEx::SequenceEnd(const _bstr_t& sequenceDocument)
{
    Sequence(L"CCommunicationProviderEx::SequenceEnd", DtmTriggerCommunicationSequenceEnd,
             &IFdtCommunication::SequenceEnd, sequenceDocument);
}

_bstr_t CCommunicationProviderEx::GetSupportedProtocols()
{
    const wchar_t* method = L"CCommunicationProviderEx::GetSupportedProtocols";
    IDTMStatus* status = nullptr;
    {
        CAutoLock lock(m_stateLock);
        if (!m_initialized)
            Raise(method, FrameworkError::ClassNotInitialized, L"");
        status = m_pDTMStatus;
    }
    // No reference is demanded, only that the DTM state admits the call, so a caller can ask for
    // the protocols before choosing one to connect with.
    status->VerifyCondition(DtmTriggerCommunicationGetSupportedProtocols);
    CComPtr<IFdtCommunication> frame = FetchFrameCommunication();
    if (!frame)
        Raise(method, kInvalidCommunicationPointer, L"");
    BSTR protocols = nullptr;
    const HRESULT hr = frame->GetSupportedProtocols(&protocols);
    // Takes over the frame's string without copying it, before the result is tested, so that it is
    // freed also when the failure is raised.
    _bstr_t result(protocols, false);
    if (FAILED(hr))
        Raise(method, FrameworkError::ComWrapperException, CConversions::to_string(static_cast<long>(hr)));
    return result;
}

void CCommunicationProviderEx::Abort(const _bstr_t& abortDocument, bool asAbort)
{
    const wchar_t* method = L"CCommunicationProviderEx::Abort";
    CAutoLock request(m_requestLock);
    CComPtr<IFdtCommunication> frame = FetchFrameCommunication();
    {
        CAutoLock lock(m_stateLock);
        if (!m_initialized)
            Raise(method, FrameworkError::ClassNotInitialized, L"");
        m_pDTMStatus->VerifyCondition(DtmTriggerCommunicationAbort);
        if (!frame)
            Raise(method, kInvalidCommunicationPointer, L"");
        // Waiting threads get their failed items before the frame is called and do not depend on
        // how long that takes. Unlike AbortAll, this method does not ask for a held reference, as
        // the document comes from the caller.
        FailAllPendingRequests();
    }
    request.Unlock();

    LogRequest(FRAMEWORK_LOCATION(method), L"Abort Request", abortDocument);
    frame->Abort(abortDocument.GetBSTR());
    // Both ways drop the reference and lead to DtmStateCommunicationSet. An abort records
    // ConnectionLost and passes an error document as detail, a normal end records Disconnected
    // with an empty detail.
    if (asAbort)
        SetAborted();
    else
        SetDisconnected();
}

// --- state ----------------------------------------------------------------------------------------

bool CCommunicationProviderEx::IsOnline()
{
    CAutoLock lock(m_stateLock);
    // Asks the DTM and not m_connectionState, which runs ahead: BeginChange records Connected
    // before SetState has brought the DTM Online.
    return m_initialized && m_pDTMStatus && m_pDTMStatus->GetState() == DtmStateOnline;
}

_bstr_t CCommunicationProviderEx::GetCommunicationReference()
{
    CAutoLock lock(m_stateLock);
    return m_communicationReference;
}

SchemaVersion CCommunicationProviderEx::GetParentFdtVersion()
{
    CAutoLock lock(m_stateLock);
    return m_parentFdtVersion;
}

ConnectionState CCommunicationProviderEx::GetConnectionState()
{
    CAutoLock lock(m_stateLock);
    return m_connectionState;
}

bool CCommunicationProviderEx::ObtainOwnership(DWORD milliseconds)
{
    // No request checks this ownership; it only orders those users of the connection that take it.
    return m_ownership.Wait(milliseconds);
}

void CCommunicationProviderEx::ReleaseOwnership()
{
    m_ownership.Release();
}

_bstr_t CCommunicationProviderEx::CommunicationErrorDocument(LONG kind)
{
    // Kind 1 is used for aborts, kind 2 for a connection lost without a text of its own.
    return CreateCommunicationErrorXml(kind, Tag(), L"", L"", kCommunicationErrorNamespace);
}

CCommunicationProviderEx::Change CCommunicationProviderEx::BeginChange(DtmState state, const _bstr_t& detail,
                                                                       ConnectionState connection, bool clearReference,
                                                                       const _bstr_t* newReference)
{
    CAutoLock lock(m_stateLock);
    // Raised before any member is touched, so a provider without its DTM records no change.
    if (!m_pDTMStatus)
        Raise(L"CCommunicationProviderEx::ChangeState", FrameworkError::ClassNotInitialized, L"");
    Change change;
    // Numbers the changes in the order they are recorded; ApplyChange tells by it whether a newer
    // one has come since.
    change.generation = ++m_changeGeneration;
    change.status = m_pDTMStatus;
    change.state = state;
    change.detail = detail;
    // What ApplyChange puts back if the DTM refuses the state.
    change.previousConnection = m_connectionState;
    change.previousReference = m_communicationReference;
    change.previousTarget = m_targetState;
    change.previousDetail = m_targetDetail;
    m_connectionState = connection;
    if (clearReference)
        m_communicationReference = L"";
    // Null leaves the reference as the line above left it; a given one wins over the clearing.
    if (newReference)
        m_communicationReference = *newReference;
    m_targetState = state;
    m_targetDetail = detail;
    return change;
}

void CCommunicationProviderEx::ApplyChange(const Change& change)
{
    // Observers of the DTM state run here; they may call the frame, so no lock of ours is held.
    try {
        change.status->SetState(change.state, false, change.detail);
    } catch (...) {
        CAutoLock lock(m_stateLock);
        // Rolled back only while this is still the latest change. If change 5 is refused after 6
        // was recorded, restoring the values from before 5 would wipe out what 6 set.
        if (m_changeGeneration == change.generation) {
            m_connectionState = change.previousConnection;
            m_communicationReference = change.previousReference;
            m_targetState = change.previousTarget;
            m_targetDetail = change.previousDetail;
        }
        throw;
    }
    // Two threads can reach SetState in another order than they recorded their changes. If 5
    // (GoingOnline) lands after 6 (CommunicationSet), the thread of 5 sees generation 6 here and
    // sets CommunicationSet again, so the DTM ends in the state recorded last. The loop leaves
    // once nothing newer exists or the DTM is unbound.
    ULONGLONG applied = change.generation;
    for (;;) {
        IDTMStatus* status = nullptr;
        DtmState state{};
        _bstr_t detail;
        {
            CAutoLock lock(m_stateLock);
            if (m_changeGeneration == applied || !m_pDTMStatus)
                return;
            applied = m_changeGeneration;
            status = m_pDTMStatus;
            state = m_targetState;
            detail = m_targetDetail;
        }
        // A move that the DTM refuses now was made or refused by the change that called for it.
        try {
            status->SetState(state, false, detail);
        }
        FRAMEWORK_CATCH_LOG_SOURCE(L"", Tag())
    }
}

void CCommunicationProviderEx::ChangeState(DtmState state, const _bstr_t& detail, ConnectionState connection,
                                           bool clearReference, const _bstr_t* newReference)
{
    // Records and applies in one go. Callers that must register or fail requests under the same
    // lock as the recording use the two halves themselves.
    ApplyChange(BeginChange(state, detail, connection, clearReference, newReference));
}

void CCommunicationProviderEx::SetConnected(const _bstr_t* reference)
{
    // Without a reference the held one stays, as after a refused disconnect; a connect answer
    // passes the new one.
    ChangeState(DtmStateOnline, L"", Connected, false, reference);
}

void CCommunicationProviderEx::SetDisconnected()
{
    ChangeState(DtmStateCommunicationSet, L"", Disconnected, true);
}

void CCommunicationProviderEx::SetConnectionLost(const _bstr_t& text)
{
    // A refused connect answer is passed on as the detail itself; an empty text is replaced by an
    // error document.
    ChangeState(DtmStateCommunicationSet, Empty(text) ? CommunicationErrorDocument(2) : text, ConnectionLost, true);
}

void CCommunicationProviderEx::SetAborted()
{
    ChangeState(DtmStateCommunicationSet, CommunicationErrorDocument(1), ConnectionLost, true);
}

// --- pending requests -------------------------------------------------------------------------------

void CCommunicationProviderEx::RegisterPendingRequest(RequestKind kind, const _bstr_t& invokeId,
                                                      const _bstr_t& document, bool keep)
{
    CAutoLock lock(m_pendingLock);
    // An invoke id must be unique among the pending requests: a second registration replaces the
    // first item, whose answer can then no longer be matched.
    m_pendingRequests[invokeId.wstr()] = std::make_unique<RequestItem>(kind, invokeId, document, keep);
}

std::unique_ptr<RequestItem> CCommunicationProviderEx::FindPendingRequest(const _bstr_t& invokeId, bool allowKeep)
{
    CAutoLock lock(m_pendingLock);
    const auto found = m_pendingRequests.find(invokeId.wstr());
    if (found == m_pendingRequests.end())
        return nullptr;
    // A kept request stays in the table and every answer gets its own copy, so several answers can
    // queue under one invoke id. Without allowKeep even a kept one is taken out.
    if (allowKeep && found->second->GetRequestFlag())
        return std::make_unique<RequestItem>(*found->second);
    // Moving the item out under the lock settles the race between an answer, a time-out and an
    // abort: one of them gets it, the others find nothing and leave the request alone.
    std::unique_ptr<RequestItem> item = std::move(found->second);
    m_pendingRequests.erase(found);
    return item;
}

bool CCommunicationProviderEx::IsKeptPendingRequest(const _bstr_t& invokeId)
{
    CAutoLock lock(m_pendingLock);
    const auto found = m_pendingRequests.find(invokeId.wstr());
    return found != m_pendingRequests.end() && found->second->GetRequestFlag();
}

bool CCommunicationProviderEx::CancelPendingRequest(const _bstr_t& invokeId)
{
    std::unique_ptr<RequestItem> item = FindPendingRequest(invokeId, false);
    // False tells the caller that the request is no longer in the table, for instance because its
    // answer is just being processed.
    if (!item)
        return false;
    IDTMStatus* status = nullptr;
    {
        CAutoLock lock(m_stateLock);
        status = m_pDTMStatus;
    }
    // Without a DTM the state is DtmStateUp, which matches neither branch, so no change is
    // attempted.
    const DtmState state = status ? status->GetState() : DtmStateUp;
    // The state moves only if the DTM is still where this request put it: a cancelled connect ends
    // in Disconnected, a cancelled disconnect returns to Connected with the reference it kept.
    if (item->GetKind() == RequestKindConnect && state == DtmStateGoingOnline)
        SetDisconnected();
    else if (item->GetKind() == RequestKindDisconnect && state == DtmStateGoingOffline)
        SetConnected();
    return true;
}

void CCommunicationProviderEx::FailAllPendingRequests()
{
    std::vector<std::unique_ptr<RequestItem>> failed;
    {
        CAutoLock lock(m_pendingLock);
        // Moved to a local list first, so that m_pendingLock is not held while the response buffer
        // takes the items. Kept requests are ended here as well.
        for (auto& entry : m_pendingRequests)
            failed.push_back(std::move(entry.second));
        m_pendingRequests.clear();
    }
    for (std::unique_ptr<RequestItem>& item : failed) {
        item->SetFailed();
        // The buffer takes over the item, so release gives up the ownership here.
        m_responseBuffer.AddResponse(item.release());
    }
}

void CCommunicationProviderEx::ClearPendingRequests()
{
    {
        CAutoLock lock(m_pendingLock);
        // Unlike FailAllPendingRequests this hands nothing to the buffer, so a thread that still
        // waits for one of these requests gets no failed item from here.
        m_pendingRequests.clear();
    }
    m_responseBuffer.ClearQueue();
}

WaitResult CCommunicationProviderEx::WaitForResponse(const _bstr_t& invokeId, RequestItem& item, DWORD milliseconds)
{
    item.SetInvokeId(invokeId);
    // The item goes in with the invoke id and no particular kind, so the id alone selects the
    // answer to a connect, disconnect or transaction.
    item.SetKind(RequestKindAny);
    WaitResult result = m_responseBuffer.WaitForResponse(item, milliseconds);
    // An empty id names no single request to cancel, and a kept request stays registered after a
    // time-out because later answers may still come.
    if (result != WaitResultTimeout || Empty(invokeId) || IsKeptPendingRequest(invokeId))
        return result;
    // The time-out wins only when the request is still pending; otherwise its answer (or its
    // failure) has been taken out of the table and is being handed to the buffer right now.
    if (CancelPendingRequest(invokeId)) {
        // The cancel also takes back the state of a timed-out connect or disconnect. Dropping what
        // is queued keeps an old answer from being taken for that of a later request with the same
        // id.
        m_responseBuffer.DropQueuedResponse(invokeId);
        return WaitResultTimeout;
    }
    // Waits the full time once more for the answer on its way, so a call with 5000 ms can last
    // about 10000 ms. An id that was never registered also comes here.
    result = m_responseBuffer.WaitForResponse(item, milliseconds);
    if (result == WaitResultTimeout)
        m_responseBuffer.DropQueuedResponse(invokeId);
    return result;
}

void CCommunicationProviderEx::Deliver(std::unique_ptr<RequestItem> item)
{
    m_responseBuffer.AddResponse(item.release());
}

// --- answers --------------------------------------------------------------------------------------

// Every sink entry point copies the frame's texts and ends any failure in a log record: nothing
// goes back to the proxy.
template <class F> void CCommunicationProviderEx::Sink(F&& process)
{
    try {
        process();
    }
    FRAMEWORK_CATCH_LOG_SOURCE(L"", Tag())
}

void CCommunicationProviderEx::OnAbort(BSTR communicationReference)
{
    Sink([&] {
        const _bstr_t reference = Copy(communicationReference);
        // Uninitialize clears the flag before it aborts, so an abort that the frame sends back in
        // the course of that is ignored, and AbortAll completes the change to Disconnected.
        bool initialized = false;
        {
            CAutoLock lock(m_stateLock);
            initialized = m_initialized;
        }
        if (initialized)
            ProcessAbort(reference);
    });
}

void CCommunicationProviderEx::OnConnectResponse(BSTR invokeId, BSTR response)
{
    Sink([&] { ProcessConnectResponse(Copy(invokeId), Copy(response)); });
}

void CCommunicationProviderEx::OnDisconnectResponse(BSTR invokeId, BSTR response)
{
    Sink([&] { ProcessDisconnectResponse(Copy(invokeId), Copy(response)); });
}

void CCommunicationProviderEx::OnTransactionResponse(BSTR invokeId, BSTR response)
{
    Sink([&] { ProcessTransactionResponse(Copy(invokeId), Copy(response)); });
}

void CCommunicationProviderEx::OnConnectResponse2(BSTR invokeId, BSTR parentVersion, BSTR response)
{
    Sink([&] { ProcessConnectResponseEx(Copy(invokeId), Copy(parentVersion), Copy(response)); });
}

void CCommunicationProviderEx::ProcessAbort(const _bstr_t& reference)
{
    // Built before the lock is taken, since it needs Tag, which calls into the DTM.
    const _bstr_t detail = CommunicationErrorDocument(1);
    Change aborted;
    {
        // One step against the requests' checks and registrations: a request either sees the
        // connection gone or is registered and fails here.
        CAutoLock lock(m_stateLock);
        // The references are compared character by character, case included. With "A1" held, an
        // abort for "B2" or one without a reference is ignored.
        const bool open = !Empty(reference) && !Empty(m_communicationReference) &&
                          reference.wstr() == m_communicationReference.wstr();
        // Before its answer the frame has named no connection: an abort without reference then
        // ends the connect that waits.
        const bool connecting = Empty(reference) && Empty(m_communicationReference) && m_connectionState == Connecting;
        if (!open && !connecting)
            return;
        // Recorded before the requests fail, so a thread woken by its failed item already finds
        // ConnectionLost and no reference.
        aborted = BeginChange(DtmStateCommunicationSet, detail, ConnectionLost, true);
        FailAllPendingRequests();
    }
    // The DTM is told after the lock is released, so a woken thread may for a moment still see the
    // DTM's previous state.
    ApplyChange(aborted);
}

void CCommunicationProviderEx::ProcessConnectResponse(const _bstr_t& invokeId, const _bstr_t& response)
{
    // Both forms of the connect answer share one path; this one supplies the version 0.0.0.0.
    ProcessConnectResponseEx(invokeId, DefaultParentVersionDocument(), response);
}

void CCommunicationProviderEx::ProcessConnectResponseEx(const _bstr_t& invokeId, const _bstr_t& parentVersionDocument,
                                                        const _bstr_t& response)
{
    // A parent document that says no proper version does not cost the connection: the frame has
    // opened it, and dropping its answer would leave it open there with nobody using it.
    SchemaVersion parent;
    // Stays false both when the reading returns false and when it throws, so the two cases end in
    // the same default version.
    bool read = false;
    try {
        read = ReadParentVersion(parentVersionDocument, parent);
    }
    FRAMEWORK_CATCH_LOG_SOURCE(L"", Tag())
    if (!read) {
        parent = SchemaVersion();
        GetLogger().Log(
            LOG_LEVEL_WARNING, Tag(), FRAMEWORK_LOCATION(L"CCommunicationProviderEx::ProcessConnectResponseEx"),
            L"The parent version document holds no valid FDT version; 0.0.0.0 is assumed.", parentVersionDocument);
    }
    {
        CAutoLock lock(m_stateLock);
        // Stored before the answer is delivered, so whoever receives the connect answer already
        // reads the version that came with it. It is stored even if no request waits under the
        // invoke id.
        m_parentFdtVersion = parent;
    }
    DeliverAfter(FindPendingRequest(invokeId, false), response, [&] {
        _bstr_t reference;
        // True from the extraction means that no usable reference was found. The whole answer then
        // becomes the detail of the lost connection, and the waiting caller still receives it as a
        // response.
        if (!ExtractCommunicationReference(response, reference))
            SetConnected(&reference);
        else
            SetConnectionLost(response);
    });
}

void CCommunicationProviderEx::ProcessDisconnectResponse(const _bstr_t& invokeId, const _bstr_t& response)
{
    DeliverAfter(FindPendingRequest(invokeId, false), response, [&] {
        if (HasCommunicationError(response)) {
            // An abort may have ended the connection meanwhile; only one still Disconnecting goes
            // back to Connected.
            if (GetConnectionState() == Disconnecting)
                SetConnected(); // the connection stays open
        } else {
            SetDisconnected();
        }
    });
}

void CCommunicationProviderEx::DeliverAfter(std::unique_ptr<RequestItem> item, const _bstr_t& response,
                                            const std::function<void()>& change)
{
    // The request was cancelled, failed or never made: its late answer changes no state and is
    // dropped.
    if (!item)
        return;
    try {
        // The state changes before the item is delivered, so a thread that wakes with the answer
        // finds the connection already Connected, Disconnected or lost.
        change();
        item->SetResponse(response);
    } catch (...) {
        // If the change fails, the waiter gets a failed item at once instead of waiting for its
        // time-out. The exception goes on to Sink, which logs it.
        item->SetFailed();
        Deliver(std::move(item));
        throw;
    }
    Deliver(std::move(item));
}

void CCommunicationProviderEx::ProcessTransactionResponse(const _bstr_t& invokeId, const _bstr_t& response)
{
    // A kept request yields a copy and stays registered for the next answer; any other leaves the
    // table here. An answer without a matching request is dropped.
    std::unique_ptr<RequestItem> item = FindPendingRequest(invokeId, true);
    if (!item)
        return;
    item->SetResponse(response);
    Deliver(std::move(item));
}

bool CCommunicationProviderEx::ExtractCommunicationReference(const _bstr_t& response, _bstr_t& reference)
{
    // Emptied first, so every return of true, the one after a caught exception included, leaves
    // the caller with an empty reference.
    reference = L"";
    try {
        CComPtr<IXMLDOMDocument2> document =
            GetXMLLoader()->LoadFromString(response, false, &g_FdtCommonNamespaceManager);
        if (!document)
            return true;
        _bstr_t text = CXMLUtilities::GetNodeValue(document, L"//@communicationReference", false);
        // The attribute is looked up without a namespace first, then under the prefix fftypes, so
        // both spellings of a connect answer are understood.
        if (Empty(text))
            text = CXMLUtilities::GetNodeValue(document, L"//@fftypes:communicationReference", false);
        if (Empty(text) || text.wstr() == kNoReference)
            return true;
        reference = text;
        return false;
    }
    FRAMEWORK_CATCH_LOG_SOURCE(L"", Tag())
    return true;
}

bool CCommunicationProviderEx::HasCommunicationError(const _bstr_t& response)
{
    try {
        CComPtr<IXMLDOMDocument2> document =
            GetXMLLoader()->LoadFromString(response, false, &g_FdtCommonNamespaceManager);
        // An answer that cannot be read counts as an error, as does an exception below. After a
        // disconnect the connection is then taken to be still open and its reference is kept.
        if (!document)
            return true;
        return !Empty(CXMLUtilities::GetNodeValue(document, L"//@communicationError", false));
    }
    FRAMEWORK_CATCH_LOG_SOURCE(L"", Tag())
    return true;
}
