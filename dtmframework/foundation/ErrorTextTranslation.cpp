#include "dtmframework/foundation/ErrorTextTranslation.h"

#include <atomic>

namespace {

// Constant-initialised, so it is valid before and after every object built at load.
std::atomic<ErrorTextTranslator> g_translator{nullptr};

} // namespace

void SetErrorTextTranslator(ErrorTextTranslator translator)
{
    g_translator.store(translator);
}

bool TranslateErrorText(WORD code, _bstr_t& text)
{
    const ErrorTextTranslator translator = g_translator.load();
    return translator && translator(code, text);
}
