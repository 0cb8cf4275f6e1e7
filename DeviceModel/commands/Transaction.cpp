/*
 * Builds, copies and hands out the ordered item lists that describe the request and reply bytes of
 * a transaction. The Add methods append, so the order of the calls is the order of the items. The
 * lists own their items, while the getters return plain pointers to them. Copies are deep and
 * share no item or index path with their source.
 */
#include "DeviceModel/commands/Transaction.h"

#include "DeviceModel/parameters/IndexPathEntry.h"

namespace {

// Takes ownership of path, which is null for items that need no index path. m_constant keeps its
// default of 0.
std::unique_ptr<CTransactionItem> MakeItem(int id, int kind, DWORD mask, int extraValue, int groupLength,
                                           IndexPath* path)
{
    auto item = std::make_unique<CTransactionItem>();
    item->m_id = id;
    item->m_kind = kind;
    item->m_mask = mask;
    item->m_extraValue = extraValue;
    item->m_groupLength = groupLength;
    item->m_pIndexPath.reset(path);
    return item;
}

// m_id stays 0 here, so m_kind has to be checked before m_id is read as a parameter.
std::unique_ptr<CTransactionItem> MakeConstant(BYTE value)
{
    auto item = std::make_unique<CTransactionItem>();
    item->m_kind = CTransactionItem::Constant;
    item->m_constant = value;
    return item;
}

TransactionItemList CopyItems(const TransactionItemList& items)
{
    TransactionItemList copy;
    copy.reserve(items.size());
    for (const auto& item : items) {
        // The index path is cloned because both items delete their own. A shared pointer value
        // would be freed twice.
        auto same = MakeItem(item->m_id, item->m_kind, item->m_mask, item->m_extraValue, item->m_groupLength,
                             item->m_pIndexPath ? new IndexPath(*item->m_pIndexPath) : nullptr);
        // MakeItem has no argument for the constant, so without this line a copied constant 0x5A
        // would become 0.
        same->m_constant = item->m_constant;
        copy.push_back(std::move(same));
    }
    return copy;
}

// The pointers survive later Add calls, since the items live on the heap and not inside the
// vector. They dangle once the transaction is destroyed or CopyItemsFrom replaces its lists.
TransactionItemRefs Refs(const TransactionItemList& items)
{
    TransactionItemRefs refs;
    refs.reserve(items.size());
    for (const auto& item : items) {
        refs.push_back(item.get());
    }
    return refs;
}

} // namespace

CTransactionItem::CTransactionItem() = default;
CTransactionItem::~CTransactionItem() = default;

CTransaction::CTransaction(int transactionNumber) : m_transactionNumber(transactionNumber) {}

CTransaction::~CTransaction() = default;

// Creates a plain CTransaction. A derived class that must keep its type has to override this, and
// can use CopyItemsFrom for the common part.
std::unique_ptr<CTransaction> CTransaction::Copy() const
{
    auto copy = std::make_unique<CTransaction>(m_transactionNumber);
    copy->CopyItemsFrom(*this);
    return copy;
}

// Replaces both lists rather than appending to them. The transaction number is left as it is.
void CTransaction::CopyItemsFrom(const CTransaction& other)
{
    m_requestItems = CopyItems(other.m_requestItems);
    m_replyItems = CopyItems(other.m_replyItems);
    m_descriptionKey = other.m_descriptionKey;
}

void CTransaction::AddRequestItem(int parameterId, DWORD mask, int extraValue, int groupLength)
{
    m_requestItems.push_back(
        MakeItem(parameterId, CTransactionItem::Parameter, mask, extraValue, groupLength, nullptr));
}

void CTransaction::AddReplyItem(int parameterId, DWORD mask, int extraValue, int groupLength)
{
    m_replyItems.push_back(MakeItem(parameterId, CTransactionItem::Parameter, mask, extraValue, groupLength, nullptr));
}

void CTransaction::AddRequestArrayItem(int arrayId, IndexPath* path, DWORD mask, int extraValue, int groupLength)
{
    m_requestItems.push_back(MakeItem(arrayId, CTransactionItem::Element, mask, extraValue, groupLength, path));
}

void CTransaction::AddReplyArrayItem(int arrayId, IndexPath* path, DWORD mask, int extraValue, int groupLength)
{
    m_replyItems.push_back(MakeItem(arrayId, CTransactionItem::Element, mask, extraValue, groupLength, path));
}

void CTransaction::AddRequestConstant(BYTE value)
{
    m_requestItems.push_back(MakeConstant(value));
}

void CTransaction::AddReplyConstant(BYTE value)
{
    m_replyItems.push_back(MakeConstant(value));
}

TransactionItemRefs CTransaction::GetRequestItems() const
{
    return Refs(m_requestItems);
}

TransactionItemRefs CTransaction::GetReplyItems() const
{
    return Refs(m_replyItems);
}
