// Answers which command use reads a parameter and which one writes it.
#pragma once

#include "DeviceModel/commands/CommandIdentifier.h"

#include <map>
#include <memory>
#include <vector>

class ICommonServices;

class CCommandSelector {
public:
    explicit CCommandSelector(ICommonServices* commonServices);
    CCommandSelector(const CCommandSelector&) = delete;
    CCommandSelector& operator=(const CCommandSelector&) = delete;
    virtual ~CCommandSelector();

    void AddCommandIdentifier(int parameterId, int commandNumber, int transactionNumber, bool write);
    void AddPreparedCommandIdentifier(int parameterId, const CCommandIdentifier& identifier, bool write);
    // A copy of the first identifier registered for the parameter and direction; logs and throws the
    // framework exception (code 512) when there is none.
    CCommandIdentifier GetCommandIdentifierForParameter(int parameterId, bool write) const;
    // Every identifier registered for a direction: by parameter id, each list in registration order.
    std::map<int, std::vector<CCommandIdentifier>> GetAllIdentifiers(bool write) const;
    bool HasReadCommand(int parameterId) const;
    bool HasWriteCommand(int parameterId) const;

private:
    // Held by value: a table registers thousands, one block each would double their cost.
    using IdentifierMap = std::map<int, std::vector<CCommandIdentifier>>;

    IdentifierMap m_readMap;
    IdentifierMap m_writeMap;
    ICommonServices* m_pCommonServices;
};
