// Every text key the code uses has an English text in the installed language file.
//
// The keys are gathered in every form the code uses them:
//  1. A lookup with literal keys in its key argument: GetLanguageText, FormatLanguageText,
//     TranslatedMessage, ThrowTranslated, and GetText / HasText of the language support. Every wide
//     literal of the argument counts, so both keys of a choice (write ? L"A" : L"B") are found.
//  2. A literal handed to a parameter that takes a key: a function declared with a text parameter
//     named "key" or ending in "Key" (found in the declarations themselves), at that argument
//     position; the same for such members of a struct initialised with braces. A parameter whose
//     function hands it on unchanged to a lookup or to a key parameter takes a key as well, however
//     it is named (a label that becomes a label key). Parameters that take other keys (repository
//     items, persistence components, the language table's own entries) are left out by function
//     name.
//  3. Key constants: a name ending in "_KEY" defined with a wide literal.
//  4. "{KEY}" attribute values in the XML texts of the code and of the installed branding file,
//     which the document translator replaces by their texts, and "{KEY}" literals handed as
//     arguments (the texts a document builder writes into such attributes), unless the argument is
//     a key as written (form 2).
//  5. Keys of the device tables, which the code builds at run time: label, help, unit and image path
//     keys of every parameter, the description and help keys of enumeration entries, bits, record
//     members and array elements (the dump of the online data set), and the transaction descriptions
//     and response-code description and help keys of every command (the dump of the command table).
//  6. Keys built from codes: "ERROR_TEXT_" and each code of the default error texts, and the FDT
//     application ids that the function manager translates.
//  7. In the controls' code, whose texts stand in tables (an item's id beside its key): every wide
//     literal of capitals, digits and underscores with an underscore ("LIN_TAB_GROUP_BUTTONS"), but
//     the DTM's items it asks for (GetItem) and the other tables' keys.
//  8. The device's methods and menus as the DTM builds them: the label and help keys of every row
//     of the method table, which the methods' buttons and pages show, and the "{KEY}" labels and
//     texts of every menu item and entry (the dump of the menus).
// The DTM's code and the controls' code are scanned each on their own: a name of one means nothing
// in the other.
#include "dtmcore/DtmSpecific/methods/MethodInitializer.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/DefaultErrorTexts.h"
#include "dtmframework/foundation/FdtEnumerationTexts.h"
#include "platform/win32/FilePaths.h"
#include "tools/cmddump/CmdDumpCommand.h"
#include "tools/menudump/MenuDumpCommand.h"
#include "tools/paramdump/ParamDumpCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSource = ZELK_SOURCE_DIR;

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool IsNameCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The text with its comments blanked; string and character literals are kept.
std::string WithoutComments(const std::string& text)
{
    std::string out = text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '"' || out[i] == '\'') {
            if (out[i] == '"' && i > 0 && out[i - 1] == 'R') { // raw literal R"d(...)d"
                const std::size_t open = out.find('(', i);
                const std::string end = ")" + out.substr(i + 1, open - i - 1) + "\"";
                const std::size_t close = out.find(end, open);
                i = close == std::string::npos ? out.size() : close + end.size() - 1;
                continue;
            }
            const char quote = out[i];
            for (++i; i < out.size() && out[i] != quote; ++i)
                if (out[i] == '\\')
                    ++i;
        } else if (out.compare(i, 2, "//") == 0) {
            for (; i < out.size() && out[i] != '\n'; ++i)
                out[i] = ' ';
        } else if (out.compare(i, 2, "/*") == 0) {
            const std::size_t end = out.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? out.size() : end + 2;
            for (; i < stop; ++i)
                if (out[i] != '\n')
                    out[i] = ' ';
            --i;
        }
    }
    return out;
}

// The text between the bracket at open and its partner (literals skipped), without the brackets.
std::string Enclosed(const std::string& text, std::size_t open)
{
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            for (++i; i < text.size() && text[i] != c; ++i)
                if (text[i] == '\\')
                    ++i;
        } else if (c == '(' || c == '{' || c == '[') {
            ++depth;
        } else if ((c == ')' || c == '}' || c == ']') && --depth == 0) {
            return text.substr(open + 1, i - open - 1);
        }
    }
    return std::string();
}

