// The menu trees: building them through IMenuBuilder and finding items, entries and layouts.
#include "DeviceModel/uidescription/MenuBuilder.h"

#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/uidescription/TabContainerMenuItem.h"
#include "dtmframework/documents/UserInfo.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/CommonServices.h"

#include <algorithm>
#include <string>

CMenuBuilder::CMenuBuilder(const UIServiceCollaborators& collaborators)
    : CUIServiceBase(collaborators.parameters, collaborators.communication, collaborators.commonServices,
                     collaborators.documentationService, collaborators.dtmBase, collaborators.operations),
      m_collaborators(collaborators)
{
    if (collaborators.parameters)
        m_pCurrentDataSet = collaborators.parameters->GetActiveDataSet();
}

// The items own their sub-menus and entries: deleting the roots deletes the trees.
CMenuBuilder::~CMenuBuilder()
{
    // The cursor and m_itemsInOrder point into the trees that m_layouts owns, so they are emptied
    // before those trees go.
    m_pCurrentItem = nullptr;
    m_itemsInOrder.clear();
    m_layouts.clear();
}

INameLookup* CMenuBuilder::Lookup() const
{
    ICommonServices* services = GetCommonServices();
    return services ? services->GetLookup() : nullptr;
}

void CMenuBuilder::LogWarning(const _bstr_t& message, const _bstr_t& details) const
{
    IDeviceModelLogger* logger = GetCommonServices() ? GetCommonServices()->GetLogger() : nullptr;
    if (logger)
        logger->Log(DeviceModelLogWarning, message, details);
}

DWORD CMenuBuilder::GetUserMask() const
{
    CAutoLock lock(RequestLock());
    return m_userMask;
}

// Builds one base level and adds up to two rights: level 2 for an administrator gives
// USER_LEVEL_MAINTENANCE | USER_LEVEL_ADMINISTRATOR. No user, an unknown level or a failing level
// query gives the observer level. Each query has its own try block, so a failure in one keeps what
// the others gave.
DWORD CMenuBuilder::UserLevelMaskOf(CUserInfo* userInfo)
{
    if (!userInfo)
        return USER_LEVEL_OBSERVER;
    DWORD mask = USER_LEVEL_OBSERVER;
    try {
        switch (userInfo->GetUserLevel()) {
        case 1:
            mask = USER_LEVEL_OPERATOR;
            break;
        case 2:
            mask = USER_LEVEL_MAINTENANCE;
            break;
        case 3:
            mask = USER_LEVEL_PLANNING_ENGINEER;
            break;
        default:
            mask = USER_LEVEL_OBSERVER;
            break;
        }
    } catch (...) {
        mask = USER_LEVEL_OBSERVER;
    }
    // Without a user document both queries fail; a failure adds nothing.
    try {
        if (userInfo->IsAdministrator())
            mask |= USER_LEVEL_ADMINISTRATOR;
    } catch (...) {
    }
    try {
        if (userInfo->IsOEMService())
            mask |= USER_LEVEL_OEM_SERVICE;
    } catch (...) {
    }
    return mask;
}

// ---------------------------------------------------------------------------------------------
// Entries

void CMenuBuilder::AddNewEntry(MenuEntry entry, LONG indexId)
{
    if (!m_pCurrentItem) {
        LogWarning(L"CMenuBuilder: an entry was given before any layout was begun; it is dropped", L"");
        return;
    }
    // The id is read before the entry is moved away. indexId wins over entry.id:
    // AddParameterWithId with entry id 500 and parameter 17 makes an entry found under 500, not
    // under 17.
    const LONG id = indexId != 0 ? indexId : entry.id;
    const LONG index = m_pCurrentItem->AddEntry(std::move(entry));
    // An entry that a tab container does not keep is gone: it must not be found later.
    if (index < 0) {
        LogWarning(L"CMenuBuilder: a tab container keeps no entries; the entry is dropped",
                   _bstr_t(std::to_wstring(m_pCurrentItem->GetId()).c_str()));
        return;
    }
    // An entry with id 0 stays in the tree but cannot be found by id.
    if (id == 0)
        return;
    const EntryPlace place{id, m_openItems.back(), index};
    std::vector<EntryPlace>& entries = m_entries.Edit();
    // The index is kept sorted by id because FindPlace bisects it. With 10, 20 and 30 present, 25
    // goes in before 30, while a second 20 takes over the place of the first, whose entry stays in
    // the tree but is no longer found.
    const auto at = std::ranges::lower_bound(entries, id, {}, &EntryPlace::id);
    if (at != entries.end() && at->id == id)
        *at = place;
    else
        entries.insert(at, place);
}

