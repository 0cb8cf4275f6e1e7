// The channel's communication, sub-topology and scan interfaces: state check, the channel's own
// checks, then the creator's handlers.
#include "dtmframework/base/DTMStateMachine.h"
#include "dtmframework/communication/Channel.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/com/ComError.h"

namespace {

// Raised by SetChildrenAdresses when the loader returns no document for the device list.
constexpr FrameworkErrorCode kInvalidXml = 526;
// Raised in two places: ConnectRequest adds the refused protocol id as detail, while
// ValidateAddChild passes an empty detail because no single id is at fault.
constexpr FrameworkErrorCode kProtocolNotSupported = 557;

// Makes a separate copy of the caller's string, which ends at the first null character because it
// is built from c_str().
_bstr_t Text(BSTR text)
{
    return _bstr_t(platform::ToWString(text).c_str());
}

using dom_calls::Check;

} // namespace

// Turns every C++ exception into a log entry, so none crosses the COM interface. The caller still
// gets S_OK, which means that a failure shows only in the out parameter; the methods therefore set
// that to its negative value before they come here.
HRESULT CChannel::RunChannelCall(const wchar_t* method, LONG trigger, const std::function<void()>& steps)
{
    try {
        // Needs a non-null owner from Initialize. Only an exception stops the call here, in which
        // case the steps don't run and the refusal is logged like any other failure.
        m_pOwner->VerifyCondition(static_cast<DtmTrigger>(trigger));
        // Runs before this method returns. The callers' lambdas capture locals and parameters by
        // reference, so the steps must not be stored or deferred.
        steps();
    } catch (...) {
        LogFailure(method);
    }
    return S_OK;
}

IChannelCommunicationHandler* CChannel::CommunicationHandler(const wchar_t* method)
{
    // Initialize stores the handler unchecked, so it can be null. Throwing here, inside the steps,
    // makes the call end as a logged failure under the name of the calling method.
    if (!m_pCommunicationHandler)
        throw CBaseException(FRAMEWORK_LOCATION(method), FrameworkError::ClassNotInitialized, L"");
    return m_pCommunicationHandler;
}

// --- IFdtCommunication ----------------------------------------------------------------------------------

HRESULT CChannel::Abort(BSTR abortDocument)
{
    const wchar_t* method = L"CChannel::Abort";
    // There is no out parameter, so a failed abort is visible in the log only.
    return RunChannelCall(method, DtmTriggerCommunicationAbort,
                          [&] { CommunicationHandler(method)->Abort(abortDocument, m_pHandlerContext); });
}

HRESULT CChannel::ConnectRequest(IFdtCommunicationEvents* callback, BSTR invokeId, BSTR protocolId,
                                 BSTR connectDocument, VARIANT_BOOL* result)
{
    // A null out pointer is rejected before the state check and isn't logged; the other methods
    // with an out parameter do the same.
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    const wchar_t* method = L"CChannel::ConnectRequest";
    return RunChannelCall(method, DtmTriggerCommunicationConnectRequest, [&] {
        // Fetched before the protocol check, so a channel without a handler reports
        // ClassNotInitialized even if the protocol is unsupported too.
        IChannelCommunicationHandler* handler = CommunicationHandler(method);
        if (!IsProtocolSupported(Text(protocolId)))
            throw CBaseException(FRAMEWORK_LOCATION(method), kProtocolNotSupported, Text(protocolId));
        // The handler gets the caller's own strings and writes its answer straight into result.
        handler->ConnectRequest(callback, invokeId, protocolId, connectDocument, result, m_pHandlerContext);
    });
}

HRESULT CChannel::DisconnectRequest(BSTR invokeId, BSTR disconnectDocument, VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    const wchar_t* method = L"CChannel::DisconnectRequest";
    return RunChannelCall(method, DtmTriggerCommunicationDisconnectRequest, [&] {
        // The protocol isn't checked again; of the IFdtCommunication calls only ConnectRequest
        // does that.
        CommunicationHandler(method)->DisconnectRequest(invokeId, disconnectDocument, result, m_pHandlerContext);
    });
}

HRESULT CChannel::TransactionRequest(BSTR invokeId, BSTR transactionDocument, VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    const wchar_t* method = L"CChannel::TransactionRequest";
    return RunChannelCall(method, DtmTriggerCommunicationTransactionRequest, [&] {
        CommunicationHandler(method)->TransactionRequest(invokeId, transactionDocument, result, m_pHandlerContext);
    });
}

