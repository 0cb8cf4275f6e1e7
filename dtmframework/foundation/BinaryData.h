// A small growable byte block filled from hexadecimal text, with checked reads and an optional
// byte-order swap for floating-point values.
#pragma once

#include "platform/com/Bstr.h"

class CBinaryData {
public:
    CBinaryData() = default;
    CBinaryData(const CBinaryData&) = delete;
    CBinaryData& operator=(const CBinaryData&) = delete;
    virtual ~CBinaryData();

    // 1: multi-byte values are stored reversed and are reversed when read.
    void SetSwapBytes(int flag) { swap_ = flag; }
    // Grows to at least the capacity; never shrinks. Bytes past the size are zero.
    void Reserve(ULONG capacity);
    void Clear();
    // Null bytes or count 0 clear the object.
    void Assign(const BYTE* bytes, ULONG count);
    // CConversions::to_byte_array of the text; its errors propagate and leave the data unchanged.
    void SetFromHexString(const _bstr_t& text, bool removeBlanks);

    // std::invalid_argument "Invalid index at CBinaryData::operator[]" past the size.
    BYTE& operator[](ULONG index);
    // Copies up to count bytes from offset and returns how many; std::runtime_error
    // "Invalid index at CBinaryData::Read" for an offset not below the size.
    ULONG Read(void* destination, ULONG count, ULONG offset) const;
    BYTE ReadByte(ULONG offset) const;
    // Four bytes (missing ones zero), reversed when the swap flag is 1.
    float ReadFloat(ULONG offset) const;

    ULONG GetSize() const { return size_; }
    ULONG GetCapacity() const { return capacity_; }
    const BYTE* GetData() const { return data_; }

    static void ReverseBytes(void* bytes, ULONG count);

private:
    BYTE* data_ = nullptr;
    ULONG size_ = 0;
    ULONG capacity_ = 0;
    int swap_ = 0;
};
