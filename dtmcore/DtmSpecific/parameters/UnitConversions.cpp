#include "dtmcore/DtmSpecific/parameters/VolumeUnits.h"

namespace {

struct VolumeFactor {
    DWORD unit;
    double perLitre;
};

constexpr VolumeFactor kFactors[] = {
    {40, 0.264172052},  // gallons
    {41, 1.0},          // litres
    {43, 0.001},        // cubic metres
    {57, 1.0},          // percent
    {112, 0.035314667}, // cubic feet
    {113, 61.0237441},  // cubic inches
    {240, 1.0},         // the customer's own unit
};

} // namespace

std::optional<double> VolumeUnitFactor(DWORD unit)
{
    for (const VolumeFactor& factor : kFactors) {
        if (factor.unit == unit) {
            return factor.perLitre;
        }
    }
    return std::nullopt;
}

bool ConvertVolume(double value, DWORD fromUnit, DWORD toUnit, double& result)
{
    const std::optional<double> from = VolumeUnitFactor(fromUnit);
    const std::optional<double> to = VolumeUnitFactor(toUnit);
    if (!from || !to) {
        return false;
    }
    result = value / *from * *to;
    return true;
}
