/*
 * Builds a device model step by step, wires its parts together with borrowed pointers and takes it
 * down again in a fixed order. Initialize runs the Create... steps, which either construct an
 * object themselves or call a New... operation that a derived class can supply. Later steps copy
 * raw pointers out of the members that earlier steps filled, so a step moved forward would hand on
 * empty pointers. Each step runs through RunStep, which passes a failure outwards to Initialize.
 */
#include "DeviceModel/services/DeviceModelBase.h"

#include "DeviceModel/commands/Communication.h"
#include "DeviceModel/methods/MethodEnvironment.h"
#include "DeviceModel/parameters/Operations.h"
#include "DeviceModel/parameters/VirtualMemory.h"
#include "DeviceModel/services/DownloadService.h"
#include "DeviceModel/services/ExportService.h"
#include "DeviceModel/services/IdentificationService.h"
#include "DeviceModel/services/InitializerBase.h"
#include "DeviceModel/services/OnlineConsistencyService.h"
#include "DeviceModel/services/PersistenceService.h"
#include "DeviceModel/services/SynchroniseService.h"
#include "DeviceModel/services/UploadService.h"
#include "DeviceModel/uidescription/DocumentationService.h"
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "DeviceModel/uidescription/ObserveService.h"
#include "DeviceModel/uidescription/UIService.h"
#include "dtmframework/HART/HartBaseLibraryInterfaces.h"
#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CommonServices.h"

// The logger has to exist from the start: Initialize logs its failed checks and the destructor
// logs even if Initialize was never called.
CDeviceModelBase::CDeviceModelBase() : m_pCommonServices(std::make_unique<CCommonServices>()) {}

// Resets the members by hand because the implicit order, the reverse of their declaration, would
// destroy the common services and the two buffers before the data sets that were given pointers to
// them. A member that was never created is empty, and resetting it does nothing, so a start-up
// that stopped halfway needs no special case.
CDeviceModelBase::~CDeviceModelBase()
{
    if (m_pCommonServices) {
        LogInfo(L"Shutting down Device Model ...");
    }
    m_pUIService.reset();
    m_pUploadService.reset();
    m_pSynchroniseService.reset();
    m_pDownloadService.reset();
    m_pIdentificationService.reset();
    m_pDocumentationService.reset();
    m_pPersistenceService.reset();
    m_pExportService.reset();
    m_pReservedService.reset();
    m_pOnlineConsistencyService.reset();
    m_pObserveService.reset();
    m_pOfflineDataSet.reset();
    m_pOnlineDataSet.reset();
    m_pCommunicationService.reset();
    m_pOperations.reset();
    m_pBaseLibraryInterfaces.reset();
    m_pMethodEnvironment.reset();
    // The data sets and services log while they are destroyed: the logger goes last.
    m_pCommonServices.reset();
}

void CDeviceModelBase::LogInfo(const wchar_t* message)
{
    m_pCommonServices->GetLogger()->LogInfo(_bstr_t(message), _bstr_t(L""));
}

// The body's exception is stored in error and thrown on only after the reporting. Steps nest: one
// with a null logMessage reports nothing itself and leaves that to the enclosing Initialize step,
// while a failure in CreateOperations is reported there and then once more by Initialize. The
// errorKey is used only together with a logMessage. The template can stay in this source file
// because it is private and used only here.
template <class Body>
void CDeviceModelBase::RunStep(const wchar_t* method, const wchar_t* logMessage, const wchar_t* errorKey, Body&& body)
{
    CBaseException error;
    try {
        body();
    }
    FRAMEWORK_CATCH_CAPTURE(method, error)
    if (!error.IsSet()) {
        return;
    }
    if (logMessage != nullptr) {
        try {
            m_pCommonServices->GetLogger()->Log(0, _bstr_t(logMessage), error.GetErrorText());
            if (m_pBaseLibraryInterfaces && m_pBaseLibraryInterfaces->m_pDTMBase != nullptr) {
                m_pBaseLibraryInterfaces->m_pDTMBase->SignalError(GetLanguageText(errorKey));
            }
        } catch (...) {
            // The report is best effort; the failure goes on to the caller below.
        }
    }
    error.Rethrow(FRAMEWORK_LOCATION(method));
}

