/*
 * Checks both directions of the offline data set file against real files in a temporary folder.
 * Write turns the main buffer into one XML element with a version, the bytes as hexadecimal text
 * and their checksum, with secret values blanked. Read checks such a file and hands out its bytes,
 * while Load also puts them into the data set and keeps the secrets that the data set already
 * holds. The fixture holds a nine-byte data set, a table of good and bad files gives the expected
 * outcomes, and the last test makes the round trip with the device's own definitions.
 */
#include "dtmcore/DtmSpecific/methods/OfflineDataSetFile.h"

#include "DeviceModel/parameters/BinaryBuffer.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/ParameterBase.h"
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/Parameters.h"
#include "DeviceModel/parameters/StringParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "DeviceModel/parameters/VirtualMemory.h"
#include "dtmcore/DtmSpecific/parameters/tests/DeviceModelPasses.h"
#include "platform/win32/FilePaths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Outcome = COfflineDataSetFile::ReadOutcome;

const char* OutcomeName(Outcome outcome)
{
    // There is no default branch, so a compiler can warn when an outcome is added; the line after
    // the switch covers a value outside the enumeration.
    switch (outcome) {
    case Outcome::Loaded:
        return "loaded";
    case Outcome::LoadFailure:
        return "load failure";
    case Outcome::Corrupted:
        return "corrupted";
    case Outcome::WrongVersion:
        return "wrong version";
    case Outcome::DoesNotFit:
        return "does not fit";
    }
    return "?";
}

// Converts character by character, which is right for ASCII such as hexadecimal and decimal text;
// other characters would be mangled.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

