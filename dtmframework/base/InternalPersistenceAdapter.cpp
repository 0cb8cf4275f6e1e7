/*
 * Answers the persistence manager by forwarding to the DTM's status and device type, which it
 * points to without owning, and adds a changed flag of its own. Initialize has to supply both
 * pointers first: until then the forwarding calls raise ClassNotInitialized, while the dirty calls
 * and the emptiness test cope with a missing device type.
 */
#include "dtmframework/base/InternalPersistenceAdapter.h"

#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/documents/DeviceType.h"
#include "dtmframework/foundation/BaseException.h"

namespace {

// The line number reported is the one in this helper, so the method name passed in is what tells
// the callers apart.
void CheckInitialized(const void* pointer, const wchar_t* method)
{
    if (!pointer)
        throw CBaseException(FormatLocation(method, L"InternalPersistenceAdapter", __LINE__),
                             FrameworkError::ClassNotInitialized, L"CInternalPersistenceAdapter");
}

} // namespace

void CInternalPersistenceAdapter::Initialize(IDTMStatus* status, CDeviceType* deviceType)
{
    m_pStatus = status;
    m_pDeviceType = deviceType;
}

bool CInternalPersistenceAdapter::IsDirty()
{
    // The flag starts as true, so a new adapter counts as changed until ResetDirty runs, even
    // without a device type.
    return m_bChanged || (m_pDeviceType && m_pDeviceType->IsDirty());
}

void CInternalPersistenceAdapter::SetDirty()
{
    m_bChanged = true;
}

void CInternalPersistenceAdapter::ResetDirty()
{
    m_bChanged = false;
    if (m_pDeviceType)
        m_pDeviceType->ResetDirty();
}

_bstr_t CInternalPersistenceAdapter::GetDeviceTypeXml()
{
    CheckInitialized(m_pDeviceType, L"CInternalPersistenceAdapter::GetDeviceTypeXml");
    return m_pDeviceType->WriteToXML();
}

LONG CInternalPersistenceAdapter::GetDataSetState()
{
    CheckInitialized(m_pStatus, L"CInternalPersistenceAdapter::GetDataSetState");
    return m_pStatus->GetDataSetState();
}

bool CInternalPersistenceAdapter::IsModifiedInDevice()
{
    CheckInitialized(m_pStatus, L"CInternalPersistenceAdapter::IsModifiedInDevice");
    return m_pStatus->GetIsModifiedInDevice();
}

void CInternalPersistenceAdapter::SetModifiedInDevice(bool modified)
{
    CheckInitialized(m_pStatus, L"CInternalPersistenceAdapter::SetModifiedInDevice");
    m_pStatus->SetIsModifiedInDevice(modified);
}

void CInternalPersistenceAdapter::SetDataSetState(LONG state)
{
    CheckInitialized(m_pStatus, L"CInternalPersistenceAdapter::SetDataSetState");
    m_pStatus->SetDataSetState(state);
}

void CInternalPersistenceAdapter::TakeDeviceType(CDeviceType* deviceType)
{
    CheckInitialized(m_pDeviceType, L"CInternalPersistenceAdapter::TakeDeviceType");
    // A null argument leaves the DTM's device type as it is and raises nothing.
    if (deviceType)
        deviceType->CopyTo(m_pDeviceType);
}

bool CInternalPersistenceAdapter::IsDeviceTypeEmpty()
{
    if (!m_pDeviceType)
        return true;
    try {
        // An exception from GetNode counts as empty too, so the caller gets an answer instead of
        // an error.
        return !m_pDeviceType->GetNode();
    } catch (...) {
        return true; // no element to copy
    }
}
