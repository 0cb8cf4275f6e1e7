// The status rules: the class of each status bit follows the status-map variable the user set,
// the NE 107 images follow the extended field device status, and the simulation methods follow
// the standardized status.
#include "DeviceModel/methods/Method.h"
#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/ImageParameter.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "dtmcore/DtmSpecific/updaters/RuleSupport.h"
#include "dtmcore/DtmSpecific/updaters/UpdateRules.h"
#include "dtmframework/base/DeviceParameterIds.h"

#include <map>
#include <stdexcept>
#include <string>

using namespace RuleSupport;

namespace {

using device_parameters::kDeviceStatus;
constexpr LONG kDeviceSpecificStatus0 = 514;
constexpr LONG kStandardizedStatus0 = 480;
constexpr LONG kStandardizedStatus1 = 481;
constexpr LONG kSimulateBitIndex = 98;
constexpr LONG kStatusMap012 = 17;
constexpr LONG kConnectionState = 80015;
constexpr LONG kNe107ImageSmall = 80018;
constexpr LONG kSimulateModeMethod = 20028;
constexpr LONG kSimulateStatusBitMethod = 20029;

// Links one status-map variable to one status bit: the value of parameter source decides the class
// of the bit mask in the status parameter target.
struct StatusMapRow {
    LONG source;
    LONG target;
    DWORD mask;
};

// The sources are the keys UpdateRules.h hands to the CStatusMapRule family, and each of those
// keys has its row here; key 12, for example, classifies bit 128 of the device status. A new
// family rule needs a row as well, or its first run throws in StatusMapRowOf. Source 17 is absent
// because CUpdater_StatusmapVariable012 handles that variable itself, together with the existence
// of bit 16.
constexpr StatusMapRow kStatusMapRows[] = {
    {5, kDeviceStatus, 1},           {6, kDeviceStatus, 2},
    {7, kDeviceStatus, 4},           {8, kDeviceStatus, 8},
    {10, kDeviceStatus, 32},         {12, kDeviceStatus, 128},
    {13, kDeviceSpecificStatus0, 1}, {14, kDeviceSpecificStatus0, 2},
    {16, kDeviceSpecificStatus0, 8}, {62, device_parameters::kExtendedDeviceStatus, 2},
    {77, kStandardizedStatus0, 1},   {78, kStandardizedStatus0, 2},
    {83, kStandardizedStatus0, 64},  {84, kStandardizedStatus0, 128},
    {85, kStandardizedStatus1, 1},
};

// The status class of a status-map value: 8 no effect, 4 maintenance required, 7 failure,
// 5 out of specification, 6 function check, 3 normal.
LONG StatusClassOf(BYTE statusMapValue)
{
    switch (statusMapValue) {
    case 0:
        return 8;
    case 1:
        return 4;
    case 3:
        return 7;
    case 4:
        return 5;
    case 5:
        return 6;
    // Values without a case of their own, 2 for instance, end here as normal. The 6 of variable
    // 012 would too, which is why its rule asks for the class of bit 16 only after ruling out 6.
    default:
        return 3;
    }
}

// Linear search by source id. The reference points into the constant table, so callers may keep
// it.
const StatusMapRow& StatusMapRowOf(LONG source)
{
    for (const StatusMapRow& row : kStatusMapRows) {
        if (row.source == source) {
            return row;
        }
    }
    throw std::invalid_argument("No status map rule for the parameter");
}

constexpr const wchar_t* kHelpSuffix = L"_help";

// The bits of the device-specific status 0 with their keys; 16 only while variable 012 is not 6.
// The other bits keep the classes their own status-map variables gave them.
void RebuildDeviceSpecificBits(CBitEnumParameter& status, bool withBit16)
{
    // The classes have to be saved before ClearBits, because the bits are then added anew from
    // value and keys alone. Without this, a change of variable 012 would lose what variables 008,
    // 009 and 011 had set for bits 1, 2 and 8.
    std::map<DWORD, LONG> classes;
    for (const auto& bit : status.GetBits()) {
        classes[bit.GetValue()] = status.GetBitStatusClass(bit.GetValue());
    }
    status.ClearBits();
    for (DWORD mask : {1u, 2u, 8u, 16u}) {
        if (mask == 16u && !withBit16) {
            continue;
        }
        // Keys such as "device_specific_status_0_8_BitEnumDescr" and its "..._help".
        const std::wstring key = L"device_specific_status_0_" + std::to_wstring(mask) + L"_BitEnumDescr";
        const std::wstring help = key + kHelpSuffix;
        status.AddBit(mask, _bstr_t(key.c_str()), _bstr_t(help.c_str()));
        // A bit that did not exist before has no saved class and is skipped. That is the case for
        // bit 16 when variable 012 leaves the value 6; the caller sets its class afterwards.
        if (const auto kept = classes.find(mask); kept != classes.end()) {
            status.SetBitStatusClass(mask, kept->second);
        }
    }
}

// The choices are split into three tables so that the optional choice 12 lands between 11 and 57
// and the list stays in ascending order.
constexpr ParameterTable::Entry kSimulateBitChoices[] = {
    {0, L"PV_out_of_limits"},
    {1, L"Non_PV_out_of_limits"},
    {2, L"PV_analog_output_saturated"},
    {3, L"PV_analog_output_fixed"},
    {5, L"cold_start"},
    {6, L"configuration_changed"},
    {8, L"simulate_bit_index_local_8_EnumDescr"},
    {9, L"simulate_bit_index_local_9_EnumDescr"},
    {11, L"device_specific_status_0_8_BitEnumDescr"},
};
constexpr ParameterTable::Entry kSimulateBit16Choice[] = {{12, L"device_specific_status_0_16_BitEnumDescr"}};
constexpr ParameterTable::Entry kSimulateBitChoicesAfter16[] = {
    {57, L"simulate_bit_index_local_57_EnumDescr"}, {72, L"simulate_bit_index_local_72_EnumDescr"},
    {73, L"simulate_bit_index_local_73_EnumDescr"}, {78, L"simulate_bit_index_local_78_EnumDescr"},
    {79, L"simulate_bit_index_local_79_EnumDescr"},
};

// One NE 107 category: the bit of the extended field device status that selects it and the keys of
// its normal and small image. The two images are kept in one row so that they cannot show
// different categories.
struct Ne107Row {
    DWORD bit;
    const wchar_t* image;
    const wchar_t* smallImage;
};
// The first row whose bit the status has wins.
constexpr Ne107Row kNe107Rows[] = {
    {0x08, L"NE107_Image_Failure", L"NE107_Image_Failure_Small"},
    {0x10, L"NE107_Image_OutOfSpecification", L"NE107_Image_OutOfSpecification_Small"},
    {0x20, L"NE107_Image_CheckFunction", L"NE107_Image_CheckFunction_Small"},
    {0x01, L"NE107_Image_Maintenance", L"NE107_Image_Maintenance_Small"},
};

} // namespace

