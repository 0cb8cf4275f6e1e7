/*
 * Finds the UI manager through the environment and sends a notification to one control or to all
 * of them; a missing environment, framework bundle or UI manager is passed on as null and ends in
 * no notification.
 */
#include "DeviceModel/methods/MethodNotifications.h"

#include "DeviceModel/methods/MethodEnvironment.h"
#include "dtmframework/HART/HartBaseLibraryInterfaces.h"
#include "dtmframework/base/UIManager.h"

CUIManager* MethodUIManager(CMethodEnvironment* environment)
{
    CBaseLibraryInterfaces* bundle = environment != nullptr ? environment->GetBaseLibraryInterfaces() : nullptr;
    return bundle != nullptr ? bundle->m_pUIManager : nullptr;
}

void NotifyMethodUI(CMethodEnvironment* environment, const _bstr_t& uiId, LONG code, const _bstr_t& text)
{
    CUIManager* manager = MethodUIManager(environment);
    if (manager == nullptr) {
        return;
    }
    if (uiId.length() == 0) {
        manager->NotifyAll(code, text);
    } else {
        manager->NotifyControl(uiId, code, text);
    }
}
