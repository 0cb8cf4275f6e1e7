// The request and reply items of one transaction of a command: how the bytes of a HART request and
// reply data field map onto parameters.
#pragma once

#include "DeviceModel/parameters/IndexPathEntry.h"
#include "DeviceModel/parameters/SharedTexts.h"

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

#include <memory>
#include <vector>

struct CTransactionItem {
    enum Kind : int {
        Parameter = 0, // the value of the parameter m_id
        Constant = 1,  // the byte m_constant
        Element = 2,   // the value of the element that m_pIndexPath selects in the array or collection m_id
    };

    CTransactionItem();
    CTransactionItem(const CTransactionItem&) = delete;
    CTransactionItem& operator=(const CTransactionItem&) = delete;
    virtual ~CTransactionItem();

    int m_id = 0;
    BYTE m_constant = 0;
    int m_kind = Parameter;
    int m_extraValue = -1;
    // 0: the whole value; otherwise the bits of a bit group that carry the value.
    DWORD m_mask = 0;
    // Byte length of the bit group; 0: derived from the mask.
    int m_groupLength = 0;
    std::unique_ptr<IndexPath> m_pIndexPath;
};

using TransactionItemList = std::vector<std::unique_ptr<CTransactionItem>>;
// A copy of an item list: the items themselves stay with their transaction.
using TransactionItemRefs = std::vector<CTransactionItem*>;

class CTransaction {
public:
    explicit CTransaction(int transactionNumber);
    CTransaction(const CTransaction&) = delete;
    CTransaction& operator=(const CTransaction&) = delete;
    virtual ~CTransaction();

    int GetTransactionNumber() const { return m_transactionNumber; }
    // A transaction of its own with the same items and description.
    virtual std::unique_ptr<CTransaction> Copy() const;

    void AddRequestItem(int parameterId, DWORD mask, int extraValue, int groupLength);
    void AddReplyItem(int parameterId, DWORD mask, int extraValue, int groupLength);
    // The item takes ownership of the path.
    void AddRequestArrayItem(int arrayId, IndexPath* path, DWORD mask, int extraValue, int groupLength);
    void AddReplyArrayItem(int arrayId, IndexPath* path, DWORD mask, int extraValue, int groupLength);
    void AddRequestConstant(BYTE value);
    void AddReplyConstant(BYTE value);

    TransactionItemRefs GetRequestItems() const;
    TransactionItemRefs GetReplyItems() const;
    bool HasRequestItems() const { return !m_requestItems.empty(); }
    bool HasReplyItems() const { return !m_replyItems.empty(); }

    _bstr_t GetDescriptionKey() const { return m_descriptionKey; }
    void SetDescriptionKey(const _bstr_t& key) { m_descriptionKey = SharedTexts::Share(key); }

protected:
    // The items and description of the other transaction, copied into this one.
    void CopyItemsFrom(const CTransaction& other);

private:
    int m_transactionNumber;
    TransactionItemList m_requestItems;
    TransactionItemList m_replyItems;
    _bstr_t m_descriptionKey;
};
