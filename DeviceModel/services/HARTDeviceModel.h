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
class CHartAccessSynchron;
class IChannelAdministration;
class IMenuBuilder;

class CHARTDeviceModel : public CDeviceModelBase {
public:
    CHARTDeviceModel();
    ~CHARTDeviceModel() override;

    // The start-up from the DTM base: builds the HART bundle from the DTM base (its UI manager, the
    // library's folder, its device type, the base as container services, status and progress, its
    // persistence manager) and the HART access object, takes the base's channel administration for
    // the process channels, and runs the root's start-up with the base's device type. The fourth
    // value is not used. Whatever the start-up throws goes to the caller.
    void InitializeFromBaseLibrary(CDTMBase* dtmBase, CHartAccessSynchron* hartAccess, LONG uiServiceKind,
                                   CDeviceType* unused, _bstr_t offlineControlProgId, _bstr_t onlineControlProgId);

    // The same start-up with a bundle built by the caller and the channel administration given apart.
    void InitializeFromBundle(CDTMBase* dtmBase, std::unique_ptr<CBaseLibraryInterfaces> interfaces,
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
