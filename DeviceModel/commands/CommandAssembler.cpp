/*
 * Looks up the transaction for a command and transaction number and hands its item list to the
 * assembler for requests or to the disassembler for replies. Edited values reach a request only if
 * TakeOverRequestValues runs before AssembleRequest. Afterwards a reply is passed to one of the
 * two disassemble methods, or MarkCommandFailed flags the values that it would have delivered. An
 * unknown command or transaction is no error here: the methods then return an empty, zero, null or
 * false result, or do nothing.
 */
#include "DeviceModel/commands/CommandAssembler.h"

#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "dtmframework/base/ControlNotifications.h"

// The two data helpers receive m_flag1 and m_flag2 by value during initialization. Members are
// initialized in the order of their declaration, so the flags must stay declared before both
// helpers in the class; otherwise the helpers would be given indeterminate values.
CCommandAssembler::CCommandAssembler(CHARTCommunicationService* service, ICommonServices* commonServices,
                                     IParameters* parameters)
    : m_pParameters(parameters), m_pCommandStore(std::make_unique<CCommandStore>(commonServices)),
      m_pCommonServices(commonServices), m_pService(service),
      m_pDataAssembler(std::make_unique<CCommandDataAssembler>(parameters, m_flag1, m_flag2)),
      m_pDataDisassembler(std::make_unique<CCommandDataDisassembler>(parameters, m_flag1, m_flag2, service))
{
}

CCommandAssembler::~CCommandAssembler() = default;

bool CCommandAssembler::AddCommand(CCommand* command, int key)
{
    return m_pCommandStore->AddCommand(command, key);
}

CCommand* CCommandAssembler::GetCommand(int key) const
{
    return m_pCommandStore->GetCommand(key);
}

// Null stands for an unknown command as well as for a known command without that transaction, so
// callers need a single check.
CTransaction* CCommandAssembler::FindTransaction(int commandNumber, int transactionNumber) const
{
    CCommand* command = m_pCommandStore->GetCommand(commandNumber);
    return command ? command->FindTransaction(transactionNumber) : nullptr;
}

_bstr_t CCommandAssembler::AssembleRequest(int commandNumber, int transactionNumber)
{
    CTransaction* transaction = FindTransaction(commandNumber, transactionNumber);
    if (!transaction || !transaction->HasRequestItems()) {
        return _bstr_t(L"");
    }
    CBinaryBuffer buffer(100);
    m_pDataAssembler->AssembleData(transaction->GetRequestItems(), buffer);
    return buffer.ToHexString();
}

DWORD CCommandAssembler::GetExpectedReplyLength(const CCommandIdentifier& identifier)
{
    CTransaction* transaction = FindTransaction(identifier.m_commandNumber, identifier.m_transactionNumber);
    if (!transaction || !transaction->HasReplyItems()) {
        // Zero also covers an unknown transaction, so the caller cannot tell that case from a
        // reply without data.
        return 0;
    }
    return m_pDataDisassembler->GetExpectedDataLength(transaction->GetReplyItems());
}

void CCommandAssembler::DisassembleReply(const CCommandIdentifier& identifier, const _bstr_t& reply)
{
    CTransaction* transaction = FindTransaction(identifier.m_commandNumber, identifier.m_transactionNumber);
    if (!transaction || !transaction->HasReplyItems()) {
        return;
    }
    m_pDataDisassembler->DisassembleData(transaction->GetReplyItems(), reply);
}

void CCommandAssembler::DisassembleAvailableReply(const CCommandIdentifier& identifier, const _bstr_t& reply)
{
    CTransaction* transaction = FindTransaction(identifier.m_commandNumber, identifier.m_transactionNumber);
    if (!transaction || !transaction->HasReplyItems()) {
        return;
    }
    m_pDataDisassembler->DisassembleAvailableData(transaction->GetReplyItems(), reply);
}

void CCommandAssembler::MarkCommandFailed(const CCommandIdentifier& identifier)
{
    CTransaction* transaction = FindTransaction(identifier.m_commandNumber, identifier.m_transactionNumber);
    if (!transaction || !transaction->HasReplyItems()) {
        return;
    }
    IVirtualMemory* dataSet = m_pParameters->GetActiveDataSet();
    for (const CTransactionItem* item : transaction->GetReplyItems()) {
        CPrimitiveParameter* parameter = nullptr;
        if (item->m_kind == CTransactionItem::Parameter) {
            parameter = dataSet->GetPrimitiveParameter(item->m_id);
        } else if (item->m_kind == CTransactionItem::Element) {
            parameter = m_pDataDisassembler->ResolveElement(*item);
        }
        // Constants and other item kinds leave the pointer null, as does an element that cannot be
        // resolved; the remaining items are still marked.
        if (!parameter) {
            continue;
        }
        // The state changes before the notification, so a listener that asks the parameter at once
        // already sees it as outdated.
        parameter->SetValueUpToDate(false);
        m_pParameters->GetActiveDataSet()->Notify(ControlNotification::NotUpToDate, parameter->GetId());
    }
}

// Commits item by item through the value wrapper, which does nothing when both buffers are the
// same object. Items without a parameter or without a wrapper are passed over. No change
// notification is sent from here.
void CCommandAssembler::TakeOverRequestValues(const CCommandIdentifier& identifier)
{
    CTransaction* transaction = FindTransaction(identifier.m_commandNumber, identifier.m_transactionNumber);
    if (!transaction) {
        return;
    }
    // In item order: an index parameter is taken over before the elements that it selects.
    for (const CTransactionItem* item : transaction->GetRequestItems()) {
        CPrimitiveParameter* parameter = m_pDataAssembler->ItemParameter(*item);
        if (CValueWrapper* wrapper = parameter ? parameter->GetValueWrapper() : nullptr) {
            wrapper->CommitValue();
        }
    }
}

// Answers false for an unknown transaction, so false does not prove that the transaction exists.
bool CCommandAssembler::RequestCarriesSecret(int commandNumber, int transactionNumber) const
{
    CTransaction* transaction = FindTransaction(commandNumber, transactionNumber);
    return transaction && m_pDataAssembler->CarriesSecret(transaction->GetRequestItems());
}

bool CCommandAssembler::ReplyCarriesSecret(int commandNumber, int transactionNumber) const
{
    CTransaction* transaction = FindTransaction(commandNumber, transactionNumber);
    return transaction && m_pDataDisassembler->CarriesSecret(transaction->GetReplyItems());
}
