// A HART command: its number, its transactions (each with its own response codes) and the response
// codes defined for the whole command.
#pragma once

#include "DeviceModel/commands/Command.h"
#include "DeviceModel/commands/HARTResponseCode.h"

#include <map>
#include <memory>

struct CHARTTransaction : public CTransaction {
    explicit CHARTTransaction(int transactionNumber) : CTransaction(transactionNumber) {}
    ~CHARTTransaction() override;
    std::unique_ptr<CTransaction> Copy() const override;

    // Takes ownership; a later code with the same number replaces the earlier.
    void AddResponseCode(CHARTResponseCode* responseCode);
    CHARTResponseCode* FindResponseCode(int code) const;

    std::map<int, std::unique_ptr<CHARTResponseCode>> m_responseCodes;
};

class CHARTCommand : public CCommand {
public:
    explicit CHARTCommand(int commandNumber);
    ~CHARTCommand() override;
    std::unique_ptr<CCommand> Copy() const override;

    int GetCommandNumber() const { return m_commandNumber; }

    // Creates the transaction; an existing one with that number is replaced with all its items.
    int AddTransaction(int transactionNumber);
    void SetTransactionDescription(const _bstr_t& key, int transactionNumber);
    _bstr_t GetTransactionDescription(int transactionNumber) const;

    // Takes ownership; a later code with the same number replaces the earlier.
    void AddResponseCode(CHARTResponseCode* responseCode);
    CHARTResponseCode* FindResponseCode(int code) const;
    CHARTResponseCode* FindTransactionResponseCode(int code, int transactionNumber) const;
    // The command's own response codes, in ascending order of the code.
    const std::map<int, std::unique_ptr<CHARTResponseCode>>& GetResponseCodes() const { return m_responseCodes; }

private:
    int m_commandNumber;
    std::map<int, std::unique_ptr<CHARTResponseCode>> m_responseCodes;
};
