// The resource file format: a tokenizer, the parser with line-numbered errors, the style names and
// the per-module cache.
#include "platform/ui/ResourceFile.h"

#include "platform/com/Text.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Module.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace platform::ui {

namespace {

// Reads dialogs, bitmap paths and icon paths from a line-based text format and keeps one parsed
// file per module. Load reads the text and Parse takes it line by line: Tokenize cuts the line
// into tokens, a Reader checks and hands out those after the keyword, and the values go into the
// dialog open at that point or into the bitmap and icon tables. Style names are looked up in the
// table below. ResourcesOf loads a module's file on first use, UseResourceFile puts a chosen one
// in its place, and both share a cache behind one mutex.
const std::unordered_map<std::string, DWORD>& Styles()
{
    // Built on the first call and never freed, so it stays usable while other static objects are
    // being destroyed.
    static const auto* styles = new std::unordered_map<std::string, DWORD>{
        // Windows.
        {"WS_OVERLAPPED", 0x00000000u},
        {"WS_POPUP", 0x80000000u},
        {"WS_CHILD", 0x40000000u},
        {"WS_VISIBLE", 0x10000000u},
        {"WS_DISABLED", 0x08000000u},
        {"WS_CLIPSIBLINGS", 0x04000000u},
        {"WS_CLIPCHILDREN", 0x02000000u},
        {"WS_CAPTION", 0x00C00000u},
        {"WS_BORDER", 0x00800000u},
        {"WS_DLGFRAME", 0x00400000u},
        {"WS_VSCROLL", 0x00200000u},
        {"WS_HSCROLL", 0x00100000u},
        {"WS_SYSMENU", 0x00080000u},
        {"WS_THICKFRAME", 0x00040000u},
        {"WS_GROUP", 0x00020000u},
        {"WS_TABSTOP", 0x00010000u},
        {"WS_EX_DLGMODALFRAME", 0x00000001u},
        {"WS_EX_NOPARENTNOTIFY", 0x00000004u},
        {"WS_EX_TRANSPARENT", 0x00000020u},
        {"WS_EX_CLIENTEDGE", 0x00000200u},
        {"WS_EX_CONTEXTHELP", 0x00000400u},
        {"WS_EX_CONTROLPARENT", 0x00010000u},
        {"WS_EX_STATICEDGE", 0x00020000u},
        // Dialogs.
        {"DS_ABSALIGN", 0x0001u},
        {"DS_SYSMODAL", 0x0002u},
        {"DS_3DLOOK", 0x0004u},
        {"DS_FIXEDSYS", 0x0008u},
        {"DS_NOFAILCREATE", 0x0010u},
        {"DS_LOCALEDIT", 0x0020u},
        {"DS_SETFONT", 0x0040u},
        {"DS_MODALFRAME", 0x0080u},
        {"DS_NOIDLEMSG", 0x0100u},
        {"DS_SETFOREGROUND", 0x0200u},
        {"DS_CONTROL", 0x0400u},
        {"DS_CENTER", 0x0800u},
        {"DS_CENTERMOUSE", 0x1000u},
        {"DS_CONTEXTHELP", 0x2000u},
        {"DS_SHELLFONT", 0x0048u},
        // Static controls.
        {"SS_LEFT", 0x0000u},
        {"SS_CENTER", 0x0001u},
        {"SS_RIGHT", 0x0002u},
        {"SS_ICON", 0x0003u},
        {"SS_BLACKFRAME", 0x0007u},
        {"SS_BITMAP", 0x000Eu},
        {"SS_ETCHEDHORZ", 0x0010u},
        {"SS_ETCHEDVERT", 0x0011u},
        {"SS_ETCHEDFRAME", 0x0012u},
        {"SS_NOPREFIX", 0x0080u},
        {"SS_NOTIFY", 0x0100u},
        {"SS_CENTERIMAGE", 0x0200u},
        {"SS_RIGHTJUST", 0x0400u},
        {"SS_SUNKEN", 0x1000u},
        {"SS_EDITCONTROL", 0x2000u},
        {"SS_ENDELLIPSIS", 0x4000u},
        {"SS_PATHELLIPSIS", 0x8000u},
        {"SS_WORDELLIPSIS", 0xC000u},
        // Buttons.
        {"BS_PUSHBUTTON", 0x0000u},
        {"BS_DEFPUSHBUTTON", 0x0001u},
        {"BS_CHECKBOX", 0x0002u},
        {"BS_AUTOCHECKBOX", 0x0003u},
        {"BS_RADIOBUTTON", 0x0004u},
        {"BS_3STATE", 0x0005u},
        {"BS_AUTO3STATE", 0x0006u},
        {"BS_GROUPBOX", 0x0007u},
        {"BS_AUTORADIOBUTTON", 0x0009u},
        {"BS_LEFTTEXT", 0x0020u},
        {"BS_ICON", 0x0040u},
        {"BS_BITMAP", 0x0080u},
        {"BS_LEFT", 0x0100u},
        {"BS_RIGHT", 0x0200u},
        {"BS_CENTER", 0x0300u},
        {"BS_TOP", 0x0400u},
        {"BS_BOTTOM", 0x0800u},
        {"BS_VCENTER", 0x0C00u},
        {"BS_PUSHLIKE", 0x1000u},
        {"BS_MULTILINE", 0x2000u},
        {"BS_NOTIFY", 0x4000u},
        {"BS_FLAT", 0x8000u},
        // Edit controls.
        {"ES_LEFT", 0x0000u},
        {"ES_CENTER", 0x0001u},
        {"ES_RIGHT", 0x0002u},
        {"ES_MULTILINE", 0x0004u},
        {"ES_UPPERCASE", 0x0008u},
        {"ES_LOWERCASE", 0x0010u},
        {"ES_PASSWORD", 0x0020u},
        {"ES_AUTOVSCROLL", 0x0040u},
        {"ES_AUTOHSCROLL", 0x0080u},
        {"ES_NOHIDESEL", 0x0100u},
        {"ES_READONLY", 0x0800u},
        {"ES_WANTRETURN", 0x1000u},
        {"ES_NUMBER", 0x2000u},
        // Combo boxes.
        {"CBS_SIMPLE", 0x0001u},
        {"CBS_DROPDOWN", 0x0002u},
        {"CBS_DROPDOWNLIST", 0x0003u},
        {"CBS_AUTOHSCROLL", 0x0040u},
        {"CBS_SORT", 0x0100u},
        {"CBS_HASSTRINGS", 0x0200u},
        // List views, tree views, date-time pickers.
        {"LVS_REPORT", 0x0001u},
        {"LVS_SINGLESEL", 0x0004u},
        {"LVS_SHOWSELALWAYS", 0x0008u},
        {"TVS_HASBUTTONS", 0x0001u},
        {"TVS_HASLINES", 0x0002u},
        {"TVS_LINESATROOT", 0x0004u},
        {"TVS_SHOWSELALWAYS", 0x0020u},
        {"DTS_SHORTDATEFORMAT", 0x0000u},
        {"DTS_UPDOWN", 0x0001u},
        {"DTS_SHOWNONE", 0x0002u},
        {"DTS_LONGDATEFORMAT", 0x0004u},
        {"DTS_TIMEFORMAT", 0x0009u},
        {"DTS_RIGHTALIGN", 0x0020u},
    };
    return *styles;
}

// Word is an unquoted name, Text a quoted string, and Bar the sign that joins parts of a style.
enum class Kind { Word, Number, Text, Bar };

struct Token {
    Kind kind;
    // For a Text, the content without its quotes and with escapes resolved; for a Number, the
    // digits as written, which error messages show.
    std::string text;
    // Wide enough for both negative coordinates and 32-bit styles such as 0x80000000; the Reader
    // narrows it.
    long long number = 0;
};

// Returns false in every case, so a caller can report and leave in one statement. error may be
// null.
bool Fail(std::string* error, int line, const std::string& message)
{
    if (error)
        *error = "line " + std::to_string(line) + ": " + message;
    return false;
}

// Splits one line and appends to tokens. Commas count as blanks, so "1, 2" and "1 2" read alike,
// and a line holding only blanks or a comment gives no tokens.
bool Tokenize(const std::string& line, int number, std::vector<Token>& tokens, std::string* error)
{
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
            ++i;
        } else if (c == '#' || (c == '/' && i + 1 < line.size() && line[i + 1] == '/')) {
            // Ends the line only outside quotes: the text branch below consumes a quoted string
            // whole, so a # or // inside one is kept.
            break;
        } else if (c == '|') {
            tokens.push_back(Token{Kind::Bar, "|"});
            ++i;
        } else if (c == '"') {
            std::string text;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // \" and \\ stand for " and \; any other backslash is itself, as in paths.
                if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\'))
                    d = line[i++];
                text += d;
            }
            // Each line is cut up on its own, so a text cannot run on into the next one.
            if (!closed)
                return Fail(error, number, "a text is not closed");
            tokens.push_back(Token{Kind::Text, text});
        } else if ((c >= '0' && c <= '9') || c == '-') {
            std::size_t end = i + 1;
            // Takes letters along with digits, so 0x1F stays whole, and 12ab is refused as one bad
            // number instead of falling apart into a number and a word.
            while (end < line.size() && std::isalnum(static_cast<unsigned char>(line[end])))
                ++end;
            const std::string digits = line.substr(i, end - i);
            errno = 0;
            char* stop = nullptr;
            // Base 0 follows the C prefixes: 0x10 is 16 and 010 is 8.
            const long long value = std::strtoll(digits.c_str(), &stop, 0);
            // errno catches what overflows long long, and *stop catches leftovers, including a
            // lone minus sign. The range joins int and unsigned int, so that -1 and 0x80000000
            // both pass.
            if (errno || !stop || *stop || value < INT_MIN || value > static_cast<long long>(UINT_MAX))
                return Fail(error, number, "not a number: " + digits);
            tokens.push_back(Token{Kind::Number, digits, value});
            i = end;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t end = i + 1;
            while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_'))
                ++end;
            tokens.push_back(Token{Kind::Word, line.substr(i, end - i)});
            i = end;
        } else {
            return Fail(error, number, std::string("unexpected character '") + c + "'");
        }
    }
    return true;
}

