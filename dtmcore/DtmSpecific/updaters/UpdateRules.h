// The update rules of the device's parameters. Each rule is attached to the parameter it watches and
// runs when that parameter's value changes. What each rule does comes with the rules' own tables;
// until then every rule leaves the data set as it is and reports that nothing changed.
#pragma once

#include "DeviceModel/parameters/UpdaterBase.h"

// The common body of the device's rules: both notifications run Update.
class CDeviceUpdateRule : public CUpdaterBase {
public:
    CDeviceUpdateRule(IVirtualMemory* dataSet, IOperations* operations, LONG context = 0)
        : CUpdaterBase(dataSet, operations, context)
    {
    }

    UpdateScope OnParameterUpdated() override { return Update(); }
    UpdateScope OnParameterChanged() override { return Update(); }
    virtual UpdateScope Update() { return 0; }
};

#define ZELK_DEVICE_UPDATE_RULE(ClassName)                                                                             \
    class ClassName : public CDeviceUpdateRule {                                                                       \
    public:                                                                                                            \
        ClassName(IVirtualMemory* dataSet, IOperations* operations) : CDeviceUpdateRule(dataSet, operations) {}        \
    }

// Status map variables: each gives its status class to one bit of a status parameter.
ZELK_DEVICE_UPDATE_RULE(CUpdater_StatusmapVariable000);
ZELK_DEVICE_UPDATE_RULE(CUpdater_StatusmapVariable001);
ZELK_DEVICE_UPDATE_RULE(CUpdater_StatusmapVariable002);
ZELK_DEVICE_UPDATE_RULE(CUpdater_StatusmapVariable003);
ZELK_DEVICE_UPDATE_RULE(CUpdater_StatusmapVariable005);
ZELK_DEVICE_UPDATE_RULE(CUpdater_StatusmapVariable007);
ZELK_DEVICE_UPDATE_RULE(CUpdater_StatusmapVariable008);
ZELK_DEVICE_UPDATE_RULE(CUpdater_StatusmapVariable009);
ZELK_DEVICE_UPDATE_RULE(CUpdater_StatusmapVariable011);
ZELK_DEVICE_UPDATE_RULE(CUpdater_StatusmapVariable012);
ZELK_DEVICE_UPDATE_RULE(CUpdater_StatusmapVariable057);
ZELK_DEVICE_UPDATE_RULE(CUpdater_StatusmapVariable072);
ZELK_DEVICE_UPDATE_RULE(CUpdater_StatusmapVariable073);
ZELK_DEVICE_UPDATE_RULE(CUpdater_StatusmapVariable078);
ZELK_DEVICE_UPDATE_RULE(CUpdater_StatusmapVariable079);
ZELK_DEVICE_UPDATE_RULE(CUpdater_StatusmapVariable080);

// Units, simulation, limits and formats.
ZELK_DEVICE_UPDATE_RULE(CUpdater_FreeDefinedVolumeUnit);
ZELK_DEVICE_UPDATE_RULE(CUpdater_temperatureSimulated);
ZELK_DEVICE_UPDATE_RULE(CUpdater_pressureSimulated);
ZELK_DEVICE_UPDATE_RULE(CUpdater_levelSimulated);
ZELK_DEVICE_UPDATE_RULE(CUpdater_volumeSimulated);
ZELK_DEVICE_UPDATE_RULE(CUpdater_temperature_sensor_limits);
ZELK_DEVICE_UPDATE_RULE(CUpdater_level_usl_lsl);
ZELK_DEVICE_UPDATE_RULE(CUpdater_pv_limits);
ZELK_DEVICE_UPDATE_RULE(CUpdater_primary_variable_code);
ZELK_DEVICE_UPDATE_RULE(CUpdaterl_primary_variable_code);
ZELK_DEVICE_UPDATE_RULE(CUpdater_l_volumeUnits);
ZELK_DEVICE_UPDATE_RULE(CUpdater_v_num_points_used);
ZELK_DEVICE_UPDATE_RULE(CUpdater_v_density_unit);
ZELK_DEVICE_UPDATE_RULE(CUpdater_l_v_density_unit);
ZELK_DEVICE_UPDATE_RULE(CUpdater_v_scale_in_level);
ZELK_DEVICE_UPDATE_RULE(CUpdater_v_scale_in_low_percent);
ZELK_DEVICE_UPDATE_RULE(CUpdater_v_scale_in_high_percent);

// Device status, write protection and the status images.
ZELK_DEVICE_UPDATE_RULE(CUpdater_write_protect);
ZELK_DEVICE_UPDATE_RULE(CUpdater_extended_fld_device_status);
ZELK_DEVICE_UPDATE_RULE(CUpdater_standardized_status_1);

#undef ZELK_DEVICE_UPDATE_RULE

// The note of the guided setup's linearisation mode reaches its menu element through the third
// value of the base.
class CUpdater_l_v_columne_lin_mode : public CDeviceUpdateRule {
public:
    CUpdater_l_v_columne_lin_mode(IVirtualMemory* dataSet, IOperations* operations, LONG menuElement)
        : CDeviceUpdateRule(dataSet, operations, menuElement)
    {
    }
};
