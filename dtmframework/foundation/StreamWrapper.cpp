/*
 * Moves typed values through a COM stream at its current position and turns stream failures into
 * framework exceptions. Reads and writes advance one shared pointer, so values must be read back
 * in the order and with the types they were written. The member operations test stream_ first and
 * then work on it; those that move the pointer go through SeekTo. StoreSeekPointer and
 * RestoreSeekPointer share storedPosition_, which FindInitialReadPosition may also set. The static
 * functions work on streams passed in and need no wrapper object.
 */
#include "dtmframework/foundation/StreamWrapper.h"

#include "dtmframework/foundation/ArrayPtr.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/StringUtilities.h"
#include "platform/com/ComError.h"

namespace {

[[noreturn]] void StreamError(const _bstr_t& location, HRESULT hr)
{
    // The cast makes the code signed: E_FAIL, 0x80004005, is passed on as -2147467259.
    throw CBaseException(location, FrameworkError::StreamError, CConversions::to_string(static_cast<int>(hr)));
}

void Check(const _bstr_t& location, HRESULT hr)
{
    // Stricter than FAILED: a success code such as S_FALSE, which a stream may return for a short
    // read, is an error here too.
    if (hr != S_OK)
        StreamError(location, hr);
}

} // namespace

CStreamWrapper::CStreamWrapper(IStream* stream) : stream_(stream) {}

CStreamWrapper::~CStreamWrapper() = default;

CComPtr<IStream> CStreamWrapper::CreateMemoryStream()
{
    CComPtr<IStream> stream;
    // TRUE ties the memory block to the stream, so the last release of the stream frees it.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) || !stream)
        throw CBaseException(FRAMEWORK_LOCATION(L"CStreamWrapper::CreateMemoryStream"),
                             FrameworkError::FailedToCreateComObject, L"IStream");
    return stream;
}

void CStreamWrapper::RequireStream(const _bstr_t& location) const
{
    if (!stream_)
        throw CBaseException(location, FrameworkError::ClassNotInitialized, L"");
}

void CStreamWrapper::WriteDWORD(DWORD value)
{
    const _bstr_t location = FRAMEWORK_LOCATION(L"CStreamWrapper::WriteDWORD");
    RequireStream(location);
    // Shifting fixes the order to low byte first whatever the machine's own order is: 0x01020304
    // is stored as 04 03 02 01.
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                           static_cast<BYTE>(value >> 24)};
    ULONG written = 0;
    const HRESULT hr = stream_->Write(bytes, 4, &written);
    Check(location, hr);
    // A stream may report S_OK and still take fewer bytes, so the count is tested separately.
    if (written != 4)
        StreamError(location, STG_E_MEDIUMFULL);
}

DWORD CStreamWrapper::ReadDWORD()
{
    const _bstr_t location = FRAMEWORK_LOCATION(L"CStreamWrapper::ReadDWORD");
    RequireStream(location);
    BYTE bytes[4] = {};
    ULONG read = 0;
    Check(location, stream_->Read(bytes, 4, &read));
    if (read != 4)
        StreamError(location, E_FAIL);
    // Each byte is widened to DWORD before the shift; as a plain int, a top byte of 0x80 or more
    // would be shifted into the sign bit.
    return static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) | (static_cast<DWORD>(bytes[2]) << 16) |
           (static_cast<DWORD>(bytes[3]) << 24);
}

void CStreamWrapper::WriteString(const _bstr_t& text)
{
    const _bstr_t location = FRAMEWORK_LOCATION(L"CStreamWrapper::WriteString");
    RequireStream(location);
    try {
        // Only stream_string_error is translated, keeping its HRESULT. Other exceptions pass
        // through unchanged.
        CStringUtilities::WriteToStream(text, stream_);
    } catch (const stream_string_error& e) {
        StreamError(location, e.Result());
    }
}

_bstr_t CStreamWrapper::ReadString()
{
    const _bstr_t location = FRAMEWORK_LOCATION(L"CStreamWrapper::ReadString");
    RequireStream(location);
    try {
        // Running out of memory while reading arrives as a plain std::runtime_error and so is not
        // reported as a stream error.
        return CStringUtilities::ReadFromStream(stream_);
    } catch (const stream_string_error& e) {
        StreamError(location, e.Result());
    }
}

void CStreamWrapper::WriteVariant(const VARIANT& value)
{
    const _bstr_t location = FRAMEWORK_LOCATION(L"CStreamWrapper::WriteVariant");
    if (!stream_)
        StreamError(location, E_INVALIDARG);
    CComVariant copy;
    const HRESULT copied = copy.Copy(&value);
    // A value that cannot be copied is no stream failure, so it raises _com_error, and nothing has
    // been written yet.
    if (FAILED(copied))
        _com_issue_error(copied);
    const HRESULT hr = copy.WriteToStream(stream_);
    // Unlike Check, this accepts success codes other than S_OK.
    if (FAILED(hr))
        StreamError(location, hr);
}

CComVariant CStreamWrapper::ReadVariant()
{
    const _bstr_t location = FRAMEWORK_LOCATION(L"CStreamWrapper::ReadVariant");
    if (!stream_)
        StreamError(location, E_INVALIDARG);
    CComVariant value;
    const HRESULT hr = value.ReadFromStream(stream_);
    if (FAILED(hr))
        StreamError(location, hr);
    return value;
}

