// The menu model of the DTM's user interfaces and the UI service that is built from it: the
// generated menus fill one menu tree per control ProgID (and the print layouts) through
// IMenuBuilder; CMenuBuilder keeps the trees and answers the controls' layout requests with
// layout descriptions (the navigation tree with the data status of every menu, and the view of
// one menu with one control element per entry) and the navigation status document.
#pragma once

#include "DeviceModel/parameters/IndexPathEntry.h"
#include "DeviceModel/uidescription/MenuItem.h"
#include "DeviceModel/uidescription/MenuSharedList.h"
#include "DeviceModel/uidescription/UIServiceBase.h"
#include "platform/xml/XmlDom.h"

#include <cstddef>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class CPrimitiveParameter;
class CParameterBase;
class CTabContainerMenuItem;
class INameLookup;

// The interface through which the generated menus build the trees. Begin operations make the new
// item the current one; entries go to the current item. Flags are bytes of the menus' tables.
class IMenuBuilder {
public:
    virtual ~IMenuBuilder() = default;
    // A new layout with a root item (id 999999, mask 63), which becomes current.
    virtual void BeginLayout(const _bstr_t& progId, bool hideNavigation) = 0;
    virtual void AddParameter(LONG parameterId, bool visible, bool readOnly, bool autoSize, LONG helpContextId,
                              LONG controlWidth, bool showInstanceDatasetIcon) = 0;
    // Indexed under the entry id, which is also the control id.
    virtual void AddParameterWithId(LONG entryId, LONG parameterId, bool visible, bool readOnly, bool autoSize,
                                    LONG helpContextId, LONG controlWidth, bool showInstanceDatasetIcon) = 0;
    virtual void AddGaugeParameter(LONG parameterId, bool visible, bool readOnly, bool autoSize, LONG helpContextId,
                                   LONG controlWidth, bool showInstanceDatasetIcon) = 0;
    virtual void AddCustomDialog(LONG dialogId) = 0;
    virtual void AddFloatBar(LONG parameterId, bool horizontalBar, bool visible, bool showInstanceDatasetIcon) = 0;
    virtual void AddMethod(const _bstr_t& methodName, bool visible) = 0;
    virtual void AddMethodWithId(LONG entryId, const _bstr_t& methodName, bool visible, bool readOnly) = 0;
    virtual void AddCaption(const _bstr_t& label, bool visible) = 0;
    // size 2: a big caption.
    virtual void AddCaptionWithId(LONG entryId, const _bstr_t& label, LONG size, bool visible) = 0;
    virtual void AddTwoColumnCaption(LONG entryId, const _bstr_t& label, LONG size, bool visible) = 0;
    virtual void AddStaticText(const _bstr_t& label, bool visible) = 0;
    virtual void AddStaticTextWithId(LONG entryId, const _bstr_t& label, bool visible) = 0;
    virtual void AddStaticEdit(LONG entryId, const _bstr_t& text, bool visible) = 0;
    // The index path is copied.
    virtual void AddReferencedParameter(LONG referenceArrayId, const IndexPath& indexPath, bool visible, bool readOnly,
                                        bool showInstanceDatasetIcon) = 0;
    // ORs the mask into the current item.
    virtual void AddUserMask(DWORD mask) = 0;
    virtual void BeginMenu(LONG menuId, const _bstr_t& name, const _bstr_t& label, bool visible,
                           LONG helpContextId) = 0;
    virtual void BeginMenuAutoId(const _bstr_t& label, const _bstr_t& name, bool visible) = 0;
    virtual void BeginTabContainer(LONG id, const _bstr_t& name, const _bstr_t& label, bool visible,
                                   LONG helpContextId) = 0;
    virtual void BeginTabContainerAutoId(const _bstr_t& label, const _bstr_t& name, bool visible) = 0;
    // Only while a tab container is current; otherwise nothing happens.
    virtual void BeginTabPage(LONG id, const _bstr_t& name, const _bstr_t& label, bool visible, LONG helpContextId) = 0;
    virtual void BeginTabPageAutoId(const _bstr_t& label, const _bstr_t& name, bool visible) = 0;
    virtual void EndTabPage() = 0;
    // The parent becomes current; a top-level menu's subtree gets mask 63 where it has none.
    virtual void EndMenu() = 0;
    // The item last begun with the id, in any layout; null for none.
    virtual IMenuItem* FindMenuItem(LONG itemId) = 0;
    // The item of the name in the ProgID's layout that shares a bit with the mask; null for none.
    virtual IMenuItem* FindMenuItemByName(DWORD userMask, const _bstr_t& progId, const _bstr_t& name) = 0;
    // Null when the data set or the parameter is unknown or the parameter is not primitive.
    virtual CPrimitiveParameter* GetPrimitiveParameter(LONG dataSetId, LONG parameterId) = 0;
    virtual void AddImage(const _bstr_t& imagePath) = 0;
    virtual void AddImageWithId(LONG entryId, const _bstr_t& imagePath) = 0;
    virtual void NextColumn() = 0;
    virtual void NextColumnWithId(LONG entryId) = 0;
    virtual void NewRow() = 0;
    virtual void SetVerticalDivider(bool divider) = 0;
    // The entry last added with the id, in any layout; null for none.
    virtual const MenuEntry* FindEntry(LONG id) const = 0;
    // The same entry to change; null for none. Takes the parameter set's lock, under which the
    // layouts read the entries (the update rules hold it already). Entries shared with other device
    // models are copied first (IMenuItem::EditEntry): a pointer from FindEntry is read again after.
    virtual MenuEntry* EditEntry(LONG id) = 0;
    // Sets the text of the entry last added with the id under the locks under which the layouts
    // read it, so that a method on the worker can write what a control's layout shows; false
    // for an id without entry.
    virtual bool SetEntryText(LONG id, const _bstr_t& text) = 0;
    virtual void AddHiddenParameter(LONG parameterId, bool visible, bool readOnly, bool autoSize, LONG helpContextId,
                                    LONG controlWidth, bool showInstanceDatasetIcon) = 0;
    virtual void AddParameterBit(LONG parameterId, DWORD bitMask, bool visible, bool readOnly, bool autoSize,
                                 LONG helpContextId, LONG controlWidth, bool showInstanceDatasetIcon) = 0;
    virtual void AddParameterBitWithId(LONG entryId, LONG parameterId, DWORD bitMask, bool visible, bool readOnly,
                                       bool autoSize, LONG helpContextId, LONG controlWidth,
                                       bool showInstanceDatasetIcon) = 0;
    virtual void AddTwoColumnCaptionWithSpan(LONG entryId, const _bstr_t& label, BYTE columnSpan, LONG size,
                                             bool visible) = 0;
};

