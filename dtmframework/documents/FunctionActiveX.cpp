/*
 * Links a function to its control through the UI manager: a control already registered for the
 * same ProgID and function id disables the function, and executing it asks the manager to open the
 * control.
 */
#include "dtmframework/documents/FunctionActiveX.h"

#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/base/UIManager.h"

CFunctionActiveX::CFunctionActiveX(LONG functionId, const _bstr_t& progId, CUIManager* uiManager)
    : CFunctionBase(functionId), m_progId(progId), m_pUIManager(uiManager)
{
}

bool CFunctionActiveX::IsEnabled(LONG operationPhase)
{
    if (!CFunctionBase::IsEnabled(operationPhase))
        return false;
    return !(m_pUIManager && m_pUIManager->IsControlRegistered(m_progId, GetId()));
}

_bstr_t CFunctionActiveX::GetProgId()
{
    return m_progId;
}

bool CFunctionActiveX::Execute(const _bstr_t& invokeId, IDTMNotification* notification)
{
    const bool accepted = m_pUIManager && m_pUIManager->CreateFunctionCallXml(this);
    // The end is signalled for a refusal as well, with false, also when there is no UI manager.
    if (notification)
        notification->SignalFunctionFinished(invokeId, accepted);
    return accepted;
}