std::string Lower(std::string text)
{
    // The cast to unsigned char matters because tolower is undefined for negative values other
    // than EOF.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Uses the class under test, so files built with it follow any change of the algorithm. The
// literal 2147483648 in the one-byte test is what pins the value here.
std::string Checksum(const std::string& dataBuffer)
{
    COfflineDataSetChecksum checksum;
    return Narrow(checksum.ComputeChecksum(_bstr_t(std::wstring(dataBuffer.begin(), dataBuffer.end()))).wstr());
}

// Must match the writer character for character, including the order of the attributes and the
// missing line break, because tests compare whole files with it. The values are inserted without
// escaping, which lets a case put an entity reference into an attribute.
std::string FileText(const std::string& version, const std::string& dataBuffer, const std::string& checksum)
{
    return "<PeltoOfflineDataSet version=\"" + version + "\" dataBuffer=\"" + dataBuffer + "\" checksum=\"" + checksum +
           "\"/>";
}

// A folder of its own below the temporary folder, removed at the end.
class Folder {
public:
    // The process id separates test programs that run at the same time, and the counter separates
    // folders within one. A folder left over from an earlier process with the same id is emptied
    // first.
    Folder()
    {
        static int counter = 0;
        m_path = std::filesystem::temp_directory_path() /
                 ("zelk-dataset-file-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~Folder()
    {
        // With an error code remove_all reports failure instead of throwing; an exception leaving
        // a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // A copy would remove the same folder a second time, perhaps while the other one is still in
    // use.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::filesystem::path Path(const std::string& name) const { return m_path / name; }
    _bstr_t Text(const std::string& name) const { return _bstr_t(platform::FromSystemPath(Path(name).string())); }
    void Write(const std::string& name, const std::string& content) const
    {
        // Binary mode keeps line breaks as given, and the temporary stream is closed at the end of
        // the statement, so the file can be read right after.
        std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << content;
    }
    // A file that cannot be opened reads as an empty string, so a comparison with the expected
    // text fails instead of throwing.
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            names.push_back(entry.path().filename().string());
        // The order of a directory iterator is unspecified; sorting makes the list comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path m_path;
};

// The bytes the data set holds, those of the files, and the file's bytes with the data set's own
// secrets, as a load leaves them.
const std::string kHeld = "AABBCC5051525300EE";
// Split by parameter this is 01, 0203, 41424344, 01 and FF. A load takes the first two and the
// last from the file but keeps 50515253 and 00 from kHeld, which gives kLoaded.
const std::string kFile = "0102034142434401FF";
const std::string kLoaded = "0102035051525300FF";

// An offline data set of nine bytes: an 8-bit and a 16-bit value, a secret password of four
// characters, a secret 8-bit access flag and one more 8-bit value; beside it an online data set.
class OfflineDataSetFileTest : public ::testing::Test {
protected:
    OfflineDataSetFileTest()
        : m_offline(nullptr, nullptr, L"OfflineParameters", false),
          m_online(nullptr, nullptr, L"OnlineParameters", true)
    {
        // The order of creation gives the byte layout: first in byte 0, second in bytes 1 and 2,
        // the password in bytes 3 to 6, access in byte 7 and third in byte 8. The hexadecimal
        // constants above depend on it.
        CParameterFactory factory(&m_offline, nullptr);
        factory.CreateNumericParameter(700, L"first", 10);
        factory.CreateNumericParameter(701, L"second", 11);
        factory.CreateStringParameter(702, L"password", 81, 4)->SetSecret(true);
        factory.CreateNumericParameter(703, L"access", 10)->SetSecret(true);
        factory.CreateNumericParameter(704, L"third", 10);
        m_parameters.AddDataSet(&m_offline, DATA_SET_OFFLINE);
        m_parameters.AddDataSet(&m_online, DATA_SET_ONLINE);
        SetMain(kHeld);
    }

    // Sets the main buffer, never the working copy. The text should have 18 digits, since the
    // tests count on nine bytes.
    void SetMain(const std::string& hex) { m_offline.GetBuffer(false)->FromHexString(_bstr_t(Wide(hex)), false); }
    std::string Main() const { return Narrow(m_offline.GetBuffer(false)->ToHexString().wstr()); }
    static std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

    Folder m_folder;
    CVirtualMemory m_offline;
    CVirtualMemory m_online;
    // Declared after the two data sets whose addresses it is given, so it is destroyed before
    // them.
    CParameters m_parameters;
    COfflineDataSetFile m_file;
};

TEST_F(OfflineDataSetFileTest, TheFileOfAOneByteBufferIsTheFixedTextByteForByte)
{
    CVirtualMemory offline(nullptr, nullptr, L"OfflineParameters", false);
    CParameterFactory(&offline, nullptr).CreateNumericParameter(700, L"only", 10);
    offline.GetBuffer(false)->FromHexString(L"01", false);
    CParameters parameters;
    parameters.AddDataSet(&offline, DATA_SET_OFFLINE);

    m_file.Write(parameters, m_folder.Text("one.xml"));

    // Written out as a literal instead of through the helpers, so a change of the format or of the
    // checksum cannot pass unnoticed.
    EXPECT_EQ(m_folder.Read("one.xml"),
              "<PeltoOfflineDataSet version=\"1\" dataBuffer=\"01\" checksum=\"2147483648\"/>");
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"one.xml"});
}

TEST_F(OfflineDataSetFileTest, WritesTheMainBufferWithSecretsBlankAndLeavesTheDataSetAsItWas)
{
    m_offline.CreateWorkingCopy();
    // The working copy is filled with different bytes, so the file shows which of the two buffers
    // was written.
    m_offline.GetBuffer(true)->FromHexString(L"111111111111111111", false);

    m_file.Write(m_parameters, m_folder.Text("set.xml"));

    // Bytes 3 to 7, the password and the access flag, are zero here. The checksum belongs to this
    // blanked text, not to the bytes in memory.
    const std::string written = "AABBCC0000000000EE";
    EXPECT_EQ(m_folder.Read("set.xml"), FileText("1", written, Checksum(written)));
    EXPECT_EQ(Main(), kHeld);
    EXPECT_EQ(Narrow(m_offline.GetBuffer(true)->ToHexString().wstr()), "111111111111111111");
}

TEST_F(OfflineDataSetFileTest, AnEmptyDataSetWritesEmptyTextsAndItsFileIsRefusedAsCorrupted)
{
    CVirtualMemory offline(nullptr, nullptr, L"OfflineParameters", false);
    CParameters parameters;
    parameters.AddDataSet(&offline, DATA_SET_OFFLINE);

    m_file.Write(parameters, m_folder.Text("empty.xml"));

    EXPECT_EQ(m_folder.Read("empty.xml"), FileText("1", "", ""));
    CBaseException failure;
    // The length fits, as both are zero, but an empty buffer never verifies. Saving an empty data
    // set therefore works while loading it back does not.
    EXPECT_EQ(m_file.Load(parameters, m_folder.Text("empty.xml"), failure), Outcome::Corrupted);
    EXPECT_EQ(failure.GetErrorCode(), COfflineDataSetFile::kCorruptedFileError);
}

TEST_F(OfflineDataSetFileTest, ASuccessfulWriteReplacesAnExistingFile)
{
    m_folder.Write("set.xml", "old content");
    m_file.Write(m_parameters, m_folder.Text("set.xml"));
    // rfind with position 0 tests for a prefix: it gives 0 just when the file starts with this
    // text.
    EXPECT_EQ(m_folder.Read("set.xml").rfind("<PeltoOfflineDataSet version=\"1\" dataBuffer=\"AABBCC", 0), 0u);
    // The single name shows that the temporary file beside the target is gone after a successful
    // write.
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"set.xml"});
}

