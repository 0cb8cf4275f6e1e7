/*
 * Exposes a DTM implementation, m_base, as a COM object that can be aggregated. Calls of IDtm and
 * IPersistStreamInit go to the base method of the same name with a leading underscore, and its
 * result is returned unchanged. The state lies in m_base, which FinalConstruct has to initialize
 * before these calls and FinalRelease terminates at the end.
 */
#include "tools/decoupleddtm/DecoupledDtm.h"

void* CDecoupledDtm::FindBaseInterface(REFIID iid)
{
    if (IsEqualIID(iid, IID_IDispatch))
        return static_cast<IDtm*>(this);
    // IPersistStreamInit derives from IPersist, so its pointer serves a caller that asks only for
    // the class id.
    if (IsEqualIID(iid, IID_IPersist))
        return static_cast<IPersistStreamInit*>(this);
    return nullptr;
}

HRESULT CDecoupledDtm::FinalConstruct()
{
    // The controlling identity: the outer object when aggregated, else this object's own.
    IUnknown* identity = Outer() ? Outer() : InnerUnknown();
    // The base gets the controlling identity because an aggregate must show one IUnknown to its
    // clients. A false result becomes E_FAIL.
    return m_base.Initialize(platform::ThisModule(), identity) ? S_OK : E_FAIL;
}

void CDecoupledDtm::FinalRelease()
{
    m_base.Terminate();
}

// IDtm

HRESULT CDecoupledDtm::Environment(BSTR systemTag, IFdtContainer* container, VARIANT_BOOL* result)
{
    return m_base._Environment(systemTag, container, result);
}

// The IDtm overload, which takes a device type; the one without parameters belongs to
// IPersistStreamInit. The arguments select the matching base method.
HRESULT CDecoupledDtm::InitNew(BSTR deviceType, VARIANT_BOOL* result)
{
    return m_base._InitNew(deviceType, result);
}

HRESULT CDecoupledDtm::Config(BSTR userInformation, VARIANT_BOOL* result)
{
    return m_base._Config(userInformation, result);
}

HRESULT CDecoupledDtm::SetCommunication(IFdtCommunication* communication, VARIANT_BOOL* result)
{
    return m_base._SetCommunication(communication, result);
}

HRESULT CDecoupledDtm::PrepareToRelease(VARIANT_BOOL* result)
{
    return m_base._PrepareToRelease(result);
}

HRESULT CDecoupledDtm::PrepareToReleaseCommunication(VARIANT_BOOL* result)
{
    return m_base._PrepareToReleaseCommunication(result);
}

HRESULT CDecoupledDtm::ReleaseCommunication(VARIANT_BOOL* result)
{
    return m_base._ReleaseCommunication(result);
}

HRESULT CDecoupledDtm::PrepareToDelete(VARIANT_BOOL* result)
{
    return m_base._PrepareToDelete(result);
}

HRESULT CDecoupledDtm::SetLanguage(LONG languageId, VARIANT_BOOL* result)
{
    return m_base._SetLanguage(languageId, result);
}

HRESULT CDecoupledDtm::GetFunctions(BSTR operationState, BSTR* functions)
{
    return m_base._GetFunctions(operationState, functions);
}

HRESULT CDecoupledDtm::InvokeFunctionRequest(BSTR invokeId, BSTR functionCall, VARIANT_BOOL* result)
{
    return m_base._InvokeFunctionRequest(invokeId, functionCall, result);
}

HRESULT CDecoupledDtm::PrivateDialogEnabled(VARIANT_BOOL enabled, VARIANT_BOOL* result)
{
    return m_base._PrivateDialogEnabled(enabled, result);
}

// IPersistStreamInit

HRESULT CDecoupledDtm::GetClassID(CLSID* classId)
{
    return m_base._GetClassID(classId);
}

HRESULT CDecoupledDtm::IsDirty()
{
    return m_base._IsDirty();
}

HRESULT CDecoupledDtm::Load(IStream* stream)
{
    return m_base._Load(stream);
}

// clearDirty is handed on untouched, so the base alone keeps the dirty state that IsDirty reports.
HRESULT CDecoupledDtm::Save(IStream* stream, BOOL clearDirty)
{
    return m_base._Save(stream, clearDirty);
}

HRESULT CDecoupledDtm::GetSizeMax(ULARGE_INTEGER* size)
{
    return m_base._GetSizeMax(size);
}

HRESULT CDecoupledDtm::InitNew()
{
    return m_base._InitNew();
}
