// The UI service of file mode: the layouts of the controls come from a layout file beside the DTM
// library instead of the menus.
#pragma once

#include "DeviceModel/uidescription/UIServiceBase.h"

#include <memory>

class ILayoutBuilder;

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