// The designated initializers must follow the order in which MenuEntry declares its members; what
// is left out, such as bitMask and gaugeStyle, keeps its default.
MenuEntry CMenuBuilder::NewParameterEntry(LONG type, LONG parameterId, bool visible, bool readOnly, bool autoSize,
                                          LONG helpContextId, LONG controlWidth, bool showInstanceDatasetIcon)
{
    return MenuEntry{.type = type,
                     .id = parameterId,
                     .controlWidth = controlWidth,
                     .helpContextId = helpContextId,
                     .readOnly = readOnly,
                     .visible = visible,
                     .autoSize = autoSize,
                     .showInstanceDatasetIcon = showInstanceDatasetIcon};
}

void CMenuBuilder::AddParameter(LONG parameterId, bool visible, bool readOnly, bool autoSize, LONG helpContextId,
                                LONG controlWidth, bool showInstanceDatasetIcon)
{
    AddNewEntry(NewParameterEntry(MENU_ENTRY_PARAMETER, parameterId, visible, readOnly, autoSize, helpContextId,
                                  controlWidth, showInstanceDatasetIcon));
}

// entryId becomes the controlId and the key of the index, while entry.id remains the parameter's.
// That lets one parameter appear in several places and each entry be found.
void CMenuBuilder::AddParameterWithId(LONG entryId, LONG parameterId, bool visible, bool readOnly, bool autoSize,
                                      LONG helpContextId, LONG controlWidth, bool showInstanceDatasetIcon)
{
    MenuEntry entry = NewParameterEntry(MENU_ENTRY_PARAMETER, parameterId, visible, readOnly, autoSize, helpContextId,
                                        controlWidth, showInstanceDatasetIcon);
    entry.controlId = entryId;
    AddNewEntry(std::move(entry), entryId);
}

void CMenuBuilder::AddGaugeParameter(LONG parameterId, bool visible, bool readOnly, bool autoSize, LONG helpContextId,
                                     LONG controlWidth, bool showInstanceDatasetIcon)
{
    MenuEntry entry = NewParameterEntry(MENU_ENTRY_PARAMETER, parameterId, visible, readOnly, autoSize, helpContextId,
                                        controlWidth, showInstanceDatasetIcon);
    entry.gaugeStyle = true;
    AddNewEntry(std::move(entry));
}

void CMenuBuilder::AddHiddenParameter(LONG parameterId, bool visible, bool readOnly, bool autoSize, LONG helpContextId,
                                      LONG controlWidth, bool showInstanceDatasetIcon)
{
    AddNewEntry(NewParameterEntry(MENU_ENTRY_HIDDEN_PARAMETER, parameterId, visible, readOnly, autoSize, helpContextId,
                                  controlWidth, showInstanceDatasetIcon));
}

// The entry is indexed under the parameter's id. Of two bits of parameter 40, only the one added
// last is found under 40; AddParameterBitWithId keeps them apart by their entry ids.
void CMenuBuilder::AddParameterBit(LONG parameterId, DWORD bitMask, bool visible, bool readOnly, bool autoSize,
                                   LONG helpContextId, LONG controlWidth, bool showInstanceDatasetIcon)
{
    MenuEntry entry = NewParameterEntry(MENU_ENTRY_PARAMETER, parameterId, visible, readOnly, autoSize, helpContextId,
                                        controlWidth, showInstanceDatasetIcon);
    entry.bitMask = bitMask;
    AddNewEntry(std::move(entry));
}

