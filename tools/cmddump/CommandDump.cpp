/*
 * Renders a command table as XML in one string stream and returns the text. The table's specs give
 * the order of commands and transactions, while the content comes from the command objects in the
 * container and the parameters of the data set. An item element is written in pieces: Items opens
 * it, Target adds the attributes of the parameter it reaches, and Bits adds the last ones and
 * closes it, so the three must run in that order. The read selection is fetched once and serves
 * both the selection part and the upload list.
 */
#include "tools/cmddump/CommandDump.h"

#include "tools/common/XmlText.h"

#include "DeviceModel/commands/CommandAssembler.h"
#include "DeviceModel/commands/CommandSelector.h"
#include "DeviceModel/commands/HARTCommand.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/ParameterBase.h"

#include <cstdio>
#include <sstream>

namespace {

std::string Escape(const std::string& text)
{
    return XmlEscape(text);
}

// Escaping after the conversion to UTF-8 is sound because the characters that XmlEscape replaces
// are ASCII and never occur inside a multi-byte sequence.
std::string Text(const _bstr_t& text)
{
    return Escape(text.utf8());
}

// Two digits are the minimum, not a limit: 2 gives 0x02 and 0x1FC gives 0x1FC. The longest DWORD
// needs ten characters and the terminator, which fits the buffer.
std::string Hex(DWORD value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// One bracket per step. A "=" marks a step whose number is the id of a parameter that supplies the
// index; without it the number is the index itself, as in [=538][1]. An empty path gives empty
// text.
std::string Path(const IndexPath& path)
{
    std::string text;
    for (const IndexPathEntry& step : path) {
        text += "[" + std::string(step.m_fromParameter ? "=" : "") + std::to_string(step.m_value) + "]";
    }
    return text;
}

// name and width of the parameter an item reaches now; "?" when it reaches none.
void Target(IVirtualMemory* dataSet, const CTransactionItem& item, std::ostringstream& out)
{
    CParameterBase* parameter = nullptr;
    // A path that cannot be resolved may throw. It is treated like a parameter that is not found,
    // so one such item shows "?" and the rest of the dump is still written.
    try {
        parameter =
            item.m_kind == CTransactionItem::Element
                ? ResolveParameterReference(dataSet, item.m_id, item.m_pIndexPath ? *item.m_pIndexPath : IndexPath())
                : dataSet->LookupParameter(item.m_id);
    } catch (...) {
        parameter = nullptr;
    }
    // Only an element needs the id of the parameter it reaches, because that differs from the
    // item's own id: element 46001 with path [=538][1] can end at parameter 107.
    if (item.m_kind == CTransactionItem::Element) {
        out << " parameter=\"" << (parameter ? std::to_string(parameter->GetId()) : "?") << "\"";
    }
    out << " name=\"" << (parameter ? Text(parameter->GetName()) : "?") << "\" width=\""
        << (parameter ? std::to_string(parameter->GetSize()) : "?") << "\"";
}

// Where the item's value lies in its bytes, and the extra value it was added with; closes the element.
void Bits(const CTransactionItem& item, std::ostringstream& out)
{
    out << " mask=\"" << Hex(item.m_mask) << "\" groupLength=\"" << item.m_groupLength << "\" extraValue=\""
        << item.m_extraValue << "\"/>\n";
}

void Items(const char* side, const TransactionItemRefs& items, IVirtualMemory* dataSet, std::ostringstream& out)
{
    // An empty side is still written, as a self-closing element, so each transaction shows both a
    // request and a reply.
    if (items.empty()) {
        out << "      <" << side << "/>\n";
        return;
    }
    out << "      <" << side << ">\n";
    for (const CTransactionItem* item : items) {
        switch (item->m_kind) {
        case CTransactionItem::Constant:
            // The cast makes the stream write digits, such as 245; a byte-sized type would go out
            // as a raw character.
            out << "        <Constant value=\"" << static_cast<int>(item->m_constant) << "\"/>\n";
            break;
        case CTransactionItem::Element:
            out << "        <Element id=\"" << item->m_id << "\" path=\""
                << Path(item->m_pIndexPath ? *item->m_pIndexPath : IndexPath()) << "\"";
            Target(dataSet, *item, out);
            Bits(*item, out);
            break;
        default:
            out << "        <Parameter id=\"" << item->m_id << "\"";
            Target(dataSet, *item, out);
            Bits(*item, out);
            break;
        }
    }
    out << "      </" << side << ">\n";
}

// The map yields the parameters in ascending id. Within one parameter the vector's order is kept,
// and it matters: UploadList takes the first read as the one to show.
void Selection(const char* element, const std::map<int, std::vector<CCommandIdentifier>>& entries,
               std::ostringstream& out)
{
    for (const auto& [parameterId, identifiers] : entries) {
        for (const CCommandIdentifier& identifier : identifiers) {
            out << "    <" << element << " parameter=\"" << parameterId << "\" command=\"" << identifier.m_commandNumber
                << "\" transaction=\"" << identifier.m_transactionNumber << "\"";
            if (identifier.HasIndexParameter()) {
                out << " indexParameter=\"" << identifier.m_indexParameterId << "\" indexValue=\""
                    << identifier.m_indexValue << "\"";
            }
            out << "/>\n";
        }
    }
}

// Goes by position and not by id, so a parameter that stands twice in the list gets two entries.
// Positions count from 1.
void UploadList(std::span<const LONG> ids, const std::map<int, std::vector<CCommandIdentifier>>& reads,
                IVirtualMemory* dataSet, std::ostringstream& out)
{
    out << "  <UploadList entries=\"" << ids.size() << "\">\n";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const LONG id = ids[i];
        CParameterBase* parameter = dataSet->LookupParameter(id);
        out << "    <Entry position=\"" << i + 1 << "\" parameter=\"" << id << "\" name=\""
            << (parameter ? Text(parameter->GetName()) : "?") << "\"";
        const auto read = reads.find(static_cast<int>(id));
        // The second test guards front(), which must not be called on an empty vector. An id
        // without a read keeps its entry, only without command and transaction.
        if (read != reads.end() && !read->second.empty()) {
            out << " command=\"" << read->second.front().m_commandNumber << "\" transaction=\""
                << read->second.front().m_transactionNumber << "\"";
        }
        out << "/>\n";
    }
    out << "  </UploadList>\n";
}

} // namespace