// Walks the tokens of one line from left to right. A reading method that finds the wrong kind of
// token reports the error with the line number and returns false, so calls can be chained with ||
// and stop at the first failure. It keeps a reference to the tokens, which must outlive it.
class Reader {
public:
    Reader(const std::vector<Token>& tokens, int line, std::string* error)
        : m_tokens(tokens), m_line(line), m_error(error)
    {
    }
    bool AtEnd() const { return m_next >= m_tokens.size(); }
    // The default range is that of a signed 16-bit number. value is left alone on failure.
    bool Number(int& value, const char* what, int minimum = -32768, int maximum = 32767)
    {
        if (AtEnd() || m_tokens[m_next].kind != Kind::Number)
            return Fail(m_error, m_line, std::string("expected ") + what);
        const long long v = m_tokens[m_next++].number;
        if (v < minimum || v > maximum)
            return Fail(m_error, m_line, std::string(what) + " out of range");
        value = static_cast<int>(v);
        return true;
    }
    // An empty pair of quotes passes as an empty string; callers that need content check for it
    // themselves.
    bool Text(std::wstring& value, const char* what)
    {
        if (AtEnd() || m_tokens[m_next].kind != Kind::Text)
            return Fail(m_error, m_line, std::string("expected ") + what + " in quotes");
        value = FromUtf8(m_tokens[m_next++].text);
        return true;
    }
    // A style: names and numbers joined by "|".
    bool Style(DWORD& value)
    {
        // Starts from zero, so a style read here replaces what the variable held; a second STYLE
        // line in a dialog does not add to the first.
        value = 0;
        for (;;) {
            if (AtEnd())
                return Fail(m_error, m_line, "expected a style");
            const Token& t = m_tokens[m_next++];
            if (t.kind == Kind::Number) {
                // The cast keeps the low 32 bits, so -1 sets every bit.
                value |= static_cast<DWORD>(t.number);
            } else if (t.kind == Kind::Word) {
                DWORD v;
                if (!ResourceFile::StyleValue(t.text, v))
                    return Fail(m_error, m_line, "unknown style " + t.text);
                value |= v;
            } else {
                return Fail(m_error, m_line, "expected a style");
            }
            // A bar promises another part, so "WS_CHILD |" fails at the top of the loop. "WS_CHILD
            // | WS_VISIBLE" gives 0x40000000 | 0x10000000 = 0x50000000.
            if (AtEnd() || m_tokens[m_next].kind != Kind::Bar)
                return true;
            ++m_next;
        }
    }
    // Consumes the token only when it matches and reports no error otherwise, which suits an
    // optional part.
    bool Word(const char* word)
    {
        if (!AtEnd() && m_tokens[m_next].kind == Kind::Word && m_tokens[m_next].text == word) {
            ++m_next;
            return true;
        }
        return false;
    }
    // EXSTYLE is a word too, so it is left out here; otherwise a control with an extended style
    // but no plain style would fail with an unknown style name.
    bool IsStyleNext() const
    {
        return !AtEnd() && (m_tokens[m_next].kind == Kind::Number ||
                            (m_tokens[m_next].kind == Kind::Word && m_tokens[m_next].text != "EXSTYLE"));
    }
    // Called after the last expected value, so that surplus tokens are an error and are not
    // dropped silently.
    bool End()
    {
        if (!AtEnd())
            return Fail(m_error, m_line, "unexpected " + m_tokens[m_next].text);
        return true;
    }

private:
    const std::vector<Token>& m_tokens;
    std::size_t m_next = 1; // after the keyword
    int m_line;
    // Where Fail puts its message; may be null.
    std::string* m_error;
};

