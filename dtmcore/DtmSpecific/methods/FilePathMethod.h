// A device method that works on a file the user chose: the export and the import of the offline
// data set take their path before they run.
#pragma once

#include "platform/com/Bstr.h"

class IFilePathMethod {
public:
    virtual ~IFilePathMethod() = default;
    virtual void SetFilePath(const _bstr_t& path) = 0;
};
