// The rules that convert stored values when the guided setup's volume unit or a density unit
// changes. A unit change either converts the values or, when they cannot be converted, leaves
// the unit as it was; no value that is not a finite number is ever written.
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "dtmcore/DtmSpecific/parameters/DtmParameterIds.h"
#include "dtmcore/DtmSpecific/parameters/UnitConversions.h"
#include "dtmcore/DtmSpecific/updaters/RuleSupport.h"
#include "dtmcore/DtmSpecific/updaters/UpdateRules.h"

#include <cmath>
#include <limits>

using namespace RuleSupport;

namespace {

constexpr LONG kLastGuidedVolumeUnit = 80017;
constexpr LONG kGuidedLowVolume = 196;
constexpr LONG kGuidedHighVolume = 197;

bool FitsFloat(double value)
{
    return std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max();
}

constexpr LONG kDensityUnit = 421;
constexpr LONG kLastDensityUnit = 199;
constexpr LONG kDensity = 422;
constexpr LONG kGuidedDensityUnit = 600;
constexpr LONG kLastGuidedDensityUnit = 80012;
constexpr LONG kGuidedDensity = 190;
constexpr BYTE kPoundsPerCubicFoot = 94;
constexpr BYTE kKilogramsPerLitre = 96;

struct DensityLimits {
    DWORD unit;
    double minimum;
    double maximum;
};
constexpr DensityLimits kDensityLimits[] = {{kKilogramsPerLitre, 0.001, 100.0},
                                            {kPoundsPerCubicFoot, 0.0624, 6242.7974}};

void SetDensityLimits(IVirtualMemory* dataSet, LONG density, DWORD unit)
{
    for (const DensityLimits& limits : kDensityLimits) {
        if (limits.unit == unit) {
            CNumericParameter& numeric = Numeric(dataSet, density);
            numeric.SetMinimum(limits.minimum, 0);
            numeric.SetMaximum(limits.maximum, 0);
        }
    }
}

// A value in another unit: false when a unit has no size the conversion knows or the result
// does not fit a float, so that the unit has to stay.
bool Converted(bool (*convert)(double, DWORD, DWORD, double&), double value, BYTE fromUnit, BYTE toUnit, double& result)
{
    return convert(value, fromUnit, toUnit, result) && FitsFloat(result);
}

void WriteCommitted(IVirtualMemory* dataSet, LONG id, BYTE value)
{
    WriteUInt8(dataSet, id, value);
    Commit(dataSet, id);
}

void WriteCommitted(IVirtualMemory* dataSet, LONG id, float value)
{
    WriteFloat(dataSet, id, value);
    Commit(dataSet, id);
}

// A density rule converts only for a change of the unit by its user: a unit stored from the
// device's reply or met while the whole data set is evaluated again is only recorded.
bool ConvertsFor(IVirtualMemory* dataSet, bool typedChange)
{
    return typedChange && !dataSet->IsRunningAllUpdaters();
}

// The density converted from the last unit to the new one. When it cannot be converted, the unit
// is given back (which runs its rule again, with equal units) and false is answered.
bool FollowUnitChange(IVirtualMemory* dataSet, LONG unit, LONG density, BYTE lastUnit, BYTE newUnit)
{
    double converted = 0.0;
    if (!Converted(ConvertDensity, ReadFloat(dataSet, density), lastUnit, newUnit, converted)) {
        WriteCommitted(dataSet, unit, lastUnit);
        SendControlData(dataSet, unit);
        return false;
    }
    WriteCommitted(dataSet, density, static_cast<float>(converted));
    return true;
}

} // namespace

UpdateScope CUpdater_l_volumeUnits::Update()
{
    const BYTE oldUnit = ReadUInt8(m_dataSet, kLastGuidedVolumeUnit);
    const BYTE newUnit = ReadUInt8(m_dataSet, device_parameters::kGuidedVolumeUnits);
    if (newUnit != oldUnit) {
        double low = 0.0;
        double high = 0.0;
        if (!Converted(ConvertVolume, ReadFloat(m_dataSet, kGuidedLowVolume), oldUnit, newUnit, low) ||
            !Converted(ConvertVolume, ReadFloat(m_dataSet, kGuidedHighVolume), oldUnit, newUnit, high)) {
            // The volumes cannot follow the unit: the unit stays, so that they never go to the
            // device under another unit. The write runs this rule again with equal units.
            WriteCommitted(m_dataSet, device_parameters::kGuidedVolumeUnits, oldUnit);
            SendControlData(m_dataSet, device_parameters::kGuidedVolumeUnits);
            return 2;
        }
        WriteCommitted(m_dataSet, kGuidedLowVolume, static_cast<float>(low));
        WriteCommitted(m_dataSet, kGuidedHighVolume, static_cast<float>(high));
    }
    WriteCommitted(m_dataSet, kLastGuidedVolumeUnit, newUnit);
    SendControlData(m_dataSet, kGuidedLowVolume);
    SendControlData(m_dataSet, kGuidedHighVolume);
    return 2;
}

UpdateScope CUpdater_l_v_density_unit::Run(bool typedChange)
{
    const BYTE lastUnit = ReadUInt8(m_dataSet, kLastGuidedDensityUnit);
    const BYTE newUnit = ReadUInt8(m_dataSet, kGuidedDensityUnit);
    if (ConvertsFor(m_dataSet, typedChange) && newUnit != lastUnit &&
        !FollowUnitChange(m_dataSet, kGuidedDensityUnit, kGuidedDensity, lastUnit, newUnit)) {
        // The unit was given back; the rule's run for it recorded it.
        return 2;
    }
    SetDensityLimits(m_dataSet, kGuidedDensity, ReadUInt32(m_dataSet, kGuidedDensityUnit));
    WriteCommitted(m_dataSet, kLastGuidedDensityUnit, newUnit);
    SendControlData(m_dataSet, kGuidedDensity);
    return 2;
}

UpdateScope CUpdater_v_density_unit::Run(bool typedChange)
{
    const BYTE lastUnit = ReadUInt8(m_dataSet, kLastDensityUnit);
    const BYTE newUnit = ReadUInt8(m_dataSet, kDensityUnit);
    const bool convert = m_seen && ConvertsFor(m_dataSet, typedChange) && newUnit != lastUnit;
    m_seen = true;
    if (convert && !FollowUnitChange(m_dataSet, kDensityUnit, kDensity, lastUnit, newUnit)) {
        // The unit was given back; the rule's run for it recorded it.
        return 2;
    }
    SetDensityLimits(m_dataSet, kDensity, ReadUInt32(m_dataSet, kDensityUnit));
    WriteCommitted(m_dataSet, kLastDensityUnit, newUnit);
    WriteCommitted(m_dataSet, kLastGuidedDensityUnit, newUnit);
    return 2;
}
