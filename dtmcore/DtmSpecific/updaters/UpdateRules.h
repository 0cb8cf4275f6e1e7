// The update rules of the device's parameters. Each rule is attached to the parameter it watches and
// runs when that parameter's value changes; it adjusts other parameters of its own data set (limits,
// formats, converted values, entries, records, images, status classes).
//
// Methods and menu entries are shared by every data set, and the online control shows the state of
// the online data set only: a rule changes a method's label or enabled flag or a menu entry, and
// sends fresh control data to the online control, only when its data set is the online one. The
// offline data set and the working copies of device methods keep their own parameters consistent
// and leave the shared objects alone.
//
// The two rules that use menu entries get the menu builder through CUpdaterBase::SetMenuBuilder,
// which the device model calls on the offline and the online data set once the menus are built.
#pragma once

#include "DeviceModel/parameters/UpdaterBase.h"

// The common body of the device's rules: both entry points run Update.
class CDeviceUpdateRule : public CUpdaterBase {
public:
    CDeviceUpdateRule(IVirtualMemory* dataSet, IOperations* operations, LONG context = 0)
        : CUpdaterBase(dataSet, operations, context)
    {
    }

    UpdateScope OnParameterUpdated() override { return Update(); }
    UpdateScope OnParameterChanged() override { return Update(); }
    virtual UpdateScope Update() = 0;
};

// The status-map family: the class of one bit of a status parameter follows one status-map
// variable. The source id picks the row of the family's table (target and mask).
class CStatusMapRule : public CDeviceUpdateRule {
public:
    CStatusMapRule(IVirtualMemory* dataSet, IOperations* operations, LONG sourceId);
    UpdateScope Update() override;

private:
    LONG m_sourceId;
};

// The simulation family: the simulated flag of one device variable and the enabled flag of the
// method that ends the simulation. The flag parameter picks the row of the family's table.
class CSimulationRule : public CDeviceUpdateRule {
public:
    CSimulationRule(IVirtualMemory* dataSet, IOperations* operations, LONG flagId);
    UpdateScope Update() override;

private:
    LONG m_flagId;
};

#define ZELK_FAMILY_RULE(ClassName, Family, Key)                                                                       \
    class ClassName : public Family {                                                                                  \
    public:                                                                                                            \
        ClassName(IVirtualMemory* dataSet, IOperations* operations) : Family(dataSet, operations, Key) {}              \
    }

ZELK_FAMILY_RULE(CUpdater_StatusmapVariable000, CStatusMapRule, 5);
ZELK_FAMILY_RULE(CUpdater_StatusmapVariable001, CStatusMapRule, 6);
ZELK_FAMILY_RULE(CUpdater_StatusmapVariable002, CStatusMapRule, 7);
ZELK_FAMILY_RULE(CUpdater_StatusmapVariable003, CStatusMapRule, 8);
ZELK_FAMILY_RULE(CUpdater_StatusmapVariable005, CStatusMapRule, 10);
ZELK_FAMILY_RULE(CUpdater_StatusmapVariable007, CStatusMapRule, 12);
ZELK_FAMILY_RULE(CUpdater_StatusmapVariable008, CStatusMapRule, 13);
ZELK_FAMILY_RULE(CUpdater_StatusmapVariable009, CStatusMapRule, 14);
ZELK_FAMILY_RULE(CUpdater_StatusmapVariable011, CStatusMapRule, 16);
ZELK_FAMILY_RULE(CUpdater_StatusmapVariable057, CStatusMapRule, 62);
ZELK_FAMILY_RULE(CUpdater_StatusmapVariable072, CStatusMapRule, 77);
ZELK_FAMILY_RULE(CUpdater_StatusmapVariable073, CStatusMapRule, 78);
ZELK_FAMILY_RULE(CUpdater_StatusmapVariable078, CStatusMapRule, 83);
ZELK_FAMILY_RULE(CUpdater_StatusmapVariable079, CStatusMapRule, 84);
ZELK_FAMILY_RULE(CUpdater_StatusmapVariable080, CStatusMapRule, 85);

ZELK_FAMILY_RULE(CUpdater_temperatureSimulated, CSimulationRule, 101);
ZELK_FAMILY_RULE(CUpdater_pressureSimulated, CSimulationRule, 102);
ZELK_FAMILY_RULE(CUpdater_levelSimulated, CSimulationRule, 103);
ZELK_FAMILY_RULE(CUpdater_volumeSimulated, CSimulationRule, 104);

#undef ZELK_FAMILY_RULE

