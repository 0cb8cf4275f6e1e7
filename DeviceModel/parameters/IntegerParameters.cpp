/*
 * Defines integer parameters of 8, 16, 24 and 32 bits, and the value wrappers of the signed ones.
 * A macro generates the constructor, the type limits and StoreParsed for each class, so the widths
 * differ only in its arguments. Typed input passes from StoreParsed through StoreInteger to the
 * wrapper's setter, which ends in Store; the getters convert what Current returns. Setters whose
 * argument type always fits store directly, while wider arguments are checked first.
 */
#include "DeviceModel/parameters/IntegerParameters.h"

#include "DeviceModel/parameters/ValueType.h"
#include "dtmframework/foundation/Conversions.h"

#include <stdexcept>

// Setter and Narrow must match: the lambda converts the double to Narrow and passes it to that
// setter of the wrapper. The limits must fit Narrow too, because converting a double outside the
// target type is undefined. They are doubles, which represent every 32-bit integer exactly.
#define ZELK_INTEGER_PARAMETER_DEFINE(ClassName, Wrapper, Type, Minimum, Maximum, Setter, Narrow)                      \
    ClassName::ClassName(LONG id, const _bstr_t& name, IVirtualMemory* dataSet) : CNumericParameter(dataSet, id)       \
    {                                                                                                                  \
        SetValueType(Type);                                                                                            \
        SetName(name);                                                                                                 \
        EmplaceValueWrapper<Wrapper>(id, dataSet);                                                                     \
    }                                                                                                                  \
    double ClassName::GetTypeMinimum() const                                                                           \
    {                                                                                                                  \
        return Minimum;                                                                                                \
    }                                                                                                                  \
    double ClassName::GetTypeMaximum() const                                                                           \
    {                                                                                                                  \
        return Maximum;                                                                                                \
    }                                                                                                                  \
    /* The rounded value is within the type's limits: the narrowing keeps it. */                                       \
    bool ClassName::StoreParsed(double stored, _bstr_t& message)                                                       \
    {                                                                                                                  \
        return StoreInteger(stored, message,                                                                           \
                            [this](double value) { GetValueWrapper()->Setter(static_cast<Narrow>(value)); });          \
    }

// The 24-bit types have no C++ type of their own, so they travel in 32-bit ones and their limits
// do the narrowing: 16777215 is 2^24 - 1, and the signed range runs from -2^23 to 2^23 - 1. A new
// width needs a row here as well as its wrapper.
ZELK_INTEGER_PARAMETER_DEFINE(CUInt8Parameter, CUInt8ValueWrapper, EUInt8, 0.0, 255.0, SetUInt8, BYTE)
ZELK_INTEGER_PARAMETER_DEFINE(CUInt16Parameter, CUInt16ValueWrapper, EUInt16, 0.0, 65535.0, SetUInt16, WORD)
ZELK_INTEGER_PARAMETER_DEFINE(CUInt24Parameter, CUInt24ValueWrapper, EUInt24, 0.0, 16777215.0, SetUInt32, DWORD)
ZELK_INTEGER_PARAMETER_DEFINE(CUInt32Parameter, CUInt32ValueWrapper, EUInt32, 0.0, 4294967295.0, SetUInt32, DWORD)
ZELK_INTEGER_PARAMETER_DEFINE(CInt8Parameter, CInt8Parameter::CInt8ValueWrapper, EInt8, -128.0, 127.0, SetInt8,
                              std::int8_t)
ZELK_INTEGER_PARAMETER_DEFINE(CInt16Parameter, CInt16Parameter::CInt16ValueWrapper, EInt16, -32768.0, 32767.0, SetInt16,
                              SHORT)
ZELK_INTEGER_PARAMETER_DEFINE(CInt24Parameter, CInt24Parameter::CInt24ValueWrapper, EInt24, -8388608.0, 8388607.0,
                              SetInt32, LONG)
ZELK_INTEGER_PARAMETER_DEFINE(CInt32Parameter, CInt32Parameter::CInt32ValueWrapper, EInt32, -2147483648.0, 2147483647.0,
                              SetInt32, LONG)

#undef ZELK_INTEGER_PARAMETER_DEFINE

void CInt16Parameter::SetValue(SHORT value)
{
    // Goes straight to the wrapper and not through StoreParsed, so the configured ranges are not
    // consulted here.
    GetValueWrapper()->SetInt16(value);
}

SHORT CInt16Parameter::GetValue()
{
    return GetValueWrapper()->GetInt16();
}

// Signed 8 bits.
CInt8Parameter::CInt8ValueWrapper::CInt8ValueWrapper(LONG parameterId, IVirtualMemory* dataSet)
    : CIntegerValueWrapper(EInt8, parameterId, dataSet, 1, true)
{
}
_bstr_t CInt8Parameter::CInt8ValueWrapper::GetValueText(WORD)
{
    // int holds the whole signed 8-bit range, so the conversion for the text loses nothing.
    return CConversions::to_string(static_cast<int>(Current()));
}
SHORT CInt8Parameter::CInt8ValueWrapper::GetInt16(WORD)
{
    return static_cast<SHORT>(Current());
}
LONG CInt8Parameter::CInt8ValueWrapper::GetInt32(WORD)
{
    return static_cast<LONG>(Current());
}
std::int8_t CInt8Parameter::CInt8ValueWrapper::GetInt8(WORD)
{
    // The wrapper is set up with one signed byte, so narrowing keeps the value.
    return static_cast<std::int8_t>(Current());
}
void CInt8Parameter::CInt8ValueWrapper::SetInt8(std::int8_t value, WORD)
{
    Store(value);
}
void CInt8Parameter::CInt8ValueWrapper::SetInt32(LONG value, WORD)
{
    // A value that does not fit is ignored without an error: after SetInt32(128) the old value
    // remains, while -128 is stored. A caller who must know the outcome has to read the value
    // back.
    if (value >= -128 && value <= 127) {
        Store(value);
    }
}

