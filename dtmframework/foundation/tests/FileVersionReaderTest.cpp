/*
 * Checks how a version reader takes product name, file version and product version out of a
 * module, found by path, by loaded handle or by registered class. The tests build small ELF files
 * with a version record in a scratch folder and let the reader loose on them. One reader can serve
 * several reads in a row, and a failed read must leave its three values empty. The registry tests
 * also point the platform's registry at a file in that folder and restore the environment
 * afterwards.
 */
#include "dtmframework/foundation/FileVersionReader.h"

#include "dtmframework/foundation/tests/VersionRecordFiles.h"
#include "platform/win32/Registry.h"
#include "platform/win32/VersionInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// The version record of this test program: the frame application of the logger's tests.
ZELK_VERSION_RECORD("Zelk", "Framework tests", "1, 0, 1, 1122", "2, 3, 4, 5");

namespace {

using testfiles::ElfWithSection;
using testfiles::VersionRecord;

// Gives each test its own scratch folder and a new reader, so values left by one test cannot reach
// the next.
class FileVersionReaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Create hands over a raw pointer, which the unique_ptr owns and deletes from here on.
        m_reader.reset(CFileVersionReader::Create());
        ASSERT_NE(nullptr, m_reader);
    }

    // Stores the record under the section name zelk_version. The
    // FilesWithoutAUsableRecordCannotBeRead test shows that a valid record in a section of another
    // name is not found.
    std::wstring WriteModule(const std::string& name, const std::string& record)
    {
        m_folder.Write(name, ElfWithSection("zelk_version", record));
        return m_folder.PathText(name);
    }

    void ExpectEmpty()
    {
        EXPECT_EQ(0u, m_reader->GetProductName().length());
        EXPECT_EQ(0u, m_reader->GetFileVersion().length());
        EXPECT_EQ(0u, m_reader->GetProductVersion().length());
    }

    // Declared before the reader, so it is destroyed after it and the files outlast their user.
    testfiles::ScratchFolder m_folder{"zelk-version-reader"};
    std::unique_ptr<CFileVersionReader> m_reader;
};

TEST_F(FileVersionReaderTest, ReadsTheThreeValuesOfARecord)
{
    const std::wstring path = WriteModule("libgood.so", VersionRecord({{"Translation", "040904b0"},
                                                                       {"CompanyName", "Zelk"},
                                                                       {"ProductName", "PELTO DTM"},
                                                                       {"FileVersion", "1.0.1.1122"},
                                                                       {"ProductVersion", "1.0"}}));
    ASSERT_TRUE(m_reader->ReadFromFile(path.c_str()));
    EXPECT_EQ(L"PELTO DTM", m_reader->GetProductName().wstr());
    EXPECT_EQ(L"1.0.1.1122", m_reader->GetFileVersion().wstr());
    EXPECT_EQ(L"1.0", m_reader->GetProductVersion().wstr());
}

// Each comma in the two versions becomes a dot and the blanks stay, so "1, 0, 1, 1122" reads as
// "1. 0. 1. 1122". The translation 04070000 differs from the 040904b0 of the other records, which
// shows that reading is not tied to one code.
TEST_F(FileVersionReaderTest, CommasOfVersionsBecomeDotsAndBlanksStay)
{
    const std::wstring path = WriteModule("libcommas.so", VersionRecord({{"Translation", "04070000"},
                                                                         {"ProductName", "a, b"},
                                                                         {"FileVersion", "1, 0, 1, 1122"},
                                                                         {"ProductVersion", "2,0"}}));
    ASSERT_TRUE(m_reader->ReadFromFile(path.c_str()));
    EXPECT_EQ(L"1. 0. 1. 1122", m_reader->GetFileVersion().wstr());
    EXPECT_EQ(L"2.0", m_reader->GetProductVersion().wstr());
    EXPECT_EQ(L"a, b", m_reader->GetProductName().wstr()); // only versions are changed
}

// A record needs just its translation to be readable: missing values are no error and come back
// empty. Without the translation the read fails, as no-translation.so shows further down.
TEST_F(FileVersionReaderTest, MissingValuesAreEmpty)
{
    const std::wstring path = WriteModule("libsparse.so", VersionRecord({{"Translation", "040904b0"}}));
    ASSERT_TRUE(m_reader->ReadFromFile(path.c_str()));
    ExpectEmpty();
}

