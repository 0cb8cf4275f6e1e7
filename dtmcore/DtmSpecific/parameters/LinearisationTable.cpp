// The linearisation tables: the DTM's own table of 32 points with its description, the state of
// the device's table, the device's 32 points and the single point access.
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"
#include "dtmcore/DtmSpecific/parameters/RowForms.h"
#include "dtmcore/DtmSpecific/updaters/UpdateRules.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

using namespace ParameterTable;
using namespace ParameterTable::Forms;

namespace {

// Must equal the constant of the same name in IndexArrayTable.cpp, which describes the same points
// as series.
constexpr LONG POINTS = 32;
// The local points are interleaved: x, y and grid index of one point have neighbouring ids, and
// the next point starts 3 higher. The series in IndexArrayTable.cpp rely on this with the starts
// 202, 203 and 204 and a step of 3.
constexpr LONG LOCAL_TABLE_FIRST_POINT = 202;
// The device points lie in two blocks with a step of 1: x takes 90000 to 90031, and y follows
// directly at 90032. More than 32 points would make the blocks overlap.
constexpr LONG DEVICE_X_POINTS = 90000;
constexpr LONG DEVICE_Y_POINTS = 90032;

constexpr UpdaterMaker kPointsUsedRule[] = {&MakeUpdater<CUpdater_v_num_points_used>};
// Only values are given here, no description keys.
constexpr Entry kTableStates[] = {{0}, {1}, {2}, {3}, {4}, {5}, {6}};
constexpr Entry kWriteModes[] = {{3}, {2}, {1}};

constexpr Row Text16(LONG id, const wchar_t* name)
{
    return Row{.family = Family::String, .id = id, .name = name, .type = 81, .length = 16, .label = RULE, .help = RULE};
}
// A coordinate of the DTM's own table, limited to 0 to 100 and shown and edited with three
// decimals.
constexpr Row Point(LONG id, const wchar_t* name)
{
    Row row = KeyedNumber(id, name, 50, MakeRange(0.0, 100.0));
    row.displayFormat = L"%.3f";
    row.editFormat = L"%.3f";
    return Local(row);
}

// The names of a series of points: prefix + the point index in two digits.
class PointNames {
public:
    // Builds all 32 names at once. The index is padded to two digits, so the prefix v_x_value_idx_
    // with index 7 gives v_x_value_idx_07.
    explicit PointNames(const wchar_t* prefix)
    {
        for (LONG i = 0; i < POINTS; ++i) {
            wchar_t suffix[8];
            std::swprintf(suffix, 8, L"%02d", static_cast<int>(i));
            m_names[static_cast<size_t>(i)] = std::wstring(prefix) + suffix;
        }
    }
    // The pointer leads into the string held by this object and is valid only as long as the
    // object lives. The index is not checked and must be 0 to 31.
    const wchar_t* operator[](LONG i) const { return m_names[static_cast<size_t>(i)].c_str(); }

private:
    std::array<std::wstring, POINTS> m_names;
};

std::vector<Row> MakeLocalRows()
{
    // Static because the rows keep the bare name pointers: with ordinary local objects, the names
    // would be gone once the function returns.
    static const PointNames x(L"v_l_x_value_idx_");
    static const PointNames y(L"v_l_y_value_idx_");
    static const PointNames grid(L"v_l_grid_value_idx_");
    std::vector<Row> rows{
        Local(WithDefault(KeyedNumber(200, L"v_l_number_of_lin_points", 10, MakeRange(2, 32)), 2)),
        Local(Text16(201, L"v_l_lin_tab_description")),
    };
    for (LONG i = 0; i < POINTS; ++i) {
        // Point 0 gets the ids 202, 203 and 204, point 1 gets 205, 206 and 207, and point 31 ends
        // at 297, just below the table state at 298.
        const LONG id = LOCAL_TABLE_FIRST_POINT + 3 * i;
        rows.push_back(Point(id, x[i]));
        rows.push_back(Point(id + 1, y[i]));
        // The grid index defaults to the point's own number, so the points start out numbered 0 to
        // 31.
        rows.push_back(Local(WithDefault(KeyedNumber(id + 2, grid[i], 10, MakeRange(0, 255), 0), i)));
    }
    // Built ahead of the list because its updater has to be set before the row is copied in.
    Row pointsToUse = WithDefault(KeyedNumber(303, L"v_num_points_to_use", 10, MakeRange(2, 32)), 2);
    pointsToUse.updaters = kPointsUsedRule;
    rows.insert(rows.end(), {
                                KeyedSelection(298, L"v_lin_tab_state_active", kTableStates),
                                KeyedSelection(299, L"v_lin_tab_state_shadow", kTableStates),
                                WithDefault(KeyedNumber(300, L"v_max_num_of_points", 18, MakeRange(-128, 127)), 32),
                                KeyedNumber(301, L"v_num_points_used", 10, MakeRange(0, 255), 0),
                                KeyedSelection(302, L"v_lin_tab_write_mode", kWriteModes),
                                pointsToUse,
                                Text16(304, L"v_lin_tab_description"),
                            });
    return rows;
}

// A device point: read only, shown with three decimals; the first two form the line from (0, 0)
// to (100, 100) and are the only ones shown.
Row DevicePoint(LONG id, const wchar_t* name, LONG point)
{
    Row row = KeyedNumber(id, name, 50, WHOLE_FLOAT_RANGE, 0);
    row.displayFormat = L"%.3f";
    // Points 0 and 1 are visible and default to 0.0 and 100.0 in both x and y. Points 2 to 31 are
    // created hidden and get no explicit default here.
    row.visible = point < 2 ? 1 : 0;
    if (point < 2) {
        row = WithDefault(row, point == 0 ? 0.0 : 100.0);
    }
    return row;
}

std::vector<Row> MakeDeviceRows()
{
    static const PointNames x(L"v_x_value_idx_");
    static const PointNames y(L"v_y_value_idx_");
    std::vector<Row> rows;
    for (LONG i = 0; i < POINTS; ++i) {
        // The index i serves three purposes: offset of the id, suffix of the name and point number
        // that decides on visibility. For i = 1 this gives 90001 and 90033, both visible with the
        // default 100.
        rows.push_back(DevicePoint(DEVICE_X_POINTS + i, x[i], i));
        rows.push_back(DevicePoint(DEVICE_Y_POINTS + i, y[i], i));
    }
    rows.insert(rows.end(), {
                                WithDefault(KeyedNumber(369, L"v_volume_lin_index", 10, MakeRange(0, 31)), 0),
                                WithDefault(KeyedNumber(370, L"v_num_points", 10, MakeRange(1, 8)), 8),
                                KeyedNumber(371, L"v_x_value", 50, WHOLE_FLOAT_RANGE),
                                KeyedNumber(372, L"v_y_value", 50, WHOLE_FLOAT_RANGE),
                            });
    return rows;
}

} // namespace

// The rows are built on the first call and kept in a static vector. It is never changed
// afterwards, so the returned span stays valid; adding rows later could move the storage and break
// it.
std::span<const Row> DeviceTables::LocalLinearisationRows()
{
    static const std::vector<Row> rows = MakeLocalRows();
    return rows;
}

// Built once on first use and then left unchanged, like the local rows.
std::span<const Row> DeviceTables::DeviceLinearisationRows()
{
    static const std::vector<Row> rows = MakeDeviceRows();
    return rows;
}