// The arguments of a list, split at the commas outside brackets and literals.
std::vector<std::string> Arguments(const std::string& list)
{
    std::vector<std::string> arguments(1);
    int depth = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const char c = list[i];
        if (c == '"' || c == '\'') {
            const std::size_t start = i;
            for (++i; i < list.size() && list[i] != c; ++i)
                if (list[i] == '\\')
                    ++i;
            arguments.back() += list.substr(start, i - start + 1);
            continue;
        }
        if (c == '(' || c == '{' || c == '[')
            ++depth;
        else if (c == ')' || c == '}' || c == ']')
            --depth;
        if (c == ',' && depth == 0)
            arguments.emplace_back();
        else
            arguments.back() += c;
    }
    return arguments;
}

// The wide literals of a text (adjacent pieces are not joined: keys are written in one piece).
std::vector<std::string> WideLiterals(const std::string& text)
{
    static const std::regex literal(R"re(\bL"((?:[^"\\]|\\.)*)")re");
    std::vector<std::string> found;
    if (text.find("L\"") == std::string::npos)
        return found;
    for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it)
        found.push_back((*it)[1]);
    return found;
}

// The wide literals that an argument hands over as they are: outside any call but a text
// conversion, so a suffix that a call combines with a name (ResolveKey(row.label, L"_Label")) is
// not taken for a key.
std::vector<std::string> DirectLiterals(const std::string& argument)
{
    std::string direct;
    int depth = 0;
    std::vector<bool> transparent;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        const char c = argument[i];
        if (c == '"') {
            const std::size_t start = i;
            for (++i; i < argument.size() && argument[i] != '"'; ++i)
                if (argument[i] == '\\')
                    ++i;
            if (depth == 0)
                direct += argument.substr(start > 0 ? start - 1 : start, i - start + 2) + " ";
        } else if (c == '(' || c == '{' || c == '[') {
            std::size_t start = i;
            while (start > 0 && (IsNameCharacter(argument[start - 1]) || argument[start - 1] == ':'))
                --start;
            const std::string name = argument.substr(start, i - start);
            const bool conversion = name == "_bstr_t" || name == "CComBSTR" || name == "std::wstring";
            transparent.push_back(conversion);
            if (!conversion)
                ++depth;
        } else if ((c == ')' || c == '}' || c == ']') && !transparent.empty()) {
            if (!transparent.back())
                --depth;
            transparent.pop_back();
        }
    }
    return WideLiterals(direct);
}

struct SourceFile {
    fs::path path;
    std::string text; // comments blanked
};

std::vector<SourceFile> CodeFiles(std::initializer_list<const char*> folders)
{
    std::vector<SourceFile> files;
    for (const char* folder : folders) {
        for (auto it = fs::recursive_directory_iterator(kSource / folder); it != fs::recursive_directory_iterator();
             ++it) {
            const std::string name = it->path().filename().string();
            if (it->is_directory() && (name == "tests" || name == "fuzz" || name == "benchmarks")) {
                it.disable_recursion_pending();
                continue;
            }
            const std::string extension = it->path().extension().string();
            if (it->is_regular_file() && (extension == ".cpp" || extension == ".h"))
                files.push_back({it->path(), WithoutComments(ReadFile(it->path()))});
        }
    }
    return files;
}

using KeyOrigins = std::map<std::string, std::string>; // key -> where it was found first

void Add(KeyOrigins& keys, const std::string& key, const std::string& origin)
{
    if (!key.empty())
        keys.emplace(key, origin);
}

// Each call of the name: the position of its opening bracket.
std::vector<std::size_t> CallsOf(const std::string& text, const std::string& name)
{
    std::vector<std::size_t> positions;
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        if (at > 0 && IsNameCharacter(text[at - 1]))
            continue;
        std::size_t open = at + name.size();
        while (open < text.size() && std::isspace(static_cast<unsigned char>(text[open])))
            ++open;
        if (open < text.size() && text[open] == '(')
            positions.push_back(open);
    }
    return positions;
}

