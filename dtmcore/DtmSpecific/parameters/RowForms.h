// Row forms that many tables share: a parameter whose keys follow the naming rule, a float with
// one format for display and edit, and a code table that holds no device value.
#pragma once

#include "dtmcore/DtmSpecific/parameters/ParameterTable.h"

namespace ParameterTable::Forms {

// A number with label and help keys by the rule.
constexpr Row KeyedNumber(LONG id, const wchar_t* name, LONG type, Range range, LONG handling = 2)
{
    return Row{.family = Family::Numeric,
               .id = id,
               .name = name,
               .type = type,
               .label = RULE,
               .help = RULE,
               .range = range,
               .handling = handling};
}

// A float with keys by the rule and a default, shown and edited in one format.
constexpr Row KeyedFloat(LONG id, const wchar_t* name, Range range, double defaultValue, const wchar_t* format)
{
    Row row = WithDefault(KeyedNumber(id, name, 50, range), defaultValue);
    row.displayFormat = format;
    row.editFormat = format;
    return row;
}

// An enumeration with label and help keys by the rule.
constexpr Row KeyedSelection(LONG id, const wchar_t* name, std::span<const Entry> entries, LONG handling = 2,
                             LONG type = 60)
{
    return Row{.family = Family::Enumeration,
               .id = id,
               .name = name,
               .type = type,
               .label = RULE,
               .help = RULE,
               .entries = entries,
               .handling = handling};
}

// A code table: an enumeration without access and without device value, keys name + "_label"
// and name + "_help".
constexpr Row CodeTable(LONG id, const wchar_t* name, std::span<const Entry> entries, LONG type = 60)
{
    return Row{.family = Family::Enumeration,
               .id = id,
               .name = name,
               .type = type,
               .label = LOWER_RULE,
               .help = LOWER_RULE,
               .entries = entries,
               .handling = 3,
               .deviceParameter = false};
}

// The row as a value that lives only in the DTM.
constexpr Row Local(Row row)
{
    row.deviceParameter = false;
    return row;
}

} // namespace ParameterTable::Forms
