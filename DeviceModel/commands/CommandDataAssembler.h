// Turns the request items of a transaction into the bytes of a HART request data field.
#pragma once

#include "DeviceModel/commands/CommandDataBase.h"
#include "DeviceModel/parameters/BinaryBuffer.h"

#include <vector>

class CCommandDataAssembler : public CCommandDataBase {
public:
    CCommandDataAssembler(IParameters* parameters, BYTE flag1, BYTE flag2);
    ~CCommandDataAssembler() override;

    // Appends the items to the buffer (most significant byte first on the wire).
    void AssembleData(const TransactionItemRefs& items, CBinaryBuffer& buffer);
    // Places one parameter value, whole or into the open bit group.
    virtual void AssembleDataForParameter(const CTransactionItem& item, int parameterId, std::vector<BYTE>& groupBytes,
                                          int& groupLength, CBinaryBuffer& buffer, DWORD& groupMask);
};
