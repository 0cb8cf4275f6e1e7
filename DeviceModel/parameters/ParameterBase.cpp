#include "DeviceModel/parameters/ParameterBase.h"

#include "DeviceModel/parameters/DataSetInterfaces.h"

#include <ctime>

CParameterBase::CParameterBase(LONG kind, IVirtualMemory* owner, LONG id)
    : m_name(L""), m_kind(kind), m_owner(owner), m_id(id), m_labelKey(L""), m_helpKey(L""),
      m_timeStamp(CurrentTimeStamp())
{
}

_bstr_t CParameterBase::GetAdditionalDescription() const
{
    return _bstr_t(L"<AdditionalDescription/>");
}

void CParameterBase::SetLabel(const _bstr_t& labelKey)
{
    m_labelKey = labelKey;
    ReportAttributeChanged();
}

void CParameterBase::SetHelp(const _bstr_t& helpKey)
{
    m_helpKey = helpKey;
    ReportAttributeChanged();
}

_bstr_t CParameterBase::GetLabelForContext(LONG context) const
{
    const auto found = m_contextLabels.find(context);
    return found != m_contextLabels.end() ? found->second : GetLabel();
}

LONGLONG CParameterBase::CurrentTimeStamp()
{
    // Seconds since 1970-01-01 UTC, read straight from the clock: no time-zone conversion, so a
    // stamp neither carries the local offset nor repeats an hour when summer time ends.
    const std::time_t now = std::time(nullptr);
    return now == static_cast<std::time_t>(-1) ? 0 : static_cast<LONGLONG>(now);
}

void CParameterBase::ReportAttributeChanged()
{
    if (m_notify && m_owner != nullptr) {
        m_owner->Notify(NOTIFICATION_ATTRIBUTE_CHANGED, m_id);
    }
}
