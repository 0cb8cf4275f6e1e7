// The device model as the rest of the DTM reaches it: borrowed pointers to its data sets and
// services, each empty while the service does not exist.
#pragma once

class CSynchroniseService;
class ICommonServices;
class ICommunication;
class IDocumentationService;
class IDownloadService;
class IExportService;
class IIdentificationService;
class IObserveService;
class IOnlineConsistencyService;
class IOperations;
class IParameters;
class IPersistenceService;
class IUIService;
class IUploadService;

// The device model's reserved service: nothing creates one; it is handed on empty.
class IReservedService {
public:
    virtual ~IReservedService() = default;
};

class IDeviceModel {
public:
    virtual ~IDeviceModel() = default;
    virtual IParameters* GetParameters() = 0;
    virtual ICommunication* GetCommunicationService() = 0;
    virtual IUIService* GetUIService() = 0;
    virtual IUploadService* GetUploadService() = 0;
    virtual IObserveService* GetObserveService() = 0;
    virtual IDownloadService* GetDownloadService() = 0;
    virtual CSynchroniseService* GetSynchroniseService() = 0;
    virtual IDocumentationService* GetDocumentationService() = 0;
    virtual IReservedService* GetReservedService() = 0;
    virtual IIdentificationService* GetIdentificationService() = 0;
    virtual IPersistenceService* GetPersistenceService() = 0;
    virtual IExportService* GetExportService() = 0;
    virtual IOperations* GetOperations() = 0;
    virtual IOnlineConsistencyService* GetOnlineConsistencyService() = 0;
    virtual ICommonServices* GetCommonServices() = 0;
};
