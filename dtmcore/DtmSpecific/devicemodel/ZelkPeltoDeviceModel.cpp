/*
 * Supplies the transmitter's own services and initializers to the HART device model. The services
 * go into members of the base class, which own them, while the initializers are handed to the
 * caller as unique pointers. Some services borrow others through raw pointers, so the order in
 * which they are made matters. The settings of the device methods are the one piece of state this
 * class adds.
 */
#include "dtmcore/DtmSpecific/devicemodel/ZelkPeltoDeviceModel.h"

#include "DeviceModel/services/SynchroniseService.h"
#include "dtmcore/DtmSpecific/commands/CommandInitializer.h"
#include "dtmcore/DtmSpecific/commands/CommunicationServiceInitializer.h"
#include "dtmcore/DtmSpecific/devicemodel/DeviceModelServicesInitializer.h"
#include "dtmcore/DtmSpecific/devicemodel/ZelkIdentificationService.h"
#include "dtmcore/DtmSpecific/devicemodel/ZelkPeltoDownloadService.h"
#include "dtmcore/DtmSpecific/devicemodel/ZelkPeltoOnlineConsistencyService.h"
#include "dtmcore/DtmSpecific/devicemodel/ZelkPeltoUploadService.h"
#include "dtmcore/DtmSpecific/menus/MenuInitializer.h"
#include "dtmcore/DtmSpecific/methods/MethodInitializer.h"
#include "dtmcore/DtmSpecific/parameters/ParameterInitializerCustom.h"
#include "dtmframework/HART/HartBaseLibraryInterfaces.h"

CZelkPeltoDeviceModel::CZelkPeltoDeviceModel() = default;

CZelkPeltoDeviceModel::~CZelkPeltoDeviceModel() = default;

void CZelkPeltoDeviceModel::NewIdentificationService()
{
    auto* bundle = dynamic_cast<CHartBaseLibraryInterfaces*>(m_pBaseLibraryInterfaces.get());
    // A bundle of another kind, or none at all, makes the cast give null. No identification
    // service is then made, because there would be no HART access to hand to it.
    if (bundle == nullptr) {
        return;
    }
    m_pIdentificationService =
        std::make_unique<CZelkIdentificationService>(bundle->m_pHartAccess, this, bundle->m_pContainerServices);
    LogInfo(L"Identification Service is up and running!");
}

void CZelkPeltoDeviceModel::NewSynchroniseService(CUpDownLoadEnvironment environment)
{
    // Both services must exist before the synchronise service, which receives them as raw
    // pointers; made later, it would be given null or the previous objects.
    m_pUploadService = std::make_unique<CZelkPeltoUploadService>(environment);
    m_pDownloadService = std::make_unique<CZelkPeltoDownloadService>(environment);
    m_pSynchroniseService = std::make_unique<CSynchroniseService>(
        environment.m_pParameters, environment.m_pContainerServices, m_pDownloadService.get(), m_pUploadService.get());
}

void CZelkPeltoDeviceModel::NewOnlineConsistencyService()
{
    // The service casts the communication pointer once, in its constructor, so the communication
    // service must already exist here. With null, its runs would all end with false.
    m_pOnlineConsistencyService = std::make_unique<CZelkPeltoOnlineConsistencyService>(
        m_pCommunicationService.get(), m_pOnlineDataSet.get(), m_pBaseLibraryInterfaces.get());
}

std::unique_ptr<IInitializer> CZelkPeltoDeviceModel::NewParameterInitializer(CVirtualMemory* dataSet,
                                                                             ICommonServices* commonServices,
                                                                             IOperations* operations)
{
    return std::make_unique<CParameterInitializerCustom>(dataSet, commonServices, operations);
}

std::unique_ptr<IInitializer> CZelkPeltoDeviceModel::NewCommandInitializer(CCommandAssembler* commandContainer,
                                                                           CCommandSelector* commandSelector)
{
    return std::make_unique<CCommandInitializerCustom>(commandContainer, commandSelector);
}

std::unique_ptr<IInitializer>
CZelkPeltoDeviceModel::NewCommunicationServiceInitializer(IUploadService* uploadService,
                                                          IDownloadService* downloadService)
{
    return std::make_unique<CCommunicationServiceInitializer>(uploadService, downloadService);
}

std::unique_ptr<IInitializer> CZelkPeltoDeviceModel::NewDeviceModelServicesInitializer()
{
    // The initializer sets the expected identity on the identification service it gets from this
    // model, so that service must be made before Initialize runs.
    return std::make_unique<CDeviceModelServicesInitializer>(this);
}

std::unique_ptr<IInitializer> CZelkPeltoDeviceModel::NewMenuInitializer(IMenuBuilder* menuBuilder)
{
    return std::make_unique<CMenuInitializer>(menuBuilder);
}

std::unique_ptr<IInitializer> CZelkPeltoDeviceModel::NewMethodInitializer(CMethodEnvironment* environment)
{
    // The address of the member is passed, not a copy, so the model must outlive whatever keeps
    // it.
    return std::make_unique<CMethodInitializer>(environment, &m_methodSettings);
}
