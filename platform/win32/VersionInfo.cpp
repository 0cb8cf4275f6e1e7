/*
 * Finds a named section in an ELF file, parses the name and value pairs in it and hands them out
 * as one flat memory block that can be searched by path. Both file calls go through ReadRecord,
 * which opens the file anew each time, so nothing is cached between asking for the size and
 * fetching the block. GetFileVersionInfoW lays out a header followed by the texts, and
 * VerQueryValueW walks that same layout, so the two must change together. Query results point into
 * the caller's block and last only as long as it does.
 */
#include "platform/win32/VersionInfo.h"

#include "platform/com/Text.h"
#include "platform/win32/ErrorMessages.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/NumberText.h"
#include "platform/win32/StringFunctions.h"

#include <elf.h>

#include <cstring>
#include <cwchar>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records larger than this are refused rather than read.
constexpr std::uint64_t kMaxRecordBytes = 64 * 1024;
// VerQueryValueW refuses a block that does not start with this value.
constexpr DWORD kBlockMagic = 0x3142565Au; // "ZVB1"

// The parsed section. The translation has its own fields and is not among values, which keep the
// order of the file.
struct Record {
    bool hasTranslation = false;
    WORD language = 0;
    WORD codePage = 0;
    std::vector<std::pair<std::wstring, std::wstring>> values;
};

// The block that GetFileVersionInfoW writes: this header, then for every value its name and its
// text, each wide and terminated.
struct BlockHeader {
    DWORD magic;
    DWORD totalBytes;
    // Must stay directly before codePage: the Translation query returns a pointer to this field
    // and a length of 4 bytes that covers both.
    WORD language;
    WORD codePage;
    DWORD hasTranslation;
    // The only bound on the walk over the texts in VerQueryValueW.
    DWORD valueCount;
};

// True only when all size bytes were read. The clear comes first because an earlier short read
// leaves the stream in a failed state, in which seeking and reading do nothing.
bool ReadAt(std::ifstream& file, std::uint64_t offset, void* data, std::size_t size)
{
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(static_cast<char*>(data), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(file.gcount()) == size;
}

// Whether the range lies inside the file, without overflow.
bool Inside(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize)
{
    // Subtracting avoids a sum that wraps: offset 10 with a size of 2^64 - 5 would add up to 5 and
    // seem to fit.
    return offset <= fileSize && size <= fileSize - offset;
}

// Copies the first section named kVersionSection into content. error changes only when that
// section exists but is too large or lies outside the file; for other failures the caller's value
// stands.
template <typename Ehdr, typename Shdr>
bool FindSection(std::ifstream& file, std::uint64_t fileSize, std::string& content, DWORD& error)
{
    // The entry size must match, as the section table is read below as an array of Shdr.
    Ehdr header{};
    if (!ReadAt(file, 0, &header, sizeof(header)) || header.e_shentsize != sizeof(Shdr))
        return false;
    std::uint64_t count = header.e_shnum;
    std::uint64_t namesIndex = header.e_shstrndx;
    if (header.e_shoff == 0 || header.e_shoff >= fileSize)
        return false;
    Shdr first{};
    if (!ReadAt(file, header.e_shoff, &first, sizeof(first)))
        return false;
    // ELF's extended numbering: a count too large for the header is stored as 0 there and kept in
    // the size of section 0. The index of the name table moves to that section's link in the same
    // way.
    if (count == 0)
        count = first.sh_size;
    if (namesIndex == SHN_XINDEX)
        namesIndex = first.sh_link;
    // Bounds the count by the bytes left before the vector is allocated: with 6400 bytes after the
    // table's start and entries of 64 bytes, at most 100 sections are accepted.
    if (count == 0 || namesIndex >= count || count > (fileSize - header.e_shoff) / sizeof(Shdr))
        return false;
    std::vector<Shdr> sections(count);
    if (!ReadAt(file, header.e_shoff, sections.data(), count * sizeof(Shdr)))
        return false;
    const Shdr& names = sections[namesIndex];
    // A NOBITS section has no bytes in the file. The name table may take at most 16 MiB, which
    // bounds the allocation that follows.
    if (names.sh_type == SHT_NOBITS || !Inside(names.sh_offset, names.sh_size, fileSize) || names.sh_size > (16u << 20))
        return false;
    std::string nameTable(names.sh_size, '\0');
    if (!ReadAt(file, names.sh_offset, nameTable.data(), nameTable.size()))
        return false;
    const std::string wanted = platform::kVersionSection;
    for (const Shdr& section : sections) {
        if (section.sh_name >= nameTable.size())
            continue;
        // The string's own terminator ends a name that runs up to the end of the table.
        const char* name = nameTable.c_str() + section.sh_name;
        if (wanted != name || section.sh_type == SHT_NOBITS)
            continue;
        if (section.sh_size > kMaxRecordBytes || !Inside(section.sh_offset, section.sh_size, fileSize)) {
            error = ERROR_RESOURCE_DATA_NOT_FOUND;
            return false;
        }
        content.assign(section.sh_size, '\0');
        return ReadAt(file, section.sh_offset, content.data(), content.size());
    }
    return false;
}

// Eight hexadecimal digits, language first: "040904b0" gives 0x040904B0, so language 0x0409 and
// code page 0x04B0. Another length or another character fails and leaves both outputs as they
// were.
bool ParseTranslation(const std::string& text, WORD& language, WORD& codePage)
{
    if (text.size() != 8)
        return false;
    DWORD value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = (value << 4) | static_cast<DWORD>(digit);
    }
    language = HIWORD(value);
    codePage = LOWORD(value);
    return true;
}