// The lookups: their key is the first argument.
const char* const kLookups[] = {
    "GetLanguageText", "FormatLanguageText", "TranslatedMessage", "ThrowTranslated", "GetText", "HasText"};

// Parameters that take keys of other tables than the language file's.
const std::set<std::string> kOtherKeys = {
    "SetItem",        "GetItem",         "RegisterAdditionalData", "GetAdditionalData",
    "AddText",        "RemoveText",      "ReadRegistryString",     "HasText",
    "GetText",        "GetLanguageText", "FormatLanguageText",     "TranslatedMessage",
    "ThrowTranslated"};

// Form 1: lookups.
void AddLookupKeys(const SourceFile& file, KeyOrigins& keys)
{
    for (const char* lookup : kLookups) {
        for (const std::size_t open : CallsOf(file.text, lookup)) {
            const std::vector<std::string> arguments = Arguments(Enclosed(file.text, open));
            for (const std::string& key : WideLiterals(arguments.front()))
                Add(keys, key, file.path.filename().string() + " (" + lookup + ")");
        }
    }
}

// Functions (or structs) with key parameters (members): name -> argument positions.
using KeyPositions = std::map<std::string, std::set<std::size_t>>;

bool IsKeyDeclaration(const std::string& argument)
{
    static const std::regex declaration(
        R"re(^\s*(?:const\s+)?(?:wchar_t\s*\*|_bstr_t\s*&|std::wstring\s*&|BSTR\s|LPCWSTR\s)\s*(?:const\s*)?(\w+)\s*(?:=.*)?$)re");
    if (argument.find("ey") == std::string::npos)
        return false;
    std::smatch match;
    if (!std::regex_match(argument, match, declaration))
        return false;
    const std::string name = match[1];
    return name == "key" || (name.size() > 3 && name.compare(name.size() - 3, 3, "Key") == 0);
}

void FindKeyParameters(const SourceFile& file, KeyPositions& functions, KeyPositions& structs)
{
    for (std::size_t open = file.text.find('('); open != std::string::npos; open = file.text.find('(', open + 1)) {
        std::size_t end = open;
        while (end > 0 && std::isspace(static_cast<unsigned char>(file.text[end - 1])))
            --end;
        std::size_t start = end;
        while (start > 0 && IsNameCharacter(file.text[start - 1]))
            --start;
        const std::string name = file.text.substr(start, end - start);
        if (name.empty() || kOtherKeys.count(name))
            continue;
        const std::string list = Enclosed(file.text, open);
        if (list.find("ey") == std::string::npos)
            continue;
        const std::vector<std::string> arguments = Arguments(list);
        for (std::size_t i = 0; i < arguments.size(); ++i)
            if (IsKeyDeclaration(arguments[i]))
                functions[name].insert(i);
    }
    static const std::regex structure(R"re(\bstruct\s+(\w+)\s*\{)re");
    for (std::sregex_iterator it(file.text.begin(), file.text.end(), structure), end; it != end; ++it) {
        std::istringstream body(Enclosed(file.text, static_cast<std::size_t>(it->position() + it->length() - 1)));
        std::string member;
        std::size_t index = 0;
        while (std::getline(body, member, ';')) {
            if (member.find('(') != std::string::npos || member.find_first_not_of(" \t\n") == std::string::npos)
                continue;
            if (IsKeyDeclaration(member))
                structs[(*it)[1]].insert(index);
            ++index;
        }
    }
}

// Form 2: literals at the key positions of calls and brace initialisations.
void AddKeyArguments(const SourceFile& file, const KeyPositions& functions, const KeyPositions& structs,
                     KeyOrigins& keys)
{
    for (const auto& [name, positions] : functions) {
        for (const std::size_t open : CallsOf(file.text, name)) {
            const std::vector<std::string> arguments = Arguments(Enclosed(file.text, open));
            for (const std::size_t position : positions)
                if (position < arguments.size())
                    for (const std::string& key : DirectLiterals(arguments[position]))
                        Add(keys, key, file.path.filename().string() + " (" + name + ")");
        }
    }
    for (const auto& [name, positions] : structs) {
        const std::regex initialisation("\\b" + name + "\\s*(?:\\w+\\s*)?\\{");
        for (std::sregex_iterator it(file.text.begin(), file.text.end(), initialisation), end; it != end; ++it) {
            const std::vector<std::string> arguments =
                Arguments(Enclosed(file.text, static_cast<std::size_t>(it->position() + it->length() - 1)));
            for (const std::size_t position : positions)
                if (position < arguments.size())
                    for (const std::string& key : WideLiterals(arguments[position]))
                        Add(keys, key, file.path.filename().string() + " (" + name + ")");
        }
    }
}

