/*
 * Ties a parameter's value to a fixed place in its data set, which can keep a main buffer and a
 * separate working copy. ReservePlace sets m_position, and the other methods use that same offset
 * in both buffers. Reads of numbers go to the working copy, while GetData and IsEqualTo use the
 * main buffer; CommitValue and RefreshWorkingCopyValue carry the value between them. Both requests
 * may yield the same buffer, so writers compare the addresses before they touch the second one.
 */
#include "DeviceModel/parameters/ValueWrapper.h"

#include "DeviceModel/parameters/BinaryBuffer.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <vector>

namespace {

// Byte of a buffer, zero past its size.
BYTE ByteAt(const CBinaryBuffer& buffer, ULONGLONG position)
{
    // The bounds check lets buffers of different sizes be compared and copied: a missing byte
    // counts as zero.
    return position < buffer.GetSize() ? buffer.GetData()[position] : BYTE{0};
}

bool SameBytes(const CBinaryBuffer& a, const CBinaryBuffer& b, DWORD position, DWORD count)
{
    for (DWORD i = 0; i < count; ++i) {
        // The sum is formed in 64 bits, so a position near the 32-bit limit cannot wrap round to
        // the start of the buffer.
        if (ByteAt(a, static_cast<ULONGLONG>(position) + i) != ByteAt(b, static_cast<ULONGLONG>(position) + i)) {
            return false;
        }
    }
    return true;
}

// Copies count bytes at the position from one buffer into the other; bytes past the source's
// size copy as zero.
void CopyBytes(const CBinaryBuffer& from, CBinaryBuffer& to, DWORD position, DWORD count)
{
    std::vector<BYTE> bytes(count);
    for (DWORD i = 0; i < count; ++i) {
        bytes[i] = ByteAt(from, static_cast<ULONGLONG>(position) + i);
    }
    to.WriteBytes(count, bytes.data(), position);
}

} // namespace

CValueWrapper::CValueWrapper(LONG valueType, LONG parameterId, IVirtualMemory* dataSet)
    : m_dataSet(dataSet), m_valueType(valueType), m_parameterId(parameterId)
{
}

// Throws a plain std::exception without a text of its own.
void CValueWrapper::Unsupported()
{
    throw std::exception();
}

CBinaryBuffer& CValueWrapper::MainBuffer() const
{
    CBinaryBuffer* buffer = m_dataSet != nullptr ? m_dataSet->GetBuffer(false) : nullptr;
    if (buffer == nullptr) {
        throw std::logic_error("Value wrapper without data set buffer");
    }
    return *buffer;
}

CBinaryBuffer& CValueWrapper::WorkingBuffer() const
{
    CBinaryBuffer* buffer = m_dataSet != nullptr ? m_dataSet->GetBuffer(true) : nullptr;
    if (buffer == nullptr) {
        throw std::logic_error("Value wrapper without data set buffer");
    }
    return *buffer;
}

DWORD CValueWrapper::ReservePlace(DWORD count)
{
    CBinaryBuffer& main = MainBuffer();
    CBinaryBuffer& working = WorkingBuffer();
    const std::vector<BYTE> zeros(count, 0);
    // The place starts at the end of the main buffer, and the working copy uses the same offset:
    // with 10 bytes in use, a count of 3 takes bytes 10 to 12.
    const DWORD position = main.GetSize();
    // The working copy first: when it cannot grow, the main buffer is left as it was.
    if (&working != &main) {
        working.WriteBytes(count, zeros.data(), position);
    }
    main.WriteBytes(count, zeros.data(), position);
    m_position = position;
    return position;
}

// Assembles up to 8 bytes, lowest first, after turning them round for a reversed buffer. The bytes
// 01 02 give 0x0201, or 0x0102 when reversed. A larger width is cut to 8.
ULONGLONG CValueWrapper::ReadUnsigned(DWORD width) const
{
    const CBinaryBuffer& buffer = WorkingBuffer();
    BYTE bytes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    width = std::min<DWORD>(width, 8);
    buffer.Read(bytes, width, m_position);
    if (buffer.IsReversed()) {
        std::reverse(bytes, bytes + width);
    }
    ULONGLONG value = 0;
    for (DWORD i = 0; i < width; ++i) {
        value |= static_cast<ULONGLONG>(bytes[i]) << (8 * i);
    }
    return value;
}

