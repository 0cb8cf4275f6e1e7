// View data and cyclic reading: the view data prepared for the controls, the read requests of a
// view's controls, the cyclic reading on the timers and the guard against too many views.
#include "uiframework/editmodel/EditModel.h"

#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/DomCalls.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/xml/XmlDom.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIHelpers.h"

using dom_calls::Check;

// Sorts the parameter ids of a control list into two sets: controls that show the instance dataset
// icon go to ids, the others to readIds and, where given, to reads. Without readIds the others are
// skipped, so reads then stays untouched too. The sets drop duplicates, but reads keeps one entry
// for each control: tag 5 with the icon and two controls with tag 7 without it give ids {5},
// readIds {7} and two entries for 7. A list that does not load adds nothing.
void CEditModel::CollectViewParameterIds(const _bstr_t& controlList, std::set<ULONG>& ids, std::set<ULONG>* readIds,
                                         std::vector<ViewControlRead>* reads)
{
    const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(controlList);
    if (!document)
        return;
    dom_calls::ForEach(document, L"/ListOfControls/Control", [&](IXMLDOMNode* control) {
        const _bstr_t tag = GetNodeValueByXPath(control, L"./@tag", L"");
        if (!tag.length())
            return;
        // A flag that is no boolean text ends the whole list.
        const bool instance = CConversions::to_bool(GetNodeValueByXPath(control, L"./@showInstanceDatasetIcon", L"0"));
        if (!instance && !readIds)
            return;
        ULONG parameterId = 0;
        try {
            parameterId = CConversions::to_ulong(tag.c_str(), 10);
        } catch (const std::exception&) {
            // A tag that is no id leaves this control out; the others count.
            return;
        }
        (instance ? ids : *readIds).insert(parameterId);
        if (!instance && reads)
            reads->push_back({parameterId, tag});
    });
}

// Sends the requests while it walks the list, in document order and without removing duplicates,
// so two controls with the same tag cause two requests. Controls with the instance dataset icon
// are passed over.
void CEditModel::RequestReadOfViewControls(const _bstr_t& controlList)
{
    const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(controlList);
    if (!document)
        return;
    dom_calls::ForEach(document, L"/ListOfControls/Control", [&](IXMLDOMNode* control) {
        const _bstr_t tag = GetNodeValueByXPath(control, L"./@tag", L"");
        if (!tag.length())
            return;
        // Converted outside the try below, so a bad flag is not treated like a bad tag: its error
        // leaves this callback, and the requests of the controls before it have already been sent.
        if (CConversions::to_bool(GetNodeValueByXPath(control, L"./@showInstanceDatasetIcon", L"0")))
            return;
        ULONG parameterId = 0;
        try {
            parameterId = CConversions::to_ulong(tag.c_str(), 10);
        } catch (const std::exception&) {
            return;
        }
        SendViewControlRead({parameterId, tag});
    });
}

// A failed request is logged and swallowed here, so that a caller looping over many controls still
// gets to the next one. Without parameter access it does nothing.
void CEditModel::SendViewControlRead(const ViewControlRead& read)
{
    if (!m_access)
        return;
    try {
        SendReadRequest(read.parameterId);
    } catch (...) {
        LogFailure(L"CEditModel::RequestReadOfViewControls", L"parameter " + read.tag);
    }
}

// The callers check m_access first, as it is used here unchecked. A failed call raises through
// Check, and each caller catches it so that it can log the parameter concerned.
void CEditModel::SendReadRequest(ULONG parameterId)
{
    // The controller's ProgID goes before the model's own, which serves while there is no
    // controller.
    const _bstr_t progId = m_controller ? m_controller->GetProgId() : m_progId;
    VARIANT_BOOL queued = VARIANT_FALSE;
    Check(m_access->RequestParameterRead(m_uiKind, progId.GetBSTR(), static_cast<LONG>(parameterId), VARIANT_FALSE,
                                         &queued));
}

// The single read for other callers. Unlike the reads of a view's controls it also depends on the
// timerAndReadHooks feature, and its errors end in the log.
void CEditModel::RequestParameterRead(ULONG parameterId)
{
    if (!m_features.timerAndReadHooks || !m_access)
        return;
    try {
        SendReadRequest(parameterId);
    } catch (...) {
        LogFailure(L"CEditModel::RequestParameterRead", L"parameter " + CConversions::to_string(parameterId));
    }
}

// Parses the text, lets PrepareControlData change the elements in place and returns the serialized
// result. A text that does not load raises E_POINTER instead of coming back unchanged.
_bstr_t CEditModel::ApplyControlData(const _bstr_t& viewData, const std::set<ULONG>& ids,
                                     const std::set<ULONG>* readIds)
{
    const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(viewData);
    if (!document)
        _com_issue_error(E_POINTER);
    PrepareControlData(document, ids, readIds);
    BSTR xml = nullptr;
    Check(document->get_xml(&xml));
    // The false hands the string that get_xml allocated over to the _bstr_t, which frees it; a
    // copy would leak the original.
    return _bstr_t(xml, false);
}

