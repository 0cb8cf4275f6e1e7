// The collaborators from which the upload and download services are built; every pointer is
// borrowed and copied by value.
#pragma once

class CPersistenceManager;
class ICommonServices;
class ICommunication;
class IContainerServices;
class IDTMNotification;
class IDTMStatus;
class IIdentificationService;
class IParameters;
class IReservedService;

class CUpDownLoadEnvironment {
public:
    CUpDownLoadEnvironment() = default;
    CUpDownLoadEnvironment(const CUpDownLoadEnvironment&) = default;
    CUpDownLoadEnvironment& operator=(const CUpDownLoadEnvironment&) = default;
    virtual ~CUpDownLoadEnvironment() = default;

    ICommunication* m_pCommunication = nullptr;
    IParameters* m_pParameters = nullptr;
    ICommonServices* m_pCommonServices = nullptr;
    IDTMNotification* m_pDTMNotification = nullptr;
    IIdentificationService* m_pIdentificationService = nullptr;
    IDTMStatus* m_pDTMStatus = nullptr;
    CPersistenceManager* m_pPersistenceManager = nullptr;
    // The device model's reserved service; always empty, taken by no service.
    IReservedService* m_pReservedService = nullptr;
    IContainerServices* m_pContainerServices = nullptr;
};