HRESULT CChannel::GetSupportedProtocols(BSTR* protocols)
{
    if (!protocols)
        return E_POINTER;
    *protocols = nullptr;
    // The returned HRESULT is ignored because success is judged by the string. This call needs no
    // communication handler, since the channel answers from its own protocols document.
    RunChannelCall(L"CChannel::GetSupportedProtocols", DtmTriggerCommunicationGetSupportedProtocols,
                   [&] { GetSupportedProtocolsXML(protocols); });
    // After a failure the frame gets an empty string instead of a null pointer.
    if (!*protocols)
        *protocols = SysAllocString(L"");
    return S_OK;
}

HRESULT CChannel::SequenceBegin(BSTR sequenceDocument, VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    const wchar_t* method = L"CChannel::SequenceBegin";
    // The channel keeps no record of an open sequence here; the order of begin, start and end is
    // left to the state check and the handler.
    return RunChannelCall(method, DtmTriggerCommunicationSequenceBegin, [&] {
        CommunicationHandler(method)->SequenceBegin(sequenceDocument, result, m_pHandlerContext);
    });
}

HRESULT CChannel::SequenceStart(BSTR sequenceDocument, VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    const wchar_t* method = L"CChannel::SequenceStart";
    return RunChannelCall(method, DtmTriggerCommunicationSequenceStart, [&] {
        CommunicationHandler(method)->SequenceStart(sequenceDocument, result, m_pHandlerContext);
    });
}

HRESULT CChannel::SequenceEnd(BSTR sequenceDocument, VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    const wchar_t* method = L"CChannel::SequenceEnd";
    return RunChannelCall(method, DtmTriggerCommunicationSequenceEnd, [&] {
        CommunicationHandler(method)->SequenceEnd(sequenceDocument, result, m_pHandlerContext);
    });
}

// --- IFdtChannelScan -------------------------------------------------------------------------------------

HRESULT CChannel::ScanRequest(BSTR invokeId, BSTR protocolId, VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    const wchar_t* method = L"CChannel::ScanRequest";
    return RunChannelCall(method, DtmTriggerChannelScanRequest, [&] {
        CommunicationHandler(method)->ScanRequest(invokeId, protocolId, result, m_pHandlerContext);
    });
}

HRESULT CChannel::CancelAction(BSTR invokeId, VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    const wchar_t* method = L"CChannel::CancelAction";
    return RunChannelCall(method, DtmTriggerChannelScanCancelAction,
                          [&] { CommunicationHandler(method)->CancelAction(invokeId, result, m_pHandlerContext); });
}

// --- IFdtChannelSubTopology -------------------------------------------------------------------------------

HRESULT CChannel::ScanRequest(BSTR protocolId, VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    // Logged under a name of its own, to tell it from the ScanRequest overload that takes an
    // invoke id.
    const wchar_t* method = L"CChannel::SubTopologyScanRequest";
    return RunChannelCall(method, DtmTriggerSubTopologyScanRequest, [&] {
        CommunicationHandler(method)->SubTopologyScanRequest(protocolId, result, m_pHandlerContext);
    });
}

// Accepts a child in two stages: one of its required bus categories must be a protocol of this
// channel, and then the channel handler must agree. If either stage fails, the result stays
// VARIANT_FALSE.
HRESULT CChannel::ValidateAddChild(BSTR childSystemTag, VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    const wchar_t* method = L"CChannel::ValidateAddChild";
    return RunChannelCall(method, DtmTriggerSubTopologyValidateAddChild, [&] {
        std::unique_ptr<IChannelChild> child = m_pOwner->CreateChildProxy(Text(childSystemTag));
        child->LoadDTM();
        CComPtr<IXMLDOMDocument2> document = child->GetParameterDocument();
        bool match = false;
        // Without a document match stays false, so the child is refused as having no supported
        // protocol.
        if (document) {
            CComPtr<IXMLDOMNodeList> categories;
            Check(document->selectNodes(_bstr_t(L"//fdt:DtmDeviceType/fdt:BusCategories/fdt:BusCategory").GetBSTR(),
                                        &categories));
            LONG count = 0;
            Check(categories->get_length(&count));
            // Stops at the first match. With two categories, the first "supported" and the second
            // "required", i = 0 is skipped and only i = 1 is compared with the channel's
            // protocols.
            for (LONG i = 0; i < count && !match; ++i) {
                CComPtr<IXMLDOMNode> category;
                Check(categories->get_item(i, &category));
                // An empty type is let through like "required". The comparison is case-sensitive,
                // unlike the one in IsProtocolSupported.
                const _bstr_t type = CXMLUtilities::GetAttributeValue(category, L"./fdt:CommunicationTypeEntry",
                                                                      L"communicationType", false);
                // Only a bus category that the child requires counts; "supported" alone does not.
                if (type.length() != 0 && type.wstr() != L"required")
                    continue;
                match = IsProtocolSupported(CXMLUtilities::GetAttributeValue(category, L".", L"busCategory", false));
            }
        }
        if (!match)
            throw CBaseException(FRAMEWORK_LOCATION(method), kProtocolNotSupported, L"");
        // Asked only after a protocol match, while the child is still loaded. Without a channel
        // handler the answer remains VARIANT_FALSE; the last argument is true for adding and false
        // for removing.
        if (m_pChannelHandler && m_pChannelHandler->ValidateChild(m_bstrChannelId, child.get(), true))
            *result = VARIANT_TRUE;
        child->ReleaseDTM();
    });
}