// A module is in at most one of the two maps: a failed load is recorded only when there is no
// file, and setting a file erases the error.
struct Cache {
    // Guards both maps; hold it for every access.
    std::mutex lock;
    std::map<HINSTANCE, std::unique_ptr<ResourceFile>> files;
    // Remembered failures, so that a module without a usable file is not tried again on each
    // request.
    std::map<HINSTANCE, std::string> errors;
};

// Created on first use and never destroyed, so pointers handed out from it do not end with static
// destruction.
Cache& C()
{
    static auto* cache = new Cache;
    return *cache;
}

// Puts the resource file next to the module: libforms.so leads to libforms.rc, and a name without
// .so, such as tool, to tool.rc. An empty result means that no module name could be had.
std::string DefaultPath(HINSTANCE module)
{
    wchar_t name[4096];
    const DWORD n = GetModuleFileNameW(static_cast<HMODULE>(module), name, 4096);
    // A result that fills the buffer means the name was cut off, so it counts as a failure.
    if (n == 0 || n >= 4096)
        return {};
    std::string path = ToSystemPath(std::wstring(name, n));
    const std::string so = ".so";
    // The comparison with > also keeps compare's start position from wrapping round when the path
    // is shorter than the suffix.
    if (path.size() > so.size() && path.compare(path.size() - so.size(), so.size(), so) == 0)
        return path.substr(0, path.size() - so.size()) + ".rc";
    return path + ".rc";
}

} // namespace

