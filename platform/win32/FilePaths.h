// Paths keep the backslashes of Windows inside the system; they become Linux paths only here,
// at the file-system boundary. Also the file attributes, full paths and known folders.
#pragma once

#include "platform/com/Types.h"

#include <string>

namespace platform {
// The UTF-8 file-system path of a path text: every backslash becomes a slash.
std::string ToSystemPath(const wchar_t* path);
std::string ToSystemPath(const std::wstring& path);
// The path text of a file-system path: every slash becomes a backslash.
std::wstring FromSystemPath(const std::string& path);
// A path text as a person reads it in a message: as Linux writes it, every backslash a slash.
std::wstring DisplayPath(const std::wstring& path);
// Creates every missing folder of a file-system path; false when a step is no folder or cannot
// be made.
bool MakeFolders(const std::string& path);

// The path of name inside folder, for a name that comes from outside input (a file name, a device
// type, an image path): name must be a relative path whose steps stay inside folder, so an empty
// name, an absolute path, a drive ("C:"), a ".." step or a link that leads out of folder gives
// an empty text. Steps may be separated by backslashes or slashes; the result keeps backslashes.
std::wstring PathInsideFolder(const std::wstring& folder, const std::wstring& name);

// Environment variables that replace the known folders (for tests and installations).
constexpr const char* kAppDataOverride = "ZELK_APPDATA_DIR";
constexpr const char* kDocumentsOverride = "ZELK_DOCUMENTS_DIR";
} // namespace platform

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001u;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002u;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010u;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080u;

// The attributes of a file or folder; INVALID_FILE_ATTRIBUTES (and the thread error) when there
// is none. A name beginning with a dot is hidden; a file the process cannot write is read-only.
DWORD GetFileAttributesW(LPCWSTR path);

// The absolute form of a path: a relative path is taken from the current folder, "." and ".."
// steps are resolved. Returns the length without the terminator, or the size needed (terminator
// included) when the buffer is too small, 0 on failure. filePart, when given, receives the start
// of the last step inside buffer.
DWORD GetFullPathNameW(LPCWSTR path, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart);

constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_APPDATA = 0x001a;
constexpr int CSIDL_LOCAL_APPDATA = 0x001c;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
constexpr int CSIDL_FLAG_CREATE = 0x8000;
constexpr DWORD SHGFP_TYPE_CURRENT = 0;

// Known folders: application data (all three kinds) is $ZELK_APPDATA_DIR, else $XDG_CONFIG_HOME,
// else ~/.config; the user's documents are $ZELK_DOCUMENTS_DIR, else $XDG_DOCUMENTS_DIR, else the
// XDG_DOCUMENTS_DIR line of the user's folder list (user-dirs.dirs in the configuration folder),
// else ~/Documents. path receives at most 260 characters, with backslashes. The documents folder is
// created when missing, as it always exists for a user; another folder with CSIDL_FLAG_CREATE.
// E_INVALIDARG for another folder, E_FAIL when it cannot be found or made. The owner window and
// the access token are not used (pass null).
HRESULT SHGetFolderPathW(void* owner, int folder, void* token, DWORD flags, LPWSTR path);