// The names of a declaration list's parameters ("" where an argument declares no name).
std::vector<std::string> ParameterNames(const std::string& list)
{
    static const std::regex declaration(R"re(^\s*[\w:<>,\s]+[\s&*]+(\w+)\s*(?:=.*)?$)re");
    std::vector<std::string> names;
    for (const std::string& argument : Arguments(list)) {
        std::smatch match;
        names.push_back(std::regex_match(argument, match, declaration) ? std::string(match[1]) : std::string());
    }
    return names;
}

// The argument without spaces and without a text conversion around it.
std::string Plain(std::string argument)
{
    argument.erase(std::remove_if(argument.begin(), argument.end(), [](char c) { return std::isspace(c); }),
                   argument.end());
    for (const std::string conversion : {"_bstr_t(", "std::wstring("})
        if (argument.compare(0, conversion.size(), conversion) == 0 && argument.back() == ')')
            return argument.substr(conversion.size(), argument.size() - conversion.size() - 1);
    return argument;
}

// One call in a function body: the called name and its plain arguments.
struct Call {
    std::string name;
    std::vector<std::string> arguments;
};

std::vector<Call> CallsIn(const std::string& body)
{
    std::vector<Call> calls;
    for (std::size_t open = body.find('('); open != std::string::npos; open = body.find('(', open + 1)) {
        std::size_t start = open;
        while (start > 0 && IsNameCharacter(body[start - 1]))
            --start;
        if (start == open)
            continue;
        Call call{body.substr(start, open - start), {}};
        for (const std::string& argument : Arguments(Enclosed(body, open)))
            call.arguments.push_back(Plain(argument));
        calls.push_back(std::move(call));
    }
    return calls;
}

// Whether one of the calls hands the parameter on unchanged to a lookup or to a key parameter.
bool HandsOnAsKey(const std::vector<Call>& calls, const std::string& parameter, const KeyPositions& functions)
{
    for (const Call& call : calls) {
        if (std::find(std::begin(kLookups), std::end(kLookups), call.name) != std::end(kLookups) &&
            call.arguments.front() == parameter)
            return true;
        const auto keyed = functions.find(call.name);
        if (keyed == functions.end())
            continue;
        for (const std::size_t position : keyed->second)
            if (position < call.arguments.size() && call.arguments[position] == parameter)
                return true;
    }
    return false;
}

// Adds the parameters that the definitions of the code hand on as keys, until none is added.
void PropagateKeyParameters(const std::vector<SourceFile>& files, KeyPositions& functions)
{
    struct Definition {
        std::string name;
        std::vector<std::string> parameters;
        std::vector<Call> calls;
    };
    static const std::set<std::string> kStatements = {"if", "for", "while", "switch", "catch", "return"};
    std::vector<Definition> definitions;
    for (const SourceFile& file : files) {
        const std::string& text = file.text;
        for (std::size_t open = text.find('('); open != std::string::npos; open = text.find('(', open + 1)) {
            std::size_t start = open;
            while (start > 0 && IsNameCharacter(text[start - 1]))
                --start;
            const std::string name = text.substr(start, open - start);
            if (name.empty() || kStatements.count(name) || kOtherKeys.count(name))
                continue;
            const std::string list = Enclosed(text, open);
            std::size_t after = open + list.size() + 2;
            static const std::regex qualifiers(R"re(^(?:\s|const\b|override\b|noexcept\b|final\b)*)re");
            std::smatch skipped;
            const std::string rest = text.substr(after, 64);
            if (std::regex_search(rest, skipped, qualifiers))
                after += static_cast<std::size_t>(skipped.length(0));
            if (after >= text.size() || text[after] != '{')
                continue;
            Definition definition{name, ParameterNames(list), CallsIn(Enclosed(text, after))};
            if (!definition.calls.empty())
                definitions.push_back(std::move(definition));
        }
    }
    for (bool added = true; added;) {
        added = false;
        for (const Definition& definition : definitions) {
            for (std::size_t i = 0; i < definition.parameters.size(); ++i) {
                const std::string& parameter = definition.parameters[i];
                if (parameter.empty() || functions[definition.name].count(i))
                    continue;
                if (HandsOnAsKey(definition.calls, parameter, functions)) {
                    functions[definition.name].insert(i);
                    added = true;
                }
            }
        }
    }
    for (auto it = functions.begin(); it != functions.end();)
        it = it->second.empty() ? functions.erase(it) : std::next(it);
}

