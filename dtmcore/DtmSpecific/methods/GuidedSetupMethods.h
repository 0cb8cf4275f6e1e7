// The guided setup wizard and its abort method. The wizard walks eight device menus (primary
// variable, pressure unit, level unit, density, confirmation, scale in, scale out, range values),
// keeps copies of the device values in its own parameters, writes the user's choices after the
// confirmation and publishes its step for the guided-setup dialog. The values at its start are
// saved; once the wizard is about to write, a cancel or abort writes them back.
#pragma once

#include "dtmcore/DtmSpecific/methods/GeneratedMethod.h"

class CMethod_guided_setup : public CGeneratedMethod {
public:
    using CGeneratedMethod::CGeneratedMethod;

    // Writes the saved values back when the run has written to the device; always restores the
    // two local density copies.
    void RestoreStartValues();

protected:
    void RunSteps(CParameterFactory& factory) override;

private:
    bool SendCommandChecked(WORD command, BYTE transaction = 0);
    void GoToStep(int step);
    void SaveStartValues();
    void ClearSavedValues();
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
