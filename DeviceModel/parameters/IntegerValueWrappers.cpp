/*
 * Reads and writes integers of one to four bytes in the parameter's buffer. Reading goes through
 * Current, which widens the stored bits to 64 bits, and the typed getters narrow that result.
 * Setters deal with arguments that do not fit and then call Store, which writes and notifies only
 * on a real change. The free functions at the end choose the narrowing, setter or parser by a
 * width known only at run time.
 */
#include "DeviceModel/parameters/IntegerValueWrappers.h"

#include "DeviceModel/parameters/BinaryBuffer.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/Conversions.h"

#include <stdexcept>

CIntegerValueWrapper::CIntegerValueWrapper(LONG valueType, LONG parameterId, IVirtualMemory* dataSet, DWORD width,
                                           bool isSigned)
    : CValueWrapper(valueType, parameterId, dataSet), m_width(width), m_signed(isSigned)
{
    // A width outside 1 to 3 reserves four, in line with the default branch of Store.
    ReservePlace(width >= 1 && width <= 3 ? width : 4);
}

DWORD CIntegerValueWrapper::GetSize(WORD) const
{
    return m_width;
}

LONGLONG CIntegerValueWrapper::Current() const
{
    const ULONGLONG bits = ReadUnsigned(m_width);
    if (m_signed) {
        // For one byte holding 0xFE, bits is 254 and signBit is 128, so the result is 254 - 256 =
        // -2. The 64-bit constant keeps signBit << 1 from overflowing at width 4.
        const ULONGLONG signBit = 1ull << (8 * m_width - 1);
        if ((bits & signBit) != 0) {
            return static_cast<LONGLONG>(bits) - static_cast<LONGLONG>(signBit << 1);
        }
    }
    return static_cast<LONGLONG>(bits);
}

double CIntegerValueWrapper::GetDouble(WORD)
{
    return static_cast<double>(Current());
}

void CIntegerValueWrapper::Store(LONGLONG value)
{
    // The comparison uses the full 64-bit value while the write below narrows it, so callers must
    // pass a value that fits: 300 at width 1 would be written as 44.
    if (Current() == value) {
        return;
    }
    CBinaryBuffer& buffer = WorkingBuffer();
    switch (m_width) {
    case 1: {
        const BYTE byte = static_cast<BYTE>(value);
        buffer.WriteBytes(1, &byte, m_position);
        break;
    }
    case 2:
        buffer.WriteUInt16(static_cast<WORD>(value), m_position);
        break;
    case 3:
        if (m_signed) {
            buffer.WriteInt24(static_cast<LONG>(value), m_position);
        } else {
            buffer.WriteUInt24(static_cast<DWORD>(value), m_position);
        }
        break;
    default:
        // The cast keeps the two's complement bits: -1 is written as 0xFFFFFFFF and Current reads
        // it back as -1 when the wrapper is signed.
        buffer.WriteUInt32(static_cast<DWORD>(value), m_position);
        break;
    }
    NotifyChanged();
}

void CIntegerValueWrapper::RefuseOutOfRange()
{
    throw std::range_error(GetLanguageText(L"EDMERROR_ENGINEERING_VALUE_OUT_OF_RANGE").utf8());
}

// Width 3 gives (1 << 24) - 1 = 16777215. Width 4 is handled apart because shifting a 32-bit value
// by 32 is undefined.
CUnsignedValueWrapper::CUnsignedValueWrapper(LONG valueType, LONG parameterId, IVirtualMemory* dataSet, DWORD width)
    : CIntegerValueWrapper(valueType, parameterId, dataSet, width, false),
      m_maximum(width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1u)
{
}
_bstr_t CUnsignedValueWrapper::GetValueText(WORD)
{
    return CConversions::to_string(static_cast<unsigned int>(Current()));
}
DWORD CUnsignedValueWrapper::GetUInt32(WORD)
{
    return static_cast<DWORD>(Current());
}
void CUnsignedValueWrapper::SetInt8(std::int8_t value, WORD)
{
    if (value >= 0) {
        Store(value);
    }
}
void CUnsignedValueWrapper::SetUInt32(DWORD value, WORD)
{
    if (value > m_maximum) {
        RefuseOutOfRange();
    }
    Store(value);
}
void CUnsignedValueWrapper::SetUInt8(BYTE value, WORD)
{
    // A BYTE fits every width, so no check is needed.
    Store(value);
}

// Unsigned 8 bits.
CUInt8ValueWrapper::CUInt8ValueWrapper(LONG parameterId, IVirtualMemory* dataSet)
    : CUnsignedValueWrapper(10, parameterId, dataSet, 1)
{
}
LONG CUInt8ValueWrapper::GetInt32(WORD)
{
    return static_cast<LONG>(Current());
}
WORD CUInt8ValueWrapper::GetUInt16(WORD)
{
    return static_cast<WORD>(Current());
}
BYTE CUInt8ValueWrapper::GetUInt8(WORD)
{
    return static_cast<BYTE>(Current());
}

// Unsigned 16 bits.
CUInt16ValueWrapper::CUInt16ValueWrapper(LONG parameterId, IVirtualMemory* dataSet)
    : CUnsignedValueWrapper(11, parameterId, dataSet, 2)
{
}
WORD CUInt16ValueWrapper::GetUInt16(WORD)
{
    return static_cast<WORD>(Current());
}
void CUInt16ValueWrapper::SetUInt16(WORD value, WORD)
{
    Store(value);
}

// Unsigned 24 bits.
CUInt24ValueWrapper::CUInt24ValueWrapper(LONG parameterId, IVirtualMemory* dataSet)
    : CUnsignedValueWrapper(12, parameterId, dataSet, 3)
{
}
void CUInt24ValueWrapper::SetUInt16(WORD value, WORD)
{
    Store(value);
}

// Unsigned 32 bits.
CUInt32ValueWrapper::CUInt32ValueWrapper(LONG parameterId, IVirtualMemory* dataSet)
    : CUnsignedValueWrapper(13, parameterId, dataSet, 4)
{
}
void CUInt32ValueWrapper::SetUInt16(WORD value, WORD)
{
    Store(value);
}

DWORD NarrowToWidth(DWORD value, DWORD width)
{
    switch (width) {
    case 1:
        return value & 0xFFu;
    case 2:
        return value & 0xFFFFu;
    case 3:
        return value & 0xFFFFFFu;
    default:
        return value;
    }
}

void WriteInWidth(CValueWrapper& wrapper, DWORD width, DWORD value)
{
    // Widths 1 and 2 truncate before the setter sees the value, so 300 becomes 44 at width 1.
    // Width 3 passes the value whole, and an unsigned 24-bit wrapper refuses anything above
    // 16777215.
    switch (width) {
    case 1:
        wrapper.SetUInt8(static_cast<BYTE>(value));
        break;
    case 2:
        wrapper.SetUInt16(static_cast<WORD>(value));
        break;
    default:
        wrapper.SetUInt32(value);
        break;
    }
}

DWORD ParseInWidth(const _bstr_t& text, DWORD width)
{
    // Width 3 is parsed as 32 bits, so 16777216 gets through here and is left to the setter's
    // check.
    switch (width) {
    case 1:
        return CConversions::to_byte(text, 10);
    case 2:
        return CConversions::to_ushort(text.c_str(), 10);
    default:
        return CConversions::to_ulong(text.c_str(), 10);
    }
}