void CMenuBuilder::AddParameterBitWithId(LONG entryId, LONG parameterId, DWORD bitMask, bool visible, bool readOnly,
                                         bool autoSize, LONG helpContextId, LONG controlWidth,
                                         bool showInstanceDatasetIcon)
{
    MenuEntry entry = NewParameterEntry(MENU_ENTRY_PARAMETER, parameterId, visible, readOnly, autoSize, helpContextId,
                                        controlWidth, showInstanceDatasetIcon);
    entry.bitMask = bitMask;
    entry.controlId = entryId;
    AddNewEntry(std::move(entry), entryId);
}

void CMenuBuilder::AddCustomDialog(LONG dialogId)
{
    AddNewEntry(MenuEntry{.type = MENU_ENTRY_CUSTOM_DIALOG, .id = dialogId});
}

void CMenuBuilder::AddFloatBar(LONG parameterId, bool horizontalBar, bool visible, bool showInstanceDatasetIcon)
{
    AddNewEntry(MenuEntry{.type = MENU_ENTRY_FLOAT_BAR,
                          .id = parameterId,
                          .visible = visible,
                          .horizontalBar = horizontalBar,
                          .showInstanceDatasetIcon = showInstanceDatasetIcon});
}

void CMenuBuilder::AddMethod(const _bstr_t& methodName, bool visible)
{
    AddNewEntry(MenuEntry{.text = methodName, .type = MENU_ENTRY_METHOD, .visible = visible});
}

void CMenuBuilder::AddMethodWithId(LONG entryId, const _bstr_t& methodName, bool visible, bool readOnly)
{
    AddNewEntry(MenuEntry{.text = methodName,
                          .type = MENU_ENTRY_METHOD_WITH_ID,
                          .id = entryId,
                          .readOnly = readOnly,
                          .visible = visible});
}

void CMenuBuilder::AddCaption(const _bstr_t& label, bool visible)
{
    AddNewEntry(MenuEntry{.text = label, .type = MENU_ENTRY_CAPTION, .visible = visible});
}

void CMenuBuilder::AddCaptionWithId(LONG entryId, const _bstr_t& label, LONG size, bool visible)
{
    AddNewEntry(MenuEntry{.text = label,
                          .type = size == 2 ? MENU_ENTRY_BIG_CAPTION : MENU_ENTRY_CAPTION,
                          .id = entryId,
                          .visible = visible});
}

void CMenuBuilder::AddTwoColumnCaption(LONG entryId, const _bstr_t& label, LONG size, bool visible)
{
    AddTwoColumnCaptionWithSpan(entryId, label, 2, size, visible);
}

void CMenuBuilder::AddTwoColumnCaptionWithSpan(LONG entryId, const _bstr_t& label, BYTE columnSpan, LONG size,
                                               bool visible)
{
    AddNewEntry(MenuEntry{.text = label,
                          .type = size == 2 ? MENU_ENTRY_BIG_TWO_COLUMN_CAPTION : MENU_ENTRY_TWO_COLUMN_CAPTION,
                          .id = entryId,
                          .controlId = entryId,
                          .visible = visible,
                          .columnSpan = columnSpan});
}

void CMenuBuilder::AddStaticText(const _bstr_t& label, bool visible)
{
    AddNewEntry(MenuEntry{.text = label, .type = MENU_ENTRY_STATIC_TEXT, .visible = visible});
}

void CMenuBuilder::AddStaticTextWithId(LONG entryId, const _bstr_t& label, bool visible)
{
    AddNewEntry(MenuEntry{
        .text = label, .type = MENU_ENTRY_STATIC_TEXT, .id = entryId, .controlId = entryId, .visible = visible});
}

