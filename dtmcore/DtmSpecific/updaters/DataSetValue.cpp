/*
 * Each of the three entry points finds the parameter's value wrapper through one shared helper and
 * forwards to it. The helper turns a missing data set, parameter or value into
 * std::invalid_argument, so the entry points need no checks of their own.
 */
#include "dtmcore/DtmSpecific/updaters/DataSetValue.h"

#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"

#include <stdexcept>

namespace {

CValueWrapper& WrapperOf(IVirtualMemory* dataSet, LONG parameterId)
{
    if (dataSet == nullptr) {
        throw std::invalid_argument("No data set for the parameter value");
    }
    // Logs and throws for an unknown id or a parameter without a value.
    CPrimitiveParameter* parameter = dataSet->GetPrimitiveParameter(parameterId);
    // Tests the parameter first, so that a null lookup result ends in the same exception as a null
    // wrapper.
    CValueWrapper* wrapper = parameter != nullptr ? parameter->GetValueWrapper() : nullptr;
    if (wrapper == nullptr) {
        throw std::invalid_argument("Parameter carries no value");
    }
    return *wrapper;
}

} // namespace

namespace DataSetValue {

BYTE GetUInt8(IVirtualMemory* dataSet, LONG parameterId)
{
    return WrapperOf(dataSet, parameterId).GetUInt8();
}

void SetUInt8(IVirtualMemory* dataSet, LONG parameterId, BYTE value)
{
    WrapperOf(dataSet, parameterId).SetUInt8(value);
}

void CommitValue(IVirtualMemory* dataSet, LONG parameterId)
{
    WrapperOf(dataSet, parameterId).CommitValue();
}

} // namespace DataSetValue
