// The translated texts of the framework exception's error codes. The foundation knows no
// language: the DTM base's language support hands its translator in while it lives; without one
// the exception takes the default texts of its table.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

// Writes the language's text of the error code and answers true; false when the language has
// none. Called on any thread.
using ErrorTextTranslator = bool (*)(WORD code, _bstr_t& text);

// Hands the translator in; null takes it back.
void SetErrorTextTranslator(ErrorTextTranslator translator);
// The text of the translator handed in; false without a translator or without a text.
bool TranslateErrorText(WORD code, _bstr_t& text);
