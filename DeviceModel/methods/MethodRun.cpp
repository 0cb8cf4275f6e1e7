/*
 * Ties the waits of a run to its user interface: registered as observer from construction to
 * destruction, the run calls End when no control can answer it any more.
 */
#include "DeviceModel/methods/MethodRun.h"

CMethodRun::CMethodRun(CUIManager* uiManager, const _bstr_t& uiId) : m_uiManager(uiManager), m_uiId(uiId.c_str())
{
    if (m_uiManager != nullptr) {
        m_uiManager->AddObserver(this);
    }
}

CMethodRun::~CMethodRun()
{
    if (m_uiManager != nullptr) {
        m_uiManager->RemoveObserver(this);
    }
}

void CMethodRun::End()
{
    // The flag comes before the event, so a woken waiter already sees HasEnded true.
    m_hasEnded.store(true);
    m_ended.Set();
}

bool CMethodRun::HasUserInterface() const
{
    if (m_uiManager == nullptr) {
        return true;
    }
    if (m_uiId.length() == 0) {
        return m_uiManager->HasControls();
    }
    return m_uiManager->IsControlRegistered(m_uiId, -1);
}

void CMethodRun::OnControlRemoved()
{
    if (!HasUserInterface()) {
        End();
    }
}
