// Takes the bytes of a HART reply data field apart into parameter values and counts how many reply
// bytes a transaction expects.
#pragma once

#include "DeviceModel/commands/CommandDataBase.h"
#include "DeviceModel/parameters/BinaryBuffer.h"

#include <vector>

class CHARTCommunicationService;

class CCommandDataDisassembler : public CCommandDataBase {
public:
    CCommandDataDisassembler(IParameters* parameters, BYTE flag1, BYTE flag2, CHARTCommunicationService* service);
    ~CCommandDataDisassembler() override;

    // Reads every value of the reply and only then writes them into the parameters, so that a reply
    // that is too short or carries a wrong constant changes nothing.
    void DisassembleData(const TransactionItemRefs& items, const _bstr_t& reply);
    // For a reply whose length varies with the device: takes apart the items that the reply holds
    // completely, in order up to the first one it does not. The later items keep their values and
    // states; their claims with the optimizer are released, as no reply will bring them.
    void DisassembleAvailableData(const TransactionItemRefs& items, const _bstr_t& reply);
    // Reads one value at the position (or inside the open group) and queues it for writing.
    virtual void DisassembleDataForParameter(const CTransactionItem& item, int parameterId, const CBinaryBuffer& reply,
                                             DWORD& position, int& groupLength, DWORD& groupMask);
    DWORD GetExpectedDataLength(const TransactionItemRefs& items) const;

private:
    void Disassemble(const TransactionItemRefs& items, const _bstr_t& reply, bool availableOnly);
    // The end of the reply bytes that the item needs at the position, with the bit group open there.
    static ULONGLONG NeededEnd(const CTransactionItem& item, DWORD size, DWORD position, int groupLength,
                               DWORD groupMask);

    struct PendingValue {
        int parameterId;
        int itemId;
        std::vector<BYTE> bytes;
    };
    std::vector<PendingValue> m_pending;
    CHARTCommunicationService* m_pService;
};
