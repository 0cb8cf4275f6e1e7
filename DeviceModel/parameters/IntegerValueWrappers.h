// Value wrappers of the integer parameters: the common integer handling and the four unsigned
// wrappers, which the index, enumeration and bit-enumeration parameters of the same width share,
// with the width helpers of the enumeration parameters.
//
// Setters first refuse (std::range_error) or ignore an argument that does not fit, then compare
// with the current value and write and notify only when it differs.
#pragma once

#include "DeviceModel/parameters/ValueWrapper.h"

// An integer of 1 to 4 bytes at the wrapper's place, least significant byte first.
class CIntegerValueWrapper : public CValueWrapper {
public:
    DWORD GetSize(WORD index = WHOLE_VALUE) const override;
    double GetDouble(WORD index = WHOLE_VALUE) override;

protected:
    // Reserves the value's place by appending a zero value of the width to the main buffer.
    CIntegerValueWrapper(LONG valueType, LONG parameterId, IVirtualMemory* dataSet, DWORD width, bool isSigned);
    // The current value of buffer 1, sign- or zero-extended.
    LONGLONG Current() const;
    // Writes the value with the full width when it differs from the current one, then notifies.
    void Store(LONGLONG value);
    // The translated out-of-range refusal of the unsigned wrappers.
    [[noreturn]] static void RefuseOutOfRange();

private:
    DWORD m_width;
    bool m_signed;
};

// What the four unsigned wrappers share: the decimal text, the 32-bit read and the setters that
// every width accepts.
class CUnsignedValueWrapper : public CIntegerValueWrapper {
public:
    _bstr_t GetValueText(WORD index = WHOLE_VALUE) override;
    DWORD GetUInt32(WORD index = WHOLE_VALUE) override;
    // Negative values are ignored.
    void SetInt8(std::int8_t value, WORD index = WHOLE_VALUE) override;
    // Values above the width's maximum are refused.
    void SetUInt32(DWORD value, WORD index = WHOLE_VALUE) override;
    void SetUInt8(BYTE value, WORD index = WHOLE_VALUE) override;

protected:
    CUnsignedValueWrapper(LONG valueType, LONG parameterId, IVirtualMemory* dataSet, DWORD width);

private:
    DWORD m_maximum;
};

class CUInt8ValueWrapper : public CUnsignedValueWrapper {
public:
    CUInt8ValueWrapper(LONG parameterId, IVirtualMemory* dataSet);
    LONG GetInt32(WORD index = WHOLE_VALUE) override;
    WORD GetUInt16(WORD index = WHOLE_VALUE) override;
    BYTE GetUInt8(WORD index = WHOLE_VALUE) override;
};

class CUInt16ValueWrapper : public CUnsignedValueWrapper {
public:
    CUInt16ValueWrapper(LONG parameterId, IVirtualMemory* dataSet);
    WORD GetUInt16(WORD index = WHOLE_VALUE) override;
    void SetUInt16(WORD value, WORD index = WHOLE_VALUE) override;
};

class CUInt24ValueWrapper : public CUnsignedValueWrapper {
public:
    CUInt24ValueWrapper(LONG parameterId, IVirtualMemory* dataSet);
    void SetUInt16(WORD value, WORD index = WHOLE_VALUE) override;
};

class CUInt32ValueWrapper : public CUnsignedValueWrapper {
public:
    CUInt32ValueWrapper(LONG parameterId, IVirtualMemory* dataSet);
    void SetUInt16(WORD value, WORD index = WHOLE_VALUE) override;
};

// Helpers of the enumeration and bit-enumeration parameters, whose value is an unsigned integer
// of 1 to 4 bytes.

// The value narrowed to the width.
DWORD NarrowToWidth(DWORD value, DWORD width);
// Writes the value through the wrapper's setter of the width: 8 or 16 bits (truncating), else 32.
void WriteInWidth(CValueWrapper& wrapper, DWORD width, DWORD value);
// Parses decimal text as an 8, 16 or else 32-bit value; throws on anything else.
DWORD ParseInWidth(const _bstr_t& text, DWORD width);
