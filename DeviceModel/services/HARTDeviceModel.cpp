/*
 * Assembles a HART device model from the base library's interfaces and fills it from the
 * initializers of the device. Both start-up methods end in InitializeFromBundle, which stores the
 * bundle and then runs the base class start-up. The service factories share that bundle and the
 * parameter table. The method layer and the export service look up the communication service, and
 * the method layer also takes the identification service, so those two have to be created earlier.
 * Callback_RunInitializers then fills the data sets, commands, transfer lists and menus through
 * the New...Initializer methods, whose defaults return null.
 */
#include "DeviceModel/services/HARTDeviceModel.h"

#include "DeviceModel/commands/HARTCommunicationService.h"
#include "DeviceModel/methods/HARTMethodEnvironment.h"
#include "DeviceModel/parameters/Operations.h"
#include "DeviceModel/services/HARTDownloadService.h"
#include "DeviceModel/services/HARTExportService.h"
#include "DeviceModel/services/HARTIdentificationService.h"
#include "DeviceModel/services/HartUploadService.h"
#include "DeviceModel/services/InitializerBase.h"
#include "DeviceModel/services/StandardHartParameterInitializer.h"
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "dtmframework/HART/HartBaseLibraryInterfaces.h"
#include "dtmframework/base/DTMBase.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/FrameworkUtilities.h"

namespace {

// A data set's parameters: the standard HART parameters, then the device's generated table.
class CHARTParameterInitializer : public CParameterInitializerBase {
public:
    // Takes ownership of the generated table's initializer, which may be null. The data set and
    // the services are only borrowed.
    CHARTParameterInitializer(CVirtualMemory* dataSet, ICommonServices* commonServices, IOperations* operations,
                              std::unique_ptr<IInitializer> generated)
        : CParameterInitializerBase(dataSet, commonServices, operations), m_generated(std::move(generated))
    {
    }

    // A failure of the standard parameters leaves to the caller and the table does not run.
    void Initialize() override
    {
        // The temporary works on the same data set as the generated table and is gone before that
        // table runs.
        CStandardHartParameterInitializer(m_pDataSet, m_pCommonServices, m_pOperations).Initialize();
        if (m_generated) {
            m_generated->Initialize();
        }
    }

private:
    std::unique_ptr<IInitializer> m_generated;
};

// Accepting null here is what lets a New...Initializer method leave its step out by returning
// nothing.
void Run(const std::unique_ptr<IInitializer>& initializer)
{
    if (initializer) {
        initializer->Initialize();
    }
}

} // namespace

CHARTDeviceModel::CHARTDeviceModel() = default;

CHARTDeviceModel::~CHARTDeviceModel() = default;

void CHARTDeviceModel::LogInfo(const wchar_t* message)
{
    GetCommonServices()->GetLogger()->LogInfo(_bstr_t(message), _bstr_t(L""));
}

void CHARTDeviceModel::InitializeFromBaseLibrary(CDTMBase* dtmBase, CHartAccessSynchron* hartAccess, LONG uiServiceKind,
                                                 CDeviceType*, _bstr_t offlineControlProgId,
                                                 _bstr_t onlineControlProgId)
{
    if (dtmBase == nullptr) {
        throw CBaseException(FRAMEWORK_LOCATION(L"CHARTDeviceModel::InitializeFromBaseLibrary"), 512,
                             _bstr_t(L"pDTMBase is NULL"));
    }
    // The HART access object travels only in this HART-specific bundle; NewIdentificationService
    // gets it back by casting the bundle to this type.
    auto interfaces = std::make_unique<CHartBaseLibraryInterfaces>(
        dtmBase, dtmBase->GetUIManager(), GetModuleFolderPath(GetFrameworkModule()), dtmBase->GetDeviceType(), dtmBase,
        dtmBase->GetFunctionManager(), dtmBase, dtmBase->GetPersistenceManager(), hartAccess);
    InitializeFromBundle(dtmBase, std::move(interfaces), dtmBase, uiServiceKind, offlineControlProgId,
                         onlineControlProgId);
}

