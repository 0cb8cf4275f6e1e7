// The method environment of a HART device model: its communication service is the HART one, on
// which the HART method base and the HART built-ins rely.
#pragma once

#include "DeviceModel/methods/MethodEnvironment.h"

class CHARTCommunicationService;

class CHARTMethodEnvironment : public CMethodEnvironment {
public:
    CHARTMethodEnvironment(CBaseLibraryInterfaces* baseLibraryInterfaces, IParameters* parameters,
                           CHARTCommunicationService* communication, ICommonServices* commonServices,
                           IIdentificationService* identificationService);

    // May be null when the device model's communication is not the HART service.
    CHARTCommunicationService* GetCommunication() const { return m_pHARTCommunication; }

private:
    CHARTCommunicationService* m_pHARTCommunication;
};