TEST_F(OfflineDataSetFileTest, AFailingSaveRaisesAndLeavesAnExistingFileAsItWas)
{
    m_folder.Write("set.xml", "old content");
    // The file is written beside the old one first; a folder in that place makes the write fail.
    const std::string beside = "set.xml.tmp" + std::to_string(getpid());
    // The name has to equal the one the writer builds, the target name with ".tmp" and the process
    // id; otherwise nothing blocks the write and the test fails.
    std::filesystem::create_directory(m_folder.Path(beside));

    EXPECT_THROW(m_file.Write(m_parameters, m_folder.Text("set.xml")), CBaseException);

    EXPECT_EQ(m_folder.Read("set.xml"), "old content");
    EXPECT_EQ(m_folder.Names(), (std::vector<std::string>{"set.xml", beside}));
    // Secrets are blanked in the file only; after a failed save the data set must still hold them.
    EXPECT_EQ(Main(), kHeld);
}

TEST_F(OfflineDataSetFileTest, APathThatCannotBeWrittenRaisesAndCreatesNothing)
{
    // Three kinds of bad target: a file in a folder that does not exist, the folder itself, and an
    // empty path.
    for (const _bstr_t& path : {m_folder.Text("missing/set.xml"), m_folder.Text(""), _bstr_t(L"")}) {
        SCOPED_TRACE(Narrow(path.wstr()));
        try {
            m_file.Write(m_parameters, path);
            ADD_FAILURE() << "written";
        } catch (const CBaseException& error) {
            EXPECT_NE(std::wstring(error.GetLocation()).find(L"COfflineDataSetFile::Write"), std::wstring::npos);
        }
    }
    EXPECT_TRUE(m_folder.Names().empty());
}

TEST_F(OfflineDataSetFileTest, AParameterSetWithoutOfflineDataSetIsAFailedSave)
{
    CParameters parameters;
    EXPECT_THROW(m_file.Write(parameters, m_folder.Text("set.xml")), CBaseException);
    // The missing data set is noticed without leaving a file behind, not even an empty one.
    EXPECT_TRUE(m_folder.Names().empty());
}

struct ReadCase {
    const char* what;
    // The file's text; the folder also holds "buffer.txt" with the good buffer text and
    // "defaults.dtd", which declares a whole good file's attributes as defaults.
    std::function<std::string()> text;
    Outcome outcome;
    // The data set's buffer afterwards (empty: as it was).
    std::string loaded = "";
};

// The checksum always matches the given text, even when that text is bad. Cases built with it
// therefore pass the checksum test and are refused for another reason, such as length, version or
// a wrong digit.
std::string WithChecksum(const std::string& dataBuffer, const std::string& version = "1")
{
    return FileText(version, dataBuffer, Checksum(dataBuffer));
}

