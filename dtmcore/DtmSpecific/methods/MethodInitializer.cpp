/*
 * Builds the device's method objects from two static lists that share the method id as key: one
 * row list gives names, label keys, help keys and order, and a factory map gives the class to
 * construct. Initialize walks the rows, has Create look up the factory for each id, sets the texts
 * and hands each object to the method store. It then runs the action method initializer, even if
 * the first stage failed, and rethrows an error only after both stages are done. A new method
 * therefore needs an entry under the same id in both lists.
 */
#include "dtmcore/DtmSpecific/methods/MethodInitializer.h"

#include "DeviceModel/methods/MethodEnvironment.h"
#include "DeviceModel/methods/MethodStore.h"
#include "dtmcore/DtmSpecific/commands/ActionMethodInitializer.h"
#include "dtmcore/DtmSpecific/methods/AccessMethods.h"
#include "dtmcore/DtmSpecific/methods/DeviceActionMethods.h"
#include "dtmcore/DtmSpecific/methods/GuidedSetupMethods.h"
#include "dtmcore/DtmSpecific/methods/OfflineDataSetExport.h"
#include "dtmcore/DtmSpecific/methods/OfflineDataSetImport.h"
#include "dtmcore/DtmSpecific/methods/SimulationMethods.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/DeviceModelLogger.h"

#include <functional>
#include <map>
#include <memory>

namespace {

using Factory =
    std::function<IMethod*(CMethodEnvironment*, const CMethodInitializer::MethodRow&, const CDeviceMethodSettings*)>;

// Factory for a method class whose constructor takes the environment, id, name and label. The
// settings argument exists only so that both kinds of factory fit the one Factory signature; it is
// ignored here.
template <typename T> Factory Plain()
{
    return [](CMethodEnvironment* environment, const CMethodInitializer::MethodRow& row, const CDeviceMethodSettings*) {
        // The label is passed empty because Initialize sets it afterwards from the row's labelKey.
        // The raw pointer belongs to the caller, and Initialize puts it into a unique_ptr at once.
        return new T(environment, row.id, _bstr_t(row.name), _bstr_t(L""));
    };
}

// Counterpart of Plain for classes that also need the device method settings, which are the two
// reset-to-default methods and the factory access password. The pointer is passed on as it is,
// without a null check.
template <typename T> Factory WithSettings()
{
    return [](CMethodEnvironment* environment, const CMethodInitializer::MethodRow& row,
              const CDeviceMethodSettings* settings) {
        return new T(environment, row.id, _bstr_t(row.name), _bstr_t(L""), settings);
    };
}

// Lookup by id only; the sequence of these entries has no effect on the order in which methods are
// created, which comes from Table. Ids must be unique here, because a map keeps just one entry per
// key.
const std::map<LONG, Factory>& Factories()
{
    // Built once, on the first call, and shared by all later calls. The entries hold no
    // environment or settings; both arrive as arguments on each call, so one map serves several
    // initializers.
    static const std::map<LONG, Factory> factories{
        {20008, Plain<CMethod_meth_enable_or_disble_protect_mode>()},
        {20013, Plain<CMethod_meth_set_dv1_to_zero>()},
        {20014, Plain<CMethod_meth_set_dv2_to_zero>()},
        {20015, Plain<CMethod_meth_set_lrv>()},
        {20016, Plain<CMethod_meth_set_urv>()},
        {20017, Plain<CMethod_meth_reset_hour_counter_dragpointer>()},
        {20019, Plain<CMethod_meth_change_pin>()},
        {20020, WithSettings<CMethod_meth_reset_delivery_default>()},
        {20021, Plain<CMethod_meth_restart_device>()},
        {20022, WithSettings<CMethod_meth_reset_factory_default>()},
        {20023, Plain<CMethod_meth_set_real_time_clock>()},
        {20024, Plain<CMethod_meth_simulate_dv>()},
        {20025, Plain<CMethod_meth_end_dv_simulation>()},
        {20028, Plain<CMethod_meth_simulate_mode>()},
        {20029, Plain<CMethod_meth_simulate_status_bit>()},
        {20030, Plain<CMethod_meth_reset_pv_dragpointer>()},
        {20031, Plain<CMethod_meth_reset_pressure_dragpointer>()},
        {20032, Plain<CMethod_meth_reset_temperature_dragpointer>()},
        {20033, Plain<CMethod_meth_read_primary_var_code>()},
        {20000, Plain<CMethod_warning_message>()},
        {20001, Plain<CMethod_transmitter_loop_test>()},
        {20002, Plain<CMethod_return_to_normal>()},
        {20003, Plain<CMethod_leave_fixed_current_mode>()},
        {20004, Plain<CMethod_guided_setup>()},
        {20009, Plain<CMethod_guided_setup_abort>()},
        {20005, WithSettings<CMethod_factory_access_password>()},
        {20100, Plain<CMethod_meth_reset_all_drag_pointers>()},
        {20101, Plain<CMethod_import_dummy>()},
        {20102, Plain<CMethod_export_dummy>()},
        {20103, Plain<CMethod_print_dummy>()},
    };
    return factories;
}

// Writes the error's message, text and location as one log line, separated by spaces. Initialize
// calls it before it rethrows, so nothing may escape from here that would replace the original
// error.
void LogFailure(CMethodEnvironment* environment, const CBaseException& error)
{
    try {
        // Without an environment, common services or a logger the failure simply goes unlogged;
        // the caller still gets the error through the rethrow.
        ICommonServices* services = environment != nullptr ? environment->GetCommonServices() : nullptr;
        if (services != nullptr && services->GetLogger() != nullptr) {
            services->GetLogger()->Log(1, _bstr_t(L""),
                                       error.GetMessage() + _bstr_t(L" ") + error.GetErrorText() + _bstr_t(L" ") +
                                           error.GetLocation());
        }
    } catch (...) {
        // A failing diagnostic changes nothing.
    }
}

} // namespace

