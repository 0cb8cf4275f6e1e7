/*
 * Answers a function's marks from stored settings, and its enabled mark from the DTM state at the
 * moment of the question. Until SetStatus has supplied a status, the DTM counts as offline.
 */
#include "dtmframework/documents/FunctionBase.h"

#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/base/LanguageSupport.h"

CFunctionBase::CFunctionBase(LONG functionId) : m_functionId(functionId) {}

LONG CFunctionBase::GetId()
{
    return m_functionId;
}

bool CFunctionBase::IsEnabled(LONG /*operationPhase*/)
{
    switch (m_availability) {
    case FunctionAvailableOnline:
        return IsOnline();
    case FunctionAvailableOffline:
        return IsOffline();
    // Takes FunctionAvailableAlways and any number that is no known availability.
    default:
        return true;
    }
}

bool CFunctionBase::IsVisible(LONG /*operationPhase*/)
{
    return m_visible;
}

bool CFunctionBase::IsChecked(LONG /*operationPhase*/)
{
    return m_checked;
}

bool CFunctionBase::HasLabel()
{
    return m_hasLabel;
}

_bstr_t CFunctionBase::GetLabel()
{
    CLanguageSupport& language = GetLanguageSupport();
    // The fallback lets a caller pass plain text instead of a key; it is then shown as it stands.
    return language.HasText(m_labelKey) ? language.GetText(m_labelKey) : m_labelKey;
}

bool CFunctionBase::HasName()
{
    return false;
}

_bstr_t CFunctionBase::GetName()
{
    return _bstr_t(L"");
}

void CFunctionBase::SetStatus(IDTMStatus* status)
{
    m_pStatus = status;
}

void CFunctionBase::SetAvailability(FunctionAvailability availability)
{
    m_availability = availability;
}

void CFunctionBase::SetLabel(const _bstr_t& key)
{
    m_labelKey = key;
    m_hasLabel = true;
}

bool CFunctionBase::IsOnline()
{
    return m_pStatus && IsCommunicationSetState(m_pStatus->GetState());
}

bool CFunctionBase::IsOffline()
{
    // Being the plain negation, this is true without a status, so a function available offline is
    // then enabled and one available online is not.
    return !IsOnline();
}
