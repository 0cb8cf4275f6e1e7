/*
 * Keeps a heap block with separate size and capacity, fills it from raw bytes or hexadecimal text,
 * and serves bounds-checked reads. SetFromHexString converts first and passes the result to
 * Assign, which makes room through Reserve. ReadByte and ReadFloat both go through Read, so they
 * share its offset check.
 */
#include "dtmframework/foundation/BinaryData.h"

#include "dtmframework/foundation/Conversions.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

CBinaryData::~CBinaryData()
{
    Clear();
}

void CBinaryData::Reserve(ULONG capacity)
{
    if (!data_) {
        if (capacity == 0)
            return;
        data_ = new BYTE[capacity];
    } else {
        if (capacity_ >= capacity)
            return;
        BYTE* grown = new BYTE[capacity];
        std::memcpy(grown, data_, capacity_);
        delete[] data_;
        data_ = grown;
    }
    capacity_ = capacity;
    std::memset(data_ + size_, 0, capacity_ - size_);
}

void CBinaryData::Clear()
{
    delete[] data_;
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

void CBinaryData::Assign(const BYTE* bytes, ULONG count)
{
    if (!bytes || count == 0) {
        Clear();
        return;
    }
    Reserve(count);
    // memmove, since bytes may point into this very block; with count within the capacity, Reserve
    // leaves that block in place.
    std::memmove(data_, bytes, count);
    size_ = count;
}

void CBinaryData::SetFromHexString(const _bstr_t& text, bool removeBlanks)
{
    ULONG length = 0;
    std::unique_ptr<BYTE[]> bytes(CConversions::to_byte_array(text, length, removeBlanks));
    Assign(bytes.get(), length);
}

BYTE& CBinaryData::operator[](ULONG index)
{
    if (index >= size_)
        throw std::invalid_argument("Invalid index at CBinaryData::operator[]");
    return data_[index];
}

ULONG CBinaryData::Read(void* destination, ULONG count, ULONG offset) const
{
    if (offset >= size_)
        throw std::runtime_error("Invalid index at CBinaryData::Read");
    // Cannot wrap, as offset is below size_ here. With size 10, offset 8 and count 4, two bytes
    // are copied.
    const ULONG available = size_ - offset;
    const ULONG copied = std::min(count, available);
    if (copied)
        std::memcpy(destination, data_ + offset, copied);
    return copied;
}

BYTE CBinaryData::ReadByte(ULONG offset) const
{
    BYTE value = 0;
    Read(&value, 1, offset);
    return value;
}

float CBinaryData::ReadFloat(ULONG offset) const
{
    std::uint32_t bits = 0;
    Read(&bits, sizeof(bits), offset);
    // With the flag at 1 the stored bytes 3F 80 00 00 become 00 00 80 3F, which a little-endian
    // machine reads as 1.0.
    if (swap_ == 1)
        ReverseBytes(&bits, sizeof(bits));
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void CBinaryData::ReverseBytes(void* bytes, ULONG count)
{
    if (count < 2 || !bytes)
        return;
    auto* p = static_cast<BYTE*>(bytes);
    std::reverse(p, p + count);
}
