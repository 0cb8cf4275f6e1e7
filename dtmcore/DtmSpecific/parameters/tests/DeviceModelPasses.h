// Test support: data sets filled the way the device model fills them. The three standard HART
// parameters come first (a stand-in of the device model's own initializer: the ids, families and
// the device status byte's bit-enumeration control), then the device's parameter definition.
#pragma once

#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/DummyUpdater.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/StringParameter.h"
#include "DeviceModel/parameters/VirtualMemory.h"
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"
#include "dtmcore/DtmSpecific/parameters/ParameterInitializerCustom.h"
#include "dtmframework/foundation/CommonServices.h"

#include <memory>

namespace definitions_test {

inline void CreateStandardHartParameters(CVirtualMemory& dataSet, ICommonServices* services)
{
    CParameterFactory factory(&dataSet, services);
    CNumericParameter* address = factory.CreateNumericParameter(-255, L"polling_address", 10);
    address->SetMinimum(0, 0);
    address->SetMaximum(63, 0);
    CStringParameter* tag = factory.CreateStringParameter(-254, L"tag", 80, 8);
    tag->AddUpdater(new CDummyUpdater(&dataSet, nullptr));
    CBitEnumParameter* status = factory.CreateBitEnumParameter(-256, L"device_status", 70);
    status->SetPresentation(3);
    status->SetHandling(PARAMETER_HANDLING_READ);
    status->SetDynamic(true);
}

// The runner with tables of a test, which it prepares for its own run.
class TablesInitializer : public CParameterInitializerCustom {
public:
    TablesInitializer(CVirtualMemory* dataSet, const ParameterTableSet& tables)
        : CParameterInitializerCustom(dataSet, nullptr, nullptr, tables)
    {
    }
};

// One data set: the online pass with common services, the offline pass without.
struct FilledDataSet {
    FilledDataSet(bool online, ICommonServices* services)
        : dataSet(nullptr, services, online ? L"OnlineParameters" : L"OfflineParameters", online)
    {
        ICommonServices* registration = online ? services : nullptr;
        CreateStandardHartParameters(dataSet, registration);
        CParameterInitializerCustom initializer(&dataSet, registration, nullptr);
        initializer.Initialize();
    }
    CVirtualMemory dataSet;
};

} // namespace definitions_test
