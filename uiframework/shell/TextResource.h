// Every text that a control shows, by key or by number.
#pragma once

#include "platform/com/Bstr.h"

class ITextResource {
public:
    virtual ~ITextResource() = default;
    // The DTM's text for the key, or "##" and the key when it has none.
    virtual _bstr_t GetText(const _bstr_t& key) = 0;
    // The DTM's text for "UI_TEXT_" and the number, else the built-in English text, else "##" and
    // that key.
    virtual _bstr_t GetText(int number) = 0;
};
