// The rules that follow the choice of the primary variable: the unit entries of the drag pointer,
// the members of the primary-variable and scaling records, the units of the range values, the
// limits and formats of the ranges, the PV-mode image, the menu entries of one device variable,
// the guided setup's breadcrumb and linearisation note, and the customer's own volume unit.
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/HARTIndexArray.h"
#include "DeviceModel/parameters/ImageParameter.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/StandardCollectionParameter.h"
#include "DeviceModel/uidescription/MenuEntry.h"
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"
#include "dtmcore/DtmSpecific/parameters/DtmParameterIds.h"
#include "dtmcore/DtmSpecific/parameters/SelectedVariable.h"
#include "dtmcore/DtmSpecific/parameters/SharedEntries.h"
#include "dtmcore/DtmSpecific/updaters/RuleSupport.h"
#include "dtmcore/DtmSpecific/updaters/UpdateRules.h"
#include "dtmframework/base/DeviceParameterIds.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/Conversions.h"

#include <cmath>
#include <iterator>
#include <span>

using namespace RuleSupport;
using ParameterTable::Entry;

namespace {

using device_parameters::kPrimaryVariableCode;
constexpr LONG kPvDeviceVariables = 46000;
constexpr LONG kPvUnit = 398;
constexpr LONG kPvMin = 399;
constexpr LONG kPvMax = 400;
constexpr LONG kCustomerVolumeUnitText = 382;
constexpr LONG kCustomerVolumeUnit = 240;
constexpr LONG kAnalogIo = 41004;
constexpr LONG kScaling = 41005;
constexpr LONG kPrimaryVariable = 41006;
constexpr LONG kPvModeImage = 60007;
using device_parameters::kLowerRangeValue;
using device_parameters::kUpperRangeValue;
constexpr LONG kPvPrecision = 80016;
// ShowEntriesOf walks this range with both ends included, 18 entries in all. The visible ranges of
// the three rows divide it into six groups of three, so a new entry needs a place in one of the
// rows or it stays hidden for codes 1 to 3.
constexpr LONG kFirstVariableEntry = 1006000;
constexpr LONG kLastVariableEntry = 1006017;

constexpr Entry kLevelList[] = {
    {44, L"ft", L"feet_help"},        {45, L"meter", L"meters_help"},   {47, L"in", L"inches_help"},
    {48, L"cm", L"centimeters_help"}, {49, L"mm", L"millimeters_help"}, {151, L"Ftin16", L""},
};
// Entry 240 follows with the customer's text.
constexpr Entry kVolumeList[] = {
    {40, L"gal", L"gallons_help"},
    {41, L"liter", L"liters_help"},
    {42, L"ImpGal", L"imperial_gallons_help"},
    {43, L"CuMtr", L"cubic_meters_help"},
    {46, L"bbl", L"barrels_help"},
    {110, L"bush", L"bushels_help"},
    {111, L"CuYd", L"cubic_yards_help"},
    {112, L"CuFt", L"cubic_feet_help"},
    {113, L"CuIn", L"cubic_inches_help"},
    {124, L"bbl_liq", L"bbl_liq_help"},
    {166, L"normal_cubic_meter", L"normal_cubic_meter_help"},
    {167, L"normal_liter", L"normal_liter_help"},
    {168, L"standard_cubic_feet", L"standard_cubic_feet_help"},
    {170, L"beer_bbl", L"beer_bbl_help"},
    {171, L"standard_liter", L"standard_liter_help"},
    {172, L"standard_cubic_meter", L"standard_cubic_meter_help"},
    {236, L"hecto_liter", L"hectoliters_help"},
    {57, L"Percent", L"percent_help"},
};

// Both ends belong to the range: {1006006, 1006008} covers three ids.
struct EntryRange {
    LONG first;
    LONG last;
};

// What the primary variable code 1 (pressure), 2 (level) and 3 (volume) selects.
struct PrimaryVariableRow {
    BYTE code;
    // Entries in either range are shown for this code; the others between kFirstVariableEntry and
    // kLastVariableEntry are hidden.
    EntryRange visible[2];
    std::span<const Entry> units;
    // Set when the list needs one more entry whose text is known only at run time and so cannot
    // stand in the constant table.
    bool customerUnit;
    // Written when the current unit is not in the new list. It is narrowed to a byte on writing,
    // so it must not exceed 255. The 240 of the volume row is a possible value only once
    // AddCustomerUnit has run, as kVolumeList does not contain it.
    DWORD defaultUnit;
    LONG deviceVariable;
    LONG unitParameter;
    const wchar_t* unitLabel;
    const wchar_t* image;
};

constexpr PrimaryVariableRow kPrimaryVariableRows[] = {
    {1,
     {{1006006, 1006008}, {1006015, 1006017}},
     ParameterTable::Shared::kAllPressureUnits,
     false,
     239,
     41001,
     120,
     L"press_DIGITAL_UNITS_Help",
     L"pv_mode_pressure_ImagePath"},
    {2,
     {{1006003, 1006005}, {1006012, 1006014}},
     kLevelList,
     false,
     151,
     41002,
     141,
     L"level_DIGITAL_UNITS_Help",
     L"pv_mode_level_ImagePath"},
    {3,
     {{1006000, 1006002}, {1006009, 1006011}},
     kVolumeList,
     true,
     240,
     41003,
     162,
     L"volume_DIGITAL_UNITS_Help",
     L"pv_mode_volume_ImagePath"},
};

// Gives null for a code other than 1 to 3. Callers must test for it; the pointer otherwise refers
// to the constant table and stays valid.
const PrimaryVariableRow* RowOf(BYTE code)
{
    for (const PrimaryVariableRow& row : kPrimaryVariableRows) {
        if (row.code == code) {
            return &row;
        }
    }
    return nullptr;
}

bool InRanges(LONG id, const EntryRange (&ranges)[2])
{
    for (const EntryRange& range : ranges) {
        if (id >= range.first && id <= range.last) {
            return true;
        }
    }
    return false;
}

// The customer's own unit: its description is the text the device holds, shown as it is.
void AddCustomerUnit(CEnumParameter& enumeration, const _bstr_t& text, const _bstr_t& help)
{
    // The mark names the entry by its value, so the entry is added first.
    AddEntry(enumeration, kCustomerVolumeUnit, text, help);
    enumeration.MarkDescriptionAsText(kCustomerVolumeUnit);
}

// Sensor limits of the device variables (upper, lower) by primary variable code.
struct SensorLimits {
    BYTE code;
    LONG upper;
    LONG lower;
};
// The position in this table is also the index into spans and kFormattedBySpan in
// CUpdater_pv_limits, so the order pressure, level, volume must stay the same in all of them.
constexpr SensorLimits kSensorLimits[] = {{1, 126, 127}, {2, 147, 148}, {3, 168, 169}};

constexpr LONG kPressureFormatted[] = {119, 423, 406, 405, 408, 407};
constexpr LONG kLevelFormatted[] = {140, 424};
constexpr LONG kVolumeFormatted[] = {161};
// Element 0 holds the ids formatted by the pressure span, 1 those by the level span and 2 those by
// the volume span. The arrays differ in length, hence the spans.
constexpr std::span<const LONG> kFormattedBySpan[] = {kPressureFormatted, kLevelFormatted, kVolumeFormatted};
// The offsets of pressure and level, which may reach a fifth of their variable's span either way.
constexpr LONG kOffsetBySpan[] = {423, 424};

constexpr LONG kTemperatureUsl = 113;
constexpr LONG kTemperatureLsl = 114;

constexpr LONG kGuidedPrimaryVariable = 184;
constexpr LONG kWizardStep = 80014;
using device_parameters::kBreadcrumbImage;

struct BreadcrumbRow {
    BYTE code;
    BYTE step;
    const wchar_t* image;
};
// Not every pair of code and step has a row: code 1 has none for the steps 2, 3, 5 and 6, and code
// 2 none for 5 and 6. For such a pair the image set before remains.
constexpr BreadcrumbRow kBreadcrumbs[] = {
    {1, 0, L"Breadcrumb_PV_SELECTION_PRESSURE"},
    {1, 1, L"Breadcrumb_PV_SELECTION_PRESSURE_PRESSURE"},
    {1, 4, L"Breadcrumb_PV_SELECTION_PRESSURE_PRESSURE"},
    {1, 7, L"Breadcrumb_PV_SELECTION_PRESSURE_RANGES"},
    {2, 0, L"Breadcrumb_PV_SELECTION_LEVEL"},
    {2, 1, L"Breadcrumb_PV_SELECTION_LEVEL_PRESSURE"},
    {2, 2, L"Breadcrumb_PV_SELECTION_LEVEL_LEVEL"},
    {2, 3, L"Breadcrumb_PV_SELECTION_LEVEL_LEVEL_DENSITY"},
    {2, 4, L"Breadcrumb_PV_SELECTION_LEVEL_LEVEL_DENSITY"},
    {2, 7, L"Breadcrumb_PV_SELECTION_LEVEL_RANGES"},
    {3, 0, L"Breadcrumb_PV_SELECTION_VOLUME"},
    {3, 1, L"Breadcrumb_PV_SELECTION_VOLUME_PRESSURE"},
    {3, 2, L"Breadcrumb_PV_SELECTION_VOLUME_LEVEL"},
    {3, 3, L"Breadcrumb_PV_SELECTION_VOLUME_LEVEL_DENSITY"},
    {3, 4, L"Breadcrumb_PV_SELECTION_VOLUME_LEVEL_DENSITY"},
    {3, 5, L"Breadcrumb_PV_SELECTION_VOLUME_SCALE_IN"},
    {3, 6, L"Breadcrumb_PV_SELECTION_VOLUME_SCALE_OUT"},
    {3, 7, L"Breadcrumb_PV_SELECTION_VOLUME_RANGES"},
};

constexpr LONG kVolumeLinMode = 191;
constexpr BYTE kLinModeWithNote = 3;
constexpr LONG kLinModeNoteEntry = 1006044;

// The enumerations that offer the customer's own volume unit.
constexpr LONG kCustomerUnitEnumerations[] = {162, 189, kPvUnit};

} // namespace

