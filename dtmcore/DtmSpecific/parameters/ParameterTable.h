// The form of the device's parameter tables: one row per parameter block with the attributes it
// sets, enumeration entries and bits as sub-tables, update rules as constructors, and the records
// with their members. CParameterTableCreator reads the rows in order and builds each block by the
// recipe of its family.
#pragma once

#include "platform/com/Types.h"

#include <array>
#include <span>
#include <type_traits>

class CUpdaterBase;
class IOperations;
class IVirtualMemory;

namespace ParameterTable {

// Key forms a row can give instead of a literal key. They are told apart by address.
// name + "_Label" for a label, name + "_Help" for a help key; for an entry the description
// name + "_" + value + "_EnumDescr" (a bit: "_BitEnumDescr").
inline constexpr wchar_t RULE[] = L"<rule>";
// name + "_label" and name + "_help".
inline constexpr wchar_t LOWER_RULE[] = L"<lower rule>";
// The parameter's own name.
inline constexpr wchar_t NAME[] = L"<name>";
// An entry's help key name + "_" + value + "_EnumHelp".
inline constexpr wchar_t ENUM_HELP_RULE[] = L"<enum help rule>";

enum class Family { Numeric, Enumeration, BitEnumeration, String, Index, Date, HartTime };

// A constructor of an update rule, called with the data set being filled and the method layer.
using UpdaterMaker = CUpdaterBase* (*)(IVirtualMemory* dataSet, IOperations* operations);
// A rule that also takes a third value of its base is given 0.
template <typename Rule> CUpdaterBase* MakeUpdater(IVirtualMemory* dataSet, IOperations* operations)
{
    if constexpr (std::is_constructible_v<Rule, IVirtualMemory*, IOperations*>) {
        return new Rule(dataSet, operations);
    } else {
        return new Rule(dataSet, operations, 0);
    }
}

// An enumeration entry or a bit. A null description is not allowed; a null help key is empty.
// With descriptionFrom set, the description is the display text of that parameter at the moment
// the block runs, not a key.
struct Entry {
    DWORD value;
    const wchar_t* description = RULE;
    const wchar_t* help = nullptr;
    LONG descriptionFrom = 0;
};

struct ContextLabel {
    LONG context;
    const wchar_t* label;
};

struct Range {
    bool set = false;
    double minimum = 0.0;
    double maximum = 0.0;
};
constexpr Range MakeRange(double minimum, double maximum)
{
    return Range{true, minimum, maximum};
}
// The largest finite single-precision value, passed as a double.
inline constexpr double LARGEST_FLOAT = 3.4028234663852886e38;
inline constexpr Range WHOLE_FLOAT_RANGE = MakeRange(-LARGEST_FLOAT, LARGEST_FLOAT);

// A range bound computed when the block runs, from the current values of two parameters created
// before it (span = value of upper - value of lower). Each bound reads the values afresh.
enum class Limit {
    // The bound of the row's range.
    Constant,
    // lower - span / 5.0
    FifthOfSpanBelowLower,
    // upper + span / 5.0
    FifthOfSpanAboveUpper,
    // span * factor
    SpanTimesFactor,
};
struct ComputedLimit {
    Limit form = Limit::Constant;
    LONG upper = 0;
    LONG lower = 0;
    double factor = 0.0;
};

// One parameter block. A null key or format is not set by the block. The defaults of the fields are
// the defaults of the attributes, so a row names only what its block sets.
struct Row {
    Family family;
    LONG id;
    const wchar_t* name;
    // Value-type code; for the index family the factory's width code 1 to 4.
    LONG type = 0;
    // Strings: the length in characters. Index parameters: the id of the index array.
    DWORD length = 0;
    const wchar_t* label = nullptr;
    const wchar_t* help = nullptr;
    std::span<const ContextLabel> contextLabels = {};
    std::span<const Entry> entries = {};
    // SetDefaultValue before ApplyDefaultValue.
    bool hasDefault = false;
    double defaultValue = 0.0;
    bool applyDefault = true;
    const wchar_t* displayFormat = nullptr;
    const wchar_t* editFormat = nullptr;
    const wchar_t* constantUnit = nullptr;
    Range range = {};
    // Bounds that replace the range's constants.
    ComputedLimit computedMinimum = {};
    ComputedLimit computedMaximum = {};
    LONG visible = 1;
    LONG handling = 2;
    bool dynamic = false;
    LONG signalType = 0;
    LONG alignment = 0;
    bool deviceParameter = true;
    // Enumerations and bit enumerations; -1 leaves the family's own.
    LONG controlStyle = -1;
    bool setOptionLayout = false;
    bool optionsHorizontal = false;
    LONG optionsPerLine = -1;
    bool password = false;
    // A value that no log, trace, export or stream shows in the clear.
    bool secret = false;
    std::span<const UpdaterMaker> updaters = {};
    // The block does nothing further unless the factory made an 8-bit enumeration.
    bool requireEnum8 = false;
};

// The row with SetDefaultValue (value) before ApplyDefaultValue.
constexpr Row WithDefault(Row row, double value)
{
    row.hasDefault = true;
    row.defaultValue = value;
    return row;
}

// A member of a record. A reference member stands for the whole object it refers to when its index
// is -1. With selectedBy set, the member is added only when that parameter's current 8-bit value
// is the code of one of the choices, and then with that choice's parameter and help key.
struct Choice {
    DWORD code;
    LONG parameterId;
    const wchar_t* help;
};
struct Member {
    LONG memberId;
    LONG parameterId;
    const wchar_t* description = nullptr;
    const wchar_t* help = nullptr;
    bool reference = false;
    LONG index = -1;
    bool indexFromParameter = true;
    LONG selectedBy = 0;
    std::span<const Choice> choices = {};
};

// The members that every device-variable record has, one column of parameter ids per record
// (0: the record has no such member). In the keys "{V}" stands for the record's name.
struct DeviceVariableMember {
    LONG memberId;
    std::array<LONG, 4> parameterIds;
    const wchar_t* description;
    const wchar_t* help;
};

struct Record {
    LONG id;
    const wchar_t* name;
    std::span<const Member> members = {};
    // 0 to 3: the column of the device-variable members this record takes; -1 for none.
    LONG deviceVariableColumn = -1;
};

// An element of an index array: a plain element stands for a parameter, a reference element for
// a whole record or array.
struct ArrayElementRow {
    LONG index;
    LONG parameterId;
    const wchar_t* description = nullptr;
    bool reference = false;
};
// Plain elements 0 to count - 1 standing for firstParameter + step * index, without keys.
struct ElementSeries {
    LONG count = 0;
    LONG firstParameter = 0;
    LONG step = 1;
};
struct IndexArray {
    LONG id;
    const wchar_t* name;
    std::span<const ArrayElementRow> elements = {};
    ElementSeries series = {};
};

// An image: a path key from which the user interface takes the picture, no action.
struct Image {
    LONG id;
    const wchar_t* name;
    const wchar_t* path;
    const wchar_t* label;
    const wchar_t* help;
};

// The unit parameter of each value, which also lists the value as its dependent.
struct UnitRelation {
    LONG unit;
    std::span<const LONG> values;
};
// The values are read again when the parameter changes.
struct DependentRelation {
    LONG parameter;
    std::span<const LONG> dependents;
};
// The values take their unit from member unitMember of the record that the selector's current
// value picks from the array.
struct SelectedUnitRelation {
    LONG selector;
    LONG array;
    LONG unitMember;
    std::span<const LONG> values;
};
// The selector lists these members of the record it currently picks from the array as dependents.
struct SelectedDependentRelation {
    LONG selector;
    LONG array;
    std::span<const LONG> members;
};
// A device method run after the user has edited the parameter.
struct MethodLink {
    LONG parameter;
    LONG method;
};

} // namespace ParameterTable
