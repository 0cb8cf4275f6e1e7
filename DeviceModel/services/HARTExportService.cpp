/*
 * Publishes parameters as FDT process channels, each described by an XML document that names its
 * data type and its read and write commands. AddProcessChannel obtains the document first, then
 * creates, configures and registers the channel. BuildChannelParameterDocument keeps finished
 * documents in a store shared by the process: DocumentContent makes the key, and BuildDocument
 * runs only when the key is not found. Both take their data from ItemEntries and CodeEntries, so
 * key and document agree. Whatever else is written into the document must also enter the key, or
 * an outdated document would be returned.
 */
#include "DeviceModel/services/HARTExportService.h"

#include "DeviceModel/commands/CommandAssembler.h"
#include "DeviceModel/commands/CommandBasedCommunication.h"
#include "DeviceModel/commands/HARTCommand.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "dtmframework/base/DTMBaseCallback.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/com/Variant.h"
#include "platform/fdt/ChannelInterfaces.h"

#include <cwchar>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace {

using dom_calls::Check;
using dom_calls::Select;

// The empty attributes are filled in and unused elements removed by fixed XPath queries further
// down, so a change of structure or names here has to be made in those queries too.
constexpr const wchar_t* kTemplate =
    L"<?xml version='1.0'?><FDT xmlns='x-schema:FDTHARTChannelParameterSchema.xml' "
    L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><FDTChannelType><fdt:VersionInformation name='' "
    L"date='2008-04-03'/></FDTChannelType><FDTChannel fdt:tag='' fdt:id='' protectedByChannelAssignment='0' "
    L"fdt:dataType='' byteLength='' fdt:signalType='input'><ReadCommand commandNumber=''><Request/><Reply/>"
    L"<ResponseCodes/></ReadCommand><WriteCommand commandNumber=''><Request/><Reply/><ResponseCodes/>"
    L"</WriteCommand></FDTChannel></FDT>";
constexpr const wchar_t* kChannelNamespace = L"x-schema:FDTHARTChannelParameterSchema.xml";
constexpr const wchar_t* kDataTypesNamespace = L"x-schema:FDTDataTypesSchema.xml";

// The one place that forms a channel id. The registered channel, its fdt:id attribute and the
// idref values in command items must match, so all of them use it: a parameter named PV gives
// "PV_Id".
_bstr_t ChannelId(CParameterBase* parameter)
{
    return parameter->GetName() + _bstr_t(L"_Id");
}

// An identifier without numbers means that the channel has no such command. Its element is then
// removed from the document and its part of the key is the single field "none".
bool HasNumbers(const CCommandIdentifier& identifier)
{
    return identifier.m_numbersGiven != 0;
}

CComPtr<IXMLDOMElement> NewNamespacedElement(IXMLDOMDocument2* document, const wchar_t* name,
                                             const wchar_t* namespaceUri)
{
    CComPtr<IXMLDOMNode> node;
    // createNode takes the namespace URI, which createElement does not. Without it the new element
    // would not belong to the schema's namespace.
    Check(document->createNode(_variant_t(static_cast<int>(NODE_ELEMENT)), CComBSTR(name), CComBSTR(namespaceUri),
                               &node));
    CComQIPtr<IXMLDOMElement> element(node);
    return CComPtr<IXMLDOMElement>(element.p);
}

// The channel documents built so far in the process, by their content. Instances on any thread
// share it; the texts it hands out are never changed in place.
class DocumentStore {
public:
    bool Find(const std::wstring& content, _bstr_t& document)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto found = m_documents.find(content);
        // On a miss the caller's document is left as it was.
        if (found == m_documents.end())
            return false;
        document = found->second;
        return true;
    }
    void Keep(std::wstring content, const _bstr_t& document)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A bound against contents that never repeat, such as texts changed again and again.
        if (m_documents.size() >= kLimit)
            m_documents.clear();
        // emplace keeps an entry that is already there. When two threads miss on the same content
        // and both build it, the first document stays and the second is dropped.
        m_documents.emplace(std::move(content), document);
    }

