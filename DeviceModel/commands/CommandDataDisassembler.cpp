/*
 * Turns the hex text of a reply into parameter values in two passes, and computes the length a
 * reply should have. The first pass walks the items with a position, the length of the open bit
 * group and the mask bits taken in it, and queues the values in m_pending. The second writes the
 * queue to the active data set and releases claims with the optimizer. The length count and the
 * check for available bytes repeat the same grouping rules, so a change to these rules has to be
 * made in all three places.
 */
#include "DeviceModel/commands/CommandDataDisassembler.h"

#include "DeviceModel/commands/CommunicationOptimizer.h"
#include "DeviceModel/commands/HARTCommunicationService.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/ParameterBase.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/Logger.h"

#include <algorithm>

namespace {

const wchar_t* const kSource = L"CommandDataDisassembler";

// The caller passes its own __LINE__, so the exception names the check that failed and not this
// helper.
[[noreturn]] void ThrowTooShort(int line)
{
    throw CBaseException(FormatLocation(L"CCommandDataDisassembler::DisassembleDataForParameter", kSource, line), 555,
                         _bstr_t(L"Not enough bytes received from device!"));
}

} // namespace

CCommandDataDisassembler::CCommandDataDisassembler(IParameters* parameters, BYTE flag1, BYTE flag2,
                                                   CHARTCommunicationService* service)
    : CCommandDataBase(parameters, flag1, flag2), m_pService(service)
{
}

CCommandDataDisassembler::~CCommandDataDisassembler() = default;

DWORD CCommandDataDisassembler::GetExpectedDataLength(const TransactionItemRefs& items) const
{
    DWORD total = 0;
    // Holds the bytes of the open group, which are added to the total only when the group closes.
    // Masks 0xF0 and 0x0F followed by a 4-byte value without a mask count 1 + 4 = 5 bytes.
    int groupLength = 0;
    DWORD groupMask = 0;
    IVirtualMemory* dataSet = m_pParameters->GetActiveDataSet();
    for (const CTransactionItem* item : items) {
        if (item->m_kind == CTransactionItem::Constant) {
            // The constant follows the bytes of a bit group before it.
            total += static_cast<DWORD>(groupLength);
            groupLength = 0;
            groupMask = 0;
            total += 1;
            continue;
        }
        CPrimitiveParameter* parameter = nullptr;
        if (item->m_kind == CTransactionItem::Parameter) {
            parameter = dataSet->GetPrimitiveParameter(item->m_id);
        } else if (item->m_kind == CTransactionItem::Element) {
            parameter = ResolveElement(*item);
        }
        if (!parameter) {
            continue;
        }
        if (item->m_mask == 0) {
            total += static_cast<DWORD>(groupLength);
            groupLength = 0;
            groupMask = 0;
            total += parameter->GetSize();
        } else {
            const int itemGroupLength = GroupLength(*item);
            // A new group starts when the item's bits are taken already or the open group is too
            // short for it. After mask 0x0F a second 0x0F opens another byte, while 0xF0 joins the
            // first one. With no group open the length is 0, which makes the first masked item
            // open one.
            if ((item->m_mask & groupMask) != 0 || groupLength < itemGroupLength) {
                total += static_cast<DWORD>(groupLength);
                groupLength = itemGroupLength;
                groupMask = item->m_mask;
            }
            groupMask |= item->m_mask;
        }
    }
    // A group still open at the end of the list has not been counted yet.
    return total + static_cast<DWORD>(groupLength);
}

void CCommandDataDisassembler::DisassembleData(const TransactionItemRefs& items, const _bstr_t& reply)
{
    Disassemble(items, reply, false);
}

void CCommandDataDisassembler::DisassembleAvailableData(const TransactionItemRefs& items, const _bstr_t& reply)
{
    Disassemble(items, reply, true);
}

