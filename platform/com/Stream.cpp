/*
 * Implements IStream over a byte vector with a single position, and lets tests inject failures and
 * short writes into it. Reading, writing, seeking and copying share that position, and a mutex
 * serialises them. The free functions at the end receive a plain IStream and reach the concrete
 * object by querying it for a private interface id, which a foreign stream is expected not to
 * answer. Injected faults are counted from the moment they are installed, so a test can let some
 * calls pass first.
 */
#include "platform/com/Stream.h"

#include "platform/com/ComObject.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

namespace {

// A memory stream answers this private interface id with itself, so the test functions find it.
constexpr IID IID_MemoryStream = platform::make_guid("6F1B3C55-2A61-4C0F-9D7E-3B8A52C4E901");

// The position may lie past the end, after a Seek or a shrinking SetSize. Read then moves nothing,
// and a Write with data fills the gap with zero bytes because the vector is resized first.
class MemoryStream : public platform::ComObject<IStream> {
public:
    HRESULT Read(void* buffer, ULONG count, ULONG* read) override
    {
        std::lock_guard lock(mutex_);
        if (read)
            *read = 0;
        if (!buffer && count)
            return STG_E_INVALIDPOINTER;
        // Checked after the arguments, so a call refused for a null buffer does not use up one of
        // the allowed calls.
        if (const HRESULT fault = Fault(reads_, faults_.readsBeforeFailure, faults_.readResult); fault != S_OK)
            return fault;
        ULONG moved = 0;
        // Also protects the unsigned subtraction below, which would wrap with a position past the
        // end. With 10 bytes, position 8 and count 5, moved becomes 2.
        if (position_ < bytes_.size()) {
            moved = static_cast<ULONG>(std::min<ULONGLONG>(count, bytes_.size() - position_));
            std::memcpy(buffer, bytes_.data() + position_, moved);
            position_ += moved;
        }
        if (read)
            *read = moved;
        return S_OK;
    }

    HRESULT Write(const void* buffer, ULONG count, ULONG* written) override
    {
        std::lock_guard lock(mutex_);
        if (written)
            *written = 0;
        if (!buffer && count)
            return STG_E_INVALIDPOINTER;
        if (const HRESULT fault = Fault(writes_, faults_.writesBeforeFailure, faults_.writeResult); fault != S_OK)
            return fault;
        // The sum cannot wrap: Seek keeps the position within the range of LONGLONG and count has
        // only 32 bits.
        ULONGLONG end = position_ + count;
        HRESULT result = S_OK;
        if (end > faults_.sizeLimit) {
            // With limit 10, position 8 and count 5, end drops from 13 to 10 and 2 bytes are
            // moved. The max keeps end from falling below position_, where the difference taken
            // next would wrap.
            end = std::max(faults_.sizeLimit, position_);
            result = faults_.shortWriteResult;
        }
        const ULONG moved = static_cast<ULONG>(end - position_);
        // Growing comes before the copy and before position_ changes, so a failed allocation
        // leaves content and position as they were and *written at 0. Catching std::exception
        // covers both bad_alloc and the length_error of an impossible size.
        try {
            if (end > bytes_.size())
                bytes_.resize(end);
        } catch (const std::exception&) {
            return STG_E_MEDIUMFULL;
        }
        // buffer may be null when count is 0, so memcpy is skipped when there is nothing to move.
        if (moved)
            std::memcpy(bytes_.data() + position_, buffer, moved);
        position_ = end;
        if (written)
            *written = moved;
        return result;
    }

    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override
    {
        std::lock_guard lock(mutex_);
        if (const HRESULT fault = Fault(seeks_, faults_.seeksBeforeFailure, faults_.seekResult); fault != S_OK)
            return fault;
        // The move is applied to base only after the range check, so a refused seek leaves the
        // position unchanged.
        LONGLONG base = 0;
        switch (origin) {
        case STREAM_SEEK_SET:
            base = 0;
            break;
        case STREAM_SEEK_CUR:
            base = static_cast<LONGLONG>(position_);
            break;
        case STREAM_SEEK_END:
            base = static_cast<LONGLONG>(bytes_.size());
            break;
        default:
            return STG_E_INVALIDFUNCTION;
        }
        // base is never negative, so neither bound can overflow.
        if (move.QuadPart < 0 ? move.QuadPart < -base : move.QuadPart > std::numeric_limits<LONGLONG>::max() - base)
            return STG_E_INVALIDFUNCTION;
        // A position past the end is accepted and does not change the size.
        position_ = static_cast<ULONGLONG>(base + move.QuadPart);
        if (newPosition)
            newPosition->QuadPart = position_;
        return S_OK;
    }

    // Leaves the position alone, even when the stream shrinks below it. Bytes gained by growing
    // are zero.
    HRESULT SetSize(ULARGE_INTEGER newSize) override
    {
        std::lock_guard lock(mutex_);
        if (newSize.QuadPart > faults_.sizeLimit)
            return STG_E_MEDIUMFULL;
        try {
            bytes_.resize(newSize.QuadPart);
        } catch (const std::exception&) {
            return STG_E_MEDIUMFULL;
        }
        return S_OK;
    }

    HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override
    {
        if (read)
            read->QuadPart = 0;
        if (written)
            written->QuadPart = 0;
        if (!target)
            return STG_E_INVALIDPOINTER;
        // The bytes are copied out under the lock and written after it is released. The target may
        // be this very stream, whose Write takes the same non-recursive mutex and would otherwise
        // deadlock.
        std::vector<BYTE> chunk;
        {
            std::lock_guard lock(mutex_);
            const ULONGLONG available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
            // The last bound keeps the chunk within the 32-bit count that Write accepts, so a
            // larger request is served only in part. With 10 bytes, position 2 and count 100, take
            // is 8.
            const ULONGLONG take = std::min<ULONGLONG>({count.QuadPart, available, 0xFFFFFFFFull});
            chunk.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(position_),
                         bytes_.begin() + static_cast<std::ptrdiff_t>(position_ + take));
            position_ += take;
        }
        ULONG moved = 0;
        const HRESULT hr = target->Write(chunk.data(), static_cast<ULONG>(chunk.size()), &moved);
        // Reports what was taken from this stream, which can be more than the target wrote. The
        // position has advanced by the amount taken.
        if (read)
            read->QuadPart = chunk.size();
        if (written)
            written->QuadPart = moved;
        return hr;
    }

    // Write changes the bytes at once, so there is nothing pending to commit.
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

    HRESULT Stat(STATSTG* stat, DWORD) override
    {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        std::lock_guard lock(mutex_);
        // Zeroing leaves pwcsName null whatever the flags ask for, so the caller gets no name to
        // free.
        std::memset(stat, 0, sizeof(*stat));
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = bytes_.size();
        return S_OK;
    }

    HRESULT Clone(IStream** out) override
    {
        if (!out)
            return STG_E_INVALIDPOINTER;
        *out = nullptr;
        return E_NOTIMPL;
    }

    void SetFaults(const platform::MemoryStreamFaults& faults)
    {
        std::lock_guard lock(mutex_);
        faults_ = faults;
        // Restarting the counters makes the allowances count from this call, not from the stream's
        // creation.
        reads_ = writes_ = seeks_ = 0;
    }
    std::string Bytes()
    {
        std::lock_guard lock(mutex_);
        return std::string(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
    }
    // Takes no lock, because its caller fills a stream that nobody else holds yet. It does not
    // move the position.
    HRESULT Assign(const void* bytes, std::size_t count)
    {
        try {
            bytes_.assign(static_cast<const BYTE*>(bytes), static_cast<const BYTE*>(bytes) + count);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

protected:
    void* FindBaseInterface(REFIID iid) override
    {
        if (IsEqualIID(iid, IID_ISequentialStream))
            return static_cast<ISequentialStream*>(this);
        if (IsEqualIID(iid, IID_MemoryStream))
            return this;
        return nullptr;
    }

private:
    // Decides whether a call fails by injection, and counts it if not. With allowed at 2, the
    // first two calls pass and the third and later ones return result. The caller must hold the
    // mutex, since calls refers to one of the shared counters.
    static HRESULT Fault(ULONG& calls, ULONG allowed, HRESULT result)
    {
        if (result == S_OK)
            return S_OK;
        if (calls < allowed) {
            ++calls;
            return S_OK;
        }
        return result;
    }

    std::mutex mutex_;
    std::vector<BYTE> bytes_;
    ULONGLONG position_ = 0;
    platform::MemoryStreamFaults faults_;
    ULONG reads_ = 0;
    ULONG writes_ = 0;
    ULONG seeks_ = 0;
};

MemoryStream* AsMemoryStream(IStream* stream)
{
    if (!stream)
        return nullptr;
    void* found = nullptr;
    if (FAILED(stream->QueryInterface(IID_MemoryStream, &found)) || !found)
        return nullptr;
    auto* memory = static_cast<MemoryStream*>(found);
    // Drops the reference that QueryInterface added. The returned pointer is therefore borrowed
    // and valid only while the caller keeps its own reference to the stream.
    memory->Release();
    return memory;
}

} // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL, IStream** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    if (hGlobal)
        return E_INVALIDARG;
    return platform::CreateComObject<MemoryStream>(out);
}

namespace platform {

HRESULT SetMemoryStreamFaults(IStream* stream, const MemoryStreamFaults& faults)
{
    MemoryStream* memory = AsMemoryStream(stream);
    if (!memory)
        return E_INVALIDARG;
    memory->SetFaults(faults);
    return S_OK;
}

HRESULT CreateMemoryStreamOnBytes(const void* bytes, std::size_t count, IStream** out)
{
    if (!out || (!bytes && count))
        return E_INVALIDARG;
    *out = nullptr;
    CComPtr<IStream> stream;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    if (FAILED(hr))
        return hr;
    if (count) {
        // The cast cannot give null here, as the stream was just created by the function above. On
        // failure the smart pointer releases it and *out stays null.
        hr = AsMemoryStream(stream)->Assign(bytes, count);
        if (FAILED(hr))
            return hr;
    }
    *out = stream.Detach();
    return S_OK;
}

std::string GetMemoryStreamBytes(IStream* stream)
{
    MemoryStream* memory = AsMemoryStream(stream);
    return memory ? memory->Bytes() : std::string();
}

} // namespace platform