// Form 4, in code: "{KEY}" literals handed as arguments of any call.
void AddTranslatedArguments(const SourceFile& file, KeyOrigins& keys)
{
    static const std::regex translated(R"re(^\{([A-Za-z_]\w*)\}$)re");
    const std::string& text = file.text;
    for (std::size_t open = text.find('('); open != std::string::npos; open = text.find('(', open + 1)) {
        if (open == 0 || !IsNameCharacter(text[open - 1]))
            continue;
        const std::string list = Enclosed(text, open);
        if (list.find("L\"{") == std::string::npos)
            continue;
        // A text's placeholder that a value replaces ("{max}") is no key.
        std::size_t start = open;
        while (start > 0 && IsNameCharacter(text[start - 1]))
            --start;
        if (text.compare(start, open - start, "Format") == 0)
            continue;
        for (const std::string& argument : Arguments(list)) {
            for (const std::string& literal : DirectLiterals(argument)) {
                std::smatch match;
                if (std::regex_match(literal, match, translated) && !keys.count(literal))
                    Add(keys, match[1], file.path.filename().string() + " (translated argument)");
            }
        }
    }
}

// Forms 3 and 4: key constants and translated attribute values.
void AddConstantsAndAttributes(const std::string& text, const std::string& origin, KeyOrigins& keys)
{
    static const std::regex constant(R"re(\b\w+_KEY\s*(?:\[\s*\])?\s*=\s*L"([^"]+)")re");
    static const std::regex attribute(R"re(=\s*\\?["']\{([A-Za-z_]\w*)\}\\?["'])re");
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("_KEY") != std::string::npos)
            for (std::sregex_iterator it(line.begin(), line.end(), constant), end; it != end; ++it)
                Add(keys, (*it)[1], origin + " (constant)");
        if (line.find('{') != std::string::npos)
            for (std::sregex_iterator it(line.begin(), line.end(), attribute), end; it != end; ++it)
                Add(keys, (*it)[1], origin + " (translated attribute)");
    }
}

