// What the language fuzz entries and the language tests share: a file of this process to load
// from, the language that every input is loaded over, and the writing of a binary language file.
#pragma once

#include "dtmframework/base/LanguageSupport.h"
#include "platform/com/Text.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace base::fuzz {

// A key that no language file can hold: U+FFFE is no XML character and is never written here.
inline const wchar_t* const kPriorKey = L"\xFFFEPRIOR";
inline const wchar_t* const kPriorText = L"prior text";
inline const wchar_t* const kPriorLanguage = L"1036";

// The language loaded before the input: one text under a key no input holds, language 1036.
inline void LoadPriorLanguage(CLanguageSupportImpl& language)
{
    language.SetLanguageFromString(L"<texts><languages><language lcid='1036' code='fr'/></languages></texts>",
                                   kPriorLanguage, false);
    language.AddText(kPriorKey, kPriorText);
}

// Writes the bytes to a file of this process (one per slot) and answers its path.
inline _bstr_t WriteInputFile(const char* slot, const std::string& bytes)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("zelk_fuzz_language_" + std::to_string(::getpid()) + "_" + slot);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return _bstr_t(platform::FromUtf8(path.string()).c_str());
}

inline void RemoveInputFile(const _bstr_t& path)
{
    std::error_code error;
    std::filesystem::remove(platform::ToUtf8(path.wstr()), error);
}

// The binary language file's parts: counts are 32 bits, little-endian; a text is its count of
// UTF-16 units, the units (little-endian) and a zero unit.
inline void AppendUInt32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
}

inline void AppendString(std::string& out, const std::wstring& text)
{
    const std::string units = platform::ToUtf16LE(text.c_str(), text.size());
    AppendUInt32(out, static_cast<std::uint32_t>(units.size() / 2));
    out += units;
    out += std::string(2, '\0');
}

// A whole binary language file: the language id, then one record (key, text) each.
inline std::string BinaryLanguage(std::uint32_t lcid, const std::vector<std::pair<std::wstring, std::wstring>>& records)
{
    std::string out;
    AppendUInt32(out, lcid);
    for (const auto& [key, text] : records) {
        AppendString(out, key);
        AppendString(out, text);
    }
    return out;
}

// Whether the prior language is still there as it was.
inline bool PriorLanguageHolds(CLanguageSupportImpl& language, const _bstr_t& file)
{
    return language.GetText(kPriorKey) == _bstr_t(kPriorText) && language.GetLanguageId() == _bstr_t(kPriorLanguage) &&
           language.GetCurrentFile() == file;
}

} // namespace base::fuzz