void CMenuBuilder::AddStaticEdit(LONG entryId, const _bstr_t& text, bool visible)
{
    AddNewEntry(MenuEntry{
        .text = text, .type = MENU_ENTRY_STATIC_EDIT, .id = entryId, .controlId = entryId, .visible = visible});
}

// Stores the id of the array and the path of indexes, not the parameter itself;
// CDocumentationService resolves that when it writes the entry. References through one array share
// its id as their key, so the latest is found.
void CMenuBuilder::AddReferencedParameter(LONG referenceArrayId, const IndexPath& indexPath, bool visible,
                                          bool readOnly, bool showInstanceDatasetIcon)
{
    AddNewEntry(MenuEntry{.indexPath = indexPath,
                          .type = MENU_ENTRY_REFERENCED_PARAMETER,
                          .id = referenceArrayId,
                          .readOnly = readOnly,
                          .visible = visible,
                          .showInstanceDatasetIcon = showInstanceDatasetIcon});
}

void CMenuBuilder::AddImage(const _bstr_t& imagePath)
{
    AddNewEntry(MenuEntry{.text = imagePath, .type = MENU_ENTRY_IMAGE});
}

void CMenuBuilder::AddImageWithId(LONG entryId, const _bstr_t& imagePath)
{
    AddNewEntry(MenuEntry{.text = imagePath, .type = MENU_ENTRY_IMAGE, .id = entryId});
}

void CMenuBuilder::NextColumn()
{
    AddNewEntry(MenuEntry{.type = MENU_ENTRY_NEXT_COLUMN});
}

void CMenuBuilder::NextColumnWithId(LONG entryId)
{
    AddNewEntry(MenuEntry{.type = MENU_ENTRY_NEXT_COLUMN, .id = entryId, .controlId = entryId});
}

void CMenuBuilder::NewRow()
{
    AddNewEntry(MenuEntry{.type = MENU_ENTRY_NEW_ROW});
}

// Acts on the item that is open now, so it has to be called between the begin and the end of that
// item. EndMenu gives the layout's mask only to items that still have none.
void CMenuBuilder::AddUserMask(DWORD mask)
{
    if (m_pCurrentItem)
        m_pCurrentItem->AddUserMask(mask);
}

void CMenuBuilder::SetVerticalDivider(bool divider)
{
    if (m_pCurrentItem)
        m_pCurrentItem->SetVerticalDivider(divider);
}

// ---------------------------------------------------------------------------------------------
// Items and layouts

void CMenuBuilder::BeginLayout(const _bstr_t& progId, bool hideNavigation)
{
    // Starts a tree of its own, while the positions in m_itemsInOrder and the id indexes run on
    // across layouts. A layout needs no end call: the next one restarts the stack of open items
    // with its own root.
    MenuLayout layout;
    layout.progId = progId;
    layout.hideNavigation = hideNavigation;
    layout.root = std::make_unique<CMenuItemBase>(kLayoutRootId, nullptr, _bstr_t(L""), true);
    // EndMenu hands this mask down to items that got none of their own.
    layout.root->AddUserMask(USER_LEVEL_EVERYONE);
    m_pCurrentItem = layout.root.get();
    m_openItems.assign(1, static_cast<LONG>(m_itemsInOrder.size()));
    m_itemsInOrder.push_back(m_pCurrentItem);
    // The root lives on the heap, so the raw pointers to it stay good when the layout is moved and
    // when m_layouts grows.
    m_layouts.push_back(std::move(layout));
}

LONG CMenuBuilder::NextGeneratedId()
{
    return ++m_generatedId;
}