// Form 5: the named attributes of the dump's elements of the given names.
void AddDumpKeys(const std::string& dump, const std::map<std::string, std::vector<std::string>>& attributes,
                 const std::string& origin, KeyOrigins& keys)
{
    static const std::regex attribute(R"re((\w+)="([^"]*)")re");
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t open = line.find('<');
        if (open == std::string::npos)
            continue;
        std::size_t end = open + 1;
        while (end < line.size() && IsNameCharacter(line[end]))
            ++end;
        const auto wanted = attributes.find(line.substr(open + 1, end - open - 1));
        if (wanted == attributes.end())
            continue;
        std::map<std::string, std::string> values;
        for (std::sregex_iterator a(line.begin() + static_cast<std::ptrdiff_t>(end), line.end(), attribute);
             a != std::sregex_iterator(); ++a)
            values.emplace((*a)[1], (*a)[2]);
        // A description that is a text shown as it is, not a key.
        if (values["descriptionIsText"] == "1")
            values.erase("description");
        for (const std::string& name : wanted->second)
            Add(keys, values[name], origin + " <" + wanted->first + " " + name + ">");
    }
}

// Form 7: the key-shaped literals of the files, less those handed to a table other than the
// language file's.
void AddKeyShapedLiterals(const std::vector<SourceFile>& files, KeyOrigins& keys)
{
    static const std::regex shaped(R"re(\bL"([A-Z][A-Z0-9]*(?:_[A-Z0-9]+)+)")re");
    std::set<std::string> others;
    for (const SourceFile& file : files)
        for (const std::string& name : kOtherKeys)
            for (const std::size_t open : CallsOf(file.text, name))
                for (const std::string& argument : Arguments(Enclosed(file.text, open)))
                    for (const std::string& literal : DirectLiterals(argument))
                        others.insert(literal);
    for (const SourceFile& file : files)
        for (std::sregex_iterator it(file.text.begin(), file.text.end(), shaped), end; it != end; ++it)
            if (!others.count((*it)[1]))
                Add(keys, (*it)[1], file.path.filename().string() + " (key-shaped literal)");
}

// Forms 1 to 4 over one body of code, whose functions with key parameters are its own.
void AddSourceKeys(const std::vector<SourceFile>& files, KeyOrigins& keys)
{
    KeyPositions functions;
    KeyPositions structs;
    for (const SourceFile& file : files)
        FindKeyParameters(file, functions, structs);
    PropagateKeyParameters(files, functions);
    for (const SourceFile& file : files) {
        AddLookupKeys(file, keys);
        AddKeyArguments(file, functions, structs, keys);
        AddConstantsAndAttributes(file.text, file.path.filename().string(), keys);
    }
    for (const SourceFile& file : files)
        AddTranslatedArguments(file, keys);
}

// Form 8, menus: the named attributes of the dump's elements that hold a "{KEY}".
void AddBracedDumpKeys(const std::string& dump, const std::map<std::string, std::vector<std::string>>& attributes,
                       const std::string& origin, KeyOrigins& keys)
{
    static const std::regex braced(R"re(^\{([A-Za-z_]\w*)\}$)re");
    KeyOrigins found;
    AddDumpKeys(dump, attributes, origin, found);
    for (const auto& [value, where] : found) {
        std::smatch match;
        if (std::regex_match(value, match, braced))
            Add(keys, match[1], where);
    }
}

KeyOrigins CodeKeys()
{
    KeyOrigins keys;
    // The DTM (with the controls' own code, which asks the DTM for some of its texts) and the
    // controls' libraries: each calls functions of its own names only.
    AddSourceKeys(CodeFiles({"dtmframework", "DeviceModel", "dtmcore", "uiframework/controls", "controls"}), keys);
    const std::vector<SourceFile> controls = CodeFiles({"uiframework", "uiviews", "controls"});
    AddSourceKeys(controls, keys);
    AddKeyShapedLiterals(controls, keys);
    AddConstantsAndAttributes(ReadFile(kSource / "dtmcore/files/XML/DTMInfo.xml"), "DTMInfo.xml", keys);

    std::ostringstream parameters;
    std::ostringstream commands;
    std::ostringstream errors;
    EXPECT_EQ(0, RunParamDump({}, parameters, errors)) << errors.str();
    EXPECT_EQ(0, RunCmdDump({}, commands, errors)) << errors.str();
    AddDumpKeys(parameters.str(),
                {{"Parameter", {"label", "help", "constantUnit"}},
                 {"Entry", {"description", "help"}},
                 {"Bit", {"description", "help"}},
                 {"ContextLabel", {"label"}},
                 {"Record", {"label", "help"}},
                 {"Member", {"description", "help"}},
                 {"IndexArray", {"label", "help"}},
                 {"Element", {"description", "help"}},
                 {"Image", {"path", "label", "help"}}},
                "parameter dump", keys);
    AddDumpKeys(commands.str(), {{"Transaction", {"descriptionKey"}}, {"ResponseCode", {"description", "help"}}},
                "command dump", keys);
    std::ostringstream menus;
    EXPECT_EQ(0, RunMenuDump({}, menus, errors)) << errors.str();
    AddBracedDumpKeys(menus.str(), {{"Item", {"label"}}, {"Entry", {"text"}}}, "menu dump", keys);
    for (const CMethodInitializer::MethodRow& row : CMethodInitializer::Table()) {
        const std::string method = "method " + _bstr_t(row.name).utf8();
        Add(keys, _bstr_t(row.labelKey).utf8(), method + " (label)");
        if (row.helpKey)
            Add(keys, _bstr_t(row.helpKey).utf8(), method + " (help)");
    }

    for (WORD code = 512; code < 1024; ++code)
        if (GetDefaultErrorTexts().GetText(code) != L"_not_found_")
            Add(keys, "ERROR_TEXT_" + std::to_string(code), "default error texts");
    for (LONG id = 0; id < 64; ++id)
        Add(keys, FdtApplicationIdToText(id).utf8(), "FDT application ids");
    return keys;
}

std::wstring Wide(const std::string& text)
{
    return _bstr_t(text.c_str()).wstr();
}

class LanguageFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        language.SetLanguageFromFile(
            _bstr_t(platform::FromSystemPath((kSource / "dtmcore/files/NLS/Language.xml").string())), L"1033", false);
    }
    CLanguageSupportImpl language;
};

