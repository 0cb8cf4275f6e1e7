/*
 * Builds and looks up a HART command as a tree of owned objects: the command holds its
 * transactions, and both levels hold response codes in maps keyed by the code. Codes come in as
 * raw pointers that are wrapped at once, and go out as borrowed pointers that stay valid until the
 * entry is replaced or its owner is destroyed. Copies are deep at both levels, so changing a copy
 * leaves the original's maps alone.
 */
#include "DeviceModel/commands/HARTCommand.h"

#include "dtmframework/foundation/Conversions.h"

namespace {

// The codes copied; the texts stay shared.
std::map<int, std::unique_ptr<CHARTResponseCode>>
CopyCodes(const std::map<int, std::unique_ptr<CHARTResponseCode>>& codes)
{
    // Every entry is dereferenced, so the map must hold no null pointer; both AddResponseCode
    // methods keep to this by ignoring null.
    std::map<int, std::unique_ptr<CHARTResponseCode>> copy;
    for (const auto& [code, responseCode] : codes) {
        copy.emplace(code, std::make_unique<CHARTResponseCode>(*responseCode));
    }
    return copy;
}

} // namespace

CHARTTransaction::~CHARTTransaction() = default;

std::unique_ptr<CTransaction> CHARTTransaction::Copy() const
{
    auto copy = std::make_unique<CHARTTransaction>(GetTransactionNumber());
    copy->CopyItemsFrom(*this);
    copy->m_responseCodes = CopyCodes(m_responseCodes);
    return copy;
}

void CHARTTransaction::AddResponseCode(CHARTResponseCode* responseCode)
{
    std::unique_ptr<CHARTResponseCode> owned(responseCode);
    if (owned) {
        // The code is read before the move empties owned. If code 5 is already present, the
        // assignment destroys the earlier object, and pointers to it from FindResponseCode dangle.
        const int code = owned->GetCode();
        m_responseCodes[code] = std::move(owned);
    }
}

CHARTResponseCode* CHARTTransaction::FindResponseCode(int code) const
{
    auto it = m_responseCodes.find(code);
    return it == m_responseCodes.end() ? nullptr : it->second.get();
}

CHARTCommand::CHARTCommand(int commandNumber)
    : CCommand(CConversions::to_string(commandNumber)), m_commandNumber(commandNumber)
{
}

CHARTCommand::~CHARTCommand()
{
    m_responseCodes.clear();
}

std::unique_ptr<CCommand> CHARTCommand::Copy() const
{
    auto copy = std::make_unique<CHARTCommand>(m_commandNumber);
    // The constructor names the command after its number, such as 48, so a different name has to
    // be carried over separately.
    copy->m_name = m_name;
    copy->CopyTransactionsFrom(*this);
    copy->m_responseCodes = CopyCodes(m_responseCodes);
    return copy;
}

int CHARTCommand::AddTransaction(int transactionNumber)
{
    auto transaction = std::make_unique<CHARTTransaction>(transactionNumber);
    for (auto& existing : m_transactions) {
        if (existing->GetTransactionNumber() == transactionNumber) {
            // Replacing in place keeps the position in the list; pointers to the old transaction
            // become invalid.
            existing = std::move(transaction);
            return transactionNumber;
        }
    }
    m_transactions.push_back(std::move(transaction));
    return transactionNumber;
}

void CHARTCommand::SetTransactionDescription(const _bstr_t& key, int transactionNumber)
{
    if (auto* transaction = dynamic_cast<CHARTTransaction*>(FindTransaction(transactionNumber))) {
        transaction->SetDescriptionKey(key);
    }
}

_bstr_t CHARTCommand::GetTransactionDescription(int transactionNumber) const
{
    if (auto* transaction = dynamic_cast<CHARTTransaction*>(FindTransaction(transactionNumber))) {
        return transaction->GetDescriptionKey();
    }
    return _bstr_t(L"");
}

void CHARTCommand::AddResponseCode(CHARTResponseCode* responseCode)
{
    std::unique_ptr<CHARTResponseCode> owned(responseCode);
    if (owned) {
        const int code = owned->GetCode();
        m_responseCodes[code] = std::move(owned);
    }
}

CHARTResponseCode* CHARTCommand::FindResponseCode(int code) const
{
    auto it = m_responseCodes.find(code);
    return it == m_responseCodes.end() ? nullptr : it->second.get();
}

CHARTResponseCode* CHARTCommand::FindTransactionResponseCode(int code, int transactionNumber) const
{
    // Searches the transaction's own codes without falling back to the command's, so null means an
    // unknown transaction or an unknown code.
    if (auto* transaction = dynamic_cast<CHARTTransaction*>(FindTransaction(transactionNumber))) {
        return transaction->FindResponseCode(code);
    }
    return nullptr;
}
