// The index arrays: the device variables that the variable codes select from, the points of the
// local and the device linearisation tables, and the dynamic variables.
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"

using namespace ParameterTable;

namespace {

constexpr LONG POINTS = 32;

// No element 0: the temperature cannot be the primary variable.
constexpr ArrayElementRow kPvDeviceVariables[] = {
    {1, 41001, L"pvDeviceVariables_1_Descr", true},
    {2, 41002, L"pvDeviceVariables_2_Descr", true},
    {3, 41003, L"pvDeviceVariables_3_Descr", true},
};
constexpr ArrayElementRow kDeviceVariables[] = {
    {0, 41000, L"deviceVariables_0_Descr", true},
    {1, 41001, L"deviceVariables_1_Descr", true},
    {2, 41002, L"deviceVariables_2_Descr", true},
    {3, 41003, L"deviceVariables_3_Descr", true},
};
constexpr ArrayElementRow kDynamicVariables[] = {{0, 41006, L"pv", true}, {1, 41007, L"sv", true}};

constexpr IndexArray kArrays[] = {
    {.id = 46000, .name = L"pvDeviceVariables", .elements = kPvDeviceVariables},
    {.id = 46001, .name = L"deviceVariables", .elements = kDeviceVariables},
    {.id = 46002, .name = L"v_local_index_points", .series = {POINTS, 204, 3}},
    {.id = 46003, .name = L"v_local_x_points", .series = {POINTS, 202, 3}},
    {.id = 46004, .name = L"v_local_y_points", .series = {POINTS, 203, 3}},
    {.id = 46005, .name = L"v_device_x_points", .series = {POINTS, 90000, 1}},
    {.id = 46006, .name = L"v_device_y_points", .series = {POINTS, 90032, 1}},
    {.id = 46008, .name = L"dynamic_variables", .elements = kDynamicVariables},
};

} // namespace

std::span<const IndexArray> DeviceTables::IndexArrays()
{
    return kArrays;
}
