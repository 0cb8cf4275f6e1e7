// Test files with version records: small ELF files whose "zelk_version" section holds a given
// record, and a scratch folder that is removed with the fixture.
#pragma once

#include <elf.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testfiles {

// A record in the form ZELK_VERSION_RECORD writes; pairs are (name, value).
inline std::string VersionRecord(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string record = "ZELKVERS";
    for (const auto& [name, value] : pairs) {
        record += name;
        record += '\0';
        record += value;
        record += '\0';
    }
    record += '\0';
    return record;
}

// A 64-bit ELF file with a section of the given name and content (and its name table).
inline std::string ElfWithSection(const std::string& sectionName, const std::string& content)
{
    std::string names;
    names += '\0';
    const std::size_t namesName = names.size();
    names += ".shstrtab";
    names += '\0';
    const std::size_t sectionNameAt = names.size();
    names += sectionName;
    names += '\0';

    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_DYN;
    header.e_machine = EM_X86_64;
    header.e_version = EV_CURRENT;
    header.e_ehsize = sizeof(Elf64_Ehdr);
    header.e_shentsize = sizeof(Elf64_Shdr);
    header.e_shnum = 3;
    header.e_shstrndx = 1;

    const std::size_t namesOffset = sizeof(Elf64_Ehdr);
    const std::size_t contentOffset = namesOffset + names.size();
    std::size_t sectionsOffset = contentOffset + content.size();
    sectionsOffset = (sectionsOffset + 7) & ~std::size_t(7);
    header.e_shoff = sectionsOffset;

    Elf64_Shdr sections[3] = {};
    sections[1].sh_name = static_cast<Elf64_Word>(namesName);
    sections[1].sh_type = SHT_STRTAB;
    sections[1].sh_offset = namesOffset;
    sections[1].sh_size = names.size();
    sections[2].sh_name = static_cast<Elf64_Word>(sectionNameAt);
    sections[2].sh_type = SHT_PROGBITS;
    sections[2].sh_flags = SHF_ALLOC;
    sections[2].sh_offset = contentOffset;
    sections[2].sh_size = content.size();

    std::string file(reinterpret_cast<const char*>(&header), sizeof(header));
    file += names;
    file += content;
    file.resize(sectionsOffset, '\0');
    file.append(reinterpret_cast<const char*>(sections), sizeof(sections));
    return file;
}

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
        : m_path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder() { std::filesystem::remove_all(m_path); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }
    // The path text of a file in the folder, with backslashes as the system writes paths.
    std::wstring PathText(const std::string& name) const
    {
        std::wstring text;
        for (char c : File(name))
            text += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
        return text;
    }
    void Write(const std::string& name, const std::string& content) const
    {
        std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
        out << content;
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_path;
};

} // namespace testfiles
