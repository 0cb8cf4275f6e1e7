// Tells the device model's identification service which device this driver is for: manufacturer
// 107, device type 233, device revision 2.
#pragma once

#include "DeviceModel/services/InitializerBase.h"

#include "platform/com/Types.h"

class IDeviceModel;

class CDeviceModelServicesInitializer : public IInitializer {
public:
    static constexpr BYTE kManufacturerId = 107;
    static constexpr BYTE kDeviceType = 233;
    static constexpr BYTE kDeviceRevision = 2;

    // The device model is borrowed.
    explicit CDeviceModelServicesInitializer(IDeviceModel* deviceModel) : m_pDeviceModel(deviceModel) {}
    ~CDeviceModelServicesInitializer() override;

    // Sets the expected identity when the identification service is a HART one; a failure is logged
    // and not passed on.
    void Initialize() override;

private:
    IDeviceModel* m_pDeviceModel;
};
