// One use of a HART command: command and transaction number, an optional index parameter that must
// hold a given value while the command is sent, and parameter presets for reading and writing.
#pragma once

#include "platform/com/Types.h"

#include <memory>
#include <utility>
#include <vector>

struct CCommandIdentifier {
    using Preset = std::pair<int, int>; // (parameter id, value)
    using PresetList = std::vector<std::unique_ptr<Preset>>;

    CCommandIdentifier();
    CCommandIdentifier(int commandNumber, int transactionNumber);
    CCommandIdentifier(const CCommandIdentifier& other);
    // Copies numbers, index parameter and presets; the numbers-given flag stays as it is.
    CCommandIdentifier& operator=(const CCommandIdentifier& other);
    virtual ~CCommandIdentifier();

    void SetIndexParameter(int parameterId, int value);
    bool HasIndexParameter() const { return m_indexParameterId != 0; }

    // Numbers above 255 are extended commands.
    int m_commandNumber = -1;
    int m_transactionNumber = -1;
    DWORD m_numbersGiven = 0;
    PresetList m_readPresets;
    PresetList m_writePresets;
    // 0: no index parameter.
    int m_indexParameterId = 0;
    int m_indexValue = 0;
};
