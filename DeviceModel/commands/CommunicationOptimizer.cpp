/*
 * Decides whether a read is worth sending by expanding a parameter id into the values that the
 * reply of its read command brings, and comparing these with the shared set m_pending. The
 * expansion goes from the selector through the assembler to the transaction's reply items.
 * NeedsRead claims ids and RemovePendingOfCommand releases them through this same expansion, so
 * both cover the same values as long as the command choice and the data set stay the same. The set
 * is used under m_lock, and exceptions end inside the public calls.
 */
#include "DeviceModel/commands/CommunicationOptimizer.h"

#include "DeviceModel/commands/CommandAssembler.h"
#include "DeviceModel/commands/CommandBasedCommunication.h"
#include "DeviceModel/commands/CommandSelector.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/IndexPathEntry.h"
#include "DeviceModel/parameters/ParameterBase.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "dtmframework/foundation/AutoLock.h"

#include <stdexcept>

// The pointers are borrowed, and the destructor deletes none of them. Only communication may be
// null; the other three are used without a check.
CCommunicationOptimizer::CCommunicationOptimizer(CCommandSelector* selector, CCommandAssembler* assembler,
                                                 IParameters* parameters, ICommandBasedCommunication* communication)
    : m_pSelector(selector), m_pAssembler(assembler), m_pParameters(parameters), m_pCommunication(communication)
{
}

CCommunicationOptimizer::~CCommunicationOptimizer() = default;

std::vector<CCommunicationOptimizer::ReplyValue> CCommunicationOptimizer::FindReplyValues(int parameterId)
{
    // The selector's choice stands only without a communication service. Otherwise the service's
    // answer replaces it, because a derived service can override which command reads a parameter.
    CCommandIdentifier identifier = m_pSelector->GetCommandIdentifierForParameter(parameterId, false);
    if (m_pCommunication) {
        identifier = m_pCommunication->GetCommandIdentifierForParameterRead(parameterId);
    }
    CCommand* command = m_pAssembler->GetCommand(identifier.m_commandNumber);
    CTransaction* transaction = command ? command->FindTransaction(identifier.m_transactionNumber) : nullptr;
    if (!transaction) {
        throw std::runtime_error("unknown command or transaction");
    }
    std::vector<ReplyValue> values;
    IVirtualMemory* dataSet = m_pParameters->GetActiveDataSet();
    static const IndexPath emptyPath;
    // A reply of a constant, parameter 5 and an element that does not resolve gives two entries:
    // id 5 resolved, and id 0 unresolved. Constants carry no parameter value and are left out.
    for (const CTransactionItem* item : transaction->GetReplyItems()) {
        switch (item->m_kind) {
        case CTransactionItem::Constant:
            break;
        case CTransactionItem::Parameter:
            values.push_back({item->m_kind, item->m_id, true});
            break;
        case CTransactionItem::Element: {
            CParameterBase* element =
                ResolveParameterReference(dataSet, item->m_id, item->m_pIndexPath ? *item->m_pIndexPath : emptyPath);
            auto* primitive = dynamic_cast<CPrimitiveParameter*>(element);
            values.push_back(
                {item->m_kind, primitive ? static_cast<int>(primitive->GetId()) : 0, primitive != nullptr});
            break;
        }
        default:
            values.push_back({item->m_kind, 0, false});
            break;
        }
    }
    return values;
}

void CCommunicationOptimizer::RemovePending(int parameterId)
{
    try {
        CAutoLock lock(m_lock);
        m_pending.erase(parameterId);
    } catch (...) {
    }
}

void CCommunicationOptimizer::AddPending(int parameterId)
{
    try {
        CAutoLock lock(m_lock);
        CParameterBase* parameter = m_pParameters->GetActiveDataSet()->LookupParameter(parameterId);
        if (parameter && parameter->GetKind() == 1) {
            m_pending.insert(parameterId);
        }
    } catch (...) {
    }
}

// The loop does not stop at the first new value, because every resolved one has to be claimed.
// With 10 pending and a reply bringing 10 and 11, 10 is passed over, 11 is inserted and the answer
// is true; a second call then answers false.
bool CCommunicationOptimizer::NeedsRead(int parameterId)
{
    bool needed = false;
    try {
        CAutoLock lock(m_lock);
        const std::vector<ReplyValue> values = FindReplyValues(parameterId);
        for (const ReplyValue& value : values) {
            if (!value.resolved) {
                needed = true; // an unresolved element or an unknown kind counts as new
                continue;
            }
            // IsPending takes m_lock again on the thread that already holds it, so the lock has to
            // be re-entrant. RemovePendingOfCommand relies on the same.
            if (IsPending(value.parameterId)) {
                continue;
            }
            needed = true;
            // A failed insert loses only the claim; the value still counts as needed.
            try {
                m_pending.insert(value.parameterId);
            } catch (...) {
            }
        }
    } catch (...) {
        return false;
    }
    return needed;
}

void CCommunicationOptimizer::Clear()
{
    try {
        CAutoLock lock(m_lock);
        m_pending.clear();
    } catch (...) {
    }
}

void CCommunicationOptimizer::RemovePendingOfCommand(int parameterId)
{
    try {
        CAutoLock lock(m_lock);
        for (const ReplyValue& value : FindReplyValues(parameterId)) {
            if (value.resolved) {
                RemovePending(value.parameterId);
            }
        }
    } catch (...) {
    }
}

bool CCommunicationOptimizer::IsPending(int parameterId)
{
    try {
        CAutoLock lock(m_lock);
        return m_pending.count(parameterId) != 0;
    } catch (...) {
        return false;
    }
}
