/*
 * Hands the expected manufacturer, device type and revision to the device model's identification
 * service during start-up, turning any exception into a log entry so that the start-up goes on.
 */
#include "dtmcore/DtmSpecific/devicemodel/DeviceModelServicesInitializer.h"

#include "DeviceModel/services/DeviceModel.h"
#include "DeviceModel/services/HARTIdentificationService.h"
#include "dtmframework/foundation/BaseException.h"

CDeviceModelServicesInitializer::~CDeviceModelServicesInitializer() = default;

void CDeviceModelServicesInitializer::Initialize()
{
    CBaseException error;
    try {
        // Thrown inside the try block so that a missing model takes the same path to the log as
        // any other failure.
        if (m_pDeviceModel == nullptr) {
            throw CBaseException(FRAMEWORK_LOCATION(L"CDeviceModelServicesInitializer::Initialize"), 512,
                                 _bstr_t(L"No device model to set the expected identity in"));
        }
        // The cast also gives null for another kind of service, which is skipped without an error.
        auto* identification = dynamic_cast<CHARTIdentificationService*>(m_pDeviceModel->GetIdentificationService());
        if (identification != nullptr) {
            identification->SetExpectedIdentity(kManufacturerId, kDeviceType, kDeviceRevision);
        }
    } catch (...) {
        error = CaptureCurrentException(FormatLocation(L"CDeviceModelServicesInitializer::Initialize",
                                                       L"DtmSpecific\\DeviceModelServicesInitializer", __LINE__));
    }
    if (error.IsSet()) {
        LogException(error);
    }
}