std::string DefaultsDtd()
{
    // These defaults describe a complete good file, so a reader that applied them would load the
    // case instead of reporting it as corrupted.
    return "<!ATTLIST PeltoOfflineDataSet version CDATA '1' dataBuffer CDATA '" + kFile + "' checksum CDATA '" +
           Checksum(kFile) + "'>";
}

const std::vector<ReadCase>& ReadCases()
{
    // The checks have an order that the cases fix. A file without any attributes is corrupted and
    // not of a wrong version, so the checksum is tested before the version. The version is
    // compared as text, so "01" and "1.0" are refused. A letter can change unnoticed, FF to FE,
    // because letters count as zero, while changing the digit 1 to 2 is found.
    static const std::vector<ReadCase> cases = {
        {"upper case", [] { return WithChecksum(kFile); }, Outcome::Loaded, kLoaded},
        {"lower case", [] { return FileText("1", Lower(kFile), Checksum(kFile)); }, Outcome::Loaded, kLoaded},
        {"checksum with a leading blank", [] { return FileText("1", kFile, " " + Checksum(kFile)); }, Outcome::Loaded,
         kLoaded},
        {"checksum with a plus sign", [] { return FileText("1", kFile, "+" + Checksum(kFile)); }, Outcome::Loaded,
         kLoaded},
        {"extra attributes and a child element",
         [] {
             // The attributes stand in another order than the writer uses, and the unknown
             // attribute, the child element and the text are ignored.
             return "<PeltoOfflineDataSet more=\"x\" version=\"1\" checksum=\"" + Checksum(kFile) + "\" dataBuffer=\"" +
                    kFile + "\"><Child/>text</PeltoOfflineDataSet>";
         },
         Outcome::Loaded, kLoaded},
        {"byte-order mark, declaration and line break",
         [] { return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + WithChecksum(kFile) + "\r\n"; },
         Outcome::Loaded, kLoaded},
        {"one letter replaced by another passes the checksum",
         [] { return FileText("1", "0102034142434401FE", Checksum(kFile)); }, Outcome::Loaded, "0102035051525300FE"},
        {"corrupted: a digit changed", [] { return FileText("1", "0102034142434402FF", Checksum(kFile)); },
         Outcome::Corrupted},
        {"corrupted: checksum of another number", [] { return FileText("1", kFile, "123"); }, Outcome::Corrupted},
        {"corrupted: empty buffer", [] { return FileText("1", "", ""); }, Outcome::Corrupted},
        {"corrupted: no buffer attribute",
         [] { return "<PeltoOfflineDataSet version=\"1\" checksum=\"" + Checksum(kFile) + "\"/>"; },
         Outcome::Corrupted},
        {"version 01", [] { return WithChecksum(kFile, "01"); }, Outcome::WrongVersion},
        {"version 1.0", [] { return WithChecksum(kFile, "1.0"); }, Outcome::WrongVersion},
        {"version 2", [] { return WithChecksum(kFile, "2"); }, Outcome::WrongVersion},
        {"no version",
         [] { return "<PeltoOfflineDataSet dataBuffer=\"" + kFile + "\" checksum=\"" + Checksum(kFile) + "\"/>"; },
         Outcome::WrongVersion},
        {"a longer buffer", [] { return WithChecksum(kFile + "00"); }, Outcome::DoesNotFit},
        {"a shorter buffer", [] { return WithChecksum(kFile.substr(2)); }, Outcome::DoesNotFit},
        {"an odd length", [] { return WithChecksum(kFile + "0"); }, Outcome::DoesNotFit},
        {"bad hexadecimal text", [] { return WithChecksum("0102034142434401FG"); }, Outcome::LoadFailure},
        {"hexadecimal text with a blank", [] { return WithChecksum("010203414243440 FF"); }, Outcome::LoadFailure},
        {"checksum -1", [] { return FileText("1", kFile, "-1"); }, Outcome::LoadFailure},
        {"checksum 123x", [] { return FileText("1", kFile, "123x"); }, Outcome::LoadFailure},
        {"checksum 4294967296", [] { return FileText("1", kFile, "4294967296"); }, Outcome::LoadFailure},
        {"empty checksum", [] { return FileText("1", kFile, ""); }, Outcome::LoadFailure},
        {"another root name",
         [] {
             std::string text = WithChecksum(kFile);
             // Position 1 skips the opening bracket, and 19 is the length of PeltoOfflineDataSet.
             // The element closes itself, so the name occurs once and the text stays well-formed.
             return text.replace(1, 19, "OfflineDataSet");
         },
         Outcome::LoadFailure},
        {"the root name in another case",
         [] {
             std::string text = WithChecksum(kFile);
             return text.replace(1, 1, "p");
         },
         Outcome::LoadFailure},
        {"the root inside another element", [] { return "<Files>" + WithChecksum(kFile) + "</Files>"; },
         Outcome::LoadFailure},
        {"not well-formed", [] { return WithChecksum(kFile).substr(0, 40); }, Outcome::LoadFailure},
        {"empty file", [] { return std::string(); }, Outcome::LoadFailure},
        {"attributes only in an external DTD",
         [] { return std::string("<!DOCTYPE PeltoOfflineDataSet SYSTEM \"defaults.dtd\"><PeltoOfflineDataSet/>"); },
         Outcome::Corrupted},
        {"attributes only in the internal DTD subset",
         [] { return "<!DOCTYPE PeltoOfflineDataSet [" + DefaultsDtd() + "]><PeltoOfflineDataSet/>"; },
         Outcome::Corrupted},
        {"buffer from an external entity",
         [] {
             // The entity's file exists and holds the good buffer text, so the case would load if
             // the reader fetched it; the expected failure shows that it does not.
             return "<!DOCTYPE PeltoOfflineDataSet [<!ENTITY ext SYSTEM \"buffer.txt\">]>" +
                    FileText("1", "&ext;", Checksum(kFile));
         },
         Outcome::LoadFailure},
        {"entity expansion without end",
         [] {
             // Each entity repeats the one before it ten times. a0 has 10 characters, so a9 would
             // expand to 10 to the power 10; the reader has to give up instead of building that
             // text.
             std::string text = "<!DOCTYPE PeltoOfflineDataSet [<!ENTITY a0 \"0101010101\">";
             for (int i = 1; i < 10; ++i) {
                 const std::string previous = "&a" + std::to_string(i - 1) + ";";
                 std::string value;
                 for (int n = 0; n < 10; ++n)
                     value += previous;
                 text += "<!ENTITY a" + std::to_string(i) + " \"" + value + "\">";
             }
             return text + "]>" + FileText("1", "&a9;", "0");
         },
         Outcome::LoadFailure},
    };
    return cases;
}

