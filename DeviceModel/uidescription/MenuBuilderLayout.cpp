// The layout descriptions of the menu trees: the navigation tree of a control and the view of one
// menu, with the layout cursor that places the control elements in rows and columns.
#include "DeviceModel/BrandingManager.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/IndexPathEntry.h"
#include "DeviceModel/parameters/ParameterBase.h"
#include "DeviceModel/uidescription/LayoutXml.h"
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "DeviceModel/uidescription/TabContainerMenuItem.h"
#include "dtmframework/documents/Translator.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"

#include <string>

using namespace layout_xml;

namespace {

// LoadTemplate parses this afresh for each request, and GetMenuLayoutDescription hands it out
// unchanged when it has no view to show. Its one view has id 0 and no children, which matters to
// PruneNavigation and ChildView.
constexpr const wchar_t* kLayoutTemplate =
    L"<UILayoutDescription><NavigationArea/><ApplicationArea enableIconTooltip='1'>\t<GenericView viewId='0' "
    L"layoutManager='SingleColumnLayout'/></ApplicationArea></UILayoutDescription>";

CComPtr<IXMLDOMDocument2> LoadTemplate()
{
    return GetXMLLoader()->LoadFromString(_bstr_t(kLayoutTemplate), false, &g_NullNamespaceManager);
}

bool Shown(IMenuItem* item, DWORD userMask)
{
    // One shared bit is enough: an item mask of 6 and a user mask of 2 give 2, so the item shows.
    // A mask of 0 on either side hides it.
    return item && item->IsVisible() && (item->GetUserMask() & userMask) != 0;
}

// A level-1 record of the caught failure through the process-wide logger.
void LogFailure(const CBaseException& error, const wchar_t* message)
{
    GetLogger().Log(LOG_LEVEL_ERROR, _bstr_t(L""), error.GetLocation(), _bstr_t(message),
                    error.GetErrorText() + _bstr_t(L": ") + error.GetMessage());
}

// A view of the parent with the view id among its direct children, or null.
CComPtr<IXMLDOMElement> ChildView(IXMLDOMNode* parent, LONG viewId)
{
    return SelectElement(parent, L"./GenericView[@viewId='" + std::to_wstring(viewId) + L"']");
}

} // namespace

// Leaves m_pCurrentDataSet and m_userMask set for the helpers below; BuildNavigationStatusXml,
// which is given no user, reads the same mask. A failure outside the menu loop, such as a template
// that does not load, goes to the caller.
_bstr_t CMenuBuilder::GetLayoutDescription(CUserInfo* userInfo, const _bstr_t& progId, LONG dataSetId)
{
    CAutoLock lock(RequestLock());
    IParameters* parameters = GetParameters();
    if (!parameters)
        return EmptyLayout(L"Error in CMenuBuilder::GetLayoutDescription - there are no parameters", progId);
    // An unknown data set leaves before any document is built.
    m_pCurrentDataSet = parameters->GetDataSet(dataSetId);
    m_userMask = UserLevelMaskOf(userInfo);

    CComPtr<IXMLDOMDocument2> document = LoadTemplate();
    CComPtr<IXMLDOMElement> root = SelectElement(document, L"/UILayoutDescription");
    CComPtr<IXMLDOMNode> navigation = Select(document, L"//NavigationArea");
    CComPtr<IXMLDOMNode> applicationArea = Select(document, L"//ApplicationArea");
    if (const MenuLayout* layout = FindLayout(progId)) {
        SetAttribute(root, L"progId", progId);
        SetAttribute(CComQIPtr<IXMLDOMElement>(navigation.p), L"hide", Flag(layout->hideNavigation));
        IMenuItem* top = layout->root.get();
        for (LONG i = 0; i < top->GetChildCount(); ++i) {
            IMenuItem* menu = top->GetChild(i);
            if (!Shown(menu, m_userMask))
                continue;
            // A menu that cannot be written is left out; the menus after it are still written.
            CBaseException error;
            try {
                // A failure anywhere below this menu arrives here, because each level rethrows it,
                // so the whole menu is missing from the result and not just the failing branch.
                BuildNavigationXml(menu, navigation);
            }
            FRAMEWORK_CATCH_CAPTURE(L"CMenuBuilder::GetLayoutDescription", error)
            if (error.IsSet()) {
                LogFailure(error, L"Error in CMenuBuilder::GetLayoutDescription - a menu of the navigation was left "
                                  L"out");
            }
        }
    }
    // Has to follow the loop, as an entry can be judged only once its sub-entries are in place.
    // The application area here still holds just the template's empty view 0, so what can go is a
    // childless entry with id 0; entries with other ids find no view and stay.
    PruneNavigation(navigation, applicationArea);
    LayoutTranslator().TranslateAttributeValues(document);
    return Xml(document);
}

