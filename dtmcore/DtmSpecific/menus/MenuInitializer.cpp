/*
 * Walks the menu tables and replays them as calls on a menu builder. Initialize opens each layout
 * and hands its top-level menus to BuildMenu, which opens a menu, sends its rows through AddGroup,
 * recurses into the children and closes the menu. AddGroup picks the builder call by the row's
 * operation and repeats it for the row's items. The current layout and menu are recorded along the
 * way, and Initialize uses them to say where a failure happened.
 */
#include "dtmcore/DtmSpecific/menus/MenuInitializer.h"

#include "DeviceModel/parameters/IndexPathEntry.h"
#include "DeviceModel/parameters/SharedTexts.h"
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "dtmframework/foundation/BaseException.h"

#include <string>

using namespace MenuTable;

namespace {

// The flags every entry of the tables shares: visible, help context id -1, control width -1, no
// instance icon.
constexpr bool kVisible = true;
constexpr LONG kNoHelpContext = -1;
constexpr LONG kNoControlWidth = -1;
constexpr bool kNoInstanceIcon = false;

} // namespace

// Stores the builder and a view of the layouts and builds nothing yet. The span does not copy, so
// the array behind it must outlive this object.
CMenuInitializer::CMenuInitializer(IMenuBuilder* menuBuilder, std::span<const Layout> layouts)
    : CMenuInitializerBase(menuBuilder), m_layouts(layouts)
{
}

void CMenuInitializer::Initialize()
{
    const wchar_t* const method = L"CMenuInitializer::Initialize";
    // Declared outside the try block so that it is still in scope below, where the message is
    // extended.
    CBaseException error;
    try {
        // Thrown inside the try block so that a null builder is logged and reported in the same
        // way as a failure during building.
        if (m_pMenuBuilder == nullptr) {
            throw CBaseException(FRAMEWORK_LOCATION(method), FrameworkError::ClassNotInitialized,
                                 _bstr_t(L"There is no menu builder"));
        }
        for (const Layout& layout : m_layouts) {
            m_currentLayout = layout.progId;
            // Zero means that no menu has been started, so a failure in BeginLayout names the
            // layout without the last menu of the layout before.
            m_currentMenu = 0;
            m_pMenuBuilder->BeginLayout(_bstr_t(layout.progId), false);
            for (const Menu* menu : layout.menus) {
                BuildMenu(*menu);
            }
        }
        // Cleared after success so that a later call does not start with an old position. The
        // return keeps the normal path away from the error handling below.
        m_currentLayout = nullptr;
        m_currentMenu = 0;
        return;
    }
    FRAMEWORK_CATCH_CAPTURE(method, error)
    std::wstring place = L"The menus could not be built";
    // For a failure in menu 1005008 of a layout "X" the message starts with: The menus could not
    // be built (layout "X", menu 1005008). Before the first layout the part in parentheses is left
    // out.
    if (m_currentLayout != nullptr) {
        place += L" (layout \"" + std::wstring(m_currentLayout) + L"\"";
        if (m_currentMenu != 0) {
            place += L", menu " + std::to_wstring(m_currentMenu);
        }
        place += L")";
    }
    error.SetMessage(_bstr_t((place + L": ").c_str()) + error.GetMessage());
    LogException(error);
    throw error;
}

void CMenuInitializer::BuildMenu(const Menu& menu)
{
    // Set before BeginMenu so that a failure in that call already names this menu.
    m_currentMenu = menu.id;
    m_pMenuBuilder->BeginMenu(menu.id, SharedTexts::Share(menu.name), SharedTexts::Share(menu.label), menu.visible,
                              kNoHelpContext);
    for (const Group& group : menu.entries) {
        AddGroup(group);
    }
    // Children are built before EndMenu, which nests them inside this menu. The recursion has no
    // check for cycles, so the tables must form a tree.
    for (const Menu* child : menu.children) {
        BuildMenu(*child);
    }
    // The recursion leaves the id of the last menu built below this one; without this line a
    // failure in EndMenu would be reported for that menu.
    m_currentMenu = menu.id;
    m_pMenuBuilder->EndMenu();
}

void CMenuInitializer::AddGroup(const Group& group)
{
    const bool readOnly = (group.flags & READ_ONLY) != 0;
    const bool autoSize = (group.flags & AUTO_SIZE) != 0;
    IMenuBuilder& builder = *m_pMenuBuilder;
    // NC() and NR() make groups without items, so the loop below would never reach them; they are
    // handled here first.
    switch (group.op) {
    case Op::NextColumn:
        builder.NextColumn();
        return;
    case Op::NewRow:
        builder.NewRow();
        return;
    default:
        break;
    }
    for (const Item& item : group.Items()) {
        // The tables' texts are the same for every device model: each entry refers to the process's
        // one copy; a text that changes later gets a holder of its own.
        const _bstr_t text = item.text != nullptr ? SharedTexts::Share(item.text) : SharedTexts::Empty();
        switch (group.op) {
        case Op::Parameter:
            // An entry id of 0 stands for none, and the builder is then called without an id.
            if (item.entry != 0) {
                builder.AddParameterWithId(item.entry, item.a, kVisible, readOnly, autoSize, kNoHelpContext,
                                           kNoControlWidth, kNoInstanceIcon);
            } else {
                builder.AddParameter(item.a, kVisible, readOnly, autoSize, kNoHelpContext, kNoControlWidth,
                                     kNoInstanceIcon);
            }
            break;
        case Op::Bit:
            // The mask was stored as a LONG; casting back restores the same bits, even with the
            // top bit set.
            builder.AddParameterBit(item.a, static_cast<DWORD>(item.b), kVisible, readOnly, autoSize, kNoHelpContext,
                                    kNoControlWidth, kNoInstanceIcon);
            break;
        case Op::Reference: {
            const IndexPath path{IndexPathEntry(item.a, false), IndexPathEntry(item.b, false),
                                 IndexPathEntry(item.c, false)};
            builder.AddReferencedParameter(kDynamicVariables, path, kVisible, readOnly, kNoInstanceIcon);
            break;
        }
        case Op::Caption:
            builder.AddCaption(text, kVisible);
            break;
        case Op::TwoColumnCaption:
            builder.AddTwoColumnCaption(item.entry, text, 0, kVisible);
            break;
        case Op::StaticText:
            if (item.entry != 0) {
                builder.AddStaticTextWithId(item.entry, text, kVisible);
            } else {
                builder.AddStaticText(text, kVisible);
            }
            break;
        case Op::StaticEdit:
            builder.AddStaticEdit(item.entry, text, kVisible);
            break;
        case Op::Method:
            if (item.entry != 0) {
                builder.AddMethodWithId(item.entry, text, kVisible, false);
            } else {
                builder.AddMethod(text, kVisible);
            }
            break;
        case Op::CustomDialog:
            builder.AddCustomDialog(item.a);
            break;
        case Op::PointPairs:
            // One item expands to 2 * c calls. PointPairs(90000, 90032, 32) adds 90000, 90032,
            // 90001, 90033 and so on up to 90031, 90063.
            for (LONG i = 0; i < item.c; ++i) {
                builder.AddParameter(item.a + i, kVisible, readOnly, autoSize, kNoHelpContext, kNoControlWidth,
                                     kNoInstanceIcon);
                builder.AddParameter(item.b + i, kVisible, readOnly, autoSize, kNoHelpContext, kNoControlWidth,
                                     kNoInstanceIcon);
            }
            break;
        // Already returned above; listed so that the switch names each Op value.
        case Op::NextColumn:
        case Op::NewRow:
            break;
        }
    }
}
