/*
 * Runs the dialogues that simulate a device variable, the simulation mode, a status bit and the
 * loop current. Each method puts the user's choices into parameters, sends a command that carries
 * them, and reads the device again where its state may have changed. The device variable methods
 * share one table of parameter ids, selected by an index from 0 to 3 that also goes into
 * kDeviceVariableCode before command 54 or 79. The loop test instead works through abort methods,
 * which must match whether the output is already fixed.
 */
#include "dtmcore/DtmSpecific/methods/SimulationMethods.h"

#include "DeviceModel/methods/MethodEnvironment.h"
#include "DeviceModel/methods/MethodStore.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "dtmcore/DtmSpecific/parameters/DtmParameterIds.h"
#include "dtmframework/base/DeviceParameterIds.h"
#include "dtmframework/foundation/BaseException.h"

namespace {

using device_parameters::kDeviceVariableCode;
constexpr LONG kSimulatedValue = 557;
constexpr LONG kProcessDataStatus = 465;
constexpr LONG kLimitStatus = 466;
constexpr LONG kSimulateMode = 95;
constexpr LONG kSimulateBitIndex = 96;
constexpr LONG kSimulateBitIndexLocal = 98;
constexpr LONG kSimulateBitValue = 100;
constexpr LONG kSimulateBitSetUnset = 558;
constexpr LONG kStandardizedStatus1 = 481;
using device_parameters::kLoopCurrent;
constexpr BYTE kSimulationActiveBit = 0x01;
// Tested against a variable's simulatedRead after command 54; the other bits of that value are
// ignored.
constexpr LONG kSimulationReadActive = 0x80;
constexpr LONG kReturnToNormal = 20002;
constexpr LONG kLeaveFixedCurrentMode = 20003;
constexpr LONG kUseAbortMethodId = 0;
constexpr LONG kSigned16 = 19;
constexpr const wchar_t* kSimulationOptions = L"set_real_time_clock_menu_options_1_Label";

// A row's position is the device variable index, and the unit and menu tables below follow the
// same order, so rows must be moved in all three together.
constexpr DeviceVariableRecord kRecords[] = {
    {106, 107, 110, 111, 118, 101},
    {119, 120, 123, 124, 139, 102},
    {140, 141, 144, 145, 160, 103},
    {161, 162, 165, 166, 181, 104},
};
// The unit choices and menus of the simulation pages, by device-variable index.
constexpr LONG kUnitChoices[] = {546, 547, 548, 549};
constexpr LONG kSimulationMenus[] = {1005107, 1005104, 1005106, 1005105};

// Throws instead of returning null, so that the loop test never registers a missing abort method.
IMethod* StoredMethod(CMethodEnvironment* environment, LONG id)
{
    IMethod* method = environment != nullptr ? environment->GetMethodStore()->GetMethod(id) : nullptr;
    if (method == nullptr) {
        throw CBaseException(FRAMEWORK_LOCATION(L"StoredMethod"), 528, _bstr_t(L"The method store lacks a method"));
    }
    return method;
}

} // namespace

const DeviceVariableRecord& DeviceVariable(LONG index)
{
    // The index is signed, so both ends are checked before it reaches the table.
    if (index < 0 || index > 3) {
        throw CBaseException(FRAMEWORK_LOCATION(L"DeviceVariable"), 528, _bstr_t(L"No such device variable"));
    }
    return kRecords[index];
}

