// The HART communication service: executes command uses on the field device through the HART access
// object, with busy repetition, reply length checks, status analysis and response-code reports.
#pragma once

#include "DeviceModel/commands/CommunicationService.h"
#include "DeviceModel/commands/HARTCommunication.h"
#include "dtmframework/HART/HartAccessSynchron.h"

#include "dtmframework/foundation/CriticalSection.h"

class CHARTCommunicationService : public CCommunicationService, public IHARTCommunication {
public:
    // Time the service waits for the HART access object, and before repeating a busy command.
    static constexpr DWORD kOwnershipTimeout = 10000;
    static constexpr DWORD kRawOwnershipTimeout = 5000;
    static constexpr DWORD kBusyRetryDelay = 200;
    // Read additional device status: its reply is as long as the device's revision makes it.
    static constexpr int kAdditionalStatusCommand = 48;

    CHARTCommunicationService(IContainerServices* containerServices, IDTMNotification* notification,
                              IParameters* parameters, ICommonServices* commonServices, CUIManager* uiManager);
    ~CHARTCommunicationService() override;

    // ICommunication / CCommunicationService
    void HandleCommunicationRequest(const CommunicationRequest* request) override;
    void SetBaseLibraryInterfaces(CBaseLibraryInterfaces* interfaces) override;

    // ICommandBasedCommunication
    void ExecuteReadCommand(CCommandIdentifier& identifier) override;
    void ExecuteWriteCommand(CCommandIdentifier& identifier) override;
    CCommandIdentifier GetCommandIdentifierForParameterRead(int parameterId) override;
    CCommandIdentifier GetCommandIdentifierForParameterWrite(int parameterId) override;

    // IHARTCommunication
    CDataExchangeStatus ExecuteCommand(CCommandIdentifier& identifier) override;
    void TakeOverRequestValues(const CCommandIdentifier& identifier) override;
    void SuppressResponseCodeReports(bool suppress) override { m_responseCodeReportsSuppressed = suppress; }
    _bstr_t ExecuteRawCommand(CCommandIdentifier& identifier, CDataExchangeStatus& status) override;
    void SetReadAdditionalStatus(bool read) override { m_readAdditionalStatus = read; }
    bool GetReadAdditionalStatus() override { return m_readAdditionalStatus; }

    void Lock();
    void Unlock();
    CHartAccessSynchron* GetHartAccess() const { return m_pHartAccess; }

    // Success rule: code 0, or code 8 (a warning) for the commands 1, 2, 3 and 9.
    static bool IsSuccess(int commandNumber, const CDataExchangeStatus& status);
    // Whether a reply of the command may be shorter or longer than its reply items: it carries the
    // leading items, and a longer one adds bytes that the items do not describe.
    static bool HasVariableReplyLength(int commandNumber) { return commandNumber == kAdditionalStatusCommand; }

    void ApplyIndexParameter(const CCommandIdentifier& identifier);
    void SetParameterValue(int value, int parameterId);

    // Status analysis after every execution.
    void AnalyseDataExchangeStatus(const CDataExchangeStatus& status, const CCommandIdentifier& identifier);
    void ReadAdditionalStatus(const CDataExchangeStatus& status, const CCommandIdentifier& identifier);
    void ReportResponseCode(const CCommandIdentifier& identifier, const CDataExchangeStatus& status);
    void ShowResponseCodeMessage(int type, const _bstr_t& message);

protected:
    // Repeats a busy answer; answers the status of the last exchange and whether it repeated.
    CDataExchangeStatus HandleBusyRetry(CCommandIdentifier& identifier, const CDataExchangeStatus& status,
                                        bool& repeated);

private:
    // The ResponseCodeInfo document of notification 551.
    _bstr_t ResponseCodeInfo(const CCommandIdentifier& identifier, int code, int type, const _bstr_t& description);
    void ExchangeCommand(CCommandIdentifier& identifier, const _bstr_t& request, CDataExchangeStatus& status);
    void HandleExchangeFailure(CCommandIdentifier& identifier, CBaseException& error);
    // Empties the optimizer's claims after an exchange whose reply is not taken apart.
    void ReleaseClaims();
    // Under the service's lock and the parameter set's lock (in this order, never during an
    // exchange): the failed command's values marked, the rules run.
    void MarkFailedAndUpdate(const CCommandIdentifier& identifier);
    // The parameter set's lock, under which replies are written into the data sets.
    CRITICAL_SECTION* DataSetLock() const;
    CCommandIdentifier GetIdentifierForParameter(int parameterId, bool write);

    CHartAccessSynchron* m_pHartAccess = nullptr;
    bool m_responseCodeReportsSuppressed = false;
    DWORD m_busyRetryCount = 0;
    DWORD m_busyRetryLimit = 10;
    bool m_readAdditionalStatus = true;
    Threading::CCriticalSection m_lock;
    BYTE m_failedExecutions = 0;
};
