/*
 * Parses the command table's texts once, in the constructor, and collects every problem found
 * instead of stopping at the first. The constructor then runs the checks that need no data set
 * and, for a table without problems, makes the commands and selection entries in advance so that
 * device models can share them. For each device model CheckOrThrow comes first and compares the
 * table with the data set; Build follows and either hands over the prepared commands or makes new
 * ones. Build itself refuses only parse problems, so duplicates and byte count mismatches are
 * caught only when the check runs before it.
 */
#include "dtmcore/DtmSpecific/commands/CommandTableBuilder.h"

#include "DeviceModel/commands/CommandAssembler.h"
#include "DeviceModel/commands/CommandSelector.h"
#include "DeviceModel/commands/HARTCommand.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/ParameterBase.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/SharedTexts.h"

#include <cwctype>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>

using namespace CommandTable;

namespace {

const wchar_t* const kSource = L"DtmSpecific\\CommandTableBuilder";

_bstr_t JoinProblems(const std::vector<std::wstring>& problems)
{
    std::wstring text =
        L"The command table does not match the parameters (" + std::to_wstring(problems.size()) + L" problems):";
    for (const std::wstring& problem : problems) {
        text += L"\n" + problem;
    }
    return _bstr_t(text.c_str());
}

// Any run of white space separates words, so no word is empty; the parsers below rely on that when
// they look at the first or last character. An empty text gives an empty list.
std::vector<std::wstring> Words(const std::wstring& text)
{
    std::vector<std::wstring> words;
    std::wistringstream stream(text);
    std::wstring word;
    while (stream >> word) {
        words.push_back(word);
    }
    return words;
}

// A whole decimal number (with an optional minus sign) or, with hex, "0x" and hexadecimal digits.
bool ReadNumber(const std::wstring& text, long long& value, bool hex = false)
{
    // The length limit also rules out overflow: twelve decimal digits stay below 10^12 and ten
    // hexadecimal digits below 2^40, both well inside long long.
    if (text.empty() || text.size() > 12) {
        return false;
    }
    std::size_t pos = 0;
    bool negative = false;
    int base = 10;
    if (hex) {
        if (text.size() < 3 || text[0] != L'0' || (text[1] != L'x' && text[1] != L'X')) {
            return false;
        }
        pos = 2;
        base = 16;
    } else if (text[0] == L'-') {
        negative = true;
        pos = 1;
    }
    if (pos >= text.size()) {
        // Catches a lone minus sign, which would otherwise read as 0.
        return false;
    }
    long long result = 0;
    for (; pos < text.size(); ++pos) {
        const wchar_t c = text[pos];
        int digit;
        if (c >= L'0' && c <= L'9') {
            digit = c - L'0';
        } else if (base == 16 && std::iswxdigit(c)) {
            // Decimal digits were handled above, so only a to f in either case get here: F becomes
            // 10 + 5 = 15.
            digit = 10 + (std::towlower(c) - L'a');
        } else {
            return false;
        }
        result = result * base + digit;
    }
    value = negative ? -result : result;
    return true;
}

bool ReadInt(const std::wstring& text, int& value)
{
    // Reading through 64 bits lets a number that is too large be refused instead of cut off:
    // 3000000000 passes ReadNumber but exceeds 2147483647. On failure the caller's value stays as
    // it was.
    long long number = 0;
    if (!ReadNumber(text, number) || number < INT32_MIN || number > INT32_MAX) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

// One item word: p, p&0xMM, #v, A[..][..], A[..]&0xMM.
bool ParseItem(const std::wstring& word, ParsedItem& item, std::wstring& problem)
{
    // Starts from an empty item, so nothing of an earlier word remains. On failure the item may be
    // half filled, and the caller must drop it and report the problem text.
    item = ParsedItem{};
    item.text = word;
    if (word[0] == L'#') {
        long long value = 0;
        if (!ReadNumber(word.substr(1), value) || value < 0 || value > 255) {
            problem = L"the constant is not a byte";
            return false;
        }
        item.kind = ParsedItem::Constant;
        item.constant = static_cast<BYTE>(value);
        return true;
    }
    std::wstring body = word;
    const std::size_t amp = word.find(L'&');
    if (amp != std::wstring::npos) {
        long long mask = 0;
        // A mask of 0 is refused because 0 in the parsed item means that there is no mask and the
        // whole parameter is sent.
        if (!ReadNumber(word.substr(amp + 1), mask, true) || mask <= 0 || mask > 0xFFFFFFFFLL) {
            problem = L"the mask is not a 32-bit hexadecimal number other than 0";
            return false;
        }
        item.mask = static_cast<DWORD>(mask);
        body = word.substr(0, amp);
    }
    const std::size_t bracket = body.find(L'[');
    // Without a bracket the position is npos, and substr then takes the whole body as the
    // parameter id.
    if (!ReadInt(body.substr(0, bracket), item.id)) {
        problem = L"the parameter id is not a number";
        return false;
    }
    if (bracket == std::wstring::npos) {
        return true;
    }
    item.kind = ParsedItem::Element;
    std::size_t pos = bracket;
    // Each round reads one bracketed step and moves behind its closing bracket. For 100[2][=7] the
    // first step runs from position 3 to 5 and gives the fixed index 2; the second runs from 6 to
    // 9 and gives parameter 7 as the source of the index. Any text between or after the brackets
    // fails the test for an opening bracket.
    while (pos < body.size()) {
        const std::size_t close = body.find(L']', pos);
        if (body[pos] != L'[' || close == std::wstring::npos) {
            problem = L"the index path is not a sequence of [n] and [=p] steps";
            return false;
        }
        std::wstring step = body.substr(pos + 1, close - pos - 1);
        const bool fromParameter = !step.empty() && step[0] == L'=';
        int value = 0;
        if (!ReadInt(fromParameter ? step.substr(1) : step, value)) {
            problem = L"an index step is not a number";
            return false;
        }
        item.path.push_back(IndexPathEntry(value, fromParameter));
        pos = close + 1;
    }
    return true;
}

// pairs(a,b): for k = a, a+2, ..., b the items (k+1)&0xF0 and k&0x0F.
bool ExpandPairs(const std::wstring& word, std::vector<std::wstring>& words)
{
    // The result tells whether the word has the form of pairs, not whether it is valid: a bad
    // range returns true with an empty list, which ParseSide reports. A valid pairs(10,12) gives
    // 11&0xF0, 10&0x0F, 13&0xF0 and 12&0x0F, which fill two bytes.
    const std::wstring prefix = L"pairs(";
    if (word.compare(0, prefix.size(), prefix) != 0 || word.back() != L')') {
        return false;
    }
    const std::wstring inside = word.substr(prefix.size(), word.size() - prefix.size() - 1);
    const std::size_t comma = inside.find(L',');
    int first = 0;
    int last = 0;
    // The last value must lie an even distance from the first, since k advances by 2 and has to
    // hit it exactly. The limit of 512 keeps a mistyped range from expanding into a huge list; it
    // allows up to 257 pairs.
    if (comma == std::wstring::npos || !ReadInt(inside.substr(0, comma), first) ||
        !ReadInt(inside.substr(comma + 1), last) || last < first || (last - first) % 2 != 0 || last - first > 512) {
        words.clear();
        return true;
    }
    for (int k = first; k <= last; k += 2) {
        words.push_back(std::to_wstring(k + 1) + L"&0xF0");
        words.push_back(std::to_wstring(k) + L"&0x0F");
    }
    return true;
}

void ParseSide(const std::wstring& text, std::vector<ParsedItem>& items, const std::wstring& where,
               std::vector<std::wstring>& problems)
{
    // A bad word is reported and left out while the rest is still parsed, so one run shows all
    // mistakes of the side. The item list is then incomplete, which is why Build refuses a table
    // with parse problems.
    for (const std::wstring& word : Words(text)) {
        std::vector<std::wstring> expanded;
        if (ExpandPairs(word, expanded)) {
            if (expanded.empty()) {
                problems.push_back(where + L": \"" + word + L"\" is not a range of pairs");
                continue;
            }
        } else {
            expanded.push_back(word);
        }
        for (const std::wstring& one : expanded) {
            ParsedItem item;
            std::wstring problem;
            if (ParseItem(one, item, problem)) {
                items.push_back(std::move(item));
            } else {
                problems.push_back(where + L": \"" + one + L"\": " + problem);
            }
        }
    }
}

// Needs the request and reply of the transaction parsed already, because a star is expanded from
// their items. Entries are appended in the order of the text, and a bad entry is reported without
// stopping the others.
void ParseSelection(const std::wstring& text, ParsedTransaction& transaction, const std::wstring& where,
                    std::vector<std::wstring>& problems)
{
    const std::vector<std::wstring> words = Words(text);
    if (words.empty()) {
        return;
    }
    if (words[0] != L"reads" && words[0] != L"writes") {
        problems.push_back(where + L": the selection starts with neither \"reads\" nor \"writes\"");
        return;
    }
    const bool write = words[0] == L"writes";
    if (words.size() == 1) {
        problems.push_back(where + L": the selection names no parameter");
    }
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::wstring& word = words[i];
        if (word == L"*") {
            const std::vector<ParsedItem>& side = write ? transaction.request : transaction.reply;
            bool any = false;
            for (const ParsedItem& item : side) {
                // Constants and composite elements are passed over; only items that name a
                // parameter directly count. A parameter that stands twice on the side, for example
                // under two masks, yields two equal entries, and CheckTable reports the second one
                // as a duplicate.
                if (item.kind == ParsedItem::Parameter) {
                    transaction.selection.push_back({item.id, write, 0, 0});
                    any = true;
                }
            }
            if (!any) {
                problems.push_back(where + L": \"*\" stands for no parameter item");
            }
            continue;
        }
        ParsedSelection entry{0, write, 0, 0};
        const std::size_t open = word.find(L'(');
        bool ok = ReadInt(word.substr(0, open), entry.parameterId);
        if (ok && open != std::wstring::npos) {
            // For 12(34=2) the bracket is at 2 and the equals sign at 5 in a word of 8 characters:
            // two characters from position 3 give index parameter 34, and one character from
            // position 6 gives the value 2. Index parameter 0 is refused because 0 in the entry
            // means that no index is preset.
            const std::size_t equals = word.find(L'=', open);
            ok = word.back() == L')' && equals != std::wstring::npos &&
                 ReadInt(word.substr(open + 1, equals - open - 1), entry.indexParameterId) &&
                 ReadInt(word.substr(equals + 1, word.size() - equals - 2), entry.indexValue) &&
                 entry.indexParameterId != 0;
        }
        if (ok) {
            transaction.selection.push_back(entry);
        } else {
            problems.push_back(where + L": \"" + word + L"\" is not a selection entry");
        }
    }
}

const ResponseCodeKey* FindUsual(int code)
{
    for (const ResponseCodeKey& usual : UsualResponseCodes()) {
        if (usual.code == code) {
            return &usual;
        }
    }
    return nullptr;
}

// The list of named keys is searched first, so its type wins when a key stands in both lists. Null
// means that no type is known for the key, and the code cannot be built.
const ResponseCodeKey* FindNamed(const std::wstring& key)
{
    for (const ResponseCodeKey& named : NamedResponseCodes()) {
        if (key == named.key) {
            return &named;
        }
    }
    for (const ResponseCodeKey& usual : UsualResponseCodes()) {
        if (key == usual.key) {
            return &usual;
        }
    }
    return nullptr;
}

void ParseCodes(const std::wstring& text, ParsedCommand& command, const std::wstring& where,
                std::vector<std::wstring>& problems)
{
    // Looks up the key and type of a bare number. In a range each code without a usual key is
    // reported on its own, and the others are still added.
    auto addUsual = [&](int code, const std::wstring& word) {
        if (const ResponseCodeKey* usual = FindUsual(code)) {
            command.codes.push_back({code, usual->type, usual->key});
        } else {
            problems.push_back(where + L": response code " + word + L" has no usual key");
        }
    };
    for (const std::wstring& word : Words(text)) {
        const std::size_t colon = word.find(L':');
        const std::size_t dash = word.find(L'-');
        int code = 0;
        int last = 0;
        // The colon is tested before the dash, so a key that contains a dash is still read as a
        // key and not as a range.
        if (colon != std::wstring::npos) {
            const std::wstring key = word.substr(colon + 1);
            const ResponseCodeKey* named = FindNamed(key);
            if (!ReadInt(word.substr(0, colon), code) || code < 0 || code > 255) {
                problems.push_back(where + L": \"" + word + L"\" is not a response code");
            } else if (!named) {
                problems.push_back(where + L": response code key \"" + key + L"\" has no type");
            } else {
                command.codes.push_back({code, named->type, key});
            }
        } else if (dash != std::wstring::npos && dash > 0) {
            if (!ReadInt(word.substr(0, dash), code) || !ReadInt(word.substr(dash + 1), last) || last < code ||
                code < 0 || last > 255) {
                problems.push_back(where + L": \"" + word + L"\" is not a range of response codes");
                continue;
            }
            for (int c = code; c <= last; ++c) {
                addUsual(c, std::to_wstring(c));
            }
        } else if (ReadInt(word, code) && code >= 0 && code <= 255) {
            addUsual(code, word);
        } else {
            problems.push_back(where + L": \"" + word + L"\" is not a response code");
        }
    }
}

std::wstring DescriptionKey(Key key, int command, int transaction)
{
    switch (key) {
    case Key::Command:
        return L"COMMAND_NR_" + std::to_wstring(command) + L"_RC_GENERIC_DESCR";
    case Key::Transaction:
        break;
    }
    return L"COMMAND_NR_" + std::to_wstring(command) + L"_TRANSACTION_" + std::to_wstring(transaction) +
           L"_RC_GENERIC_DESCR";
}

// The mask must not be 0, since the loop ends only at a set bit. For 0xF0 the result is 4.
int MaskShift(DWORD mask)
{
    int shift = 0;
    while ((mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Bytes of the group that a mask needs (the command model's rule for a group length of 0).
int MaskGroupLength(DWORD mask)
{
    // The highest byte with a set bit decides, and the bytes below it count as well: 0x0F00 needs
    // a group of two bytes although its low byte is unused.
    if (mask >= 0x1000000u) {
        return 4;
    }
    if (mask & 0xFF0000u) {
        return 3;
    }
    if (mask & 0xFF00u) {
        return 2;
    }
    return 1;
}

// The value-carrying parameter an item stands for, or null with the reason.
CPrimitiveParameter* ItemParameter(const ParsedItem& item, IVirtualMemory* dataSet, std::wstring& problem)
{
    CParameterBase* found = nullptr;
    if (item.kind == ParsedItem::Parameter) {
        found = dataSet->LookupParameter(item.id);
        if (!found) {
            problem = L"parameter " + std::to_wstring(item.id) + L" does not exist";
            return nullptr;
        }
    } else {
        if (!dataSet->LookupParameter(item.id)) {
            problem = L"composite parameter " + std::to_wstring(item.id) + L" does not exist";
            return nullptr;
        }
        // Missing index parameters are looked up before the path is resolved, so that the message
        // names the parameter instead of reporting a general failure of the path.
        for (const IndexPathEntry& step : item.path) {
            if (step.m_fromParameter && !dataSet->LookupParameter(step.m_value)) {
                problem = L"index parameter " + std::to_wstring(step.m_value) + L" does not exist";
                return nullptr;
            }
        }
        // A path that cannot be followed becomes a problem text like any other mistake, so the
        // check goes on with the remaining items. Only exceptions derived from CBaseException or
        // std::exception are turned into text here; others leave the check.
        try {
            found = ResolveParameterReference(dataSet, item.id, item.path);
        } catch (const CBaseException& error) {
            problem = L"the index path does not resolve: " + std::wstring(error.GetMessage().wstr());
            return nullptr;
        } catch (const std::exception& error) {
            problem = L"the index path does not resolve: " + std::wstring(_bstr_t(error.what()).wstr());
            return nullptr;
        }
        if (!found) {
            problem = L"the index path reaches no parameter";
            return nullptr;
        }
    }
    // The id may belong to a parameter that exists but is not a primitive one. The cast then gives
    // null, and the caller gets the reason in the problem text.
    auto* primitive = dynamic_cast<CPrimitiveParameter*>(found);
    if (!primitive) {
        problem = L"parameter " + std::to_wstring(found->GetId()) + L" carries no value of its own";
    }
    return primitive;
}

std::wstring Where(int command, int transaction)
{
    return L"command " + std::to_wstring(command) + L" transaction " + std::to_wstring(transaction);
}

// Hands each selection entry of the command to add, in table order, as the identifier to register.
template <class Add> void AddSelection(const ParsedCommand& command, Add add)
{
    // Each entry gets a fresh identifier, so an index preset of one entry cannot carry over to the
    // next. The callback decides where the identifier goes: the constructor fills the shared lists
    // with it, and Build registers it directly after a failure.
    for (const ParsedTransaction& transaction : command.transactions) {
        for (const ParsedSelection& entry : transaction.selection) {
            CCommandIdentifier identifier(command.number, transaction.number);
            if (entry.indexParameterId != 0)
                identifier.SetIndexParameter(entry.indexParameterId, entry.indexValue);
            add(entry.parameterId, identifier, entry.write);
        }
    }
}

} // namespace

// The problems are kept twice: joined into one text for the log and as a list for callers that
// want to look at them one by one.
CCommandTableError::CCommandTableError(const _bstr_t& location, const std::vector<std::wstring>& problems)
    : CBaseException(location, _bstr_t(L"Inconsistent command table"), JoinProblems(problems)), m_problems(problems)
{
}

// A faulty table does not throw here; its problems stay in the object until Check, CheckOrThrow or
// Build is called. The order of the steps matters: parsing fills the commands, CheckTable judges
// them, ShareTexts prepares the texts and codes, and only then can MakeCommand use them.
CCommandTableBuilder::CCommandTableBuilder(const Table& table)
{
    for (const CommandSpec& spec : table) {
        ParsedCommand command;
        command.number = spec.number;
        command.codesBeforeStore = spec.codesBeforeStore;
        for (const TransactionSpec& transactionSpec : spec.transactions) {
            ParsedTransaction transaction;
            const std::wstring where = Where(spec.number, transactionSpec.number);
            transaction.number = transactionSpec.number;
            transaction.descriptionKey = DescriptionKey(transactionSpec.key, spec.number, transactionSpec.number);
            transaction.requestBytes = transactionSpec.requestBytes;
            transaction.replyBytes = transactionSpec.replyBytes;
            // Request and reply come before the selection, whose star entries are expanded from
            // the items parsed here.
            ParseSide(transactionSpec.request, transaction.request, where + L" request", m_parseProblems);
            ParseSide(transactionSpec.reply, transaction.reply, where + L" reply", m_parseProblems);
            ParseSelection(transactionSpec.selection, transaction, where + L" selection", m_parseProblems);
            command.transactions.push_back(std::move(transaction));
        }
        ParseCodes(spec.responseCodes, command, L"command " + std::to_wstring(spec.number) + L" response codes",
                   m_parseProblems);
        m_commands.push_back(std::move(command));
    }
    CheckTable();
    ShareTexts();
    // Parse problems alone decide about the selection lists. A table that only fails CheckTable
    // still gets them, because Build accepts such a table and needs the lists at its end.
    if (m_parseProblems.empty()) {
        auto selection = std::make_shared<CCommandSelector::Identifiers>();
        for (const ParsedCommand& command : m_commands) {
            AddSelection(command, [&](int parameterId, const CCommandIdentifier& identifier, bool write) {
                (write ? selection->write : selection->read)[parameterId].push_back(identifier);
            });
        }
        m_selection = std::move(selection);
    }
    // A table with problems builds each command anew, so that a failure to store one ends the build.
    if (m_parseProblems.empty() && m_tableProblems.empty()) {
        auto built = std::make_shared<CCommandStore::Commands>();
        for (const ParsedCommand& command : m_commands) {
            // CheckTable found no repeated command number, so each command has a key of its own.
            // The response codes are added at once, whatever codesBeforeStore says.
            built->emplace(command.number, MakeCommand(command, true));
        }
        m_built = std::move(built);
    }
}

// Must run before the first MakeCommand, which takes the shared description key and copies the
// code prototypes made here. Without this step AddCodes would dereference an empty pointer.
void CCommandTableBuilder::ShareTexts()
{
    for (ParsedCommand& command : m_commands) {
        for (ParsedTransaction& transaction : command.transactions) {
            if (!transaction.descriptionKey.empty()) {
                transaction.sharedDescriptionKey = SharedTexts::Share(_bstr_t(transaction.descriptionKey.c_str()));
            }
        }
        for (ParsedCode& code : command.codes) {
            code.prototype = std::make_shared<const CHARTResponseCode>(code.code, code.type, _bstr_t(code.key.c_str()),
                                                                       _bstr_t(L""));
        }
    }
}

std::shared_ptr<const CCommandTableBuilder> CCommandTableBuilder::Device()
{
    // A static local is initialized once, on the first call, even when several threads arrive
    // together. Later callers get the same builder, so the device's table is parsed a single time.
    static const std::shared_ptr<const CCommandTableBuilder> device =
        std::make_shared<const CCommandTableBuilder>(DeviceCommandTable());
    return device;
}

void CCommandTableBuilder::CheckTable()
{
    // The list starts with the parse problems, so Check has one list to begin with. The parse
    // problems also stay separate, since Build looks at them alone.
    m_tableProblems = m_parseProblems;
    std::vector<std::wstring>& problems = m_tableProblems;
    std::set<int> commandNumbers;
    // The key holds parameter, direction, command, transaction, index parameter and index value.
    // Two entries such as 12(34=1) and 12(34=2) in one transaction are therefore different, while
    // repeating either of them is a problem.
    std::set<std::tuple<int, bool, int, int, int, int>> selections;
    for (const ParsedCommand& command : m_commands) {
        const std::wstring commandWhere = L"command " + std::to_wstring(command.number);
        if (command.number < 0 || command.number > 0xFFFF) {
            problems.push_back(commandWhere + L": the number is not a HART command number");
        }
        if (!commandNumbers.insert(command.number).second) {
            problems.push_back(commandWhere + L": the command stands twice in the table");
        }
        if (command.transactions.empty()) {
            problems.push_back(commandWhere + L": the command has no transaction");
        }
        // Transaction numbers have to be unique within their command only, so the set starts empty
        // for each command.
        std::set<int> transactionNumbers;
        for (const ParsedTransaction& transaction : command.transactions) {
            const std::wstring where = Where(command.number, transaction.number);
            if (!transactionNumbers.insert(transaction.number).second) {
                problems.push_back(where + L": the transaction stands twice in the command");
            }
            for (const ParsedSelection& entry : transaction.selection) {
                if (!selections
                         .insert({entry.parameterId, entry.write, command.number, transaction.number,
                                  entry.indexParameterId, entry.indexValue})
                         .second) {
                    problems.push_back(where + L" selection: the " + (entry.write ? L"write" : L"read") +
                                       L" entry of " + std::to_wstring(entry.parameterId) + L" stands twice");
                }
            }
        }
        std::set<int> codes;
        for (const ParsedCode& code : command.codes) {
            if (!codes.insert(code.code).second) {
                problems.push_back(commandWhere + L" response codes: code " + std::to_wstring(code.code) +
                                   L" stands twice");
            }
        }
        // Every command has to list code 0, also when it lists no other code.
        if (codes.count(0) == 0) {
            problems.push_back(commandWhere + L" response codes: code 0 is missing");
        }
    }
}

namespace {

// One side of a transaction, named only when a problem is reported.
struct Side {
    int command;
    int transaction;
    // Starts with a blank, as in " request", because it is appended directly to other text in the
    // messages.
    const wchar_t* part;
    std::wstring Text() const { return Where(command, transaction) + part; }
};

// The byte count of one side of a transaction under the command model's grouping of masked items;
// -1 when an item cannot be placed (the problems are appended).
int SideBytes(const std::vector<ParsedItem>& items, IVirtualMemory* dataSet, const Side& side,
              std::vector<std::wstring>& problems)
{
    // The total holds the bytes of closed groups, while groupLength and groupMask describe the
    // group still open. With a parameter 12 of two bytes, the items 11&0xF0 10&0x0F #0 12 count
    // like this: both masks share an open group of one byte, the constant closes it and adds
    // itself for a total of 2, and the whole parameter brings it to 4.
    int total = 0;
    int groupLength = 0;
    DWORD groupMask = 0;
    bool placed = true;
    auto report = [&](std::size_t i, const ParsedItem& item, const std::wstring& problem) {
        problems.push_back(side.Text() + L" item " + std::to_wstring(i + 1) + L" (" + item.text + L"): " + problem);
        placed = false;
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ParsedItem& item = items[i];
        if (item.kind == ParsedItem::Constant) {
            // A constant takes a byte of its own, so it closes the open group; masked items after
            // it start a new one.
            total += groupLength + 1;
            groupLength = 0;
            groupMask = 0;
            continue;
        }
        std::wstring problem;
        CPrimitiveParameter* parameter = ItemParameter(item, dataSet, problem);
        // The item is reported and passed over, so that later items are still checked. The count
        // is then no longer meaningful, and -1 is returned in the end.
        if (!parameter) {
            report(i, item, problem);
            continue;
        }
        const DWORD size = parameter->GetSize();
        if (item.mask == 0) {
            if (size == 0) {
                report(i, item, L"the parameter has no bytes");
            }
            // An unmasked parameter takes all its bytes and, like a constant, ends the open group.
            total += groupLength + static_cast<int>(size);
            groupLength = 0;
            groupMask = 0;
            continue;
        }
        // The bits under the mask must fit the parameter's own value.
        const unsigned long long field = static_cast<unsigned long long>(item.mask) >> MaskShift(item.mask);
        // The mask is judged after shifting it down: 0xFF00 becomes 0xFF and fits one byte,
        // whereas 0x1FF has 9 bits and does not. Testing for more than 4 bytes first keeps the
        // shift at 32 or less, and 1ULL is needed because 1 shifted by 32 does not fit 32 bits.
        if (size == 0 || size > 4 || field >= (1ULL << (8 * size))) {
            report(i, item,
                   L"a mask of " + std::to_wstring(8 * sizeof(DWORD) - __builtin_clz(static_cast<unsigned>(field))) +
                       L" bits does not fit the parameter's " + std::to_wstring(size) + L" bytes");
        }
        const int itemGroupLength = MaskGroupLength(item.mask);
        // A new group starts when bits overlap or when the mask needs more bytes than the open
        // group has. The order of the items therefore matters: 0xF000 followed by 0x0F shares two
        // bytes, but 0x0F followed by 0xF000 takes one byte plus two. After a reset the group
        // length is 0, so the first masked item opens a group.
        if ((item.mask & groupMask) != 0 || groupLength < itemGroupLength) {
            total += groupLength;
            groupLength = itemGroupLength;
            groupMask = 0;
        }
        groupMask |= item.mask;
    }
    // The last group is still open when the items end and has to be counted here.
    total += groupLength;
    return placed ? total : -1;
}

void CheckBytes(const std::vector<ParsedItem>& items, int bytes, IVirtualMemory* dataSet, const Side& side,
                std::vector<std::wstring>& problems)
{
    const int taken = SideBytes(items, dataSet, side, problems);
    // A result of -1 is skipped, since its items are reported already and a wrong byte count would
    // only be a consequence of them.
    if (taken >= 0 && taken != bytes) {
        problems.push_back(Where(side.command, side.transaction) + L": the" + side.part + L" items take " +
                           std::to_wstring(taken) + L" bytes, the command carries " + std::to_wstring(bytes));
    }
}

} // namespace

// Returns the problems of the table itself followed by those against this data set; an empty list
// means that the table fits. The data set must not be null. The builder is not changed, so one
// builder can check several data sets in turn.
std::vector<std::wstring> CCommandTableBuilder::Check(IVirtualMemory* dataSet) const
{
    std::vector<std::wstring> problems = m_tableProblems;
    for (const ParsedCommand& command : m_commands) {
        for (const ParsedTransaction& transaction : command.transactions) {
            CheckBytes(transaction.request, transaction.requestBytes, dataSet,
                       {command.number, transaction.number, L" request"}, problems);
            CheckBytes(transaction.reply, transaction.replyBytes, dataSet,
                       {command.number, transaction.number, L" reply"}, problems);
            // Selection entries are tested only for the existence of their parameters. Unlike
            // items they take up no bytes, so a composite is accepted here.
            for (const ParsedSelection& entry : transaction.selection) {
                if (!dataSet->LookupParameter(entry.parameterId)) {
                    problems.push_back(Where(command.number, transaction.number) + L" selection: parameter " +
                                       std::to_wstring(entry.parameterId) + L" does not exist");
                }
                if (entry.indexParameterId != 0 && !dataSet->LookupParameter(entry.indexParameterId)) {
                    problems.push_back(Where(command.number, transaction.number) + L" selection: index parameter " +
                                       std::to_wstring(entry.indexParameterId) + L" does not exist");
                }
            }
        }
    }
    return problems;
}

void CCommandTableBuilder::CheckOrThrow(IVirtualMemory* dataSet) const
{
    std::vector<std::wstring> problems = Check(dataSet);
    if (!problems.empty()) {
        throw CCommandTableError(FormatLocation(L"CCommandTableBuilder::CheckOrThrow", kSource, __LINE__), problems);
    }
}

namespace {

void AddItems(CHARTCommand& command, const std::vector<ParsedItem>& items, int transaction, bool request)
{
    // Items are added in table order, the same order in which SideBytes counted them. A different
    // order could change which masked items share bytes.
    for (const ParsedItem& item : items) {
        switch (item.kind) {
        case ParsedItem::Constant:
            request ? command.AddRequestConstant(item.constant, transaction)
                    : command.AddReplyConstant(item.constant, transaction);
            break;
        case ParsedItem::Parameter:
            request ? command.AddRequestItem(item.id, transaction, item.mask, -1, 0)
                    : command.AddReplyItem(item.id, transaction, item.mask, -1, 0);
            break;
        case ParsedItem::Element:
            // The item takes the path.
            request ? command.AddRequestArrayItem(item.id, new IndexPath(item.path), transaction, item.mask, -1, 0)
                    : command.AddReplyArrayItem(item.id, new IndexPath(item.path), transaction, item.mask, -1, 0);
            break;
        }
    }
}

void AddCodes(CHARTCommand& command, const std::vector<ParsedCode>& codes)
{
    for (const ParsedCode& code : codes) {
        // Each command receives a copy of its own; the prototype stays with the builder and serves
        // every later build.
        command.AddResponseCode(new CHARTResponseCode(*code.prototype));
    }
}

} // namespace

void CCommandTableBuilder::Build(CCommandAssembler& container, CCommandSelector& selector) const
{
    // After a parse problem items may be missing from the commands and the selection lists were
    // never made, so nothing is built at all.
    if (!m_parseProblems.empty()) {
        throw CCommandTableError(FormatLocation(L"CCommandTableBuilder::Build", kSource, __LINE__), m_parseProblems);
    }
    // How many commands are stored: after a failure the selector names these only.
    std::size_t stored = 0;
    // Captures the counter by reference and therefore sees its value at the time of the failure,
    // not the 0 it has here.
    auto addStoredSelection = [&] {
        for (std::size_t index = 0; index < stored; ++index) {
            AddSelection(m_commands[index], [&](int parameterId, const CCommandIdentifier& identifier, bool write) {
                selector.AddPreparedCommandIdentifier(parameterId, identifier, write);
            });
        }
    };
    // When the store takes the prepared commands, no command is made for this device model and
    // only the selection entries remain to be added. Otherwise the commands are built one by one
    // below.
    if (container.GetCommandStore()->ShareCommands(m_built)) {
        selector.AddIdentifiers(m_selection);
        return;
    }
    try {
        BuildCommands(container, stored);
    } catch (...) {
        // Commands stored before the failure stay in the container, so their selection entries are
        // added as well. If the fifth command is refused, the counter stands at 4 and the entries
        // of the first four are registered before the same exception goes on.
        addStoredSelection();
        throw;
    }
    selector.AddIdentifiers(m_selection);
}

// Makes a complete command without touching a store, which lets the constructor use it for the
// shared set and BuildCommands for a single device model. If a step throws, the unique_ptr frees
// the unfinished command.
std::unique_ptr<CHARTCommand> CCommandTableBuilder::MakeCommand(const ParsedCommand& parsed, bool withCodes) const
{
    auto command = std::make_unique<CHARTCommand>(parsed.number);
    for (const ParsedTransaction& transaction : parsed.transactions) {
        // The items go to the number that AddTransaction returns, not directly to the number from
        // the table.
        const int number = command->AddTransaction(transaction.number);
        if (!transaction.descriptionKey.empty()) {
            command->SetTransactionDescription(transaction.sharedDescriptionKey, number);
        }
        AddItems(*command, transaction.request, number, true);
        AddItems(*command, transaction.reply, number, false);
    }
    if (withCodes) {
        AddCodes(*command, parsed.codes);
    }
    return command;
}

void CCommandTableBuilder::BuildCommands(CCommandAssembler& container, std::size_t& storedCount) const
{
    for (const ParsedCommand& parsed : m_commands) {
        std::unique_ptr<CHARTCommand> command = MakeCommand(parsed, parsed.codesBeforeStore);
        // The plain pointer stays usable after the unique_ptr has given the command up; the
        // response codes may still have to be added through it.
        CHARTCommand* stored = command.get();
        // On refusal the unique_ptr still owns the command and frees it as the exception leaves.
        // Ownership is given up only after the container has accepted it.
        if (!container.AddCommand(stored, parsed.number)) {
            throw CBaseException(
                FormatLocation(L"CCommandTableBuilder::Build", kSource, __LINE__), 512,
                _bstr_t((L"Command " + std::to_wstring(parsed.number) + L" is stored already").c_str()));
        }
        command.release();
        // The selection names the command only once it is stored, so that no entry points to a
        // command that is not there.
        ++storedCount;
        // The other commands got their codes in MakeCommand already; adding them here again would
        // enter each code twice. A failure at this point leaves the command counted as stored, so
        // its selection entries are still registered.
        if (!parsed.codesBeforeStore) {
            AddCodes(*stored, parsed.codes);
        }
    }
}