HRESULT CChannel::ValidateRemoveChild(BSTR childSystemTag, VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    // Neither loads the child nor compares protocols: the channel handler alone decides, and
    // without one removal is refused.
    return RunChannelCall(L"CChannel::ValidateRemoveChild", DtmTriggerSubTopologyValidateRemoveChild, [&] {
        std::unique_ptr<IChannelChild> child = m_pOwner->CreateChildProxy(Text(childSystemTag));
        if (m_pChannelHandler && m_pChannelHandler->ValidateChild(m_bstrChannelId, child.get(), false))
            *result = VARIANT_TRUE;
    });
}

HRESULT CChannel::OnAddChild(BSTR childSystemTag)
{
    return RunChannelCall(L"CChannel::OnAddChild", DtmTriggerSubTopologyOnAddChild, [&] {
        // The proxy is destroyed when the lambda ends, so the handler must not keep the pointer it
        // receives.
        std::unique_ptr<IChannelChild> child = m_pOwner->CreateChildProxy(Text(childSystemTag));
        if (m_pChannelHandler)
            m_pChannelHandler->OnChildChanged(m_bstrChannelId, child.get(), true);
    });
}

HRESULT CChannel::OnRemoveChild(BSTR childSystemTag)
{
    return RunChannelCall(L"CChannel::OnRemoveChild", DtmTriggerSubTopologyOnRemoveChild, [&] {
        std::unique_ptr<IChannelChild> child = m_pOwner->CreateChildProxy(Text(childSystemTag));
        // Unlike in ValidateRemoveChild, a missing handler has no visible effect here: nothing is
        // notified or logged.
        if (m_pChannelHandler)
            m_pChannelHandler->OnChildChanged(m_bstrChannelId, child.get(), false);
    });
}

// --- IFdtChannelSubTopology2 -------------------------------------------------------------------------------

HRESULT CChannel::SetChildrenAdresses(BSTR deviceList, BSTR* result)
{
    if (!result)
        return E_POINTER;
    *result = nullptr;
    const wchar_t* method = L"CChannel::SetChildrenAdresses";
    RunChannelCall(method, DtmTriggerSubTopology2SetChildrenAddresses, [&] {
        // Here a missing channel handler is an error, because there would be nobody to process the
        // addresses.
        if (!m_pChannelHandler)
            throw CBaseException(FRAMEWORK_LOCATION(method), FrameworkError::ClassNotInitialized, L"");
        CComPtr<IXMLDOMDocument2> list =
            GetXMLLoader()->LoadFromString(Text(deviceList), true, &g_FdtCommonNamespaceManager);
        if (!list)
            throw CBaseException(FRAMEWORK_LOCATION(method), kInvalidXml, Text(deviceList));
        // The reply is read from this same document afterwards, so whatever the handler changes in
        // it reaches the caller.
        m_pChannelHandler->SetChildrenAddresses(m_bstrChannelId, list);
        BSTR xml = nullptr;
        Check(list->get_xml(&xml));
        // Takes over the string from get_xml without copying it and frees it on leaving, also when
        // a later step throws.
        const _bstr_t text(xml, false);
        // Comes before the result is assigned, so an exception here leaves it null and the changed
        // list isn't handed out.
        GetXMLLoader()->Validate(L"CChannel::SetChildrenAdresses", text, true);
        *result = SysAllocString(text.wstr().c_str());
    });
    // Covers every failure above, including a refused state check: the caller receives an empty
    // string.
    if (!*result)
        *result = SysAllocString(L"");
    return S_OK;
}