// One control's layout: its ProgID, whether its navigation area is hidden, and its tree.
struct MenuLayout {
    _bstr_t progId;
    bool hideNavigation = false;
    std::unique_ptr<CMenuItemBase> root;
};

// The data status of a menu in the navigation.
enum NavigationDataStatus : DWORD {
    NAVIGATION_STATUS_OK = 0,
    NAVIGATION_STATUS_MODIFIED = 3,
    NAVIGATION_STATUS_CHECK_FAILED = 4,
    NAVIGATION_STATUS_OUT_OF_DATE = 5,
    NAVIGATION_STATUS_FAILED_AND_MODIFIED = 7,
};

struct MenuItemStatus {
    DWORD state = NAVIGATION_STATUS_OK;
    _bstr_t semanticError{L""};
};

// UI-service kind 1. The tree is built once while the device model starts; afterwards only the
// visible flags of items and the texts of entries change. Every request of the layouts, the
// views and the navigation status (the menu display of a device method included) runs under the
// UI service's request lock, because they share the builder's cursor (current data set, user
// mask, new-row flag and column); the status walk reads values under the data set's lock.
class CMenuBuilder : public CUIServiceBase, public IMenuBuilder {
public:
    static constexpr LONG kLayoutRootId = 999999;
    static constexpr LONG kFirstGeneratedId = 1000000;

    explicit CMenuBuilder(const UIServiceCollaborators& collaborators);
    CMenuBuilder(const CMenuBuilder&) = delete;
    CMenuBuilder& operator=(const CMenuBuilder&) = delete;
    ~CMenuBuilder() override;

    // The navigation tree of the control with the data status of its menus; the stored user mask
    // becomes that of the user information. A menu that fails is left out and logged.
    _bstr_t GetLayoutDescription(CUserInfo* userInfo, const _bstr_t& progId, LONG dataSetId) override;
    // The view of one menu of the control's layout after the template's placeholder view; the
    // template itself when the control has no layout, the menu is not found or writing fails.
    _bstr_t GetMenuLayoutDescription(CUserInfo* userInfo, const _bstr_t& progId, LONG dataSetId, LONG menuId) override;

