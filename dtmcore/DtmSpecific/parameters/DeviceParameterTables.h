// The device's parameter tables, one function per table, and the set of them in creation order.
#pragma once

#include "dtmcore/DtmSpecific/parameters/ParameterTable.h"

#include <span>
#include <vector>

struct ParameterTableSet {
    // The parameter tables in the order their blocks are created.
    std::vector<std::span<const ParameterTable::Row>> parameters;
    std::span<const ParameterTable::DeviceVariableMember> deviceVariableMembers;
    std::span<const ParameterTable::Record> records;
};

// Every table of the device, in creation order.
const ParameterTableSet& DeviceParameterTables();

namespace DeviceTables {
// The customer's volume unit text (first, later enumerations read it) and the process unit tag.
std::span<const ParameterTable::Row> CustomerTextRows();
// The status map: one variable per status bit the device reports.
std::span<const ParameterTable::Row> StatusMapRows();
// Status-bit simulation and the simulation state of the device variables.
std::span<const ParameterTable::Row> SimulationRows();
// The transducer serial number and the temperature device variable.
std::span<const ParameterTable::Row> TemperatureRows();
// The primary variable of command 1.
std::span<const ParameterTable::Row> PrimaryVariableRows();
// The pressure, level and volume device variables.
std::span<const ParameterTable::Row> DeviceVariableRows();
// HART universal status and identification codes, clock and country.
std::span<const ParameterTable::Row> UniversalStatusRows();
// Response code, communication status, universal identification, tag, texts and variable codes.
std::span<const ParameterTable::Row> IdentificationRows();
// The device-specific status bytes.
std::span<const ParameterTable::Row> DeviceStatusRows();
// Loop current, ranges, variable mapping and communication counts.
std::span<const ParameterTable::Row> LoopRows();
// Simulation choices, placeholders and the DTM's own variables.
std::span<const ParameterTable::Row> LocalRows();
// The records of the device variables, the analog output, the scaling and the dynamic variables.
std::span<const ParameterTable::DeviceVariableMember> DeviceVariableMembers();
std::span<const ParameterTable::Record> Records();
} // namespace DeviceTables