ULONGLONG CCommandDataDisassembler::NeededEnd(const CTransactionItem& item, DWORD size, DWORD position, int groupLength,
                                              DWORD groupMask)
{
    // The sum is made in 64 bits so that a large size cannot wrap around and seem to fit. At
    // position 3 with a 1-byte group open, a 4-byte value without a mask ends at 3 + 1 + 4 = 8, so
    // a reply of 7 bytes does not hold it.
    const ULONGLONG open = static_cast<ULONGLONG>(position) + static_cast<DWORD>(groupLength);
    if (item.m_kind == CTransactionItem::Constant) {
        return open + 1;
    }
    if (item.m_mask == 0) {
        return open + size;
    }
    const int itemGroupLength = GroupLength(item);
    if ((item.m_mask & groupMask) != 0 || groupLength < itemGroupLength) {
        return open + static_cast<DWORD>(itemGroupLength);
    }
    // The item shares the group that is open, whose bytes an earlier item needed already.
    return open;
}

void CCommandDataDisassembler::Disassemble(const TransactionItemRefs& items, const _bstr_t& reply, bool availableOnly)
{
    CBinaryBuffer buffer(128);
    buffer.FromHexString(reply, false);
    DWORD position = 0;
    int groupLength = 0;
    DWORD groupMask = 0;
    // A pass that ended in an exception leaves its values in the queue; they must not be written
    // along with this reply.
    m_pending.clear();
    IVirtualMemory* dataSet = m_pParameters->GetActiveDataSet();
    // The items from this one on are not in the reply (only when the available bytes are taken).
    std::size_t missing = items.size();

    // First read every value, so that a fault of the reply leaves the parameters as they were.
    for (std::size_t index = 0; index < items.size(); ++index) {
        const CTransactionItem* item = items[index];
        CPrimitiveParameter* parameter = nullptr;
        if (item->m_kind == CTransactionItem::Parameter) {
            parameter = dataSet->GetPrimitiveParameter(item->m_id);
        } else if (item->m_kind == CTransactionItem::Element) {
            parameter = ResolveElement(*item);
            if (!parameter) {
                continue;
            }
        } else if (item->m_kind != CTransactionItem::Constant) {
            continue;
        }
        // This test must come before the item moves the position, since it works from the state in
        // which the item finds the group. The first item that does not fit ends the pass, even if
        // a shorter one follows.
        if (availableOnly && NeededEnd(*item, parameter ? parameter->GetSize() : 0, position, groupLength, groupMask) >
                                 buffer.GetSize()) {
            missing = index;
            break;
        }
        if (item->m_kind == CTransactionItem::Constant) {
            // The position stays at the start of an open group until something closes it, so the
            // group's bytes are passed here before the constant is read.
            position += static_cast<DWORD>(groupLength);
            groupLength = 0;
            groupMask = 0;
            // A reply constant is consumed and traced, not compared: devices fill such bytes
            // with values of their own (expansion codes, echoed codes).
            BYTE received = 0;
            buffer.Read(&received, 1, position);
            GetLogger().Log(LOG_LEVEL_TRACE, _bstr_t(L""),
                            FormatLocation(L"CCommandDataDisassembler::DisassembleData", kSource, __LINE__),
                            _bstr_t(L"A constant was in the response"),
                            CConversions::to_string(static_cast<int>(received)));
            position += 1;
            continue;
        }
        const int parameterId = item->m_kind == CTransactionItem::Parameter ? item->m_id : parameter->GetId();
        DisassembleDataForParameter(*item, parameterId, buffer, position, groupLength, groupMask);
    }

    // Then write them.
    std::vector<PendingValue> values;
    // The swap empties the member before the first write, so nothing stays queued if a write
    // throws.
    values.swap(m_pending);
    ICommunicationOptimizer* optimizer = m_pService ? m_pService->GetOptimizer() : nullptr;
    for (const PendingValue& value : values) {
        dataSet->SetParameterData(value.parameterId, value.bytes.data());
        if (CParameterBase* parameter = dataSet->LookupParameter(value.parameterId)) {
            GetLogger().Log(LOG_LEVEL_TRACE, _bstr_t(L""),
                            FormatLocation(L"CCommandDataDisassembler::DisassembleData", kSource, __LINE__),
                            _bstr_t(L"Parameter name") + parameter->GetName(), TraceValue(parameter));
        }
        if (optimizer) {
            optimizer->RemovePending(value.itemId);
            if (value.itemId != value.parameterId) {
                // An element of an index array or collection is released by its own id too.
                optimizer->RemovePending(value.parameterId);
            }
        }
    }
    if (optimizer) {
        // When no item was cut off, missing equals the number of items and this loop does nothing.
        for (std::size_t index = missing; index < items.size(); ++index) {
            const CTransactionItem* item = items[index];
            if (item->m_kind == CTransactionItem::Constant) {
                continue;
            }
            optimizer->RemovePending(item->m_id);
            if (item->m_kind == CTransactionItem::Element) {
                try {
                    if (CPrimitiveParameter* element = ResolveElement(*item)) {
                        optimizer->RemovePending(element->GetId());
                    }
                } catch (...) {
                    // An element that resolves to nothing holds no claim of its own.
                }
            }
        }
    }
}

