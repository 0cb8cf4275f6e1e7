#include "dtmcore/DtmSpecific/parameters/UnitConversions.h"

#include <span>

namespace {

struct UnitFactor {
    DWORD unit;
    double perReference;
};

// Per litre: the units of the guided setup, and the device's other units whose size is fixed by
// definition. Volumes at reference conditions (normal and standard units) and units of several
// definitions (bushels, liquid barrels) have none.
constexpr UnitFactor kVolumeFactors[] = {
    {40, 0.264172052},    // gallons
    {41, 1.0},            // litres
    {42, 0.219969248},    // imperial gallons (4.54609 l)
    {43, 0.001},          // cubic metres
    {46, 0.00628981077},  // barrels (42 gallons)
    {57, 1.0},            // percent
    {111, 0.00130795062}, // cubic yards
    {112, 0.035314667},   // cubic feet
    {113, 61.0237441},    // cubic inches
    {236, 0.01},          // hectolitres
    {240, 1.0},           // the customer's own unit
};

// Per kilogram per litre.
constexpr UnitFactor kDensityFactors[] = {
    {91, 1.0},          // grams per cubic centimetre
    {92, 1000.0},       // kilograms per cubic metre
    {93, 8.345404452},  // pounds per gallon
    {94, 62.4279737},   // pounds per cubic foot
    {95, 1.0},          // grams per millilitre
    {96, 1.0},          // kilograms per litre
    {97, 1000.0},       // grams per litre
    {98, 0.036127292},  // pounds per cubic inch
    {99, 0.8427774678}, // short tons per cubic yard
};

std::optional<double> FactorOf(std::span<const UnitFactor> factors, DWORD unit)
{
    for (const UnitFactor& factor : factors) {
        if (factor.unit == unit) {
            return factor.perReference;
        }
    }
    return std::nullopt;
}

bool Convert(std::span<const UnitFactor> factors, double value, DWORD fromUnit, DWORD toUnit, double& result)
{
    const std::optional<double> from = FactorOf(factors, fromUnit);
    const std::optional<double> to = FactorOf(factors, toUnit);
    if (!from || !to) {
        return false;
    }
    result = value / *from * *to;
    return true;
}

} // namespace

std::optional<double> VolumeUnitFactor(DWORD unit)
{
    return FactorOf(kVolumeFactors, unit);
}

std::optional<double> DensityUnitFactor(DWORD unit)
{
    return FactorOf(kDensityFactors, unit);
}

bool ConvertVolume(double value, DWORD fromUnit, DWORD toUnit, double& result)
{
    return Convert(kVolumeFactors, value, fromUnit, toUnit, result);
}

bool ConvertDensity(double value, DWORD fromUnit, DWORD toUnit, double& result)
{
    return Convert(kDensityFactors, value, fromUnit, toUnit, result);
}