TEST_F(OfflineDataSetFileTest, EachFileGivesItsOutcomeAndARefusedFileLeavesTheDataSetByteForByte)
{
    // Both files lie beside case.xml, where the relative names in the document types would find
    // them. A refusal is thus not just the result of a missing file.
    m_folder.Write("buffer.txt", kFile);
    m_folder.Write("defaults.dtd", DefaultsDtd());
    for (const ReadCase& c : ReadCases()) {
        SCOPED_TRACE(c.what);
        // Set again for each case, since a loaded case leaves other bytes in the data set.
        SetMain(kHeld);
        m_folder.Write("case.xml", c.text());
        CBaseException failure;

        const Outcome outcome = m_file.Load(m_parameters, m_folder.Text("case.xml"), failure);

        // Compares names rather than enumeration values, so that a failure prints readable words.
        EXPECT_STREQ(OutcomeName(outcome), OutcomeName(c.outcome));
        if (c.outcome == Outcome::Loaded) {
            EXPECT_EQ(Main(), c.loaded);
            EXPECT_FALSE(failure.IsSet());
        } else {
            EXPECT_EQ(Main(), kHeld);
            // Each refusal must also carry an error, because the outcome alone does not tell the
            // reason; a loaded file must leave the error unset.
            EXPECT_TRUE(failure.IsSet());
        }
        if (c.outcome == Outcome::Corrupted) {
            EXPECT_EQ(failure.GetErrorCode(), COfflineDataSetFile::kCorruptedFileError);
        }
    }
}