// Matches the name exactly, including case; value is left alone when the name is unknown.
bool ResourceFile::StyleValue(const std::string& name, DWORD& value)
{
    auto it = Styles().find(name);
    if (it == Styles().end())
        return false;
    value = it->second;
    return true;
}

// Handles one keyword a line and stops at the first error. Everything goes into a local result
// that is moved out at the end, so file stays untouched on failure.
bool ResourceFile::Parse(const std::string& text, const std::wstring& folder, ResourceFile& file, std::string* error)
{
    ResourceFile result;
    result.m_folder = folder;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // The dialog between DIALOG and END, null outside. It points into result.m_dialogs, and no
    // other dialog is added while it is set.
    DialogTemplate* dialog = nullptr;
    while (std::getline(in, line)) {
        ++number;
        std::vector<Token> tokens;
        if (!Tokenize(line, number, tokens, error))
            return false;
        // Blank and comment lines have been counted already, so line numbers in messages match the
        // file.
        if (tokens.empty())
            continue;
        if (tokens[0].kind != Kind::Word)
            return Fail(error, number, "a line begins with a keyword");
        const std::string& keyword = tokens[0].text;
        Reader r(tokens, number, error);
        if (keyword == "DIALOG") {
            if (dialog)
                return Fail(error, number, "DIALOG inside a dialog (END missing)");
            DialogTemplate d;
            if (!r.Number(d.id, "a dialog id", 1, 65535))
                return false;
            std::vector<int> numbers;
            int v;
            // All numbers are gathered first because their count decides their meaning: "DIALOG
            // 100, 200, 90" sets cx 200 and cy 90 and leaves x and y at their defaults, while four
            // numbers set the position first. The range also applies to x and y, so a negative
            // position is refused.
            while (!r.AtEnd()) {
                if (!r.Number(v, "a dialog size", 0, 32767))
                    return false;
                numbers.push_back(v);
            }
            if (numbers.size() == 2) {
                d.cx = numbers[0];
                d.cy = numbers[1];
            } else if (numbers.size() == 4) {
                d.x = numbers[0];
                d.y = numbers[1];
                d.cx = numbers[2];
                d.cy = numbers[3];
            } else {
                return Fail(error, number, "DIALOG takes an id and a width and height (or x, y, width, height)");
            }
            // Must come before the [] below, which would create the entry.
            if (result.m_dialogs.count(d.id))
                return Fail(error, number, "dialog " + std::to_string(d.id) + " is defined twice");
            dialog = &result.m_dialogs[d.id];
            *dialog = d;
        } else if (keyword == "BITMAP" || keyword == "ICON") {
            if (dialog)
                return Fail(error, number, keyword + " inside a dialog (END missing)");
            int id;
            std::wstring path;
            if (!r.Number(id, "a resource id", 1, 65535) || !r.Text(path, "a file path") || !r.End())
                return false;
            if (path.empty())
                return Fail(error, number, "an empty file path");
            // Two separate tables, so a bitmap and an icon may have the same id.
            auto& table = keyword == "BITMAP" ? result.m_bitmaps : result.m_icons;
            if (table.count(id))
                return Fail(error, number, keyword + " " + std::to_string(id) + " is defined twice");
            // Stored as written; it is combined with the folder only when the path is asked for.
            table[id] = path;
        } else if (!dialog) {
            // Every branch below uses dialog without a check, so this one must stay ahead of them,
            // and keywords allowed outside a dialog must stay above it. An unknown keyword outside
            // a dialog gets this message too.
            return Fail(error, number, keyword + " outside a dialog");
        } else if (keyword == "END") {
            if (!r.End())
                return false;
            dialog = nullptr;
        } else if (keyword == "STYLE") {
            if (!r.Style(dialog->style) || !r.End())
                return false;
        } else if (keyword == "EXSTYLE") {
            if (!r.Style(dialog->exStyle) || !r.End())
                return false;
        } else if (keyword == "CAPTION") {
            if (!r.Text(dialog->caption, "a caption") || !r.End())
                return false;
        } else if (keyword == "CLASS") {
            if (!r.Text(dialog->className, "a class name") || !r.End())
                return false;
        } else if (keyword == "FONT") {
            if (!r.Number(dialog->pointSize, "a point size", 1, 144) || !r.Text(dialog->face, "a face name"))
                return false;
            // Weight and italic are optional, but italic can only follow a weight: a line with
            // just size and face gives 400 and upright, and one more number is read as the weight.
            int weight = 400;
            int italic = 0;
            if (!r.AtEnd() && !r.Number(weight, "a weight", 0, 1000))
                return false;
            if (!r.AtEnd() && !r.Number(italic, "an italic flag", 0, 1))
                return false;
            if (!r.End())
                return false;
            dialog->hasFont = true;
            dialog->weight = weight;
            dialog->italic = italic != 0;
        } else if (keyword == "CONTROL") {
            DialogItem item;
            // Positions may be negative, sizes may not. The id may be -1, and ids are not checked
            // for duplicates.
            if (!r.Number(item.id, "a control id", -1, 65535) || !r.Text(item.className, "a class name") ||
                !r.Text(item.text, "a text") || !r.Number(item.x, "x") || !r.Number(item.y, "y") ||
                !r.Number(item.cx, "a width", 0) || !r.Number(item.cy, "a height", 0))
                return false;
            if (item.className.empty())
                return Fail(error, number, "an empty class name");
            // Both styles are optional but come in this order; a plain style after EXSTYLE is
            // refused by End.
            if (r.IsStyleNext() && !r.Style(item.style))
                return false;
            if (r.Word("EXSTYLE") && !r.Style(item.exStyle))
                return false;
            if (!r.End())
                return false;
            // Set after the style has been read, because Style starts from zero. WS_TABSTOP alone
            // thus becomes 0x40010000, and a control with no style at all still gets 0x40000000.
            item.style |= 0x40000000u; // WS_CHILD
            dialog->items.push_back(item);
        } else if (keyword == "INITDATA") {
            int id = 0;
            std::wstring name, value;
            if (!r.Number(id, "a control id", -1, 65535) || !r.Text(name, "a property name") ||
                !r.Text(value, "a value") || !r.End())
                return false;
            if (name.empty())
                return Fail(error, number, "an empty property name");
            // Looks only at controls already read whose class name begins with a brace, so
            // INITDATA must follow its CONTROL line. When several share the id, the first one gets
            // the data.
            auto it = std::find_if(dialog->items.begin(), dialog->items.end(), [id](const DialogItem& i) {
                return i.id == id && !i.className.empty() && i.className.front() == L'{';
            });
            if (it == dialog->items.end())
                return Fail(error, number,
                            "INITDATA for " + std::to_string(id) + ", which is no hosted component above");
            // Appended without a check for the name, so repeated names stay, in file order.
            it->initData.emplace_back(name, value);
        } else {
            return Fail(error, number, "unknown keyword " + keyword);
        }
    }
    // number is that of the last line here, and the message names the dialog left open.
    if (dialog)
        return Fail(error, number, "the file ends inside dialog " + std::to_string(dialog->id) + " (END missing)");
    file = std::move(result);
    return true;
}

