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
    std::span<const ParameterTable::IndexArray> arrays = {};
    std::span<const ParameterTable::UnitRelation> unitRelations = {};
    std::span<const ParameterTable::SelectedUnitRelation> selectedUnitRelations = {};
    std::span<const ParameterTable::SelectedDependentRelation> selectedDependentRelations = {};
    std::span<const ParameterTable::DependentRelation> dependentRelations = {};
    std::span<const ParameterTable::Image> images = {};
    std::span<const ParameterTable::MethodLink> methodLinks = {};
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
// The guided setup's working copies, wizard step and last applied units.
std::span<const ParameterTable::Row> GuidedSetupRows();
// The DTM's own linearisation table and the state of the device's table.
std::span<const ParameterTable::Row> LocalLinearisationRows();
// The device's linearisation table points and the single point access.
std::span<const ParameterTable::Row> DeviceLinearisationRows();
// The local display, the configuration reset selector and the sensor module.
std::span<const ParameterTable::Row> DisplaySensorRows();
// Loop limit mode, drag pointers, hour counter, device information and password fields.
std::span<const ParameterTable::Row> DragPointerRows();
// Density, offsets, volume linearisation mode and scaling, NAMUR good text.
std::span<const ParameterTable::Row> DensityScalingRows();
// Units, transfer functions, materials, alarm selection and write protection code tables.
std::span<const ParameterTable::Row> CommonTableRows();
// The manufacturer identification codes.
std::span<const ParameterTable::Row> ManufacturerRows();
// The other code tables of the HART Common Tables.
std::span<const ParameterTable::Row> CodeTableRows();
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
// The closing steps: index arrays, unit relations, dependent relations, images and method links.
std::span<const ParameterTable::IndexArray> IndexArrays();
std::span<const ParameterTable::UnitRelation> UnitRelations();
std::span<const ParameterTable::SelectedUnitRelation> SelectedUnitRelations();
std::span<const ParameterTable::SelectedDependentRelation> SelectedDependentRelations();
std::span<const ParameterTable::DependentRelation> DependentRelations();
std::span<const ParameterTable::Image> Images();
std::span<const ParameterTable::MethodLink> MethodLinks();
} // namespace DeviceTables
