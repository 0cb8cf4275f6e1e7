// The guided setup wizard and its abort method. The wizard walks eight device menus (primary
// variable, pressure unit, level unit, density, confirmation, scale in, scale out, range values),
// keeps copies of the device values in its own parameters, writes the user's choices after the
// confirmation and publishes its step for the guided-setup dialog. The device's values are saved as
// the run first reads them; once the wizard is about to write, a cancel or abort writes those back.
#pragma once

#include "dtmcore/DtmSpecific/methods/GeneratedMethod.h"

#include <initializer_list>
#include <set>
#include <vector>

class CMethod_guided_setup : public CGeneratedMethod {
public:
    using CGeneratedMethod::CGeneratedMethod;

    // Writes the device's values saved as the run read them back when the run has written to the
    // device; always restores the two local density copies.
    void RestoreStartValues();

protected:
    void RunSteps(CParameterFactory& factory) override;

private:
    bool SendCommandChecked(WORD command, BYTE transaction = 0);
    void GoToStep(int step);
    void SaveStartValues();
    void ClearSavedValues();
    // Saves the device's value of each parameter the first time this run has read it from the
    // device; only these are written back, so that a cancel never gives the device a value of the
    // data set that the device did not hold.
    void TakeDeviceValues(std::initializer_list<LONG> ids);
    void RegisterAbortMethod();
    // Before the first write of a run: from here on a cancel restores the device.
    void BeginWriting() { m_bRestoreOnAbort = true; }
    // Sets a device parameter to its copy's value through its value setter, so that its rules
    // follow (the density's unit converts the density before the copy's density replaces it).
    void SetFrom(LONG target, LONG copy);
    void SetWhenDifferent(LONG target, LONG copy);
    void ApplyPrimaryVariableCode();
    void ApplyPressureUnits();
    void ApplyLevelUnits();
    void ApplyDensity();
    void ApplyVolumeUnits();
    void ApplyVolumeScaling();
    bool ApplyRangeValues(bool writeCopies);

    struct SavedValues {
        BYTE primaryVariableCode = 0;
        BYTE pressureUnit = 0;
        BYTE levelUnit = 0;
        BYTE volumeUnit = 0;
        BYTE densityUnitCopy = 0;
        float densityCopy = 0;
        BYTE densityUnit = 0;
        float density = 0;
        float scaleInLowLevel = 0;
        float scaleInLowPercent = 0;
        float scaleInHighLevel = 0;
        float scaleInHighPercent = 0;
        float scaleOutLowVolume = 0;
        float scaleOutHighVolume = 0;
        BYTE volumeLinMode = 0;
    };
    SavedValues m_saved;
    // The device parameters that are written back, in this order, with their saved field.
    struct DeviceValue {
        LONG id;
        BYTE SavedValues::*code;
        float SavedValues::*number;
    };
    static const std::vector<DeviceValue>& DeviceValues();
    // Saves the data set's current value of the parameter.
    void Save(const DeviceValue& value);
    std::set<LONG> m_takenFromDevice;
    int m_nStep = 0;
    bool m_bRestoreOnAbort = false;
};

// Restores the guided setup's start values; run on its own (not as the guided setup's abort
// method) it logs that and does nothing.
class CMethod_guided_setup_abort : public CGeneratedMethod {
public:
    using CGeneratedMethod::CGeneratedMethod;

protected:
    void RunSteps(CParameterFactory& factory) override;
};
