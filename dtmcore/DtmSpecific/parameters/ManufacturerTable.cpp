// The manufacturer identification codes of the HART Common Tables as a 16-bit enumeration. The
// manufacturers' keys are formed from the code: "Manufacturer_" and the code in decimal; codes that
// share one name share the key of the lowest of them.
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"

#include <map>
#include <string>
#include <vector>

using namespace ParameterTable;

namespace {

constexpr DWORD LAST_MANUFACTURER = 223;
constexpr DWORD FIRST_EXPANDED_MANUFACTURER = 0x6000;
constexpr DWORD LAST_EXPANDED_MANUFACTURER = 0x6039;

// Codes under one name, each mapped to the lowest of them.
const std::map<DWORD, DWORD> kSharedNames = {
    {18, 5}, {22, 5}, {26, 5}, {144, 25}, {87, 47}, {88, 84}, {186, 177},
};

struct ManufacturerEntries {
    ManufacturerEntries()
    {
        keys.reserve(LAST_MANUFACTURER + (LAST_EXPANDED_MANUFACTURER - FIRST_EXPANDED_MANUFACTURER + 1));
        entries.push_back({0, L"Standard"});
        AddManufacturers(1, LAST_MANUFACTURER);
        entries.insert(entries.end(), {
                                          {224, L"Manufacturer_Expansion"},
                                          {249, L"HART_Communication_Foundation"},
                                          {250, L"not_used"},
                                          {251, L"none"},
                                          {252, L"unknown"},
                                          {253, L"special"},
                                      });
        AddManufacturers(FIRST_EXPANDED_MANUFACTURER, LAST_EXPANDED_MANUFACTURER);
    }
    void AddManufacturers(DWORD first, DWORD last)
    {
        for (DWORD code = first; code <= last; ++code) {
            const auto shared = kSharedNames.find(code);
            keys.push_back(L"Manufacturer_" + std::to_wstring(shared != kSharedNames.end() ? shared->second : code));
            entries.push_back({code, keys.back().c_str()});
        }
    }
    // Reserved in full before the first key, so the entries' pointers stay valid.
    std::vector<std::wstring> keys;
    std::vector<Entry> entries;
};

} // namespace

std::span<const Row> DeviceTables::ManufacturerRows()
{
    static const ManufacturerEntries manufacturers;
    static const Row rows[] = {{.family = Family::Enumeration,
                                .id = 438,
                                .name = L"company_identification_code",
                                .type = 61,
                                .label = LOWER_RULE,
                                .help = LOWER_RULE,
                                .entries = manufacturers.entries,
                                .handling = 3,
                                .deviceParameter = false}};
    return rows;
}