// Rebuilds what depends on the code from scratch instead of adjusting the previous state, so the
// result does not depend on which variable was selected before. A code that the array accepts but
// that has no row leaves the unit list empty, the records without their variable-specific member
// and the image transparent.
UpdateScope CUpdater_primary_variable_code::Update()
{
    const BYTE code = ReadUInt8(m_dataSet, kPrimaryVariableCode);
    CEnumParameter& pvUnit = Enumeration(m_dataSet, kPvUnit);
    const _bstr_t customerText = ReadText(m_dataSet, kCustomerVolumeUnitText);
    // Fails for a code that is no element of the array, before anything changed.
    ReferenceArray(m_dataSet, kPvDeviceVariables).GetParameterAtIndex(code);
    pvUnit.ClearPossibleValues();

    const PrimaryVariableRow* row = RowOf(code);
    ShowEntriesOf(code);
    if (row != nullptr) {
        AddEntries(pvUnit, row->units);
        // Has to come before the test of the current unit: a volume unit of 240 would otherwise
        // seem to be missing from the list.
        if (row->customerUnit) {
            AddCustomerUnit(pvUnit, customerText, _bstr_t(L"v_dragpointer_pv_unit_240_enumHelp5"));
        }
        // A unit that the new list also offers is kept. After a change from pressure to level, for
        // example, a current unit of 239 is not in kLevelList, so 151 is written instead. The
        // write runs the rules of the unit parameter, which by then find the new list complete.
        if (!pvUnit.HasPossibleValue(ReadUInt32(m_dataSet, kPvUnit))) {
            WriteUInt8(m_dataSet, kPvUnit, static_cast<BYTE>(row->defaultUnit));
        }
    }

    CStandardCollectionParameter& primaryVariable = Record(m_dataSet, kPrimaryVariable);
    // Cleared before filling, so that repeated runs do not pile up members.
    primaryVariable.ClearMembers();
    if (row != nullptr) {
        primaryVariable.AddReferenceMember(34, row->deviceVariable, -1, true, _bstr_t(L""), _bstr_t(L""));
    }
    primaryVariable.AddReferenceMember(32, kScaling, -1, true, _bstr_t(L""), _bstr_t(L""));
    primaryVariable.AddReferenceMember(33, kAnalogIo, -1, true, _bstr_t(L""), _bstr_t(L""));

    CStandardCollectionParameter& scaling = Record(m_dataSet, kScaling);
    scaling.ClearMembers();
    // Only the unit member depends on the variable; the four members after it are the same for
    // each code.
    if (row != nullptr) {
        scaling.AddMember(31, row->unitParameter, _bstr_t(L"units"), _bstr_t(row->unitLabel));
    }
    scaling.AddMember(27, 534, _bstr_t(L"percent_of_range"), _bstr_t(L"percent_of_range_help"));
    scaling.AddMember(28, 535, _bstr_t(L"transfer_function"), _bstr_t(L"transfer_function_help"));
    scaling.AddMember(29, kUpperRangeValue, _bstr_t(L"urv"), _bstr_t(L"upper_range_value_help"));
    scaling.AddMember(30, kLowerRangeValue, _bstr_t(L"lrv"), _bstr_t(L"lower_range_value_help"));

    // The range values move from the unit of the old variable to that of the new one, so that the
    // relations after any number of changes are those after one.
    for (const ParameterTable::SelectedUnitRelation& relation : DeviceTables::SelectedUnitRelations()) {
        RelateToSelectedUnit(*m_dataSet, relation);
    }

    // The image is set even without a row, so that the picture of the previous variable does not
    // remain.
    Image(m_dataSet, kPvModeImage).SetImagePath(_bstr_t(row != nullptr ? row->image : L"Transparent_Pixel"));
    return 7;
}

