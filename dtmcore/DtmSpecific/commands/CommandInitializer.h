// The device's HART command table as an initializer: checks the table against the active data set
// and builds every command, its selection entries and its response codes.
#pragma once

#include "DeviceModel/services/InitializerBase.h"
#include "dtmcore/DtmSpecific/commands/CommandTable.h"

class CCommandInitializer : public CCommandInitializerBase {
public:
    CCommandInitializer(CCommandAssembler* commandContainer, CCommandSelector* commandSelector);
    // With another table (tests of damaged tables).
    CCommandInitializer(CCommandAssembler* commandContainer, CCommandSelector* commandSelector,
                        const CommandTable::Table& table);
    ~CCommandInitializer() override;

    // A table that does not match the parameters builds nothing: its CCommandTableError is logged
    // and passed on, so that the start-up fails. Any other failure is logged and Initialize returns;
    // the commands stored before it stay.
    void Initialize() override;

private:
    const CommandTable::Table m_table;
};

// The table in the exception scope of the start-up: drops what leaves it, except an inconsistent
// table, which ends the start-up.
class CCommandInitializerCustom : public CCommandInitializer {
public:
    using CCommandInitializer::CCommandInitializer;
    ~CCommandInitializerCustom() override;

    void Initialize() override;
};
