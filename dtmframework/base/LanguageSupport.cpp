/*
 * Keeps language texts in a table by key and fills values into them. The XML loads parse a
 * document and hand it to LoadDocument, which turns the language id into a code and stores the
 * texts of that code; the binary load collects its records through ReadBinaryRecord and stores
 * them afterwards. A load also records the file and language it came from, under the critical
 * section that guards the table. The process-wide object supplies the framework exception's error
 * texts as well, and the two substitution functions work on plain text without the table.
 */
#include "dtmframework/base/LanguageSupport.h"

#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/ErrorTextTranslation.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/com/ComError.h"
#include "platform/com/Text.h"
#include "platform/win32/FilePaths.h"

#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr WORD kOutOfMemory = 515;
constexpr WORD kMissingResource = 519;
constexpr WORD kLanguageNotSupported = 520;
constexpr WORD kStreamError = 522;
constexpr WORD kUnexpectedFileContent = 581;

// The catch ladder of the loads: every exception leaves as a CBaseException with the load's
// location added.
template <class Body> void RunLoad(const wchar_t* method, Body&& body)
{
    try {
        body();
    } catch (...) {
        throw CaptureCurrentException(FRAMEWORK_LOCATION(method));
    }
}

// A null BSTR is a valid empty string in COM, so it becomes an empty text here.
_bstr_t Text(BSTR text)
{
    return _bstr_t(text ? text : L"");
}

_bstr_t AttributeOf(IXMLDOMNode* node, const wchar_t* name)
{
    CComQIPtr<IXMLDOMElement> element(node);
    if (!element)
        return _bstr_t(L"");
    VARIANT value;
    VariantInit(&value);
    _bstr_t result(L"");
    // SUCCEEDED also accepts S_FALSE, which MSXML returns for a missing attribute, so the
    // variant's type has to be tested as well.
    if (SUCCEEDED(element->getAttribute(_bstr_t(name), &value)) && value.vt == VT_BSTR)
        result = Text(value.bstrVal);
    VariantClear(&value);
    return result;
}

// Tells a missing attribute from an empty one; AttributeOf returns an empty text for both.
bool HasAttribute(IXMLDOMNode* node, const wchar_t* name)
{
    CComQIPtr<IXMLDOMElement> element(node);
    CComPtr<IXMLDOMAttribute> attribute;
    return element && SUCCEEDED(element->getAttributeNode(_bstr_t(name), &attribute)) && attribute;
}

using dom_calls::SelectNodes;

// Reads a 32-bit little-endian count.
std::uint32_t ReadUInt32(const unsigned char* data)
{
    // The bytes 10 02 00 00 (hex) give 0x210, that is 528. The casts come before the shifts
    // because a byte would otherwise be promoted to a signed int, and a shift by 24 could reach
    // its sign bit.
    return static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8) |
           (static_cast<std::uint32_t>(data[2]) << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
}

// The code units up to the first zero.
std::wstring ReadString(const unsigned char* data, std::uint64_t units)
{
    std::uint64_t length = 0;
    // A code unit is two bytes and ends the text only when both are zero: 41 00 is a character, 00
    // 00 the end. The length is tested first, so nothing past the given units is read.
    while (length < units && (data[2 * length] | data[2 * length + 1]) != 0)
        ++length;
    return platform::FromUtf16LE(data, static_cast<std::size_t>(length * 2));
}

} // namespace

CLanguageSupportImpl::CLanguageSupportImpl() : currentFile_(L""), languageId_(L""), missingTextPrefix_(L"##")
{
    InitializeCriticalSection(&section_);
}

CLanguageSupportImpl::~CLanguageSupportImpl()
{
    texts_.clear();
    DeleteCriticalSection(&section_);
}

bool CLanguageSupportImpl::HasText(const _bstr_t& key)
{
    CAutoLock lock(&section_);
    return texts_.find(key.wstr()) != texts_.end();
}