TEST_F(OfflineDataSetFileTest, AMissingFileIsALoadFailure)
{
    CBaseException failure;
    EXPECT_EQ(m_file.Load(m_parameters, m_folder.Text("missing.xml"), failure), Outcome::LoadFailure);
    EXPECT_EQ(failure.GetErrorCode(), 526);
    EXPECT_EQ(Main(), kHeld);
}

TEST_F(OfflineDataSetFileTest, AnotherRootIsRefusedByTheAttributeReader)
{
    m_folder.Write("case.xml", "<Other version=\"1\"/>");
    CBaseException failure;
    EXPECT_EQ(m_file.Load(m_parameters, m_folder.Text("case.xml"), failure), Outcome::LoadFailure);
    // The outcome is the same as for a missing file, and only the code, 551 against 526, tells the
    // two apart.
    EXPECT_EQ(failure.GetErrorCode(), 551);
}

TEST_F(OfflineDataSetFileTest, ALoadFillsTheWorkingCopyWhenThereIsOneAndLeavesTheMainBuffer)
{
    // Without this call the load would go to the main buffer, as in the tests above.
    m_offline.CreateWorkingCopy();
    m_folder.Write("set.xml", WithChecksum(kFile));
    CBaseException failure;

    EXPECT_EQ(m_file.Load(m_parameters, m_folder.Text("set.xml"), failure), Outcome::Loaded);

    // The secrets 50515253 and 00 are those of kHeld, so a load keeps them in the working copy as
    // well.
    EXPECT_EQ(Narrow(m_offline.GetBuffer(true)->ToHexString().wstr()), kLoaded);
    EXPECT_EQ(Main(), kHeld);
}

TEST_F(OfflineDataSetFileTest, ALoadNamesTheSecretValuesThatAFileCarriesNotBlank)
{
    struct Case {
        std::string file;
        std::vector<LONG> carried;
    };
    // One byte that is not zero is enough to name a secret: 41000000 reports the password 702. In
    // the second file just the access byte is 01, which reports 703, and in the last file all
    // secret bytes are zero, so the list stays empty.
    for (const Case& c : std::vector<Case>{{kFile, {702, 703}},
                                           {"010203000000000100", {703}},
                                           {"0102034100000000FF", {702}},
                                           {"010203000000000000", {}}}) {
        SCOPED_TRACE(c.file);
        SetMain(kHeld);
        m_folder.Write("set.xml", WithChecksum(c.file));
        CBaseException failure;
        std::vector<LONG> carried;
        // The list is an optional last argument. Carrying secrets does not refuse the file; it
        // still loads.
        EXPECT_EQ(m_file.Load(m_parameters, m_folder.Text("set.xml"), failure, &carried), Outcome::Loaded);
        // Sorted, so that the order in which the ids are reported does not matter.
        std::sort(carried.begin(), carried.end());
        EXPECT_EQ(carried, c.carried);
        // Digits 6 to 15 are bytes 3 to 7, the password and the access flag.
        EXPECT_EQ(Main().substr(6, 10), kHeld.substr(6, 10)) << "the secret values stay as they were";
    }
}

TEST_F(OfflineDataSetFileTest, ReadTakesNothingIntoAnyDataSet)
{
    m_folder.Write("set.xml", WithChecksum(kFile));
    CBinaryBuffer bytes;
    CBaseException failure;

    EXPECT_EQ(m_file.Read(m_folder.Text("set.xml"), 9, bytes, failure), Outcome::Loaded);
    // Read gives the file's bytes unchanged, with the secrets 41424344 and 01 still in them.
    // Holding back secrets is done by Load, so a caller of Read has to deal with them itself.
    EXPECT_EQ(Narrow(bytes.ToHexString().wstr()), kFile);
    EXPECT_EQ(Main(), kHeld);

    CBinaryBuffer untouched;
    untouched.FromHexString(L"55", false);
    // The file holds nine bytes and eight are expected, so it is refused and the caller's buffer
    // keeps its 55.
    EXPECT_EQ(m_file.Read(m_folder.Text("set.xml"), 8, untouched, failure), Outcome::DoesNotFit);
    EXPECT_EQ(Narrow(untouched.ToHexString().wstr()), "55");
}