std::string DumpCommandTable(const CommandTable::Table& table, CCommandAssembler& container,
                             const CCommandSelector& selector, IVirtualMemory* dataSet,
                             std::span<const LONG> uploadList)
{
    std::ostringstream out;
    // Counted from the specs, not from the elements written below, so transactions of a command
    // that is not stored are included.
    std::size_t transactions = 0;
    for (const CommandTable::CommandSpec& spec : table) {
        transactions += spec.transactions.size();
    }
    out << "<CommandTable commands=\"" << table.size() << "\" transactions=\"" << transactions << "\">\n";
    for (const CommandTable::CommandSpec& spec : table) {
        // The cast gives null both when the container has no such command and when it holds one of
        // another class; either way the command is marked stored="0" and its content is left out.
        auto* command = dynamic_cast<CHARTCommand*>(container.GetCommand(spec.number));
        if (!command) {
            out << "  <Command number=\"" << spec.number << "\" stored=\"0\"/>\n";
            continue;
        }
        out << "  <Command number=\"" << command->GetCommandNumber() << "\" name=\"" << Text(command->GetName())
            << "\">\n";
        for (const CommandTable::TransactionSpec& transactionSpec : spec.transactions) {
            CTransaction* transaction = command->FindTransaction(transactionSpec.number);
            if (!transaction) {
                continue;
            }
            out << "    <Transaction number=\"" << transaction->GetTransactionNumber() << "\" descriptionKey=\""
                << Text(transaction->GetDescriptionKey()) << "\">\n";
            Items("Request", transaction->GetRequestItems(), dataSet, out);
            Items("Reply", transaction->GetReplyItems(), dataSet, out);
            out << "    </Transaction>\n";
        }
        // Probing each value of a byte in turn puts the codes in ascending order, whatever order
        // they were added in.
        for (int code = 0; code <= 255; ++code) {
            if (CHARTResponseCode* record = command->FindResponseCode(code)) {
                out << "    <ResponseCode code=\"" << record->GetCode() << "\" type=\"" << record->GetType()
                    << "\" description=\"" << Text(record->GetDescription()) << "\" help=\"" << Text(record->GetHelp())
                    << "\"/>\n";
            }
        }
        out << "  </Command>\n";
    }
    const auto reads = selector.GetAllIdentifiers(false);
    out << "  <Selection>\n";
    Selection("Read", reads, out);
    Selection("Write", selector.GetAllIdentifiers(true), out);
    out << "  </Selection>\n";
    UploadList(uploadList, reads, dataSet, out);
    out << "</CommandTable>\n";
    return out.str();
}