// The first record of the section; the section may hold several when sources of one module
// each carry one.
bool ParseRecord(const std::string& content, Record& record)
{
    // Without the terminator of the literal: in a record the first name follows the magic
    // directly.
    const std::size_t magicLength = sizeof(platform::kVersionMagic) - 1;
    if (content.compare(0, magicLength, platform::kVersionMagic) != 0)
        return false;
    std::size_t at = magicLength;
    while (true) {
        const std::size_t nameEnd = content.find('\0', at);
        if (nameEnd == std::string::npos)
            return false;
        // The empty name ends the record, and bytes after it are not looked at. In
        // ZELK_VERSION_RECORD the terminator of the whole literal supplies it.
        if (nameEnd == at)
            return true;
        const std::size_t valueEnd = content.find('\0', nameEnd + 1);
        if (valueEnd == std::string::npos)
            return false;
        const std::string name = content.substr(at, nameEnd - at);
        const std::string value = content.substr(nameEnd + 1, valueEnd - nameEnd - 1);
        if (name == "Translation") {
            if (!ParseTranslation(value, record.language, record.codePage))
                return false;
            record.hasTranslation = true;
        } else {
            record.values.emplace_back(platform::FromUtf8(name), platform::FromUtf8(value));
        }
        at = valueEnd + 1;
    }
}

bool ReadRecordOrThrow(LPCWSTR fileName, Record& record)
{
    if (!fileName || !*fileName) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::ifstream file(platform::ToSystemPath(fileName), std::ios::binary);
    if (!file) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    // tellg gives -1 on failure and 0 for an empty file.
    if (end <= 0) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return false;
    }
    const auto fileSize = static_cast<std::uint64_t>(end);
    unsigned char ident[EI_NIDENT] = {};
    DWORD error = ERROR_RESOURCE_TYPE_NOT_FOUND;
    std::string content;
    bool found = false;
    // The headers are read straight into structs without swapping bytes, hence little-endian files
    // only.
    if (ReadAt(file, 0, ident, sizeof(ident)) && std::memcmp(ident, ELFMAG, SELFMAG) == 0 &&
        ident[EI_DATA] == ELFDATA2LSB) {
        if (ident[EI_CLASS] == ELFCLASS64)
            found = FindSection<Elf64_Ehdr, Elf64_Shdr>(file, fileSize, content, error);
        else if (ident[EI_CLASS] == ELFCLASS32)
            found = FindSection<Elf32_Ehdr, Elf32_Shdr>(file, fileSize, content, error);
    }
    if (!found || !ParseRecord(content, record)) {
        SetLastError(error);
        return false;
    }
    return true;
}