// Gives the item to the one under the cursor and moves the cursor into it. The callers have made
// sure that there is a cursor item and, for a tab page, that it is a tab container; neither is
// tested here.
void CMenuBuilder::BeginItem(std::unique_ptr<CMenuItemBase> item, bool tabPage, const _bstr_t& name, bool explicitId)
{
    CMenuItemBase* begun = item.get();
    const LONG id = begun->GetId();
    if (tabPage) {
        auto* container = dynamic_cast<CTabContainerMenuItem*>(m_pCurrentItem);
        container->AddTabPage(std::move(item));
    } else {
        m_pCurrentItem->AddChild(std::move(item));
    }
    m_pCurrentItem = begun;
    m_openItems.push_back(static_cast<LONG>(m_itemsInOrder.size()));
    m_itemsInOrder.push_back(begun);
    if (INameLookup* lookup = Lookup()) {
        // An id already registered keeps its name. A generated id without a name gets one made
        // from the number, such as "MenuItem7" for 7; an explicit id without a name is registered
        // with the empty text.
        if (!lookup->HasID(id)) {
            _bstr_t registered = name;
            if (!explicitId && name.length() == 0)
                registered = _bstr_t((L"MenuItem" + std::to_wstring(id)).c_str());
            lookup->Register(id, registered);
        }
    }
    // Only explicit ids enter the sorted index, so FindMenuItem does not find items with generated
    // ones; FindMenuItemByName, which walks the tree, can. A repeated id leads to the item begun
    // last.
    if (explicitId) {
        const ItemPlace place{id, m_openItems.back()};
        std::vector<ItemPlace>& items = m_items.Edit();
        const auto at = std::ranges::lower_bound(items, id, {}, &ItemPlace::id);
        if (at != items.end() && at->id == id)
            *at = place;
        else
            items.insert(at, place);
    }
}

void CMenuBuilder::BeginMenu(LONG menuId, const _bstr_t& name, const _bstr_t& label, bool visible, LONG helpContextId)
{
    if (!m_pCurrentItem) {
        LogWarning(L"CMenuBuilder: a menu was begun before any layout; it is dropped", _bstr_t(name));
        return;
    }
    auto item = std::make_unique<CMenuItemBase>(menuId, m_pCurrentItem, label, visible);
    item->SetHelpContextId(helpContextId);
    BeginItem(std::move(item), false, name, true);
}

void CMenuBuilder::BeginMenuAutoId(const _bstr_t& label, const _bstr_t& name, bool visible)
{
    if (!m_pCurrentItem) {
        LogWarning(L"CMenuBuilder: a menu was begun before any layout; it is dropped", _bstr_t(name));
        return;
    }
    BeginItem(std::make_unique<CMenuItemBase>(NextGeneratedId(), m_pCurrentItem, label, visible), false, name, false);
}

void CMenuBuilder::BeginTabContainer(LONG id, const _bstr_t& name, const _bstr_t& label, bool visible,
                                     LONG helpContextId)
{
    if (!m_pCurrentItem) {
        LogWarning(L"CMenuBuilder: a tab container was begun before any layout; it is dropped", _bstr_t(name));
        return;
    }
    auto item = std::make_unique<CTabContainerMenuItem>(id, m_pCurrentItem, label, visible);
    item->SetHelpContextId(helpContextId);
    BeginItem(std::move(item), false, name, true);
}

void CMenuBuilder::BeginTabContainerAutoId(const _bstr_t& label, const _bstr_t& name, bool visible)
{
    if (!m_pCurrentItem) {
        LogWarning(L"CMenuBuilder: a tab container was begun before any layout; it is dropped", _bstr_t(name));
        return;
    }
    BeginItem(std::make_unique<CTabContainerMenuItem>(NextGeneratedId(), m_pCurrentItem, label, visible), false, name,
              false);
}

void CMenuBuilder::BeginTabPage(LONG id, const _bstr_t& name, const _bstr_t& label, bool visible, LONG helpContextId)
{
    // A page outside a tab container is dropped, and the cursor stays.
    if (!dynamic_cast<CTabContainerMenuItem*>(m_pCurrentItem))
        return;
    auto page = std::make_unique<CMenuItemBase>(id, m_pCurrentItem, label, visible);
    page->SetHelpContextId(helpContextId);
    BeginItem(std::move(page), true, name, true);
}