// Recurses depth first with the new element still detached, so an exception on the way leaves the
// parent untouched. The caller must have set m_userMask and m_pCurrentDataSet.
void CMenuBuilder::BuildNavigationXml(IMenuItem* item, IXMLDOMNode* parent)
{
    if (!item || !parent)
        return;
    CBaseException error;
    try {
        CComPtr<IXMLDOMDocument> document;
        Check(parent->get_ownerDocument(&document));
        if (!document)
            _com_issue_error(E_POINTER);
        CComPtr<IXMLDOMElement> entry;
        Check(document->createElement(_bstr_t(L"Entry"), &entry));
        SetAttribute(entry, L"label", item->GetLabel());
        SetAttribute(entry, L"assignedApplicationViewId", Decimal(item->GetId()));
        IMenuItem* owner = item->GetParent();
        if (owner && owner->GetId() == kLayoutRootId)
            SetAttribute(entry, L"tag", L"RootItem");
        // This status covers the item's own entries; unlike in BuildApplicationViewStatusXml,
        // nothing is rolled up from the children.
        SetNavigationItemStatus(item, entry);
        for (LONG i = 0; i < item->GetChildCount(); ++i) {
            IMenuItem* child = item->GetChild(i);
            if (Shown(child, m_userMask))
                BuildNavigationXml(child, entry);
        }
        // The entry goes in whole or not at all.
        CComPtr<IXMLDOMNode> appended;
        Check(parent->appendChild(entry, &appended));
    }
    FRAMEWORK_CATCH_CAPTURE(L"CMenuBuilder::BuildNavigationXml", error)
    if (error.IsSet())
        error.Rethrow(FRAMEWORK_LOCATION(L"CMenuBuilder::BuildNavigationXml"));
}

// Works from the leaves upwards: a parent is judged after its sub-entries, so one that has just
// lost its last sub-entry is treated as a leaf. If entry 4 holds only entry 9 and both have an
// empty view, 9 goes first and then 4.
void CMenuBuilder::PruneNavigation(IXMLDOMNode* entryParent, IXMLDOMNode* applicationArea)
{
    // The entries are collected first because Remove changes the child list that ForEach would be
    // walking.
    std::vector<CComPtr<IXMLDOMNode>> entries;
    ForEach(entryParent, L"./Entry", [&](IXMLDOMNode* entry) { entries.emplace_back(entry); });
    for (const CComPtr<IXMLDOMNode>& entry : entries) {
        PruneNavigation(entry, applicationArea);
        if (Select(entry, L"./Entry"))
            continue;
        const _bstr_t viewId = Attribute(entry, L"assignedApplicationViewId");
        if (viewId.length() == 0)
            continue;
        CComPtr<IXMLDOMNode> view = Select(applicationArea, L".//GenericView[@viewId='" + viewId.wstr() + L"']");
        if (!view)
            continue;
        VARIANT_BOOL hasChildren = VARIANT_FALSE;
        Check(view->hasChildNodes(&hasChildren));
        if (hasChildren == VARIANT_FALSE)
            Remove(entry);
    }
}

// Unlike GetLayoutDescription it keeps the user mask in a local, so m_userMask keeps its earlier
// value. A failure while building is logged and answered with the bare template, but the data set
// lookup stands before the try, so its exception still reaches the caller.
_bstr_t CMenuBuilder::GetMenuLayoutDescription(CUserInfo* userInfo, const _bstr_t& progId, LONG dataSetId, LONG menuId)
{
    CAutoLock lock(RequestLock());
    IParameters* parameters = GetParameters();
    if (!parameters)
        return EmptyLayout(L"Error in CMenuBuilder::GetMenuLayoutDescription - there are no parameters", progId);
    const _bstr_t bare(kLayoutTemplate);
    m_pCurrentDataSet = parameters->GetDataSet(dataSetId);
    const DWORD userMask = UserLevelMaskOf(userInfo);
    const MenuLayout* layout = FindLayout(progId);
    if (!layout)
        return bare;
    CBaseException error;
    try {
        CComPtr<IXMLDOMDocument2> document = LoadTemplate();
        SetAttribute(SelectElement(document, L"/UILayoutDescription"), L"progId", progId);
        SetAttribute(SelectElement(document, L"//NavigationArea"), L"hide", Flag(layout->hideNavigation));
        IMenuItem* item = FindInTree(layout->root.get(), menuId, userMask);
        if (!item)
            return bare;
        // The view is added beside the template's view 0: a plain menu 12 yields views 0 and 12.
        // An item with id 0 fills the existing view instead.
        BuildApplicationViewXml(item, Select(document, L"//ApplicationArea"));
        LayoutTranslator().TranslateAttributeValues(document);
        return Xml(document);
    }
    FRAMEWORK_CATCH_CAPTURE(L"CMenuBuilder::GetMenuLayoutDescription", error)
    LogFailure(error, L"Error in CMenuBuilder::GetMenuLayoutDescription - the view could not be written");
    return bare;
}

