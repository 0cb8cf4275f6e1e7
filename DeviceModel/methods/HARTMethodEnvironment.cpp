/*
 * Passes the HART communication service to the general environment and keeps the same pointer
 * under its HART type, so that GetCommunication needs no cast. The service is not owned here: no
 * destructor releases it.
 */
#include "DeviceModel/methods/HARTMethodEnvironment.h"

#include "DeviceModel/commands/HARTCommunicationService.h"

CHARTMethodEnvironment::CHARTMethodEnvironment(CBaseLibraryInterfaces* baseLibraryInterfaces, IParameters* parameters,
                                               CHARTCommunicationService* communication,
                                               ICommonServices* commonServices,
                                               IIdentificationService* identificationService)
    : CMethodEnvironment(baseLibraryInterfaces, parameters, communication, commonServices, identificationService),
      m_pHARTCommunication(communication)
{
}