void CMenuBuilder::BeginTabPageAutoId(const _bstr_t& label, const _bstr_t& name, bool visible)
{
    // The cast also gives null when no layout was begun, so this one test covers both cases.
    // Unlike a menu without a layout, the page is dropped without a warning, and before an id is
    // drawn.
    if (!dynamic_cast<CTabContainerMenuItem*>(m_pCurrentItem))
        return;
    BeginItem(std::make_unique<CMenuItemBase>(NextGeneratedId(), m_pCurrentItem, label, visible), true, name, false);
}

// Ends whichever item is open without testing that it is a page, so it must pair with a page that
// was really begun.
void CMenuBuilder::EndTabPage()
{
    EndMenu();
}

namespace {

// The item and its children, recursively, that have no mask yet get the mask; pages are not visited.
void GiveMaskToUnmasked(IMenuItem* item, DWORD mask)
{
    // A mask of 0 means that none was given. The walk goes on below an item that has its own mask
    // and passes the same mask down unchanged: an unmasked child of a masked menu gets the mask of
    // the layout root, not that of its menu.
    if (item->GetUserMask() == 0)
        item->AddUserMask(mask);
    for (LONG i = 0; i < item->GetChildCount(); ++i)
        GiveMaskToUnmasked(item->GetChild(i), mask);
}

} // namespace

void CMenuBuilder::EndMenu()
{
    IMenuItem* parent = m_pCurrentItem ? m_pCurrentItem->GetParent() : nullptr;
    if (!parent) {
        // More ends than begins: the cursor stays at the root, so later menus still land in it.
        LogWarning(L"CMenuBuilder::EndMenu - there is no open menu to end; the call is ignored", L"");
        return;
    }
    // Only a root has no parent, so this holds when a top-level menu ends. Its subtree is complete
    // by then, and a single walk can serve it.
    if (!parent->GetParent())
        GiveMaskToUnmasked(m_pCurrentItem, parent->GetUserMask());
    m_pCurrentItem = parent;
    // Cursor and stack move together; otherwise new entries would be indexed under the wrong item.
    m_openItems.pop_back();
}

// The index yields a position in m_itemsInOrder. lower_bound stops at the first id not below the
// wanted one: among 10, 20 and 30 a search for 25 stops at 30, so the id has to be compared again.
IMenuItem* CMenuBuilder::FindMenuItem(LONG itemId)
{
    const std::vector<ItemPlace>& items = m_items.Get();
    const auto at = std::ranges::lower_bound(items, itemId, {}, &ItemPlace::id);
    return at != items.end() && at->id == itemId ? m_itemsInOrder[static_cast<size_t>(at->item)] : nullptr;
}

// The result points into the vector of places and must be used before the next entry is added,
// which may move the elements.
const CMenuBuilder::EntryPlace* CMenuBuilder::FindPlace(LONG id) const
{
    const std::vector<EntryPlace>& entries = m_entries.Get();
    const auto at = std::ranges::lower_bound(entries, id, {}, &EntryPlace::id);
    return at != entries.end() && at->id == id ? &*at : nullptr;
}

const MenuEntry* CMenuBuilder::FindEntry(LONG id) const
{
    const EntryPlace* place = FindPlace(id);
    return place ? m_itemsInOrder[static_cast<size_t>(place->item)]->GetEntry(place->index) : nullptr;
}

// Takes the parameter set's lock a second time when SetEntryText calls it, so that lock must allow
// re-entry by the same thread. It is released on return; a caller that writes through the pointer
// has to hold it itself, as SetEntryText does.
MenuEntry* CMenuBuilder::EditEntry(LONG id)
{
    const EntryPlace* place = FindPlace(id);
    if (!place)
        return nullptr;
    CAutoLock entries(GetParameters() != nullptr ? GetParameters()->GetLock() : nullptr);
    return m_itemsInOrder[static_cast<size_t>(place->item)]->EditEntry(place->index);
}

