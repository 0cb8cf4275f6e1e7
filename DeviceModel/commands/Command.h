// A command of the device: its transactions in order, and a name.
#pragma once

#include "DeviceModel/commands/Transaction.h"

#include "platform/com/Bstr.h"

#include <memory>
#include <vector>

class CCommand {
public:
    explicit CCommand(const _bstr_t& name);
    CCommand(const CCommand&) = delete;
    CCommand& operator=(const CCommand&) = delete;
    virtual ~CCommand();

    _bstr_t GetName() const { return m_name; }
    // A command of its own with the same transactions, items and codes.
    virtual std::unique_ptr<CCommand> Copy() const;

    // Each addition names a transaction that the command holds; another number is refused with
    // std::invalid_argument (a path handed over is deleted then).
    void AddRequestItem(int parameterId, int transactionNumber, DWORD mask, int extraValue, int groupLength);
    void AddReplyItem(int parameterId, int transactionNumber, DWORD mask, int extraValue, int groupLength);
    void AddRequestArrayItem(int arrayId, IndexPath* path, int transactionNumber, DWORD mask, int extraValue,
                             int groupLength);
    void AddReplyArrayItem(int arrayId, IndexPath* path, int transactionNumber, DWORD mask, int extraValue,
                           int groupLength);
    void AddRequestConstant(BYTE value, int transactionNumber);
    void AddReplyConstant(BYTE value, int transactionNumber);

    // The first transaction with that number, or null.
    CTransaction* FindTransaction(int transactionNumber) const;
    bool HasRequestItems(int transactionNumber) const;
    bool HasReplyItems(int transactionNumber) const;

protected:
    // The transactions of the other command, copied into this one.
    void CopyTransactionsFrom(const CCommand& other);
    CTransaction& RequireTransaction(int transactionNumber) const;

    std::vector<std::unique_ptr<CTransaction>> m_transactions;
    _bstr_t m_name;
};
