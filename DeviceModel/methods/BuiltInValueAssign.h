// Sets a numeric parameter or an enumeration to a number. A number is taken only when the value
// type can hold it: integers truncate toward zero and must then lie within the type, a float must
// lie within single precision, an enumeration must name one of its entries; anything else is
// refused and the value stays. The value set becomes one of the data set's values
// (MethodValue::Commit).
#pragma once

#include "DeviceModel/methods/BuiltInBasicBase.h"

#include "platform/com/Types.h"

class IVirtualMemory;

class CBuiltInValueAssign : public CBuiltInBasicBase {
public:
    CBuiltInValueAssign(IVirtualMemory* dataSet, LONG parameterId, double value);

    // Result 1 when the value was set, else 0. A failure of the parameter's value wrapper leaves.
    void Execute() override;
    LONG GetResult() const { return m_bResult; }

private:
    LONG m_bResult = 0;
    IVirtualMemory* m_pDataSet;
    LONG m_parameterId;
    double m_value;
};
