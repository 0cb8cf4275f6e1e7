// One entry of a menu: what a view shows at one place, in display order (a parameter, a method
// button, a caption, a static text, an image, a layout break and so on).
#pragma once

#include "DeviceModel/parameters/IndexPathEntry.h"
#include "DeviceModel/parameters/SharedTexts.h"
#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

enum MenuEntryType : LONG {
    MENU_ENTRY_NONE = 0,
    MENU_ENTRY_PARAMETER = 1,
    MENU_ENTRY_METHOD = 2,
    MENU_ENTRY_METHOD_WITH_ID = 3,
    MENU_ENTRY_CAPTION = 4,
    MENU_ENTRY_BIG_CAPTION = 5,
    MENU_ENTRY_TWO_COLUMN_CAPTION = 6,
    MENU_ENTRY_BIG_TWO_COLUMN_CAPTION = 7,
    MENU_ENTRY_STATIC_TEXT = 8,
    MENU_ENTRY_REFERENCED_PARAMETER = 9,
    MENU_ENTRY_IMAGE = 10,
    MENU_ENTRY_FLOAT_BAR = 11,
    MENU_ENTRY_NEXT_COLUMN = 12,
    MENU_ENTRY_NEW_ROW = 13,
    MENU_ENTRY_CUSTOM_DIALOG = 14,
    // Registered with its menu, but shown by no control.
    MENU_ENTRY_HIDDEN_PARAMETER = 15,
    MENU_ENTRY_STATIC_EDIT = 16,
};

// The members are ordered by size, so that an entry takes no padding.
struct MenuEntry {
    // Label text key, method name, image path or static text, by type; an entry that sets none
    // refers to the process's one empty text.
    _bstr_t text = SharedTexts::Empty();
    // From the reference array to the element parameter (referenced parameters).
    IndexPath indexPath{};
    LONG type = MENU_ENTRY_NONE;
    // Parameter id, reference-array id, dialog id or entry id, by type; 0: none.
    LONG id = 0;
    // -1: none.
    LONG controlWidth = -1;
    LONG helpContextId = -1;
    // One bit of a bit enumeration; 0: the whole value.
    DWORD bitMask = 0;
    // Written as controlId or MyControlId; 0: none.
    LONG controlId = 0;
    // The control is written disabled.
    bool readOnly = false;
    // Invisible entries are neither written nor tested for the navigation status.
    bool visible = true;
    bool horizontalBar = true;
    bool autoSize = false;
    bool showInstanceDatasetIcon = false;
    // A numeric display is a gauge instead of an analog display.
    bool gaugeStyle = false;
    BYTE columnSpan = 1;
    bool autoIncreaseLabelHeight = true;
};
