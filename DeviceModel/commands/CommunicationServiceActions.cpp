// The parameter actions that run around read and write commands, and the reading of unit
// parameters before a read command.
#include "DeviceModel/commands/CommunicationService.h"

#include "DeviceModel/commands/Command.h"
#include "DeviceModel/commands/CommunicationOptimizer.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/IndexPathEntry.h"
#include "DeviceModel/parameters/Operations.h"
#include "DeviceModel/parameters/ParameterAction.h"
#include "DeviceModel/parameters/ParameterBase.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "dtmframework/foundation/BaseException.h"

#include <algorithm>

namespace {

const wchar_t* const kSource = L"CommunicationService";

// The numbers follow the order of the enum Action, from PreRead as 0 to PostWrite as 3. It is
// passed as an int because the enum is protected and cannot be named by a free function.
// Reordering the enum would put wrong method names into error locations, here and in
// WalkMethodName.
const wchar_t* ActionMethodName(int action)
{
    switch (action) {
    case 0:
        return L"CCommunicationService::ExecutePreReadAction";
    case 1:
        return L"CCommunicationService::ExecutePreWriteAction";
    case 2:
        return L"CCommunicationService::ExecutePostReadAction";
    default:
        return L"CCommunicationService::ExecutePostWriteAction";
    }
}

// Names the walk over a transaction, where ActionMethodName names the call for a single parameter;
// the numbering is the same.
const wchar_t* WalkMethodName(int action)
{
    switch (action) {
    case 0:
        return L"CCommunicationService::ExecutePossiblePreReadActions";
    case 1:
        return L"CCommunicationService::ExecutePossiblePreWriteActions";
    case 2:
        return L"CCommunicationService::ExecutePossiblePostReadActions";
    default:
        return L"CCommunicationService::ExecutePossiblePostWriteActions";
    }
}

} // namespace

// Having nothing to do counts as success: without operations, without action support in the
// parameter or without a method id the answer is true. False means that the method was called and
// answered false or threw, and a walk over a transaction then stops the transfer.
bool CCommunicationService::ExecuteAction(int parameterId, Action action)
{
    if (!m_pOperations) {
        return true;
    }
    CParameterBase* parameter = m_pParameters->GetActiveDataSet()->GetParameter(parameterId);
    // The cast gives null for a null parameter as well as for one without actions, so an unknown
    // id also ends in true here.
    auto* actions = dynamic_cast<IParameterAction*>(parameter);
    if (!actions) {
        return true;
    }
    LONG methodId = 0;
    switch (action) {
    case Action::PreRead:
        methodId = actions->GetPreReadAction();
        break;
    case Action::PreWrite:
        methodId = actions->GetPreWriteAction();
        break;
    case Action::PostRead:
        methodId = actions->GetPostReadAction();
        break;
    case Action::PostWrite:
        methodId = actions->GetPostWriteAction();
        break;
    }
    if (methodId == 0) {
        return true;
    }
    if (m_pOperations->IsMethodRunning()) {
        // One method runs at a time: an action that falls due while a device method runs is skipped.
        return true;
    }
    bool result = false;
    CBaseException error;
    try {
        const _bstr_t userInterfaceId(L"");
        result = m_pOperations->CallMethod(methodId, userInterfaceId);
    }
    FRAMEWORK_CATCH_CAPTURE(ActionMethodName(static_cast<int>(action)), error)
    if (error.IsSet()) {
        // The exception ends here and becomes false. Its text is kept only in the log, since the
        // walk throws a general error of its own.
        LogDeviceModel(0, _bstr_t(L"Error executing action"), error.GetErrorText());
        return false;
    }
    return result;
}

bool CCommunicationService::ExecutePreReadAction(int parameterId)
{
    return ExecuteAction(parameterId, Action::PreRead);
}

bool CCommunicationService::ExecutePreWriteAction(int parameterId)
{
    return ExecuteAction(parameterId, Action::PreWrite);
}

bool CCommunicationService::ExecutePostReadAction(int parameterId)
{
    return ExecuteAction(parameterId, Action::PostRead);
}

bool CCommunicationService::ExecutePostWriteAction(int parameterId)
{
    return ExecuteAction(parameterId, Action::PostWrite);
}

