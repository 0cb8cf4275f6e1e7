// The user-interface services of the device model as the device model builds them: the plain UI
// service that reads its layout description from a file, and the menu builder, which is both the
// UI service and the builder the generated menus are built through.
#pragma once

#include "DeviceModel/uidescription/UIServiceBase.h"

#include <memory>

class IDTMNotification;
class ILayoutBuilder;
class IReservedService;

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
    // The DTM's events to the frame (the DTM base of the device model's bundle).
    IDTMNotification* frameEvents = nullptr;
};

// UI-service kind 0: the layouts come from a layout file beside the DTM library.
class CUIService : public CUIServiceBase {
public:
    // Reads the layout file of the path. A file that does not load leaves the service without
    // layout and without builders (every request is answered empty), logs the reason and tells
    // the frame "Error Loading UI Description! DTM's User Interfaces won't work!".
    CUIService(const UIServiceCollaborators& collaborators, const _bstr_t& layoutPath);
    CUIService(const CUIService&) = delete;
    CUIService& operator=(const CUIService&) = delete;
    ~CUIService() override;

    // The file's description of the control of the ProgID, translated.
    _bstr_t GetLayoutDescription(CUserInfo* userInfo, const _bstr_t& progId, LONG dataSetId) override;
    // Always "<UILayoutDescription />": the file gives whole layouts only, so view data from a
    // layout holds no controls in this mode.
    _bstr_t GetMenuLayoutDescription(CUserInfo* userInfo, const _bstr_t& progId, LONG dataSetId, LONG viewId) override;

    bool HasLayout() const { return m_pLayoutBuilder != nullptr; }
    const UIServiceCollaborators& GetCollaborators() const { return m_collaborators; }

private:
    UIServiceCollaborators m_collaborators;
    _bstr_t m_layoutPath;
    std::unique_ptr<ILayoutBuilder> m_pLayoutBuilder;
};

// UI-service kind 1.
class CMenuBuilder : public CUIServiceBase, public IMenuBuilder {
public:
    explicit CMenuBuilder(const UIServiceCollaborators& collaborators);
    CMenuBuilder(const CMenuBuilder&) = delete;
    CMenuBuilder& operator=(const CMenuBuilder&) = delete;
    ~CMenuBuilder() override = default;

    // Layouts are not generated from the menus in this version: both answer the empty layout
    // description and log why.
    _bstr_t GetLayoutDescription(CUserInfo* userInfo, const _bstr_t& progId, LONG dataSetId) override;
    _bstr_t GetMenuLayoutDescription(CUserInfo* userInfo, const _bstr_t& progId, LONG dataSetId, LONG viewId) override;

    const UIServiceCollaborators& GetCollaborators() const { return m_collaborators; }

    // The status-only layout description of a control's navigation in the data set.
    _bstr_t BuildNavigationStatusXml(LONG dataSetId, const _bstr_t& progId, LONG parameterId);

private:
    UIServiceCollaborators m_collaborators;
};
