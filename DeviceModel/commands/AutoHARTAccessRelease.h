// Scoped ownership of the HART access object.
#pragma once

#include "platform/com/Types.h"

class CHartAccessSynchron;

class CAutoHARTAccessRelease {
public:
    // Takes the ownership or throws the framework exception "Timeout on Device Access object occured.".
    CAutoHARTAccessRelease(CHartAccessSynchron* access, DWORD timeoutMs);
    CAutoHARTAccessRelease(const CAutoHARTAccessRelease&) = delete;
    CAutoHARTAccessRelease& operator=(const CAutoHARTAccessRelease&) = delete;
    // Gives the ownership back unless it was released early.
    virtual ~CAutoHARTAccessRelease();

    // Gives the ownership back now.
    void Release();
    bool Owns() const { return m_owns; }

private:
    CHartAccessSynchron* m_pAccess;
    bool m_owns = false;
};
