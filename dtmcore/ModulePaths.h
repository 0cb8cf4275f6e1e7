// The path functions with which every part of the DTM finds its files beside the DTM library.
// Path texts keep their backslashes; a relative path is taken from the library's folder.
#pragma once

#include "dtmframework/foundation/ModuleRelativePath.h"
#include "platform/com/Bstr.h"

// The folder of the DTM library, with a trailing backslash.
_bstr_t GetModuleDirectory();
// Creates the folder and every missing parent; true only when the folder was created now.
bool CreateDirectoryTree(const _bstr_t& path);
// The user's application-data folder without trailing backslash; empty when it is not known.
_bstr_t GetAppDataFolder();
