/*
 * Collects the spans of the single table functions into one ParameterTableSet, which callers share
 * by reference.
 */
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"

const ParameterTableSet& DeviceParameterTables()
{
    using namespace DeviceTables;
    // Built on the first call and kept until the program ends. The values are matched to the
    // struct's members by position, so a member moved in the header must move here too.
    static const ParameterTableSet tables{
        {
            CustomerTextRows(),        StatusMapRows(),      SimulationRows(),  TemperatureRows(),
            PrimaryVariableRows(),     DeviceVariableRows(), GuidedSetupRows(), LocalLinearisationRows(),
            DeviceLinearisationRows(), DisplaySensorRows(),  DragPointerRows(), DensityScalingRows(),
            CommonTableRows(),         ManufacturerRows(),   CodeTableRows(),   UniversalStatusRows(),
            IdentificationRows(),      DeviceStatusRows(),   LoopRows(),        LocalRows(),
        },
        DeviceVariableMembers(),
        Records(),
        IndexArrays(),
        UnitRelations(),
        SelectedUnitRelations(),
        SelectedDependentRelations(),
        DependentRelations(),
        Images(),
        MethodLinks(),
    };
    return tables;
}