// Shared by Update and SetMenuBuilder. For a code without a row it returns at once and leaves the
// visibility as it was, rather than hiding all the entries.
void CUpdater_primary_variable_code::ShowEntriesOf(BYTE code)
{
    const PrimaryVariableRow* row = RowOf(code);
    if (row == nullptr) {
        return;
    }
    for (LONG id = kFirstVariableEntry; id <= kLastVariableEntry; ++id) {
        // For code 2 this is true for 1006003 to 1006005 and 1006012 to 1006014 and false for the
        // other twelve ids.
        const bool visible = InRanges(id, row->visible);
        // An entry that stays as it is stays shared with the other device models.
        const MenuEntry* entry = SharedEntry(m_dataSet, GetMenuBuilder(), id);
        if (entry != nullptr && entry->visible != visible) {
            EditSharedEntry(m_dataSet, GetMenuBuilder(), id)->visible = visible;
        }
    }
}

// Without a menu builder SharedEntry gives null, so an Update that ran earlier could not reach the
// entries. Applying the current code here catches up on that.
UpdateScope CUpdater_primary_variable_code::SetMenuBuilder(IMenuBuilder* menuBuilder)
{
    // Comes first, because ShowEntriesOf takes the builder from GetMenuBuilder().
    CDeviceUpdateRule::SetMenuBuilder(menuBuilder);
    ShowEntriesOf(ReadUInt8(m_dataSet, kPrimaryVariableCode));
    return 0;
}

