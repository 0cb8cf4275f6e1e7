/*
 * Keeps a run of bytes in malloc storage with a size and a capacity, and stores numbers at byte
 * positions the caller chooses. Each typed write lays its value out least significant byte first
 * and ends in WriteOrdered, which makes room, copies, and turns the bytes round for byte order 1.
 * Appends are writes at the current size. Storage past the size is kept zero, so a write beyond
 * the end leaves a gap of zeros.
 */
#include "DeviceModel/parameters/BinaryBuffer.h"

#include "dtmframework/foundation/Conversions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

void ReverseInPlace(BYTE* bytes, DWORD count)
{
    std::reverse(bytes, bytes + count);
}

// End of a value of width bytes at position; refuses positions whose end does not fit 32 bits.
DWORD EndOf(DWORD position, DWORD width)
{
    // Added in 64 bits because a 32-bit sum would wrap: 0xFFFFFFFE plus 4 gives 0x100000002 here
    // and is refused, instead of passing as 2.
    const ULONGLONG end = static_cast<ULONGLONG>(position) + width;
    if (end > 0xFFFFFFFFull) {
        throw CBinaryBuffer::CAllocationError();
    }
    return static_cast<DWORD>(end);
}

} // namespace

CBinaryBuffer::CBinaryBuffer(DWORD capacity, LONG byteOrder) : m_byteOrder(byteOrder)
{
    EnsureSize(capacity);
}

CBinaryBuffer::CBinaryBuffer(const CBinaryBuffer& other) : m_byteOrder(other.m_byteOrder)
{
    // Without capacity nothing is allocated: malloc(0) may answer null, which the check below
    // would take for a failure.
    if (other.m_capacity > 0) {
        m_data = static_cast<BYTE*>(std::malloc(other.m_capacity));
        if (m_data == nullptr) {
            throw CAllocationError();
        }
        std::memcpy(m_data, other.m_data, other.m_capacity);
        m_capacity = other.m_capacity;
        m_size = other.m_size;
    }
}

CBinaryBuffer::~CBinaryBuffer()
{
    Free();
}

void CBinaryBuffer::Free() noexcept
{
    std::free(m_data);
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
}

CBinaryBuffer& CBinaryBuffer::Assign(const CBinaryBuffer& other)
{
    if (this == &other) {
        return *this;
    }
    // Copy first, so that a failed allocation leaves this buffer as it was.
    BYTE* copy = nullptr;
    if (other.m_capacity > 0) {
        copy = static_cast<BYTE*>(std::malloc(other.m_capacity));
        if (copy == nullptr) {
            throw CAllocationError();
        }
        std::memcpy(copy, other.m_data, other.m_capacity);
    }
    Free();
    m_data = copy;
    m_capacity = other.m_capacity;
    m_size = other.m_size;
    m_byteOrder = other.m_byteOrder;
    return *this;
}

void CBinaryBuffer::EnsureSize(DWORD count)
{
    if (m_data == nullptr && count == 0) {
        return;
    }
    if (m_data != nullptr && m_capacity >= count) {
        return;
    }
    // realloc leaves the old block valid when it fails, so the result goes into m_data only after
    // the check.
    BYTE* grown = static_cast<BYTE*>(m_data == nullptr ? std::malloc(count) : std::realloc(m_data, count));
    if (grown == nullptr) {
        throw CAllocationError();
    }
    m_data = grown;
    m_capacity = count;
    // Clears from the size, not from the old capacity: growing to 8 with a size of 3 zeroes bytes
    // 3 to 7. The size itself does not change.
    std::memset(m_data + m_size, 0, m_capacity - m_size);
}

DWORD CBinaryBuffer::Read(void* destination, DWORD count, DWORD position) const
{
    if (position >= m_size) {
        throw std::runtime_error("Invalid index at CBinaryBuffer::Read");
    }
    // Cannot wrap, since position is below the size here. Size 10 and position 8 leave 2 bytes, so
    // a request for 4 copies 2.
    const DWORD available = m_size - position;
    const DWORD copied = std::min(count, available);
    std::memcpy(destination, m_data + position, copied);
    return copied;
}

DWORD CBinaryBuffer::ReadUInt24(DWORD position) const
{
    // Starts at zero because Read may copy fewer than three bytes near the end.
    BYTE bytes[3] = {0, 0, 0};
    Read(bytes, 3, position);
    if (IsReversed()) {
        ReverseInPlace(bytes, 3);
    }
    return static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) | (static_cast<DWORD>(bytes[2]) << 16);
}

LONG CBinaryBuffer::ReadInt24(DWORD position) const
{
    const DWORD value = ReadUInt24(position);
    // From 0x800000 up the sign bit of the 24 bits is set: 0xFFFFFE is 16777214, and less 16777216
    // that gives -2.
    return value >= 0x800000u ? static_cast<LONG>(value) - 0x1000000 : static_cast<LONG>(value);
}

DWORD CBinaryBuffer::PrepareWrite(DWORD position, DWORD width)
{
    const DWORD end = EndOf(position, width);
    // Room is made for the size plus the width even when existing bytes are overwritten. With size
    // 10 and width 4, position 2 asks for capacity 14 and the size stays 10; position 20 asks for
    // 24, which becomes the new size.
    EnsureSize(std::max(EndOf(m_size, width), end));
    return std::max(m_size, end);
}