void CMethod_meth_simulate_dv::RunSteps(CParameterFactory&)
{
    CheckWriteProtectMode();
    const ULONG choice =
        Library().SelectFromList(MethodText(L"meth_simulate_dv_1"), nullptr, MethodText(L"meth_simulate_dv_2"));
    if (choice > 3) {
        EndRefused(L"No device variable was chosen");
    }
    // The list starts with variable 1 and ends with variable 0: choices 0, 1, 2 and 3 give the
    // indexes 1, 2, 3 and 0.
    const LONG index = choice + 1 == 4 ? 0 : static_cast<LONG>(choice) + 1;
    AssignInt(kDeviceVariableCode, index);
    const DeviceVariableRecord& record = DeviceVariable(index);

    SetInteger(record.simulated, 1);
    // All four variables share the one input parameter kSimulatedValue, so it takes on the
    // formats, label and help of the chosen variable before the page opens. If either parameter is
    // not numeric, it keeps what it had.
    auto* simulated = dynamic_cast<CNumericParameter*>(&Parameter(kSimulatedValue));
    auto* digital = dynamic_cast<CNumericParameter*>(&Parameter(record.value));
    if (simulated != nullptr && digital != nullptr) {
        simulated->SetDisplayFormat(digital->GetOptions().GetDisplayFormat());
        simulated->SetEditFormat(digital->GetOptions().GetEditFormat());
        simulated->SetLabel(digital->GetLabel());
        simulated->SetHelp(digital->GetHelp());
    }
    AssignInt(kProcessDataStatus, 3);
    Parameter(kLimitStatus).SetLabel(Parameter(record.limitStatus).GetLabel());
    Parameter(kProcessDataStatus).SetLabel(Parameter(record.dataQuality).GetLabel());

    // The page edits a unit parameter of its own. It starts with the variable's unit, and the
    // user's choice is copied back after the page, before command 79 is sent.
    AssignVar(kUnitChoices[index], record.units);
    MenuDisplay(kSimulationMenus[index], kSimulationOptions);
    AssignVar(record.units, kUnitChoices[index]);
    AssignFloat(record.value, Float(kSimulatedValue));
    AssignInt(record.limitStatus, Integer(kLimitStatus));
    AssignInt(record.dataQuality, Integer(kProcessDataStatus));
    Library().DisplayMessage(MethodText(L"meth_simulate_dv_11"));
    SetFloat(record.value, Float(kSimulatedValue));

    const Status status = Send(79);
    Parameter(record.value).SetSimulated(true);
    ResponseCheck(79, status);
    // Command 54 reads the variable that kDeviceVariableCode names, so the code is set before each
    // send. The loop leaves it at 3, no longer at the simulated variable.
    for (LONG i = 0; i < 4; ++i) {
        AssignInt(kDeviceVariableCode, i);
        SendCommand(54);
    }
    SendCommand(165);
    SendCommand(172);
}

void CMethod_meth_end_dv_simulation::RunSteps(CParameterFactory&)
{
    // The flags are members and would otherwise still hold the findings of an earlier run.
    m_abSimulationActive.fill(false);
    Masks().IgnoreAllDeviceStatus();
    Masks().XmtrIgnoreAllDeviceStatus();
    Library().DisplayMessage(MethodText(L"CHECKING_IF_SIMULATION_IS_ACTIVE"));
    if (!IsSimulationActive()) {
        Library().PutMessage(MethodText(L"meth_end_dv_simulation_1"));
        return;
    }
    // Only the first option ends the simulations; any other leaves them running.
    if (MenuDisplay(1005109, L"END_DV_SIM_OPTIONS") == 0) {
        EndActiveSimulations();
    }
}

// Asks for all four variables even after a hit, because EndActiveSimulations relies on a complete
// set of flags.
bool CMethod_meth_end_dv_simulation::IsSimulationActive()
{
    bool active = false;
    for (LONG i = 0; i < 4; ++i) {
        SetInteger(kDeviceVariableCode, i);
        SendCommand(54);
        if ((Integer(DeviceVariable(i).simulatedRead) & kSimulationReadActive) != 0) {
            m_abSimulationActive[static_cast<std::size_t>(i)] = true;
            active = true;
        }
    }
    return active;
}

// Needs the flags from IsSimulationActive. Command 79 goes only to flagged variables, with their
// simulated parameter set to 0; afterwards all four are read again.
void CMethod_meth_end_dv_simulation::EndActiveSimulations()
{
    for (LONG k = 0; k < 4; ++k) {
        if (!m_abSimulationActive[static_cast<std::size_t>(k)]) {
            continue;
        }
        AssignInt(kDeviceVariableCode, k);
        AssignInt(DeviceVariable(k).simulated, 0);
        const Status status = Send(79);
        ResponseCheck(79, status);
    }
    for (LONG i = 0; i < 4; ++i) {
        AssignInt(kDeviceVariableCode, i);
        SendCommand(54);
    }
}

void CMethod_meth_simulate_mode::RunSteps(CParameterFactory&)
{
    // Toggles the mode from the status already held: a status of 0x05 has bit 0x01 set and gives
    // 0, while 0x04 gives 1. Command 48 then reads the new status.
    AssignInt(kSimulateMode, (Integer(kStandardizedStatus1) & kSimulationActiveBit) != 0 ? 0 : 1);
    const Status status = Send(526);
    ResponseCheck(526, status);
    SendCommand(48);
}

