// The DTM base's bridge to its device type and status, as the persistence manager uses it.
#pragma once

#include "platform/com/Bstr.h"

#include <atomic>

class CDeviceType;
class IDTMStatus;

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

// The DTM base implementation's adapter: its own changed flag, the DTM's device type and status.
class CInternalPersistenceAdapter : public IInternalPersistenceAdapter {
public:
    CInternalPersistenceAdapter() = default;
    void Initialize(IDTMStatus* status, CDeviceType* deviceType);

    bool IsDirty() override;
    void SetDirty() override;
    void ResetDirty() override;
    _bstr_t GetDeviceTypeXml() override;
    LONG GetDataSetState() override;
    bool IsModifiedInDevice() override;
    void SetModifiedInDevice(bool modified) override;
    void SetDataSetState(LONG state) override;
    void TakeDeviceType(CDeviceType* deviceType) override;
    bool IsDeviceTypeEmpty() override;

private:
    IDTMStatus* m_pStatus = nullptr;
    CDeviceType* m_pDeviceType = nullptr;
    std::atomic<bool> m_bChanged{true};
};
