/*
 * Follows a path of steps from a starting parameter through index arrays and collections to the
 * parameter meant. GetIndexStepValue turns each step into a number, and ResolveParameterReference
 * uses it to move to the next parameter.
 */
#include "DeviceModel/parameters/IndexPathEntry.h"

#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/HARTIndexArray.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/StandardCollectionParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"

#include <cmath>
#include <stdexcept>

LONG GetIndexStepValue(IVirtualMemory* dataSet, const IndexPathEntry& step)
{
    // Constants and -1 return early, so they work without a data set.
    if (step.m_fromParameter == 0 || step.m_value == INDEX_STEP_NONE) {
        return step.m_value;
    }
    CParameterBase* parameter = dataSet != nullptr ? dataSet->GetParameter(step.m_value) : nullptr;
    auto* primitive = dynamic_cast<CPrimitiveParameter*>(parameter);
    // The cast of a null pointer is null too, so this also covers a missing data set or an unknown
    // id.
    if (primitive == nullptr || primitive->GetValueWrapper() == nullptr) {
        throw std::runtime_error("Parameter is unknown");
    }
    const double value = std::trunc(primitive->GetValueWrapper()->GetDouble());
    // Written as a negation so that NaN is refused as well. The limits span signed and unsigned 32
    // bits: 3000000000 passes and is returned as -1294967296.
    if (!(value >= -2147483648.0 && value <= 4294967295.0)) {
        throw std::runtime_error("Value is out of range");
    }
    // Unsigned 32-bit indices keep their bit pattern.
    return value > 2147483647.0 ? static_cast<LONG>(static_cast<DWORD>(value)) : static_cast<LONG>(value);
}

CParameterBase* ResolveParameterReference(IVirtualMemory* dataSet, LONG startId, const IndexPath& path)
{
    if (dataSet == nullptr) {
        return nullptr;
    }
    CParameterBase* current = dataSet->GetParameter(startId);
    for (const IndexPathEntry& step : path) {
        // A primitive has nothing to step into, so it ends the walk and any remaining steps are
        // ignored.
        if (current == nullptr || current->GetKind() == PARAMETER_KIND_PRIMITIVE) {
            break;
        }
        LONG index = 0;
        try {
            index = GetIndexStepValue(dataSet, step);
        } catch (const std::runtime_error&) {
            // Only the reading of the step is guarded. Exceptions from the array or collection
            // lookups below reach the caller.
            return nullptr;
        }
        if (current->GetKind() == PARAMETER_KIND_HART_INDEX_ARRAY) {
            auto* array = dynamic_cast<CHARTIndexArray*>(current);
            if (array == nullptr) {
                break;
            }
            current = array->GetParameterAtIndex(index);
        } else if (current->GetKind() == PARAMETER_KIND_STANDARD_COLLECTION) {
            auto* collection = dynamic_cast<CStandardCollectionParameter*>(current);
            if (collection == nullptr) {
                break;
            }
            current = collection->GetMemberParameter(index);
        } else {
            break;
        }
    }
    return current;
}
