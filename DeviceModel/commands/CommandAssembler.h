// Entry point of the command data code: owns the command store and turns command uses into request
// bytes, expected reply lengths and parameter values.
#pragma once

#include "DeviceModel/commands/CommandDataAssembler.h"
#include "DeviceModel/commands/CommandDataDisassembler.h"
#include "DeviceModel/commands/CommandIdentifier.h"
#include "DeviceModel/commands/CommandStore.h"

#include "platform/com/Bstr.h"

#include <memory>

class CHARTCommunicationService;
class ICommonServices;
class IParameters;

class CCommandAssembler {
public:
    CCommandAssembler(CHARTCommunicationService* service, ICommonServices* commonServices, IParameters* parameters);
    CCommandAssembler(const CCommandAssembler&) = delete;
    CCommandAssembler& operator=(const CCommandAssembler&) = delete;
    virtual ~CCommandAssembler();

    bool AddCommand(CCommand* command, int key);
    CCommand* GetCommand(int key) const;
    CCommandStore* GetCommandStore() const { return m_pCommandStore.get(); }
    // The parameter administration whose active data set the commands read and write.
    IParameters* GetParameters() const { return m_pParameters; }

    // Hexadecimal request data; empty when the command or its request items are absent.
    _bstr_t AssembleRequest(int commandNumber, int transactionNumber);
    DWORD GetExpectedReplyLength(const CCommandIdentifier& identifier);
    void DisassembleReply(const CCommandIdentifier& identifier, const _bstr_t& reply);
    // A reply of variable length: the items it holds completely, the others stay as they are.
    void DisassembleAvailableReply(const CCommandIdentifier& identifier, const _bstr_t& reply);
    // Marks the reply parameters of the identifier's transaction as no longer up to date.
    void MarkCommandFailed(const CCommandIdentifier& identifier);
    // Takes the values of the transaction's request items over from the active data set's edit
    // buffer into its values, which the request is assembled from.
    void TakeOverRequestValues(const CCommandIdentifier& identifier);
    // Whether the request or reply items of the transaction carry a parameter marked secret.
    bool RequestCarriesSecret(int commandNumber, int transactionNumber) const;
    bool ReplyCarriesSecret(int commandNumber, int transactionNumber) const;

private:
    CTransaction* FindTransaction(int commandNumber, int transactionNumber) const;

    IParameters* m_pParameters;
    std::unique_ptr<CCommandStore> m_pCommandStore;
    [[maybe_unused]] ICommonServices* m_pCommonServices;
    [[maybe_unused]] CHARTCommunicationService* m_pService;
    BYTE m_flag1 = 1;
    BYTE m_flag2 = 1;
    std::unique_ptr<CCommandDataAssembler> m_pDataAssembler;
    std::unique_ptr<CCommandDataDisassembler> m_pDataDisassembler;
};
