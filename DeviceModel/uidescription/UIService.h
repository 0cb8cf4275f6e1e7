// The user-interface services of the device model as the device model builds them: the plain UI
// service that reads its layout description from a file, and the menu builder, which is both the
// UI service and the builder the generated menus are built through.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

class CDTMBase;
class ICommonServices;
class ICommunication;
class IDocumentationService;
class IOperations;
class IParameters;
class IReservedService;

class CBrandingManager;

class IUIService {
public:
    virtual ~IUIService() = default;
    // Values read from the device count as current up to this age (seconds).
    virtual void SetValueAgeLimit(DWORD seconds) { m_valueAgeLimit = seconds; }
    DWORD GetValueAgeLimit() const { return m_valueAgeLimit; }
    // The DTM's branding data, from which the layouts take the device's pictures; not owned.
    void SetBrandingManager(CBrandingManager* branding) { m_pBrandingManager = branding; }
    CBrandingManager* GetBrandingManager() const { return m_pBrandingManager; }

private:
    DWORD m_valueAgeLimit = 0;
    CBrandingManager* m_pBrandingManager = nullptr;
};

class IMenuBuilder {
public:
    virtual ~IMenuBuilder() = default;
};

// The collaborators every UI service is built on; all borrowed.
struct UIServiceCollaborators {
    CDTMBase* dtmBase = nullptr;
    IReservedService* reservedService = nullptr;
    IParameters* parameters = nullptr;
    ICommunication* communication = nullptr;
    ICommonServices* commonServices = nullptr;
    IDocumentationService* documentationService = nullptr;
    IOperations* operations = nullptr;
};

// UI-service kind 0.
class CUIService : public IUIService {
public:
    // Loads the layout description of the path; a failed load is logged and the service stays
    // without a layout.
    CUIService(const UIServiceCollaborators& collaborators, const _bstr_t& layoutPath);
    CUIService(const CUIService&) = delete;
    CUIService& operator=(const CUIService&) = delete;
    ~CUIService() override;

    bool HasLayout() const { return m_layoutLoaded; }
    const UIServiceCollaborators& GetCollaborators() const { return m_collaborators; }

private:
    UIServiceCollaborators m_collaborators;
    _bstr_t m_layoutPath;
    bool m_layoutLoaded = false;
};

// UI-service kind 1.
class CMenuBuilder : public IUIService, public IMenuBuilder {
public:
    explicit CMenuBuilder(const UIServiceCollaborators& collaborators) : m_collaborators(collaborators) {}
    CMenuBuilder(const CMenuBuilder&) = delete;
    CMenuBuilder& operator=(const CMenuBuilder&) = delete;
    ~CMenuBuilder() override = default;

    const UIServiceCollaborators& GetCollaborators() const { return m_collaborators; }

    // The status-only layout description of a control's navigation in the data set.
    _bstr_t BuildNavigationStatusXml(LONG dataSetId, const _bstr_t& progId, LONG parameterId);

private:
    UIServiceCollaborators m_collaborators;
};
