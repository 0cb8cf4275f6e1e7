/*
 * Commits a parameter's value through its value wrapper while holding the lock of the data set
 * that owns the parameter; a parameter without a wrapper is left as it is.
 */
#include "DeviceModel/methods/MethodValue.h"

#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "dtmframework/foundation/AutoLock.h"

namespace MethodValue {

void Commit(CPrimitiveParameter& parameter)
{
    CValueWrapper* wrapper = parameter.GetValueWrapper();
    if (wrapper == nullptr) {
        return;
    }
    IVirtualMemory* dataSet = parameter.GetOwner();
    CAutoLock lock(dataSet != nullptr ? dataSet->GetLock() : nullptr);
    wrapper->CommitValue();
}

} // namespace MethodValue
