// ISequentialStream, IStream and the memory stream of CreateStreamOnHGlobal.
#pragma once

#include "platform/com/Unknown.h"

#include <string>

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

using HGLOBAL = void*;

enum STREAM_SEEK : DWORD { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };

constexpr DWORD STATFLAG_DEFAULT = 0;
constexpr DWORD STATFLAG_NONAME = 1;
constexpr DWORD STGTY_STREAM = 2;
constexpr DWORD STGC_DEFAULT = 0;

struct STATSTG {
    LPOLESTR pwcsName;
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
};

struct ISequentialStream : IUnknown {
    PLATFORM_INTERFACE_ID("0C733A30-2A1C-11CE-ADE5-00AA0044773D")
    virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
    virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;
};

struct IStream : ISequentialStream {
    PLATFORM_INTERFACE_ID("0000000C-0000-0000-C000-000000000046")
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER newSize) = 0;
    virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
    virtual HRESULT Clone(IStream** out) = 0;
};

using LPSTREAM = IStream*;
inline constexpr IID IID_ISequentialStream = ISequentialStream::iid_;
inline constexpr IID IID_IStream = IStream::iid_;

// A growable memory stream positioned at 0. Only the form without initial memory exists here:
// hGlobal must be null (E_INVALIDARG otherwise); the memory is always freed with the stream.
// Reading at the end returns S_OK with fewer bytes; seeking before 0 is STG_E_INVALIDFUNCTION.
HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL deleteOnRelease, IStream** out);

namespace platform {

// Faults that a test injects into a memory stream of CreateStreamOnHGlobal.
struct MemoryStreamFaults {
    // After this many successful calls of the kind, every further call returns the result
    // (S_OK: no fault) and moves nothing.
    ULONG readsBeforeFailure = 0;
    HRESULT readResult = S_OK;
    ULONG writesBeforeFailure = 0;
    HRESULT writeResult = S_OK;
    ULONG seeksBeforeFailure = 0;
    HRESULT seekResult = S_OK;
    // The stream does not grow past this size: a write is cut short there and returns
    // shortWriteResult (S_OK: a silent short write).
    ULONGLONG sizeLimit = ~0ULL;
    HRESULT shortWriteResult = S_OK;
};

// Installs the faults (counting from now); E_INVALIDARG when the stream is not a memory stream.
HRESULT SetMemoryStreamFaults(IStream* stream, const MemoryStreamFaults& faults);
// A memory stream holding a copy of the bytes, positioned at 0.
HRESULT CreateMemoryStreamOnBytes(const void* bytes, std::size_t count, IStream** out);
// All bytes of a memory stream, whatever its position; empty when it is not a memory stream.
std::string GetMemoryStreamBytes(IStream* stream);

} // namespace platform