_bstr_t CLanguageSupportImpl::GetText(const _bstr_t& key)
{
    CAutoLock lock(&section_);
    const auto it = texts_.find(key.wstr());
    // A stored text may be a null _bstr_t; it is returned as an empty text, so the caller never
    // gets a null buffer.
    if (it != texts_.end())
        return it->second.GetBSTR() ? it->second : _bstr_t(L"");
    // With the initial prefix, the unknown key MENU_OPEN gives "##MENU_OPEN", which makes a
    // missing text visible where it is shown.
    return _bstr_t(missingTextPrefix_.c_str()) + _bstr_t(key.c_str());
}

_bstr_t CLanguageSupportImpl::GetErrorTextKey(WORD code)
{
    return _bstr_t((L"ERROR_TEXT_" + std::to_wstring(code)).c_str());
}

_bstr_t CLanguageSupportImpl::GetLanguageId()
{
    CAutoLock lock(&section_);
    return _bstr_t(languageId_.c_str());
}

_bstr_t CLanguageSupportImpl::GetCurrentFile()
{
    CAutoLock lock(&section_);
    return _bstr_t(currentFile_.c_str());
}

void CLanguageSupportImpl::Clear()
{
    CAutoLock lock(&section_);
    texts_.clear();
    currentFile_ = _bstr_t(L"");
    languageId_ = _bstr_t(L"");
}

void CLanguageSupportImpl::SetMissingTextPrefix(const _bstr_t& prefix)
{
    CAutoLock lock(&section_);
    missingTextPrefix_ = _bstr_t(prefix.c_str());
}

void CLanguageSupportImpl::AddText(const _bstr_t& key, const _bstr_t& text)
{
    CAutoLock lock(&section_);
    texts_[key.wstr()] = _bstr_t(text.c_str());
}

void CLanguageSupportImpl::RemoveText(const _bstr_t& key)
{
    CAutoLock lock(&section_);
    texts_.erase(key.wstr());
}

// Fills the table from a language document. The language and its code are compared as values,
// never spliced into a query, so a code or id with quotes cannot change what is selected.
void CLanguageSupportImpl::LoadDocument(void* loaded, const _bstr_t& languageId, bool keep)
{
    // The parameter is an untyped pointer, so the cast checks nothing: callers must pass exactly
    // an IXMLDOMDocument2 pointer.
    auto* document = static_cast<IXMLDOMDocument2*>(loaded);
    const std::wstring wanted = languageId.wstr();
    _bstr_t code;
    bool found = false;
    CComPtr<IXMLDOMNodeList> languages = SelectNodes(document, L"//languages/language");
    LONG count = 0;
    languages->get_length(&count);
    for (LONG i = 0; i < count && !found; ++i) {
        CComPtr<IXMLDOMNode> language;
        languages->get_item(i, &language);
        // The first language with both attributes and the wanted lcid wins. With lcid "1033" and
        // code "en", the id 1033 selects the locale elements of code "en". The ids are compared as
        // text, so "01033" would not match.
        if (language && HasAttribute(language, L"lcid") && HasAttribute(language, L"code") &&
            AttributeOf(language, L"lcid").wstr() == wanted) {
            code = AttributeOf(language, L"code");
            found = true;
        }
    }
    // Raised before Clear, so an unknown language id leaves the texts loaded earlier in place.
    if (!found)
        throw CBaseException(FRAMEWORK_LOCATION(L"CLanguageSupportImpl::SetLanguage"), kLanguageNotSupported,
                             _bstr_t(wanted.c_str()));
    // With keep set, the new texts are laid over the old ones: equal keys are replaced, the others
    // stay.
    if (!keep)
        Clear();
    CComPtr<IXMLDOMNodeList> locales = SelectNodes(document, L"//locale");
    locales->get_length(&count);
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> locale;
        locales->get_item(i, &locale);
        // The attribute must exist, not just compare equal: a missing code reads as empty and
        // would match a language whose code is empty.
        if (!locale || !HasAttribute(locale, L"code") || AttributeOf(locale, L"code").wstr() != code.wstr())
            continue;
        CComPtr<IXMLDOMNode> parent;
        locale->get_parentNode(&parent);
        // The key stands on the element around the locale, one level above the text; a locale
        // without a keyed parent is skipped.
        if (!parent || !HasAttribute(parent, L"key"))
            continue;
        BSTR text = nullptr;
        locale->get_text(&text);
        // The false makes the _bstr_t take over the BSTR without copying it, so the string is
        // freed with the value. When a key occurs twice for the code, the later text replaces the
        // earlier.
        _bstr_t value(text, false);
        AddText(AttributeOf(parent, L"key"), value);
    }
}

