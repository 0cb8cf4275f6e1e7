/*
 * Finds the record that a variable code selects and ties a group of values to its unit member.
 * RelateToSelectedUnit gets the record from SelectedRecord, moves each value from its old unit to
 * the new one, and keeps nothing between calls. RequirePrimitive stands apart as a checked cast.
 */
#include "dtmcore/DtmSpecific/parameters/SelectedVariable.h"

#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/HARTIndexArray.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/StandardCollectionParameter.h"

#include <stdexcept>
#include <string>
#include <vector>

CStandardCollectionParameter& SelectedRecord(IVirtualMemory& dataSet, LONG selector, LONG array)
{
    const BYTE code = dataSet.GetPrimitiveParameter(selector)->GetValueWrapper()->GetUInt8();
    auto* variables = dynamic_cast<CHARTIndexArray*>(dataSet.GetParameter(array));
    if (variables == nullptr) {
        throw std::logic_error("Index array " + std::to_string(array) + " is missing");
    }
    auto* record = dynamic_cast<CStandardCollectionParameter*>(variables->GetParameterAtIndex(code));
    if (record == nullptr) {
        throw std::logic_error("Element " + std::to_string(code) + " of index array " + std::to_string(array) +
                               " is not a record");
    }
    return *record;
}

void RelateToSelectedUnit(IVirtualMemory& dataSet, const ParameterTable::SelectedUnitRelation& relation)
{
    CStandardCollectionParameter& record = SelectedRecord(dataSet, relation.selector, relation.array);
    CPrimitiveParameter* unit = dataSet.GetPrimitiveParameter(record.GetMemberParameterId(relation.unitMember));
    std::vector<CPrimitiveParameter*> values;
    for (LONG valueId : relation.values) {
        CPrimitiveParameter* value = dataSet.GetPrimitiveParameter(valueId);
        // This must precede SetUnitParameter, after which the old unit can no longer be reached
        // through the value and would go on listing it.
        if (value->GetUnitParameter() != nullptr) {
            value->GetUnitParameter()->RemoveDependentParameter(value);
        }
        value->SetUnitParameter(unit);
        values.push_back(value);
    }
    // Appending waits until each value has left its old unit, so the order follows the relation,
    // such as 537 before 536.
    for (CPrimitiveParameter* value : values) {
        unit->AddDependentParameter(value);
    }
}

CPrimitiveParameter* RequirePrimitive(CParameterBase* object)
{
    // A null object also gives null here and throws.
    auto* primitive = dynamic_cast<CPrimitiveParameter*>(object);
    if (primitive == nullptr) {
        throw std::logic_error("Parameter is not of type primitive");
    }
    return primitive;
}
