// The process-wide table of the small state icons that the controls, the navigation tree and the
// status area show, by icon id. Ids 1 to 44 are the icon resources 1 to 44 of the frame's resource
// library at 16 x 16, id 45 its icon 43 at 32 x 32; icons from files get ids above 45.
//
// The resource library "CorvantResources_1.2.1.dll" is, on this platform, the resource file of
// that library ("libCorvantResources_1.2.1.rc", its ICON lines naming the pictures), looked for
// beside the control library and then in the platform's folder. The table is locked, so controls
// on several threads may share it.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/ui/Images.h"

#include <functional>
#include <string>

// The resource library's name as the frame ships it, and the resource file that stands for it.
inline constexpr const wchar_t* kIconResourceLibrary = L"CorvantResources_1.2.1.dll";
inline constexpr const wchar_t* kIconResourceFile = L"libCorvantResources_1.2.1.rc";
// The first id that an icon from a file gets when it asks for none.
constexpr int kFirstIconFileId = 46;

// One more reference on the table; the first loads the resource library and its icons.
void AcquireIconTable();
// One reference less (never below 0); the last destroys every icon and forgets the library.
void ReleaseIconTable();
// The icon of the id; null when the table holds none.
HICON GetIconById(int id);
// Stores the icon under the id (0: the next free id above 45) and answers the id; 0 when the id is
// taken, and then the icon stays the caller's.
int AddIconToTable(HICON icon, int id);
// Loads a 16 x 16 icon from the file (a path relative to the control library's folder that stays
// inside it) and stores it as AddIconToTable does; -1 when the file cannot be loaded. An icon that
// is not stored is destroyed.
int LoadIconFileToTable(const _bstr_t& filePath, int id);
// The icon of a file entered once: while the table holds the id that load entered for the file (the
// caller's name of it, compared exactly), that id is answered and load is not called; otherwise load
// enters the icon and answers its id, or a value below 1 when it cannot. The table forgets its files
// when it is emptied.
int EnterIconFileOnce(const std::wstring& file, const std::function<int()>& load);

namespace uiframework::testing {
// The folder that stands for the control library's own (empty: the library's real folder), where
// the resource file is looked for first and icon files are resolved.
void SetIconTableFolder(const std::wstring& folder);
// The folder that stands for the platform's system folder (empty: the real one), where the
// resource file is looked for second.
void SetIconTableSystemFolder(const std::wstring& folder);
int IconTableReferences();
bool IconLibraryLoaded();
} // namespace uiframework::testing
