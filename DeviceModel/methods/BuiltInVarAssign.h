// Copies one parameter's value into another of the same value type, through the destination's
// own check of the source's engineering text. The value taken becomes one of the data set's values
// (MethodValue::Commit).
#pragma once

#include "DeviceModel/methods/BuiltInBasicBase.h"

#include "platform/com/Types.h"

class IVirtualMemory;

class CBuiltInVarAssign : public CBuiltInBasicBase {
public:
    CBuiltInVarAssign(IVirtualMemory* dataSet, LONG destinationId, LONG sourceId);

    // Result 1 when the destination took the value; 0 for an unknown parameter, different value
    // types or a value the destination refused, which leave the destination unchanged.
    void Execute() override;
    LONG GetResult() const { return m_bResult; }

private:
    LONG m_bResult = 0;
    IVirtualMemory* m_pDataSet;
    LONG m_destinationId;
    LONG m_sourceId;
};
