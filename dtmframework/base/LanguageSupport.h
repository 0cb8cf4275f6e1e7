// The texts of the loaded language by text key, loaded from the XML language file, from an XML
// text or from the binary language file.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/win32/CriticalSection.h"

#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

class CLanguageSupport {
public:
    virtual ~CLanguageSupport() = default;
    // Whether the language holds the key (exact, case-sensitive).
    virtual bool HasText(const _bstr_t& key) = 0;
    // Loads the XML language file; nothing when the file and the language id are those loaded
    // last. Raises 519 when the file does not load, 520 when it lacks the language id.
    virtual void SetLanguageFromFile(const _bstr_t& path, const _bstr_t& languageId, bool keep) = 0;
    // Loads the binary language file; nothing when it is the file loaded last. Raises the
    // system's error code when it cannot be opened, 515 when it is 4 GiB or larger and 581 when a
    // record is cut off or its lengths reach outside the file; a refused file changes nothing.
    virtual void SetLanguageFromBinaryFile(const _bstr_t& path, bool keep) = 0;
    // Loads the vocabulary of the XML language file from a text.
    virtual void SetLanguageFromString(const _bstr_t& xml, const _bstr_t& languageId, bool keep) = 0;
    // The text of the key, or the missing-text prefix followed by the key.
    virtual _bstr_t GetText(const _bstr_t& key) = 0;
    // The key "ERROR_TEXT_" and the code in decimal; it is not looked up.
    virtual _bstr_t GetErrorTextKey(WORD code) = 0;
    // The identifier (decimal LCID text) of the loaded language; empty before any was loaded.
    virtual _bstr_t GetLanguageId() = 0;
    // Empties the texts, the current file and the language id; the prefix stays.
    virtual void Clear() = 0;
    virtual void SetMissingTextPrefix(const _bstr_t& prefix) = 0;
    // Inserts or replaces the text of a key.
    virtual void AddText(const _bstr_t& key, const _bstr_t& text) = 0;

    _bstr_t GetErrorText(WORD code) { return GetErrorTextKey(code); }
};

// The table of texts, guarded by its own (re-entrant) critical section: every operation but
// GetErrorTextKey takes it, and a load holds it from its first check to its end, so a lookup on
// another thread never sees a half-loaded table.
class CLanguageSupportImpl : public CLanguageSupport {
public:
    CLanguageSupportImpl();
    CLanguageSupportImpl(const CLanguageSupportImpl&) = delete;
    CLanguageSupportImpl& operator=(const CLanguageSupportImpl&) = delete;
    ~CLanguageSupportImpl() override;

    bool HasText(const _bstr_t& key) override;
    void SetLanguageFromFile(const _bstr_t& path, const _bstr_t& languageId, bool keep) override;
    void SetLanguageFromBinaryFile(const _bstr_t& path, bool keep) override;
    void SetLanguageFromString(const _bstr_t& xml, const _bstr_t& languageId, bool keep) override;
    _bstr_t GetText(const _bstr_t& key) override;
    _bstr_t GetErrorTextKey(WORD code) override;
    _bstr_t GetLanguageId() override;
    void Clear() override;
    void SetMissingTextPrefix(const _bstr_t& prefix) override;
    void AddText(const _bstr_t& key, const _bstr_t& text) override;

    // Removes one key.
    void RemoveText(const _bstr_t& key);
    _bstr_t GetCurrentFile();

    // Reads one record (key length, key, zero, text length, text, zero) at the position and
    // advances past it; false, with the position unchanged, when any part of it lies outside the
    // data. The lengths are checked in 64 bits, so no count can wrap around the bounds.
    static bool ReadBinaryRecord(const unsigned char* data, std::size_t size, std::size_t& position, std::wstring& key,
                                 std::wstring& text);

private:
    void LoadDocument(void* document, const _bstr_t& languageId, bool keep);

    CRITICAL_SECTION section_;
    _bstr_t currentFile_;
    _bstr_t languageId_;
    std::map<std::wstring, _bstr_t> texts_;
    _bstr_t missingTextPrefix_;
};

// The process-wide language support.
CLanguageSupportImpl& GetLanguageSupport();

// GetText of the process-wide language support; never null, a missing key is no error.
_bstr_t GetLanguageText(const _bstr_t& key);

// The text of the key with its placeholders ("%s", "%d", "%u", "%ld", "%lu", "%i", "%x") filled
// in order by the values, as plain text: the language text is never used as a printf format.
// Placeholders without a value stay as written; "%%" stands for "%".
_bstr_t FormatLanguageText(const _bstr_t& key, std::initializer_list<_bstr_t> values);
// The same substitution on any text.
_bstr_t SubstitutePlaceholders(const _bstr_t& text, std::initializer_list<_bstr_t> values);
// Fills the printf-style conversions of a translated text (%s, %d, %u, %i, %x, with their
// modifiers) in order with the given texts, without using the text as a format; "%%" is "%". A
// conversion without a value is left out.
_bstr_t FillPlaceholders(const _bstr_t& text, const std::vector<_bstr_t>& values);
