// Typed access to a COM stream: 32-bit numbers, stream strings, VARIANT values and the read
// position. Stream failures are CBaseException 522 with the HRESULT as message; a wrapper
// without a stream raises 528 (see each operation for the exceptions to that rule).
#pragma once

#include "platform/com/Stream.h"
#include "platform/com/Variant.h"

class CStreamWrapper {
public:
    explicit CStreamWrapper(IStream* stream);
    CStreamWrapper(const CStreamWrapper&) = delete;
    CStreamWrapper& operator=(const CStreamWrapper&) = delete;
    virtual ~CStreamWrapper();

    // A new memory stream; CBaseException 534 "IStream" when it cannot be made.
    static CComPtr<IStream> CreateMemoryStream();

    void WriteDWORD(DWORD value);
    // A stream that ends before four bytes is a stream error.
    DWORD ReadDWORD();
    void WriteString(const _bstr_t& text);
    _bstr_t ReadString();
    // The VARIANT stream form, written with one write: on failure the stream is left as it was.
    // Object values are refused. A missing stream is 522 with E_INVALIDARG.
    void WriteVariant(const VARIANT& value);
    // Object values are refused with the stream error. A missing stream is 522 with E_INVALIDARG.
    CComVariant ReadVariant();

    // Stores the current position and returns its low 32 bits.
    DWORD StoreSeekPointer();
    void RestoreSeekPointer();
    // Seeks to the start; a missing stream raises _com_error E_POINTER.
    void ResetSeekPointer();
    // Repairs a read position that a frame left behind (at the end: back to 0).
    void FindInitialReadPosition();

    // The current position, low 32 bits; a missing stream raises _com_error E_POINTER.
    static DWORD GetDataSizeInBytes(IStream* stream);
    DWORD GetDataSizeInBytes();
    // Copies up to count bytes; returns the number written. Null streams raise _com_error E_POINTER.
    static ULONG CopyStreamBytes(IStream* source, IStream* destination, ULONG count);

    IStream* GetStream() const { return stream_; }

private:
    ULONGLONG Position(const _bstr_t& location);
    void SeekTo(ULONGLONG position, DWORD origin, const _bstr_t& location, ULONGLONG* newPosition = nullptr);
    void RequireStream(const _bstr_t& location) const;

    CComPtr<IStream> stream_;
    ULONGLONG storedPosition_ = 0;
};