// Signed 16 bits.
CInt16Parameter::CInt16ValueWrapper::CInt16ValueWrapper(LONG parameterId, IVirtualMemory* dataSet)
    : CIntegerValueWrapper(EInt16, parameterId, dataSet, 2, true)
{
}
_bstr_t CInt16Parameter::CInt16ValueWrapper::GetValueText(WORD)
{
    return CConversions::to_string(static_cast<int>(Current()));
}
SHORT CInt16Parameter::CInt16ValueWrapper::GetInt16(WORD)
{
    return static_cast<SHORT>(Current());
}
LONG CInt16Parameter::CInt16ValueWrapper::GetInt32(WORD)
{
    return static_cast<LONG>(Current());
}
void CInt16Parameter::CInt16ValueWrapper::SetInt16(SHORT value, WORD)
{
    // SHORT covers exactly the range of this parameter, so no check is needed.
    Store(value);
}
void CInt16Parameter::CInt16ValueWrapper::SetInt8(std::int8_t value, WORD)
{
    Store(value);
}
void CInt16Parameter::CInt16ValueWrapper::SetUInt8(BYTE value, WORD)
{
    // BYTE is unsigned, so 200 is stored as 200 and not as a negative number.
    Store(value);
}
void CInt16Parameter::CInt16ValueWrapper::SetInt32(LONG value, WORD)
{
    // As in the 8-bit wrapper, a value outside the range leaves the stored one as it was: 40000 is
    // dropped, not cut to its low 16 bits.
    if (value >= -32768 && value <= 32767) {
        Store(value);
    }
}

// Signed 24 bits.
CInt24Parameter::CInt24ValueWrapper::CInt24ValueWrapper(LONG parameterId, IVirtualMemory* dataSet)
    : CIntegerValueWrapper(EInt24, parameterId, dataSet, 3, true)
{
}
_bstr_t CInt24Parameter::CInt24ValueWrapper::GetValueText(WORD)
{
    return CConversions::to_string(static_cast<int>(Current()));
}
LONG CInt24Parameter::CInt24ValueWrapper::GetInt32(WORD)
{
    // LONG is wider than the three stored bytes, so negative values such as -8388608 come back
    // whole.
    return static_cast<LONG>(Current());
}
void CInt24Parameter::CInt24ValueWrapper::SetInt16(SHORT value, WORD)
{
    // Every 16-bit value fits into 24 bits, so this setter cannot fail the range test that
    // SetInt32 makes.
    Store(value);
}
void CInt24Parameter::CInt24ValueWrapper::SetInt8(std::int8_t value, WORD)
{
    Store(value);
}
void CInt24Parameter::CInt24ValueWrapper::SetInt32(LONG value, WORD)
{
    // Unlike the 8-bit and 16-bit wrappers, this one throws: 8388607 is stored, 8388608 is
    // refused. The same exception and text serve values below -8388608. The test stands before
    // Store, so a refused value changes nothing. StoreParsed passes only values within the type
    // limits and does not trigger it.
    if (value < -8388608 || value > 8388607) {
        throw std::range_error("Int32 used for Int24Parameters is bigger than INT24_MAX");
    }
    Store(value);
}

// Signed 32 bits.
CInt32Parameter::CInt32ValueWrapper::CInt32ValueWrapper(LONG parameterId, IVirtualMemory* dataSet)
    : CIntegerValueWrapper(EInt32, parameterId, dataSet, 4, true)
{
}
_bstr_t CInt32Parameter::CInt32ValueWrapper::GetValueText(WORD)
{
    // A signed 32-bit value needs all of a 32-bit int; a narrower type here would cut it.
    return CConversions::to_string(static_cast<int>(Current()));
}
LONG CInt32Parameter::CInt32ValueWrapper::GetInt32(WORD)
{
    return static_cast<LONG>(Current());
}
void CInt32Parameter::CInt32ValueWrapper::SetInt16(SHORT value, WORD)
{
    Store(value);
}
void CInt32Parameter::CInt32ValueWrapper::SetInt32(LONG value, WORD)
{
    // LONG has the same range as the parameter, so every value can be stored unchecked.
    Store(value);
}
void CInt32Parameter::CInt32ValueWrapper::SetInt8(std::int8_t value, WORD)
{
    Store(value);
}
void CInt32Parameter::CInt32ValueWrapper::SetUInt16(WORD value, WORD)
{
    // The unsigned 16-bit range fits into the positive half: 65535 stays 65535 and does not turn
    // into -1.
    Store(value);
}
void CInt32Parameter::CInt32ValueWrapper::SetUInt8(BYTE value, WORD)
{
    Store(value);
}