TEST_F(LanguageFile, EveryKeyOfTheCodeHasAnEnglishText)
{
    const KeyOrigins keys = CodeKeys();
    // Each form contributes: a scan that lost one would pass without checking anything.
    for (const char* sample :
         {"ERROR_IDENTIFICATION", "COMMAND_SELECTOR_NO_COMMAND_WRITE", "UNKNOWN_VALUE",
          "DOWNLOAD_SERVICE_ERROR_WRITING_PARAM", "ERROR_WRITING_PARAM", "Manufacturer_107", "ERROR_TEXT_526",
          "fdtConfiguration", "company_identification_code_label", "DATA_SHEET_DOCUMENT_PATH", "PRINTING_FAILED_TITLE",
          "RESET_ALL_DRAG_POINTERS", "m_config_application_pressure", "LIN_TAB_BUTTON_TRANSFER_LABEL",
          "DASHBOARD_CAPTION_DRAG_POINTER"})
        EXPECT_EQ(1u, keys.count(sample)) << sample;

    std::vector<std::string> missing;
    for (const auto& [key, origin] : keys) {
        const _bstr_t text = language.GetText(_bstr_t(key.c_str()));
        if (!language.HasText(_bstr_t(key.c_str())) || text.length() == 0)
            missing.push_back(key + "  <- " + origin);
    }
    std::string list;
    for (const std::string& line : missing)
        list += line + "\n";
    EXPECT_TRUE(missing.empty()) << missing.size() << " of " << keys.size() << " keys without a text:\n" << list;
}

