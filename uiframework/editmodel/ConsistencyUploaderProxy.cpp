/*
 * Drives a run of identity check and consistency upload as a small state machine.
 * CheckIdentityAndConsistency asks what is needed, enters the run through Run and queues one
 * edit-session operation; the notifications that follow come in through Run, which shows progress
 * and locks or frees toolbar and navigation. A run ends by code 142, code 151, a request that was
 * not queued or the silence timer, and each of these leads to Finish, which shows the start view,
 * returns to state 0 and carries out the reload held back meanwhile.
 */
#include "uiframework/editmodel/ConsistencyUploaderProxy.h"

#include "dtmframework/base/ControlNotifications.h"
#include "dtmframework/base/EditSessionOperations.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/Logger.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "uiframework/editmodel/EditModel.h"
#include "uiframework/shell/TreeItemInfo.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIHelpers.h"

namespace {
constexpr long kOnlineUIKind = 2;

// "1" needed, "0" not; an empty text (also a failed call) counts as needed.
bool IsNeeded(IDTMBaseServices* services, const wchar_t* item)
{
    _variant_t value;
    if (FAILED(services->GetItem(_bstr_t(item).GetBSTR(), &value)) || value.vt == VT_EMPTY)
        return true;
    // The answer may come in another type than text: a number 0 becomes "0" here. A value that
    // cannot be converted raises.
    _variant_t text;
    ThrowIfFailed(VariantChangeType(&text, &value, 0, VT_BSTR));
    const _bstr_t answer(text.bstrVal);
    return answer.length() == 0 || CConversions::to_bool(answer);
}

} // namespace

void CConsistencyUploaderProxy::Initialize(IUIController* controller, IZelkParameterAccess* access,
                                           ITextResource* texts, const _bstr_t& progId)
{
    m_controller = controller;
    m_texts = texts;
    m_progId = progId;
    m_access = access;
    // Released first, so that initialising again without an access, or with one that lacks the
    // interface, keeps no interaction from before.
    m_userInteraction.Release();
    if (access) {
        const HRESULT hr =
            access->QueryInterface(IID_IZelkUserInteraction, reinterpret_cast<void**>(&m_userInteraction));
        if (FAILED(hr) && hr != E_NOINTERFACE)
            _com_issue_error(hr);
    }
}

_bstr_t CConsistencyUploaderProxy::Text(const wchar_t* key)
{
    // Without a text resource the key itself is shown.
    return m_texts ? m_texts->GetText(_bstr_t(key)) : _bstr_t(key);
}

void CConsistencyUploaderProxy::Message(const wchar_t* key)
{
    if (IStatusArea* status = m_controller ? m_controller->GetStatusArea() : nullptr)
        status->SetMessageText(Text(key));
}

void CConsistencyUploaderProxy::EnableNavigation(bool enable)
{
    if (INavigationArea* navigation = m_controller ? m_controller->GetNavigationArea() : nullptr)
        navigation->Enable(enable);
}

void CConsistencyUploaderProxy::EnableToolbarButtons(bool enable)
{
    if (m_owner)
        m_owner->EnableToolbarButtons(enable);
}

void CConsistencyUploaderProxy::CheckIdentityAndConsistency(IDTMBaseServices* services, IZelkParameterAccess* access,
                                                            long uiKind)
{
    if (!services)
        _com_issue_error(E_POINTER);
    // Both questions are asked before deciding, as one operation serves both and either answer is
    // enough to start it.
    const bool identity = IsNeeded(services, L"IsIdentityCheckNeeded");
    const bool upload = IsNeeded(services, L"IsConsistencyUploadNeeded");
    if (!identity && !upload) {
        // Nothing ran since the start loaded the layout: the start view is shown from it.
        ShowStartView(false);
        return;
    }
    // Without an owner there are no feature flags: the navigation area is then treated as if its
    // flag were set, but no operation is requested below.
    const EditModelFeatures* features = m_owner ? &m_owner->Features() : nullptr;
    if (m_controller) {
        if (!features || features->navigationPaneForUpload)
            m_controller->HideNavigationArea(false);
        m_controller->HideToolbarArea(true);
    }
    // The state leaves 0 before the request is made, so layout refreshes reported during that call
    // are already held back.
    Run(kLoadingCode, _bstr_t(L""));
    if (!features || !features->identityCheck || !access)
        return;
    VARIANT_BOOL queued = VARIANT_FALSE;
    ThrowIfFailed(
        access->ManageEditSession(uiKind, EditSessionOperation::StartOnlineAccess, _bstr_t(L"").GetBSTR(), &queued));
    if (queued != VARIANT_TRUE) {
        // The DTM will report nothing of a run it did not queue.
        GetLogger().Log(LOG_LEVEL_WARNING, L"", FRAMEWORK_LOCATION(L"CConsistencyUploaderProxy"),
                        L"The identity check and consistency upload were not queued", m_progId);
        Finish();
    }
}

