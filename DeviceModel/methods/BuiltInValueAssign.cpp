/*
 * Converts a double to the value type of one primitive parameter and writes it, or refuses it and
 * writes nothing. Execute looks the parameter up, picks the branch for its value type, checks the
 * range there and only then casts and writes. A refusal returns early with result 0; a write that
 * succeeds runs on to the commit at the end.
 */
#include "DeviceModel/methods/BuiltInValueAssign.h"

#include "DeviceModel/methods/MethodValue.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/IntegerParameters.h"
#include "DeviceModel/parameters/IntegerValueWrappers.h"
#include "DeviceModel/parameters/ParameterBase.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueType.h"
#include "DeviceModel/parameters/ValueWrapper.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace {

// The value truncated toward zero when it lies within minimum and maximum afterwards.
bool TruncatedWithin(double value, double minimum, double maximum, double& truncated)
{
    // NaN and the infinities are refused first. The range test comes before the callers' casts
    // because converting an out-of-range double to an integer type is undefined behaviour in C++.
    if (!std::isfinite(value)) {
        return false;
    }
    // Truncation comes before the comparison, so for a byte 255.9 becomes 255 and is taken, 256 is
    // refused, and -0.5 becomes zero and is taken.
    truncated = std::trunc(value);
    return truncated >= minimum && truncated <= maximum;
}

} // namespace

CBuiltInValueAssign::CBuiltInValueAssign(IVirtualMemory* dataSet, LONG parameterId, double value)
    : m_pDataSet(dataSet), m_parameterId(parameterId), m_value(value)
{
}

void CBuiltInValueAssign::Execute()
{
    // Cleared first, so that an early return or an exception from a setter leaves 0 as the result.
    m_bResult = 0;
    CParameterBase* found = m_pDataSet != nullptr ? m_pDataSet->LookupParameter(m_parameterId) : nullptr;
    auto* parameter = found != nullptr && found->GetKind() == PARAMETER_KIND_PRIMITIVE
                          ? dynamic_cast<CPrimitiveParameter*>(found)
                          : nullptr;
    CValueWrapper* wrapper = parameter != nullptr ? parameter->GetValueWrapper() : nullptr;
    if (wrapper == nullptr) {
        return;
    }
    double t = 0;
    switch (parameter->GetValueType()) {
    case EUInt8:
    case EIndex8:
        if (!TruncatedWithin(m_value, 0, UINT8_MAX, t)) {
            return;
        }
        wrapper->SetUInt8(static_cast<BYTE>(t));
        break;
    case EUInt16:
    case EIndex16:
        if (!TruncatedWithin(m_value, 0, UINT16_MAX, t)) {
            return;
        }
        wrapper->SetUInt16(static_cast<WORD>(t));
        break;
    // The 24-bit types are written through the 32-bit setters, so the 24-bit limit is enforced by
    // this check: 16777215 passes, 16777216 is refused.
    case EUInt24:
    case EIndex24:
        if (!TruncatedWithin(m_value, 0, 0xFFFFFF, t)) {
            return;
        }
        wrapper->SetUInt32(static_cast<DWORD>(t));
        break;
    case EUInt32:
    case EIndex32:
        if (!TruncatedWithin(m_value, 0, UINT32_MAX, t)) {
            return;
        }
        wrapper->SetUInt32(static_cast<DWORD>(t));
        break;
    case EInt8:
        if (!TruncatedWithin(m_value, INT8_MIN, INT8_MAX, t)) {
            return;
        }
        wrapper->SetInt8(static_cast<std::int8_t>(t));
        break;
    case EInt16: {
        // This type is written through the parameter itself, not the wrapper, so a parameter of
        // another class is refused.
        auto* int16 = dynamic_cast<CInt16Parameter*>(parameter);
        if (int16 == nullptr || !TruncatedWithin(m_value, INT16_MIN, INT16_MAX, t)) {
            return;
        }
        int16->SetValue(static_cast<SHORT>(t));
        break;
    }
    case EInt24:
        if (!TruncatedWithin(m_value, -8388608.0, 8388607.0, t)) {
            return;
        }
        wrapper->SetInt32(static_cast<LONG>(t));
        break;
    case EInt32:
        if (!TruncatedWithin(m_value, INT32_MIN, INT32_MAX, t)) {
            return;
        }
        wrapper->SetInt32(static_cast<LONG>(t));
        break;
    case EFloat:
        // Only finite values beyond single precision are refused; NaN and the infinities pass this
        // test and are written as floats.
        if (std::isfinite(m_value) && std::fabs(m_value) > FLT_MAX) {
            return;
        }
        wrapper->SetFloat(static_cast<float>(m_value));
        break;
    case EDouble:
        wrapper->SetDouble(m_value);
        break;
    case EEnum8:
    case EEnum16:
    case EEnum24:
    case EEnum32: {
        // An enumeration takes a whole number that names one of its entries.
        auto* enumeration = dynamic_cast<CEnumParameter*>(parameter);
        // The subtraction needs the four enumeration types numbered consecutively: EEnum16 gives
        // width 2 and the maximum 65535.
        const DWORD width = static_cast<DWORD>(parameter->GetValueType() - EEnum8 + 1);
        const double maximum = width >= 4 ? static_cast<double>(UINT32_MAX) : std::ldexp(1.0, 8 * width) - 1;
        // Unlike the integer types, a fraction is refused here: 2.5 truncates to 2, which differs
        // from the value.
        if (enumeration == nullptr || !TruncatedWithin(m_value, 0, maximum, t) || t != m_value ||
            !enumeration->HasPossibleValue(static_cast<DWORD>(t))) {
            return;
        }
        WriteInWidth(*wrapper, width, static_cast<DWORD>(t));
        break;
    }
    default:
        // Value types without a conversion (wider integers, texts, dates, bit enumerations).
        return;
    }
    // Reached only after a write; the result becomes 1 once the commit has returned.
    MethodValue::Commit(*parameter);
    m_bResult = 1;
}