TEST_F(LanguageFile, EnglishIsListedUnderItsPrimaryLanguageWithTheSameTexts)
{
    // The core falls back to the primary language of an LCID (2057 & 0x3FF is 9) and then to 9.
    CLanguageSupportImpl english;
    ASSERT_NO_THROW(english.SetLanguageFromFile(
        _bstr_t(platform::FromSystemPath((kSource / "dtmcore/files/NLS/Language.xml").string())), L"9", false));
    const std::string file = ReadFile(kSource / "dtmcore/files/NLS/Language.xml");
    static const std::regex key(R"re(<text key="([^"]+)")re");
    std::size_t count = 0;
    for (std::sregex_iterator it(file.begin(), file.end(), key), end; it != end; ++it, ++count) {
        const _bstr_t name((*it)[1].str().c_str());
        EXPECT_EQ(english.GetText(name).wstr(), language.GetText(name).wstr()) << (*it)[1];
    }
    EXPECT_LT(1000u, count);
}

TEST_F(LanguageFile, ErrorTextsAreTheDefaultTexts)
{
    for (WORD code = 512; code < 1024; ++code) {
        const _bstr_t defaultText = GetDefaultErrorTexts().GetText(code);
        if (defaultText != L"_not_found_") {
            EXPECT_EQ(defaultText.wstr(), language.GetText(language.GetErrorTextKey(code)).wstr()) << code;
        }
    }
}

TEST_F(LanguageFile, ImagePathTextsNameInstalledImages)
{
    // Image path keys translate to paths inside the DTM's folder.
    const std::string file = ReadFile(kSource / "dtmcore/files/NLS/Language.xml");
    static const std::regex imagePath(R"re(>(Images\\[^<]+)<)re");
    std::size_t count = 0;
    for (std::sregex_iterator it(file.begin(), file.end(), imagePath), end; it != end; ++it, ++count)
        EXPECT_TRUE(fs::is_regular_file(kSource / "dtmcore/files" / platform::ToSystemPath(Wide((*it)[1]))))
            << (*it)[1];
    EXPECT_LT(0u, count);
}

TEST(LanguageKeyScan, FindsEveryForm)
{
    const std::string code = WithoutComments(R"code(
        // GetLanguageText(L"IN_A_COMMENT")
        void Report(int id, const wchar_t* errorKey, const wchar_t* logMessage);
        struct Texts { const wchar_t* method; const _bstr_t& titleKey; bool flag; };
        constexpr const wchar_t* DEFAULT_KEY = L"CONSTANT";
        void AddEntry(int id, const _bstr_t& label) { Report(id, label, L"log text"); }
        void Describe(const wchar_t* text) { Log(text); }
        void Run() {
            GetLanguageText(write ? L"CHOICE_A" : L"CHOICE_B");
            FormatLanguageText(L"FORMATTED", {L"NOT_A_KEY"});
            Report(3, L"PASSED", L"log text");
            Report(4, _bstr_t(L"CONVERTED"), L"log text");
            Report(5, Combine(name, L"_SUFFIX"), L"log text");
            static const Texts texts{L"CClass::Method", L"MEMBER", true};
            const wchar_t* xml = L"<X name='{TRANSLATED}'/>";
            SetItem(L"ITEM", value);
            AddEntry(1, _bstr_t(L"HANDED_ON"));
            Describe(L"NOT_HANDED_ON");
            document.Initialize(L"{IN_BRACES}", L"{TRANSLATED_TOO}");
            Report(6, L"{KEPT_AS_WRITTEN}", L"log text");
            const std::wstring placeholder = L"{NOT_AN_ARGUMENT}";
        }
    )code");
    const SourceFile file{"Sample.cpp", code};
    KeyPositions functions;
    KeyPositions structs;
    FindKeyParameters(file, functions, structs);
    PropagateKeyParameters({file}, functions);
    KeyOrigins keys;
    AddLookupKeys(file, keys);
    AddKeyArguments(file, functions, structs, keys);
    AddConstantsAndAttributes(file.text, "Sample.cpp", keys);
    AddTranslatedArguments(file, keys);
    std::set<std::string> found;
    for (const auto& entry : keys)
        found.insert(entry.first);
    EXPECT_EQ(
        (std::set<std::string>{"CHOICE_A", "CHOICE_B", "CONSTANT", "CONVERTED", "FORMATTED", "HANDED_ON", "IN_BRACES",
                               "MEMBER", "PASSED", "TRANSLATED", "TRANSLATED_TOO", "{KEPT_AS_WRITTEN}"}),
        found);
}

TEST(LanguageKeyScan, TakesTheKeyShapedLiteralsOfTheControlsButTheDtmsItems)
{
    const std::string code = WithoutComments(R"code(
        // L"IN_A_COMMENT"
        const std::pair<int, const wchar_t*> texts[] = {{203, L"TABLE_BUTTON_LABEL"}, {204, L"PLAIN"}};
        const wchar_t* progId = L"ZELK_HART_PELTO_Online.UICtrl";
        m_services->GetItem(_bstr_t(L"VIEW_URL"), &value);
        const wchar_t* alone = L"ANOTHER_KEY";
    )code");
    KeyOrigins keys;
    AddKeyShapedLiterals({SourceFile{"Sample.cpp", code}}, keys);
    std::set<std::string> found;
    for (const auto& entry : keys)
        found.insert(entry.first);
    EXPECT_EQ((std::set<std::string>{"ANOTHER_KEY", "TABLE_BUTTON_LABEL"}), found);
}

} // namespace
