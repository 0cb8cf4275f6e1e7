/*
 * Creates the polling address, tag and device status in one data set. Each is made by the factory
 * under its fixed id, fetched back from the data set by that id and then given its labels, access
 * and limits. Creation must come first, because the settings are made on the object the data set
 * returns.
 */
#include "DeviceModel/services/StandardHartParameterInitializer.h"

#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/DummyUpdater.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/StringParameter.h"
#include "DeviceModel/parameters/VirtualMemory.h"

namespace {

// One row per bit: its mask, two text keys and the display class.
struct StatusBit {
    DWORD mask;
    const wchar_t* description;
    const wchar_t* help;
    LONG statusClass;
};

// The bits of the HART field device status byte with the class the user interface shows them in:
// 0 "ok", 1 "warning", 2 "error".
constexpr StatusBit kStatusBits[] = {
    {1, L"PV_out_of_limits", L"PV_out_of_limits_help", 1},
    {2, L"Non_PV_out_of_limits", L"Non_PV_out_of_limits_help", 1},
    {4, L"PV_analog_output_saturated", L"PV_analog_output_saturated_help", 1},
    {8, L"PV_analog_output_fixed", L"PV_analog_output_fixed_help", 1},
    {16, L"more_status_available", L"more_status_available_help", 0},
    {32, L"cold_start", L"cold_start_help", 0},
    {64, L"configuration_changed", L"configuration_changed_help", 0},
    {128, L"device_malfunction", L"device_malfunction_help", 2},
};

constexpr LONG kUnsigned8 = 10;
constexpr LONG kPackedAscii = 80;
constexpr LONG kBitEnum8 = 70;
constexpr LONG kHandlingRead = 0;
constexpr LONG kHandlingReadWrite = 2;
constexpr LONG kBitEnumerationDisplay = 3;

} // namespace

void CStandardHartParameterInitializer::Initialize()
{
    CParameterFactory factory(m_pDataSet, m_pCommonServices);

    factory.CreateNumericParameter(STANDARD_HART_POLLING_ADDRESS, L"polling_address", kUnsigned8);
    auto* address = dynamic_cast<CNumericParameter*>(m_pDataSet->GetParameter(STANDARD_HART_POLLING_ADDRESS));
    address->SetLabel(L"STANDARD_HART_ADDRESS_LABEL");
    address->SetHelp(L"STANDARD_HART_ADDRESS_HELP");
    address->SetVisible(true);
    address->SetHandling(kHandlingReadWrite);
    address->SetMinimum(0, 0);
    // HART polling addresses run from 0 to 63.
    address->SetMaximum(63, 0);
    address->SetDefaultValue(0);

    // Packed ASCII uses 6 bits per character, so the 8 characters of the tag take 48 bits, or 6
    // bytes, on the wire.
    factory.CreateStringParameter(STANDARD_HART_TAG, L"tag", kPackedAscii, 8);
    auto* tag = dynamic_cast<CPrimitiveParameter*>(m_pDataSet->GetParameter(STANDARD_HART_TAG));
    tag->SetLabel(L"STANDARD_HART_TAG_LABEL");
    tag->SetHelp(L"STANDARD_HART_TAG_HELP");
    tag->SetVisible(true);
    tag->SetHandling(kHandlingReadWrite);
    // An updater makes the tag one of the parameters that carry update rules, which are the ones
    // an online run reads when its subset flag is 0.
    tag->AddUpdater(new CDummyUpdater(m_pDataSet, m_pOperations));

    factory.CreateBitEnumParameter(STANDARD_HART_DEVICE_STATUS, L"device_status", kBitEnum8);
    auto* status = dynamic_cast<CBitEnumParameter*>(m_pDataSet->GetParameter(STANDARD_HART_DEVICE_STATUS));
    status->SetPresentation(kBitEnumerationDisplay);
    for (const StatusBit& bit : kStatusBits) {
        // The mask identifies the bit in both calls, so the bit is added before its class is set.
        // A status byte of 144 is 128 + 16 and shows device_malfunction as an error beside
        // more_status_available as ok.
        status->AddBit(bit.mask, bit.description, bit.help);
        status->SetBitStatusClass(bit.mask, bit.statusClass);
    }
    status->SetHelp(L"FIELD_DEVICE_STATUS_HELP");
    status->SetVisible(true);
    status->SetHandling(kHandlingRead);
    status->SetLabel(L"STANDARD_HART_DEVICE_STATUS_LABEL");
    // A HART device sends this byte with every response, so its value changes without any user
    // edit.
    status->SetDynamic(true);
}