CStatusMapRule::CStatusMapRule(IVirtualMemory* dataSet, IOperations* operations, LONG sourceId)
    : CDeviceUpdateRule(dataSet, operations), m_sourceId(sourceId)
{
}

// Reads the variable, turns it into a class and applies that class to the one bit named by the
// table row. With source 5 holding 1, for example, bit 1 of the device status gets class 4,
// maintenance required.
UpdateScope CStatusMapRule::Update()
{
    const StatusMapRow& row = StatusMapRowOf(m_sourceId);
    const LONG statusClass = StatusClassOf(ReadUInt8(m_dataSet, row.source));
    // The device status byte is a parameter of the data sets that talk to the device only; a
    // working copy without it has no bit to classify.
    if (row.target == kDeviceStatus && m_dataSet->LookupParameter(kDeviceStatus) == nullptr) {
        return 0;
    }
    CBitEnumParameter& target = BitEnumeration(m_dataSet, row.target);
    // The class is set only on a bit the target has; otherwise the run ends without a change.
    if (target.HasBit(row.mask)) {
        target.SetBitStatusClass(row.mask, statusClass);
    }
    return 0;
}

// Brings three things in line with variable 012: the bits of the device-specific status 0, the
// choices for the bit to simulate, and the variable's own validity. The value 6 removes bit 16 and
// its simulation choice 12 together, so that no choice refers to a bit that is not there.
UpdateScope CUpdater_StatusmapVariable012::Update()
{
    const BYTE value = ReadUInt8(m_dataSet, kStatusMap012);
    const bool withBit16 = value != 6;
    CBitEnumParameter& status = BitEnumeration(m_dataSet, kDeviceSpecificStatus0);
    CEnumParameter& choices = Enumeration(m_dataSet, kSimulateBitIndex);
    RebuildDeviceSpecificBits(status, withBit16);
    // The list is emptied first because this rule runs again on later changes; adding to the old
    // list would repeat the choices.
    choices.ClearPossibleValues();
    AddEntries(choices, kSimulateBitChoices);
    if (withBit16) {
        AddEntries(choices, kSimulateBit16Choice);
    }
    AddEntries(choices, kSimulateBitChoicesAfter16);
    // With the value 6 there is no bit 16 to classify, and the variable is marked as not valid.
    m_dataSet->GetPrimitiveParameter(kStatusMap012)->SetValidity(withBit16);
    // This must come after the rebuild, which may just have created bit 16 without a class and
    // otherwise gives it back its former one. With value 3, for example, bit 16 ends with class 7.
    if (withBit16) {
        status.SetBitStatusClass(16, StatusClassOf(value));
    }
    return 2;
}