void CLanguageSupportImpl::SetLanguageFromFile(const _bstr_t& path, const _bstr_t& languageId, bool keep)
{
    RunLoad(L"CLanguageSupportImpl::SetLanguageFromFile", [&] {
        CAutoLock lock(&section_);
        // The keep argument plays no part here: repeating the same file and id returns at once,
        // and texts added or removed since then stay that way.
        if (path.wstr() == currentFile_.wstr() && languageId.wstr() == languageId_.wstr())
            return;
        CComPtr<IXMLDOMDocument2> document;
        try {
            document = GetXMLLoader()->LoadFromFile(path, false, &g_NullNamespaceManager);
        } catch (const CBaseException& error) {
            throw CBaseException(FRAMEWORK_LOCATION(L"CLanguageSupportImpl::SetLanguage"), kMissingResource,
                                 error.GetMessage());
        }
        if (!document)
            throw CBaseException(FRAMEWORK_LOCATION(L"CLanguageSupportImpl::SetLanguage"), kMissingResource, path);
        LoadDocument(document.p, languageId, keep);
        // Recorded after LoadDocument, because its Clear empties both fields and because a failed
        // load must not count as loaded.
        currentFile_ = _bstr_t(path.c_str());
        languageId_ = _bstr_t(languageId.c_str());
    });
}

void CLanguageSupportImpl::SetLanguageFromString(const _bstr_t& xml, const _bstr_t& languageId, bool keep)
{
    RunLoad(L"CLanguageSupportImpl::SetLanguageFromString", [&] {
        CAutoLock lock(&section_);
        CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(xml, false, &g_NullNamespaceManager);
        // The COM error raised here is turned into a CBaseException by RunLoad.
        if (!document)
            _com_issue_error(E_POINTER);
        LoadDocument(document.p, languageId, keep);
        // No file stands behind this text. Emptying the path also makes a later
        // SetLanguageFromFile with the former path load again instead of being taken for a repeat.
        currentFile_ = _bstr_t(L"");
        languageId_ = _bstr_t(languageId.c_str());
    });
}

bool CLanguageSupportImpl::ReadBinaryRecord(const unsigned char* data, std::size_t size, std::size_t& position,
                                            std::wstring& key, std::wstring& text)
{
    const std::uint64_t end = size;
    std::uint64_t at = position;
    if (at + 4 > end)
        return false;
    const std::uint64_t keyUnits = ReadUInt32(data + at);
    const std::uint64_t keyAt = at + 4;
    // The counts are UTF-16 units without the closing zero, hence two bytes per unit plus two. A
    // record at 4 with the key "AB" and the text "C" has its key at 8, the text count at 14, the
    // text at 18 and the next record at 22.
    const std::uint64_t textCountAt = keyAt + 2 * keyUnits + 2;
    // The text count must lie inside the data before it is read in the next step.
    if (textCountAt + 4 > end)
        return false;
    const std::uint64_t textUnits = ReadUInt32(data + textCountAt);
    const std::uint64_t textAt = textCountAt + 4;
    const std::uint64_t next = textAt + 2 * textUnits + 2;
    // Equality is allowed: the last record ends exactly where the data ends.
    if (next > end)
        return false;
    key = ReadString(data + keyAt, keyUnits);
    text = ReadString(data + textAt, textUnits);
    position = static_cast<std::size_t>(next);
    return true;
}

