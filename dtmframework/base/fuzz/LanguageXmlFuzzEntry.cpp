/*
 * Loads XML language input over a prior language, from a file or directly from text, and checks
 * the outcome. The first byte picks the variant and the rest is the document. A refused load must
 * leave the prior language intact, an accepted one must show the requested id and path.
 */
#include "dtmframework/base/fuzz/LanguageXmlFuzzEntry.h"

#include "dtmframework/base/fuzz/LanguageFuzzSupport.h"
#include "dtmframework/foundation/BaseException.h"

namespace base::fuzz {

std::string LanguageXmlFuzzEntry(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return {};
    // A first byte of 5 means keep the texts, load from text, id 1031.
    const bool keep = (data[0] & 1) != 0;
    const bool fromFile = (data[0] & 2) != 0;
    const _bstr_t languageId((data[0] & 4) ? L"1031" : L"1033");
    const std::string xml(reinterpret_cast<const char*>(data + 1), size - 1);

    CLanguageSupportImpl language;
    LoadPriorLanguage(language);
    const _bstr_t path = fromFile ? WriteInputFile("xml", xml) : _bstr_t(L"");
    bool loaded = true;
    try {
        if (fromFile)
            language.SetLanguageFromFile(path, languageId, keep);
        else
            language.SetLanguageFromString(_bstr_t(platform::FromUtf8(xml)), languageId, keep);
    } catch (const CBaseException&) {
        loaded = false;
    }
    if (fromFile)
        RemoveInputFile(path);

    if (!loaded)
        return PriorLanguageHolds(language, L"") ? std::string() : "a refused language file changed the language";
    if (language.GetLanguageId() != languageId)
        return "the language id is " + language.GetLanguageId().utf8();
    if (language.GetCurrentFile() != path)
        return "the current file is " + language.GetCurrentFile().utf8();
    // Both directions are checked: the prior text must survive with keep and be gone without it.
    if (keep != (language.GetText(kPriorKey) == _bstr_t(kPriorText)))
        return keep ? "a kept text was lost" : "a text of the previous language was kept";
    return {};
}

} // namespace base::fuzz
