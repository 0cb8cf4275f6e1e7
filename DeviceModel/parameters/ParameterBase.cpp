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
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (gmtime_r(&now, &utc) == nullptr || utc.tm_year < 0) {
        return 0;
    }
    // The UTC fields are converted as if they were local time; the conversion decides daylight saving.
    utc.tm_isdst = -1;
    const std::time_t asLocal = std::mktime(&utc);
    return asLocal == static_cast<std::time_t>(-1) ? 0 : static_cast<LONGLONG>(asLocal);
}

void CParameterBase::ReportAttributeChanged()
{
    if (m_notify && m_owner != nullptr) {
        m_owner->Notify(NOTIFICATION_ATTRIBUTE_CHANGED, m_id);
    }
}