// False means only that the id is unknown; a text that was already the same gives true. EditEntry
// looks the id up again under the same locks and finds the same place, so its result is not
// tested.
bool CMenuBuilder::SetEntryText(LONG id, const _bstr_t& text)
{
    // The order of every request: the request lock, then the parameter set's (see
    // BuildApplicationViewXml).
    CAutoLock lock(RequestLock());
    CAutoLock entries(GetParameters() != nullptr ? GetParameters()->GetLock() : nullptr);
    const MenuEntry* entry = FindEntry(id);
    if (!entry)
        return false;
    // The same text again leaves shared entries shared.
    if (entry->text != text)
        EditEntry(id)->text = text;
    return true;
}

// The locks are taken in the order of SetEntryText, since the reverse order in one place could
// deadlock. shrink_to_fit may move the array, which does no harm because the places are positions,
// not pointers into it.
void CMenuBuilder::ShareEntries()
{
    CAutoLock lock(RequestLock());
    CAutoLock entries(GetParameters() != nullptr ? GetParameters()->GetLock() : nullptr);
    for (const MenuLayout& layout : m_layouts)
        layout.root->ShareEntries();
    m_items.Share();
    m_entries.Share();
    m_itemsInOrder.shrink_to_fit();
}

// Compares the ProgID exactly, case included, and returns the first match. The pointer leads into
// m_layouts, so it must not be kept past the next BeginLayout.
const MenuLayout* CMenuBuilder::FindLayout(const _bstr_t& progId) const
{
    const std::wstring wanted = progId.wstr();
    for (const MenuLayout& layout : m_layouts)
        if (layout.progId.wstr() == wanted)
            return &layout;
    return nullptr;
}

// Searches depth first, the item before its children. One shared mask bit is enough: a user mask
// of 2 fits an item of mask 6 but not one of mask 4. A misfit hides only that item; its children
// and later items with the same id are still tried.
IMenuItem* CMenuBuilder::FindInTree(IMenuItem* item, LONG itemId, DWORD userMask)
{
    if (!item)
        return nullptr;
    if (item->GetId() == itemId && (item->GetUserMask() & userMask) != 0)
        return item;
    for (LONG i = 0; i < item->GetChildCount(); ++i)
        if (IMenuItem* found = FindInTree(item->GetChild(i), itemId, userMask))
            return found;
    return nullptr;
}

IMenuItem* CMenuBuilder::GetLayoutRoot(const _bstr_t& progId) const
{
    const MenuLayout* layout = FindLayout(progId);
    return layout ? layout->root.get() : nullptr;
}

// The lookup turns the name into an id, then the tree of this one layout is walked instead of
// asking FindMenuItem. That respects the user mask and also reaches generated ids. A lookup that
// throws gives null.
IMenuItem* CMenuBuilder::FindMenuItemByName(DWORD userMask, const _bstr_t& progId, const _bstr_t& name)
{
    const MenuLayout* layout = FindLayout(progId);
    INameLookup* lookup = Lookup();
    if (!layout || !lookup)
        return nullptr;
    LONG id = 0;
    try {
        id = lookup->GetIDForName(name);
    } catch (...) {
        return nullptr;
    }
    return FindInTree(layout->root.get(), id, userMask);
}

// No parameter set, a missing data set, a parameter of another class and a throwing lookup give
// null alike, so the caller has one case to test.
CPrimitiveParameter* CMenuBuilder::GetPrimitiveParameter(LONG dataSetId, LONG parameterId)
{
    IParameters* parameters = GetParameters();
    if (!parameters)
        return nullptr;
    try {
        IVirtualMemory* dataSet = parameters->GetDataSet(dataSetId);
        CParameterBase* parameter = dataSet ? dataSet->LookupParameter(parameterId) : nullptr;
        return dynamic_cast<CPrimitiveParameter*>(parameter);
    } catch (...) {
        return nullptr;
    }
}