// Works in three passes: the first collects the spans of the three variables and sets up the
// ranges of the selected one, the second applies formats by span, and the third limits the two
// offsets.
UpdateScope CUpdater_pv_limits::Update()
{
    const BYTE code = ReadUInt8(m_dataSet, kPrimaryVariableCode);
    double spans[3] = {};
    for (size_t index = 0; index < 3; ++index) {
        const SensorLimits& limits = kSensorLimits[index];
        const double upper = ReadFloat(m_dataSet, limits.upper);
        const double lower = ReadFloat(m_dataSet, limits.lower);
        // Stored before the code is compared, because the later passes need the spans of the
        // variables that are not selected too.
        spans[index] = upper - lower;
        if (limits.code != code) {
            continue;
        }
        // Sensor limits of 250 and -250 give a span of 500, hence two decimals and "%.2f". The
        // range values may then lie between -350 and 350, a fifth of the span beyond each sensor
        // limit.
        const unsigned decimals = DecimalsOf(spans[index]);
        const _bstr_t format = FormatOfDecimals(decimals);
        for (LONG id : {kUpperRangeValue, kLowerRangeValue, kPvMax, kPvMin}) {
            SetFormats(Numeric(m_dataSet, id), format);
        }
        // The same count that chose the format, so the stored precision and the displayed decimals
        // agree.
        WriteUInt8(m_dataSet, kPvPrecision, static_cast<BYTE>(decimals));
        const double minimum = lower - 0.2 * spans[index];
        const double maximum = upper + 0.2 * spans[index];
        // Limits from sensor limits that are no numbers would make every value invalid.
        if (std::isfinite(minimum) && std::isfinite(maximum)) {
            // Only the two range values get limits; kPvMax and kPvMin receive the format alone.
            for (LONG id : {kUpperRangeValue, kLowerRangeValue}) {
                Numeric(m_dataSet, id).SetMinimum(minimum, 0);
                Numeric(m_dataSet, id).SetMaximum(maximum, 0);
            }
        }
    }
    // Runs for each variable whatever the code is, since these parameters belong to one variable
    // and not to the selected one.
    for (size_t index = 0; index < 3; ++index) {
        const _bstr_t format = FormatOfDecimals(DecimalsOf(spans[index]));
        for (LONG id : kFormattedBySpan[index]) {
            SetFormats(Numeric(m_dataSet, id), format);
        }
    }
    for (size_t index = 0; index < std::size(kOffsetBySpan); ++index) {
        // A span of 500 allows offsets from -100 to 100. If the span is not finite, the earlier
        // limits stay in force.
        const double minimum = spans[index] * -0.2;
        const double maximum = spans[index] * 0.2;
        if (std::isfinite(minimum) && std::isfinite(maximum)) {
            CNumericParameter& offset = Numeric(m_dataSet, kOffsetBySpan[index]);
            offset.SetMinimum(minimum, 0);
            offset.SetMaximum(maximum, 0);
        }
    }
    return 2;
}

