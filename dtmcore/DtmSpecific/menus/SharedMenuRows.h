// The menu rows that the screens and the print layouts list alike, kept once: the pressure and
// level menus of the application settings, the diagnosis summary and the drag pointers.
#pragma once

#include "dtmcore/DtmSpecific/menus/MenuTable.h"

#include <cstddef>

namespace MenuTable::Shared {

inline constexpr Group kApplicationPressure[] = {
    Cap2(L"{m_config_application_pressure}", 1006032),
    NR(),
    Par(60000),
    NC(),
    Par(120, 107),
    Cap(L"{m_config_pressure_mounting_correction_group_Label}"),
    ParRO(119),
    Par(423),
    Meth(L"meth_set_dv1_to_zero"),
    Cap(L"{m_config_pressure_sensor_limits_group_Label}"),
    Par(127, 126),
    Cap(L"{lEmptyLabel}"),
    Par(389),
};

inline constexpr Group kApplicationLevel[] = {
    Cap2(L"{m_config_application_level}", 1006029),
    NR(),
    Par(60001),
    NC(),
    Par(141),
    Cap(L"{m_config_level_density_group_Label}"),
    Par(421, 422),
    Cap(L"{m_config_level_offset_group_Label}"),
    ParRO(140),
    Par(424),
    Meth(L"meth_set_dv2_to_zero"),
    Cap(L"{m_config_level_sensor_limits_group_Label}"),
    ParRO(148, 147),
};

// The pressure and level menus of the configuration screen, which both print layouts show as they are.
inline constexpr Menu kPressureMenu{1005004, L"Online menu: m_config_application_pressure",
                                    L"{m_config_application_pressure}", true, kApplicationPressure};
inline constexpr Menu kLevelMenu{1005005, L"Online menu: m_config_application_level", L"{m_config_application_level}",
                                 true, kApplicationLevel};

inline constexpr Group kDiagnosis[] = {
    Cap2(L"{diagnostic_root_menu_Label}", 1006030),
    NR(),
    Cap(L"{m_diagnostic_summary_condensed_status_group_Label}"),
    Par(80013),
    Cap(L"{m_diagnostic_summary_field_device_status_group_Label}"),
    Bit(B{-256, 1}, B{-256, 2}, B{-256, 4}, B{-256, 8}, B{-256, 16}, B{-256, 32}, B{-256, 64}, B{-256, 128}),
    NC(),
    Cap(L"{m_diagnostic_summary_standardized_status_group_Label}"),
    Bit(B{481, 1}, B{480, 64}, B{480, 2}, B{480, 128}),
    Cap(L"{m_diagnostic_summary_device_variables_group_Label}"),
    Bit(B{479, 2}, B{480, 1}),
    Cap(L"{m_diagnostic_summary_device_status_group_Label}"),
    Bit(B{514, 1}, B{514, 2}, B{514, 8}, B{514, 16}),
};

inline constexpr Group kDragPointers[] = {
    Cap(L"{m_process_variables_device_pv_drag_pointer_group_Label}"),
    Par(399, 400),
    Meth(L"meth_reset_pv_dragpointer"),
    Cap(L"{m_process_variables_device_sensor_temperature_drag_pointer_group_Label}"),
    Par(402, 403),
    Meth(L"meth_reset_temperature_dragpointer"),
    NC(),
    Cap(L"{m_process_variables_device_pressure_drag_pointer_group_Label}"),
    Par(406, 405),
    Meth(L"meth_reset_pressure_dragpointer"),
    Cap(L"{lEmptyLabel}"),
    Meth(L"meth_reset_all_drag_pointers"),
    Cap(L"{m_diagnostic_simulation_write_protection_group_Label}"),
    ParRO(471),
    Meth(L"meth_enable_or_disble_protect_mode"),
};

// The printed drag pointers: the rows of the screen up to the write-protection group's caption, whose
// parameter and method the printout leaves out.
inline constexpr std::size_t kPrintedDragPointerRows = 13;

namespace detail {
constexpr bool SameText(const wchar_t* a, const wchar_t* b)
{
    while (*a != L'\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}
} // namespace detail
static_assert(detail::SameText(kDragPointers[kPrintedDragPointerRows - 1].items[0].text,
                               L"{m_diagnostic_simulation_write_protection_group_Label}"),
              "the printed drag pointers end with the write-protection group's caption");

} // namespace MenuTable::Shared
