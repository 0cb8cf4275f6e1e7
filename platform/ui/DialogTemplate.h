// A dialog template as the resource file holds it: the dialog's size in dialog units, its font,
// styles and caption, and its items.
#pragma once

#include "platform/win32/Window.h"

#include <string>
#include <utility>
#include <vector>

namespace platform::ui {

struct DialogItem {
    int id = 0;
    std::wstring className; // a window class, or a class id in braces for a hosted component
    std::wstring text;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    // A hosted component's initialisation data: its properties and their values, in order.
    std::vector<std::pair<std::wstring, std::wstring>> initData;
};

struct DialogTemplate {
    int id = 0;
    int x = 0;
    int y = 0;
    int cx = 0; // client size in dialog units
    int cy = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::wstring caption;
    std::wstring className; // empty: the dialog class
    bool hasFont = false;
    int pointSize = 0;
    int weight = 0;
    bool italic = false;
    std::wstring face;
    std::vector<DialogItem> items;
};

} // namespace platform::ui