// Runs one kind of action for the parameters of a transaction, in item order. The first failure
// throws, so the actions of later items do not run. A transaction number that the command does not
// have is passed over without an error.
void CCommunicationService::ExecuteActionsOfTransaction(CCommand& command, int transactionNumber, Action action)
{
    CTransaction* transaction = command.FindTransaction(transactionNumber);
    if (!transaction) {
        return;
    }
    // A read fills parameters from the reply and a write sends them in the request, so the action
    // decides which item list counts. PostWrite therefore walks the request items, not the reply.
    const bool replyItems = action == Action::PreRead || action == Action::PostRead;
    const TransactionItemRefs items = replyItems ? transaction->GetReplyItems() : transaction->GetRequestItems();
    // Stands in for the path of an element that has none, so that the reference can still be
    // resolved.
    static const IndexPath emptyPath;
    for (const CTransactionItem* item : items) {
        int parameterId = 0;
        if (item->m_kind == CTransactionItem::Parameter) {
            parameterId = item->m_id;
        } else if (item->m_kind == CTransactionItem::Element) {
            CParameterBase* element = ResolveParameterReference(m_pParameters->GetActiveDataSet(), item->m_id,
                                                                item->m_pIndexPath ? *item->m_pIndexPath : emptyPath);
            auto* primitive = dynamic_cast<CPrimitiveParameter*>(element);
            // An element that does not lead to a primitive parameter has no id to run an action
            // for. It is skipped and does not fail the transfer.
            if (!primitive) {
                continue;
            }
            parameterId = primitive->GetId();
        } else {
            continue;
        }
        if (!ExecuteAction(parameterId, action)) {
            // Every failed action stops the transfer with an error that the read or write reports.
            throw CBaseException(FormatLocation(WalkMethodName(static_cast<int>(action)), kSource, __LINE__),
                                 _bstr_t(L"Error executing action"), _bstr_t(L""));
        }
    }
    // Units are read after all pre-read actions have succeeded and before the walk returns. With
    // reply items 5 and 6 the order is action of 5, action of 6, then their units. Reads of
    // dependents leave the units out.
    if (action == Action::PreRead && !m_readingDependents) {
        ReadUnitParameters(items);
    }
}

// Of the four walks only this one can cause further reads, namely those of the unit parameters.
void CCommunicationService::ExecutePossiblePreReadActions(CCommand& command, int transactionNumber)
{
    ExecuteActionsOfTransaction(command, transactionNumber, Action::PreRead);
}

void CCommunicationService::ExecutePossiblePreWriteActions(CCommand& command, int transactionNumber)
{
    ExecuteActionsOfTransaction(command, transactionNumber, Action::PreWrite);
}

void CCommunicationService::ExecutePossiblePostReadActions(CCommand& command, int transactionNumber)
{
    ExecuteActionsOfTransaction(command, transactionNumber, Action::PostRead);
}

void CCommunicationService::ExecutePossiblePostWriteActions(CCommand& command, int transactionNumber)
{
    ExecuteActionsOfTransaction(command, transactionNumber, Action::PostWrite);
}

// The set keeps a unit shared by several values from being read more than once: items 5 and 6 with
// the common unit 9 give just 9. Only direct parameter items are considered, so the units of
// elements are not collected.
std::set<int> CCommunicationService::CollectUnitParameterIds(const TransactionItemRefs& items)
{
    std::set<int> ids;
    IVirtualMemory* dataSet = m_pParameters->GetActiveDataSet();
    for (const CTransactionItem* item : items) {
        if (item->m_kind != CTransactionItem::Parameter) {
            continue;
        }
        CPrimitiveParameter* parameter = dataSet->GetPrimitiveParameter(item->m_id);
        if (CPrimitiveParameter* unit = parameter->GetUnitParameter()) {
            ids.insert(static_cast<int>(unit->GetId()));
        }
    }
    return ids;
}

void CCommunicationService::ReadUnitParameters(TransactionItemRefs items)
{
    for (int unitId : CollectUnitParameterIds(items)) {
        // If unit 9 is itself among the items, as in a reply of 5 and 9, a separate read would
        // only fetch it twice.
        const bool ownValue = std::any_of(items.begin(), items.end(), [unitId](const CTransactionItem* item) {
            return item->m_kind == CTransactionItem::Parameter && item->m_id == unitId;
        });
        if (ownValue) {
            continue; // the command brings the unit itself
        }
        if (m_pOptimizer && m_pOptimizer->NeedsRead(unitId)) {
            m_pOptimizer->AddPending(unitId);
        }
        // A unit that cannot be read throws out of the walk, so the failure also reaches the
        // caller of ExecutePossiblePreReadActions.
        ReadParameter(unitId);
    }
}
