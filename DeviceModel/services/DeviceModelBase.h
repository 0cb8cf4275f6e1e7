// The root of one DTM's device model: the two data sets (1 "OfflineParameters", 2
// "OnlineParameters", 2 active), the parameter administration, the common services and every
// service on the data sets. Initialize builds them in one fixed order; the protocol-specific
// objects come from the New... factory operations of a derived class.
#pragma once

#include "DeviceModel/parameters/BinaryBuffer.h"
#include "DeviceModel/parameters/Parameters.h"
#include "DeviceModel/parameters/VirtualMemory.h"
#include "DeviceModel/services/DeviceModel.h"
#include "DeviceModel/services/UpDownLoadEnvironment.h"

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

#include <memory>

class CBaseLibraryInterfaces;
class CDTMBase;
class CDeviceType;
class CMethodEnvironment;
class CUIManager;
class IInitializer;

// The collaborators of the observe service; both borrowed.
class CObserveEnvironment {
public:
    CObserveEnvironment(IParameters* parameters, CUIManager* uiManager)
        : m_pParameters(parameters), m_pUIManager(uiManager)
    {
    }
    virtual ~CObserveEnvironment() = default;

    IParameters* m_pParameters;
    CUIManager* m_pUIManager;
};

class CDeviceModelBase : public IDeviceModel {
public:
    // UI-service kinds.
    static constexpr LONG kLayoutFileUIService = 0;
    static constexpr LONG kMenuBuildingUIService = 1;

    // Creates the common services only.
    CDeviceModelBase();
    CDeviceModelBase(const CDeviceModelBase&) = delete;
    CDeviceModelBase& operator=(const CDeviceModelBase&) = delete;
    // Deletes exactly what exists, whether the start-up finished or not.
    ~CDeviceModelBase() override;

    IParameters* GetParameters() override { return &m_parameters; }
    ICommunication* GetCommunicationService() override { return m_pCommunicationService.get(); }
    IUIService* GetUIService() override { return m_pUIService.get(); }
    IUploadService* GetUploadService() override { return m_pUploadService.get(); }
    IObserveService* GetObserveService() override { return m_pObserveService.get(); }
    IDownloadService* GetDownloadService() override { return m_pDownloadService.get(); }
    CSynchroniseService* GetSynchroniseService() override { return m_pSynchroniseService.get(); }
    IDocumentationService* GetDocumentationService() override { return m_pDocumentationService.get(); }
    IReservedService* GetReservedService() override { return m_pReservedService.get(); }
    IIdentificationService* GetIdentificationService() override { return m_pIdentificationService.get(); }
    IPersistenceService* GetPersistenceService() override { return m_pPersistenceService.get(); }
    IExportService* GetExportService() override { return m_pExportService.get(); }
    IOperations* GetOperations() override { return m_pOperations.get(); }
    IOnlineConsistencyService* GetOnlineConsistencyService() override { return m_pOnlineConsistencyService.get(); }
    ICommonServices* GetCommonServices() override { return m_pCommonServices.get(); }

    // The start-up; called once, after the derived class has set the base-library bundle. The
    // device type is taken from the bundle. A failure is logged, sent to the frame as the
    // translated "ERROR_CREATING_DEVICE_MODEL" and thrown on as CBaseException; what the steps
    // before the failing one created stays until the destructor.
    virtual void Initialize(CDTMBase* dtmBase, LONG uiServiceKind, CDeviceType* deviceType,
                            _bstr_t offlineControlProgId, _bstr_t onlineControlProgId);

    // The name of the layout file of file mode, relative to the library's folder; set before the
    // start-up to take effect.
    void SetLayoutFileName(const _bstr_t& name) { m_layoutFileName = name; }
    _bstr_t GetLayoutFileName() const { return m_layoutFileName; }

    _bstr_t GetOfflineControlProgId() const { return m_offlineControlProgId; }
    _bstr_t GetOnlineControlProgId() const { return m_onlineControlProgId; }

protected:
    virtual void NewCommunicationService() = 0;
    virtual void NewMethodLayer() {}
    virtual void NewIdentificationService() = 0;
    virtual void NewExportService(CDTMBase* dtmBase) = 0;
    virtual void Callback_UIServiceCreated() {}
    virtual void NewSynchroniseService(CUpDownLoadEnvironment environment);
    virtual void Callback_RunInitializers(CDeviceType* deviceType);
    virtual void NewOnlineConsistencyService();
    virtual void NewObserveService(CObserveEnvironment& environment);

    CVirtualMemory* GetOfflineDataSet() const { return m_pOfflineDataSet.get(); }
    CVirtualMemory* GetOnlineDataSet() const { return m_pOnlineDataSet.get(); }

    std::unique_ptr<CVirtualMemory> m_pOfflineDataSet;
    std::unique_ptr<CVirtualMemory> m_pOnlineDataSet;
    CBinaryBuffer m_offlineBuffer;
    CBinaryBuffer m_onlineBuffer;
    std::unique_ptr<ICommunication> m_pCommunicationService;
    std::unique_ptr<IUIService> m_pUIService;
    std::unique_ptr<IUploadService> m_pUploadService;
    std::unique_ptr<IDownloadService> m_pDownloadService;
    std::unique_ptr<IObserveService> m_pObserveService;
    std::unique_ptr<CSynchroniseService> m_pSynchroniseService;
    std::unique_ptr<IOnlineConsistencyService> m_pOnlineConsistencyService;
    std::unique_ptr<ICommonServices> m_pCommonServices;
    std::unique_ptr<IDocumentationService> m_pDocumentationService;
    std::unique_ptr<IReservedService> m_pReservedService;
    std::unique_ptr<IIdentificationService> m_pIdentificationService;
    CParameters m_parameters;
    std::unique_ptr<IPersistenceService> m_pPersistenceService;
    std::unique_ptr<IExportService> m_pExportService;
    std::unique_ptr<CBaseLibraryInterfaces> m_pBaseLibraryInterfaces;
    std::unique_ptr<IOperations> m_pOperations;
    std::unique_ptr<CMethodEnvironment> m_pMethodEnvironment;
    // Holds the device-specific services initializer only while it runs; never owned here.
    IInitializer* m_pServicesInitializer = nullptr;
    _bstr_t m_layoutFileName{L"XML\\UILayoutDescription.xml"};
    _bstr_t m_offlineControlProgId;
    _bstr_t m_onlineControlProgId;

private:
    void CreateCore(CBaseLibraryInterfaces* interfaces);
    void CreateCommunicationService();
    void CreateIdentificationService();
    void CreateFDTServices(CBaseLibraryInterfaces* interfaces, CDTMBase* dtmBase);
    void CreateOperations();
    void CreateExportService(CDTMBase* dtmBase);
    void CreateUIService(LONG uiServiceKind, CDTMBase* dtmBase);
    void CreateOnlineConsistencyService();

    void LogInfo(const wchar_t* message);
    // Runs one step in the storing catch ladder; a failure is optionally logged and sent to the
    // frame, then thrown on with the step's location added.
    template <class Body>
    void RunStep(const wchar_t* method, const wchar_t* logMessage, const wchar_t* errorKey, Body&& body);
};