// Elements handled as write or none are settled first, whatever their id. Of the rest, an element
// with a numeric id is disabled if it passes the filters: an empty ids set lets each id through
// and readIds is then not looked at, while a filled ids set must contain the id, and so must
// readIds if it is given.
void CEditModel::PrepareControlData(IXMLDOMDocument2* document, const std::set<ULONG>& ids,
                                    const std::set<ULONG>* readIds)
{
    CComPtr<IXMLDOMNodeList> elements;
    Check(document->selectNodes(_bstr_t(L"//ControlData").GetBSTR(), &elements));
    LONG count = 0;
    Check(elements->get_length(&count));
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> element;
        Check(elements->get_item(i, &element));
        const _bstr_t handling = GetNodeValueByXPath(element, L"./@handling", L"");
        const _bstr_t pid = GetNodeValueByXPath(element, L"./@parameterID", L"");
        if (handling == _bstr_t(L"ParameterHandlingWrite") || handling == _bstr_t(L"ParameterHandlingNone")) {
            // Written or not handled: editable, with no device value to show.
            SetXmlAttribute(element, L".", L"enabled", L"1");
            SetXmlAttribute(element, L".", L"available", L"0");
            continue;
        }
        if (!pid.length())
            continue;
        try {
            const ULONG id = CConversions::to_ulong(pid.c_str(), 10);
            if (!ids.empty() && ids.count(id) == 0)
                continue;
            if (!ids.empty() && readIds && readIds->count(id) == 0)
                continue;
            // Disabled until the read brings fresh control data.
            CComPtr<IXMLDOMNode> enabled;
            // Only an enabled attribute that exists is changed; an element without one does not
            // gain it.
            Check(element->selectSingleNode(_bstr_t(L"./@enabled").GetBSTR(), &enabled));
            if (enabled)
                SetXmlAttribute(element, L".", L"enabled", L"0");
        } catch (const std::exception&) {
            // An id that is no number leaves the element as it is.
        } catch (const _com_error&) {
        }
    }
}

// Fetches the description at once and hands it to the current view, without queuing a read.
// Nothing is caught here: a text that is no number or a failed call reaches the caller.
void CEditModel::RefreshParameterDescription(const _bstr_t& parameterIdText)
{
    if (!m_access || !m_controller)
        return;
    const long view = m_controller->GetCurrentViewId();
    const ULONG parameterId = CConversions::to_ulong(parameterIdText.c_str(), 10);
    LONG kind = 0;
    BSTR data = nullptr;
    Check(m_access->GetParameterDescription(m_uiKind, view, static_cast<LONG>(parameterId), &kind, &data));
    m_controller->UpdateViewControlData(view, _bstr_t(data, false));
}

void CEditModel::ReadCyclicTimeInterval()
{
    if (!m_baseServices)
        return;
    _variant_t value;
    if (FAILED(m_baseServices->GetItem(_bstr_t(L"CyclicTimeInterval").GetBSTR(), &value)))
        return;
    // The setting may come in another variant type, so it is converted: the text "500" gives 500.
    // A value that does not convert, such as -1, or a zero leaves m_refreshInterval as it was.
    _variant_t milliseconds;
    if (SUCCEEDED(VariantChangeType(&milliseconds, &value, 0, VT_UI4)) && milliseconds.ulVal > 0)
        m_refreshInterval = milliseconds.ulVal;
}

// The gated way to start a timer: without the timerAndReadHooks feature nothing starts.
// StartTimerView skips that check and needs just a timer view.
void CEditModel::StartTimer(UINT period, UINT_PTR id)
{
    if (m_features.timerAndReadHooks)
        StartTimerView(period, id);
}

void CEditModel::StartTimerView(UINT period, UINT_PTR id)
{
    if (m_timerView)
        m_timerView->StartTimer(period, id);
}

void CEditModel::OnTimer(UINT_PTR id)
{
    try {
        if (id == kRefreshTimerId) {
            ReadRefreshList();
        } else if (id == kUploadSilenceTimerId) {
            m_uploader.OnSilenceTimer();
        } else if (id == kStatusMessageTimerId) {
            // Stopped on its first tick, so that the message timer acts once and cannot wipe a
            // later message on a further tick.
            if (m_timerView)
                m_timerView->StopTimer(kStatusMessageTimerId);
            if (IStatusArea* status = m_controller ? m_controller->GetStatusArea() : nullptr)
                status->SetMessageText(_bstr_t(L""));
        }
    } catch (...) {
        LogFailure(L"CEditModel::OnTimer", L"timer " + CConversions::to_string(static_cast<ULONG>(id)));
    }
}

// One round of the cyclic reading. It is skipped as a whole while offline, while the dashboard is
// the current view (with that feature on) or while the uploader's state is not 0. Each parameter
// has its own try, so one failure does not cost the others their read.
void CEditModel::ReadRefreshList()
{
    if (!m_online || !m_access)
        return;
    if (m_features.dashboardView && m_controller && m_controller->GetCurrentViewId() == kDashboardViewId)
        return;
    if (m_uploader.GetState() != 0)
        return;
    for (const ULONG parameterId : m_refreshList) {
        try {
            SendReadRequest(parameterId);
        } catch (...) {
            LogFailure(L"CEditModel::ReadRefreshList", L"parameter " + CConversions::to_string(parameterId));
        }
    }
}

bool CEditModel::IsGuiResourceLimitReached()
{
    // The limit itself already counts as reached: with a historyLimit of 20, 19 views give false
    // and 20 give true.
    return m_viewHistory.size() >= m_features.historyLimit;
}
