// The rules that convert stored values when the guided setup's volume unit or a density unit
// changes. No value that is not a finite number is ever written.
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "dtmcore/DtmSpecific/updaters/RuleSupport.h"
#include "dtmcore/DtmSpecific/updaters/UpdateRules.h"

#include <cmath>
#include <limits>

using namespace RuleSupport;

namespace {

constexpr LONG kGuidedVolumeUnit = 189;
constexpr LONG kLastGuidedVolumeUnit = 80017;
constexpr LONG kGuidedLowVolume = 196;
constexpr LONG kGuidedHighVolume = 197;

struct VolumeFactor {
    BYTE unit;
    double perLitre;
};
constexpr VolumeFactor kVolumeFactors[] = {{40, 0.264172052},  {41, 1.0},         {43, 0.001}, {57, 1.0},
                                           {112, 0.035314667}, {113, 61.0237441}, {240, 1.0}};

// Units per litre; 0 for a unit the table does not know.
double FactorOf(BYTE unit)
{
    for (const VolumeFactor& factor : kVolumeFactors) {
        if (factor.unit == unit) {
            return factor.perLitre;
        }
    }
    return 0.0;
}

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
constexpr double kPoundsPerCubicFootPerKilogramsPerLitre = 62.4279737;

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

// The density in the new unit; the value itself for a unit without conversion.
double ConvertDensity(double density, BYTE newUnit)
{
    if (newUnit == kPoundsPerCubicFoot) {
        return density * kPoundsPerCubicFootPerKilogramsPerLitre;
    }
    if (newUnit == kKilogramsPerLitre) {
        return density / kPoundsPerCubicFootPerKilogramsPerLitre;
    }
    return density;
}

void WriteCommitted(IVirtualMemory* dataSet, LONG id, BYTE value)
{
    WriteUInt8(dataSet, id, value);
    Commit(dataSet, id);
}

} // namespace

UpdateScope CUpdater_l_volumeUnits::Update()
{
    const BYTE oldUnit = ReadUInt8(m_dataSet, kLastGuidedVolumeUnit);
    const BYTE newUnit = ReadUInt8(m_dataSet, kGuidedVolumeUnit);
    const double oldFactor = FactorOf(oldUnit);
    const double newFactor = FactorOf(newUnit);
    WriteCommitted(m_dataSet, kLastGuidedVolumeUnit, newUnit);
    // A unit without factor leaves the values as they are.
    for (LONG id : {kGuidedLowVolume, kGuidedHighVolume}) {
        if (oldFactor == 0.0 || newFactor == 0.0) {
            break;
        }
        const double converted = static_cast<double>(ReadFloat(m_dataSet, id)) / oldFactor * newFactor;
        if (FitsFloat(converted)) {
            WriteFloat(m_dataSet, id, static_cast<float>(converted));
            Commit(m_dataSet, id);
        }
    }
    SendControlData(m_dataSet, kGuidedLowVolume);
    SendControlData(m_dataSet, kGuidedHighVolume);
    return 2;
}

UpdateScope CUpdater_l_v_density_unit::Run(bool typedChange)
{
    const BYTE lastUnit = ReadUInt8(m_dataSet, kLastGuidedDensityUnit);
    const BYTE newUnit = ReadUInt8(m_dataSet, kGuidedDensityUnit);
    const double density = ReadFloat(m_dataSet, kGuidedDensity);
    SetDensityLimits(m_dataSet, kGuidedDensity, ReadUInt32(m_dataSet, kGuidedDensityUnit));
    WriteCommitted(m_dataSet, kLastGuidedDensityUnit, newUnit);
    if (typedChange && newUnit != lastUnit) {
        const double converted = ConvertDensity(density, newUnit);
        if (converted != density && FitsFloat(converted)) {
            WriteFloat(m_dataSet, kGuidedDensity, static_cast<float>(converted));
            Commit(m_dataSet, kGuidedDensity);
        }
    }
    SendControlData(m_dataSet, kGuidedDensity);
    return 2;
}

UpdateScope CUpdater_v_density_unit::Run(bool typedChange)
{
    SetDensityLimits(m_dataSet, kDensity, ReadUInt32(m_dataSet, kDensityUnit));
    const BYTE lastUnit = ReadUInt8(m_dataSet, kLastDensityUnit);
    const BYTE newUnit = ReadUInt8(m_dataSet, kDensityUnit);
    const double density = ReadFloat(m_dataSet, kDensity);
    const bool convert = m_seen && typedChange && newUnit != lastUnit;
    m_seen = true;
    WriteCommitted(m_dataSet, kLastDensityUnit, newUnit);
    WriteCommitted(m_dataSet, kLastGuidedDensityUnit, newUnit);
    if (convert) {
        const double converted = ConvertDensity(density, newUnit);
        if (converted != density && FitsFloat(converted)) {
            WriteFloat(m_dataSet, kDensity, static_cast<float>(converted));
            Commit(m_dataSet, kDensity);
        }
    }
    return 2;
}