TEST_F(FileVersionReaderTest, FilesWithoutAUsableRecordCannotBeRead)
{
    m_folder.Write("plain.txt", "just text, no ELF");
    m_folder.Write("other-section.so", ElfWithSection("other", VersionRecord({{"Translation", "040904b0"}})));
    m_folder.Write("empty.so", "");
    WriteModule("no-translation.so", VersionRecord({{"ProductName", "X"}}));
    WriteModule("bad-translation.so", VersionRecord({{"Translation", "04zz04b0"}, {"ProductName", "X"}}));
    // Eight characters, as many as the ZELKVERS that starts the next record, so the content and
    // not the length decides.
    WriteModule("bad-magic.so", "NOTAVERS");
    // The std::string stores no terminating zero after ProductName, so the name runs up to the
    // very end of the section.
    WriteModule("unterminated.so", std::string("ZELKVERS") + "ProductName");
    const char* const names[] = {"plain.txt",          "other-section.so", "empty.so",        "no-translation.so",
                                 "bad-translation.so", "bad-magic.so",     "unterminated.so", "missing.so"};
    for (const char* name : names) {
        EXPECT_FALSE(m_reader->ReadFromFile(m_folder.PathText(name).c_str())) << name;
        ExpectEmpty();
    }
    EXPECT_FALSE(m_reader->ReadFromFile(m_folder.PathText("").c_str())); // a folder
    EXPECT_FALSE(m_reader->ReadFromFile(L""));
    EXPECT_FALSE(m_reader->ReadFromFile(nullptr));
}

TEST_F(FileVersionReaderTest, TruncatedElfFilesAreRefusedWithoutCrashing)
{
    const std::string whole =
        ElfWithSection("zelk_version", VersionRecord({{"Translation", "040904b0"}, {"ProductName", "X"}}));
    // Cuts the file at 0, 7, 14 and so on, always short of the full length, so that the cuts fall
    // in headers, contents and tables alike.
    for (std::size_t length = 0; length < whole.size(); length += 7) {
        m_folder.Write("cut.so", whole.substr(0, length));
        EXPECT_FALSE(m_reader->ReadFromFile(m_folder.PathText("cut.so").c_str())) << length;
    }
}

TEST_F(FileVersionReaderTest, CorruptSectionTablesAreRefused)
{
    const std::string whole =
        ElfWithSection("zelk_version", VersionRecord({{"Translation", "040904b0"}, {"ProductName", "X"}}));
    Elf64_Ehdr header{};
    std::memcpy(&header, whole.data(), sizeof(header));
    // Works on a fresh copy per call, so the damages do not add up. The section table is located
    // with the offset from the undamaged header before the change runs, which lets a change
    // overwrite e_shoff itself.
    auto patched = [&](auto change) {
        std::string file = whole;
        auto* sections = reinterpret_cast<Elf64_Shdr*>(file.data() + header.e_shoff);
        auto* fileHeader = reinterpret_cast<Elf64_Ehdr*>(file.data());
        change(*fileHeader, sections);
        return file;
    };
    // The value ~0 - 8 lies just below the top of the 64-bit range, so a check that adds offset
    // and size can wrap around: 0xFFFFFFFFFFFFFFF7 + 16 gives 7, which looks like a small, valid
    // end. The other entries use a size, a section index and a name offset that reach far outside
    // the file.
    const std::string files[] = {
        patched([](Elf64_Ehdr&, Elf64_Shdr* s) { s[2].sh_offset = ~std::uint64_t(0) - 8; }),
        patched([](Elf64_Ehdr&, Elf64_Shdr* s) { s[2].sh_size = ~std::uint64_t(0); }),
        patched([](Elf64_Ehdr&, Elf64_Shdr* s) { s[1].sh_offset = ~std::uint64_t(0) - 8; }),
        patched([](Elf64_Ehdr& h, Elf64_Shdr* s) {
            // In ELF a section count of 0 means that the real count is in sh_size of section 0.
            // With 2^62 entries of 64 bytes, the table size is 2^68, which wraps to 0 in 64 bits
            // and would pass a plain size check.
            h.e_shnum = 0;
            s[0].sh_size = std::uint64_t(1) << 62;
        }),
        patched([](Elf64_Ehdr& h, Elf64_Shdr*) { h.e_shstrndx = 9; }),
        patched([](Elf64_Ehdr& h, Elf64_Shdr*) { h.e_shoff = ~std::uint64_t(0) - 8; }),
        patched([](Elf64_Ehdr&, Elf64_Shdr* s) { s[2].sh_name = 0xFFFFFF; }),
    };
    for (const std::string& file : files) {
        m_folder.Write("corrupt.so", file);
        EXPECT_FALSE(m_reader->ReadFromFile(m_folder.PathText("corrupt.so").c_str()));
    }
    // The unpatched file reads.
    m_folder.Write("whole.so", whole);
    EXPECT_TRUE(m_reader->ReadFromFile(m_folder.PathText("whole.so").c_str()));
}

// Getters carry no sign of failure, so a stale name from liba.so would look like the answer for
// missing.so.
TEST_F(FileVersionReaderTest, AFailedReadEmptiesTheValuesOfTheEarlierOne)
{
    const std::wstring good =
        WriteModule("liba.so", VersionRecord({{"Translation", "040904b0"}, {"ProductName", "A"}}));
    ASSERT_TRUE(m_reader->ReadFromFile(good.c_str()));
    EXPECT_EQ(L"A", m_reader->GetProductName().wstr());
    EXPECT_FALSE(m_reader->ReadFromFile(m_folder.PathText("missing.so").c_str()));
    ExpectEmpty();
}

