// The status of the DTM base: the fields the open controls display, each change of which goes to
// every registered control as a one-attribute DTMInfo text, the life-cycle state and the checks of
// incoming FDT calls and outgoing frame calls.
#include "dtmframework/base/DTMBaseImpl.h"
#include "dtmframework/foundation/FdtEnumerationTexts.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "platform/win32/Clock.h"

#include <string>

namespace {

constexpr const wchar_t* SourceUnit = L"DTMBaseImpl";
constexpr FrameworkErrorCode OperationRejected = 525;
// The UI notification code of the status texts.
constexpr LONG StatusNotification = 1;
// Activity pulses reach the controls at most this often.
constexpr DWORD ActivityInterval = 100;

_bstr_t Location(const wchar_t* method, int line)
{
    return FormatLocation(method, SourceUnit, line);
}

const wchar_t* FlagText(bool value)
{
    return value ? L"1" : L"0";
}

// Runs a status operation; whatever it raises leaves as a CBaseException with the operation's
// location added to its trail.
template <class Body> void Rethrowing(const wchar_t* method, int line, Body&& body)
{
    try {
        body();
    } catch (...) {
        throw CaptureCurrentException(Location(method, line));
    }
}

} // namespace

template <class T> bool CDTMBaseImpl::StoreGuarded(T& field, T value)
{
    CAutoLock lock(m_statusLock);
    const bool changed = field != value;
    field = value;
    return changed;
}

void CDTMBaseImpl::NotifyStatus(const wchar_t* attribute, const _bstr_t& value)
{
    std::wstring text = L"<DTMInfo ";
    text += attribute;
    text += L"='";
    text += value.wstr();
    text += L"' />";
    m_pUIManager->NotifyAll(StatusNotification, _bstr_t(text));
}

void CDTMBaseImpl::SetState(DtmState state, bool force, const _bstr_t& changeText)
{
    Rethrowing(L"CDTMBaseImpl::SetState", __LINE__, [&] {
        // The current state again: no transition check, no observer.
        if (m_stateMachine.GetState() == state)
            return;
        m_stateMachine.SetState(state, force, changeText);
        RaiseDataSetEvent(1);
    });
}

void CDTMBaseImpl::SetDataSetState(LONG dataSetState)
{
    Rethrowing(L"CDTMBaseImpl::SetDataSetState", __LINE__, [&] {
        if (!StoreGuarded(m_dataSetState, dataSetState))
            return;
        // The broadcast is built outside the status lock, so it never waits for the UI manager.
        NotifyStatus(L"dataSetState", FdtDataSetStateToText(GetDataSetState()));
        m_persistenceAdapter.SetDirty();
    });
}

void CDTMBaseImpl::SetIsCommunicating(CommunicationActivity mode)
{
    Rethrowing(L"CDTMBaseImpl::SetIsCommunicating", __LINE__, [&] {
        bool notify = false;
        switch (mode) {
        case CommunicationEnded:
            notify = m_bCommunicating.exchange(false);
            m_lastActivityTick = 0;
            break;
        case CommunicationStarted:
            notify = !m_bCommunicating.exchange(true);
            m_lastActivityTick = 0;
            break;
        case CommunicationPulse: {
            m_bCommunicating = true;
            // The unsigned difference makes the wrap of the tick count harmless.
            const DWORD now = GetTickCount();
            DWORD last = m_lastActivityTick;
            notify = now - last >= ActivityInterval && m_lastActivityTick.compare_exchange_strong(last, now);
            break;
        }
        default:
            return;
        }
        if (notify)
            NotifyStatus(L"isCommunicating", FlagText(mode != CommunicationEnded));
    });
}

void CDTMBaseImpl::SetIsCommunicating(bool communicating)
{
    Rethrowing(L"CDTMBaseImpl::SetIsCommunicating", __LINE__, [&] {
        if (m_bCommunicating.exchange(communicating) != communicating)
            NotifyStatus(L"isCommunicating", FlagText(communicating));
    });
}

DtmState CDTMBaseImpl::GetState()
{
    return m_stateMachine.GetState();
}