void CBinaryBuffer::WriteOrdered(const void* value, DWORD width, DWORD position)
{
    const DWORD newSize = PrepareWrite(position, width);
    std::memcpy(m_data + position, value, width);
    if (IsReversed()) {
        ReverseInPlace(m_data + position, width);
    }
    // Set last: PrepareWrite may throw, and the size must then still match the old content.
    m_size = newSize;
}

void CBinaryBuffer::WriteUInt16(WORD value, DWORD position)
{
    const BYTE bytes[2] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
    WriteOrdered(bytes, 2, position);
}

void CBinaryBuffer::WriteInt24(LONG value, DWORD position)
{
    if (value > 0x7FFFFF) {
        throw std::range_error("Value is too large for Int24");
    }
    if (value < -0x800000) {
        throw std::range_error("Value is too small for Int24");
    }
    // Two's complement in 24 bits: -2 becomes 0xFFFFFE, stored as FE FF FF with byte order 0.
    // ReadInt24 undoes this.
    const DWORD stored = value < 0 ? static_cast<DWORD>(value + 0x1000000) : static_cast<DWORD>(value);
    const BYTE bytes[3] = {static_cast<BYTE>(stored), static_cast<BYTE>(stored >> 8), static_cast<BYTE>(stored >> 16)};
    WriteOrdered(bytes, 3, position);
}

void CBinaryBuffer::WriteUInt24(DWORD value, DWORD position)
{
    if (value > 0xFFFFFFu) {
        throw std::range_error("Value is too large for UInt24");
    }
    const BYTE bytes[3] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16)};
    WriteOrdered(bytes, 3, position);
}

void CBinaryBuffer::WriteUInt32(DWORD value, DWORD position)
{
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                           static_cast<BYTE>(value >> 24)};
    WriteOrdered(bytes, 4, position);
}

void CBinaryBuffer::WriteDouble(double value, DWORD position)
{
    // The bit pattern is taken as an integer so that shifts can pick the bytes: 1.0 is
    // 0x3FF0000000000000, which puts 3F into bytes[7] and F0 into bytes[6].
    ULONGLONG bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    BYTE bytes[8];
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<BYTE>(bits >> (8 * i));
    }
    WriteOrdered(bytes, 8, position);
}

void CBinaryBuffer::WriteBytes(DWORD count, const BYTE* bytes, DWORD position)
{
    // Bytes taken from this buffer's own storage would move with a reallocation: copy them first.
    std::vector<BYTE> own;
    if (count > 0 && m_data != nullptr && bytes >= m_data && bytes < m_data + m_capacity) {
        own.assign(bytes, bytes + count);
        bytes = own.data();
    }
    // A count of 0 still moves the size up to a position beyond it: size 10 and position 20 give
    // size 20, with ten zero bytes added.
    const DWORD newSize = PrepareWrite(position, count);
    if (count > 0) {
        std::memmove(m_data + position, bytes, count);
    }
    m_size = newSize;
}

DWORD CBinaryBuffer::AppendUInt16(WORD value)
{
    const DWORD position = m_size;
    WriteUInt16(value, position);
    return position;
}

DWORD CBinaryBuffer::AppendUInt24(DWORD value)
{
    const DWORD position = m_size;
    WriteUInt24(value, position);
    return position;
}

DWORD CBinaryBuffer::AppendUInt32(DWORD value)
{
    const DWORD position = m_size;
    WriteUInt32(value, position);
    return position;
}

DWORD CBinaryBuffer::AppendDouble(double value)
{
    const DWORD position = m_size;
    WriteDouble(value, position);
    return position;
}

DWORD CBinaryBuffer::AppendBytes(const BYTE* bytes, DWORD count)
{
    const DWORD position = m_size;
    WriteBytes(count, bytes, position);
    // WriteBytes ignores the byte order, so the run is turned here, in the stored copy rather than
    // in the caller's array.
    if (IsReversed() && count >= 2) {
        ReverseInPlace(m_data + position, count);
    }
    return position;
}

bool CBinaryBuffer::IsEqual(const CBinaryBuffer& other) const
{
    if (m_size != other.m_size) {
        return false;
    }
    // Two empty buffers may both have null storage, which memcmp must not be given.
    if (m_size == 0) {
        return true;
    }
    return std::memcmp(m_data, other.m_data, m_size) == 0;
}

_bstr_t CBinaryBuffer::ToHexString() const
{
    // A buffer that keeps storage after being emptied holds no bytes: its text is empty, as for a
    // buffer without storage.
    if (m_data == nullptr || m_size == 0) {
        return _bstr_t(L"");
    }
    return CConversions::to_hex_string(m_data, m_size);
}

void CBinaryBuffer::FromHexString(const _bstr_t& text, bool removeBlanks)
{
    DWORD length = 0;
    std::unique_ptr<BYTE[]> bytes(CConversions::to_byte_array(text, length, removeBlanks));
    if (bytes == nullptr || length == 0) {
        Free();
        return;
    }
    EnsureSize(length);
    std::memcpy(m_data, bytes.get(), length);
    // Bytes of an earlier, longer content no longer count: keep the unused storage zero.
    std::memset(m_data + length, 0, m_capacity - length);
    m_size = length;
}