void CLanguageSupportImpl::SetLanguageFromBinaryFile(const _bstr_t& path, bool keep)
{
    RunLoad(L"CLanguageSupportImpl::SetLanguageFromBinaryFile", [&] {
        CAutoLock lock(&section_);
        // Only the path is compared, as the language id comes out of the file itself.
        if (path.wstr() == currentFile_.wstr())
            return;
        const _bstr_t location = FRAMEWORK_LOCATION(L"CLanguageSupportImpl::SetLanguage");
        // Cleared so that an older error is not reported for this file; when the failed opening
        // sets no errno, ENOENT is used.
        errno = 0;
        std::ifstream file(platform::ToSystemPath(path.wstr()), std::ios::binary | std::ios::ate);
        if (!file) {
            const int error = errno ? errno : ENOENT;
            throw CBaseException(location, static_cast<WORD>(error), _bstr_t(L""));
        }
        // The file was opened at its end, so the position is its size; the seek to 0 below is
        // needed before reading.
        const std::streamoff length = file.tellg();
        if (length < 0)
            throw CBaseException(location, kStreamError, path);
        // The shift leaves something from 4294967296 bytes on; one byte less gives 0 and passes.
        if (static_cast<std::uint64_t>(length) >> 32)
            throw CBaseException(location, kOutOfMemory, _bstr_t(L""));
        std::vector<unsigned char> data(static_cast<std::size_t>(length));
        file.seekg(0);
        if (!data.empty() && !file.read(reinterpret_cast<char*>(data.data()), length))
            throw CBaseException(location, kStreamError, path);

        // Every record is read before the table changes, so a refused file leaves the language
        // loaded before it.
        std::vector<std::pair<std::wstring, std::wstring>> records;
        bool hasLanguage = false;
        std::uint32_t language = 0;
        // A file of four bytes or fewer holds no record and its language id is not taken. It still
        // counts as loaded, and without keep it empties the table.
        if (data.size() > 4) {
            hasLanguage = true;
            language = ReadUInt32(data.data());
            std::size_t position = 4;
            // A record takes at least 12 bytes, two counts and two closing zeros, so the loop
            // moves forward each time. It ends only when a record closes at the last byte; stray
            // bytes after it are refused as a cut-off record.
            while (position < data.size()) {
                std::wstring key;
                std::wstring text;
                if (!ReadBinaryRecord(data.data(), data.size(), position, key, text))
                    throw CBaseException(
                        location, kUnexpectedFileContent,
                        _bstr_t((L"language record cut off at offset " + std::to_wstring(position)).c_str()));
                records.emplace_back(std::move(key), std::move(text));
            }
        }
        if (!keep)
            Clear();
        // Has to follow Clear, which empties the id. The bytes 07 04 00 00 (hex) become the text
        // "1031", the decimal form that the XML loads use too.
        if (hasLanguage)
            languageId_ = _bstr_t(std::to_wstring(language).c_str());
        for (const auto& [key, text] : records)
            AddText(_bstr_t(key.c_str()), _bstr_t(text.c_str()));
        currentFile_ = _bstr_t(path.c_str());
    });
}

namespace {

// The process-wide language support: while it lives, the framework exception's error texts come
// from it.
class CProcessLanguageSupport : public CLanguageSupportImpl {
public:
    CProcessLanguageSupport() { SetErrorTextTranslator(&Translate); }
    // Unhooked before the base class destroys the table, so that no error text is looked up in a
    // dead object.
    ~CProcessLanguageSupport() override { SetErrorTextTranslator(nullptr); }

private:
    static bool Translate(WORD code, _bstr_t& text)
    {
        CLanguageSupportImpl& language = GetLanguageSupport();
        const _bstr_t key = language.GetErrorTextKey(code);
        // Tested first because GetText answers a missing key with the prefix and the key, which
        // would pass for a translation. On false the caller's text is untouched.
        if (!language.HasText(key))
            return false;
        text = language.GetText(key);
        return true;
    }
};

} // namespace