#define ZELK_DEVICE_UPDATE_RULE(ClassName)                                                                             \
    class ClassName : public CDeviceUpdateRule {                                                                       \
    public:                                                                                                            \
        ClassName(IVirtualMemory* dataSet, IOperations* operations) : CDeviceUpdateRule(dataSet, operations) {}        \
        UpdateScope Update() override;                                                                                 \
    }

// Status-map variable 012 also decides whether bit 16 of the device-specific status exists.
ZELK_DEVICE_UPDATE_RULE(CUpdater_StatusmapVariable012);

// Units, limits and formats.
ZELK_DEVICE_UPDATE_RULE(CUpdater_FreeDefinedVolumeUnit);
ZELK_DEVICE_UPDATE_RULE(CUpdater_temperature_sensor_limits);
ZELK_DEVICE_UPDATE_RULE(CUpdater_level_usl_lsl);
ZELK_DEVICE_UPDATE_RULE(CUpdater_pv_limits);
ZELK_DEVICE_UPDATE_RULE(CUpdaterl_primary_variable_code);
ZELK_DEVICE_UPDATE_RULE(CUpdater_l_volumeUnits);
ZELK_DEVICE_UPDATE_RULE(CUpdater_v_num_points_used);
ZELK_DEVICE_UPDATE_RULE(CUpdater_v_scale_in_level);
ZELK_DEVICE_UPDATE_RULE(CUpdater_v_scale_in_low_percent);
ZELK_DEVICE_UPDATE_RULE(CUpdater_v_scale_in_high_percent);

// Device status, write protection and the status images.
ZELK_DEVICE_UPDATE_RULE(CUpdater_write_protect);
ZELK_DEVICE_UPDATE_RULE(CUpdater_extended_fld_device_status);
ZELK_DEVICE_UPDATE_RULE(CUpdater_standardized_status_1);

#undef ZELK_DEVICE_UPDATE_RULE

// The primary variable code also shows the menu entries of the selected device variable as soon as
// it gets the menu builder, so that the menus follow the code before the first upload.
class CUpdater_primary_variable_code : public CDeviceUpdateRule {
public:
    CUpdater_primary_variable_code(IVirtualMemory* dataSet, IOperations* operations)
        : CDeviceUpdateRule(dataSet, operations)
    {
    }
    UpdateScope Update() override;
    UpdateScope SetMenuBuilder(IMenuBuilder* menuBuilder) override;

private:
    // Shows the entries of the code's device variable and hides the others; nothing for a code
    // without device variable or without menus.
    void ShowEntriesOf(BYTE code);
};

// The density rules convert the stored density only when the unit was changed through a typed
// write (the user, a method), from the unit last recorded to the new one; a unit that arrived from
// the device (stored from raw bytes) or that a re-evaluation of the whole data set meets (after an
// upload, a failed exchange, a consistency read, a load) is only recorded, so a density read from
// the device is never rewritten. A change to a unit the density cannot be converted to is undone.
class CDensityUnitRule : public CDeviceUpdateRule {
public:
    using CDeviceUpdateRule::CDeviceUpdateRule;
    UpdateScope OnParameterUpdated() override { return Run(true); }
    UpdateScope OnParameterChanged() override { return Run(false); }
    UpdateScope Update() override { return Run(true); }

protected:
    virtual UpdateScope Run(bool typedChange) = 0;
};

// The device's density unit; its first run only records the unit.
class CUpdater_v_density_unit : public CDensityUnitRule {
public:
    CUpdater_v_density_unit(IVirtualMemory* dataSet, IOperations* operations) : CDensityUnitRule(dataSet, operations) {}
    bool HasSeenUnit() const { return m_seen; }

protected:
    UpdateScope Run(bool typedChange) override;

private:
    bool m_seen = false;
};

// The guided setup's density unit.
class CUpdater_l_v_density_unit : public CDensityUnitRule {
public:
    CUpdater_l_v_density_unit(IVirtualMemory* dataSet, IOperations* operations) : CDensityUnitRule(dataSet, operations)
    {
    }

protected:
    UpdateScope Run(bool typedChange) override;
};

// The note of the guided setup's linearisation mode, shown in its menu entry. The third value of
// the base is the context of the rules (0 when made).
class CUpdater_l_v_columne_lin_mode : public CDeviceUpdateRule {
public:
    CUpdater_l_v_columne_lin_mode(IVirtualMemory* dataSet, IOperations* operations, LONG context)
        : CDeviceUpdateRule(dataSet, operations, context)
    {
    }
    UpdateScope Update() override;
};