LONG CDTMBaseImpl::GetDataSetState()
{
    CAutoLock lock(m_statusLock);
    return m_dataSetState;
}

void CDTMBaseImpl::VerifyCondition(FdtCondition condition)
{
    // Before a version is selected every outgoing call is allowed, as for an FDT 1.2 frame.
    std::shared_ptr<CFdtVersionExtenderBase> extender = GetVersionExtender();
    if (!extender || extender->IsConditionAllowed(condition))
        return;
    throw CBaseException(Location(L"CDTMBaseImpl::VerifyCondition (outgoing)", __LINE__), OperationRejected,
                         extender->GetConditionName(condition) + _bstr_t(L" [State:") +
                             CDTMStateMachine::GetStateName(GetState()) + _bstr_t(L"]"));
}

void CDTMBaseImpl::VerifyCondition(DtmTrigger call)
{
    if (m_stateMachine.IsTriggerAllowed(call))
        return;
    throw CBaseException(Location(L"CDTMBaseImpl::VerifyCondition", __LINE__), OperationRejected,
                         CDTMStateMachine::GetTriggerName(call) + _bstr_t(L" [State:") +
                             CDTMStateMachine::GetStateName(GetState()) + _bstr_t(L"]"));
}

bool CDTMBaseImpl::IsBusy()
{
    return m_bBusy;
}

void CDTMBaseImpl::SetBusy(bool busy)
{
    m_bBusy = busy;
}

_bstr_t CDTMBaseImpl::GetTag()
{
    return m_pCallback ? m_pCallback->Callback_GetTag() : _bstr_t(L"_tag_not_available");
}

_bstr_t CDTMBaseImpl::GetSystemTag()
{
    std::lock_guard lock(m_fieldLock);
    return _bstr_t(m_systemTag.c_str());
}

_bstr_t CDTMBaseImpl::GetVersionInfo()
{
    if (!m_pCallback)
        throw CBaseException(Location(L"CDTMBaseImpl::GetVersionInfo", __LINE__), FrameworkError::ClassNotInitialized,
                             L"");
    return m_pCallback->Callback_GetVersionInfo();
}

bool CDTMBaseImpl::IsPrivateDialogEnabled()
{
    return m_bPrivateDialogEnabled;
}

void CDTMBaseImpl::CanOpenPrivateDialog(bool enabled)
{
    Rethrowing(L"CDTMBaseImpl::CanOpenPrivateDialog", __LINE__, [&] {
        if (m_bPrivateDialogEnabled.exchange(enabled) == enabled)
            return;
        NotifyStatus(L"isPrivateDialogEnabled", FlagText(enabled));
        SignalFunctionChanged();
    });
}

LONG CDTMBaseImpl::GetFdtVersion()
{
    std::shared_ptr<CFdtVersionExtenderBase> extender = GetVersionExtender();
    return extender ? extender->GetFdtVersion() : 0;
}

_bstr_t CDTMBaseImpl::GetStatusText()
{
    std::lock_guard lock(m_fieldLock);
    return _bstr_t(m_statusText.c_str());
}

void CDTMBaseImpl::SetStatusText(const _bstr_t& text)
{
    {
        std::lock_guard lock(m_fieldLock);
        m_statusText = _bstr_t(text.c_str());
    }
    RaiseDataSetEvent(6);
}

void CDTMBaseImpl::SetIsModifiedInDevice(bool modified)
{
    Rethrowing(L"CDTMBaseImpl::SetIsModifiedInDevice", __LINE__, [&] {
        if (!StoreGuarded(m_bModifiedInDevice, modified))
            return;
        NotifyStatus(L"modifiedInDevice", FlagText(modified));
        m_persistenceAdapter.SetDirty();
    });
}

bool CDTMBaseImpl::GetIsModifiedInDevice()
{
    CAutoLock lock(m_statusLock);
    return m_bModifiedInDevice;
}

_bstr_t CDTMBaseImpl::GetCurrentLanguage()
{
    std::lock_guard lock(m_fieldLock);
    return _bstr_t(m_language.c_str());
}