ULONGLONG CStreamWrapper::Position(const _bstr_t& location)
{
    ULONGLONG position = 0;
    // Moving by 0 from the current place reports the position without changing it.
    SeekTo(0, STREAM_SEEK_CUR, location, &position);
    return position;
}

// Callers must have tested stream_, because it is used here without a check. newPosition may be
// null when the reached position is of no interest.
void CStreamWrapper::SeekTo(ULONGLONG position, DWORD origin, const _bstr_t& location, ULONGLONG* newPosition)
{
    LARGE_INTEGER move{};
    move.QuadPart = static_cast<LONGLONG>(position);
    ULARGE_INTEGER reached{};
    Check(location, stream_->Seek(move, origin, &reached));
    if (newPosition)
        *newPosition = reached.QuadPart;
}

DWORD CStreamWrapper::StoreSeekPointer()
{
    const _bstr_t location = FRAMEWORK_LOCATION(L"CStreamWrapper::StoreSeekPointer");
    RequireStream(location);
    // The field keeps all 64 bits while the caller gets the low 32. At position 0x100000010 the
    // result is 0x10, yet RestoreSeekPointer still returns to the full position.
    storedPosition_ = Position(location);
    return static_cast<DWORD>(storedPosition_);
}

void CStreamWrapper::RestoreSeekPointer()
{
    const _bstr_t location = FRAMEWORK_LOCATION(L"CStreamWrapper::RestoreSeekPointer");
    RequireStream(location);
    // Without an earlier store the field is 0, so this goes to the start.
    SeekTo(storedPosition_, STREAM_SEEK_SET, location);
}

void CStreamWrapper::ResetSeekPointer()
{
    if (!stream_)
        _com_issue_error(E_POINTER);
    SeekTo(0, STREAM_SEEK_SET, FRAMEWORK_LOCATION(L"CStreamWrapper::ResetSeekPointer"));
}

void CStreamWrapper::FindInitialReadPosition()
{
    const _bstr_t location = FRAMEWORK_LOCATION(L"CStreamWrapper::FindInitialReadPosition");
    RequireStream(location);
    const ULONGLONG current = Position(location);
    if (current == 0)
        return;
    GetLogger().Log(LOG_LEVEL_WARNING, L"", location, L"Stream pointer is not 0!", L"");
    ULONGLONG end = 0;
    // Finding the end moves the pointer, so both branches below must seek again. With 100 bytes,
    // position 40 is restored to 40, while position 100 becomes 0.
    SeekTo(0, STREAM_SEEK_END, location, &end);
    if (current == end) {
        GetLogger().Log(LOG_LEVEL_WARNING, L"", location,
                        L"Stream pointer was at the end of the stream. Set pointer to 0!", L"");
        SeekTo(0, STREAM_SEEK_SET, location);
    } else {
        SeekTo(current, STREAM_SEEK_SET, location);
        // A later RestoreSeekPointer now returns to this position instead of one stored earlier.
        storedPosition_ = current;
    }
}

DWORD CStreamWrapper::GetDataSizeInBytes(IStream* stream)
{
    if (!stream)
        _com_issue_error(E_POINTER);
    LARGE_INTEGER move{};
    ULARGE_INTEGER position{};
    // Reports where the pointer stands: 12 after writing 12 bytes from the start, but 0 once the
    // pointer is set back.
    Check(FRAMEWORK_LOCATION(L"CStreamWrapper::GetDataSizeInBytes"), stream->Seek(move, STREAM_SEEK_CUR, &position));
    return static_cast<DWORD>(position.QuadPart);
}

DWORD CStreamWrapper::GetDataSizeInBytes()
{
    return GetDataSizeInBytes(stream_);
}

ULONG CStreamWrapper::CopyStreamBytes(IStream* source, IStream* destination, ULONG count)
{
    if (!source || !destination)
        _com_issue_error(E_POINTER);
    // Holds a reference to both streams until the copy ends.
    CComPtr<IStream> from(source);
    CComPtr<IStream> to(destination);
    // Copied in chunks, so that a large count asks for no more memory than one chunk.
    constexpr ULONG chunkSize = 64 * 1024;
    array_ptr<unsigned char> buffer(static_cast<std::size_t>(count < chunkSize ? count : chunkSize));
    ULONG total = 0;
    while (total < count) {
        // A count of 150000 is copied as 65536, 65536 and 18928 bytes.
        const ULONG want = (count - total) < chunkSize ? count - total : chunkSize;
        ULONG read = 0;
        // Read errors and the end of the source both end the copy without an exception; the caller
        // sees them only as a result below count.
        if (FAILED(from->Read(buffer.get(), want, &read)) || read == 0)
            break;
        ULONG written = 0;
        const HRESULT hr = to->Write(buffer.get(), read, &written);
        // Added before the tests below, so that a partly successful write is still counted.
        total += written;
        // A short read is taken as the end of the source, after its bytes have been written.
        if (FAILED(hr) || written != read || read != want)
            break;
    }
    return total;
}