// Text conversion and the vectors can throw; here every exception becomes a failed call with an
// error code.
bool ReadRecord(LPCWSTR fileName, Record& record)
{
    try {
        return ReadRecordOrThrow(fileName, record);
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
}

// Must count exactly what GetFileVersionInfoW writes. With a wchar_t of 4 bytes, "FileVersion" and
// "1.0" take (11 + 1 + 3 + 1) * 4 = 64 bytes after the header.
std::size_t BlockSize(const Record& record)
{
    std::size_t size = sizeof(BlockHeader);
    for (const auto& value : record.values)
        size += (value.first.size() + 1 + value.second.size() + 1) * sizeof(wchar_t);
    return size;
}

bool EqualNoCase(const std::wstring& a, const wchar_t* b)
{
    return _wcsicmp(a.c_str(), b) == 0;
}

} // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, DWORD* handle)
{
    if (handle)
        *handle = 0;
    Record record;
    if (!ReadRecord(fileName, record))
        return 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(BlockSize(record));
}

BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD length, LPVOID data)
{
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Record record;
    if (!ReadRecord(fileName, record))
        return FALSE;
    const std::size_t size = BlockSize(record);
    // Checked before the first write, so a buffer that is too small stays untouched.
    if (length < size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    BlockHeader header{kBlockMagic,     static_cast<DWORD>(size),        record.language,
                       record.codePage, record.hasTranslation ? 1u : 0u, static_cast<DWORD>(record.values.size())};
    auto* bytes = static_cast<unsigned char*>(data);
    std::memcpy(bytes, &header, sizeof(header));
    auto* text = reinterpret_cast<wchar_t*>(bytes + sizeof(header));
    for (const auto& value : record.values) {
        std::wmemcpy(text, value.first.c_str(), value.first.size() + 1);
        text += value.first.size() + 1;
        std::wmemcpy(text, value.second.c_str(), value.second.size() + 1);
        text += value.second.size() + 1;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Failure is told by FALSE alone; the last error is not set here.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length)
{
    if (!block || !subBlock || !buffer || !length)
        return FALSE;
    BlockHeader header{};
    std::memcpy(&header, block, sizeof(header));
    if (header.magic != kBlockMagic)
        return FALSE;
    auto* bytes = static_cast<unsigned char*>(const_cast<void*>(block));
    const std::wstring path(subBlock);
    if (EqualNoCase(path, L"\\VarFileInfo\\Translation")) {
        if (!header.hasTranslation)
            return FALSE;
        *buffer = bytes + offsetof(BlockHeader, language);
        *length = 4;
        return TRUE;
    }
    const std::wstring prefix = L"\\StringFileInfo\\";
    // The 9 stands for the eight digits and the backslash before the name. A block without a
    // translation answers no string query, since there is nothing to compare the digits with.
    if (path.size() < prefix.size() + 9 || _wcsnicmp(path.c_str(), prefix.c_str(), prefix.size()) != 0 ||
        path[prefix.size() + 8] != L'\\' || !header.hasTranslation)
        return FALSE;
    wchar_t expected[9];
    platform::SwPrintF(expected, 9, L"%04x%04x", header.language, header.codePage);
    if (_wcsnicmp(path.c_str() + prefix.size(), expected, 8) != 0)
        return FALSE;
    const wchar_t* wanted = path.c_str() + prefix.size() + 9;
    auto* text = reinterpret_cast<wchar_t*>(bytes + sizeof(BlockHeader));
    // Each round steps over one name, one value and their terminators. The first name that matches
    // wins.
    for (DWORD i = 0; i < header.valueCount; ++i) {
        const std::size_t nameLength = std::wcslen(text);
        wchar_t* value = text + nameLength + 1;
        const std::size_t valueLength = std::wcslen(value);
        if (_wcsicmp(text, wanted) == 0) {
            *buffer = value;
            *length = static_cast<UINT>(valueLength + 1);
            return TRUE;
        }
        text = value + valueLength + 1;
    }
    return FALSE;
}