// A tab container becomes a TabbedContainer with one recursive call per visible page; any other
// item becomes a GenericView that WriteViewEntries fills.
void CMenuBuilder::BuildApplicationViewXml(IMenuItem* item, IXMLDOMNode* parent)
{
    if (!parent)
        _com_issue_error(E_POINTER);
    // GetMenuLayoutDescription and the overload below already hold this lock, so it has to let the
    // same thread enter again; the recursion over tab pages needs that too.
    CAutoLock lock(RequestLock());
    // The update rules show, hide and write entries on the thread that changes a value, under the
    // parameter set's lock; the entries are read under it too.
    CAutoLock entriesLock(GetParameters() != nullptr ? GetParameters()->GetLock() : nullptr);
    if (auto* container = dynamic_cast<CTabContainerMenuItem*>(item)) {
        if (container->GetTabPageCount() == 0)
            return;
        CComPtr<IXMLDOMElement> tabs = Append(parent, L"TabbedContainer");
        SetAttribute(tabs, L"viewId", Decimal(container->GetId()));
        for (LONG i = 0; i < container->GetTabPageCount(); ++i) {
            IMenuItem* page = container->GetTabPage(i);
            if (page && page->IsVisible())
                BuildApplicationViewXml(page, tabs);
        }
        return;
    }
    // Each view starts its own grid at column 0 with a row break pending. Tab pages come through
    // here as well, so a page does not inherit the cursor of the one before it.
    m_newRow = true;
    m_column = 0;
    if (!item || !m_pCurrentDataSet)
        return;
    // A view that exists under this parent is reused and gets the entries added, while its
    // attributes stay as they are; the template's view 0 thus keeps its SingleColumnLayout.
    CComPtr<IXMLDOMElement> view = ChildView(parent, item->GetId());
    if (!view) {
        view = Append(parent, L"GenericView");
        SetAttribute(view, L"viewId", Decimal(item->GetId()));
        SetAttribute(view, L"label", item->GetLabel());
        SetAttribute(view, L"layoutManager", L"MultiColumnLayout");
        SetAttribute(view, L"verticalDivider", Flag(item->HasVerticalDivider()));
        if (item->GetHelpContextId() >= 0)
            SetAttribute(view, L"helpContextId", Decimal(item->GetHelpContextId()));
    }
    WriteViewEntries(item, view);
}

// Builds a view for a data set other than the current one. The lock spans the swap, the build and
// the restore, so another request cannot see the temporary data set.
void CMenuBuilder::BuildApplicationViewXml(IMenuItem* item, IXMLDOMNode* parent, IVirtualMemory* dataSet)
{
    CAutoLock lock(RequestLock());
    IVirtualMemory* const previous = m_pCurrentDataSet;
    m_pCurrentDataSet = dataSet;
    try {
        BuildApplicationViewXml(item, parent);
    } catch (...) {
        // The previous data set must come back on a failure too, or later code that reads
        // m_pCurrentDataSet would work on the wrong one.
        m_pCurrentDataSet = previous;
        throw;
    }
    m_pCurrentDataSet = previous;
}

// Break entries write nothing and only move the cursor for the controls after them. For the
// entries A, next column, B, new row, C, the loop adds one to the column before B, and before C
// puts it back to 0 with the row flag set.
void CMenuBuilder::WriteViewEntries(IMenuItem* item, IXMLDOMElement* view)
{
    for (LONG i = 0; i < item->GetEntryCount(); ++i) {
        const MenuEntry* entry = item->GetEntry(i);
        // An invisible break is skipped like an invisible control, so it does not move the cursor.
        if (!entry || !entry->visible)
            continue;
        if (entry->type == MENU_ENTRY_NEXT_COLUMN) {
            ++m_column;
            continue;
        }
        if (entry->type == MENU_ENTRY_NEW_ROW) {
            m_newRow = true;
            m_column = 0;
            continue;
        }
        // A control that cannot be written is left out: the rest of the view stands.
        CBaseException error;
        try {
            WriteEntry(*entry, view);
        }
        FRAMEWORK_CATCH_CAPTURE(L"CMenuBuilder::BuildApplicationViewXml", error)
        if (error.IsSet()) {
            LogFailure(error, L"Error in CMenuBuilder::BuildApplicationViewXml - a control of the view was left out");
        }
        // The row flag applies only to the first entry after a break. The break cases leave
        // through continue, otherwise this line would clear the flag they have just set.
        m_newRow = false;
    }
    // Hidden entries count here: a caption plus one hidden parameter makes 2, so no picture is
    // added. A sole caption must be visible and of the plain type; a big caption does not qualify.
    const LONG count = item->GetEntryCount();
    const MenuEntry* only = count == 1 ? item->GetEntry(0) : nullptr;
    if (m_addDevicePicture && (count == 0 || (only && only->visible && only->type == MENU_ENTRY_CAPTION)))
        WriteDevicePicture(view);
}

