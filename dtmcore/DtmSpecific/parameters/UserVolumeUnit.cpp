/*
 * Rebuilds one entry of a unit list in a fixed order: the old ones go, one is added in the list's
 * own width, then it is flagged.
 */
#include "dtmcore/DtmSpecific/parameters/UserVolumeUnit.h"

#include "DeviceModel/parameters/EnumParameter.h"

#include <stdexcept>

namespace {

constexpr DWORD USER_VOLUME_UNIT = 240;

} // namespace

void SetUserVolumeUnitEntry(CEnumParameter& units, const _bstr_t& text, const _bstr_t& helpKey)
{
    units.RemoveAllPossibleValues(USER_VOLUME_UNIT);
    if (auto* units8 = dynamic_cast<CEnum8Parameter*>(&units)) {
        units8->AddPossibleValue(static_cast<BYTE>(USER_VOLUME_UNIT), text, helpKey);
    } else if (auto* units16 = dynamic_cast<CEnum16Parameter*>(&units)) {
        units16->AddPossibleValue(static_cast<WORD>(USER_VOLUME_UNIT), text, helpKey);
    } else {
        throw std::logic_error("A volume unit enumeration has 8 or 16 bits");
    }
    // Comes last because it addresses the entry by its code.
    units.MarkDescriptionAsText(USER_VOLUME_UNIT);
}
