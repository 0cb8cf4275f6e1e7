// The online consistency of this transmitter: reads the values shown online with a fixed list of 15
// read commands into the online data set, then lets its rules run and commits its working copy.
#pragma once

#include "DeviceModel/services/OnlineConsistencyService.h"
#include "dtmcore/DtmSpecific/parameters/DtmParameterIds.h"

class CHARTCommunicationService;

class CZelkPeltoOnlineConsistencyService : public COnlineConsistencyService {
public:
    static constexpr BYTE kCommandCount = 15;
    static constexpr LONG kDeviceVariableCode = device_parameters::kDeviceVariableCode;

    CZelkPeltoOnlineConsistencyService(ICommunication* communication, IVirtualMemory* onlineDataSet,
                                       CBaseLibraryInterfaces* baseLibraryInterfaces);
    ~CZelkPeltoOnlineConsistencyService() override;

    // True when all 15 commands were read without error or abort. Never throws.
    bool CreateConsistentOnlineDataSet() override;

protected:
    // Reads one command with its parameter actions, then takes an abort request over (throwing
    // "Online Consistency Aborted") or reports the progress.
    void SendCommand(int commandNumber, int transactionNumber);
    void SendCommands();

    BYTE m_totalSteps = kCommandCount;
    BYTE m_stepCounter = 0;
    CHARTCommunicationService* m_pHARTCommunication;
};
