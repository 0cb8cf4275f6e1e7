// A navigation area of the tests over a real tree view, keeping one entry record per item, and a
// description of the tree as text.
#pragma once

#include "uiframework/shell/NavigationArea.h"
#include "uiframework/shell/TreeItemInfo.h"
#include "uiframework/shell/tests/ShellFakes.h"

#include <list>
#include <map>
#include <string>

namespace shelltest {

// A navigation area over a real tree view, keeping one entry record per item.
class TreeNavigation : public INavigationArea {
public:
    // Keeps the handle without owning it; the tree has to outlive this object.
    explicit TreeNavigation(HWND tree) : m_tree(tree) {}
    // The empty overrides exist because the interface demands them. Those with a result report
    // that nothing was found or done: false, null or 0.
    void ExpandAll() override {}
    void EnsureVisible() override {}
    void CollapseAll() override {}
    void SetMode(int) override {}
    void OnViewStateChanged(int) override {}
    // Counts the call, then empties the tree and the records together. Pointers given out by
    // AddEntry or GetItemData are invalid afterwards.
    void DeleteAll() override
    {
        ++deleteAllCalls;
        SendMessageW(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
        entries.clear();
    }
    bool DeleteItem(HTREEITEM) override { return false; }
    // Inserts the item into the real tree and keeps a record with an empty tag under the handle
    // the tree gave. The caller gets a pointer to the stored record, so a tag written through it
    // is seen by GetItemData and Describe.
    TreeItemInfo* AddEntry(int viewId, const _bstr_t& label, HTREEITEM parent, HTREEITEM after) override
    {
        TVINSERTSTRUCTW insert;
        insert.hParent = parent;
        insert.hInsertAfter = after;
        insert.item.mask = TVIF_TEXT;
        // An empty label may hold a null pointer, from which a std::wstring cannot be built, so it
        // is replaced by an empty text.
        std::wstring text = label.length() ? static_cast<const wchar_t*>(label) : L"";
        insert.item.pszText = text.data();
        HTREEITEM item =
            reinterpret_cast<HTREEITEM>(SendMessageW(m_tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
        entries.push_back(TreeItemInfo{viewId, item, _bstr_t(L"")});
        labels[item] = text;
        return &entries.back();
    }
    void DeleteChildren(HTREEITEM) override {}
    TreeItemInfo* FindByTag(const _bstr_t&) override { return nullptr; }
    // Searches in the order of adding, so with a repeated view id the first entry wins.
    HTREEITEM FindByViewId(int viewId) override
    {
        for (TreeItemInfo& info : entries)
            if (info.viewId == viewId)
                return info.item;
        return nullptr;
    }
    TreeItemInfo* GetItemData(HTREEITEM item) override
    {
        for (TreeItemInfo& info : entries)
            if (info.item == item)
                return &info;
        return nullptr;
    }
    bool SelectView(int) override { return false; }
    int GetMaxRootState() override { return 0; }
    void UpdateFromXml(const _bstr_t&) override {}
    void ResetStateIcons() override {}
    void SetStateIcon(int, int) override {}
    void SetPopupHandler(CPopupHandler*) override {}
    void Enable(bool) override {}

    // Each item as "label/view id/tag" with its children in brackets.
    std::string Describe(HTREEITEM parent = TVI_ROOT)
    {
        // Walks the siblings and calls itself for the children of each. An item A with view id 1
        // and no tag, with a child B with id 2 and tag t, gives "A/1/ [B/2/t]".
        std::string text;
        // TVI_ROOT is a marker and no real item, so the top level needs its own query with a null
        // item.
        HTREEITEM item = reinterpret_cast<HTREEITEM>(
            SendMessageW(m_tree, TVM_GETNEXTITEM, parent == TVI_ROOT ? TVGN_ROOT : TVGN_CHILD,
                         reinterpret_cast<LPARAM>(parent == TVI_ROOT ? nullptr : parent)));
        for (; item; item = reinterpret_cast<HTREEITEM>(
                         SendMessageW(m_tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
            // An item of the tree without a record still appears, with the view id -1 and an empty
            // tag.
            TreeItemInfo* info = GetItemData(item);
            if (!text.empty())
                text += " ";
            text += Narrow(_bstr_t(labels[item].c_str())) + "/" + std::to_string(info ? info->viewId : -1) + "/" +
                    Narrow(info ? info->tag : _bstr_t());
            const std::string children = Describe(item);
            if (!children.empty())
                text += " [" + children + "]";
        }
        return text;
    }
    // Null when no item is selected.
    HTREEITEM Selected() const
    {
        return reinterpret_cast<HTREEITEM>(SendMessageW(m_tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    }

    // A list, because its elements stay in place when more are added; with a vector the pointers
    // returned by AddEntry could dangle.
    std::list<TreeItemInfo> entries;
    std::map<HTREEITEM, std::wstring> labels;
    int deleteAllCalls = 0;

private:
    HWND m_tree;
};

} // namespace shelltest
