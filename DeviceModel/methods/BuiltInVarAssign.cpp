/*
 * Copies a value between two parameters as engineering text, so the destination applies its own
 * check. Both parameters are resolved and their types compared before anything is written.
 */
#include "DeviceModel/methods/BuiltInVarAssign.h"

#include "DeviceModel/methods/MethodValue.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"

#include <exception>

CBuiltInVarAssign::CBuiltInVarAssign(IVirtualMemory* dataSet, LONG destinationId, LONG sourceId)
    : m_pDataSet(dataSet), m_destinationId(destinationId), m_sourceId(sourceId)
{
}

void CBuiltInVarAssign::Execute()
{
    m_bResult = 0;
    if (m_pDataSet == nullptr) {
        return;
    }
    CPrimitiveParameter* destination = nullptr;
    CPrimitiveParameter* source = nullptr;
    // A look-up that throws a standard exception counts as an unknown parameter. The copy below
    // lies outside this block, so its exceptions reach the caller.
    try {
        destination = m_pDataSet->GetPrimitiveParameter(m_destinationId);
        source = m_pDataSet->GetPrimitiveParameter(m_sourceId);
    } catch (const std::exception&) {
        return;
    }
    if (destination == nullptr || source == nullptr || destination->GetValueType() != source->GetValueType()) {
        return;
    }
    _bstr_t error;
    // The error text is not passed on; the caller learns of a refusal by result 0.
    m_bResult = destination->SetFromEngineeringValue(source->GetEngineeringValue(), error) ? 1 : 0;
    if (m_bResult != 0) {
        MethodValue::Commit(*destination);
    }
}
