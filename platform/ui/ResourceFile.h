// The resource file of a library: a readable text beside the library (its file name with ".rc" in
// place of ".so"; for a program, the program's path with ".rc" added) that holds the library's
// dialog templates and names the picture files of its bitmap and icon resources.
//
//   # a comment (also "//")
//   DIALOG 106 230 131              id, width and height in dialog units (optional x y before them)
//   STYLE WS_CHILD | DS_CONTROL     names or numbers joined by "|"
//   EXSTYLE WS_EX_CONTROLPARENT
//   FONT 8 "Tahoma" [weight [italic]]
//   CAPTION "text"
//   CLASS "name"
//   CONTROL 108 "STATIC" "text" 25 7 297 8 [style] [EXSTYLE style]
//   CONTROL 201 "{8856F961-...}" "" 7 7 327 193 WS_VISIBLE    a hosted component by class id
//   INITDATA 201 "ExtentX" "12991"   its initialisation data: a property and its value, in order
//   END
//   BITMAP 102 "res\toolbox.bmp"    a path inside the file's own folder
//   ICON 202 "res\print.ico"
//
// Items are always WS_CHILD; they are visible only with WS_VISIBLE. Texts are UTF-8; \" and \\ stand
// for " and \, any other backslash is itself (as in paths). A malformed file is refused whole, with
// the line of the first fault.
#pragma once

#include "platform/ui/DialogTemplate.h"

#include <map>
#include <string>

namespace platform::ui {

class ResourceFile {
public:
    // Reads the text; folder is where the file lies (the root of its picture paths).
    static bool Parse(const std::string& text, const std::wstring& folder, ResourceFile& file, std::string* error);
    static bool Load(const std::string& path, ResourceFile& file, std::string* error);

    const DialogTemplate* Dialog(int id) const;
    // The full path of a picture resource; empty when there is none or its path would leave the
    // file's folder.
    std::wstring BitmapPath(int id) const;
    std::wstring IconPath(int id) const;
    std::size_t DialogCount() const { return m_dialogs.size(); }

    // The value of a style name of the file format; false for an unknown name.
    static bool StyleValue(const std::string& name, DWORD& value);

private:
    std::wstring m_folder;
    std::map<int, DialogTemplate> m_dialogs;
    std::map<int, std::wstring> m_bitmaps;
    std::map<int, std::wstring> m_icons;
};

// The resource file of a module (null: the program), read once and kept; null when the module has
// none or it is malformed (error, when given, says why).
const ResourceFile* ResourcesOf(HINSTANCE module, std::string* error = nullptr);
// Gives a module the resource file at path instead of the one beside it (for programs and tests
// whose file lies elsewhere). False with the error when it does not load.
bool UseResourceFile(HINSTANCE module, const std::string& path, std::string* error = nullptr);

} // namespace platform::ui
