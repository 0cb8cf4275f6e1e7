// The default (English) texts of the framework error codes.
#pragma once

#include "platform/com/Bstr.h"

#include <map>

class CDefaultErrorTexts {
public:
    virtual ~CDefaultErrorTexts() = default;
    virtual void AddText(WORD code, const _bstr_t& text) = 0;
    // The stored text, or "_not_found_".
    virtual _bstr_t GetText(WORD code) = 0;
};

class CDefaultErrorTextsImpl : public CDefaultErrorTexts {
public:
    // Filled with the whole table of default texts.
    CDefaultErrorTextsImpl();
    void AddText(WORD code, const _bstr_t& text) override;
    _bstr_t GetText(WORD code) override;

private:
    std::map<WORD, _bstr_t> texts_;
};

// The process-wide table; filled once when first used and never changed afterwards.
CDefaultErrorTexts& GetDefaultErrorTexts();