// Stores the settings pointer without taking ownership. The settings must stay alive for as long
// as Create can be called, since it reads the member for every row.
CMethodInitializer::CMethodInitializer(CMethodEnvironment* environment, const CDeviceMethodSettings* settings)
    : CMethodInitializerBase(environment), m_pSettings(settings)
{
}

// Row order is creation order, so when a row fails, the rows above it are already in the store and
// the rows below it are not reached.
const std::vector<CMethodInitializer::MethodRow>& CMethodInitializer::Table()
{
    // Label keys may repeat, as with 20004 and 20009, but ids must not. The three rows 20101 to
    // 20103 carry a null help key, which Initialize checks before it sets a help text.
    static const std::vector<MethodRow> table{
        {20008, L"meth_enable_or_disble_protect_mode", L"meth_enable_or_disble_protect_mode_label",
         L"meth_enable_or_disble_protect_mode_help"},
        {20013, L"meth_set_dv1_to_zero", L"meth_set_dv1_to_zero_Label", L"meth_set_dv1_to_zero_Help"},
        {20014, L"meth_set_dv2_to_zero", L"meth_set_dv2_to_zero_Label", L"meth_set_dv2_to_zero_Help"},
        {20015, L"meth_set_lrv", L"meth_set_lrv_Label", L"meth_set_lrv_Help"},
        {20016, L"meth_set_urv", L"meth_set_urv_Label", L"meth_set_urv_Help"},
        {20017, L"meth_reset_hour_counter_dragpointer", L"meth_reset_hour_counter_dragpointer_Label",
         L"meth_reset_hour_counter_dragpointer_Help"},
        {20019, L"meth_change_pin", L"meth_change_pin_Label", L"meth_change_pin_Help"},
        {20020, L"meth_reset_delivery_default", L"meth_reset_delivery_default_Label",
         L"meth_reset_delivery_default_Help"},
        {20021, L"meth_restart_device", L"meth_restart_device_Label", L"meth_restart_device_Help"},
        {20022, L"meth_reset_factory_default", L"meth_reset_factory_default_Label", L"meth_reset_factory_default_Help"},
        {20023, L"meth_set_real_time_clock", L"meth_set_real_time_clock_Label", L"meth_set_real_time_clock_Help"},
        {20024, L"meth_simulate_dv", L"meth_simulate_dv_Label", L"meth_simulate_dv_Help"},
        {20025, L"meth_end_dv_simulation", L"meth_end_dv_simulation_Label", L"meth_end_dv_simulation_Help"},
        {20028, L"meth_simulate_mode", L"meth_simulate_mode_label", L"meth_simulate_mode_Help"},
        {20029, L"meth_simulate_status_bit", L"meth_simulate_status_bit_Label", L"meth_simulate_status_bit_Help"},
        {20030, L"meth_reset_pv_dragpointer", L"meth_reset_pv_dragpointer_Label", L"meth_reset_pv_dragpointer_Help"},
        {20031, L"meth_reset_pressure_dragpointer", L"meth_reset_pressure_dragpointer_Label",
         L"meth_reset_pressure_dragpointer_Help"},
        {20032, L"meth_reset_temperature_dragpointer", L"meth_reset_temperature_dragpointer_Label",
         L"meth_reset_temperature_dragpointer_Help"},
        {20033, L"meth_read_primary_var_code", L"meth_read_primary_var_code_Label", L"meth_read_primary_var_code_help"},
        {20000, L"warning_message", L"set_loop_to_manual", L"set_loop_to_manual_help"},
        {20001, L"transmitter_loop_test", L"loop_test", L"loop_test_help"},
        {20002, L"return_to_normal", L"aborting_return_to_normal", L"aborting_return_to_normal_help"},
        {20003, L"leave_fixed_current_mode", L"leaving_fixed_current_mode", L"leaving_fixed_current_mode_help_2"},
        {20004, L"guided_setup", L"guided_setup_Label", L"guided_setup_Help"},
        {20009, L"guided_setup_abort", L"guided_setup_Label", L"guided_setup_Help"},
        {20005, L"itgihnk_ihidgp_acqnhybm_xqhojh", L"TOOLBAR_FACTORY_ACCESS", L"TOOLBAR_FACTORY_ACCESS_help"},
        {20100, L"meth_reset_all_drag_pointers", L"RESET_ALL_DRAG_POINTERS", L"RESET_ALL_DRAG_POINTERS_help"},
        {20101, L"meth_import_dummy", L"IMPORT_LABEL", nullptr},
        {20102, L"meth_export_dummy", L"EXPORT_LABEL", nullptr},
        {20103, L"meth_print_dummy", L"PRINT_LABEL", nullptr},
    };
    return table;
}