// Reads the whole file and parses it, passing on the folder that holds it as the base for bitmap
// and icon paths.
bool ResourceFile::Load(const std::string& path, ResourceFile& file, std::string* error)
{
    // Binary mode hands over the bytes unchanged; the carriage return of a Windows line ending is
    // skipped by Tokenize as a blank.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot open " + path;
        return false;
    }
    std::ostringstream text;
    // An empty file only marks text as failed; the string is then empty and parses to a file
    // without resources.
    text << in.rdbuf();
    const std::size_t slash = path.find_last_of('/');
    // "res/app.rc" gives "res", and a bare "app.rc" gives the current folder.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string problem;
    if (!Parse(text.str(), FromSystemPath(folder), file, &problem)) {
        if (error)
            *error = path + ", " + problem;
        return false;
    }
    return true;
}

// The pointer leads into this object and is valid only while the object lives and is not assigned
// to; null for an unknown id.
const DialogTemplate* ResourceFile::Dialog(int id) const
{
    auto it = m_dialogs.find(id);
    return it == m_dialogs.end() ? nullptr : &it->second;
}

// An unknown id gives an empty string; otherwise the stored path is combined with the folder given
// to Parse.
std::wstring ResourceFile::BitmapPath(int id) const
{
    auto it = m_bitmaps.find(id);
    return it == m_bitmaps.end() ? std::wstring() : PathInsideFolder(m_folder, it->second);
}

