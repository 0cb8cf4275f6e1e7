// Standard exceptions whose message is the translated text of a language key.
#pragma once

#include "dtmframework/base/LanguageSupport.h"

#include <stdexcept>

// The translated text of the key, as a narrow (UTF-8) message.
inline std::string TranslatedMessage(const wchar_t* key)
{
    return GetLanguageText(key).utf8();
}

[[noreturn]] inline void ThrowTranslated(const wchar_t* key)
{
    throw std::runtime_error(TranslatedMessage(key));
}

// The refusal of value access on parameters without value bytes.
[[noreturn]] inline void ThrowUnsupportedOperation()
{
    ThrowTranslated(L"DATATYPE_UNSUPPORTED_OPERATION");
}