// Returns a new object that the caller owns. A row whose id has no factory makes at() throw
// std::out_of_range, so a gap between the two lists surfaces as an error instead of a missing
// method.
IMethod* CMethodInitializer::Create(const MethodRow& row)
{
    return Factories().at(row.id)(m_pEnvironment, row, m_pSettings);
}

// Runs two independent stages, each with its own error variable, so that a failure in the table
// does not keep the action methods from being set up.
void CMethodInitializer::Initialize()
{
    CBaseException error;
    try {
        CMethodStore* store = m_pEnvironment->GetMethodStore();
        for (const MethodRow& row : Table()) {
            // Owns the object until it is stored, so an exception from one of the setters below
            // deletes it.
            std::unique_ptr<IMethod> method(Create(row));
            // The Create of this class never returns null, as new throws instead; the check covers
            // overrides of this virtual method.
            if (!method) {
                throw CBaseException(FRAMEWORK_LOCATION(L"CMethodInitializer::Initialize"), 528,
                                     _bstr_t(L"The method ") + _bstr_t(row.name) + _bstr_t(L" was not created"));
            }
            method->SetLabel(_bstr_t(row.labelKey));
            if (row.helpKey != nullptr) {
                method->SetHelp(_bstr_t(row.helpKey));
            }
            method->SetShowStartScreen(false);
            // release() gives up ownership while the arguments are evaluated, so from this call on
            // the object is no longer deleted here.
            store->AddMethod(row.id, method.release());
        }
    }
    // Captures the error instead of letting it leave, because the second stage still has to run.
    FRAMEWORK_CATCH_CAPTURE(L"CMethodInitializer::Initialize", error)
    if (error.IsSet()) {
        LogFailure(m_pEnvironment, error);
    }

    CBaseException actionError;
    try {
        CActionMethodInitializer(m_pEnvironment).Initialize();
    }
    FRAMEWORK_CATCH_CAPTURE(L"CMethodInitializer::Initialize", actionError)
    if (actionError.IsSet()) {
        LogFailure(m_pEnvironment, actionError);
    }

    // The table's error takes precedence. If both stages failed, the caller sees this one, and the
    // action methods' error appears only in the log.
    if (error.IsSet()) {
        error.Rethrow(FRAMEWORK_LOCATION(L"CMethodInitializer::Initialize"));
    }
    if (actionError.IsSet()) {
        actionError.Rethrow(FRAMEWORK_LOCATION(L"CMethodInitializer::Initialize"));
    }
}
