/*
 * Stores a 64-bit floating-point value in eight bytes of the working buffer and decides which
 * values are acceptable. Typed numbers arrive in StoreParsed, which writes finite values inside
 * the ranges and refuses the others. A value already in the buffer can still be NaN or infinite,
 * so validation handles these two cases before it passes finite values to the numeric base class.
 * The setters for narrower types all go through SetDouble, which does the writing and notifying.
 */
#include "DeviceModel/parameters/DoubleParameter.h"

#include "DeviceModel/parameters/BinaryBuffer.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/ValueType.h"
#include "dtmframework/foundation/Conversions.h"

#include <cfloat>
#include <cmath>
#include <cstring>

CDoubleParameter::CDoubleParameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet)
    : CNumericParameter(dataSet, id)
{
    SetValueType(EDouble);
    SetName(name);
    EmplaceValueWrapper<CDoubleValueWrapper>(id, dataSet);
}

double CDoubleParameter::GetTypeMinimum() const
{
    // The lowest finite double is -DBL_MAX; DBL_MIN is the smallest positive normalized number.
    return -DBL_MAX;
}

double CDoubleParameter::GetTypeMaximum() const
{
    return DBL_MAX;
}

bool CDoubleParameter::ValidateWithMessage(_bstr_t& message)
{
    // This test comes first because the buffer does not hold the refused input, so checking the
    // stored value would say nothing about it.
    if (IsInputRejected()) {
        message = GetInvalidFormatText();
        return false;
    }
    const double value = GetValueWrapper()->GetDouble();
    // NaN compares false with every number, so it must be caught before any range comparison.
    if (std::isnan(value)) {
        message = FormatRangeError();
        return false;
    }
    if (std::isinf(value)) {
        // The displayed marks are no numbers: decide on the value and the first range itself.
        const CNumericRange* range = GetRanges();
        // With a set minimum and an open maximum, plus infinity is valid and minus infinity is
        // not. Without a range both are valid.
        const bool valid = range == nullptr ||
                           (value > 0 ? range->GetMaximum() == NO_UPPER_LIMIT : range->GetMinimum() == NO_LOWER_LIMIT);
        if (!valid) {
            message = FormatRangeError();
        }
        return valid;
    }
    return CNumericParameter::ValidateWithMessage(message);
}

bool CDoubleParameter::StoreParsed(double stored, _bstr_t& message)
{
    // The finite test runs first, so IsInRange is not asked about NaN or an infinity.
    if (!std::isfinite(stored) || !IsInRange(stored)) {
        message = FormatRangeError();
        return false;
    }
    GetValueWrapper()->SetDouble(stored);
    return true;
}

CDoubleParameter::CDoubleValueWrapper::CDoubleValueWrapper(LONG parameterId, IVirtualMemory* dataSet)
    : CValueWrapper(EDouble, parameterId, dataSet)
{
    ReservePlace(8);
}

_bstr_t CDoubleParameter::CDoubleValueWrapper::GetValueText(WORD)
{
    return CConversions::to_string(GetDouble());
}

double CDoubleParameter::CDoubleValueWrapper::GetDouble(WORD)
{
    const ULONGLONG bits = ReadUnsigned(8);
    double value = 0.0;
    // The bit pattern is copied, not converted: a cast from the integer would give its numeric
    // value instead.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void CDoubleParameter::CDoubleValueWrapper::SetDouble(double value, WORD)
{
    ULONGLONG bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // Both comparisons are needed. The first treats 0.0 and -0.0 as the same value; the second
    // recognizes an identical NaN, which never equals itself and would otherwise notify on each
    // call.
    if (GetDouble() == value || ReadUnsigned(8) == bits) {
        return;
    }
    WorkingBuffer().WriteDouble(value, m_position);
    NotifyChanged();
}

void CDoubleParameter::CDoubleValueWrapper::SetFloat(float value, WORD)
{
    // Widening is exact but keeps the float's rounding: 0.1f is stored as about 0.10000000149.
    SetDouble(static_cast<double>(value));
}

void CDoubleParameter::CDoubleValueWrapper::SetInt16(SHORT value, WORD)
{
    SetDouble(static_cast<double>(value));
}

void CDoubleParameter::CDoubleValueWrapper::SetInt8(std::int8_t value, WORD)
{
    SetDouble(static_cast<double>(value));
}

void CDoubleParameter::CDoubleValueWrapper::SetUInt8(BYTE value, WORD)
{
    SetDouble(static_cast<double>(value));
}
