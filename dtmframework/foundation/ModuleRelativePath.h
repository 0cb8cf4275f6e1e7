// The resolution of a path that the library's files name relative to the library itself.
#pragma once

#include "platform/com/Bstr.h"

// A path that names a drive (":\") or is absolute on this system stays as it is; any other path
// is combined with the folder of the DTM library.
_bstr_t MakeModuleRelativePathAbsolute(const _bstr_t& path);
