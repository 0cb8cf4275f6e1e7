// Shared base of the command data assembler and disassembler: access to the parameters of the
// active data set.
#pragma once

#include "DeviceModel/commands/Transaction.h"

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

class IParameters;
class CParameterBase;
class CPrimitiveParameter;

class CCommandDataBase {
public:
    CCommandDataBase(IParameters* parameters, BYTE flag1, BYTE flag2);
    CCommandDataBase(const CCommandDataBase&) = delete;
    CCommandDataBase& operator=(const CCommandDataBase&) = delete;
    virtual ~CCommandDataBase();

    // Under the parameter set's lock: the value bytes of the parameter in the active data set and
    // their number. The bytes stay valid after the lock is left (they lie in the data set's buffer).
    const BYTE* GetParameterData(int parameterId, DWORD& size) const;

    // Group length of a masked item: its own, or derived from the mask.
    static int GroupLength(const CTransactionItem& item);
    // Number of zero bits below the lowest set bit of the mask.
    static int MaskShift(DWORD mask);

    // The primitive parameter that an element item's index path reaches, or null.
    CPrimitiveParameter* ResolveElement(const CTransactionItem& item) const;
    // The parameter an item stands for (kind 0: by id, kind 2: resolved element), or null.
    CPrimitiveParameter* ItemParameter(const CTransactionItem& item) const;

    // The displayed value for a trace record; masked for a parameter marked secret.
    static _bstr_t TraceValue(CParameterBase* parameter);
    // Whether any parameter item of the list is marked secret (raw data then goes masked to traces).
    bool CarriesSecret(const TransactionItemRefs& items) const;

protected:
    IParameters* m_pParameters;
    BYTE m_flag1;
    BYTE m_flag2;
};