TEST_F(FileVersionReaderTest, ReadsTheRecordsOfLoadedModules)
{
    // This program carries its own record.
    ASSERT_TRUE(m_reader->ReadFromModule(nullptr));
    // These values come from the ZELK_VERSION_RECORD at the top and must change together with it.
    // The commas there arrive as dots here.
    EXPECT_EQ(L"Framework tests", m_reader->GetProductName().wstr());
    EXPECT_EQ(L"1. 0. 1. 1122", m_reader->GetFileVersion().wstr());
    EXPECT_EQ(L"2. 3. 4. 5", m_reader->GetProductVersion().wstr());

    HMODULE platformModule = nullptr;
    // With the from-address flag the second argument is an address instead of a name, so any
    // function of the platform library leads to its module. The other flag leaves the reference
    // count alone, so no FreeLibrary is due.
    ASSERT_TRUE(
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&VerQueryValueW), &platformModule));
    ASSERT_TRUE(m_reader->ReadFromModule(platformModule));
    EXPECT_EQ(L"ZELK HART PELTO platform layer", m_reader->GetProductName().wstr());

    // The value 0x10 is no module handle. The read has to fail and also drop the platform's values
    // read just before.
    EXPECT_FALSE(m_reader->ReadFromModule(reinterpret_cast<HMODULE>(0x10)));
    ExpectEmpty();
}

// Redirects the registry to a file in the scratch folder, so registrations made here stay out of
// the registry used by other tests.
class FileVersionReaderRegistryTest : public FileVersionReaderTest {
protected:
    void SetUp() override
    {
        // The base has to run first, as it creates the reader that the tests use.
        FileVersionReaderTest::SetUp();
        const char* previous = std::getenv(platform::kRegistryFileVariable);
        // The text is copied because a later setenv may invalidate the pointer that getenv
        // returned.
        m_previous = previous ? previous : "";
        m_hadPrevious = previous != nullptr;
        setenv(platform::kRegistryFileVariable, m_folder.File("registry").c_str(), 1);
    }
    // The environment belongs to the whole process, so a variable left behind would lead later
    // tests to this folder. The flag separates a variable that was unset from one that was set to
    // an empty text.
    void TearDown() override
    {
        if (m_hadPrevious)
            setenv(platform::kRegistryFileVariable, m_previous.c_str(), 1);
        else
            unsetenv(platform::kRegistryFileVariable);
    }

    // Writes the path as the default value of CLSID\{class id}\serverKey, the place where COM
    // looks for a server.
    void Register(const GUID& classId, const wchar_t* serverKey, const std::wstring& path)
    {
        wchar_t text[64];
        // The text form has 38 characters with its braces, plus the terminator, so 64 is ample.
        StringFromGUID2(classId, text, 64);
        const std::wstring name = std::wstring(L"CLSID\\") + text + L"\\" + serverKey;
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CLASSES_ROOT, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, &key, nullptr));
        // A null value name selects the key's default value. The size is in bytes and includes the
        // terminator: a path of 10 characters passes 11 * sizeof(wchar_t).
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                                static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t))));
        RegCloseKey(key);
    }

    std::string m_previous;
    bool m_hadPrevious = false;
};

TEST_F(FileVersionReaderRegistryTest, ReadsTheServerOfARegisteredClass)
{
    const GUID inproc = platform::make_guid("11111111-2222-3333-4444-555555555555");
    const GUID local = platform::make_guid("11111111-2222-3333-4444-666666666666");
    const GUID quoted = platform::make_guid("11111111-2222-3333-4444-777777777777");
    const GUID unknown = platform::make_guid("11111111-2222-3333-4444-888888888888");
    const std::wstring inprocPath =
        WriteModule("libinproc.so", VersionRecord({{"Translation", "040904b0"}, {"ProductName", "In process"}}));
    const std::wstring localPath =
        WriteModule("local-server", VersionRecord({{"Translation", "040904b0"}, {"ProductName", "Local"}}));
    Register(inproc, L"InprocServer32", inprocPath);
    Register(local, L"LocalServer32", localPath);
    // Points at the same existing file as the local class, so the quotes and the argument are the
    // sole reason for the failure below.
    Register(quoted, L"LocalServer32", L"\"" + localPath + L"\" -Embedding");

    ASSERT_TRUE(m_reader->ReadFromCLSID(inproc));
    EXPECT_EQ(L"In process", m_reader->GetProductName().wstr());
    ASSERT_TRUE(m_reader->ReadFromCLSID(local));
    EXPECT_EQ(L"Local", m_reader->GetProductName().wstr());
    // A command line is no file name.
    EXPECT_FALSE(m_reader->ReadFromCLSID(quoted));
    EXPECT_FALSE(m_reader->ReadFromCLSID(unknown));
    ExpectEmpty();
    // GetServerPath gives the registered text as it stands and opens no version record, while an
    // unknown class gives an empty text.
    EXPECT_EQ(localPath, CFileVersionReaderImpl::GetServerPath(local).wstr());
    EXPECT_EQ(0u, CFileVersionReaderImpl::GetServerPath(unknown).length());
}

} // namespace
