/*
 * Gives typed access to one value at a byte position in a data set that offers a main and a
 * working buffer, which may be the same object. ReadUnsigned reads the working buffer, while
 * GetData and the comparisons start from the main one. SetData writes both, CommitValue copies
 * working to main and RefreshWorkingCopyValue copies main to working. The typed accessors and
 * GetSize throw here, so a derived class supplies the width and the operations that its type
 * allows.
 */
#include "DeviceModel/ValueWrapper.h"

#include "DeviceModel/BinaryBuffer.h"
#include "DeviceModel/DataSetInterfaces.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <vector>

namespace {

// Byte of a buffer, zero past its size.
BYTE ByteAt(const CBinaryBuffer& buffer, ULONGLONG position)
{
    return position < buffer.GetSize() ? buffer.GetData()[position] : BYTE{0};
}

// Reads through ByteAt, so a buffer that ends early equals one that holds zeros there: with count
// 2, a missing second byte matches 0x00.
bool SameBytes(const CBinaryBuffer& a, const CBinaryBuffer& b, DWORD position, DWORD count)
{
    for (DWORD i = 0; i < count; ++i) {
        if (ByteAt(a, static_cast<ULONGLONG>(position) + i) != ByteAt(b, static_cast<ULONGLONG>(position) + i)) {
            return false;
        }
    }
    return true;
}

} // namespace

CValueWrapper::CValueWrapper(LONG valueType, LONG parameterId, IVirtualMemory* dataSet)
    : m_valueType(valueType), m_parameterId(parameterId), m_dataSet(dataSet)
{
}

// Throws a bare std::exception. Missing buffers and places raise std::logic_error, which derives
// from it, so a handler that must tell them apart has to catch std::logic_error first.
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

// Builds the number least significant byte first: the bytes 34 12 give 0x1234. A reversed buffer
// holds 12 34 for the same number, so the bytes read are turned round before they are combined.
// Widths above 8 are cut to 8, the most that the result can hold.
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

// SetData and CommitValue do not call this, so whoever uses them has to notify where listeners
// need to know.
void CValueWrapper::NotifyChanged()
{
    if (m_dataSet != nullptr) {
        m_dataSet->NotifyValueChanged(m_parameterId);
    }
}

BYTE* CValueWrapper::GetData(WORD index)
{
    if (m_valueType == 0) {
        Unsupported();
    }
    CBinaryBuffer& buffer = MainBuffer();
    // The value's bytes lie inside the storage even when the buffer was replaced by a shorter one;
    // missing bytes read as zero.
    const ULONGLONG end = static_cast<ULONGLONG>(m_position) + GetSize(index);
    // The end is summed in 64 bits, so a place near the top of the DWORD range is refused here
    // instead of wrapping round to a small size.
    if (m_position == NO_POSITION || end > 0xFFFFFFFFull) {
        throw std::logic_error("Value wrapper without a place in its data set");
    }
    buffer.EnsureSize(static_cast<DWORD>(end));
    // Fetched after EnsureSize, because growing the buffer may move its storage.
    return buffer.GetData() + m_position;
}

void CValueWrapper::SetData(const BYTE* bytes, WORD index)
{
    if (index != WHOLE_VALUE) {
        Unsupported();
    }
    const DWORD size = GetSize(index);
    CBinaryBuffer& working = WorkingBuffer();
    // Both buffers are obtained before the first write, so a missing one throws while neither has
    // changed.
    CBinaryBuffer& main = MainBuffer();
    working.WriteBytes(size, bytes, m_position);
    if (&main != &working) {
        main.WriteBytes(size, bytes, m_position);
    }
}

