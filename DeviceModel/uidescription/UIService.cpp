#include "DeviceModel/uidescription/UIService.h"

#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"

CUIService::CUIService(const UIServiceCollaborators& collaborators, const _bstr_t& layoutPath)
    : m_collaborators(collaborators), m_layoutPath(layoutPath)
{
    try {
        m_layoutLoaded = GetXMLLoader()->LoadFromFile(m_layoutPath, false, &g_NullNamespaceManager) != nullptr;
    } catch (...) {
        m_layoutLoaded = false;
    }
    if (!m_layoutLoaded && m_collaborators.commonServices != nullptr) {
        m_collaborators.commonServices->GetLogger()->Log(
            0, _bstr_t(L"Error Loading UI Description! DTM's User Interfaces won't work!"), m_layoutPath);
    }
}

CUIService::~CUIService() = default;

_bstr_t CMenuBuilder::BuildNavigationStatusXml(LONG /*dataSetId*/, const _bstr_t& /*progId*/, LONG /*parameterId*/)
{
    // No navigation entries are built from the menus yet: the navigation area has no entry states.
    return _bstr_t(L"<UILayoutDescription><NavigationArea/></UILayoutDescription>");
}
