// The DTM base's bridge to its device type and status, as the persistence manager uses it.
#pragma once

#include "platform/com/Bstr.h"

class CDeviceType;

class IInternalPersistenceAdapter {
public:
    virtual ~IInternalPersistenceAdapter() = default;
    // The adapter's own changed flag or a change of the DTM's device type.
    virtual bool IsDirty() = 0;
    virtual void SetDirty() = 0;
    // Clears the own flag and the device type's.
    virtual void ResetDirty() = 0;
    // The device type's WriteToXML text.
    virtual _bstr_t GetDeviceTypeXml() = 0;
    virtual LONG GetDataSetState() = 0;
    virtual bool IsModifiedInDevice() = 0;
    virtual void SetModifiedInDevice(bool modified) = 0;
    virtual void SetDataSetState(LONG state) = 0;
    // The DTM's device type takes over the element and document of the given one.
    virtual void TakeDeviceType(CDeviceType* deviceType) = 0;
    // True while the DTM's device type holds no element.
    virtual bool IsDeviceTypeEmpty() = 0;
};