void CMenuBuilder::WriteDevicePicture(IXMLDOMElement* view)
{
    CBrandingManager* branding = GetBrandingManager();
    if (!branding) {
        // Without branding data there is no picture to show.
        LogWarning(L"CMenuBuilder: no branding manager, the device picture is not written", L"");
        return;
    }
    CComPtr<IXMLDOMElement> image = Append(view, L"FdtImageControl");
    SetAttribute(image, L"imagePath", branding->GetLargeDevicePicturePath(_bstr_t(L"")));
    SetAttribute(image, L"tag", L"");
    WriteLocation(image);
}

// Turns one entry into at most one control at the cursor. m_pCurrentDataSet is used without a
// test, since BuildApplicationViewXml returns before this point when it is null.
void CMenuBuilder::WriteEntry(const MenuEntry& entry, IXMLDOMElement* view)
{
    switch (entry.type) {
    case MENU_ENTRY_PARAMETER:
        BuildParameterControlXml(entry, m_pCurrentDataSet->LookupParameter(entry.id), view);
        break;
    case MENU_ENTRY_REFERENCED_PARAMETER: {
        CParameterBase* element = ResolveParameterReference(m_pCurrentDataSet, entry.id, entry.indexPath);
        if (!element) {
            LogWarning(L"CMenuBuilder: a referenced parameter does not resolve; it gets no control", Decimal(entry.id));
            break;
        }
        BuildParameterControlXml(entry, element, view);
        break;
    }
    case MENU_ENTRY_METHOD:
    case MENU_ENTRY_METHOD_WITH_ID:
        BuildMethodControlXml(entry, view);
        break;
    case MENU_ENTRY_CAPTION:
    case MENU_ENTRY_BIG_CAPTION: {
        CComPtr<IXMLDOMElement> caption = Append(view, L"FdtCaptionControl");
        SetAttribute(caption, L"label", entry.text);
        if (entry.type == MENU_ENTRY_BIG_CAPTION)
            SetAttribute(caption, L"captionSize", L"Big");
        WriteLocation(caption);
        break;
    }
    case MENU_ENTRY_TWO_COLUMN_CAPTION:
    case MENU_ENTRY_BIG_TWO_COLUMN_CAPTION: {
        CComPtr<IXMLDOMElement> caption = Append(view, L"FdtCaptionControlTwoColumns");
        SetAttribute(caption, L"label", entry.text);
        // Written even when it is 0, unlike the controlId of the static texts below.
        SetAttribute(caption, L"MyControlId", Decimal(entry.controlId));
        if (entry.type == MENU_ENTRY_BIG_TWO_COLUMN_CAPTION)
            SetAttribute(caption, L"captionSize", L"Big");
        WriteLocation(caption, entry.columnSpan);
        break;
    }
    case MENU_ENTRY_STATIC_TEXT:
    case MENU_ENTRY_STATIC_EDIT: {
        CComPtr<IXMLDOMElement> text =
            Append(view, entry.type == MENU_ENTRY_STATIC_TEXT ? L"FdtStaticTextControl" : L"FdtStaticEditControl");
        SetAttribute(text, L"label", entry.text);
        if (entry.controlId != 0)
            SetAttribute(text, L"controlId", Decimal(entry.controlId));
        WriteLocation(text);
        break;
    }
    case MENU_ENTRY_IMAGE: {
        CComPtr<IXMLDOMElement> image = Append(view, L"FdtImageControl");
        SetAttribute(image, L"imagePath", entry.text);
        SetAttribute(image, L"tag", L"");
        WriteLocation(image);
        break;
    }
    case MENU_ENTRY_FLOAT_BAR:
        BuildFloatBarXml(entry, view);
        break;
    case MENU_ENTRY_CUSTOM_DIALOG: {
        CComPtr<IXMLDOMElement> dialog = Append(view, L"FdtCustomDialogControl");
        SetAttribute(dialog, L"tag", Decimal(entry.id));
        WriteLocation(dialog);
        break;
    }
    default:
        // Hidden parameters and unknown types write nothing.
        break;
    }
}