// Called as a phase begins and on each progress report, so that the timeout measures the gap
// between them and not the whole run. Held-back refreshes do not count as a sign of life.
void CConsistencyUploaderProxy::WatchSilence()
{
    // Straight on the timer view: every control that waits for the run's end needs its silence
    // ended, also those whose timer hook does nothing.
    if (CTimerView* timers = m_owner ? m_owner->GetTimerView() : nullptr)
        timers->StartTimer(m_silenceTimeout, kUploadSilenceTimerId);
}

void CConsistencyUploaderProxy::OnSilenceTimer()
{
    if (m_owner && m_owner->GetTimerView())
        m_owner->GetTimerView()->StopTimer(kUploadSilenceTimerId);
    // A tick that arrives after the run has ended must not end it a second time.
    if (m_state == 0)
        return;
    GetLogger().Log(LOG_LEVEL_WARNING, L"", FRAMEWORK_LOCATION(L"CConsistencyUploaderProxy::OnSilenceTimer"),
                    L"The identity check or consistency upload ended without a word from the DTM; it counts as "
                    L"cancelled",
                    CConversions::to_string(static_cast<unsigned int>(m_silenceTimeout)) + L" ms");
    m_state = 1;
    EnableToolbarButtons(true);
    // This result is neither success nor error, so EndUpload frees the controls without a message
    // or a report to the DTM.
    EndUpload(_bstr_t(L"canceled"));
}

// An example from idle: 141 gives state 1, 140 with "40" gives state 2 and moves the bar to 40,
// two codes 120 set the pending refresh to 1, and 142 with "success" ends in state 0 with a single
// reload of the current view's layout. Had MenuToShow come as well, before or after them, the
// single reload would be that of the whole layout.
bool CConsistencyUploaderProxy::Run(long code, const _bstr_t& text)
{
    IStatusArea* status = m_controller ? m_controller->GetStatusArea() : nullptr;
    switch (code) {
    case kLoadingCode:
        // A repeated announcement neither sets back a run in progress nor restarts its timer.
        if (m_state != 0)
            return true;
        m_state = 1;
        Message(L"ONLINE_CONSISTENCY_LOADING");
        WatchSilence();
        return true;
    case 141:
        // Only an idle run moves to 1; one already in state 2 stays there.
        if (m_state == 0)
            m_state = 1;
        EnableToolbarButtons(false);
        EnableNavigation(false);
        if (status) {
            status->ShowProgress(true);
            status->SetProgressRange(0, 100);
            status->SetProgressPos(0);
        }
        Message(L"ONLINE_CONSISTENCY_START");
        WatchSilence();
        return true;
    case 140: {
        m_state = 2;
        WatchSilence();
        // The text is the position within the range 0 to 100 that code 141 sets.
        const UINT position = CConversions::to_uint(text.c_str(), 10);
        if (status)
            status->SetProgressPos(static_cast<int>(position));
        Message(L"ONLINE_CONSISTENCY_INPROGRESS");
        return true;
    }
    case 142:
        // Not yet 0: refreshes that arrive while the end is handled, for instance while the
        // failure box is open, are still held back for Finish.
        m_state = 1;
        EnableToolbarButtons(true);
        EndUpload(text);
        return true;
    case 150:
        // An export's failure shares the code; it carries its message and is not the check's.
        if (text.length() != 0)
            return false;
        EnableToolbarButtons(false);
        m_state = 2;
        EnableNavigation(false);
        if (status) {
            status->ShowProgress(true);
            status->SetProgressPos(0);
        }
        Message(L"ONLINE_CHECKING_IDENTITY_START");
        WatchSilence();
        return true;
    case 151:
        EnableToolbarButtons(true);
        if (m_controller)
            m_controller->HideToolbarArea(false);
        if (status)
            status->SetProgressPos(100);
        Message(L"ONLINE_CHECKING_IDENTITY_END");
        if (status)
            status->ShowProgress(false);
        Finish();
        EnableNavigation(true);
        return true;
    case 120:
        // Outside a run the refresh is not taken, and the answer false leaves it to the caller.
        if (m_state == 0)
            return false;
        // A pending reload of the whole layout outranks one of the current view and must not be
        // lowered to it.
        if (m_pendingRefresh != 2)
            m_pendingRefresh = 1;
        return true;
    case ControlNotification::MenuToShow:
        if (m_state == 0)
            return false;
        m_pendingRefresh = 2;
        return true;
    case 1:
        if (m_owner && m_owner->Features().identityCheck)
            OnStatusText(text);
        // The status text is only looked at here; false lets the caller go on handling it.
        return false;
    default:
        return false;
    }
}