void CMethod_meth_simulate_status_bit::RunSteps(CParameterFactory&)
{
    // The status is read first, so that the test below sees the device's present state and not an
    // older one.
    SendCommand(48);
    if ((Integer(kStandardizedStatus1) & kSimulationActiveBit) == 0) {
        Library().PutMessage(MethodText(L"meth_simulate_status_bit_SimulationNotActive"));
        MethodAbort();
    }
    AssignInt(kSimulateBitIndexLocal, 0);
    if (MenuDisplay(1005108, kSimulationOptions) == 0) {
        // The page edits a local index, which reaches the parameter for command 527 only when the
        // first option is chosen.
        SetInteger(kSimulateBitIndex, Integer(kSimulateBitIndexLocal));
        AssignInt(kSimulateBitValue, Integer(kSimulateBitSetUnset));
        const Status status = Send(527);
        ResponseCheck(527, status);
    }
}

// Fixes the loop current at 4, 20 or a typed value, again and again. The loop has no normal exit:
// the last choice, a failure or a cancel ends it by abort, and the registered abort method then
// does the closing work.
void CMethod_transmitter_loop_test::RunSteps(CParameterFactory& factory)
{
    CNumericParameter* useAbortMethod =
        factory.CreateNumericParameter(kUseAbortMethodId, _bstr_t(L"use_abort_method"), kSigned16);
    auto setUseAbortMethod = [&](SHORT value) { useAbortMethod->GetValueWrapper()->SetInt16(value); };
    AddAbortMethod(StoredMethod(GetEnvironment(), kReturnToNormal));
    setUseAbortMethod(0);
    while (true) {
        const ULONG choice = Library().SelectFromList(Dict(L"choose_analog_output_level", 60), nullptr,
                                                      Dict(L"choices_4_20_other_end", 60));
        if (choice == 0) {
            AssignFloat(kLoopCurrent, 4.0f);
        } else if (choice == 1) {
            AssignFloat(kLoopCurrent, 20.0f);
        } else if (choice == 2) {
            GetDevVarValue(Dict(L"loop_output", 60), kLoopCurrent);
        } else {
            MethodAbort();
        }
        const Status status = Send(40);
        // Response codes 3 and 4 also count as a fixed output: the code is shown, but the test
        // goes on.
        const bool fixed = status.responseCode == 0 || status.responseCode == 3 || status.responseCode == 4;
        // 0 means that no command 40 has fixed the output in this run yet. The first success swaps
        // the abort method, since from then on an abort must also release the output.
        if (useAbortMethod->GetValueWrapper()->GetInt16() == 0) {
            if (!fixed) {
                Library().DisplayResponseStatus(40, status.responseCode);
                Library().Delay(2, Dict(L"abort_last_error", 60));
                MethodAbort();
            }
            RemoveAbortMethod(kReturnToNormal);
            AddAbortMethod(StoredMethod(GetEnvironment(), kLeaveFixedCurrentMode));
            setUseAbortMethod(1);
        }
        if (status.responseCode != 0) {
            Library().DisplayResponseStatus(40, status.responseCode);
            // Reached only on a later pass, when the output was fixed before; this abort therefore
            // runs the method that releases it.
            if (!fixed) {
                Library().Delay(2, Dict(L"abort_last_error", 60));
                MethodAbort();
            }
        } else {
            const VariableIdList ids{kLoopCurrent};
            Library().Acknowledge(Dict(L"fld_dev_otpt_fixed", 60), &ids);
        }
    }
}

void CMethod_leave_fixed_current_mode::RunSteps(CParameterFactory&)
{
    // An output of 0 makes command 40 leave the fixed current mode instead of setting a level.
    AssignFloat(kLoopCurrent, 0.0f);
    for (int attempt = 0; attempt < kMaximumAttempts; ++attempt) {
        Library().Delay(3, Dict(L"return_fld_dev_to_orig_otpt", 60));
        const Status status = Send(40);
        ResponseCheck(40, status);
        // Only response code 0 ends the attempts early. After kMaximumAttempts without it, the
        // failure is logged and shown to the user.
        if (status.responseCode == 0) {
            Library().Acknowledge(Dict(L"loop_may_be_returned_to_auto", 60));
            return;
        }
    }
    LogInfo(_bstr_t(L"The loop current did not return to normal"));
    Library().PutMessage(MethodText(L"leave_fixed_current_mode_failed"));
}

// Sends nothing to the device; it only tells the user that the loop may go back to automatic
// control.
void CMethod_return_to_normal::RunSteps(CParameterFactory&)
{
    Library().PutMessage(Dict(L"loop_may_be_returned_to_auto", 60));
}
