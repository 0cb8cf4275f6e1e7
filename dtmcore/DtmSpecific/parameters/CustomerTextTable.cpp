// The customer's volume unit text and the process unit tag.
#include "DeviceModel/parameters/DummyUpdater.h"
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"
#include "dtmcore/DtmSpecific/updaters/UpdateRules.h"

using namespace ParameterTable;

namespace {

// kRows keeps only a span onto this array, so the array needs static storage, which namespace
// scope gives it.
constexpr UpdaterMaker kFreeDefinedVolumeUnit[] = {&MakeUpdater<CUpdater_FreeDefinedVolumeUnit>};
constexpr UpdaterMaker kDummy[] = {&MakeUpdater<CDummyUpdater>};

// DisplaySensorRows jumps from id 381 to 383 because 382 is listed here, in the table that is
// created first.
constexpr Row kRows[] = {
    {.family = Family::String,
     .id = 382,
     .name = L"v_customer_volume_unit_text",
     .type = 81,
     .length = 10,
     .label = RULE,
     .help = RULE,
     .updaters = kFreeDefinedVolumeUnit},
    {.family = Family::String,
     .id = 4,
     .name = L"process_unit_tag",
     .type = 81,
     .length = 32,
     .label = RULE,
     .help = RULE,
     .updaters = kDummy},
};

} // namespace

std::span<const Row> DeviceTables::CustomerTextRows()
{
    // The span views static data and stays valid after the return.
    return kRows;
}