void CValueWrapper::NotifyChanged()
{
    if (m_dataSet != nullptr) {
        m_dataSet->NotifyValueChanged(m_parameterId);
    }
}

// The pointer leads into the main buffer, so writing through it bypasses both the working copy and
// NotifyChanged.
BYTE* CValueWrapper::GetData(WORD index)
{
    if (m_valueType == 0) {
        Unsupported();
    }
    CBinaryBuffer& buffer = MainBuffer();
    // The value's bytes lie inside the storage even when the buffer was replaced by a shorter one;
    // missing bytes read as zero.
    const ULONGLONG end = static_cast<ULONGLONG>(m_position) + GetSize(index);
    // The end is computed in 64 bits: position 0xFFFFFFFE with 4 bytes would wrap to 2 in a DWORD
    // and pass as a small size.
    if (m_position == NO_POSITION || end > 0xFFFFFFFFull) {
        throw std::logic_error("Value wrapper without a place in its data set");
    }
    buffer.EnsureSize(static_cast<DWORD>(end));
    return buffer.GetData() + m_position;
}

// Writes the whole value to both buffers without notifying; the caller must supply GetSize bytes.
// Both buffers are fetched before the first write, so a missing one throws with nothing changed.
void CValueWrapper::SetData(const BYTE* bytes, WORD index)
{
    if (index != WHOLE_VALUE) {
        Unsupported();
    }
    const DWORD size = GetSize(index);
    CBinaryBuffer& working = WorkingBuffer();
    CBinaryBuffer& main = MainBuffer();
    working.WriteBytes(size, bytes, m_position);
    if (&main != &working) {
        main.WriteBytes(size, bytes, m_position);
    }
}

// Compares size and raw main-buffer bytes, each wrapper at its own position. Two different value
// types can therefore be equal.
bool CValueWrapper::IsEqualTo(CValueWrapper& other)
{
    const DWORD size = GetSize();
    if (size != other.GetSize()) {
        return false;
    }
    if (m_valueType == 0 || other.m_valueType == 0) {
        Unsupported();
    }
    const CBinaryBuffer& mine = MainBuffer();
    const CBinaryBuffer& theirs = other.MainBuffer();
    for (DWORD i = 0; i < size; ++i) {
        if (ByteAt(mine, static_cast<ULONGLONG>(m_position) + i) !=
            ByteAt(theirs, static_cast<ULONGLONG>(other.m_position) + i)) {
            return false;
        }
    }
    return true;
}

bool CValueWrapper::IsEqualToWorkingCopy()
{
    return IsEqualToBuffer(WorkingBuffer());
}

// Looks at the same offset in the given buffer, so that buffer must share this data set's layout.
bool CValueWrapper::IsEqualToBuffer(const CBinaryBuffer& buffer)
{
    return SameBytes(MainBuffer(), buffer, m_position, GetSize());
}

bool CValueWrapper::IsNumeric() const
{
    // Covers the integer, index and floating-point codes, which all lie below EEnum8 (60).
    return m_valueType < 60;
}

bool CValueWrapper::IsEnumeration() const
{
    // The bit enumerations, 70 to 73, count neither as enumeration nor as numeric.
    return m_valueType >= 60 && m_valueType <= 63;
}

// Takes over this value's bytes only and sends no notification.
void CValueWrapper::CommitValue()
{
    CBinaryBuffer& working = WorkingBuffer();
    CBinaryBuffer& main = MainBuffer();
    if (&working != &main) {
        CopyBytes(working, main, m_position, GetSize());
    }
}

// The reverse of CommitValue: uncommitted changes to this value in the working copy are lost.
void CValueWrapper::RefreshWorkingCopyValue()
{
    CBinaryBuffer& working = WorkingBuffer();
    CBinaryBuffer& main = MainBuffer();
    if (&working != &main) {
        CopyBytes(main, working, m_position, GetSize());
    }
}
