/*
 * Writes the marker, version and count in front of a data set and reads them back in the same
 * order, treating a stream that opens with anything else as one without a header.
 */
#include "dtmframework/documents/StorageHeader.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/StreamWrapper.h"

CStorageHeader::CStorageHeader() : m_marker(Marker()), m_formatVersion(CurrentFormatVersion), m_componentCount(0) {}

CStorageHeader::~CStorageHeader() = default;

const wchar_t* CStorageHeader::Marker()
{
    return L"786733B6-1A38-4008-8279-35199C31106C";
}

void CStorageHeader::WriteToStream(IStream* stream)
{
    // An earlier read may have left 0 or another stream's version here.
    m_formatVersion = CurrentFormatVersion;
    CStreamWrapper wrapper(stream);
    wrapper.WriteString(m_marker);
    wrapper.WriteDWORD(m_formatVersion);
    wrapper.WriteDWORD(m_componentCount);
}

void CStorageHeader::ReadFromStream(IStream* stream)
{
    CStreamWrapper wrapper(stream);
    wrapper.StoreSeekPointer();
    bool hasMarker = false;
    try {
        hasMarker = wrapper.ReadString().wstr() == m_marker.wstr();
    } catch (const CBaseException&) {
        // A first string that does not read is no header; the body read reports the damage.
        hasMarker = false;
    }
    if (hasMarker) {
        // Both numbers go into locals first, so a stream that ends after the version leaves the
        // members unchanged.
        const DWORD version = wrapper.ReadDWORD();
        const DWORD count = wrapper.ReadDWORD();
        m_formatVersion = version;
        m_componentCount = count;
        return;
    }
    m_formatVersion = 0;
    // The attempt to read the marker has moved the position, and the body starts at those same
    // bytes.
    wrapper.RestoreSeekPointer();
}
