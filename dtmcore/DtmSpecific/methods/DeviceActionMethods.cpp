/*
 * Carries out the device actions that need little or no dialog. The usual pattern is to assign the
 * request values to parameters, send the command, check its response and then send further
 * commands that follow up on the change. The order matters, because the assigned parameters have
 * to hold their values before the command goes out. Classes that differ by a variable, a command
 * or an index list pass it to a shared base, whose RunSteps does the work.
 */
#include "dtmcore/DtmSpecific/methods/DeviceActionMethods.h"

#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "dtmcore/DtmSpecific/methods/DeviceMethodSettings.h"
#include "dtmcore/DtmSpecific/parameters/DtmParameterIds.h"

#include <optional>

namespace {

using device_parameters::kDeviceVariableCode;
constexpr LONG kResetIndex = 414;
constexpr LONG kResetMode = 383;
constexpr LONG kTimeSet = 486;
constexpr LONG kLastClockDate = 550;
constexpr LONG kLastClockTime = 551;

} // namespace

CSetDeviceVariableZero::CSetDeviceVariableZero(CMethodEnvironment* environment, LONG id, const _bstr_t& name,
                                               const _bstr_t& label, LONG variable)
    : CGeneratedMethod(environment, id, name, label), m_variable(variable)
{
}

void CSetDeviceVariableZero::RunSteps(CParameterFactory&)
{
    AssignInt(kDeviceVariableCode, m_variable);
    const Status status = Send(52);
    ResponseCheck(52, status);
    DeviceStatusCheck(status);
    SendCommand(165);
}

CSetRangeValue::CSetRangeValue(CMethodEnvironment* environment, LONG id, const _bstr_t& name, const _bstr_t& label,
                               WORD command)
    : CGeneratedMethod(environment, id, name, label), m_command(command)
{
}

void CSetRangeValue::RunSteps(CParameterFactory&)
{
    // The masks are set before the command is sent, so that they already apply to its response.
    Masks().IgnoreAllResponseCodes();
    Masks().XmtrIgnoreAllResponseCodes();
    Masks().XmtrIgnoreAllDeviceStatus();
    Masks().IgnoreAllDeviceStatus();
    const Status status = Send(m_command);
    ResponseCheck(m_command, status);
    SendCommand(15);
}

CResetDragPointers::CResetDragPointers(CMethodEnvironment* environment, LONG id, const _bstr_t& name,
                                       const _bstr_t& label, std::vector<LONG> indexes)
    : CGeneratedMethod(environment, id, name, label), m_indexes(std::move(indexes))
{
}

void CResetDragPointers::RunSteps(CParameterFactory&)
{
    // The index parameter is reused, so each command must be sent before the next index is
    // assigned. The list {1, 2, 3} gives three commands 153, and an empty list sends none.
    for (LONG index : m_indexes) {
        AssignInt(kResetIndex, index);
        const Status status = Send(153);
        ResponseCheck(153, status);
    }
}

CResetConfiguration::CResetConfiguration(CMethodEnvironment* environment, LONG id, const _bstr_t& name,
                                         const _bstr_t& label, const CDeviceMethodSettings* settings,
                                         bool deliveryDefault)
    : CGeneratedMethod(environment, id, name, label), m_pSettings(settings), m_deliveryDefault(deliveryDefault)
{
}

void CResetConfiguration::RunSteps(CParameterFactory&)
{
    // The optional keeps "no code configured" apart from a configured code of 0, which would still
    // be sent.
    std::optional<WORD> code;
    if (m_pSettings != nullptr) {
        code = m_deliveryDefault ? m_pSettings->DeliveryDefaultResetCode() : m_pSettings->FactoryDefaultResetCode();
    }
    if (!code) {
        Library().PutMessage(MethodText(L"meth_reset_code_not_configured"));
        return;
    }
    if (m_deliveryDefault) {
        Library().DisplayMessage(MethodText(L"COMMUNICATION_WITH_DEVICE"));
    }
    AssignInt(kResetMode, *code);
    SendCommand(199);
    Library().Delay(3, _bstr_t(L""));
    // The reset may have changed what was read earlier, so these commands run after the delay, in
    // the listed order.
    for (WORD command : {0, 7, 12, 13, 16, 20, 520, 140}) {
        SendCommand(command);
    }
    // Command 54 is sent once for each of the transactions 1 to 4.
    for (BYTE transaction = 1; transaction <= 4; ++transaction) {
        SendCommand(54, transaction);
    }
}

void CMethod_meth_restart_device::RunSteps(CParameterFactory&)
{
    SendCommand(42);
    Library().Delay(5, _bstr_t(L""));
}

void CMethod_meth_set_real_time_clock::RunSteps(CParameterFactory&)
{
    CheckWriteProtectMode();
    // Both texts are taken before the dialog opens, as they are the only way to tell afterwards
    // whether something was entered.
    const _bstr_t dateBefore = Parameter(kLastClockDate).GetEngineeringValue();
    const _bstr_t timeBefore = Parameter(kLastClockTime).GetEngineeringValue();
    // "OK;Cancel": only OK sets the clock, whatever was entered.
    if (MenuDisplay(1005021, L"set_real_time_clock_menu_options_1_Label") != 0) {
        return;
    }
    // Both must be unchanged to count as no entry: a new time with the old date goes on to set the
    // clock. Entering exactly the old date and time again is treated as no entry.
    if (Parameter(kLastClockDate).GetEngineeringValue() == dateBefore &&
        Parameter(kLastClockTime).GetEngineeringValue() == timeBefore) {
        Library().PutMessage(MethodText(L"meth_set_real_time_clock_no_date_time"));
        return;
    }
    // The value is 1 for command 89 and goes back to 0 before command 90.
    AssignInt(kTimeSet, 1);
    SendCommand(89);
    AssignInt(kTimeSet, 0);
    SendCommand(90);
}

void CMethod_meth_read_primary_var_code::RunSteps(CParameterFactory&)
{
    SendCommand(50);
}

void CMethod_warning_message::RunSteps(CParameterFactory&)
{
    Library().PutMessage(Dict(L"remove_from_auto_befor_send", 125));
}
