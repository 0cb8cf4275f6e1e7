/*
 * Gives the assembler and the disassembler access to parameters of the active data set and holds
 * the bit group arithmetic they share. A transaction item is turned into a primitive parameter
 * according to its kind, through its id or through its index path, and null stands for a result
 * that is not a primitive parameter. The mask helpers are static and depend on their argument
 * alone.
 */
#include "DeviceModel/commands/CommandDataBase.h"

#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/IndexPathEntry.h"
#include "DeviceModel/parameters/ParameterBase.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/LogSecret.h"

CCommandDataBase::CCommandDataBase(IParameters* parameters, BYTE flag1, BYTE flag2)
    : m_pParameters(parameters), m_flag1(flag1), m_flag2(flag2)
{
}

CCommandDataBase::~CCommandDataBase() = default;

const BYTE* CCommandDataBase::GetParameterData(int parameterId, DWORD& size) const
{
    CAutoLock lock(m_pParameters->GetLock());
    CParameterBase* parameter = m_pParameters->GetActiveDataSet()->GetParameter(parameterId);
    if (!parameter) {
        size = 0;
        return nullptr;
    }
    size = parameter->GetSize();
    return parameter->GetData();
}

// A length set in the item wins; otherwise the highest non-zero byte of the mask decides. Mask
// 0x0300 gives 2, and mask 0 falls through to 1.
int CCommandDataBase::GroupLength(const CTransactionItem& item)
{
    if (item.m_groupLength != 0) {
        return item.m_groupLength;
    }
    if (item.m_mask >= 0x1000000u) {
        return 4;
    }
    if (item.m_mask & 0xFF0000u) {
        return 3;
    }
    if (item.m_mask & 0xFF00u) {
        return 2;
    }
    return 1;
}

int CCommandDataBase::MaskShift(DWORD mask)
{
    // Without this return a zero mask would never leave the loop below, as no shift can bring up a
    // set bit. Mask 0x38 gives 3.
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while ((mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

CPrimitiveParameter* CCommandDataBase::ResolveElement(const CTransactionItem& item) const
{
    static const IndexPath emptyPath;
    IVirtualMemory* dataSet = m_pParameters->GetActiveDataSet();
    // An item without an index path is resolved with the empty one; the cast then turns a result
    // that is not primitive into null.
    CParameterBase* element =
        ResolveParameterReference(dataSet, item.m_id, item.m_pIndexPath ? *item.m_pIndexPath : emptyPath);
    return dynamic_cast<CPrimitiveParameter*>(element);
}

CPrimitiveParameter* CCommandDataBase::ItemParameter(const CTransactionItem& item) const
{
    switch (item.m_kind) {
    case CTransactionItem::Parameter:
        return dynamic_cast<CPrimitiveParameter*>(m_pParameters->GetActiveDataSet()->LookupParameter(item.m_id));
    case CTransactionItem::Element:
        return ResolveElement(item);
    default:
        return nullptr;
    }
}

_bstr_t CCommandDataBase::TraceValue(CParameterBase* parameter)
{
    if (parameter->IsSecret()) {
        return MaskSecret(_bstr_t(L""), true);
    }
    return parameter->GetEngineeringValue();
}

bool CCommandDataBase::CarriesSecret(const TransactionItemRefs& items) const
{
    for (const CTransactionItem* item : items) {
        try {
            if (CPrimitiveParameter* parameter = ItemParameter(*item); parameter && parameter->IsSecret()) {
                return true;
            }
        } catch (...) {
            // An item that cannot be resolved carries nothing; its failure shows where it is used.
        }
    }
    return false;
}
