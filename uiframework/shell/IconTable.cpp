/*
 * Keeps one table of icon handles by id for the whole process, shared by counted users. The first
 * acquisition loads the icon library from the module's folder or, failing that, the system
 * directory; the last release destroys the table's handles, including those added from icon files.
 * Lookups lend a handle and leave it owned by the table. Access to the table's fields goes through
 * one lock.
 */
#include "uiframework/shell/IconTable.h"

#include "dtmframework/foundation/FrameworkUtilities.h"
#include "platform/ui/ResourceFile.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/LibrarySearch.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

constexpr int kLibraryIcons = 44;
// Resource 43 is held twice: at 16 pixels under id 43 and at 32 pixels under this id.
constexpr int kLargeIconId = 45;
constexpr int kLargeIconResource = 43;

struct IconTable {
    // Recursive because EnterIconFileOnce holds it while its callback runs, and that callback may
    // enter an icon on the same thread.
    std::recursive_mutex lock;
    int references = 0;
    std::unique_ptr<platform::ui::ResourceFile> library;
    // A null handle is a valid entry: the icon failed to load, but its id stays taken.
    std::map<int, HICON> icons;
    // The id each file's icon was entered under (EnterIconFileOnce).
    std::map<std::wstring, int> files;
    std::wstring folderOverride;
    std::wstring systemFolderOverride;
};

IconTable& Table()
{
    static IconTable table;
    return table;
}

// The control library's folder, ending in a backslash.
std::wstring OwnFolder(const IconTable& table)
{
    std::wstring folder =
        table.folderOverride.empty() ? GetModuleFolderPath(GetFrameworkModule()).wstr() : table.folderOverride;
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
    return folder;
}

// The first candidate that loads wins; null when none does.
std::unique_ptr<platform::ui::ResourceFile> LoadLibraryFile(const IconTable& table)
{
    std::vector<std::wstring> candidates{OwnFolder(table) + kIconResourceFile};
    std::wstring system = table.systemFolderOverride;
    if (system.empty()) {
        wchar_t buffer[1024] = {};
        const UINT length = GetSystemDirectoryW(buffer, 1024);
        // A result of 0 is a failure and one of 1024 or more means the buffer was too small;
        // either way the system candidate is dropped.
        if (length > 0 && length < 1024)
            system = buffer;
    }
    if (!system.empty())
        candidates.push_back(system + L'\\' + kIconResourceFile);
    for (const std::wstring& path : candidates) {
        auto file = std::make_unique<platform::ui::ResourceFile>();
        if (platform::ui::ResourceFile::Load(platform::ToSystemPath(path), *file, nullptr))
            return file;
    }
    return nullptr;
}

HICON LoadIconResource(const platform::ui::ResourceFile& library, int resource, int size)
{
    const std::wstring path = library.IconPath(resource);
    if (path.empty())
        return nullptr;
    return static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE));
}

void EmptyTable(IconTable& table)
{
    for (const auto& [id, icon] : table.icons)
        if (icon)
            DestroyIcon(icon);
    table.icons.clear();
    // Cleared with the icons, since a remembered id could later belong to a different icon.
    table.files.clear();
    table.library.reset();
}

} // namespace

void AcquireIconTable()
{
    IconTable& table = Table();
    const std::lock_guard<std::recursive_mutex> guard(table.lock);
    // The use is counted even when loading then fails, so it still needs its release. A failed
    // load is tried again only after the count has returned to 0.
    if (++table.references != 1 || table.library)
        return;
    table.library = LoadLibraryFile(table);
    if (!table.library)
        return;
    for (int id = 1; id <= kLibraryIcons; ++id)
        table.icons[id] = LoadIconResource(*table.library, id, 16);
    table.icons[kLargeIconId] = LoadIconResource(*table.library, kLargeIconResource, 32);
}

void ReleaseIconTable()
{
    IconTable& table = Table();
    const std::lock_guard<std::recursive_mutex> guard(table.lock);
    // A release without its acquisition counts nothing: the count never goes below 0, so the next
    // control still loads the icons.
    if (table.references <= 0)
        return;
    if (--table.references == 0)
        EmptyTable(table);
}

// Null for an unknown id and for an icon that failed to load. The caller must not destroy the
// handle or use it after the last release.
HICON GetIconById(int id)
{
    IconTable& table = Table();
    const std::lock_guard<std::recursive_mutex> guard(table.lock);
    const auto found = table.icons.find(id);
    return found == table.icons.end() ? nullptr : found->second;
}

// Returns the id used, after which the table owns the icon, or 0 when the requested id is taken
// and the icon stays the caller's.
int AddIconToTable(HICON icon, int id)
{
    IconTable& table = Table();
    const std::lock_guard<std::recursive_mutex> guard(table.lock);
    if (id != 0 && table.icons.count(id))
        return 0;
    if (id == 0) {
        // Ids up to 45 mean the resource library's icons even while it is not loaded.
        id = kFirstIconFileId;
        // Continues after the highest id without filling gaps: if that is kFirstIconFileId + 2,
        // the new one is kFirstIconFileId + 3.
        if (!table.icons.empty() && table.icons.rbegin()->first >= id)
            id = table.icons.rbegin()->first + 1;
    }
    table.icons[id] = icon;
    return id;
}

// Returns the id, 0 when it is already taken, or -1 when the path is refused or the icon cannot be
// loaded.
int LoadIconFileToTable(const _bstr_t& filePath, int id)
{
    // Copied under the lock, which is then let go so that reading the file does not block other
    // users.
    std::wstring folder;
    {
        IconTable& table = Table();
        const std::lock_guard<std::recursive_mutex> guard(table.lock);
        folder = OwnFolder(table);
    }
    // The path comes from the layout description: it may name a file inside the library's folder only.
    const std::wstring path = platform::PathInsideFolder(folder, filePath.wstr());
    if (path.empty())
        return -1;
    HICON icon = static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
    if (!icon)
        return -1;
    const int stored = AddIconToTable(icon, id);
    if (stored == 0)
        DestroyIcon(icon);
    return stored;
}

// The callback runs under the lock, so two threads asking for the same file cannot both load it.
// Files are matched by exact spelling.
int EnterIconFileOnce(const std::wstring& file, const std::function<int()>& load)
{
    IconTable& table = Table();
    const std::lock_guard<std::recursive_mutex> guard(table.lock);
    const auto found = table.files.find(file);
    if (found != table.files.end() && table.icons.count(found->second))
        return found->second;
    const int id = load();
    // Failures (0 or -1) are not remembered, so the next call tries again.
    if (id > 0)
        table.files[file] = id;
    return id;
}

namespace uiframework::testing {
// Affects later lookups of the folder; a library already loaded stays until the table is emptied.
void SetIconTableFolder(const std::wstring& folder)
{
    IconTable& table = Table();
    const std::lock_guard<std::recursive_mutex> guard(table.lock);
    table.folderOverride = folder;
}
void SetIconTableSystemFolder(const std::wstring& folder)
{
    IconTable& table = Table();
    const std::lock_guard<std::recursive_mutex> guard(table.lock);
    table.systemFolderOverride = folder;
}
int IconTableReferences()
{
    IconTable& table = Table();
    const std::lock_guard<std::recursive_mutex> guard(table.lock);
    return table.references;
}
bool IconLibraryLoaded()
{
    IconTable& table = Table();
    const std::lock_guard<std::recursive_mutex> guard(table.lock);
    return table.library != nullptr;
}
} // namespace uiframework::testing
