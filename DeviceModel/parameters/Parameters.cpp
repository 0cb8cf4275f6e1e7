/*
 * Keeps a map of data sets by id and a pointer to the active one, and forwards the IVirtualMemory
 * calls to that one. Data sets are first registered with AddDataSet and one is then selected;
 * until that happens, forwarded calls throw. Only IsDataSetModified takes the lock itself, so
 * callers of the other methods that share the object between threads must hold the lock from
 * GetLock.
 */
#include "DeviceModel/parameters/Parameters.h"

#include "DeviceModel/parameters/ParameterBase.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/AutoLock.h"

#include <stdexcept>

// The lock must be initialized before GetLock hands it out or IsDataSetModified enters it.
CParameters::CParameters()
{
    InitializeCriticalSection(&m_lock);
}

// The map holds plain pointers, so clearing it deletes no data set; their owner must do that. No
// thread may still hold or wait for the lock at this point.
CParameters::~CParameters()
{
    m_dataSets.clear();
    DeleteCriticalSection(&m_lock);
}

void CParameters::ThrowUnknownDataSet()
{
    // The text is looked up in the current language at the moment of the throw, and the exception
    // keeps its own copy.
    throw std::runtime_error(GetLanguageText(L"UNKNOWN_VIRTUAL_MEMORY").utf8());
}

// Returns a reference so that the forwarding methods need no null check of their own.
IVirtualMemory& CParameters::Active() const
{
    if (m_active == nullptr) {
        ThrowUnknownDataSet();
    }
    return *m_active;
}

// Refuses null and an id already in use: a second data set under id 1 returns false, the first
// stays registered, and the refused one gets neither owner nor id. Registering does not make a
// data set active.
bool CParameters::AddDataSet(IVirtualMemory* dataSet, LONG id)
{
    if (dataSet == nullptr || m_dataSets.count(id) != 0) {
        return false;
    }
    m_dataSets.emplace(id, dataSet);
    dataSet->SetOwner(this);
    dataSet->SetDataSetId(id);
    return true;
}

void CParameters::SetActiveDataSet(LONG id)
{
    // GetDataSet throws before the assignment happens, which is why an unknown id leaves the
    // earlier selection in place.
    m_active = GetDataSet(id);
}

// The argument serves only for its name. The registered data set of that name becomes active,
// which may be a different object from the one passed in.
void CParameters::SetActiveDataSetByName(IVirtualMemory* dataSet)
{
    if (dataSet != nullptr) {
        const _bstr_t name = dataSet->GetName();
        for (const auto& [id, registered] : m_dataSets) {
            if (registered->GetName() == name) {
                m_active = registered;
                return;
            }
        }
    }
    ThrowUnknownDataSet();
}

IVirtualMemory* CParameters::GetDataSet(LONG id) const
{
    const auto found = m_dataSets.find(id);
    if (found == m_dataSets.end()) {
        ThrowUnknownDataSet();
    }
    // Never null, since AddDataSet is the only way into the map and refuses null.
    return found->second;
}

// Returns null while nothing is selected, so callers can test for an active data set without
// catching an exception.
IVirtualMemory* CParameters::GetActiveDataSet() const
{
    return m_active;
}

// Finds the id by comparing names in ascending id order. Names must therefore be unique: if ids 1
// and 2 had the same name, the answer would be 1 even with 2 active.
LONG CParameters::GetActiveDataSetId() const
{
    const _bstr_t name = Active().GetName();
    for (const auto& [id, registered] : m_dataSets) {
        if (registered->GetName() == name) {
            return id;
        }
    }
    ThrowUnknownDataSet();
}

bool CParameters::IsDataSetModified(LONG id)
{
    // A critical section may be entered again by the thread that holds it, so a caller already
    // holding GetLock can call this.
    CAutoLock lock(&m_lock);
    IParameterBufferAdministration* administration = GetDataSet(id)->GetBufferAdministration();
    // A data set without a buffer administration counts as unmodified.
    return administration != nullptr && administration->IsModified();
}

