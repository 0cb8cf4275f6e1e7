// Typed view of one parameter's value in its data set's buffers.
//
// Buffer 0 is the data set's main buffer; buffer 1 is its working copy when one exists, otherwise
// the main buffer. Typed getters read buffer 1; typed setters compare, write buffer 1 and tell the
// data set (NotifyValueChanged); raw bytes are read from buffer 0 and written into both.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

#include <cstdint>

class CBinaryBuffer;
class IVirtualMemory;

// The element index that selects the whole value; the only one the system uses.
constexpr WORD WHOLE_VALUE = 0xFFFF;
// Position of a wrapper whose value has no place yet.
constexpr DWORD NO_POSITION = 0xFFFFFFFFu;

class CValueWrapper {
public:
    CValueWrapper(LONG valueType, LONG parameterId, IVirtualMemory* dataSet);
    CValueWrapper(const CValueWrapper&) = delete;
    CValueWrapper& operator=(const CValueWrapper&) = delete;
    virtual ~CValueWrapper() = default;

    // Pointer to the value's bytes in buffer 0 (valid until the buffer grows).
    virtual BYTE* GetData(WORD index = WHOLE_VALUE);
    // Copies GetSize bytes into buffer 1 and then buffer 0.
    virtual void SetData(const BYTE* bytes, WORD index = WHOLE_VALUE);
    // Typed access: each conversion fails (std::exception) unless the wrapper's type offers it.
    virtual _bstr_t GetValueText(WORD /*index*/ = WHOLE_VALUE) { Unsupported(); }
    virtual void SetValueText(const _bstr_t& /*text*/, WORD /*index*/ = WHOLE_VALUE) { Unsupported(); }
    virtual SHORT GetInt16(WORD /*index*/ = WHOLE_VALUE) { Unsupported(); }
    virtual LONG GetInt32(WORD /*index*/ = WHOLE_VALUE) { Unsupported(); }
    virtual std::int8_t GetInt8(WORD /*index*/ = WHOLE_VALUE) { Unsupported(); }
    virtual WORD GetUInt16(WORD /*index*/ = WHOLE_VALUE) { Unsupported(); }
    virtual DWORD GetUInt32(WORD /*index*/ = WHOLE_VALUE) { Unsupported(); }
    virtual BYTE GetUInt8(WORD /*index*/ = WHOLE_VALUE) { Unsupported(); }
    virtual double GetDouble(WORD /*index*/ = WHOLE_VALUE) { Unsupported(); }
    virtual float GetFloat(WORD /*index*/ = WHOLE_VALUE) { Unsupported(); }
    virtual void SetFloat(float /*value*/, WORD /*index*/ = WHOLE_VALUE) { Unsupported(); }
    virtual void SetDouble(double /*value*/, WORD /*index*/ = WHOLE_VALUE) { Unsupported(); }
    virtual void SetInt16(SHORT /*value*/, WORD /*index*/ = WHOLE_VALUE) { Unsupported(); }
    virtual void SetInt32(LONG /*value*/, WORD /*index*/ = WHOLE_VALUE) { Unsupported(); }
    virtual void SetInt8(std::int8_t /*value*/, WORD /*index*/ = WHOLE_VALUE) { Unsupported(); }
    virtual void SetUInt16(WORD /*value*/, WORD /*index*/ = WHOLE_VALUE) { Unsupported(); }
    virtual void SetUInt32(DWORD /*value*/, WORD /*index*/ = WHOLE_VALUE) { Unsupported(); }
    virtual void SetUInt8(BYTE /*value*/, WORD /*index*/ = WHOLE_VALUE) { Unsupported(); }
    // Date parts: a date's bytes are day, month and year minus 1900.
    virtual void SetDay(BYTE /*day*/, WORD /*index*/ = WHOLE_VALUE) { Unsupported(); }
    virtual BYTE GetDay(WORD /*index*/ = WHOLE_VALUE) { Unsupported(); }
    virtual void SetMonth(BYTE /*month*/, WORD /*index*/ = WHOLE_VALUE) { Unsupported(); }
    virtual BYTE GetMonth(WORD /*index*/ = WHOLE_VALUE) { Unsupported(); }
    virtual void SetYear(WORD /*year*/, WORD /*index*/ = WHOLE_VALUE) { Unsupported(); }
    virtual WORD GetYear(WORD /*index*/ = WHOLE_VALUE) { Unsupported(); }
    virtual void SetHartTime(DWORD /*time*/, WORD /*index*/ = WHOLE_VALUE) { Unsupported(); }
    virtual DWORD GetHartTime(WORD /*index*/ = WHOLE_VALUE) { Unsupported(); }

    // Same size and equal bytes in buffer 0.
    virtual bool IsEqualTo(CValueWrapper& other);
    virtual bool IsEqualToWorkingCopy();
    // The value's bytes in buffer 0 equal the bytes at the same place of the given buffer.
    virtual bool IsEqualToBuffer(const CBinaryBuffer& buffer);
    virtual bool IsNumeric() const;
    virtual bool IsEnumeration() const;
    virtual DWORD GetSize(WORD /*index*/ = WHOLE_VALUE) const { Unsupported(); }
    // Copies the value's bytes from buffer 1 to buffer 0.
    virtual void CommitValue();
    // Copies the value's bytes from buffer 0 to buffer 1.
    virtual void RefreshWorkingCopyValue();

    LONG GetValueType() const noexcept { return m_valueType; }
    DWORD GetPosition() const noexcept { return m_position; }
    LONG GetParameterId() const noexcept { return m_parameterId; }
    IVirtualMemory* GetDataSet() const noexcept { return m_dataSet; }

protected:
    // Failure of a conversion that this wrapper does not offer.
    [[noreturn]] static void Unsupported();
    CBinaryBuffer& MainBuffer() const;
    CBinaryBuffer& WorkingBuffer() const;
    // Reserves the value's place: count zero bytes at the end of the main buffer, and at the same
    // place of the working copy when one exists, so that a commit keeps the new value. Sets and
    // returns the position.
    DWORD ReservePlace(DWORD count);
    // Reads width bytes of buffer 1 (least significant first unless the buffer is reversed);
    // missing bytes past the end read as zero.
    ULONGLONG ReadUnsigned(DWORD width) const;
    // Tells the data set that the value changed.
    void NotifyChanged();

    // The pointer first, so that a derived wrapper's first members fill the space after the ids.
    IVirtualMemory* m_dataSet;
    LONG m_valueType;
    DWORD m_position = NO_POSITION;
    LONG m_parameterId;
};
