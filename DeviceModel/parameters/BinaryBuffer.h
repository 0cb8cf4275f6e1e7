// Growable block of bytes holding parameter values, HART frames and method data.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

#include <new>

class CBinaryBuffer {
public:
    // Raised when the storage cannot grow; the buffer keeps its old storage.
    class CAllocationError : public std::bad_alloc {
    public:
        const char* what() const noexcept override { return "No memory at CBinaryBuffer::EnsureSize"; }
    };

    CBinaryBuffer() noexcept = default;
    // Allocates capacity zeroed bytes; size stays 0. A byte order of 1 stores multi-byte values
    // most significant byte first; every data set uses 0 (least significant byte first).
    explicit CBinaryBuffer(DWORD capacity, LONG byteOrder = 0);
    CBinaryBuffer(const CBinaryBuffer& other);
    CBinaryBuffer& operator=(const CBinaryBuffer& other) { return Assign(other); }
    virtual ~CBinaryBuffer();

    // Frees the own storage and copies capacity, size, byte order and all storage bytes.
    CBinaryBuffer& Assign(const CBinaryBuffer& other);

    // Grows the storage to exactly count bytes when it is smaller; new bytes are zero.
    void EnsureSize(DWORD count);

    // Copies up to count bytes from position; a read past the end is cut short. Returns the number
    // copied. Throws std::runtime_error when position is not below the size.
    DWORD Read(void* destination, DWORD count, DWORD position) const;
    LONG ReadInt24(DWORD position) const;
    DWORD ReadUInt24(DWORD position) const;

    void WriteUInt16(WORD value, DWORD position);
    // Refuses values outside -8388608 .. 8388607 with std::range_error; nothing is written then.
    void WriteInt24(LONG value, DWORD position);
    // Refuses values above 16777215 with std::range_error; nothing is written then.
    void WriteUInt24(DWORD value, DWORD position);
    void WriteUInt32(DWORD value, DWORD position);
    void WriteDouble(double value, DWORD position);
    // Copies the bytes as they are, whatever the byte order.
    void WriteBytes(DWORD count, const BYTE* bytes, DWORD position);

    // Each appends at the current size and returns the position at which the value begins.
    DWORD AppendUInt16(WORD value);
    DWORD AppendUInt24(DWORD value);
    DWORD AppendUInt32(DWORD value);
    DWORD AppendDouble(double value);
    // Appends count bytes; with byte order 1 a run of two or more bytes is reversed.
    DWORD AppendBytes(const BYTE* bytes, DWORD count);

    // Equal sizes and equal bytes over the size; capacity and byte order do not count.
    bool IsEqual(const CBinaryBuffer& other) const;

    // The size bytes as upper-case hexadecimal text, two characters per byte.
    _bstr_t ToHexString() const;
    // Replaces the content with the bytes of the text (errors of the conversion leave it unchanged);
    // an empty text frees the storage.
    void FromHexString(const _bstr_t& text, bool removeBlanks);

    BYTE* GetData() noexcept { return m_data; }
    const BYTE* GetData() const noexcept { return m_data; }
    DWORD GetSize() const noexcept { return m_size; }
    DWORD GetCapacity() const noexcept { return m_capacity; }
    LONG GetByteOrder() const noexcept { return m_byteOrder; }
    bool IsReversed() const noexcept { return m_byteOrder == 1; }

private:
    void Free() noexcept;
    // Grows for a value of width bytes at position and returns the new size to set afterwards.
    DWORD PrepareWrite(DWORD position, DWORD width);
    void WriteOrdered(const void* value, DWORD width, DWORD position);

    BYTE* m_data = nullptr;
    DWORD m_size = 0;
    DWORD m_capacity = 0;
    LONG m_byteOrder = 0;
};