void CConsistencyUploaderProxy::OnStatusText(const _bstr_t& text)
{
    try {
        const CComPtr<IXMLDOMDocument2> info = LoadXmlDocument(text);
        const _bstr_t state = info ? GetNodeValueByXPath(info, L"//@state", L"") : _bstr_t(L"");
        // A text without a state leaves the buttons as they are; a state other than "Online"
        // disables them.
        if (state.length())
            EnableToolbarButtons(state == _bstr_t(L"Online"));
    } catch (...) {
        // Logged and not passed on, so that a malformed status text does not keep Run from
        // answering.
        LogCurrentException(FRAMEWORK_LOCATION(L"CConsistencyUploaderProxy::OnStatusText"), _bstr_t(L"notification 1"));
    }
}

void CConsistencyUploaderProxy::EndUpload(const _bstr_t& result)
{
    if (result == _bstr_t(L"success")) {
        Message(L"ONLINE_CONSISTENCY_SUCCESS");
    } else if (result == _bstr_t(L"error")) {
        Message(L"ONLINE_CONSISTENCY_FAILURE");
        // The steps that end the run follow whatever fails here.
        try {
            ReportFailure();
        } catch (...) {
            LogCurrentException(FRAMEWORK_LOCATION(L"CConsistencyUploaderProxy::EndUpload"),
                                _bstr_t(L"reporting the failed upload"));
        }
    }
    if (IStatusArea* status = m_controller ? m_controller->GetStatusArea() : nullptr)
        status->ShowProgress(false);
    EnableNavigation(true);
    Finish();
}

void CConsistencyUploaderProxy::ReportFailure()
{
    const _bstr_t message = Text(L"ERROR_CREATING_ONLINE_CONSISTENCY");
    // Without the DTM's user interaction there is no box; the DTM still learns of the failure, also
    // when the box fails.
    if (m_userInteraction) {
        try {
            ThrowIfFailed(
                m_userInteraction->ShowMessage(0, Text(L"ONLINEUI_MSGBOX_TITLE").GetBSTR(), message.GetBSTR()));
        } catch (...) {
            LogCurrentException(FRAMEWORK_LOCATION(L"CConsistencyUploaderProxy::ReportFailure"),
                                _bstr_t(L"reporting the failed upload"));
        }
    }
    // Comes after the box, so the DTM gets the marker once ShowMessage has returned or failed. A
    // failure here does raise, and EndUpload logs it.
    if (m_access) {
        VARIANT_BOOL answer = VARIANT_FALSE;
        ThrowIfFailed(m_access->ManageEditSession(kOnlineUIKind, EditSessionOperation::ConsistencyMarker,
                                                  message.GetBSTR(), &answer));
    }
}

void CConsistencyUploaderProxy::ShowStartView(bool reload)
{
    // With reload false the layout just loaded is still valid, and only the status message timer
    // is started.
    if (m_owner) {
        if (reload)
            m_owner->RefreshUI();
        else
            m_owner->StartStatusMessageTimer();
    }
    if (!m_controller)
        return;
    INavigationArea* navigation = m_controller->GetNavigationArea();
    if (!navigation)
        return;
    // The view activated last may be gone after the reload, or none was activated yet; the root
    // item's view then takes its place.
    if (m_controller->GetView(m_viewId)) {
        navigation->SelectView(static_cast<int>(m_viewId));
    } else if (TreeItemInfo* root = navigation->FindByTag(_bstr_t(L"RootItem"))) {
        navigation->SelectView(root->viewId);
    }
}

void CConsistencyUploaderProxy::Finish()
{
    if (m_owner && m_owner->GetTimerView())
        m_owner->GetTimerView()->StopTimer(kUploadSilenceTimerId);
    // Runs while the state is still not 0, so a refresh reported during this reload is recorded
    // and joins the pending one below.
    ShowStartView();
    m_state = 0;
    // Taken and cleared before the reload, so a request that arrives during it is not wiped out
    // afterwards.
    const long pending = m_pendingRefresh;
    m_pendingRefresh = 0;
    if (!m_owner)
        return;
    if (pending == 2)
        m_owner->ReloadLayoutKeepView(0);
    else if (pending == 1)
        m_owner->ReloadCurrentViewLayout();
}