// Works as BitmapPath does, on the icon table.
std::wstring ResourceFile::IconPath(int id) const
{
    auto it = m_icons.find(id);
    return it == m_icons.end() ? std::wstring() : PathInsideFolder(m_folder, it->second);
}

// Answers from the cache, whether a file or an earlier error, and loads only when the module is in
// neither map. The lock is held during the load, so two threads asking at once do not both read
// the file. The pointer stays owned by the cache and ends when UseResourceFile replaces the file.
const ResourceFile* ResourcesOf(HINSTANCE module, std::string* error)
{
    std::lock_guard<std::mutex> lock(C().lock);
    auto it = C().files.find(module);
    if (it != C().files.end())
        return it->second.get();
    auto e = C().errors.find(module);
    if (e != C().errors.end()) {
        if (error)
            *error = e->second;
        return nullptr;
    }
    auto file = std::make_unique<ResourceFile>();
    std::string problem;
    const std::string path = DefaultPath(module);
    if (path.empty() || !ResourceFile::Load(path, *file, &problem)) {
        // The failure lasts: a file that appears later is not picked up until UseResourceFile
        // names one for this module.
        C().errors[module] = path.empty() ? "the module has no file" : problem;
        if (error)
            *error = C().errors[module];
        return nullptr;
    }
    return (C().files[module] = std::move(file)).get();
}

// Loads before taking the lock, so other threads are not held up by the reading, and a failed load
// leaves the module's present entry in force.
bool UseResourceFile(HINSTANCE module, const std::string& path, std::string* error)
{
    auto file = std::make_unique<ResourceFile>();
    if (!ResourceFile::Load(path, *file, error))
        return false;
    std::lock_guard<std::mutex> lock(C().lock);
    C().errors.erase(module);
    // Destroys the file held before, along with the dialogs that pointers from ResourcesOf and
    // Dialog lead to, so callers must fetch them again afterwards.
    C().files[module] = std::move(file);
    return true;
}

} // namespace platform::ui
