// Entry lists that several parameters of the device share: the engineering units of the device
// variables (each unit code carries the same keys everywhere), the fields of the device-variable
// status, the status map codes and the plain 0/1 choice.
#pragma once

#include "dtmcore/DtmSpecific/parameters/ParameterTable.h"

namespace ParameterTable::Shared {

inline constexpr Entry kTemperatureUnits[] = {
    {32, L"degC", L"degrees_celsius_help"},
    {33, L"degF", L"degrees_fahrenheit_help"},
};

inline constexpr Entry kPressureUnits[] = {
    {7, L"bar", L"bars_help"},
    {8, L"mbar", L"millibars_help"},
    {6, L"psi", L"pounds_per_square_inch_help"},
    {10, L"kg_SqCm", L"kilograms_per_square_centimeter_help"},
    {11, L"PA", L"pascals_help"},
    {174, L"hPa", L"hPa_help"},
    {12, L"kPA", L"kilopascals_help"},
    {237, L"mega_pascals", L"megapascals_help"},
    {239, L"mm_H2O_4_degrees_C", L"millimeters_of_water_4_degrees_C_help"},
    {171, L"m_H20_4_degrees_C", L"meters_of_water_4_degrees_C_help"},
    {5, L"mmHg", L"millimeters_of_mercury_0_degrees_C_help"},
    {1, L"InH2O", L"inches_of_water_68_degrees_F_help"},
    {2, L"InHg", L"inches_of_mercury_0_degrees_C_help"},
    {179, L"m_Hg_0_degrees_C", L"meters_of_mercury_0_degrees_C_help"},
    {177, L"ft_H20_4_degrees_C", L"feet_of_water_4_degrees_C_help"},
    {13, L"torr", L"torr_help"},
    {9, L"g_SqCm", L"grams_per_square_centimeter_help"},
};

inline constexpr Entry kLevelUnits[] = {
    {45, L"meter", L"meters_help"}, {48, L"cm", L"centimeters_help"}, {49, L"mm", L"millimeters_help"},
    {44, L"ft", L"feet_help"},      {47, L"in", L"inches_help"},
};

inline constexpr Entry kDataQuality[] = {{0, L"bad"}, {1, L"poor_accuracy"}, {2, L"manual_fixed"}, {3, L"good"}};

inline constexpr Entry kLimitStatus[] = {
    {0, L"not_limited"}, {1, L"low_limited"}, {2, L"high_limited"}, {3, L"constant"}};

inline constexpr Entry kFamilyStatus[] = {{8, L"more_device_family_status_available"}};
// 240: the customer's own volume unit, described by the text of v_customer_volume_unit_text when
// the block runs; its help key is name + "_240_EnumHelp".
inline constexpr Entry kVolumeUnits[] = {
    {41, L"liter", L"liters_help"},       {43, L"CuMtr", L"cubic_meters_help"}, {40, L"gal", L"gallons_help"},
    {113, L"CuIn", L"cubic_inches_help"}, {112, L"CuFt", L"cubic_feet_help"},   {57, L"Percent", L"percent_help"},
    {240, nullptr, ENUM_HELP_RULE, 382},
};

// The same volume units for the guided setup's copy of the last applied unit, whose entry 240
// takes the help key of l_volumeUnits.
inline constexpr Entry kGuidedSetupVolumeUnits[] = {
    kVolumeUnits[0],
    kVolumeUnits[1],
    kVolumeUnits[2],
    kVolumeUnits[3],
    kVolumeUnits[4],
    kVolumeUnits[5],
    {240, nullptr, L"l_volumeUnits_240_EnumHelp", 382},
};

inline constexpr Entry kDensityUnits[] = {
    {94, L"lb_CuFt", L"pounds_per_cubic_foot_help"},
    {96, L"kg_l", L"kilograms_per_liter_help"},
};

// Every pressure unit code the device knows, in code order, with the keys each carries in every
// pressure unit enumeration.
inline constexpr Entry kAllPressureUnits[] = {
    {1, L"InH2O", L"inches_of_water_68_degrees_F_help"},
    {2, L"InHg", L"inches_of_mercury_0_degrees_C_help"},
    {3, L"FtH2O", L"feet_of_water_68_degrees_F_help"},
    {4, L"mmH2O", L"millimeters_of_water_68_degrees_F_help"},
    {5, L"mmHg", L"millimeters_of_mercury_0_degrees_C_help"},
    {6, L"psi", L"pounds_per_square_inch_help"},
    {7, L"bar", L"bars_help"},
    {8, L"mbar", L"millibars_help"},
    {9, L"g_SqCm", L"grams_per_square_centimeter_help"},
    {10, L"kg_SqCm", L"kilograms_per_square_centimeter_help"},
    {11, L"PA", L"pascals_help"},
    {12, L"kPA", L"kilopascals_help"},
    {13, L"torr", L"torr_help"},
    {14, L"ATM", L"atmospheres_help"},
    {145, L"in_H2O_60_degrees_F", L"inches_of_water_60_degrees_F_help"},
    {170, L"cm_H20_4_degrees_C", L"centimeters_of_water_4_degrees_C_help"},
    {171, L"m_H20_4_degrees_C", L"meters_of_water_4_degrees_C_help"},
    {172, L"cm_Hg_0_degrees_C", L"centimeters_of_mercury_0_degrees_C_help"},
    {173, L"lb_SqFt", L"pounds_square_foot_help"},
    {174, L"hPa", L"hPa_help"},
    {175, L"lb_SqIn_abs", L"pounds_square_inch_absolute_help"},
    {176, L"kg_Sqm", L"kilograms_per_square_meter_help"},
    {177, L"ft_H20_4_degrees_C", L"feet_of_water_4_degrees_C_help"},
    {178, L"ft_H2O_60_degrees_F", L"feet_of_water_60_degrees_F_help"},
    {179, L"m_Hg_0_degrees_C", L"meters_of_mercury_0_degrees_C_help"},
    {237, L"mega_pascals", L"megapascals_help"},
    {238, L"in_H2O_4_degrees_C", L"inches_of_water_4_degrees_C_help"},
    {239, L"mm_H2O_4_degrees_C", L"millimeters_of_water_4_degrees_C_help"},
};

// The entry of a pressure unit code; a code the device does not know fails the build.
constexpr Entry PressureUnit(DWORD code)
{
    for (const Entry& entry : kAllPressureUnits) {
        if (entry.value == code) {
            return entry;
        }
    }
    throw "unknown pressure unit code";
}

// The status map codes, not in code order; the first one (6, normal) is the value without default.
inline constexpr Entry kStatusMapCodes[] = {{6}, {0}, {1}, {3}, {4}, {5}};
// Two values with keys by the rule.
inline constexpr Entry kOffOn[] = {{0}, {1}};

} // namespace ParameterTable::Shared