// Limits of 85 and -40 give a span of 125 and so two decimals. Only the display format is changed,
// not the edit format.
UpdateScope CUpdater_temperature_sensor_limits::Update()
{
    const float span = ReadFloat(m_dataSet, kTemperatureUsl) - ReadFloat(m_dataSet, kTemperatureLsl);
    const _bstr_t format = FormatOfDecimals(DecimalsOf(span));
    Numeric(m_dataSet, 410).SetDisplayFormat(format);
    Numeric(m_dataSet, 409).SetDisplayFormat(format);
    return 2;
}

// The first row that matches both code and step sets the image. The control data is sent even when
// no row matches, so the online control then gets the image as it stood.
UpdateScope CUpdaterl_primary_variable_code::Update()
{
    const BYTE code = ReadUInt8(m_dataSet, kGuidedPrimaryVariable);
    const BYTE step = ReadUInt8(m_dataSet, kWizardStep);
    for (const BreadcrumbRow& row : kBreadcrumbs) {
        if (row.code == code && row.step == step) {
            Image(m_dataSet, kBreadcrumbImage).SetImagePath(_bstr_t(row.image));
            break;
        }
    }
    SendControlData(m_dataSet, kBreadcrumbImage);
    return 2;
}

// Replaces the entry instead of changing its text: the old one is removed and a new one appended,
// which avoids a second entry of the same value and moves the unit to the end of the list.
UpdateScope CUpdater_FreeDefinedVolumeUnit::Update()
{
    const _bstr_t text = ReadText(m_dataSet, kCustomerVolumeUnitText);
    for (LONG id : kCustomerUnitEnumerations) {
        CEnumParameter& enumeration = Enumeration(m_dataSet, id);
        // The drag pointer offers the customer's unit only while the primary variable is the volume.
        if (id == kPvUnit && !enumeration.HasPossibleValue(kCustomerVolumeUnit)) {
            continue;
        }
        enumeration.RemoveAllPossibleValues(kCustomerVolumeUnit);
        AddCustomerUnit(enumeration, text, _bstr_t(L""));
    }
    return 2;
}

UpdateScope CUpdater_l_v_columne_lin_mode::Update()
{
    // Null when the data set is not the online one, there is no menu builder or the entry is
    // unknown; the rule then ends without sending anything.
    const MenuEntry* entry = SharedEntry(m_dataSet, GetMenuBuilder(), kLinModeNoteEntry);
    if (entry == nullptr) {
        return 2;
    }
    // Only mode 3 shows the note; any other mode empties the text.
    const bool withNote = ReadUInt8(m_dataSet, kVolumeLinMode) == kLinModeWithNote;
    const _bstr_t text = withNote ? GetLanguageText(_bstr_t(L"GUIDED_SETUP_LINMODE_NOTE")) : _bstr_t(L"");
    // Compared first, so that the entry is opened for editing only when its text really changes.
    // The message below is sent in either case.
    if (entry->text != text) {
        MenuEntry* edited = EditSharedEntry(m_dataSet, GetMenuBuilder(), kLinModeNoteEntry);
        edited->text = text;
        // The message reads its text through this pointer, so it must refer to the edited entry in
        // case editing yields a different object.
        entry = edited;
    }
    // "<control id>;<text>", put together without a format, so that no text can act as one.
    SendToOnlineControl(m_dataSet, kEntryTextChanged,
                        CConversions::to_string(static_cast<int>(entry->controlId)) + L";" + entry->text);
    return 2;
}
