// The resolution of a path that the library's files name relative to the library itself.
#pragma once

#include "platform/com/Bstr.h"

// A path that names a drive (":\") or is absolute on this system stays as it is; any other path
// is combined with the folder of the DTM library.
_bstr_t MakeModuleRelativePathAbsolute(const _bstr_t& path);

// The absolute path of a file that outside input names (a language text, a setting) and that
// must lie in the folder of the DTM library: a relative path is taken from that folder, an
// absolute path is kept when it lies inside it. The empty text when the path leaves the folder
// (an absolute path elsewhere, a drive, a ".." step, a link that leads out) or is empty.
_bstr_t MakeModuleRelativePathInsideModule(const _bstr_t& path);