    // IMenuBuilder
    void BeginLayout(const _bstr_t& progId, bool hideNavigation) override;
    void AddParameter(LONG parameterId, bool visible, bool readOnly, bool autoSize, LONG helpContextId,
                      LONG controlWidth, bool showInstanceDatasetIcon) override;
    void AddParameterWithId(LONG entryId, LONG parameterId, bool visible, bool readOnly, bool autoSize,
                            LONG helpContextId, LONG controlWidth, bool showInstanceDatasetIcon) override;
    void AddGaugeParameter(LONG parameterId, bool visible, bool readOnly, bool autoSize, LONG helpContextId,
                           LONG controlWidth, bool showInstanceDatasetIcon) override;
    void AddCustomDialog(LONG dialogId) override;
    void AddFloatBar(LONG parameterId, bool horizontalBar, bool visible, bool showInstanceDatasetIcon) override;
    void AddMethod(const _bstr_t& methodName, bool visible) override;
    void AddMethodWithId(LONG entryId, const _bstr_t& methodName, bool visible, bool readOnly) override;
    void AddCaption(const _bstr_t& label, bool visible) override;
    void AddCaptionWithId(LONG entryId, const _bstr_t& label, LONG size, bool visible) override;
    void AddTwoColumnCaption(LONG entryId, const _bstr_t& label, LONG size, bool visible) override;
    void AddStaticText(const _bstr_t& label, bool visible) override;
    void AddStaticTextWithId(LONG entryId, const _bstr_t& label, bool visible) override;
    void AddStaticEdit(LONG entryId, const _bstr_t& text, bool visible) override;
    void AddReferencedParameter(LONG referenceArrayId, const IndexPath& indexPath, bool visible, bool readOnly,
                                bool showInstanceDatasetIcon) override;
    void AddUserMask(DWORD mask) override;
    void BeginMenu(LONG menuId, const _bstr_t& name, const _bstr_t& label, bool visible, LONG helpContextId) override;
    void BeginMenuAutoId(const _bstr_t& label, const _bstr_t& name, bool visible) override;
    void BeginTabContainer(LONG id, const _bstr_t& name, const _bstr_t& label, bool visible,
                           LONG helpContextId) override;
    void BeginTabContainerAutoId(const _bstr_t& label, const _bstr_t& name, bool visible) override;
    void BeginTabPage(LONG id, const _bstr_t& name, const _bstr_t& label, bool visible, LONG helpContextId) override;
    void BeginTabPageAutoId(const _bstr_t& label, const _bstr_t& name, bool visible) override;
    void EndTabPage() override;
    // At a layout root nothing happens but a warning record.
    void EndMenu() override;
    IMenuItem* FindMenuItem(LONG itemId) override;
    IMenuItem* FindMenuItemByName(DWORD userMask, const _bstr_t& progId, const _bstr_t& name) override;
    CPrimitiveParameter* GetPrimitiveParameter(LONG dataSetId, LONG parameterId) override;
    void AddImage(const _bstr_t& imagePath) override;
    void AddImageWithId(LONG entryId, const _bstr_t& imagePath) override;
    void NextColumn() override;
    void NextColumnWithId(LONG entryId) override;
    void NewRow() override;
    void SetVerticalDivider(bool divider) override;
    const MenuEntry* FindEntry(LONG id) const override;
    MenuEntry* EditEntry(LONG id) override;
    bool SetEntryText(LONG id, const _bstr_t& text) override;
    void AddHiddenParameter(LONG parameterId, bool visible, bool readOnly, bool autoSize, LONG helpContextId,
                            LONG controlWidth, bool showInstanceDatasetIcon) override;
    void AddParameterBit(LONG parameterId, DWORD bitMask, bool visible, bool readOnly, bool autoSize,
                         LONG helpContextId, LONG controlWidth, bool showInstanceDatasetIcon) override;
    void AddParameterBitWithId(LONG entryId, LONG parameterId, DWORD bitMask, bool visible, bool readOnly,
                               bool autoSize, LONG helpContextId, LONG controlWidth,
                               bool showInstanceDatasetIcon) override;
    void AddTwoColumnCaptionWithSpan(LONG entryId, const _bstr_t& label, BYTE columnSpan, LONG size,
                                     bool visible) override;

    // Appends the view of the item (a GenericView, or a TabbedContainer with a view per visible
    // tab page) to the parent element, in the data set of the last request; an existing
    // GenericView of the item there receives the controls. E_POINTER without parent; a control
    // that cannot be written is left out and logged.
    void BuildApplicationViewXml(IMenuItem* item, IXMLDOMNode* parent);
    // The same in the given data set (none: no control is written); the data set of the last
    // request stays current for the requests that follow.
    void BuildApplicationViewXml(IMenuItem* item, IXMLDOMNode* parent, IVirtualMemory* dataSet);
    // The status document of the control's navigation in the data set: one ApplicationView per
    // shown menu, descendants first, for the user mask of the last layout request. The third
    // argument is not used.
    _bstr_t BuildNavigationStatusXml(LONG dataSetId, const _bstr_t& progId, LONG unused = 0);
    // The data status of the item's own entries in the data set, and the text of the last
    // failed check.
    MenuItemStatus GetMenuItemStatus(IVirtualMemory* dataSet, IMenuItem* item);
    // The root item of the ProgID's (first) layout; null when there is none.
    IMenuItem* GetLayoutRoot(const _bstr_t& progId) const;
    // Once the trees are built: every item's entries and the indexes of items and entries refer to
    // the process's one copy of equal ones from now on (IMenuItem::ShareEntries), so that device
    // models of one type keep their menus once; what changes later is copied first and stays the
    // changing model's.
    void ShareEntries();
    // Every layout in the order begun; the trees are the builder's.
    const std::vector<MenuLayout>& GetLayouts() const { return m_layouts; }

