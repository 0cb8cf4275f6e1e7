// The value memory of the offline data set at one moment (its main buffer and, when there is
// one, its working copy) and its modified flag, put back exactly on Restore. The export and the import take it
// before they let device answers or file bytes into the offline data set.
#pragma once

#include "DeviceModel/parameters/BinaryBuffer.h"

#include <optional>

class IParameters;

class COfflineDataSetSnapshot {
public:
    // Takes the offline data set's buffers under the parameter set's lock; nothing without an
    // offline data set.
    explicit COfflineDataSetSnapshot(IParameters& parameters);

    // Writes the buffers and the modified flag back under the lock. A buffer whose size changed meanwhile is left as it
    // is and makes the call return false.
    bool Restore();

private:
    IParameters& m_parameters;
    std::optional<CBinaryBuffer> m_main;
    std::optional<CBinaryBuffer> m_workingCopy;
    bool m_modified = false;
};