void CDeviceModelBase::Initialize(CDTMBase* dtmBase, LONG uiServiceKind, CDeviceType*, _bstr_t offlineControlProgId,
                                  _bstr_t onlineControlProgId)
{
    // Stored before any step runs, since CreateCore registers both as notification targets of the
    // data sets.
    m_offlineControlProgId = offlineControlProgId;
    m_onlineControlProgId = onlineControlProgId;
    // This check and the next one throw outside RunStep, so they are logged but nothing is
    // signalled to the frame.
    if (!m_pBaseLibraryInterfaces) {
        LogInfo(L"Device Model can not be initialized because m_pBaseLibraryInterfaces is NULL!");
        throw CBaseException(FRAMEWORK_LOCATION(L"CDeviceModelBase::Initialize"), 512,
                             _bstr_t(L"m_pBaseLibraryInterfaces is NULL"));
    }
    if (dtmBase == nullptr) {
        LogInfo(L"Device Model can not be initialized because pDTMBase is NULL!");
        throw CBaseException(FRAMEWORK_LOCATION(L"CDeviceModelBase::Initialize"), 512, _bstr_t(L"pDTMBase is NULL"));
    }
    RunStep(L"CDeviceModelBase::Initialize", L"Could not create Device Model", L"ERROR_CREATING_DEVICE_MODEL", [&] {
        LogInfo(L"Initializing Device Model!");
        // The order matters. The data sets come first because the services work on them;
        // communication and identification precede the FDT services, which copy their pointers;
        // the UI service comes after the documentation service and the operations, which are among
        // its collaborators.
        CreateCore(m_pBaseLibraryInterfaces.get());
        CreateCommunicationService();
        CreateIdentificationService();
        CreateFDTServices(m_pBaseLibraryInterfaces.get(), dtmBase);
        CreateOperations();
        CreateExportService(dtmBase);
        CreateUIService(uiServiceKind, dtmBase);
        // The device type of the DTM base, which the bundle was built with.
        Callback_RunInitializers(m_pBaseLibraryInterfaces->m_pDeviceType);
        // The cast gives null if the UI service is no menu builder or if none was created; both
        // data sets are then given null.
        IMenuBuilder* menuBuilder = dynamic_cast<IMenuBuilder*>(m_pUIService.get());
        m_pOfflineDataSet->SetMenuBuilder(menuBuilder);
        m_pOnlineDataSet->SetMenuBuilder(menuBuilder);
        // Runs after the initializers, so that what a derived class sets up in them is in place
        // when the working copy is created.
        if (IParameterBufferAdministration* administration =
                m_parameters.GetDataSet(DATA_SET_OFFLINE)->GetBufferAdministration()) {
            administration->CreateWorkingCopy();
        }
        CreateOnlineConsistencyService();
        // Instances of one device type register the same names and build the same menus: they share
        // one table of the names and one copy of each menu's entries.
        if (auto* lookup = dynamic_cast<CLookupService*>(m_pCommonServices->GetLookup())) {
            lookup->Share();
        }
        if (auto* menus = dynamic_cast<CMenuBuilder*>(m_pUIService.get())) {
            menus->ShareEntries();
        }
        LogInfo(L"Device Model is up and running!");
    });
}

void CDeviceModelBase::CreateCore(CBaseLibraryInterfaces* interfaces)
{
    RunStep(L"CDeviceModelBase::CreateCore", nullptr, nullptr, [&] {
        // The data set gets a pointer to a buffer that is a member of this object, so the buffer
        // has to outlive it.
        m_pOnlineDataSet =
            std::make_unique<CVirtualMemory>(&m_onlineBuffer, m_pCommonServices.get(), L"OnlineParameters", true);
        m_pOnlineDataSet->SetNotificationSink(interfaces->m_pUIManager);
        m_pOnlineDataSet->AddNotificationTarget(m_onlineControlProgId);
        LogInfo(L"Diagnosis Parameters are up and running!");
        m_pOfflineDataSet =
            std::make_unique<CVirtualMemory>(&m_offlineBuffer, m_pCommonServices.get(), L"OfflineParameters", false);
        m_pOfflineDataSet->AddNotificationTarget(m_offlineControlProgId);
        m_pOfflineDataSet->SetNotificationSink(interfaces->m_pUIManager);
        LogInfo(L"Configuration Parameters are up and running!");
        m_parameters.AddDataSet(m_pOnlineDataSet.get(), DATA_SET_ONLINE);
        m_parameters.AddDataSet(m_pOfflineDataSet.get(), DATA_SET_OFFLINE);
        m_parameters.SetActiveDataSet(DATA_SET_ONLINE);
    });
}

void CDeviceModelBase::CreateCommunicationService()
{
    RunStep(L"CDeviceModelBase::CreateCommunicationService", nullptr, nullptr, [&] { NewCommunicationService(); });
}

void CDeviceModelBase::CreateIdentificationService()
{
    RunStep(L"CDeviceModelBase::CreateIdentificationService", nullptr, nullptr, [&] { NewIdentificationService(); });
}

