/*
 * Checks how the persistence service turns the offline and online data sets into one XML document
 * and back. The fixture fills both data sets with known values, so that a test can compare whole
 * buffers as hexadecimal text before and after a save or load. Loading either replaces both
 * buffers and leaves the model clean, or throws and leaves the data and the modified state as they
 * were. A failed save, in contrast, returns empty text. Further tests cover additional components
 * stored under a key and password fields, which are blanked on saving and on loading.
 */
#include "DeviceModel/services/PersistenceService.h"
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/StringParameter.h"
#include "DeviceModel/services/tests/ServicesTestBench.h"
#include "platform/com/Text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using services_test::ServicesTestBench;

// Reads from the folder named by the environment variable, or from the current directory when it
// is not set. Binary mode keeps line ends as they are for an exact comparison. A file that cannot
// be opened gives an empty string, so the comparison fails instead of this function.
std::string ReadGolden(const char* name)
{
    const char* folder = std::getenv("ZELK_TEST_DATA");
    std::ifstream file(std::string(folder != nullptr ? folder : ".") + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Hands out a fixed text on saving and keeps each text it is given on loading, so that a test can
// also show that nothing arrived.
class FakeComponent : public IPersistence {
public:
    explicit FakeComponent(const wchar_t* text) : m_text(text) {}
    void ReadFromXML(const _bstr_t& text) override { m_read.push_back(text.wstr()); }
    _bstr_t WriteToXML() override { return _bstr_t(m_text.c_str()); }
    bool IsDirty() override { return false; }
    void ResetDirty() override {}
    std::wstring m_text;
    std::vector<std::wstring> m_read;
};

class PersistenceServiceTest : public ::testing::Test {
protected:
    PersistenceServiceTest() : m_service(&m_bench.m_common, &m_bench.m_parameters, &m_bench.m_frame)
    {
        // Offline: 00 2A 3412 0000C03F 07 0C0B0A; online: 00 FF CDAB 00000000 1F BADCFE.
        m_bench.SetOffline(200, L"42");
        // Numbers lie in the buffer with the least significant byte first: 4660 is 1234 in
        // hexadecimal and is stored as 3412.
        m_bench.SetOffline(201, L"4660");
        m_bench.SetOffline(202, L"1.5");
        m_bench.SetOffline(203, L"7");
        m_bench.SetOffline(204, L"658188");
        SetOnline(200, L"255");
        SetOnline(201, L"43981");
        SetOnline(203, L"31");
        SetOnline(204, L"16702650");
        // The values above went straight into the committed buffer. From here on an edit lands in
        // the working copy and shows in OfflineHex only after a commit. Clearing the modified mark
        // lets each test start clean.
        m_bench.m_offline.CreateWorkingCopy();
        m_bench.m_offline.ClearModified();
    }

    // An edit of the offline data set, applied: the data set is modified afterwards.
    void ApplyOffline(LONG id, const wchar_t* text)
    {
        m_bench.SetOffline(id, text);
        m_bench.m_offline.CommitWorkingCopy();
    }

    // The fixture opens no working copy here, so the value shows in OnlineHex at once. A failed
    // ASSERT_TRUE leaves only this helper; the calling test goes on.
    void SetOnline(LONG id, const wchar_t* text)
    {
        _bstr_t reason;
        ASSERT_TRUE(m_bench.m_online.GetPrimitiveParameter(id)->SetFromEngineeringValue(_bstr_t(text), reason));
    }
    std::wstring OnlineHex() { return m_bench.m_online.GetBuffer(false)->ToHexString().wstr(); }
    std::wstring OfflineHex() { return m_bench.m_offline.GetBuffer(false)->ToHexString().wstr(); }

    ServicesTestBench m_bench;
    // Declared after the bench because it is built from pointers to the bench's members, which
    // must exist first and be destroyed later.
    CPersistenceService m_service;
};

TEST_F(PersistenceServiceTest, WritesTheDocumentOfBothDataSetsInUpperCaseHexWithVersionTwo)
{
    const std::wstring written = m_service.WriteToXML().wstr();
    EXPECT_EQ(platform::ToUtf8(written), ReadGolden("DeviceModel.golden.xml"));
    EXPECT_TRUE(m_bench.m_frame.m_errors.empty());
}

TEST_F(PersistenceServiceTest, TemplateSeparatesItsElementsWithThreeTabsAndABlank)
{
    EXPECT_EQ(CPersistenceService::DocumentTemplate().wstr(),
              L"<?xml version='1.0'?>\t\t\t <DeviceModel version='0'>\t\t\t <OnlineData/>\t\t\t <OfflineData/>"
              L"\t\t\t <AdditionalData/>\t\t\t </DeviceModel>");
}

TEST_F(PersistenceServiceTest, ReadingAWrittenDocumentRestoresBothBuffersAndLeavesItClean)
{
    const _bstr_t written = m_service.WriteToXML();
    const std::wstring online = OnlineHex();
    const std::wstring offline = OfflineHex();
    // Both data sets are moved away from the saved state, so that equal buffers after loading can
    // only come from the document. The committed offline edit also makes the service dirty, which
    // the load must undo.
    SetOnline(200, L"1");
    ApplyOffline(200, L"2");
    ASSERT_TRUE(m_service.IsDirty());

    m_service.ReadFromXML(written);

    EXPECT_EQ(OnlineHex(), online);
    EXPECT_EQ(OfflineHex(), offline);
    EXPECT_FALSE(m_service.IsDirty());
    EXPECT_TRUE(m_bench.m_frame.m_errors.empty());
}

TEST_F(PersistenceServiceTest, ReadsLowerCaseDigitsAndFillsAnOpenWorkingCopyThenCommitsIt)
{
    m_bench.m_offline.CreateWorkingCopy();
    // Only the online digits are lower case. In the offline text the bytes after 00 and 01 are
    // 0200, which is 2 for parameter 201. The load must reach the open working copy as well as the
    // committed buffer, or a later commit would bring back the old values.
    m_service.ReadFromXML(L"<DeviceModel version='2'><OnlineData>00ffcdab000000001fbadcfe</OnlineData>"
                          L"<OfflineData>00010200000000000000000A</OfflineData><AdditionalData/></DeviceModel>");
    EXPECT_EQ(OnlineHex(), L"00FFCDAB000000001FBADCFE");
    EXPECT_EQ(OfflineHex(), L"00010200000000000000000A");
    EXPECT_EQ(m_bench.m_offline.GetBuffer(true)->ToHexString().wstr(), L"00010200000000000000000A");
    EXPECT_EQ(m_bench.Offline(201), L"2");
    EXPECT_FALSE(m_service.IsDirty());
}

struct DamagedDocument {
    const char* what;
    const wchar_t* text;
    // The text expected on the frame; the test also derives the expected log entry from it.
    const wchar_t* frameError;
};

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in Test a second time.
class DamagedDocumentTest : public PersistenceServiceTest, public ::testing::WithParamInterface<DamagedDocument> {};

// The caller learns of the refusal too, so that a stored data set that does not load fails the
// load instead of leaving the DTM with default values that the next save would store.
TEST_P(DamagedDocumentTest, IsRefusedWithBothDataSetsUnchanged)
{
    const std::wstring online = OnlineHex();
    const std::wstring offline = OfflineHex();
    // The edit changes the byte of 203 from 07 to 09, so the committed buffer differs from
    // GOOD_OFFLINE. A load that took over a good offline element before refusing the document
    // would therefore show, and so would one that cleared the modified state.
    ApplyOffline(203, L"9");
    const std::wstring offlineModified = OfflineHex();
    ASSERT_TRUE(m_service.IsDirty());

    EXPECT_THROW(m_service.ReadFromXML(GetParam().text), CBaseException);

    EXPECT_EQ(OnlineHex(), online);
    EXPECT_EQ(OfflineHex(), offlineModified);
    EXPECT_TRUE(m_service.IsDirty());
    EXPECT_EQ(m_bench.m_frame.m_errors, std::vector<std::wstring>{GetParam().frameError});
    const std::wstring logged = std::wstring(GetParam().frameError) == L"Version mismatch."
                                    ? L"Error during loading Device Model data: data version mismatch or invalid data!"
                                    : L"Error during loading Device Model data.";
    EXPECT_EQ(m_bench.m_logger.Count(logged), 1);
}

// Macros, because neighbouring wide literals are joined at compile time. Both texts hold the
// fixture's starting values as 24 digits for 12 bytes; a change to the bench's layout has to be
// repeated here, or the cases fail for their length instead of the damage they name.
#define GOOD_ONLINE L"<OnlineData>00FFCDAB000000001FBADCFE</OnlineData>"
#define GOOD_OFFLINE L"<OfflineData>002A34120000C03F070C0B0A</OfflineData>"

// Each document has one kind of damage. The short buffer has 22 digits and the long one 26, while
// the one with ZZ has the right 24, so that only its digits are wrong. Version 1 or 3 is a
// mismatch; a version that is missing, negative or not a number counts as a failed load.
INSTANTIATE_TEST_SUITE_P(
    Documents, DamagedDocumentTest,
    ::testing::Values(
        DamagedDocument{"short offline buffer",
                        L"<DeviceModel version='2'>" GOOD_ONLINE L"<OfflineData>002A34120000C03F070C0B</OfflineData>"
                        L"<AdditionalData/></DeviceModel>",
                        L"Loading failed."},
        DamagedDocument{"long online buffer",
                        L"<DeviceModel "
                        L"version='2'><OnlineData>00FFCDAB000000001FBADCFE00</"
                        L"OnlineData>" GOOD_OFFLINE L"<AdditionalData/></DeviceModel>",
                        L"Loading failed."},
        DamagedDocument{"bad hex in the offline buffer",
                        L"<DeviceModel version='2'>" GOOD_ONLINE L"<OfflineData>002A34120000C03F070C0BZZ</OfflineData>"
                        L"<AdditionalData/></DeviceModel>",
                        L"Loading failed."},
        DamagedDocument{"odd number of digits",
                        L"<DeviceModel version='2'>" GOOD_ONLINE L"<OfflineData>002A34120000C03F070C0B0</OfflineData>"
                        L"<AdditionalData/></DeviceModel>",
                        L"Loading failed."},
        DamagedDocument{"empty online buffer",
                        L"<DeviceModel version='2'><OnlineData/>" GOOD_OFFLINE L"<AdditionalData/></DeviceModel>",
                        L"Loading failed."},
        DamagedDocument{"version 3", L"<DeviceModel version='3'>" GOOD_ONLINE GOOD_OFFLINE L"</DeviceModel>",
                        L"Version mismatch."},
        DamagedDocument{"version 1", L"<DeviceModel version='1'>" GOOD_ONLINE GOOD_OFFLINE L"</DeviceModel>",
                        L"Version mismatch."},
        DamagedDocument{"version two", L"<DeviceModel version='two'>" GOOD_ONLINE GOOD_OFFLINE L"</DeviceModel>",
                        L"Loading failed."},
        DamagedDocument{"version -2", L"<DeviceModel version='-2'>" GOOD_ONLINE GOOD_OFFLINE L"</DeviceModel>",
                        L"Loading failed."},
        DamagedDocument{"missing version", L"<DeviceModel>" GOOD_ONLINE GOOD_OFFLINE L"</DeviceModel>",
                        L"Loading failed."},
        DamagedDocument{"missing offline element", L"<DeviceModel version='2'>" GOOD_ONLINE L"</DeviceModel>",
                        L"Loading failed."},
        DamagedDocument{"missing online element", L"<DeviceModel version='2'>" GOOD_OFFLINE L"</DeviceModel>",
                        L"Loading failed."},
        DamagedDocument{"not XML", L"<DeviceModel version='2'>" GOOD_ONLINE, L"Loading failed."},
        DamagedDocument{"empty text", L"", L"Loading failed."},
        DamagedDocument{"external entity",
                        L"<!DOCTYPE DeviceModel [<!ENTITY x SYSTEM 'file:///etc/hostname'>]>"
                        L"<DeviceModel version='2'><OnlineData>&x;</OnlineData>" GOOD_OFFLINE L"</DeviceModel>",
                        L"Loading failed."}),
    [](const ::testing::TestParamInfo<DamagedDocument>& info) {
        std::string name = info.param.what;
        for (char& c : name) {
            // Test names may hold only letters, digits and underscores, so "version -2" becomes
            // "version__2". Names must stay distinct after this replacement. The cast is needed
            // because isalnum is undefined for negative char values.
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST_F(PersistenceServiceTest, AdditionalComponentsAreWrittenAsElementAndAttributeOfTheirKeyAndReadBack)
{
    FakeComponent first(L"first text");
    FakeComponent second(L"ignored");
    FakeComponent other(L"b & c");
    m_service.RegisterAdditionalData(&first, L"Zeta");
    // The key is taken already, so this registration has no effect: the first component stays, and
    // the second is neither saved nor loaded.
    m_service.RegisterAdditionalData(&second, L"Zeta");
    m_service.RegisterAdditionalData(&other, L"Alpha");
    EXPECT_EQ(m_service.GetAdditionalData(L"Zeta"), &first);
    EXPECT_EQ(m_service.GetAdditionalData(L"Missing"), nullptr);

    const std::wstring written = m_service.WriteToXML().wstr();
    // The elements are ordered by key, not by registration: Alpha comes before Zeta although it
    // was added last. The ampersand is escaped in the document and must come back as a plain
    // character on loading.
    EXPECT_NE(written.find(L"<AdditionalData><Alpha Alpha=\"b &amp; c\"/><Zeta Zeta=\"first text\"/></AdditionalData>"),
              std::wstring::npos)
        << written;

    m_service.ReadFromXML(_bstr_t(written.c_str()));
    EXPECT_EQ(first.m_read, std::vector<std::wstring>{L"first text"});
    EXPECT_EQ(other.m_read, std::vector<std::wstring>{L"b & c"});
    EXPECT_TRUE(second.m_read.empty());
}

// A password is saved blank in both data sets: the device holds it. Everything else is saved as
// it is, and the DTM keeps the password while it runs.
TEST_F(PersistenceServiceTest, SecretsAreSavedBlank)
{
    for (CVirtualMemory* dataSet : {&m_bench.m_online, &m_bench.m_offline}) {
        CParameterFactory factory(dataSet, nullptr);
        // The two strings take 4 bytes each and are appended to the layout, so they fill the last
        // 16 digits of the buffer, password first. The checks below cut the text at that point.
        factory.CreateStringParameter(220, L"Password", 81, 4)->SetPassword(true);
        factory.CreateStringParameter(221, L"Name", 81, 4);
        for (const auto& [id, text] : {std::pair<LONG, const wchar_t*>{220, L"pw12"}, {221, L"open"}}) {
            _bstr_t reason;
            ASSERT_TRUE(dataSet->GetPrimitiveParameter(id)->SetFromEngineeringValue(_bstr_t(text), reason));
        }
    }
    // The offline texts went into the working copy opened by the fixture; the online data set has
    // none and needs no commit.
    m_bench.m_offline.CommitWorkingCopy();
    const std::wstring online = OnlineHex();
    const std::wstring offline = OfflineHex();

    const std::wstring written = m_service.WriteToXML().wstr();

    // "pw12" and "open" in ASCII, at the end of each buffer.
    const std::wstring password = L"70773132";
    const std::wstring blank = L"00000000";
    const std::wstring name = L"6F70656E";
    ASSERT_EQ(online.substr(online.size() - 16), password + name);
    EXPECT_EQ(written.find(password), std::wstring::npos) << platform::ToUtf8(written);
    // Only the 8 password digits become zeros. The name behind them stays, which shows that
    // blanking stops at the end of the field.
    const std::wstring savedOnline = online.substr(0, online.size() - 16) + blank + name;
    const std::wstring savedOffline = offline.substr(0, offline.size() - 16) + blank + name;
    EXPECT_NE(written.find(L"<OnlineData>" + savedOnline + L"</OnlineData>"), std::wstring::npos)
        << platform::ToUtf8(written);
    EXPECT_NE(written.find(L"<OfflineData>" + savedOffline + L"</OfflineData>"), std::wstring::npos)
        << platform::ToUtf8(written);
    // Saving must blank a copy and not the live data, since the running DTM still uses the
    // password.
    EXPECT_EQ(OnlineHex(), online);
    EXPECT_EQ(m_bench.Offline(220), L"pw12");

    // Loaded again, the password field is empty.
    m_service.ReadFromXML(_bstr_t(written.c_str()));
    EXPECT_EQ(m_bench.Offline(220), L"");
    EXPECT_EQ(m_bench.Offline(221), L"open");
}

TEST_F(PersistenceServiceTest, SecretsOfAStreamFromElsewhereAreNotTaken)
{
    for (CVirtualMemory* dataSet : {&m_bench.m_online, &m_bench.m_offline}) {
        CParameterFactory factory(dataSet, nullptr);
        factory.CreateStringParameter(220, L"Password", 81, 4)->SetPassword(true);
    }
    const std::wstring written = m_service.WriteToXML().wstr();
    // The same document with the password field filled in, as another program could write it.
    std::wstring forged = written;
    for (const wchar_t* section : {L"</OnlineData>", L"</OfflineData>"}) {
        const std::size_t end = forged.find(section);
        ASSERT_NE(end, std::wstring::npos);
        // The password is the last field here, so its 4 bytes are the 8 digits before the closing
        // tag. Replacing them with as many digits keeps the buffer length valid; the load succeeds
        // and drops just this field.
        forged.replace(end - 8, 8, L"70773132");
    }
    m_service.ReadFromXML(_bstr_t(forged.c_str()));
    EXPECT_EQ(m_bench.Offline(220), L"");
    EXPECT_EQ(m_bench.m_online.GetPrimitiveParameter(220)->GetEngineeringValue().wstr(), L"");
    EXPECT_EQ(OnlineHex().find(L"70773132"), std::wstring::npos);
}

TEST_F(PersistenceServiceTest, AFailedSaveReturnsEmptyTextAndReportsIt)
{
    FakeComponent bad(L"x");
    // Registration accepts the key, but a name with blanks cannot be an XML element, so the fault
    // appears only on saving. The caller gets no exception and has to check for empty text.
    m_service.RegisterAdditionalData(&bad, L"not a name");
    EXPECT_EQ(m_service.WriteToXML().wstr(), L"");
    EXPECT_EQ(m_bench.m_frame.m_errors, std::vector<std::wstring>{L"Saving failed."});
    EXPECT_EQ(m_bench.m_logger.Count(L"Error during saving Device Model data."), 1);
}

} // namespace