void CHARTDeviceModel::InitializeFromBundle(CDTMBase* dtmBase, std::unique_ptr<CBaseLibraryInterfaces> interfaces,
                                            IChannelAdministration* channelAdministration, LONG uiServiceKind,
                                            _bstr_t offlineControlProgId, _bstr_t onlineControlProgId)
{
    // The bundle has to be stored before the base class start-up, because the service factories
    // read it from this member.
    m_pBaseLibraryInterfaces = std::move(interfaces);
    m_pChannelAdministration = channelAdministration;
    // Without a bundle the start-up goes on with a null device type.
    CDeviceType* deviceType = m_pBaseLibraryInterfaces ? m_pBaseLibraryInterfaces->m_pDeviceType : nullptr;
    CDeviceModelBase::Initialize(dtmBase, uiServiceKind, deviceType, offlineControlProgId, onlineControlProgId);
}

void CHARTDeviceModel::NewCommunicationService()
{
    // Borrowed pointer: the model keeps ownership of the bundle and the service only receives its
    // address.
    CBaseLibraryInterfaces* bundle = m_pBaseLibraryInterfaces.get();
    auto service = std::make_unique<CHARTCommunicationService>(
        bundle->m_pContainerServices, bundle->m_pDTMBase, &m_parameters, GetCommonServices(), bundle->m_pUIManager);
    service->SetBaseLibraryInterfaces(bundle);
    m_pCommunicationService = std::move(service);
    LogInfo(L"Communication is up and running!");
}

void CHARTDeviceModel::NewIdentificationService()
{
    // A caller of InitializeFromBundle may pass a bundle of another kind. The cast then gives null
    // and no identification service is created.
    auto* bundle = dynamic_cast<CHartBaseLibraryInterfaces*>(m_pBaseLibraryInterfaces.get());
    if (bundle == nullptr) {
        return;
    }
    m_pIdentificationService = std::make_unique<CHARTIdentificationService>(bundle->m_pHartAccess);
    LogInfo(L"Identification Service is up and running!");
}

void CHARTDeviceModel::NewSynchroniseService(CUpDownLoadEnvironment environment)
{
    // Both transfer services get the same environment. Callback_RunInitializers later passes the
    // two of them to NewCommunicationServiceInitializer.
    m_pUploadService = std::make_unique<CHartUploadService>(environment);
    m_pDownloadService = std::make_unique<CHARTDownloadService>(environment);
}

void CHARTDeviceModel::NewMethodLayer()
{
    // Null when the communication service is missing or is not the HART one. The method
    // environment is still built with that null, and only the SetOperations call is skipped.
    auto* communication = dynamic_cast<CHARTCommunicationService*>(m_pCommunicationService.get());
    auto environment =
        std::make_unique<CHARTMethodEnvironment>(m_pBaseLibraryInterfaces.get(), &m_parameters, communication,
                                                 GetCommonServices(), m_pIdentificationService.get());
    // The raw pointer is taken before the move empties the local owner. It stays valid because the
    // move transfers ownership and leaves the object where it is.
    CMethodEnvironment* methods = environment.get();
    m_pMethodEnvironment = std::move(environment);
    m_pOperations = std::make_unique<COperations>(methods);
    // The method table runs here and not in Callback_RunInitializers, once the environment and the
    // operations exist.
    Run(NewMethodInitializer(methods));
    if (communication != nullptr) {
        // The communication service is constructed without operations, since they are created only
        // in this method, so they are handed over afterwards.
        communication->SetOperations(m_pOperations.get());
    }
    LogInfo(L"Method Layer is up and ready!");
}

