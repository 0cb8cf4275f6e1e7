// The linked child DTMs of a DTM: one item per child node that the frame reports below a channel,
// with what the child's parameter document says about it.
#pragma once

#include "platform/com/Bstr.h"

class CBusInformation;
class IContainerServices;

// One linked child DTM.
class CLinkedDTM {
public:
    virtual ~CLinkedDTM() = default;
    // Takes over the bus information object, keeps the rest and reads the child; false when the
    // child could not be read.
    virtual bool Initialize(const _bstr_t& systemTag, CBusInformation* busInformation,
                            IContainerServices* containerServices) = 0;
    // Writes the bus information (a BusInformation document) to the child and reads it again.
    virtual void SetBusInformation(const _bstr_t& busInformationXml) = 0;
    // The bus information as a BusInformation document.
    virtual _bstr_t GetBusInformation() = 0;
    virtual _bstr_t GetTag() = 0;
    virtual _bstr_t GetDeviceTypeName() = 0;
};

// The list of linked child DTMs, replaced as a whole by Refresh.
class CLinkedDTMList {
public:
    virtual int GetCount() = 0;
    // The item stays owned by the list; 513 for an index outside the list.
    virtual CLinkedDTM* GetAt(int index) = 0;
    virtual void Clear() = 0;
    // Rebuilds the list from the frame's child nodes; busProtocolId decides the kind of the
    // items' bus information (557 for a protocol without one).
    virtual void Refresh(const _bstr_t& systemTag, const _bstr_t& channelPath, const _bstr_t& busProtocolId) = 0;
    virtual ~CLinkedDTMList() = default;
    virtual void Initialize(IContainerServices* containerServices) = 0;
};
