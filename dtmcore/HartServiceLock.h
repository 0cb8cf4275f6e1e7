// Holds the HART communication service's lock, when the communication service is one, for its
// lifetime: the service executes one command at a time under it.
#pragma once

#include "DeviceModel/commands/HARTCommunicationService.h"

class CHartServiceLock {
public:
    explicit CHartServiceLock(ICommunication* communication)
        : m_service(dynamic_cast<CHARTCommunicationService*>(communication))
    {
        if (m_service)
            m_service->Lock();
    }
    ~CHartServiceLock()
    {
        if (m_service)
            m_service->Unlock();
    }
    CHartServiceLock(const CHartServiceLock&) = delete;
    CHartServiceLock& operator=(const CHartServiceLock&) = delete;

private:
    CHARTCommunicationService* m_service;
};
