// The header of the DTM's data-set stream: marker, format version and component count.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Stream.h"

class CStorageHeader {
public:
    // The format version that this release writes; a newer one is read as this one.
    static constexpr DWORD CurrentFormatVersion = 4;

    CStorageHeader();
    virtual ~CStorageHeader();

    // The marker text that opens every stream with a header.
    static const wchar_t* Marker();

    void SetComponentCount(DWORD count) { m_componentCount = count; }
    // Sets the format version to the current one, then writes marker, version and count at the
    // stream's position. Stream failures are the stream wrapper's errors.
    void WriteToStream(IStream* stream);
    // Reads the header. A first string that is not the marker (or does not read) means a stream
    // without header: format version 0, the count unchanged and the position back where it was.
    void ReadFromStream(IStream* stream);

    DWORD GetFormatVersion() const { return m_formatVersion; }
    DWORD GetComponentCount() const { return m_componentCount; }

private:
    _bstr_t m_marker;
    DWORD m_formatVersion;
    DWORD m_componentCount;
};
