// The transmitter's methods that send one or a few commands: zero and range values, drag-pointer,
// hour-counter and configuration resets, restart, clock, the dynamic-variable assignment, the
// loop warning, and the DTM core's import, export and print entries. Methods that differ only by
// a value share one routine.
#pragma once

#include "dtmcore/DtmSpecific/methods/GeneratedMethod.h"

#include <vector>

class CDeviceMethodSettings;

// Zeroes one device variable (command 52).
class CSetDeviceVariableZero : public CGeneratedMethod {
public:
    CSetDeviceVariableZero(CMethodEnvironment* environment, LONG id, const _bstr_t& name, const _bstr_t& label,
                           LONG variable);

protected:
    void RunSteps(CParameterFactory& factory) override;

private:
    LONG m_variable;
};

class CMethod_meth_set_dv1_to_zero : public CSetDeviceVariableZero {
public:
    CMethod_meth_set_dv1_to_zero(CMethodEnvironment* environment, LONG id, const _bstr_t& name, const _bstr_t& label)
        : CSetDeviceVariableZero(environment, id, name, label, 1)
    {
    }
};

class CMethod_meth_set_dv2_to_zero : public CSetDeviceVariableZero {
public:
    CMethod_meth_set_dv2_to_zero(CMethodEnvironment* environment, LONG id, const _bstr_t& name, const _bstr_t& label)
        : CSetDeviceVariableZero(environment, id, name, label, 2)
    {
    }
};

// Sets a range value to the current primary value (command 37 or 36), with every mask cleared.
class CSetRangeValue : public CGeneratedMethod {
public:
    CSetRangeValue(CMethodEnvironment* environment, LONG id, const _bstr_t& name, const _bstr_t& label, WORD command);

protected:
    void RunSteps(CParameterFactory& factory) override;

private:
    WORD m_command;
};

class CMethod_meth_set_lrv : public CSetRangeValue {
public:
    CMethod_meth_set_lrv(CMethodEnvironment* environment, LONG id, const _bstr_t& name, const _bstr_t& label)
        : CSetRangeValue(environment, id, name, label, 37)
    {
    }
};

class CMethod_meth_set_urv : public CSetRangeValue {
public:
    CMethod_meth_set_urv(CMethodEnvironment* environment, LONG id, const _bstr_t& name, const _bstr_t& label)
        : CSetRangeValue(environment, id, name, label, 36)
    {
    }
};

// Resets drag pointers or the hour counter (command 153), one complete reset per index in order.
class CResetDragPointers : public CGeneratedMethod {
public:
    CResetDragPointers(CMethodEnvironment* environment, LONG id, const _bstr_t& name, const _bstr_t& label,
                       std::vector<LONG> indexes);

protected:
    void RunSteps(CParameterFactory& factory) override;

private:
    std::vector<LONG> m_indexes;
};

#define ZELK_DRAG_POINTER_METHOD(NAME, ...)                                                                            \
    class CMethod_##NAME : public CResetDragPointers {                                                                 \
    public:                                                                                                            \
        CMethod_##NAME(CMethodEnvironment* environment, LONG id, const _bstr_t& name, const _bstr_t& label)            \
            : CResetDragPointers(environment, id, name, label, {__VA_ARGS__})                                          \
        {                                                                                                              \
        }                                                                                                              \
    };
ZELK_DRAG_POINTER_METHOD(meth_reset_pv_dragpointer, 1)
ZELK_DRAG_POINTER_METHOD(meth_reset_pressure_dragpointer, 2)
ZELK_DRAG_POINTER_METHOD(meth_reset_temperature_dragpointer, 3)
ZELK_DRAG_POINTER_METHOD(meth_reset_hour_counter_dragpointer, 10)
ZELK_DRAG_POINTER_METHOD(meth_reset_all_drag_pointers, 1, 2, 3)
#undef ZELK_DRAG_POINTER_METHOD

// Resets the configuration (command 199 with the configured code of its kind) and reads the
// identity and configuration again. Without a configured code it says so and sends nothing.
class CResetConfiguration : public CGeneratedMethod {
public:
    CResetConfiguration(CMethodEnvironment* environment, LONG id, const _bstr_t& name, const _bstr_t& label,
                        const CDeviceMethodSettings* settings, bool deliveryDefault);

protected:
    void RunSteps(CParameterFactory& factory) override;

private:
    const CDeviceMethodSettings* m_pSettings;
    bool m_deliveryDefault;
};

class CMethod_meth_reset_delivery_default : public CResetConfiguration {
public:
    CMethod_meth_reset_delivery_default(CMethodEnvironment* environment, LONG id, const _bstr_t& name,
                                        const _bstr_t& label, const CDeviceMethodSettings* settings)
        : CResetConfiguration(environment, id, name, label, settings, true)
    {
    }
};

class CMethod_meth_reset_factory_default : public CResetConfiguration {
public:
    CMethod_meth_reset_factory_default(CMethodEnvironment* environment, LONG id, const _bstr_t& name,
                                       const _bstr_t& label, const CDeviceMethodSettings* settings)
        : CResetConfiguration(environment, id, name, label, settings, false)
    {
    }
};

// Restarts the device (command 42) and waits five seconds.
class CMethod_meth_restart_device : public CGeneratedMethod {
public:
    using CGeneratedMethod::CGeneratedMethod;

protected:
    void RunSteps(CParameterFactory& factory) override;
};

// Sets the device's clock from the date and time dialog (89) and reads it back (90). An answer
// without date and time sends nothing: the old last clock values never go to the device.
class CMethod_meth_set_real_time_clock : public CGeneratedMethod {
public:
    using CGeneratedMethod::CGeneratedMethod;

protected:
    void RunSteps(CParameterFactory& factory) override;
};

// Reads the dynamic variable assignment (command 50).
class CMethod_meth_read_primary_var_code : public CGeneratedMethod {
public:
    using CGeneratedMethod::CGeneratedMethod;

protected:
    void RunSteps(CParameterFactory& factory) override;
};

// Warns the user to take the loop out of automatic control.
class CMethod_warning_message : public CGeneratedMethod {
public:
    using CGeneratedMethod::CGeneratedMethod;

protected:
    void RunSteps(CParameterFactory& factory) override;
};

// The DTM core's entries of the menus: registered here, carried out by the core.
class CCoreEntryMethod : public CGeneratedMethod {
public:
    using CGeneratedMethod::CGeneratedMethod;

protected:
    void RunSteps(CParameterFactory&) override {}
};

// The print entry of the menus: the frame prints through the documentation, so running it does
// nothing and answers an empty result.
class CMethod_print_dummy : public CCoreEntryMethod {
public:
    using CCoreEntryMethod::CCoreEntryMethod;
};
