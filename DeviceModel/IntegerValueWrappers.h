// Value wrappers of the integer parameters: the common integer handling and the four unsigned
// wrappers, which the index, enumeration and bit-enumeration parameters of the same width share.
//
// Setters first refuse (std::range_error) or ignore an argument that does not fit, then compare
// with the current value and write and notify only when it differs.
#pragma once

#include "DeviceModel/ValueWrapper.h"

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

class CUInt8ValueWrapper : public CIntegerValueWrapper {
public:
    CUInt8ValueWrapper(LONG parameterId, IVirtualMemory* dataSet);
    _bstr_t GetValueText(WORD index = WHOLE_VALUE) override;
    LONG GetInt32(WORD index = WHOLE_VALUE) override;
    WORD GetUInt16(WORD index = WHOLE_VALUE) override;
    DWORD GetUInt32(WORD index = WHOLE_VALUE) override;
    BYTE GetUInt8(WORD index = WHOLE_VALUE) override;
    // Negative values are ignored.
    void SetInt8(std::int8_t value, WORD index = WHOLE_VALUE) override;
    // Values above 255 are refused.
    void SetUInt32(DWORD value, WORD index = WHOLE_VALUE) override;
    void SetUInt8(BYTE value, WORD index = WHOLE_VALUE) override;
};

class CUInt16ValueWrapper : public CIntegerValueWrapper {
public:
    CUInt16ValueWrapper(LONG parameterId, IVirtualMemory* dataSet);
    _bstr_t GetValueText(WORD index = WHOLE_VALUE) override;
    WORD GetUInt16(WORD index = WHOLE_VALUE) override;
    DWORD GetUInt32(WORD index = WHOLE_VALUE) override;
    // Negative values are ignored.
    void SetInt8(std::int8_t value, WORD index = WHOLE_VALUE) override;
    void SetUInt16(WORD value, WORD index = WHOLE_VALUE) override;
    // Values above 65535 are refused.
    void SetUInt32(DWORD value, WORD index = WHOLE_VALUE) override;
    void SetUInt8(BYTE value, WORD index = WHOLE_VALUE) override;
};

class CUInt24ValueWrapper : public CIntegerValueWrapper {
public:
    CUInt24ValueWrapper(LONG parameterId, IVirtualMemory* dataSet);
    _bstr_t GetValueText(WORD index = WHOLE_VALUE) override;
    DWORD GetUInt32(WORD index = WHOLE_VALUE) override;
    // Negative values are ignored.
    void SetInt8(std::int8_t value, WORD index = WHOLE_VALUE) override;
    void SetUInt16(WORD value, WORD index = WHOLE_VALUE) override;
    // Values above 16777215 are refused.
    void SetUInt32(DWORD value, WORD index = WHOLE_VALUE) override;
    void SetUInt8(BYTE value, WORD index = WHOLE_VALUE) override;
};

class CUInt32ValueWrapper : public CIntegerValueWrapper {
public:
    CUInt32ValueWrapper(LONG parameterId, IVirtualMemory* dataSet);
    _bstr_t GetValueText(WORD index = WHOLE_VALUE) override;
    DWORD GetUInt32(WORD index = WHOLE_VALUE) override;
    // Negative values are ignored.
    void SetInt8(std::int8_t value, WORD index = WHOLE_VALUE) override;
    void SetUInt16(WORD value, WORD index = WHOLE_VALUE) override;
    void SetUInt32(DWORD value, WORD index = WHOLE_VALUE) override;
    void SetUInt8(BYTE value, WORD index = WHOLE_VALUE) override;
};