    // The user levels of the frame's user information: the role's bit (1 without document or for
    // an unknown role), and 32 for an administrator and 16 for the OEM service.
    static DWORD UserLevelMaskOf(CUserInfo* userInfo);

    const UIServiceCollaborators& GetCollaborators() const { return m_collaborators; }
    // The mask that the next status document uses (that of the last layout request).
    DWORD GetUserMask() const;

private:
    // The new entry (the defaults of MenuEntry but for the fields given) appended to the current item
    // and, when it was kept and has an id, indexed under indexId (the entry's id when 0).
    void AddNewEntry(MenuEntry entry, LONG indexId = 0);
    static MenuEntry NewParameterEntry(LONG type, LONG parameterId, bool visible, bool readOnly, bool autoSize,
                                       LONG helpContextId, LONG controlWidth, bool showInstanceDatasetIcon);
    // Makes the item current and registers its name; explicit ids are indexed.
    void BeginItem(std::unique_ptr<CMenuItemBase> item, bool tabPage, const _bstr_t& name, bool explicitId);
    LONG NextGeneratedId();
    const MenuLayout* FindLayout(const _bstr_t& progId) const;
    static IMenuItem* FindInTree(IMenuItem* item, LONG itemId, DWORD userMask);
    INameLookup* Lookup() const;
    // A warning (level 1) through the device-model logger.
    void LogWarning(const _bstr_t& message, const _bstr_t& details) const;

    // Layout descriptions (MenuBuilderLayout.cpp).
    void BuildNavigationXml(IMenuItem* item, IXMLDOMNode* parent);
    void PruneNavigation(IXMLDOMNode* entryParent, IXMLDOMNode* applicationArea);
    void WriteViewEntries(IMenuItem* item, IXMLDOMElement* view);
    void WriteDevicePicture(IXMLDOMElement* view);
    // The view's element for the entry; failures are the caller's.
    void WriteEntry(const MenuEntry& entry, IXMLDOMElement* view);

    // Control elements (MenuBuilderControls.cpp).
    void BuildParameterControlXml(const MenuEntry& entry, CParameterBase* parameter, IXMLDOMElement* view);
    void BuildMethodControlXml(const MenuEntry& entry, IXMLDOMElement* view);
    void BuildFloatBarXml(const MenuEntry& entry, IXMLDOMElement* view);
    void WriteLocation(IXMLDOMElement* control, BYTE columnSpan = 0);

    // Navigation status (MenuBuilderStatus.cpp).
    void SetNavigationItemStatus(IMenuItem* item, IXMLDOMElement* entry);
    DWORD BuildApplicationViewStatusXml(IMenuItem* item, IXMLDOMNode* navigation, IVirtualMemory* dataSet);

    UIServiceCollaborators m_collaborators;
    IVirtualMemory* m_pCurrentDataSet = nullptr;
    IMenuItem* m_pCurrentItem = nullptr;
    std::vector<MenuLayout> m_layouts;
    LONG m_generatedId = kFirstGeneratedId;
    DWORD m_userMask = USER_LEVEL_OBSERVER;
    bool m_addDevicePicture = true;
    bool m_newRow = true;
    BYTE m_column = 0;
    // Items and entries by id, sorted by id; a later one with the same id takes the place of the
    // earlier. An item is named by its position in m_itemsInOrder, an entry by its item and its
    // position there, so that builders of equal menus have equal indexes and share them.
    struct ItemPlace {
        LONG id;
        LONG item;
    };
    struct EntryPlace {
        LONG id;
        LONG item;
        LONG index;
    };
    struct PlaceTraits {
        static bool Same(const ItemPlace& a, const ItemPlace& b) { return a.id == b.id && a.item == b.item; }
        static bool Same(const EntryPlace& a, const EntryPlace& b)
        {
            return a.id == b.id && a.item == b.item && a.index == b.index;
        }
        static std::size_t Key(const ItemPlace& place) { return static_cast<std::size_t>(place.id); }
        static std::size_t Key(const EntryPlace& place) { return static_cast<std::size_t>(place.id); }
    };
    const EntryPlace* FindPlace(LONG id) const;

    // Every item in the order begun, layout roots included.
    std::vector<IMenuItem*> m_itemsInOrder;
    // The positions of the current item and of the items it is in, innermost last.
    std::vector<LONG> m_openItems;
    CMenuSharedList<ItemPlace, PlaceTraits> m_items;
    CMenuSharedList<EntryPlace, PlaceTraits> m_entries;
};