// Tests the pointer itself and does not use Active, which would throw before the parameter could
// be deleted.
void CParameters::AddParameter(CParameterBase* parameter, LONG id)
{
    // The parameter is handed over: without a data set to take it, it is deleted, not leaked.
    if (m_active == nullptr) {
        delete parameter;
        ThrowUnknownDataSet();
    }
    m_active->AddParameter(parameter, id);
}
bool CParameters::HasParameter(LONG id) const
{
    return Active().HasParameter(id);
}
CParameterBase* CParameters::GetParameter(LONG id) const
{
    return Active().GetParameter(id);
}
CParameterBase* CParameters::LookupParameter(LONG id) const
{
    // Answered like GetParameter: an unknown id is logged by the data set.
    return Active().GetParameter(id);
}
LONG CParameters::GetAddedCount() const
{
    return Active().GetAddedCount();
}
const CPrimitiveParameter* CParameters::GetPrimitiveParameter(LONG id) const
{
    // Active returns a non-const reference even here; the cast selects the const overload of the
    // data set, which the non-const one would otherwise win over.
    return static_cast<const IVirtualMemory&>(Active()).GetPrimitiveParameter(id);
}
CPrimitiveParameter* CParameters::GetPrimitiveParameter(LONG id)
{
    return Active().GetPrimitiveParameter(id);
}
const CNumericParameter* CParameters::GetNumericParameter(LONG id) const
{
    return static_cast<const IVirtualMemory&>(Active()).GetNumericParameter(id);
}
const CEnumParameter* CParameters::GetEnumerationParameter(LONG id) const
{
    return static_cast<const IVirtualMemory&>(Active()).GetEnumerationParameter(id);
}
CNumericParameter* CParameters::GetNumericParameter(LONG id)
{
    return Active().GetNumericParameter(id);
}
CEnumParameter* CParameters::GetEnumerationParameter(LONG id)
{
    return Active().GetEnumerationParameter(id);
}
void CParameters::SetBuffer(CBinaryBuffer* buffer)
{
    Active().SetBuffer(buffer);
}
CBinaryBuffer* CParameters::GetBuffer(bool workingCopy) const
{
    return Active().GetBuffer(workingCopy);
}
void CParameters::NotifyValueChanged(LONG id)
{
    Active().NotifyValueChanged(id);
}
void CParameters::SetParameterData(LONG id, const BYTE* bytes)
{
    Active().SetParameterData(id, bytes);
}
// Reaches only the data set active now. Selecting another one later does not carry the sink over,
// and the same holds for the menu builder, notification targets and filter.
void CParameters::SetNotificationSink(CUIManager* sink)
{
    Active().SetNotificationSink(sink);
}
CUIManager* CParameters::GetNotificationSink() const
{
    return Active().GetNotificationSink();
}
_bstr_t CParameters::GetName() const
{
    return Active().GetName();
}
IParameterBufferAdministration* CParameters::GetBufferAdministration()
{
    return Active().GetBufferAdministration();
}
bool CParameters::IsOnline() const
{
    return Active().IsOnline();
}
ParameterIdList CParameters::GetDifferingParameters(IVirtualMemory* other)
{
    return Active().GetDifferingParameters(other);
}
ParameterIdList CParameters::GetModifiedParameters()
{
    return Active().GetModifiedParameters();
}
ParameterIdList CParameters::GetParameterIds() const
{
    return Active().GetParameterIds();
}
void CParameters::RunUpdatersWithContext(LONG context)
{
    Active().RunUpdatersWithContext(context);
}
void CParameters::SetMenuBuilder(IMenuBuilder* menuBuilder)
{
    Active().SetMenuBuilder(menuBuilder);
}

void CParameters::RunAllUpdaters(bool firstEntryPoint)
{
    Active().RunAllUpdaters(firstEntryPoint);
}
bool CParameters::IsRunningAllUpdaters() const
{
    return Active().IsRunningAllUpdaters();
}
ParameterIdList CParameters::GetParametersWithUpdaters() const
{
    return Active().GetParametersWithUpdaters();
}
ParameterIdList CParameters::GetReadableParameters() const
{
    return Active().GetReadableParameters();
}
void CParameters::Notify(LONG code, LONG id)
{
    Active().Notify(code, id);
}
void CParameters::NotifyByText(LONG code, const _bstr_t& id)
{
    Active().NotifyByText(code, id);
}
// Changes the id the data set keeps for itself, not its key in the map: GetDataSet still finds it
// under the id given to AddDataSet.
void CParameters::SetDataSetId(LONG id)
{
    Active().SetDataSetId(id);
}
LONG CParameters::GetDataSetId() const
{
    return Active().GetDataSetId();
}
void CParameters::AddNotificationTarget(const _bstr_t& target)
{
    Active().AddNotificationTarget(target);
}
NotificationTargetList CParameters::GetNotificationTargets() const
{
    return Active().GetNotificationTargets();
}
void CParameters::SetNotificationFilter(INotificationFilter* filter)
{
    Active().SetNotificationFilter(filter);
}
