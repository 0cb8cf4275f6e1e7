/*
 * Holds the ownership of the access object from construction until Release or destruction,
 * whichever comes first.
 */
#include "DeviceModel/commands/AutoHARTAccessRelease.h"

#include "dtmframework/HART/HartAccessSynchron.h"
#include "dtmframework/foundation/BaseException.h"

CAutoHARTAccessRelease::CAutoHARTAccessRelease(CHartAccessSynchron* access, DWORD timeoutMs) : m_pAccess(access)
{
    // A null access object and a failed wait raise the same exception; the destructor does not run
    // then, so nothing is released.
    if (!m_pAccess || !m_pAccess->ObtainOwnership(timeoutMs)) {
        throw CBaseException(
            FormatLocation(L"CAutoHARTAccessRelease::CAutoHARTAccessRelease", L"AutoHARTAccessRelease", 20), 512,
            _bstr_t(L"Timeout on Device Access object occured."));
    }
    m_owns = true;
}

CAutoHARTAccessRelease::~CAutoHARTAccessRelease()
{
    if (m_owns) {
        try {
            m_pAccess->ReleaseOwnership();
        } catch (...) {
            // A destructor must not throw; the access object reports its own failures.
        }
    }
}

void CAutoHARTAccessRelease::Release()
{
    if (m_owns) {
        // Cleared before the call, so that the destructor does not release again when
        // ReleaseOwnership throws.
        m_owns = false;
        m_pAccess->ReleaseOwnership();
    }
}
