// The HART device model: the device-model root with the HART communication service, the HART
// identification service, the HART command-list upload and download, the method layer on a HART
// method environment and the HART export service, and the run of the device's generated tables in
// their fixed order. The device-specific model names its generated tables through the New...Initializer
// operations; a plain HART device model fills its data sets with the standard HART parameters only.
#pragma once

#include "DeviceModel/services/DeviceModelBase.h"
#include "DeviceModel/services/InitializerBase.h"

#include <memory>

class CCommandAssembler;
class CCommandSelector;
class IChannelAdministration;
class IMenuBuilder;

class CHARTDeviceModel : public CDeviceModelBase {
public:
    CHARTDeviceModel();
    ~CHARTDeviceModel() override;

    // Keeps the bundle, which the DTM core builds from its DTM base (the base's UI manager, module
    // folder, device type, container services, function manager, status, persistence manager and
    // its HART access object), and the DTM base's channel administration, through which the export
    // service publishes process channels, and runs the root's start-up with the bundle's device
    // type. Whatever the start-up throws goes to the caller.
    void InitializeFromBaseLibrary(CDTMBase* dtmBase, std::unique_ptr<CBaseLibraryInterfaces> interfaces,
                                   IChannelAdministration* channelAdministration, LONG uiServiceKind,
                                   _bstr_t offlineControlProgId, _bstr_t onlineControlProgId);

protected:
    void NewCommunicationService() override;
    void NewMethodLayer() override;
    void NewIdentificationService() override;
    void NewExportService(CDTMBase* dtmBase) override;
    // The HART upload and download; no synchronise service.
    void NewSynchroniseService(CUpDownLoadEnvironment environment) override;
    // Both parameter tables, the command table, the upload list, the menus (with a menu builder as UI
    // service) and the device-model services, in this order. The first failure ends the run and
    // leaves as CBaseException.
    void Callback_RunInitializers(CDeviceType* deviceType) override;

    // The device's generated tables. A null answer leaves that step out.
    // A data set's parameters, standard HART parameters first; here: the standard ones only.
    virtual std::unique_ptr<IInitializer>
    NewParameterInitializer(CVirtualMemory* dataSet, ICommonServices* commonServices, IOperations* operations);
    virtual std::unique_ptr<IInitializer> NewCommandInitializer(CCommandAssembler* commandContainer,
                                                                CCommandSelector* commandSelector);
    virtual std::unique_ptr<IInitializer> NewCommunicationServiceInitializer(IUploadService* uploadService,
                                                                             IDownloadService* downloadService);
    virtual std::unique_ptr<IInitializer> NewMenuInitializer(IMenuBuilder* menuBuilder);
    virtual std::unique_ptr<IInitializer> NewMethodInitializer(CMethodEnvironment* environment);
    virtual std::unique_ptr<IInitializer> NewDeviceModelServicesInitializer();

    void LogInfo(const wchar_t* message);

    IChannelAdministration* m_pChannelAdministration = nullptr;
};