void CHARTDeviceModel::NewExportService(CDTMBase*)
{
    // The command-based interface is enough here; the HART class itself is not required. Without
    // it no export service is created.
    auto* communication = dynamic_cast<ICommandBasedCommunication*>(m_pCommunicationService.get());
    if (communication == nullptr) {
        return;
    }
    m_pExportService = std::make_unique<CHARTExportService>(GetCommonServices(), &m_parameters,
                                                            m_pChannelAdministration, communication);
}

void CHARTDeviceModel::Callback_RunInitializers(CDeviceType*)
{
    // The exception is captured and rethrown after the catch, so that m_pServicesInitializer is
    // reset on the failure path too.
    CBaseException error;
    try {
        auto* communication = dynamic_cast<ICommandBasedCommunication*>(m_pCommunicationService.get());
        CHARTParameterInitializer online(
            m_pOnlineDataSet.get(), GetCommonServices(), GetOperations(),
            NewParameterInitializer(m_pOnlineDataSet.get(), GetCommonServices(), GetOperations()));
        // The offline data set's initializers receive null for the common services, unlike the
        // online ones, so an override of NewParameterInitializer has to accept null there.
        CHARTParameterInitializer offline(m_pOfflineDataSet.get(), nullptr, GetOperations(),
                                          NewParameterInitializer(m_pOfflineDataSet.get(), nullptr, GetOperations()));
        // The parameter, upload and command initializers are all created before the first one
        // runs, so an exception while creating them leaves the data sets unfilled. The menu and
        // services initializers are created only when their turn comes.
        std::unique_ptr<IInitializer> uploadList =
            NewCommunicationServiceInitializer(m_pUploadService.get(), m_pDownloadService.get());
        // The command table is written into the assembler and selector of the communication
        // service, so without a command-based service this step is left out.
        std::unique_ptr<IInitializer> commandTable =
            communication != nullptr
                ? NewCommandInitializer(communication->GetCommandAssembler(), communication->GetCommandSelector())
                : nullptr;
        online.Initialize();
        offline.Initialize();
        Run(commandTable);
        Run(uploadList);
        // A UI service that is not a menu builder gets no menus; this is not an error.
        if (auto* menuBuilder = dynamic_cast<CMenuBuilder*>(m_pUIService.get())) {
            Run(NewMenuInitializer(static_cast<IMenuBuilder*>(menuBuilder)));
        }
        std::unique_ptr<IInitializer> services = NewDeviceModelServicesInitializer();
        // Borrowed pointer, set only while the initializer runs. It is cleared before the local
        // owner goes away, and after the catch if the run throws.
        m_pServicesInitializer = services.get();
        Run(services);
        m_pServicesInitializer = nullptr;
    }
    FRAMEWORK_CATCH_CAPTURE(L"CHARTDeviceModel::Callback_RunInitializers", error)
    m_pServicesInitializer = nullptr;
    if (error.IsSet()) {
        error.Rethrow(FRAMEWORK_LOCATION(L"CHARTDeviceModel::Callback_RunInitializers"));
    }
}

std::unique_ptr<IInitializer> CHARTDeviceModel::NewParameterInitializer(CVirtualMemory*, ICommonServices*, IOperations*)
{
    // With null, CHARTParameterInitializer adds the standard HART parameters only.
    return nullptr;
}

std::unique_ptr<IInitializer> CHARTDeviceModel::NewCommandInitializer(CCommandAssembler*, CCommandSelector*)
{
    return nullptr;
}

std::unique_ptr<IInitializer> CHARTDeviceModel::NewCommunicationServiceInitializer(IUploadService*, IDownloadService*)
{
    return nullptr;
}

std::unique_ptr<IInitializer> CHARTDeviceModel::NewMenuInitializer(IMenuBuilder*)
{
    return nullptr;
}

std::unique_ptr<IInitializer> CHARTDeviceModel::NewMethodInitializer(CMethodEnvironment*)
{
    // Called from NewMethodLayer, thus before the operations reach the communication service.
    return nullptr;
}

std::unique_ptr<IInitializer> CHARTDeviceModel::NewDeviceModelServicesInitializer()
{
    return nullptr;
}
