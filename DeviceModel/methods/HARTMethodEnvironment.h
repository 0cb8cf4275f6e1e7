// The method environment of a HART device model: besides the common services, method store,
// operations and UI service of every environment, the base-library bundle, the parameter
// administration, the HART communication service and the identification service; all borrowed.
#pragma once

#include "DeviceModel/methods/MethodEnvironment.h"

class CBaseLibraryInterfaces;
class CHARTCommunicationService;
class IIdentificationService;
class IParameters;

class CHARTMethodEnvironment : public CMethodEnvironment {
public:
    CHARTMethodEnvironment(CBaseLibraryInterfaces* baseLibraryInterfaces, IParameters* parameters,
                           CHARTCommunicationService* communication, ICommonServices* commonServices,
                           IIdentificationService* identificationService)
        : CMethodEnvironment(commonServices), m_pBaseLibraryInterfaces(baseLibraryInterfaces),
          m_pParameters(parameters), m_pCommunication(communication), m_pIdentificationService(identificationService)
    {
    }

    CBaseLibraryInterfaces* GetBaseLibraryInterfaces() const { return m_pBaseLibraryInterfaces; }
    IParameters* GetParameters() const { return m_pParameters; }
    // May be null when the device model's communication is not the HART service.
    CHARTCommunicationService* GetCommunication() const { return m_pCommunication; }
    IIdentificationService* GetIdentificationService() const { return m_pIdentificationService; }

private:
    CBaseLibraryInterfaces* m_pBaseLibraryInterfaces;
    IParameters* m_pParameters;
    CHARTCommunicationService* m_pCommunication;
    IIdentificationService* m_pIdentificationService;
};
