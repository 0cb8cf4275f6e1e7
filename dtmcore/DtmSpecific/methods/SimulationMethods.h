// The transmitter's simulation and loop-test methods: simulating a device variable (79) and
// ending the simulations, the simulation mode (526) and a simulated status bit (527), and the
// loop test that fixes the loop current (40) with its two abort methods.
#pragma once

#include "dtmcore/DtmSpecific/methods/GeneratedMethod.h"

#include <array>

// The parameters of one device variable's record, by the record's member.
struct DeviceVariableRecord {
    LONG value;
    LONG units;
    LONG dataQuality;
    LONG limitStatus;
    LONG simulated;
    LONG simulatedRead;
};
// By device-variable index: temperature, pressure, level, volume.
const DeviceVariableRecord& DeviceVariable(LONG index);

class CMethod_meth_simulate_dv : public CGeneratedMethod {
public:
    using CGeneratedMethod::CGeneratedMethod;

protected:
    void RunSteps(CParameterFactory& factory) override;
};

// Finds the simulated device variables (54) and ends their simulation. The flags are cleared at
// the start of every run, so that a run ends only the simulations it found.
class CMethod_meth_end_dv_simulation : public CGeneratedMethod {
public:
    using CGeneratedMethod::CGeneratedMethod;

protected:
    void RunSteps(CParameterFactory& factory) override;

private:
    bool IsSimulationActive();
    void EndActiveSimulations();

    std::array<bool, 4> m_abSimulationActive{};
};

// Switches the simulation mode: off while bit 0x01 of the standardized status 1 says it is on.
class CMethod_meth_simulate_mode : public CGeneratedMethod {
public:
    using CGeneratedMethod::CGeneratedMethod;

protected:
    void RunSteps(CParameterFactory& factory) override;
};

class CMethod_meth_simulate_status_bit : public CGeneratedMethod {
public:
    using CGeneratedMethod::CGeneratedMethod;

protected:
    void RunSteps(CParameterFactory& factory) override;
};

// Fixes the loop current, repeatedly, until the user ends the test; it always ends through its
// abort method. Every answer of command 40 that fixed the current (0, and 3 and 4, which fix the
// nearest possible value) makes leave_fixed_current_mode the abort method.
class CMethod_transmitter_loop_test : public CGeneratedMethod {
public:
    using CGeneratedMethod::CGeneratedMethod;

protected:
    void RunSteps(CParameterFactory& factory) override;
};

// Returns the loop current to normal (command 40 with 0 mA), at most kMaximumAttempts times.
class CMethod_leave_fixed_current_mode : public CGeneratedMethod {
public:
    static constexpr int kMaximumAttempts = 5;
    using CGeneratedMethod::CGeneratedMethod;

protected:
    void RunSteps(CParameterFactory& factory) override;
};

class CMethod_return_to_normal : public CGeneratedMethod {
public:
    using CGeneratedMethod::CGeneratedMethod;

protected:
    void RunSteps(CParameterFactory& factory) override;
};
