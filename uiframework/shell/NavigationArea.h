// The navigation tree of a control: each item opens an application view, selecting it shows that
// view; a right click opens the context menu, F1 asks for help on the current view, and in modes 1
// and 2 every item shows the icon of its state.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/controls/TreeView.h"
#include "platform/ui/AtlWindow.h"
#include "uiframework/shell/IdentificationArea.h"
#include "uiframework/shell/InternalUpdateUI.h"
#include "uiframework/shell/TreeItemInfo.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class CPopupHandler;
class IUIController;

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
    // Brings the selected entry into sight. Entries keep the expansion the user left them in, also
    // when the tree is built again from the same entries; entries new to the tree are expanded.
    virtual void EnsureVisible() = 0;
};

// The tree window: created by the shell as the splitter's left pane; its notifications come back
// to it reflected by the control window.
class CNavigationArea : public ATL::CWindowImpl<CNavigationArea>, public IInternalUpdateUI, public INavigationArea {
public:
    DECLARE_WND_SUPERCLASS(L"ZelkNavigationArea", WC_TREEVIEWW)

    // Tree modes: no icons, icons of states the DTM supplies, icons of the views' own states.
    static constexpr int kModeNoIcons = 0;
    static constexpr int kModeSuppliedStates = 1;
    static constexpr int kModeViewStates = 2;

    CNavigationArea();
    ~CNavigationArea() override;
    CNavigationArea(const CNavigationArea&) = delete;
    CNavigationArea& operator=(const CNavigationArea&) = delete;

    BEGIN_MSG_MAP(CNavigationArea)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_HELP, OnHelp)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(WM_USER, OnUser)
    MESSAGE_HANDLER(WM_RBUTTONUP, OnRightButtonUp)
    MESSAGE_HANDLER(OCM_NOTIFY, OnReflectedNotify)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    void UpdateUI(long, const _bstr_t&) override {}

    void ExpandAll() override;
    void CollapseAll() override;
    void SetMode(int mode) override;
    void OnViewStateChanged(int viewId) override;
    void DeleteAll() override;
    bool DeleteItem(HTREEITEM item) override;
    TreeItemInfo* AddEntry(int viewId, const _bstr_t& label, HTREEITEM parent, HTREEITEM insertAfter) override;
    void DeleteChildren(HTREEITEM item) override;
    TreeItemInfo* FindByTag(const _bstr_t& tag) override;
    HTREEITEM FindByViewId(int viewId) override;
    TreeItemInfo* GetItemData(HTREEITEM item) override;
    bool SelectView(int viewId) override;
    int GetMaxRootState() override;
    // Mode 1 only: the states of the status document's ApplicationView elements (viewID, state).
    // A text that is no XML, an element without either attribute (E_POINTER) or a text that is no
    // decimal number raises; the elements before it keep their icons.
    void UpdateFromXml(const _bstr_t& xml) override;
    void ResetStateIcons() override;
    void SetStateIcon(int state, int iconId) override;
    void SetPopupHandler(CPopupHandler* handler) override;
    void Enable(bool enable) override;
    void EnsureVisible() override;

    // Mode 1 only: every item of the view shows the state's icon.
    void SetViewStateIcon(int viewId, int state);
    void SetController(IUIController* controller) { m_controller = controller; }
    int GetMode() const { return m_mode; }
    HIMAGELIST GetImageList() const { return m_images; }
    // The image index that a state shows (0 for a state without an icon of its own).
    int GetStateImage(int state) const { return m_iconMapping.GetImage(state); }

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnHelp(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnUser(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnRightButtonUp(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnReflectedNotify(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    // TVN_SELCHANGINGW: nonzero keeps the old selection.
    LRESULT OnSelectionChanging(const NMTREEVIEWW& change);
    void ShowContextMenu();

    TreeItemInfo* Find(HTREEITEM item) const;
    std::vector<HTREEITEM> RootItems() const;
    std::vector<HTREEITEM> Children(HTREEITEM item) const;
    void ExpandRecursively(HTREEITEM item, UINT action);
    bool IsExpanded(HTREEITEM item) const;
    // The view ids from the top-level entry down to the item's: an entry's place over rebuilds.
    std::wstring EntryPath(HTREEITEM item) const;
    void SetItemImage(HTREEITEM item, int state);
    void SetAllItemsToStateZero();
    // Mode 2: the item's state from its view and its children's; the icons follow when asked.
    int RecomputeState(HTREEITEM item, bool updateIcons);

    std::vector<std::unique_ptr<TreeItemInfo>> m_items; // in the order of adding
    // The places of the entries that were collapsed when the tree was last emptied.
    std::set<std::wstring> m_collapsedPaths;
    CIconMapping m_iconMapping;
    IUIController* m_controller = nullptr;
    int m_mode = kModeNoIcons;
    HIMAGELIST m_images = nullptr;
    std::unique_ptr<CPopupHandler> m_popupHandler;
    // Where the last right button release was, in screen coordinates.
    POINT m_rightClick{0, 0};
    bool m_rightClickKnown = false;
};
