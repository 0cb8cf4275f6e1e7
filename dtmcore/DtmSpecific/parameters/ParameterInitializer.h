// The device's parameter definition: fills one data set with every parameter of the transmitter,
// read from the device's tables, then runs the closing steps that tie them together. Each run builds
// the same objects in the same order from nothing.
#pragma once

#include "DeviceModel/services/InitializerBase.h"

struct ParameterTableSet;

class CParameterInitializer : public CParameterInitializerBase {
public:
    CParameterInitializer(CVirtualMemory* dataSet, ICommonServices* commonServices, IOperations* operations);
    ~CParameterInitializer() override;

    // Creates every parameter and runs the closing steps. A failure ends the creation where it
    // happened, is logged once and is thrown on as a CBaseException, so that the caller knows the
    // data set is incomplete.
    void Initialize() override;
    // Called by nothing.
    virtual void InitializeExtra();
    virtual void InitializeMethodLinks();
    virtual void InitializeUnitRelations();
    virtual void InitializeImages();
    virtual void InitializeDependentRelations();
    virtual void InitializeRecords();
    virtual void InitializeArrays();

protected:
    // Fills the data set from the given tables instead of the device's own.
    CParameterInitializer(CVirtualMemory* dataSet, ICommonServices* commonServices, IOperations* operations,
                          const ParameterTableSet& tables);

private:
    // Shows the device status byte as LED controls when the data set holds it.
    void ShowDeviceStatusAsLeds();

    const ParameterTableSet& m_tables;
    // The device's own tables are prepared once per process; the tables of a caller's own for
    // each run.
    bool m_deviceTables = false;
};
