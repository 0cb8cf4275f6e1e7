// The device model of this transmitter: the HART device model with the transmitter's identity
// check, its upload, download and online-consistency services, and its generated tables.
#pragma once

#include "DeviceModel/services/HARTDeviceModel.h"
#include "dtmcore/DtmSpecific/methods/DeviceMethodSettings.h"

class CZelkPeltoDeviceModel : public CHARTDeviceModel {
public:
    CZelkPeltoDeviceModel();
    ~CZelkPeltoDeviceModel() override;

    // The access and reset codes the device methods use; the core fills them from its settings.
    CDeviceMethodSettings& GetMethodSettings() { return m_methodSettings; }

protected:
    // With the HART bundle: the identity check with the serial-number question; otherwise none.
    void NewIdentificationService() override;
    // The transmitter's upload and download and a synchronise service that holds both.
    void NewSynchroniseService(CUpDownLoadEnvironment environment) override;
    void NewOnlineConsistencyService() override;

    std::unique_ptr<IInitializer> NewParameterInitializer(CVirtualMemory* dataSet, ICommonServices* commonServices,
                                                          IOperations* operations) override;
    std::unique_ptr<IInitializer> NewCommandInitializer(CCommandAssembler* commandContainer,
                                                        CCommandSelector* commandSelector) override;
    std::unique_ptr<IInitializer> NewCommunicationServiceInitializer(IUploadService* uploadService,
                                                                     IDownloadService* downloadService) override;
    std::unique_ptr<IInitializer> NewDeviceModelServicesInitializer() override;
    // The menus of the four controls and the two print layouts.
    std::unique_ptr<IInitializer> NewMenuInitializer(IMenuBuilder* menuBuilder) override;
    std::unique_ptr<IInitializer> NewMethodInitializer(CMethodEnvironment* environment) override;

private:
    CDeviceMethodSettings m_methodSettings;
};
