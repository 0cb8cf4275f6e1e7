/*
 * Checks the loading of binary language files against an independent reading of the same bytes.
 * The input is first parsed into a map of expected texts, then written to a file and loaded with
 * keep over a prior language. The outcome of the load, the texts, the language id and the current
 * file are compared with that expectation. The expected texts are finally written out again and
 * loaded into a fresh object. An empty answer means that every check held, otherwise the answer
 * names the first mismatch.
 */
#include "dtmframework/base/fuzz/LanguageBinaryFuzzEntry.h"

#include "dtmframework/base/fuzz/LanguageFuzzSupport.h"
#include "dtmframework/foundation/BaseException.h"

#include <map>
#include <vector>

namespace base::fuzz {

namespace {

// Every key's text, the last record of a key winning; false when a record does not read.
bool ReadRecords(const std::uint8_t* data, std::size_t size, std::map<std::wstring, std::wstring>& texts)
{
    // The first four bytes are the language id, so the records start at offset 4.
    std::size_t position = 4;
    while (position < size) {
        std::wstring key;
        std::wstring text;
        if (!CLanguageSupportImpl::ReadBinaryRecord(data, size, position, key, text))
            return false;
        texts[key] = text;
    }
    return true;
}

// Loads the file; false when it is refused with a framework error.
bool Load(CLanguageSupportImpl& language, const _bstr_t& path, bool keep)
{
    // Only a framework error counts as a refusal; another exception leaves the entry.
    try {
        language.SetLanguageFromBinaryFile(path, keep);
        return true;
    } catch (const CBaseException&) {
        return false;
    }
}

std::string CheckTexts(CLanguageSupportImpl& language, const std::map<std::wstring, std::wstring>& texts)
{
    for (const auto& [key, text] : texts)
        if (!language.HasText(_bstr_t(key.c_str())) || language.GetText(_bstr_t(key.c_str())).wstr() != text)
            return "key " + platform::ToUtf8(key) + " has the text " + language.GetText(_bstr_t(key.c_str())).utf8();
    return {};
}

} // namespace

std::string LanguageBinaryFuzzEntry(const std::uint8_t* data, std::size_t size)
{
    std::map<std::wstring, std::wstring> texts;
    // Up to four bytes hold no record, so such an input must load and add no text.
    const bool readable = size <= 4 || ReadRecords(data, size, texts);

    CLanguageSupportImpl language;
    LoadPriorLanguage(language);
    const _bstr_t path = WriteInputFile("bin", std::string(reinterpret_cast<const char*>(data), size));
    const bool loaded = Load(language, path, true);
    RemoveInputFile(path);
    if (loaded != readable)
        return loaded ? "a file with a record outside it was loaded" : "a file of whole records was refused";
    if (!loaded)
        return PriorLanguageHolds(language, L"") ? std::string() : "a refused file changed the language";

    std::string problem = CheckTexts(language, texts);
    if (!problem.empty())
        return problem;
    // Without a byte after the id the prior id stays. Otherwise the bytes are little-endian: 09 04
    // 00 00 gives "1033". The fourth byte is widened before its shift, because shifting it as an
    // int could reach the sign bit.
    std::wstring languageId = kPriorLanguage;
    if (size > 4)
        languageId = std::to_wstring(static_cast<std::uint32_t>(data[0] | (data[1] << 8) | (data[2] << 16)) |
                                     (static_cast<std::uint32_t>(data[3]) << 24));
    if (language.GetLanguageId().wstr() != languageId)
        return "the language id is " + language.GetLanguageId().utf8();
    if (language.GetCurrentFile() != path)
        return "the current file is " + language.GetCurrentFile().utf8();
    // A record may use the prior key itself; CheckTexts has then already compared its new text.
    if (!texts.count(kPriorKey) && language.GetText(kPriorKey) != _bstr_t(kPriorText))
        return "a kept text was lost";

    // The texts read, written again as one record each, load into the same texts.
    const std::string rewritten = BinaryLanguage(1033, {texts.begin(), texts.end()});
    CLanguageSupportImpl again;
    const _bstr_t againPath = WriteInputFile("bin-again", rewritten);
    const bool reloaded = Load(again, againPath, false);
    RemoveInputFile(againPath);
    if (!reloaded)
        return "the texts written again do not load";
    problem = CheckTexts(again, texts);
    if (!problem.empty())
        return "written again: " + problem;
    if (again.HasText(kPriorKey) != (texts.count(kPriorKey) != 0))
        return "written again: a text that was not written is there";
    return {};
}

} // namespace base::fuzz
