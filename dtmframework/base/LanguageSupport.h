// Texts of the loaded language by text key.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/win32/CriticalSection.h"

#include <map>

class CLanguageSupport {
public:
    virtual ~CLanguageSupport() = default;
    // The key "ERROR_TEXT_" and the code in decimal; it is not looked up.
    virtual _bstr_t GetErrorText(WORD code) = 0;
    // Whether the language holds the key (exact, case-sensitive).
    virtual bool HasText(const _bstr_t& key) = 0;
    // The text of the key, or "##" followed by the key when the language does not hold it.
    virtual _bstr_t GetText(const _bstr_t& key) = 0;
};

// The table of texts, guarded by its own critical section. Loaders and tests fill it with AddText.
class CLanguageSupportImpl : public CLanguageSupport {
public:
    CLanguageSupportImpl();
    CLanguageSupportImpl(const CLanguageSupportImpl&) = delete;
    CLanguageSupportImpl& operator=(const CLanguageSupportImpl&) = delete;
    ~CLanguageSupportImpl() override;

    _bstr_t GetErrorText(WORD code) override;
    bool HasText(const _bstr_t& key) override;
    _bstr_t GetText(const _bstr_t& key) override;

    // The identifier (decimal LCID text) of the language loaded last; empty before any was loaded.
    _bstr_t GetLanguageId();
    void SetLanguageId(const _bstr_t& languageId);

    // Inserts or replaces the text of a key.
    void AddText(const _bstr_t& key, const _bstr_t& text);
    // Removes one key; Clear removes every text.
    void RemoveText(const _bstr_t& key);
    void Clear();

private:
    CRITICAL_SECTION section_;
    std::map<std::wstring, _bstr_t> texts_;
    _bstr_t languageId_;
};

// The process-wide language support.
CLanguageSupportImpl& GetLanguageSupport();

// GetText of the process-wide language support; never null, a missing key is no error.
_bstr_t GetLanguageText(const _bstr_t& key);
