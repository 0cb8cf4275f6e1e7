/*
 * Turns state changes reported by the tracker into messages for the FDT frame and for the open
 * controls. Initialize registers this object for five target states, and from then on the tracker
 * calls OnStateChanged. That method first tells the frame, choosing by FDT version between a plain
 * online flag and an XML transition document, and then tells the controls through the UI manager.
 * Failures while calling the frame are logged and go no further, so the controls are still told.
 * The collaborators are borrowed pointers and must outlive the registrations.
 */
#include "dtmframework/base/OnlineStateObserver.h"

#include "dtmframework/base/ContainerServices.h"
#include "dtmframework/base/DTMStateMachine.h"
#include "dtmframework/base/UIManager.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"

#include <string>

namespace {

constexpr const wchar_t* SourceUnit = L"OnlineStateObserver";
constexpr LONG DTMInfoNotification = 1;

// The states watched, in the order of registration.
constexpr DtmState WatchedStates[] = {DtmStateOnline, DtmStateCommunicationSet, DtmStateGoingOffline,
                                      DtmStateGoingOnline, DtmStateConfigured};

_bstr_t Location(const wchar_t* method, int line)
{
    return FormatLocation(method, SourceUnit, line);
}

// The frame's container queried for the event interface; null when there is no container or
// it lacks the interface (the event is then dropped). Other query failures are raised.
template <class I> CComPtr<I> QueryFrame(IContainerServices* containerServices)
{
    // Stays null on both quiet exits, so callers test the result. A failure other than
    // E_NOINTERFACE, such as E_FAIL, becomes an exception that the callers catch and log.
    CComPtr<I> result;
    CComPtr<IFdtContainer> container = containerServices ? containerServices->GetFdtContainer() : nullptr;
    if (!container)
        return result;
    const HRESULT hr = container.QueryInterface(&result);
    if (FAILED(hr) && hr != E_NOINTERFACE)
        _com_issue_error(hr);
    return result;
}

} // namespace

const wchar_t* COnlineStateObserver::TransitionTemplate()
{
    return L"<FDT xmlns='x-schema:DTMStateSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml' >"
           L"\t<DtmStateTransition>\t\t<PreviousState fdt:dtmStateMachine='' />"
           L"\t\t<CurrentState fdt:dtmStateMachine='' /></DtmStateTransition></FDT>";
}

void COnlineStateObserver::Initialize(CStateTracker* stateTracker, IContainerServices* containerServices,
                                      IDTMStatus* status, CUIManager* uiManager)
{
    // Runs while m_pStateTracker still points to the tracker that issued the old ids; without it a
    // second Initialize would leave this object registered twice.
    Terminate();
    m_pContainerServices = containerServices;
    m_pStatus = status;
    m_pUIManager = uiManager;
    m_pStateTracker = stateTracker;
    if (!m_pStateTracker)
        return;
    // The bound is the size of m_triggerIds, so that array and WatchedStates must keep the same
    // length, now five.
    for (std::size_t i = 0; i < m_triggerIds.size(); ++i)
        m_triggerIds[i] = m_pStateTracker->RegisterTrigger(WatchedStates[i], this);
}

void COnlineStateObserver::Terminate()
{
    if (m_pStateTracker)
        for (DWORD& id : m_triggerIds) {
            if (id)
                m_pStateTracker->UnregisterTrigger(id);
            id = 0;
        }
    m_pStateTracker = nullptr;
}

void COnlineStateObserver::OnStateChanged(DtmState previous, DtmState current, const _bstr_t& changeText)
{
    // Changes from or into Configured are not sent to the frame, but they still reach the controls
    // below. For GoingOnline to Online, version 0 leads to the flag VARIANT_TRUE, while version 1
    // leads to a document holding goingOnline and online.
    if (previous != DtmStateConfigured && current != DtmStateConfigured && m_pStatus) {
        if (m_pStatus->GetFdtVersion() >= 1)
            UseIDtmEvents2(previous, current, changeText);
        else
            UseIDtmEvents(previous, current);
    }
    if (!m_pUIManager)
        return;
    // Change text here means that an error ended the communication, so the controls get Aborted in
    // place of the state's name. With empty text the same state is reported by its name.
    if (current == DtmStateCommunicationSet && changeText.length() > 0) {
        m_pUIManager->NotifyAll(DTMInfoNotification, _bstr_t(L"<DTMInfo state='Aborted' />"));
        return;
    }
    const std::wstring text = L"<DTMInfo state='" + CDTMStateMachine::GetStateName(current).wstr() + L"' />";
    m_pUIManager->NotifyAll(DTMInfoNotification, _bstr_t(text));
}

void COnlineStateObserver::LogFailure(const wchar_t* method, int line, HRESULT result)
{
    // Reads m_pStatus unchecked, because both callers return early when it is null. The HRESULT is
    // logged as a signed decimal: E_FAIL appears as -2147467259.
    GetLogger().Log(LOG_LEVEL_ERROR, m_pStatus->GetTag(), Location(method, line), L"Failed!",
                    _bstr_t(std::to_wstring(static_cast<long>(result))));
}

