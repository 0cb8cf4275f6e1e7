/*
 * Shows which bits of a device status byte are set, as text grouped by status class. The
 * constructor writes the page's controls, fills the control data with the text from StatusText and
 * presets the answer to ok. StatusText takes masks, classes and descriptions from a parameter of
 * the active data set, while the byte it tests comes from the caller and not from that parameter's
 * value.
 */
#include "DeviceModel/methods/BuiltInDisplayDeviceStatus.h"

#include "DeviceModel/methods/HARTStatusPage.h"
#include "DeviceModel/methods/MethodEnvironment.h"
#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/ValueType.h"
#include "DeviceModel/uidescription/DeviceModelUILayoutDescription.h"
#include "dtmframework/base/DeviceParameterIds.h"
#include "dtmframework/base/LanguageSupport.h"

#include <array>
#include <string>

namespace {

// The class names by status class 0 to 8.
constexpr std::array<const wchar_t*, 9> kClassNames = {
    L"INFO",           L"WARNING", L"ERROR",    L"NORMAL", L"MAINTENANCE_REQUIRED", L"OUT_OF_SPECIFICATION",
    L"FUNCTION_CHECK", L"FAILURE", L"NO_EFFECT"};
// The order of the groups, by status class.
constexpr std::array<LONG, 9> kGroupOrder = {2, 1, 0, 3, 4, 5, 6, 7, 8};

} // namespace

CBuiltInDisplayDeviceStatus::CBuiltInDisplayDeviceStatus(const _bstr_t& title, CMethodEnvironment* environment,
                                                         BYTE deviceStatus)
    : CBuiltInUIBase(title), m_pEnvironment(environment)
{
    {
        // The block ends the writer's life before the control data and the answer are set.
        CDeviceModelUILayoutDescription writer(m_pPage);
        BeginLayout(writer);
        WriteHARTStatusPageControls(writer);
    }
    SetControlDataAttribute(L"tag", _bstr_t(L"static_control"));
    SetControlDataAttribute(L"label", StatusText(m_pEnvironment, deviceStatus));
    SetResponseAttribute(L"clicked", _bstr_t(L"ok"));
}

_bstr_t CBuiltInDisplayDeviceStatus::StatusText(CMethodEnvironment* environment, BYTE deviceStatus)
{
    // Each step passes a null on to the next, so a missing environment, data set or parameter ends
    // in the empty text below and not in an exception.
    IParameters* parameters = environment != nullptr ? environment->GetParameters() : nullptr;
    IVirtualMemory* dataSet = parameters != nullptr ? parameters->GetActiveDataSet() : nullptr;
    CParameterBase* found = dataSet != nullptr ? dataSet->LookupParameter(device_parameters::kDeviceStatus) : nullptr;
    auto* bits = dynamic_cast<CBitEnumParameter*>(found);
    if (bits == nullptr || bits->GetValueType() != EBitEnum8) {
        return _bstr_t(L"");
    }
    std::array<std::wstring, 9> groups;
    for (const CPossibleEnumValue& bit : bits->GetBits()) {
        const DWORD mask = bit.GetValue();
        const LONG statusClass = bit.GetStatusClass();
        // A bit counts only when its whole mask is set: with mask 6, status 2 gives 2 and is
        // skipped, status 7 gives 6 and is listed. Mask 0 would match any status, so it is left
        // out. The class check keeps both array indexes below within 0 to 8.
        if (mask == 0 || (deviceStatus & mask) != mask || statusClass < 0 ||
            statusClass >= static_cast<LONG>(kClassNames.size())) {
            continue;
        }
        groups[static_cast<std::size_t>(statusClass)] += GetLanguageText(_bstr_t(kClassNames[statusClass])).wstr() +
                                                         L": " + GetLanguageText(bit.GetDescriptionKey()).wstr() +
                                                         L"\n";
    }
    std::wstring text = GetLanguageText(_bstr_t(L"DISPLAY_DEVICE_STATUS")).wstr() + L": \n";
    // Groups without a set bit are empty strings and add nothing; with no bit set, only the
    // heading remains.
    for (LONG statusClass : kGroupOrder) {
        text += groups[static_cast<std::size_t>(statusClass)];
    }
    return _bstr_t(text.c_str());
}
