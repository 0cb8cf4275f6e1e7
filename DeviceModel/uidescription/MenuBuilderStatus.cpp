// The data status of the menus: whether the values behind a menu are current, changed or fail
// their checks, on the navigation entries of a layout and as the navigation status document.
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/ParameterBase.h"
#include "DeviceModel/uidescription/LayoutXml.h"
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "DeviceModel/uidescription/ParameterDescriptionBuilder.h"
#include "dtmframework/documents/Translator.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"

#include <algorithm>

using namespace layout_xml;

namespace {

constexpr const wchar_t* kStatusTemplate = L"<UILayoutDescription><NavigationArea/></UILayoutDescription>";
constexpr DWORD kStatusValueAgeLimit = 10;

bool Shown(IMenuItem* item, DWORD userMask)
{
    return item && item->IsVisible() && (item->GetUserMask() & userMask) != 0;
}

// Only these two types are looked up as parameters, and id 0 means the entry names none. Captions,
// breaks and the other types therefore have no influence on a menu's status.
bool IsTested(const MenuEntry* entry)
{
    return entry && entry->visible && entry->id != 0 &&
           (entry->type == MENU_ENTRY_PARAMETER || entry->type == MENU_ENTRY_REFERENCED_PARAMETER);
}

} // namespace

// Covers the item's own entries, not its children. A missing data set, a missing item or an item
// without entries gives the default status.
MenuItemStatus CMenuBuilder::GetMenuItemStatus(IVirtualMemory* dataSet, IMenuItem* item)
{
    MenuItemStatus status;
    if (!dataSet || !item)
        return status;
    // The values are read as one consistent picture: the worker may change them meanwhile. The
    // entries are read under the lock too, under which the rules change them.
    CAutoLock lock(dataSet->GetLock());
    if (item->GetEntryCount() == 0)
        return status;
    CParameterDescriptionBuilder tests(dataSet);
    tests.SetValueAgeLimit(kStatusValueAgeLimit);
    bool checkFailed = false;
    bool modified = false;
    for (LONG i = 0; i < item->GetEntryCount(); ++i) {
        const MenuEntry* entry = item->GetEntry(i);
        if (!IsTested(entry))
            continue;
        // A referenced parameter is tested as the reference array it names.
        const ParameterState state = tests.CheckParameterState(dataSet->LookupParameter(entry->id));
        // The text of the last failing entry wins, and it is kept even when a later entry ends the
        // loop as out of date.
        if (state.checkFailed)
            status.semanticError = state.errorText;
        // The first value that is not current ends the scan, and its own flags are not counted.
        // With entry 1 failing and entry 2 modified, an outdated entry 3 gives
        // FAILED_AND_MODIFIED; with entry 1 failing and entry 2 unchanged, it gives OUT_OF_DATE.
        if (!state.current) {
            status.state =
                checkFailed && modified ? NAVIGATION_STATUS_FAILED_AND_MODIFIED : NAVIGATION_STATUS_OUT_OF_DATE;
            return status;
        }
        checkFailed = checkFailed || state.checkFailed;
        modified = modified || state.modified;
    }
    if (checkFailed && modified)
        status.state = NAVIGATION_STATUS_FAILED_AND_MODIFIED;
    else if (checkFailed)
        status.state = NAVIGATION_STATUS_CHECK_FAILED;
    else if (modified)
        status.state = NAVIGATION_STATUS_MODIFIED;
    return status;
}

// Adds the status to an entry that BuildNavigationXml has not yet attached. A failure is passed
// on, so the entry is dropped instead of standing without a status.
void CMenuBuilder::SetNavigationItemStatus(IMenuItem* item, IXMLDOMElement* entry)
{
    CBaseException error;
    try {
        const MenuItemStatus status = GetMenuItemStatus(m_pCurrentDataSet, item);
        SetAttribute(entry, L"dataStatus", Decimal(status.state));
        SetAttribute(entry, L"semanticError", status.semanticError);
    }
    FRAMEWORK_CATCH_CAPTURE(L"CMenuBuilder::SetNavigationItemStatus", error)
    if (error.IsSet())
        error.Rethrow(FRAMEWORK_LOCATION(L"CMenuBuilder::SetNavigationItemStatus"));
}

// The reported state is the highest of the item and its shown descendants, so a larger status
// number has to outrank a smaller one. The semantic error is the item's own. The elements are
// siblings, not nested, and children come first: menu 5 with child 7 writes 7 and then 5.
DWORD CMenuBuilder::BuildApplicationViewStatusXml(IMenuItem* item, IXMLDOMNode* navigation, IVirtualMemory* dataSet)
{
    if (!item || !navigation || !dataSet)
        return NAVIGATION_STATUS_OK;
    const MenuItemStatus own = GetMenuItemStatus(dataSet, item);
    // Held as a DWORD because std::max needs two arguments of the same type.
    DWORD state = own.state;
    for (LONG i = 0; i < item->GetChildCount(); ++i) {
        IMenuItem* child = item->GetChild(i);
        if (Shown(child, m_userMask))
            state = std::max(state, BuildApplicationViewStatusXml(child, navigation, dataSet));
    }
    CComPtr<IXMLDOMElement> view = Append(navigation, L"ApplicationView");
    SetAttribute(view, L"viewID", Decimal(item->GetId()));
    SetAttribute(view, L"state", Decimal(state));
    SetAttribute(view, L"semanticError", own.semanticError);
    return state;
}

// No user is passed in: the menus are filtered by the m_userMask that an earlier call left, such
// as GetLayoutDescription. A failure is logged and the document is returned with what was written
// up to then.
_bstr_t CMenuBuilder::BuildNavigationStatusXml(LONG dataSetId, const _bstr_t& progId, LONG /*unused*/)
{
    CAutoLock lock(RequestLock());
    CComPtr<IXMLDOMDocument2> document =
        GetXMLLoader()->LoadFromString(_bstr_t(kStatusTemplate), false, &g_NullNamespaceManager);
    CBaseException error;
    try {
        CComPtr<IXMLDOMNode> navigation = Select(document, L"//NavigationArea");
        const MenuLayout* layout = FindLayout(progId);
        IParameters* parameters = GetParameters();
        if (layout && parameters) {
            // An exception from this lookup is caught below, unlike in GetLayoutDescription, so
            // the caller gets a document without any status.
            IVirtualMemory* dataSet = parameters->GetDataSet(dataSetId);
            IMenuItem* root = layout->root.get();
            for (LONG i = 0; i < root->GetChildCount(); ++i) {
                IMenuItem* menu = root->GetChild(i);
                if (Shown(menu, m_userMask))
                    BuildApplicationViewStatusXml(menu, navigation, dataSet);
            }
        }
        LayoutTranslator().TranslateAttributeValues(document);
    }
    FRAMEWORK_CATCH_CAPTURE(L"CMenuBuilder::BuildNavigationStatusXml", error)
    if (error.IsSet()) {
        GetLogger().Log(LOG_LEVEL_ERROR, _bstr_t(L""), error.GetLocation(), error.GetMessage(), error.GetErrorText());
    }
    return Xml(document);
}
