// The identity check of this transmitter: the HART identity check of command 0, then the serial
// number, which the user must accept when it differs from the one the online data set holds.
#pragma once

#include "DeviceModel/services/HARTIdentificationService.h"
#include "dtmframework/base/DeviceParameterIds.h"

class CHARTCommunicationService;
class IContainerServices;
class IDeviceModel;
class IVirtualMemory;

class CZelkIdentificationService : public CHARTIdentificationService {
public:
    static constexpr LONG kSerialNumber = device_parameters::kSerialNumber;

    // Every collaborator is borrowed; the dialogs go through the container services.
    CZelkIdentificationService(CHartAccessSynchron* hartAccess, IDeviceModel* deviceModel, IContainerServices* dtmBase);
    ~CZelkIdentificationService() override;

    // False when the HART check fails (the serial number is then not read) or when the user refuses
    // a device with another serial number. A failure to read the serial number or to ask the user
    // leaves as an exception.
    bool IsExpectedDeviceTypeConnected() override;

private:
    CHARTCommunicationService* m_pCommunicationService;
    IContainerServices* m_pDTMBase;
    IVirtualMemory* m_pOnlineDataSet;
    IVirtualMemory* m_pOfflineDataSet;
    [[maybe_unused]] IDeviceModel* m_pDeviceModel;
};
