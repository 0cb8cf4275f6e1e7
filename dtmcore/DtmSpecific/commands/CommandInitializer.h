// The device's HART command table as an initializer: checks the table against the active data set
// and builds every command, its selection entries and its response codes. The device's table is
// read once per process and shared; only the check against the data set and the commands are made
// per device model.
#pragma once

#include "DeviceModel/services/InitializerBase.h"
#include "dtmcore/DtmSpecific/commands/CommandTable.h"

#include <memory>

class CCommandTableBuilder;

class CCommandInitializer : public CCommandInitializerBase {
public:
    CCommandInitializer(CCommandAssembler* commandContainer, CCommandSelector* commandSelector);
    // With another table (tests of damaged tables).
    CCommandInitializer(CCommandAssembler* commandContainer, CCommandSelector* commandSelector,
                        const CommandTable::Table& table);
    // With a builder that other initializers may share.
    CCommandInitializer(CCommandAssembler* commandContainer, CCommandSelector* commandSelector,
                        std::shared_ptr<const CCommandTableBuilder> builder);
    ~CCommandInitializer() override;

    // A table that does not match the parameters builds nothing: its CCommandTableError is logged
    // and passed on, so that the start-up fails. Any other failure is logged and Initialize returns;
    // the commands stored before it stay.
    void Initialize() override;

private:
    // Null: the device's table.
    std::shared_ptr<const CCommandTableBuilder> m_builder;
};

// The table in the exception scope of the start-up: drops what leaves it, except an inconsistent
// table, which ends the start-up.
class CCommandInitializerCustom : public CCommandInitializer {
public:
    using CCommandInitializer::CCommandInitializer;
    ~CCommandInitializerCustom() override;

    void Initialize() override;
};