void CCommandDataDisassembler::DisassembleDataForParameter(const CTransactionItem& item, int parameterId,
                                                           const CBinaryBuffer& reply, DWORD& position,
                                                           int& groupLength, DWORD& groupMask)
{
    CPrimitiveParameter* parameter = m_pParameters->GetActiveDataSet()->GetPrimitiveParameter(parameterId);
    const DWORD size = parameter->GetSize();
    const DWORD received = reply.GetSize();

    PendingValue value{parameterId, item.m_id, std::vector<BYTE>(size, 0)};
    if (item.m_mask == 0) {
        position += static_cast<DWORD>(groupLength);
        groupLength = 0;
        groupMask = 0;
        if (static_cast<ULONGLONG>(position) + size > received) {
            ThrowTooShort(__LINE__);
        }
        if (size > 0) {
            std::copy(reply.GetData() + position, reply.GetData() + position + size, value.bytes.begin());
        }
        // The reply carries the most significant byte first. Byte order 0 turns the value round,
        // so 12 34 (hex) is queued as 34 12; other byte orders keep the order of the reply.
        if (parameter->GetByteOrder() == 0 && size >= 2) {
            std::reverse(value.bytes.begin(), value.bytes.end());
        }
        position += size;
    } else {
        const int itemGroupLength = GroupLength(item);
        if ((item.m_mask & groupMask) != 0 || groupLength < itemGroupLength) {
            // The previous group is passed only now, because the items that shared it were all
            // read from its start.
            if (groupLength > 0) {
                position += static_cast<DWORD>(groupLength);
            }
            groupLength = itemGroupLength;
            groupMask = item.m_mask;
        }
        // The whole group must have arrived, not only as many bytes as the value is wide.
        if (size > 4) {
            // The loop that stores the bytes shifts a 32-bit value by 8 bits per byte. A fifth
            // byte would need a shift by 32, which C++ leaves undefined.
            throw CBaseException(
                FormatLocation(L"CCommandDataDisassembler::DisassembleDataForParameter", kSource, __LINE__),
                _bstr_t(L"A value under a bit mask is wider than 4 bytes"), CConversions::to_string(parameterId));
        }
        if (static_cast<ULONGLONG>(position) + static_cast<DWORD>(groupLength) > received) {
            ThrowTooShort(__LINE__);
        }
        // The group is joined with its first byte as the most significant. Bytes 12 34 (hex) under
        // mask 0x0FF0 give 0x1234, then 0x0230 after masking, and 0x23 after the shift by 4.
        ULONGLONG group = 0;
        for (int i = 0; i < groupLength; ++i) {
            group = (group << 8) | reply.GetData()[position + static_cast<DWORD>(i)];
        }
        const DWORD bits = static_cast<DWORD>((group & item.m_mask) >> MaskShift(item.m_mask));
        // Masked values are stored least significant byte first without a look at the parameter's
        // byte order. Bytes above the extracted bits become zero.
        for (DWORD i = 0; i < size; ++i) {
            value.bytes[i] = static_cast<BYTE>(bits >> (8 * i));
        }
        // Marks the bits as taken, so that a later item that overlaps them opens the next group.
        groupMask |= item.m_mask;
    }
    m_pending.push_back(std::move(value));
}