void CDeviceModelBase::CreateFDTServices(CBaseLibraryInterfaces* interfaces, CDTMBase* dtmBase)
{
    RunStep(L"CDeviceModelBase::CreateFDTServices", nullptr, nullptr, [&] {
        // A local bundle of borrowed pointers, handed on by value. A pointer whose service was not
        // created by now stays null in it; creating that service later does not fill it in.
        CUpDownLoadEnvironment environment;
        environment.m_pCommunication = m_pCommunicationService.get();
        environment.m_pParameters = &m_parameters;
        environment.m_pCommonServices = m_pCommonServices.get();
        environment.m_pDTMNotification = interfaces->m_pDTMBase;
        environment.m_pIdentificationService = m_pIdentificationService.get();
        environment.m_pDTMStatus = interfaces->m_pDTMStatus;
        environment.m_pPersistenceManager = interfaces->m_pPersistenceManager;
        environment.m_pReservedService = m_pReservedService.get();
        environment.m_pContainerServices = interfaces->m_pContainerServices;
        NewSynchroniseService(environment);
        CObserveEnvironment observeEnvironment(&m_parameters, interfaces->m_pUIManager);
        NewObserveService(observeEnvironment);
        // Created without a UI service, which does not exist yet; CreateUIService hands it over
        // later.
        m_pDocumentationService = std::make_unique<CDocumentationService>(
            m_pCommonServices.get(), &m_parameters, dtmBase, interfaces->m_pDTMBase, interfaces->m_pDeviceType,
            interfaces->m_pFunctionManager, GetCommunicationService());
        m_pPersistenceService =
            std::make_unique<CPersistenceService>(m_pCommonServices.get(), &m_parameters, interfaces->m_pDTMBase);
        LogInfo(L"FDT Services are up and running!");
    });
}

void CDeviceModelBase::CreateOperations()
{
    RunStep(L"CDeviceModelBase::CreateOperations", L"Could not create operations", L"ERROR_CREATING_OPERATIONS", [&] {
        NewMethodLayer();
        // The default NewMethodLayer creates nothing, so the environment can be empty here. If
        // there is one, it learns of the operations only now, after both were created.
        if (m_pMethodEnvironment) {
            m_pMethodEnvironment->SetOperations(m_pOperations.get());
        }
    });
}

void CDeviceModelBase::CreateExportService(CDTMBase* dtmBase)
{
    RunStep(L"CDeviceModelBase::CreateExportService", L"Could not create Export Service",
            L"ERROR_CREATING_EXPORT_SERVICE", [&] { NewExportService(dtmBase); });
}

// Kind 0 creates the service that works from a layout file and kind 1 the menu builder. Any other
// kind creates none and is not treated as an error: the steps after it then pass on an empty
// pointer.
void CDeviceModelBase::CreateUIService(LONG uiServiceKind, CDTMBase* dtmBase)
{
    RunStep(L"CDeviceModelBase::CreateUIService", nullptr, nullptr, [&] {
        UIServiceCollaborators collaborators;
        collaborators.dtmBase = dtmBase;
        collaborators.reservedService = m_pReservedService.get();
        collaborators.parameters = &m_parameters;
        collaborators.communication = m_pCommunicationService.get();
        collaborators.commonServices = m_pCommonServices.get();
        collaborators.documentationService = m_pDocumentationService.get();
        collaborators.operations = GetOperations();
        collaborators.frameEvents = m_pBaseLibraryInterfaces ? m_pBaseLibraryInterfaces->m_pDTMBase : nullptr;
        if (uiServiceKind == kLayoutFileUIService) {
            // The library folder, as the bundle holds it, with its trailing backslash.
            const _bstr_t path = m_pBaseLibraryInterfaces->m_moduleFolder + m_layoutFileName;
            m_pUIService = std::make_unique<CUIService>(collaborators, path);
        } else if (uiServiceKind == kMenuBuildingUIService) {
            m_pUIService = std::make_unique<CMenuBuilder>(collaborators);
        }
        // Called before the pointer is handed to the documentation service and the method
        // environment, so they receive whatever m_pUIService holds after the callback.
        Callback_UIServiceCreated();
        LogInfo(L"UI Service is up and running!");
        m_pDocumentationService->SetUIService(m_pUIService.get());
        if (m_pMethodEnvironment) {
            m_pMethodEnvironment->SetUIService(m_pUIService.get());
        }
    });
}

void CDeviceModelBase::CreateOnlineConsistencyService()
{
    RunStep(L"CDeviceModelBase::CreateOnlineConsistencyService", nullptr, nullptr,
            [&] { NewOnlineConsistencyService(); });
}

// Upload and download are created first because the synchronise service takes raw pointers to
// both. An override that replaces this operation has to fill all three members itself.
void CDeviceModelBase::NewSynchroniseService(CUpDownLoadEnvironment environment)
{
    m_pUploadService = std::make_unique<CUploadService>(environment);
    m_pDownloadService = std::make_unique<CDownloadService>(environment);
    m_pSynchroniseService = std::make_unique<CSynchroniseService>(
        environment.m_pParameters, environment.m_pContainerServices, m_pDownloadService.get(), m_pUploadService.get());
}

void CDeviceModelBase::Callback_RunInitializers(CDeviceType*) {}

void CDeviceModelBase::NewOnlineConsistencyService()
{
    m_pOnlineConsistencyService = std::make_unique<COnlineConsistencyService>(
        m_pCommunicationService.get(), m_pOnlineDataSet.get(), m_pBaseLibraryInterfaces.get());
}

// The environment is a local of the caller, so an override may copy its pointers but must not keep
// the reference.
void CDeviceModelBase::NewObserveService(CObserveEnvironment& environment)
{
    m_pObserveService = std::make_unique<CObserveService>(environment.m_pParameters, environment.m_pUIManager);
}
