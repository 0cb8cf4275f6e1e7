/*
 * Keeps the transactions of a command and routes each added item to the one with the given number.
 * Additions go through RequireTransaction, which throws for an unknown number, while the queries
 * go through FindTransaction and answer false. A transaction must therefore be in the list before
 * items are added to it, as no addition creates one.
 */
#include "DeviceModel/commands/Command.h"

#include "DeviceModel/parameters/IndexPathEntry.h"

#include <stdexcept>
#include <string>

CCommand::CCommand(const _bstr_t& name) : m_name(name) {}

CCommand::~CCommand() = default;

// Builds a plain CCommand, so a derived class has to override this to keep its own type and data
// in the copy.
std::unique_ptr<CCommand> CCommand::Copy() const
{
    auto copy = std::make_unique<CCommand>(m_name);
    copy->CopyTransactionsFrom(*this);
    return copy;
}

// Empties the own list before reading the other one, so the argument must be a different command.
void CCommand::CopyTransactionsFrom(const CCommand& other)
{
    m_transactions.clear();
    m_transactions.reserve(other.m_transactions.size());
    for (const auto& transaction : other.m_transactions) {
        m_transactions.push_back(transaction->Copy());
    }
}

// The command keeps the ownership: the pointer ends with the command or with the next
// CopyTransactionsFrom into it.
CTransaction* CCommand::FindTransaction(int transactionNumber) const
{
    for (const auto& transaction : m_transactions) {
        if (transaction->GetTransactionNumber() == transactionNumber) {
            return transaction.get();
        }
    }
    return nullptr;
}

CTransaction& CCommand::RequireTransaction(int transactionNumber) const
{
    CTransaction* transaction = FindTransaction(transactionNumber);
    if (!transaction) {
        throw std::invalid_argument("Command " + m_name.utf8() + " has no transaction " +
                                    std::to_string(transactionNumber));
    }
    return *transaction;
}

void CCommand::AddRequestItem(int parameterId, int transactionNumber, DWORD mask, int extraValue, int groupLength)
{
    RequireTransaction(transactionNumber).AddRequestItem(parameterId, mask, extraValue, groupLength);
}

void CCommand::AddReplyItem(int parameterId, int transactionNumber, DWORD mask, int extraValue, int groupLength)
{
    RequireTransaction(transactionNumber).AddReplyItem(parameterId, mask, extraValue, groupLength);
}

void CCommand::AddRequestArrayItem(int arrayId, IndexPath* path, int transactionNumber, DWORD mask, int extraValue,
                                   int groupLength)
{
    // Owns the path before the lookup, which may throw; taken over any later, the path would leak
    // on an unknown number.
    std::unique_ptr<IndexPath> owned(path);
    CTransaction& transaction = RequireTransaction(transactionNumber);
    // The path is released only now that the transaction is found, since the call takes it as a
    // raw pointer.
    transaction.AddRequestArrayItem(arrayId, owned.release(), mask, extraValue, groupLength);
}

void CCommand::AddReplyArrayItem(int arrayId, IndexPath* path, int transactionNumber, DWORD mask, int extraValue,
                                 int groupLength)
{
    std::unique_ptr<IndexPath> owned(path);
    CTransaction& transaction = RequireTransaction(transactionNumber);
    transaction.AddReplyArrayItem(arrayId, owned.release(), mask, extraValue, groupLength);
}

void CCommand::AddRequestConstant(BYTE value, int transactionNumber)
{
    RequireTransaction(transactionNumber).AddRequestConstant(value);
}

void CCommand::AddReplyConstant(BYTE value, int transactionNumber)
{
    RequireTransaction(transactionNumber).AddReplyConstant(value);
}

bool CCommand::HasRequestItems(int transactionNumber) const
{
    const CTransaction* transaction = FindTransaction(transactionNumber);
    // An unknown number gives the same answer as a transaction without request items.
    return transaction && transaction->HasRequestItems();
}

bool CCommand::HasReplyItems(int transactionNumber) const
{
    const CTransaction* transaction = FindTransaction(transactionNumber);
    return transaction && transaction->HasReplyItems();
}
