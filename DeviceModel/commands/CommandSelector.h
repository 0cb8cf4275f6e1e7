// Answers which command use reads a parameter and which one writes it.
#pragma once

#include "DeviceModel/commands/CommandIdentifier.h"

#include <map>
#include <memory>
#include <vector>

class ICommonServices;

class CCommandSelector {
public:
    // Held by value: a table registers thousands, one block each would double their cost.
    using IdentifierMap = std::map<int, std::vector<CCommandIdentifier>>;
    // The registrations of both directions. Made once for a fixed table, they are shared by every
    // selector that takes them; a selector copies them before its first change of its own.
    struct Identifiers {
        IdentifierMap read;
        IdentifierMap write;
    };

    explicit CCommandSelector(ICommonServices* commonServices);
    CCommandSelector(const CCommandSelector&) = delete;
    CCommandSelector& operator=(const CCommandSelector&) = delete;
    virtual ~CCommandSelector();

    void AddCommandIdentifier(int parameterId, int commandNumber, int transactionNumber, bool write);
    void AddPreparedCommandIdentifier(int parameterId, const CCommandIdentifier& identifier, bool write);
    // Registers every identifier of the set, after those registered already; a selector with no
    // registration refers to the set itself instead of copying it.
    void AddIdentifiers(const std::shared_ptr<const Identifiers>& identifiers);
    // A copy of the first identifier registered for the parameter and direction; logs and throws the
    // framework exception (code 512) when there is none.
    CCommandIdentifier GetCommandIdentifierForParameter(int parameterId, bool write) const;
    // Every identifier registered for a direction: by parameter id, each list in registration order.
    std::map<int, std::vector<CCommandIdentifier>> GetAllIdentifiers(bool write) const;
    // The registrations of both directions as they stand, without copying them: a later change
    // of the selector leaves this set as it is.
    std::shared_ptr<const Identifiers> GetIdentifiers() const { return m_identifiers; }
    bool HasReadCommand(int parameterId) const;
    bool HasWriteCommand(int parameterId) const;

private:
    const IdentifierMap& Map(bool write) const { return write ? m_identifiers->write : m_identifiers->read; }
    // The registrations to change: a copy of its own first while the selector shares them.
    Identifiers& Own();

    // What the selector reads; the same set as m_own unless it is shared, when m_own is null.
    std::shared_ptr<const Identifiers> m_identifiers;
    std::shared_ptr<Identifiers> m_own;
    ICommonServices* m_pCommonServices;
};