private:
    // Reaching the limit empties the whole store: with 1024 documents held, the next one to be
    // kept clears them and is then the only entry. A document dropped this way is simply built
    // again.
    static constexpr std::size_t kLimit = 1024;
    std::mutex m_lock;
    std::unordered_map<std::wstring, _bstr_t> m_documents;
};

DocumentStore& Documents()
{
    // A function-local static is constructed once, on the first call, even when several threads
    // arrive together.
    static DocumentStore store;
    return store;
}

// The decimal digits of a number, written at the end of the buffer.
std::wstring_view Decimal(long long number, wchar_t (&buffer)[24])
{
    // The longest result, the lowest 64-bit number with its sign, has 20 characters and fits into
    // the 24. Digits are produced from the last to the first, so writing starts at the end.
    wchar_t* end = buffer + 24;
    wchar_t* begin = end;
    // The negation is done in unsigned arithmetic, because the lowest long long has no positive
    // counterpart and negating it directly would overflow.
    unsigned long long magnitude = number < 0 ? 0ULL - static_cast<unsigned long long>(number) : number;
    // The body runs at least once, so 0 gives the digit "0" and not an empty text.
    do {
        *--begin = static_cast<wchar_t>(L'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0)
        *--begin = L'-';
    // The view points into the caller's buffer and is valid only as long as that buffer is neither
    // changed nor destroyed.
    return std::wstring_view(begin, static_cast<std::size_t>(end - begin));
}

// Appends one field with its length, so that no two contents run together alike.
void AppendField(std::wstring& content, std::wstring_view text)
{
    wchar_t buffer[24];
    // The length goes in front: "AB" and "C" give "2:AB1:C", while "A" and "BC" give "1:A2:BC".
    // Plain concatenation would make both "ABC".
    content += Decimal(static_cast<long long>(text.size()), buffer);
    content += L':';
    content += text;
}

// A null text counts as empty and adds "0:", so the number of fields stays the same.
void AppendField(std::wstring& content, const wchar_t* text)
{
    AppendField(content, text != nullptr ? std::wstring_view(text) : std::wstring_view());
}

// Numbers are stored as decimal text with a length as well: 50 becomes "2:50" and -1 becomes
// "2:-1".
void AppendField(std::wstring& content, long long number)
{
    wchar_t buffer[24];
    AppendField(content, Decimal(number, buffer));
}

} // namespace

// The assembler is fetched once and only borrowed. With a null communication it stays null, and
// RequireTransaction then refuses every command.
CHARTExportService::CHARTExportService(ICommonServices* commonServices, IParameters* parameters,
                                       IChannelAdministration* dtmBase, ICommandBasedCommunication* communication)
    : CExportServiceBase(commonServices, parameters), m_pDTMBase(dtmBase),
      m_pCommandAssembler(communication != nullptr ? communication->GetCommandAssembler() : nullptr)
{
}

CHARTExportService::~CHARTExportService() = default;

// Returns true only after the channel has been registered. A missing data set, parameter or
// channel administration gives false without an exception, and a failure caught below leaves the
// result false too.
bool CHARTExportService::AddProcessChannel(LONG parameterId, const CCommandIdentifier& readCommand,
                                           const CCommandIdentifier& writeCommand)
{
    bool result = false;
    try {
        IVirtualMemory* dataSet = m_pParameters->GetActiveDataSet();
        if (dataSet == nullptr) {
            return false;
        }
        CPrimitiveParameter* parameter = dataSet->GetPrimitiveParameter(parameterId);
        if (parameter == nullptr || m_pDTMBase == nullptr) {
            return false;
        }
        const _bstr_t channelId = ChannelId(parameter);
        // The document first: a command the table does not hold refuses the channel before one exists.
        const _bstr_t document = BuildChannelParameterDocument(readCommand, writeCommand, parameter);
        CComPtr<IUnknown> channel;
        m_pDTMBase->CreateChannel(channel, kProcessChannelType, m_pDTMBase, nullptr, nullptr, nullptr);
        // The query gives null when the created object lacks the configuration interface, and also
        // when no object was created.
        CComQIPtr<IChannelConfiguration> configuration(channel);
        if (!configuration) {
            throw CBaseException(FRAMEWORK_LOCATION(L"CHARTExportService::AddProcessChannel"), 512,
                                 _bstr_t(L"The channel object has no channel configuration"));
        }
        // Id, protocol and document are set before AddChannel, so that a registered channel is
        // complete. If one of these steps throws, the channel is not registered.
        Check(configuration->SetChannelId(CComBSTR(channelId)));
        Check(configuration->AddSupportedProtocol(CComBSTR(kHartProtocolId), CComBSTR(L"HART")));
        Check(configuration->SetParameterXML(CComBSTR(document)));
        m_pDTMBase->AddChannel(channelId, channel);
        result = true;
    }
    FRAMEWORK_CATCH_LOG(L"CHARTExportService::AddProcessChannel")
    return result;
}

// The returned reference points into the command table, which keeps ownership. A missing
// assembler, an unknown command and an unknown transaction all end in the same exception, so
// callers need no null test.
CTransaction& CHARTExportService::RequireTransaction(const CCommandIdentifier& identifier) const
{
    CCommand* command =
        m_pCommandAssembler != nullptr ? m_pCommandAssembler->GetCommand(identifier.m_commandNumber) : nullptr;
    CTransaction* transaction = command != nullptr ? command->FindTransaction(identifier.m_transactionNumber) : nullptr;
    if (transaction == nullptr) {
        throw CBaseException(FRAMEWORK_LOCATION(L"CHARTExportService::RequireTransaction"), 512,
                             _bstr_t(L"The command table has no command ") +
                                 CConversions::to_string(identifier.m_commandNumber) + _bstr_t(L" with transaction ") +
                                 CConversions::to_string(identifier.m_transactionNumber));
    }
    return *transaction;
}

_bstr_t CHARTExportService::BuildChannelParameterDocument(const CCommandIdentifier& readCommand,
                                                          const CCommandIdentifier& writeCommand,
                                                          CPrimitiveParameter* parameter)
{
    // Both commands are checked before the document is touched.
    if (HasNumbers(readCommand)) {
        // Called only for its exception; the returned transaction is not needed here. CodeEntries
        // would treat an unknown command as one without response codes, so the refusal has to come
        // from this check.
        RequireTransaction(readCommand);
    }
    if (HasNumbers(writeCommand)) {
        RequireTransaction(writeCommand);
    }
    // Determined before the store is searched because it is part of the key. The log record for an
    // undefined signal type is therefore written even when the document is already stored.
    const _bstr_t signalType = GetSignalType(parameter);
    std::wstring content = DocumentContent(readCommand, writeCommand, parameter, signalType);
    _bstr_t document;
    if (Documents().Find(content, document)) {
        return document;
    }
    document = BuildDocument(readCommand, writeCommand, parameter, signalType);
    // The key is moved into the store, so content must not be read after this call.
    Documents().Keep(std::move(content), document);
    return document;
}

// Builds the store's key from everything that shapes the document: name, value type and signal
// type, then items and response codes of the read command and of the write command. Since the
// items and texts themselves are included, a changed data set or response text leads to a new
// document.
std::wstring CHARTExportService::DocumentContent(const CCommandIdentifier& readCommand,
                                                 const CCommandIdentifier& writeCommand, CPrimitiveParameter* parameter,
                                                 const _bstr_t& signalType) const
{
    std::wstring content;
    AppendField(content, parameter->GetName().c_str());
    AppendField(content, parameter->GetValueType());
    AppendField(content, signalType.c_str());
    // The fixed order, read before write, keeps a channel that only reads apart from one that only
    // writes with the same numbers.
    for (const CCommandIdentifier* identifier : {&readCommand, &writeCommand}) {
        if (!HasNumbers(*identifier)) {
            AppendField(content, L"none");
            continue;
        }
        AppendField(content, identifier->m_commandNumber);
        AppendField(content, identifier->m_transactionNumber);
        for (const bool reply : {false, true}) {
            bool empty = false;
            const std::vector<ItemEntry> items = ItemEntries(*identifier, reply, empty);
            // An empty transaction and one whose items were all skipped both give no entries, but
            // their documents differ: the first loses the element, the second keeps it empty. The
            // marker tells them apart.
            AppendField(content, empty ? L"no items" : L"items");
            for (const ItemEntry& item : items) {
                // Each item adds two fields. A parameter reference has -1 in place of the byte,
                // and a constant has an empty channel id.
                AppendField(content, item.constant ? item.byte : -1);
                AppendField(content, item.channelId.c_str());
            }
            // The count closes the list, so that the fields of the items stay separate from those
            // of the response codes.
            AppendField(content, static_cast<long long>(items.size()));
        }
        bool empty = false;
        const std::vector<std::pair<int, _bstr_t>> codes = CodeEntries(identifier->m_commandNumber, empty);
        // As with the items, the marker records whether the ResponseCodes element is removed or
        // filled.
        AppendField(content, empty ? L"no codes" : L"codes");
        for (const auto& [code, text] : codes) {
            AppendField(content, code);
            AppendField(content, text.c_str());
        }
        AppendField(content, static_cast<long long>(codes.size()));
    }
    return content;
}

_bstr_t CHARTExportService::BuildDocument(const CCommandIdentifier& readCommand, const CCommandIdentifier& writeCommand,
                                          CPrimitiveParameter* parameter, const _bstr_t& signalType)
{
    // The template is parsed anew for each document, because the steps below change and remove its
    // nodes.
    CComPtr<IXMLDOMDocument2> document =
        GetXMLLoader()->LoadFromString(_bstr_t(kTemplate), false, &g_NullNamespaceManager);
    // This also removes the element of a command without numbers. The tests below use the same
    // condition, so items are added only where the element still exists.
    SetChannelAttributes(document, parameter, readCommand, writeCommand);
    if (HasNumbers(readCommand)) {
        AddRequestParameters(readCommand, document, L"//ReadCommand/Request");
        AddReplyParameters(readCommand, document, L"//ReadCommand/Reply");
        AddResponseCodes(document, L"//ReadCommand/ResponseCodes", readCommand.m_commandNumber);
    }
    if (HasNumbers(writeCommand)) {
        AddRequestParameters(writeCommand, document, L"//WriteCommand/Request");
        AddReplyParameters(writeCommand, document, L"//WriteCommand/Reply");
        AddResponseCodes(document, L"//WriteCommand/ResponseCodes", writeCommand.m_commandNumber);
    }
    CXMLUtilities::SetNodeValue(document, L"/FDT/FDTChannel/@fdt:signalType", signalType);
    CComBSTR xml;
    Check(document->get_xml(&xml));
    return _bstr_t(xml);
}

void CHARTExportService::SetChannelAttributes(IXMLDOMDocument2* document, CPrimitiveParameter* parameter,
                                              const CCommandIdentifier& readCommand,
                                              const CCommandIdentifier& writeCommand)
{
    // A parameter named PV gives the version name "PV_ProcessChannel", the tag "PV_Tag" and the id
    // "PV_Id".
    const _bstr_t name = parameter->GetName();
    CXMLUtilities::SetNodeValue(document, L"/FDT/FDTChannelType/fdt:VersionInformation/@name",
                                name + _bstr_t(L"_ProcessChannel"));
    CXMLUtilities::SetNodeValue(document, L"/FDT/FDTChannel/@fdt:tag", name + _bstr_t(L"_Tag"));
    CXMLUtilities::SetNodeValue(document, L"/FDT/FDTChannel/@fdt:id", ChannelId(parameter));
    _bstr_t dataType;
    _bstr_t byteLength;
    GetChannelDataType(parameter->GetValueType(), dataType, byteLength);
    CXMLUtilities::SetNodeValue(document, L"/FDT/FDTChannel/@fdt:dataType", dataType);
    CXMLUtilities::SetNodeValue(document, L"/FDT/FDTChannel/@byteLength", byteLength);
    // Pairs each identifier with the query for its element, so that both commands go through the
    // same steps. The entries refer to the caller's identifiers and do not copy them.
    const struct {
        const CCommandIdentifier& identifier;
        const wchar_t* element;
        const wchar_t* anywhere;
    } commands[] = {{readCommand, L"/FDT/FDTChannel/ReadCommand", L"//FDTChannel/ReadCommand"},
                    {writeCommand, L"/FDT/FDTChannel/WriteCommand", L"//FDTChannel/WriteCommand"}};
    for (const auto& command : commands) {
        if (HasNumbers(command.identifier)) {
            CXMLUtilities::SetAttributeValue(
                document, command.element, L"commandNumber",
                CConversions::to_string(static_cast<unsigned int>(command.identifier.m_commandNumber)));
        } else {
            // Removing the command element takes its Request, Reply and ResponseCodes children
            // with it.
            CXMLUtilities::RemoveXMLElement(Select(document, command.anywhere));
        }
    }
}

void CHARTExportService::AddRequestParameters(const CCommandIdentifier& identifier, IXMLDOMDocument2* document,
                                              const wchar_t* query)
{
    AddItems(identifier, document, query, false);
}

void CHARTExportService::AddReplyParameters(const CCommandIdentifier& identifier, IXMLDOMDocument2* document,
                                            const wchar_t* query)
{
    AddItems(identifier, document, query, true);
}

// Turns the transaction's request or reply items into plain entries in their original order. The
// empty flag describes the transaction, not the result: it stays false when there were items but
// none of them could be used. Throws when the command or transaction is unknown.
std::vector<CHARTExportService::ItemEntry> CHARTExportService::ItemEntries(const CCommandIdentifier& identifier,
                                                                           bool reply, bool& empty) const
{
    const CTransaction& transaction = RequireTransaction(identifier);
    const TransactionItemRefs items = reply ? transaction.GetReplyItems() : transaction.GetRequestItems();
    empty = items.empty();
    std::vector<ItemEntry> entries;
    IVirtualMemory* dataSet = m_pParameters->GetActiveDataSet();
    for (const CTransactionItem* item : items) {
        if (item->m_kind == CTransactionItem::Constant) {
            // A constant needs no parameter, so it is kept even when there is no active data set.
            entries.push_back({true, item->m_constant, _bstr_t()});
            continue;
        }
        // A parameter that the active data set does not hold is passed over without an error, as
        // is one whose kind is not 1 below. The document may therefore list fewer items than the
        // transaction has.
        if (dataSet == nullptr || !dataSet->HasParameter(item->m_id)) {
            continue;
        }
        CParameterBase* parameter = dataSet->GetParameter(item->m_id);
        if (parameter == nullptr || parameter->GetKind() != 1) {
            continue;
        }
        entries.push_back({false, 0, ChannelId(parameter)});
    }
    return entries;
}

std::vector<std::pair<int, _bstr_t>> CHARTExportService::CodeEntries(int commandNumber, bool& empty) const
{
    // Null for a missing assembler, an unknown command or one that is not a HART command. Each of
    // these counts as having no response codes and does not throw, unlike RequireTransaction.
    auto* command = dynamic_cast<CHARTCommand*>(
        m_pCommandAssembler != nullptr ? m_pCommandAssembler->GetCommand(commandNumber) : nullptr);
    std::vector<std::pair<int, _bstr_t>> entries;
    empty = command == nullptr || command->GetResponseCodes().empty();
    if (empty) {
        return entries;
    }
    for (const auto& [code, responseCode] : command->GetResponseCodes()) {
        // The description goes through GetLanguageText on every call, so the key holds the text
        // that the document would show now.
        entries.emplace_back(code, GetLanguageText(responseCode->GetDescription()));
    }
    return entries;
}

// Writes the entries below the element that the query selects. A transaction without items loses
// the element altogether, while one whose items were all skipped keeps it without children.
void CHARTExportService::AddItems(const CCommandIdentifier& identifier, IXMLDOMDocument2* document,
                                  const wchar_t* query, bool reply)
{
    bool empty = false;
    const std::vector<ItemEntry> entries = ItemEntries(identifier, reply, empty);
    CComPtr<IXMLDOMNode> target = Select(document, query);
    if (empty) {
        CXMLUtilities::RemoveXMLElement(target);
        return;
    }
    for (const ItemEntry& entry : entries) {
        if (entry.constant) {
            // Every constant byte gets its own element with a byteLength of 1; neighbouring
            // constants are not joined.
            CComPtr<IXMLDOMElement> element = NewNamespacedElement(document, L"CommandParameters", kChannelNamespace);
            CXMLUtilities::SetAttributeValue(element, L".", L"byteLength", L"1");
            // Room for two hexadecimal digits and the terminator, enough for values up to 255. The
            // leading zero is kept, so 10 is written as "0A".
            wchar_t hex[3];
            std::swprintf(hex, 3, L"%02X", static_cast<unsigned int>(entry.byte));
            CXMLUtilities::SetAttributeValue(element, L".", L"fdt:binData", hex);
            CXMLUtilities::AppendChild(target, element, false, false);
            continue;
        }
        CComPtr<IXMLDOMElement> element = NewNamespacedElement(document, L"fdt:ChannelReference", kDataTypesNamespace);
        // The reference uses the id that the parameter's own channel carries; whether such a
        // channel has been added is not checked here.
        CXMLUtilities::SetAttributeValue(element, L".", L"idref", entry.channelId);
        CXMLUtilities::AppendChild(target, element, false, false);
    }
}

void CHARTExportService::AddResponseCodes(IXMLDOMDocument2* document, const wchar_t* query, int commandNumber)
{
    bool empty = false;
    const std::vector<std::pair<int, _bstr_t>> entries = CodeEntries(commandNumber, empty);
    CComPtr<IXMLDOMNode> target = Select(document, query);
    // The same rule as for items: without response codes the element is removed and not left
    // empty.
    if (empty) {
        CXMLUtilities::RemoveXMLElement(target);
        return;
    }
    for (const auto& [code, text] : entries) {
        CComPtr<IXMLDOMElement> element = NewNamespacedElement(document, L"fdt:EnumeratorEntry", kDataTypesNamespace);
        CXMLUtilities::SetAttributeValue(element, L".", L"index", CConversions::to_string(code));
        CXMLUtilities::SetAttributeValue(element, L".", L"name", text);
        CXMLUtilities::AppendChild(target, element, false, false);
    }
}

// Maps a value type to the type name and byte length of the channel document. Each sized family
// covers four consecutive values for lengths 1 to 4: 19 lies in the family starting at 18 and
// gives "int" with length "2". 22 is past the end of that family, matches nothing else and ends as
// "dtmSpecific" with "0".
void CHARTExportService::GetChannelDataType(LONG valueType, _bstr_t& dataType, _bstr_t& byteLength)
{
    static const wchar_t* const kLengths[] = {L"1", L"2", L"3", L"4"};
    const struct {
        LONG first;
        const wchar_t* name;
    } sized[] = {{10, L"unsigned"}, {18, L"int"}, {40, L"index"}, {60, L"enumerator"}, {70, L"bitEnumerator"}};
    for (const auto& family : sized) {
        if (valueType >= family.first && valueType < family.first + 4) {
            dataType = family.name;
            // The range test above limits the index to 0 to 3, the size of kLengths. A family with
            // more members would need both changed.
            byteLength = kLengths[valueType - family.first];
            return;
        }
    }
    // These types are matched by their exact value and carry their own length; the two text types
    // are given "0".
    const struct {
        LONG valueType;
        const wchar_t* name;
        const wchar_t* length;
    } fixed[] = {{50, L"float", L"4"}, {51, L"double", L"8"}, {80, L"packedAscii", L"0"},
                 {81, L"ascii", L"0"}, {90, L"date", L"10"},  {91, L"time", L"8"}};
    for (const auto& type : fixed) {
        if (valueType == type.valueType) {
            dataType = type.name;
            byteLength = type.length;
            return;
        }
    }
    dataType = L"dtmSpecific";
    byteLength = L"0";
}

_bstr_t CHARTExportService::GetSignalType(CPrimitiveParameter* parameter)
{
    switch (parameter->GetSignalType()) {
    case 1:
        return L"input";
    case 2:
        return L"output";
    default:
        // An undefined signal type does not refuse the channel: it is recorded in the log and the
        // channel is described as an output.
        m_pCommonServices->GetLogger()->Log(1, L"No signal type defined for the process channel parameter.",
                                            L"We set it to output by default.");
        return L"output";
    }
}
