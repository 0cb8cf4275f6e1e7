#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"

const ParameterTableSet& DeviceParameterTables()
{
    using namespace DeviceTables;
    static const ParameterTableSet tables{
        {
            CustomerTextRows(),
            StatusMapRows(),
            SimulationRows(),
            TemperatureRows(),
            PrimaryVariableRows(),
            DeviceVariableRows(),
            UniversalStatusRows(),
            IdentificationRows(),
            DeviceStatusRows(),
            LoopRows(),
            LocalRows(),
        },
        DeviceVariableMembers(),
        Records(),
    };
    return tables;
}