TEST(OfflineDataSetFileOfTheDevice, RoundTripsTheOfflineDataSetWithoutTheFactoryAccessAndThePassword)
{
    definitions_test::FilledDataSet written(false, nullptr);
    definitions_test::FilledDataSet read(false, nullptr);
    CBinaryBuffer& source = *written.dataSet.GetBuffer(false);
    // Guards against an empty or tiny data set, with which the loops below would prove next to
    // nothing.
    ASSERT_GT(source.GetSize(), 100u);
    // Gives 1, 8, 15 and so on, cut to a byte. Neighbouring bytes differ, so data shifted by one
    // position would be noticed.
    for (DWORD i = 0; i < source.GetSize(); ++i)
        source.GetData()[i] = static_cast<BYTE>(i * 7 + 1);
    // The secrets, factory_access_granted and the write-protection password among them.
    std::vector<bool> secret(source.GetSize(), false);
    for (LONG id : written.dataSet.GetParameterIds()) {
        CParameterBase* parameter = written.dataSet.LookupParameter(id);
        // Only primitive parameters are marked, by the byte position and size of their value;
        // other kinds are skipped.
        if (!parameter->IsSecret() || parameter->GetKind() != PARAMETER_KIND_PRIMITIVE)
            continue;
        const DWORD position = parameter->GetValueWrapper()->GetPosition();
        for (DWORD i = 0; i < parameter->GetSize(); ++i)
            secret[position + i] = true;
    }
    // Makes sure that these two are present, secret and marked. Without this the final loop would
    // pass even if one of them had lost its secret flag.
    for (LONG id : {80001L, 420L}) {
        CParameterBase* parameter = written.dataSet.GetParameter(id);
        ASSERT_TRUE(parameter != nullptr && parameter->IsSecret()) << id;
        ASSERT_TRUE(secret[parameter->GetValueWrapper()->GetPosition()]) << id;
    }
    CBinaryBuffer& target = *read.dataSet.GetBuffer(false);
    // A fixed fill in the target, so that a secret byte the load wrongly takes from the file shows
    // up as a change.
    for (DWORD i = 0; i < target.GetSize(); ++i)
        target.GetData()[i] = 0x5A;
    CParameters writtenSet;
    writtenSet.AddDataSet(&written.dataSet, DATA_SET_OFFLINE);
    CParameters readSet;
    readSet.AddDataSet(&read.dataSet, DATA_SET_OFFLINE);
    Folder folder;
    COfflineDataSetFile file;

    file.Write(writtenSet, folder.Text("device.xml"));
    CBaseException failure;
    ASSERT_EQ(file.Load(readSet, folder.Text("device.xml"), failure), Outcome::Loaded);

    // The loop indexes both buffers with one counter, so the sizes must agree before it starts.
    ASSERT_EQ(target.GetSize(), source.GetSize());
    const std::string text = folder.Read("device.xml");
    // 12 is the length of the searched text with its opening quote, so start is the first
    // hexadecimal digit. Byte i has two digits from start + 2 * i; byte 3, for example, begins at
    // start + 6.
    const std::size_t start = text.find("dataBuffer=\"") + 12;
    for (DWORD i = 0; i < source.GetSize(); ++i) {
        if (secret[i]) {
            EXPECT_EQ(text.substr(start + 2 * i, 2), "00") << "byte " << i << " is written blank";
            EXPECT_EQ(target.GetData()[i], 0x5A) << "byte " << i << " is not taken from the file";
        } else {
            // An assertion here stops at the first differing byte, where an expectation would
            // report each byte after a shift.
            ASSERT_EQ(target.GetData()[i], source.GetData()[i]) << "byte " << i;
        }
    }
}

} // namespace