// The accessors from here to GetHartTime are refusing defaults; a type enables one by overriding
// it.
_bstr_t CValueWrapper::GetValueText(WORD)
{
    Unsupported();
}
void CValueWrapper::SetValueText(const _bstr_t&, WORD)
{
    Unsupported();
}
SHORT CValueWrapper::GetInt16(WORD)
{
    Unsupported();
}
LONG CValueWrapper::GetInt32(WORD)
{
    Unsupported();
}
std::int8_t CValueWrapper::GetInt8(WORD)
{
    Unsupported();
}
WORD CValueWrapper::GetUInt16(WORD)
{
    Unsupported();
}
DWORD CValueWrapper::GetUInt32(WORD)
{
    Unsupported();
}
BYTE CValueWrapper::GetUInt8(WORD)
{
    Unsupported();
}
double CValueWrapper::GetDouble(WORD)
{
    Unsupported();
}
float CValueWrapper::GetFloat(WORD)
{
    Unsupported();
}
void CValueWrapper::SetFloat(float, WORD)
{
    Unsupported();
}
void CValueWrapper::SetDouble(double, WORD)
{
    Unsupported();
}
void CValueWrapper::SetInt16(SHORT, WORD)
{
    Unsupported();
}
void CValueWrapper::SetInt32(LONG, WORD)
{
    Unsupported();
}
void CValueWrapper::SetInt8(std::int8_t, WORD)
{
    Unsupported();
}
void CValueWrapper::SetUInt16(WORD, WORD)
{
    Unsupported();
}
void CValueWrapper::SetUInt32(DWORD, WORD)
{
    Unsupported();
}
void CValueWrapper::SetUInt8(BYTE, WORD)
{
    Unsupported();
}
void CValueWrapper::SetDay(BYTE, WORD)
{
    Unsupported();
}
BYTE CValueWrapper::GetDay(WORD)
{
    Unsupported();
}
void CValueWrapper::SetMonth(BYTE, WORD)
{
    Unsupported();
}
BYTE CValueWrapper::GetMonth(WORD)
{
    Unsupported();
}
void CValueWrapper::SetYear(WORD, WORD)
{
    Unsupported();
}
WORD CValueWrapper::GetYear(WORD)
{
    Unsupported();
}
void CValueWrapper::SetHartTime(DWORD, WORD)
{
    Unsupported();
}
DWORD CValueWrapper::GetHartTime(WORD)
{
    Unsupported();
}

// Compares raw bytes of the main buffers, each wrapper at its own position. Different sizes answer
// false before the type check, so a value type of 0 throws only when the sizes agree.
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

bool CValueWrapper::IsEqualToBuffer(const CBinaryBuffer& buffer)
{
    return SameBytes(MainBuffer(), buffer, m_position, GetSize());
}

// Codes below 60 count as numeric, 0 included; 60 to 63 are enumerations and 64 is neither.
bool CValueWrapper::IsNumeric() const
{
    return m_valueType < 60;
}

bool CValueWrapper::IsEnumeration() const
{
    return m_valueType >= 60 && m_valueType <= 63;
}

// GetData, SetData, the comparisons and the copies all need this size, so they work only in
// classes that override it.
DWORD CValueWrapper::GetSize(WORD) const
{
    Unsupported();
}

// Copies the full size, with zeros for bytes that the working buffer lacks: a 4-byte value of
// which only two bytes are present is committed as those two and two zeros, so no old bytes
// survive in the main buffer.
void CValueWrapper::CommitValue()
{
    CBinaryBuffer& working = WorkingBuffer();
    CBinaryBuffer& main = MainBuffer();
    if (&working == &main) {
        return;
    }
    const DWORD size = GetSize();
    std::vector<BYTE> bytes(size);
    for (DWORD i = 0; i < size; ++i) {
        bytes[i] = ByteAt(working, static_cast<ULONGLONG>(m_position) + i);
    }
    main.WriteBytes(size, bytes.data(), m_position);
}

void CValueWrapper::RefreshWorkingCopyValue()
{
    CBinaryBuffer& working = WorkingBuffer();
    CBinaryBuffer& main = MainBuffer();
    if (&working == &main) {
        return;
    }
    const DWORD size = GetSize();
    std::vector<BYTE> bytes(size);
    for (DWORD i = 0; i < size; ++i) {
        bytes[i] = ByteAt(main, static_cast<ULONGLONG>(m_position) + i);
    }
    working.WriteBytes(size, bytes.data(), m_position);
}