CLanguageSupportImpl& GetLanguageSupport()
{
    // A local static is built once, on the first call, even when threads race, so initialisers of
    // other files may call this in any order.
    static CProcessLanguageSupport languageSupport;
    return languageSupport;
}

namespace {

// Built while the library loads, as the foundation's process-wide objects are.
[[maybe_unused]] const bool g_languageSupportBuilt = (GetLanguageSupport(), true);

} // namespace

_bstr_t GetLanguageText(const _bstr_t& key)
{
    return GetLanguageSupport().GetText(key);
}

_bstr_t SubstitutePlaceholders(const _bstr_t& text, std::initializer_list<_bstr_t> values)
{
    // These forms match literally and none begins another, so their order is free. "%s: %d of %5d"
    // with "Pump" and "3" gives "Pump: 3 of %5d"; the width keeps the last one from matching.
    static const wchar_t* const kPlaceholders[] = {L"%ld", L"%lu", L"%s", L"%d", L"%u", L"%i", L"%x"};
    const std::wstring source = text.wstr();
    std::wstring out;
    auto next = values.begin();
    for (std::size_t i = 0; i < source.size();) {
        // Handled before the placeholders and without using up a value: "100%% %s" with "full"
        // gives "100% full".
        if (source[i] == L'%' && i + 1 < source.size() && source[i + 1] == L'%') {
            out += L'%';
            i += 2;
            continue;
        }
        bool replaced = false;
        if (source[i] == L'%' && next != values.end()) {
            for (const wchar_t* placeholder : kPlaceholders) {
                const std::wstring form(placeholder);
                if (source.compare(i, form.size(), form) == 0) {
                    // The value goes straight to the output and is not scanned again, so a "%s"
                    // inside a value stays as text.
                    out += next->wstr();
                    ++next;
                    i += form.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += source[i++];
    }
    return _bstr_t(out.c_str());
}

// Unlike SubstitutePlaceholders it accepts modifiers, but drops them without applying them:
// "%-5.2lu items, %s" with the single value "7" gives "7 items, ". Conversions outside the
// accepted letters, such as "%5.1f", are copied unchanged and use no value. A literal percent sign
// should be written "%%", because in "50 % done" the space counts as a flag and the d as the
// conversion.
_bstr_t FillPlaceholders(const _bstr_t& text, const std::vector<_bstr_t>& values)
{
    const std::wstring source = text.wstr();
    std::wstring out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] != L'%') {
            out += source[i];
            continue;
        }
        if (i + 1 < source.size() && source[i + 1] == L'%') {
            out += L'%';
            ++i;
            continue;
        }
        // Flags, width, precision and length modifiers, then the conversion letter.
        std::size_t j = i + 1;
        // (wcschr finds the terminator for a NUL character, so NUL is excluded first.)
        while (j < source.size() && source[j] != L'\0' &&
               std::wcschr(L"-+ #0123456789.lhzjtLqI", source[j]) != nullptr) {
            ++j;
        }
        if (j < source.size() && source[j] != L'\0' && std::wcschr(L"sSdiuxXc", source[j]) != nullptr) {
            if (next < values.size()) {
                out += values[next].wstr();
            }
            ++next;
            // Stops on the conversion letter; the loop's own increment then steps past it.
            i = j;
            continue;
        }
        out += source[i]; // a lone '%' stays as it is
    }
    return _bstr_t(out);
}

_bstr_t FormatLanguageText(const _bstr_t& key, std::initializer_list<_bstr_t> values)
{
    // A missing key is no error here either: its prefix and key run through the substitution like
    // a text.
    return SubstitutePlaceholders(GetLanguageText(key), values);
}