UpdateScope CUpdater_extended_fld_device_status::Update()
{
    const DWORD status = ReadUInt32(m_dataSet, device_parameters::kExtendedDeviceStatus);
    const BYTE connection = ReadUInt8(m_dataSet, kConnectionState);
    // Good is the result when there is a connection but none of the four table bits is set. Bit
    // 0x02 of the status is not in the table, so on its own it leaves the image at good.
    const wchar_t* image = L"NE107_Image_Good";
    const wchar_t* smallImage = L"NE107_Image_Good_Small";
    // Connection state 0 overrides the status bits, so a status left from an earlier exchange does
    // not show as the current one.
    if (connection == 0) {
        image = L"NE107_Image_Passive";
        smallImage = L"NE107_Image_Passive_Small";
    } else {
        // Rank comes from the row order, not from the size of the bit. A status of 0x21 has the
        // bits 0x20 and 0x01 and shows the function check, since that row stands before
        // maintenance.
        for (const Ne107Row& row : kNe107Rows) {
            if ((status & row.bit) != 0) {
                image = row.image;
                smallImage = row.smallImage;
                break;
            }
        }
    }
    Image(m_dataSet, device_parameters::kNe107StatusImage).SetImagePath(_bstr_t(image));
    Image(m_dataSet, kNe107ImageSmall).SetImagePath(_bstr_t(smallImage));
    return 2;
}

UpdateScope CUpdater_standardized_status_1::Update()
{
    // Bit 0 of standardized status 1 tells whether simulation is active; the other bits of the
    // byte do not matter here.
    const bool simulating = (ReadUInt8(m_dataSet, kStandardizedStatus1) & 0x01) != 0;
    // The methods are shared between the data sets and belong to the online one, so the pointer is
    // tested before use; a null result leaves the method as it is.
    if (IMethod* mode = SharedMethod(m_dataSet, m_operations, kSimulateModeMethod)) {
        mode->SetLabel(_bstr_t(simulating ? L"meth_simulate_mode_LabelSpec7" : L"meth_simulate_mode_LabelSpec8"));
    }
    // Simulating a single status bit is enabled only while simulation mode is on, so the method is
    // switched off again when bit 0 goes back to 0.
    if (IMethod* statusBit = SharedMethod(m_dataSet, m_operations, kSimulateStatusBitMethod)) {
        statusBit->SetEnabled(simulating);
    }
    return 2;
}
