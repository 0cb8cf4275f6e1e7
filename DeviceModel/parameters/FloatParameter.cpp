/*
 * Holds a single-precision number as four raw bytes and decides which typed or stored values are
 * acceptable. Parsed input arrives as a double in StoreParsed, is checked against the float range
 * and the configured ranges before it is narrowed, and then goes through the value wrapper into
 * the working buffer. Reading takes the opposite way: the wrapper rebuilds the float from its
 * bits, and ValidateWithMessage judges the result. NaN and the infinities can therefore be read
 * and validated, but not typed in.
 */
#include "DeviceModel/parameters/FloatParameter.h"

#include "DeviceModel/parameters/BinaryBuffer.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/ValueType.h"
#include "dtmframework/foundation/Conversions.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The largest finite float written as a double. Its negative is the type minimum, because FLT_MIN
// is the smallest positive normal value and not the lowest one.
constexpr double FLOAT_LIMIT = 3.4028234663852886e38;
// Halfway between the float maximum and the next power of two: larger magnitudes round to infinity.
constexpr double FLOAT_OVERFLOW = 0x1.ffffffp127;

// A bound narrowed to float as the hardware rounds it, without converting a double that lies
// beyond the float range (which is undefined behaviour).
float NarrowBound(double bound)
{
    if (std::isnan(bound)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    // The halfway value itself counts as overflow, since a tie rounds to the even neighbour, which
    // here is infinity.
    if (std::fabs(bound) >= FLOAT_OVERFLOW) {
        return bound > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    }
    // Bounds slightly above the float maximum round back to it. A bound typed as 3.40282347e38
    // exceeds FLOAT_LIMIT but lies below FLOAT_OVERFLOW, so it becomes FLT_MAX.
    if (std::fabs(bound) > FLOAT_LIMIT) {
        return bound > 0 ? FLT_MAX : -FLT_MAX;
    }
    return static_cast<float>(bound);
}

} // namespace

CFloatParameter::CFloatParameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet) : CNumericParameter(dataSet, id)
{
    SetValueType(EFloat);
    SetName(name);
    EmplaceValueWrapper<CFloatValueWrapper>(id, dataSet);
}

double CFloatParameter::GetTypeMinimum() const
{
    return -FLOAT_LIMIT;
}

double CFloatParameter::GetTypeMaximum() const
{
    return FLOAT_LIMIT;
}

float CFloatParameter::GetValue()
{
    return GetValueWrapper()->GetFloat();
}

bool CFloatParameter::ValidateWithMessage(_bstr_t& message)
{
    if (IsInputRejected()) {
        message = GetInvalidFormatText();
        return false;
    }
    const float value = GetValueWrapper()->GetFloat();
    // NaN must leave before the range check, as its comparisons with any bound are false. The
    // message stays untouched.
    if (std::isnan(value)) {
        return true;
    }
    if (std::isinf(value)) {
        const CNumericRange* range = GetRanges();
        bool valid = range == nullptr;
        if (!valid && value > 0) {
            // With a maximum of 100 positive infinity is invalid; with 3.40282347e38 it is valid,
            // because that bound narrows to FLT_MAX.
            valid = range->GetMaximum() == NO_UPPER_LIMIT || NarrowBound(range->GetMaximum()) == FLT_MAX;
        } else if (!valid) {
            valid = range->GetMinimum() == NO_LOWER_LIMIT || NarrowBound(range->GetMinimum()) == -FLT_MAX;
        }
        if (!valid) {
            message = FormatRangeError();
        }
        return valid;
    }
    return CNumericParameter::ValidateWithMessage(message);
}

bool CFloatParameter::StoreParsed(double stored, _bstr_t& message)
{
    // A value beyond the float range would become an infinity: refused like a value outside the ranges.
    if (!(std::fabs(stored) <= FLOAT_LIMIT) || !IsInRange(stored)) {
        message = FormatRangeError();
        return false;
    }
    // The check above makes this cast defined; it may still round, so 0.1 is stored as about
    // 0.1000000015.
    GetValueWrapper()->SetFloat(static_cast<float>(stored));
    // Called for its message only: the value is already stored, so its answer is dropped.
    ValidateWithMessage(message);
    return true;
}

CFloatParameter::CFloatValueWrapper::CFloatValueWrapper(LONG parameterId, IVirtualMemory* dataSet)
    : CValueWrapper(EFloat, parameterId, dataSet)
{
    ReservePlace(4);
}

_bstr_t CFloatParameter::CFloatValueWrapper::GetValueText(WORD)
{
    return CConversions::to_string(static_cast<double>(GetFloat()));
}

double CFloatParameter::CFloatValueWrapper::GetDouble(WORD)
{
    return static_cast<double>(GetFloat());
}

float CFloatParameter::CFloatValueWrapper::GetFloat(WORD)
{
    // The bits are copied rather than read through a cast pointer, which would break the aliasing
    // rules.
    const DWORD bits = static_cast<DWORD>(ReadUnsigned(4));
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void CFloatParameter::CFloatValueWrapper::SetFloat(float value, WORD)
{
    DWORD bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const float current = GetFloat();
    // Both comparisons are needed. The first treats 0.0 and -0.0 as equal, so neither replaces the
    // other; the second catches a NaN with the same bits, which never equals itself. Without it,
    // rewriting that NaN would notify again.
    if (current == value || static_cast<DWORD>(ReadUnsigned(4)) == bits) {
        return;
    }
    WorkingBuffer().WriteUInt32(bits, m_position);
    NotifyChanged();
}

void CFloatParameter::CFloatValueWrapper::SetInt16(SHORT value, WORD)
{
    // A float has 24 significant bits, so 16-bit and 8-bit integers convert without loss.
    SetFloat(static_cast<float>(value));
}

void CFloatParameter::CFloatValueWrapper::SetInt8(std::int8_t value, WORD)
{
    SetFloat(static_cast<float>(value));
}

void CFloatParameter::CFloatValueWrapper::SetUInt8(BYTE value, WORD)
{
    SetFloat(static_cast<float>(value));
}
