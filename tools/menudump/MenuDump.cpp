/*
 * Walks the menu trees that a builder already holds and turns them into XML text. DumpMenuLayouts
 * opens an element per layout and hands each top-level menu to DumpItem, which writes the item's
 * entries through DumpEntry and then calls itself for the sub-menus. One stream is passed down by
 * reference, so the text comes out in tree order, and the indent string grows by two spaces per
 * level. Attribute order and spacing are part of the result, because the menu dump test compares
 * the whole text with a stored file.
 */
#include "tools/menudump/MenuDump.h"

#include "tools/common/XmlText.h"

#include "DeviceModel/uidescription/MenuBuilder.h"
#include "dtmframework/foundation/LookupService.h"

#include <sstream>

namespace {

// Converts to UTF-8 and escapes, since the result goes between the double quotes of an attribute.
// Strings taken from the menu data pass through here; a raw quote or ampersand would break the
// XML.
std::string Text(const _bstr_t& text)
{
    return XmlEscape(text.utf8());
}

const char* Flag(bool value)
{
    return value ? "1" : "0";
}

// These strings are the type attribute and also the names listed in the help text. A new entry
// type needs a case here and one in DumpEntry; without them it still gives an element, marked
// Unknown.
const char* TypeName(LONG type)
{
    switch (type) {
    case MENU_ENTRY_PARAMETER:
        return "Parameter";
    case MENU_ENTRY_METHOD:
        return "Method";
    case MENU_ENTRY_METHOD_WITH_ID:
        return "MethodWithId";
    case MENU_ENTRY_CAPTION:
        return "Caption";
    case MENU_ENTRY_BIG_CAPTION:
        return "BigCaption";
    case MENU_ENTRY_TWO_COLUMN_CAPTION:
        return "TwoColumnCaption";
    case MENU_ENTRY_BIG_TWO_COLUMN_CAPTION:
        return "BigTwoColumnCaption";
    case MENU_ENTRY_STATIC_TEXT:
        return "StaticText";
    case MENU_ENTRY_REFERENCED_PARAMETER:
        return "ReferencedParameter";
    case MENU_ENTRY_IMAGE:
        return "Image";
    case MENU_ENTRY_FLOAT_BAR:
        return "FloatBar";
    case MENU_ENTRY_NEXT_COLUMN:
        return "NextColumn";
    case MENU_ENTRY_NEW_ROW:
        return "NewRow";
    case MENU_ENTRY_CUSTOM_DIALOG:
        return "CustomDialog";
    case MENU_ENTRY_HIDDEN_PARAMETER:
        return "HiddenParameter";
    case MENU_ENTRY_STATIC_EDIT:
        return "StaticEdit";
    default:
        return "Unknown";
    }
}

// Joins the index steps with dots and marks a step taken from a parameter with "=". Steps 0, 34, 8
// give "0.34.8"; if the 34 comes from a parameter, the text is "0.=34.8". An empty path gives an
// empty string.
std::string Path(const IndexPath& path)
{
    std::string text;
    for (const IndexPathEntry& step : path) {
        if (!text.empty()) {
            text += ".";
        }
        text += (step.m_fromParameter ? "=" : "") + std::to_string(step.m_value);
    }
    return text;
}

// The id attribute of an entry that has one.
void EntryId(LONG id, std::ostringstream& out)
{
    if (id != 0) {
        out << " id=\"" << id << "\"";
    }
}

void ParameterFlags(const MenuEntry& entry, std::ostringstream& out)
{
    out << " visible=\"" << Flag(entry.visible) << "\" readOnly=\"" << Flag(entry.readOnly) << "\" autoSize=\""
        << Flag(entry.autoSize) << "\" helpContextId=\"" << entry.helpContextId << "\" controlWidth=\""
        << entry.controlWidth << "\" instanceIcon=\"" << Flag(entry.showInstanceDatasetIcon) << "\"";
}

// The meaning of the shared fields depends on the type: id is a parameter id for parameters and
// float bars, a dialog number for custom dialogs and the entry's own id for captions. Likewise
// text holds a method name, a caption or an image path. For parameters the entry's own id is
// therefore taken from controlId.
void DumpEntry(const MenuEntry& entry, const std::string& indent, std::ostringstream& out)
{
    out << indent << "<Entry type=\"" << TypeName(entry.type) << "\"";
    switch (entry.type) {
    case MENU_ENTRY_PARAMETER:
    case MENU_ENTRY_HIDDEN_PARAMETER:
        EntryId(entry.controlId, out);
        out << " parameter=\"" << entry.id << "\"";
        // A mask of 0 means the entry shows the whole parameter, so no bit attribute is written; a
        // mask of 16 gives bit="16".
        if (entry.bitMask != 0) {
            out << " bit=\"" << entry.bitMask << "\"";
        }
        ParameterFlags(entry, out);
        break;
    case MENU_ENTRY_METHOD:
        out << " method=\"" << Text(entry.text) << "\" visible=\"" << Flag(entry.visible) << "\"";
        break;
    case MENU_ENTRY_METHOD_WITH_ID:
        EntryId(entry.id, out);
        out << " method=\"" << Text(entry.text) << "\" visible=\"" << Flag(entry.visible) << "\" readOnly=\""
            << Flag(entry.readOnly) << "\"";
        break;
    case MENU_ENTRY_CAPTION:
    case MENU_ENTRY_BIG_CAPTION:
    case MENU_ENTRY_STATIC_TEXT:
    case MENU_ENTRY_STATIC_EDIT:
        EntryId(entry.id, out);
        out << " text=\"" << Text(entry.text) << "\" visible=\"" << Flag(entry.visible) << "\"";
        break;
    case MENU_ENTRY_TWO_COLUMN_CAPTION:
    case MENU_ENTRY_BIG_TWO_COLUMN_CAPTION:
        EntryId(entry.id, out);
        // The cast makes the stream print a number even if the field has a character type.
        out << " text=\"" << Text(entry.text) << "\" columnSpan=\"" << static_cast<int>(entry.columnSpan)
            << "\" visible=\"" << Flag(entry.visible) << "\"";
        break;
    case MENU_ENTRY_REFERENCED_PARAMETER:
        out << " reference=\"" << entry.id << "\" path=\"" << Path(entry.indexPath) << "\" visible=\""
            << Flag(entry.visible) << "\" readOnly=\"" << Flag(entry.readOnly) << "\" instanceIcon=\""
            << Flag(entry.showInstanceDatasetIcon) << "\"";
        break;
    case MENU_ENTRY_IMAGE:
        EntryId(entry.id, out);
        out << " path=\"" << Text(entry.text) << "\"";
        break;
    case MENU_ENTRY_FLOAT_BAR:
        out << " parameter=\"" << entry.id << "\" horizontal=\"" << Flag(entry.horizontalBar) << "\" visible=\""
            << Flag(entry.visible) << "\" instanceIcon=\"" << Flag(entry.showInstanceDatasetIcon) << "\"";
        break;
    case MENU_ENTRY_NEXT_COLUMN:
    case MENU_ENTRY_NEW_ROW:
        EntryId(entry.id, out);
        break;
    case MENU_ENTRY_CUSTOM_DIALOG:
        out << " dialog=\"" << entry.id << "\"";
        break;
    default:
        // Written even when it is 0, unlike in EntryId, so that an unknown entry can still be
        // traced.
        out << " id=\"" << entry.id << "\"";
        break;
    }
    out << "/>\n";
}

// Without a lookup, or for an id it does not hold, the name is empty and the item is still written
// with name="".
std::string NameOf(INameLookup* names, LONG id)
{
    if (names == nullptr || !names->HasID(id)) {
        return "";
    }
    return Text(names->GetNameForID(id));
}

void DumpItem(const IMenuItem& item, INameLookup* names, const std::string& indent, std::ostringstream& out)
{
    out << indent << "<Item id=\"" << item.GetId() << "\" name=\"" << NameOf(names, item.GetId()) << "\" label=\""
        << Text(item.GetLabel()) << "\" visible=\"" << Flag(item.IsVisible()) << "\" userMask=\"" << item.GetUserMask()
        << "\"";
    // An item with neither entries nor sub-menus closes itself; the others need the separate end
    // tag below.
    if (item.GetEntryCount() == 0 && item.GetChildCount() == 0) {
        out << "/>\n";
        return;
    }
    out << ">\n";
    for (LONG i = 0; i < item.GetEntryCount(); ++i) {
        // A null entry or child is skipped and leaves no trace in the dump.
        if (const MenuEntry* entry = item.GetEntry(i)) {
            DumpEntry(*entry, indent + "  ", out);
        }
    }
    for (LONG i = 0; i < item.GetChildCount(); ++i) {
        if (const IMenuItem* child = item.GetChild(i)) {
            DumpItem(*child, names, indent + "  ", out);
        }
    }
    out << indent << "</Item>\n";
}

} // namespace

std::string DumpMenuLayouts(const CMenuBuilder& builder, INameLookup* names)
{
    std::ostringstream out;
    const std::vector<MenuLayout>& layouts = builder.GetLayouts();
    out << "<MenuLayouts count=\"" << layouts.size() << "\">\n";
    for (const MenuLayout& layout : layouts) {
        out << "  <Layout progId=\"" << Text(layout.progId) << "\" hideNavigation=\"" << Flag(layout.hideNavigation)
            << "\">\n";
        const IMenuItem* root = layout.root.get();
        // The root item itself is not written: its children are the layout's menus. A layout
        // without a root keeps its start and end tags with nothing between them.
        for (LONG i = 0; root != nullptr && i < root->GetChildCount(); ++i) {
            if (const IMenuItem* menu = root->GetChild(i)) {
                DumpItem(*menu, names, "    ", out);
            }
        }
        out << "  </Layout>\n";
    }
    out << "</MenuLayouts>\n";
    return out.str();
}
