// The navigation tree of a control, as the controller, the parser and the edit model use it.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/controls/TreeView.h"

struct TreeItemInfo;
class CPopupHandler;

class INavigationArea {
public:
    virtual ~INavigationArea() = default;
    virtual void ExpandAll() = 0;
    virtual void CollapseAll() = 0;
    virtual void SetMode(int mode) = 0;
    virtual void OnViewStateChanged(int viewId) = 0;
    virtual void DeleteAll() = 0;
    virtual bool DeleteItem(HTREEITEM item) = 0;
    virtual TreeItemInfo* AddEntry(int viewId, const _bstr_t& label, HTREEITEM parent, HTREEITEM insertAfter) = 0;
    virtual void DeleteChildren(HTREEITEM item) = 0;
    virtual TreeItemInfo* FindByTag(const _bstr_t& tag) = 0;
    virtual HTREEITEM FindByViewId(int viewId) = 0;
    virtual TreeItemInfo* GetItemData(HTREEITEM item) = 0;
    virtual bool SelectView(int viewId) = 0;
    virtual int GetMaxRootState() = 0;
    virtual void UpdateFromXml(const _bstr_t& xml) = 0;
    virtual void ResetStateIcons() = 0;
    virtual void SetStateIcon(int state, int iconId) = 0;
    // Deletes the previous handler and keeps the new one.
    virtual void SetPopupHandler(CPopupHandler* handler) = 0;
    virtual void Enable(bool enable) = 0;
};
