/*
 * Turns the request items of a transaction into bytes, in item order. Constants and values without
 * a mask are appended directly, while masked values are first merged in a group of bytes shared by
 * neighbouring items. The group's bytes, length and mask live in AssembleData and are passed by
 * reference to AssembleDataForParameter, so they carry over from item to item. Whatever ends a
 * group must flush it before it appends its own bytes, or the order of the data would change.
 */
#include "DeviceModel/commands/CommandDataAssembler.h"

#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/ParameterBase.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/Logger.h"

#include <algorithm>

namespace {

const wchar_t* const kSource = L"CommandDataAssembler";

void Trace(const _bstr_t& message, const _bstr_t& details, int line)
{
    GetLogger().Log(LOG_LEVEL_TRACE, _bstr_t(L""),
                    FormatLocation(L"CCommandDataAssembler::AssembleData", kSource, line), message, details);
}

void FlushGroup(std::vector<BYTE>& groupBytes, CBinaryBuffer& buffer)
{
    if (!groupBytes.empty()) {
        buffer.AppendBytes(groupBytes.data(), static_cast<DWORD>(groupBytes.size()));
        groupBytes.clear();
    }
}

} // namespace

CCommandDataAssembler::CCommandDataAssembler(IParameters* parameters, BYTE flag1, BYTE flag2)
    : CCommandDataBase(parameters, flag1, flag2)
{
}

CCommandDataAssembler::~CCommandDataAssembler() = default;

void CCommandDataAssembler::AssembleData(const TransactionItemRefs& items, CBinaryBuffer& buffer)
{
    std::vector<BYTE> groupBytes;
    int groupLength = 0;
    DWORD groupMask = 0;
    for (const CTransactionItem* item : items) {
        switch (item->m_kind) {
        case CTransactionItem::Constant:
            // A constant ends the bit group before it, so that the bytes keep the order of the items.
            FlushGroup(groupBytes, buffer);
            // Length and mask are reset together with the flushed bytes. With a stale length, the
            // next masked item could join the old group and write into the emptied vector.
            groupLength = 0;
            groupMask = 0;
            buffer.AppendBytes(&item->m_constant, 1);
            Trace(_bstr_t(L"A constant is added"), CConversions::to_string(static_cast<int>(item->m_constant)),
                  __LINE__);
            break;
        case CTransactionItem::Parameter: {
            CParameterBase* parameter = m_pParameters->GetActiveDataSet()->GetParameter(item->m_id);
            if (!parameter) {
                throw CBaseException(FormatLocation(L"CCommandDataAssembler::AssembleData", kSource, __LINE__),
                                     _bstr_t(L"Parameter of the request is unknown"),
                                     CConversions::to_string(item->m_id));
            }
            Trace(_bstr_t(L"Parameter name") + parameter->GetName(), TraceValue(parameter), __LINE__);
            AssembleDataForParameter(*item, item->m_id, groupBytes, groupLength, buffer, groupMask);
            break;
        }
        case CTransactionItem::Element: {
            CPrimitiveParameter* element = ResolveElement(*item);
            // An element that does not resolve adds no bytes and leaves an open group as it is,
            // whereas an unknown plain parameter above stops the assembly with an exception.
            if (!element) {
                break;
            }
            Trace(_bstr_t(L"Parameter name") + element->GetName(), TraceValue(element), __LINE__);
            AssembleDataForParameter(*item, element->GetId(), groupBytes, groupLength, buffer, groupMask);
            break;
        }
        default:
            break;
        }
    }
    // Masked values reach the buffer only by a flush, so without this one a group at the end of
    // the request would be lost.
    FlushGroup(groupBytes, buffer);
}

void CCommandDataAssembler::AssembleDataForParameter(const CTransactionItem& item, int parameterId,
                                                     std::vector<BYTE>& groupBytes, int& groupLength,
                                                     CBinaryBuffer& buffer, DWORD& groupMask)
{
    DWORD size = 0;
    const BYTE* data = GetParameterData(parameterId, size);
    // A size without data counts as empty: an unmasked item then adds nothing, while a masked one
    // still claims its bits and leaves them zero.
    if (!data && size != 0) {
        size = 0;
    }

    if (item.m_mask == 0) {
        FlushGroup(groupBytes, buffer);
        groupMask = 0;
        groupLength = 0;
        if (size == 0) {
            return;
        }
        // Remembers where this value begins, so that the reversal below leaves the bytes of
        // earlier items alone.
        const DWORD start = buffer.GetSize();
        buffer.WriteBytes(size, data, start);
        CPrimitiveParameter* primitive =
            dynamic_cast<CPrimitiveParameter*>(m_pParameters->GetActiveDataSet()->GetParameter(parameterId));
        // With byte order 0 the stored bytes 34 12 go out as 12 34. A parameter that is not
        // primitive is sent as it is stored.
        if (primitive && primitive->GetByteOrder() == 0 && size >= 2) {
            std::reverse(buffer.GetData() + start, buffer.GetData() + start + size);
        }
        return;
    }

    const int itemGroupLength = GroupLength(item);
    // A new group starts when the item's bits are already taken or the open group is too short for
    // it. Masks 0xF0 and 0x0F with length 1 share a byte; a further item with mask 0x0F overlaps
    // and opens the next one.
    if ((item.m_mask & groupMask) != 0 || groupLength < itemGroupLength) {
        FlushGroup(groupBytes, buffer);
        groupLength = itemGroupLength;
        groupMask = item.m_mask;
        groupBytes.assign(static_cast<std::size_t>(groupLength), 0);
    }
    groupMask |= item.m_mask;

    // The value is collected in a DWORD, and a fifth byte would need a shift by 32, which is
    // undefined for that type.
    if (size > 4) {
        throw CBaseException(FormatLocation(L"CCommandDataAssembler::AssembleDataForParameter", kSource, __LINE__),
                             _bstr_t(L"A value under a bit mask is wider than 4 bytes"),
                             CConversions::to_string(parameterId));
    }
    DWORD value = 0;
    for (DWORD i = 0; i < size; ++i) {
        value |= static_cast<DWORD>(data[i]) << (8 * i);
    }
    const int shift = MaskShift(item.m_mask);
    // Bits that do not fit the mask are cut off. With mask 0xF0 and a shift of 4, the value 3
    // becomes 0x30 and 0x13 gives 0x30 too; a 5 under mask 0x0F then completes the byte to 0x35.
    const DWORD placed = ((item.m_mask >> shift) & value) << shift;
    // Writes the most significant byte first: in a group of 2, 0x1234 adds 0x12 to the first byte
    // and 0x34 to the second. In a group longer than 4 bytes the leading ones get nothing from
    // this item, as the placed value has only 4.
    for (int j = 0; j < groupLength; ++j) {
        const int byteIndex = groupLength - 1 - j;
        if (byteIndex < 4) {
            groupBytes[static_cast<std::size_t>(j)] |= static_cast<BYTE>(placed >> (8 * byteIndex));
        }
    }
}