void COnlineStateObserver::UseIDtmEvents(DtmState previous, DtmState current)
{
    if (!m_pStatus)
        return;
    VARIANT_BOOL online = VARIANT_FALSE;
    // Online to GoingOffline sends nothing; the GoingOffline to CommunicationSet that follows
    // sends false. GoingOnline to CommunicationSet also sends nothing, since no online flag was
    // sent for that attempt.
    if (previous == DtmStateGoingOnline && current == DtmStateOnline)
        online = VARIANT_TRUE;
    else if (current != DtmStateCommunicationSet || (previous != DtmStateGoingOffline && previous != DtmStateOnline))
        return;
    try {
        // A frame without the event interface gets no event.
        CComPtr<IDtmEvents> events = QueryFrame<IDtmEvents>(m_pContainerServices);
        if (!events)
            return;
        const _bstr_t systemTag = m_pStatus->GetSystemTag();
        const HRESULT hr = events->OnOnlineStateChanged(systemTag.GetBSTR(), online);
        if (FAILED(hr))
            LogFailure(L"COnlineStateObserver::UseIDtmEvents", __LINE__, hr);
    } catch (...) {
        ::LogCurrentException(Location(L"COnlineStateObserver::UseIDtmEvents", __LINE__), m_pStatus->GetTag());
    }
}

void COnlineStateObserver::UseIDtmEvents2(DtmState previous, DtmState current, const _bstr_t& changeText)
{
    if (!m_pStatus)
        return;
    try {
        CComPtr<IDtmEvents2> events = QueryFrame<IDtmEvents2>(m_pContainerServices);
        if (!events)
            return;
        const _bstr_t document = MakeTransitionDocument(previous, current, changeText);
        const _bstr_t systemTag = m_pStatus->GetSystemTag();
        const HRESULT hr = events->OnStateChanged(systemTag.GetBSTR(), document.GetBSTR());
        if (FAILED(hr))
            LogFailure(L"COnlineStateObserver::UseIDtmEvents2", __LINE__, hr);
    } catch (...) {
        ::LogCurrentException(Location(L"COnlineStateObserver::UseIDtmEvents2", __LINE__), m_pStatus->GetTag());
    }
}

_bstr_t COnlineStateObserver::MakeTransitionDocument(DtmState previous, DtmState current, const _bstr_t& changeText)
{
    CComPtr<IXMLDOMNode> error;
    // The error is an optional extra: unreadable change text or a missing CommunicationError
    // leaves it null, and the document is still built. selectSingleNode reports no match as a
    // success with a null node, so the pointer decides, not the result code.
    if (changeText.length() > 0) {
        try {
            CComPtr<IXMLDOMDocument2> changeDocument =
                GetXMLLoader()->LoadFromString(changeText, false, &g_NullNamespaceManager);
            const _bstr_t query(L"//fdt:CommunicationError");
            if (FAILED(changeDocument->selectSingleNode(query.GetBSTR(), &error)))
                error = nullptr;
        } catch (...) {
            error = nullptr;
            ::LogCurrentException(Location(L"COnlineStateObserver::MakeTransitionDocument", __LINE__),
                                  m_pStatus ? m_pStatus->GetTag() : _bstr_t(L""));
        }
    }
    // Parsed anew for each call, so values from one change cannot show up in the next.
    CComPtr<IXMLDOMDocument2> document =
        GetXMLLoader()->LoadFromString(_bstr_t(TransitionTemplate()), false, &g_NullNamespaceManager);
    if (error)
        CXMLUtilities::AppendChildAt(document, L"//DtmStateTransition", error, true, false);
    // The template carries both attributes empty so that these two queries find a node to fill.
    CXMLUtilities::SetNodeValue(document, L"//PreviousState/@fdt:dtmStateMachine", GetDtmStateMachineName(previous));
    CXMLUtilities::SetNodeValue(document, L"//CurrentState/@fdt:dtmStateMachine", GetDtmStateMachineName(current));
    CComBSTR xml;
    if (FAILED(document->get_xml(&xml)))
        _com_issue_error(E_FAIL);
    const _bstr_t text(platform::ToWString(xml));
    GetLogger().Log(LOG_LEVEL_LIBRARY_TRACE, m_pStatus ? m_pStatus->GetTag() : _bstr_t(L""),
                    Location(L"COnlineStateObserver::MakeTransitionDocument", __LINE__), text, L"");
    return text;
}

_bstr_t COnlineStateObserver::GetDtmStateMachineName(LONG state)
{
    switch (state) {
    case DtmStateGoingOffline:
        return _bstr_t(L"goingOffline");
    case DtmStateOnline:
        return _bstr_t(L"online");
    case DtmStateGoingOnline:
        return _bstr_t(L"goingOnline");
    case DtmStateCommunicationSet:
        return _bstr_t(L"communicationSet");
    default:
        return _bstr_t(L"");
    }
}
