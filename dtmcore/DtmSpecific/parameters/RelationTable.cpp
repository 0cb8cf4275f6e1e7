// The ties between parameters: the unit parameter of each value, the values read again when
// another one changes, and the method run after the secondary, tertiary or quaternary variable
// code was edited.
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"
#include "dtmframework/base/DeviceParameterIds.h"

using namespace ParameterTable;

namespace {

using device_parameters::kPrimaryVariableCode;
constexpr LONG PV_DEVICE_VARIABLES = 46000;
constexpr LONG UNITS_MEMBER = 1;
constexpr LONG DAMPING_MEMBER = 10;
constexpr LONG WARNING_MESSAGE_METHOD = 20000;

constexpr LONG kPvDragPointers[] = {400, 399};
constexpr LONG kPressureDragPointers[] = {405, 406, 407, 408};
constexpr LONG kTemperatureDragPointers[] = {403, 402, 410, 409};
constexpr LONG kHourCounters[] = {412, 413};
constexpr LONG kDensity[] = {422};
constexpr LONG kTemperature[] = {106, 113, 114, 115};
constexpr LONG kPressure[] = {119, 126, 127, 128, 423};
constexpr LONG kLevel[] = {140, 147, 148, 149, 426, 428, 424};
constexpr LONG kVolume[] = {161, 168, 169, 170, 430, 431};
constexpr LONG kSensorModule[] = {392, 393, 394, 395};
constexpr LONG kGuidedSetupLevels[] = {192, 194};
constexpr LONG kGuidedSetupVolumes[] = {196, 197};
constexpr LONG kGuidedSetupDensity[] = {190};

constexpr UnitRelation kUnitRelations[] = {
    {398, kPvDragPointers},
    {404, kPressureDragPointers},
    {401, kTemperatureDragPointers},
    {411, kHourCounters},
    {421, kDensity},
    {107, kTemperature},
    {120, kPressure},
    {141, kLevel},
    {162, kVolume},
    {391, kSensorModule},
    {141, kGuidedSetupLevels},
    {189, kGuidedSetupVolumes},
    {600, kGuidedSetupDensity},
};

// The range values take the unit of the device variable that the primary variable code selects.
constexpr LONG kRangeValues[] = {537, 536};
constexpr SelectedUnitRelation kSelectedUnitRelations[] = {
    {kPrimaryVariableCode, PV_DEVICE_VARIABLES, UNITS_MEMBER, kRangeValues}};

// A new primary variable code has the damping and unit of its variable read again.
constexpr LONG kPrimaryVariableMembers[] = {DAMPING_MEMBER, UNITS_MEMBER};
constexpr SelectedDependentRelation kSelectedDependentRelations[] = {
    {kPrimaryVariableCode, PV_DEVICE_VARIABLES, kPrimaryVariableMembers}};

// The device recomputes these sensor limits.
constexpr LONG kVolumeLimits[] = {169, 168};
constexpr LONG kLevelLimits[] = {148, 147};
constexpr LONG kLevelLimitsUpperFirst[] = {147, 148};
constexpr DependentRelation kDependentRelations[] = {
    {430, kVolumeLimits},
    {431, kVolumeLimits},
    {422, kLevelLimits},
    {141, kLevelLimitsUpperFirst},
};

constexpr MethodLink kMethodLinks[] = {
    {540, WARNING_MESSAGE_METHOD},
    {541, WARNING_MESSAGE_METHOD},
    {542, WARNING_MESSAGE_METHOD},
};

} // namespace

std::span<const UnitRelation> DeviceTables::UnitRelations()
{
    return kUnitRelations;
}

std::span<const SelectedUnitRelation> DeviceTables::SelectedUnitRelations()
{
    return kSelectedUnitRelations;
}

std::span<const SelectedDependentRelation> DeviceTables::SelectedDependentRelations()
{
    return kSelectedDependentRelations;
}

std::span<const DependentRelation> DeviceTables::DependentRelations()
{
    return kDependentRelations;
}

std::span<const MethodLink> DeviceTables::MethodLinks()
{
    return kMethodLinks;
}
