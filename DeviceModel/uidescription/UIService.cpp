#include "DeviceModel/uidescription/UIService.h"

#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"

CUIService::CUIService(const UIServiceCollaborators& collaborators, const _bstr_t& layoutPath)
    : CUIServiceBase(collaborators.parameters, collaborators.communication, collaborators.commonServices,
                     collaborators.documentationService, collaborators.dtmBase, collaborators.operations),
      m_collaborators(collaborators), m_layoutPath(layoutPath)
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

_bstr_t CUIService::GetLayoutDescription(CUserInfo*, const _bstr_t& progId, LONG)
{
    return EmptyLayout(L"Error in CUIService::GetLayoutDescription - layouts from the layout file are not available",
                       progId);
}

_bstr_t CUIService::GetMenuLayoutDescription(CUserInfo*, const _bstr_t& progId, LONG, LONG)
{
    return EmptyLayout(
        L"Error in CUIService::GetMenuLayoutDescription - layouts from the layout file are not available", progId);
}

CMenuBuilder::CMenuBuilder(const UIServiceCollaborators& collaborators)
    : CUIServiceBase(collaborators.parameters, collaborators.communication, collaborators.commonServices,
                     collaborators.documentationService, collaborators.dtmBase, collaborators.operations),
      m_collaborators(collaborators)
{
}

_bstr_t CMenuBuilder::GetLayoutDescription(CUserInfo*, const _bstr_t& progId, LONG)
{
    return EmptyLayout(L"Error in CMenuBuilder::GetLayoutDescription - layouts from the menus are not available",
                       progId);
}

_bstr_t CMenuBuilder::GetMenuLayoutDescription(CUserInfo*, const _bstr_t& progId, LONG, LONG)
{
    return EmptyLayout(L"Error in CMenuBuilder::GetMenuLayoutDescription - layouts from the menus are not available",
                       progId);
}

_bstr_t CMenuBuilder::BuildNavigationStatusXml(LONG /*dataSetId*/, const _bstr_t& /*progId*/, LONG /*parameterId*/)
{
    // No navigation entries are built from the menus yet: the navigation area has no entry states.
    return _bstr_t(L"<UILayoutDescription><NavigationArea/></UILayoutDescription>");
}
