// The DTM's settings file: the values it gives, the defaults of what it leaves out, and the
// logger configuration made from it.
#include "dtmcore/DtmSpecific/devicemodel/ZelkPeltoDeviceModel.h"
#include "dtmcore/tests/CoreTestSupport.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"

#include <gtest/gtest.h>

#include <optional>

using coretest::SettingsProbe;
using coretest::TemporaryFolder;

namespace {

// Reads XML settings into a DTM core and compares what the core then holds, and what it hands the
// logger, with expected values. A SettingsProbe gives access to the core's members, Read copies
// them into a Settings value and ExpectSettings compares two such values field by field. The
// DTMSettings fixture writes the file into a temporary folder and must set m_moduleFolder to that
// folder before the reading. Values stay in a core from one reading to the next, so the tests with
// case tables build a new core and folder for each case. LogConfiguration adds a redirected
// application data folder and captures the logger's configurations.
struct Settings {
    std::wstring logLevel, logFilename, truncate, appBase, maxSize, maxFiles;
    DWORD cyclic;
    DWORD dashboard;
    bool dispatch;
};

// The state before any reading: apart from the base path the logger texts are empty, so level and
// file name are both missing.
const Settings kConstructed{L"", L"", L"", L"Tavrik\\DTMlogging", L"", L"", 10000, 5000, false};
// The state after a Logger element without attributes. It differs from kConstructed in level,
// truncate, maximum size and number of files; the file name stays empty.
const Settings kLoggerDefaults{L"1", L"", L"1", L"Tavrik\\DTMlogging", L"1048576", L"3", 10000, 5000, false};

std::string File(const std::string& elements)
{
    // The nesting is a convention of the file and no condition for the reading, which finds
    // elements by their key at other depths too.
    return "<?xml version=\"1.0\"?><configuration><appSettings>" + elements + "</appSettings></configuration>";
}

// The values are matched to the fields of Settings by position, so both lists must keep the same
// order. Swapping the two DWORD intervals would still compile.
Settings Read(SettingsProbe& core)
{
    return {core.m_logLevel.wstr(),
            core.m_logFilename.wstr(),
            core.m_logTruncate.wstr(),
            core.m_logAppBaseRelativePath.wstr(),
            core.m_logMaxSizeInBytes.wstr(),
            core.m_logNumberOfMaxLogFiles.wstr(),
            core.m_cyclicTimeInterval,
            core.m_cyclicDashboardTimeInterval,
            core.m_dispatchMessageOnWaitForResponse};
}

// EXPECT rather than ASSERT lets one run show every field that differs.
void ExpectSettings(const Settings& actual, const Settings& expected)
{
    EXPECT_EQ(actual.logLevel, expected.logLevel);
    EXPECT_EQ(actual.logFilename, expected.logFilename);
    EXPECT_EQ(actual.truncate, expected.truncate);
    EXPECT_EQ(actual.appBase, expected.appBase);
    EXPECT_EQ(actual.maxSize, expected.maxSize);
    EXPECT_EQ(actual.maxFiles, expected.maxFiles);
    EXPECT_EQ(actual.cyclic, expected.cyclic);
    EXPECT_EQ(actual.dashboard, expected.dashboard);
    EXPECT_EQ(actual.dispatch, expected.dispatch);
}

// GoogleTest builds a new fixture for each test, so each test starts with a core in its
// constructed state and an empty folder.
class DTMSettings : public ::testing::Test {
protected:
    // Reads the settings file (none when content is empty) from a fresh library folder.
    Settings ReadFile(const std::optional<std::string>& content)
    {
        // Without content nothing is written, but a file from an earlier call in the same test
        // stays in the folder. A present but empty string would write an empty file, which is a
        // different case.
        if (content)
            m_folder.Write("XML/DTMSettings.xml", *content);
        // The folder must be set before the reading, because the path of the settings file is
        // formed by appending to this text.
        m_core.m_moduleFolder = m_folder.Text();
        m_core.ReadDTMSettings();
        return Read(m_core);
    }

    TemporaryFolder m_folder;
    SettingsProbe m_core;
};

} // namespace

TEST_F(DTMSettings, ConstructionGivesTheDefaultsWithoutTouchingAnyFile)
{
    ExpectSettings(Read(m_core), kConstructed);
    EXPECT_EQ(m_core.m_maxWorkerQueueItems, 20u);
    EXPECT_EQ(m_core.m_identityCheckState, 0);
    // Construction leaves the folder empty, which is why ReadFile has to assign it.
    EXPECT_EQ(m_core.m_moduleFolder.wstr(), L"");
    EXPECT_NE(m_core.m_pDeviceModel, nullptr);
}

TEST_F(DTMSettings, TheFileOfTheDtmGivesItsValues)
{
    // Each value differs from both sets of defaults, so an attribute that was skipped or stored in
    // the wrong member would show.
    const Settings read = ReadFile(File(
        "<add key='Logger' LogLevel='4' LogFilename='Logs\\Pelto.log' Truncate='0' AppBaseRelativePath='Zelk\\Logs' "
        "maxSizeInBytes='2048' numberOfMaxLogFiles='7'/>"
        "<add key='CyclicParameterReading' TimeInterval='2500'/>"
        "<add key='CyclicDashboardParameterReading' TimeInterval='750'/>"
        "<add key='DispatchMessageOnWaitForResponse' TurnedOn='true'/>"));
    ExpectSettings(read, {L"4", L"Logs\\Pelto.log", L"0", L"Zelk\\Logs", L"2048", L"7", 2500, 750, true});
}

TEST_F(DTMSettings, TheInstalledFileHoldsTheDefaults)
{
    // ZELK_DTM_FILES is the source folder of the DTM's files. The content is copied into the
    // temporary folder, so it takes the same way through the reading as the texts of the other
    // tests.
    std::ifstream installed(std::filesystem::path(ZELK_DTM_FILES) / "XML" / "DTMSettings.xml");
    ASSERT_TRUE(installed);
    // The extra parentheses around the first iterator keep the line from being parsed as the
    // declaration of a function.
    const std::string content((std::istreambuf_iterator<char>(installed)), std::istreambuf_iterator<char>());
    ExpectSettings(ReadFile(content), kLoggerDefaults);
    EXPECT_EQ(m_core.m_pOnlinePVChartData->GetMaxSamples(), CPVChartDataPreparator::kDefaultMaxSamples);
}

TEST_F(DTMSettings, ThePvChartSampleLimitHoldsForBothCharts)
{
    EXPECT_EQ(m_core.m_pOnlinePVChartData->GetMaxSamples(), CPVChartDataPreparator::kDefaultMaxSamples);
    ReadFile(File("<add key='PvChartSamples' MaxCount='250'/>"));
    EXPECT_EQ(m_core.m_pOnlinePVChartData->GetMaxSamples(), 250u);
    EXPECT_EQ(m_core.m_pObservePVChartData->GetMaxSamples(), 250u);
    // The same core reads a second file here, so the 250 of the first reading is the value that
    // has to survive. Falling back to the default would fail the check.
    ReadFile(File("<add key='PvChartSamples' MaxCount='-3'/>"));
    EXPECT_EQ(m_core.m_pOnlinePVChartData->GetMaxSamples(), 250u) << "an unreadable limit keeps the one before";
}

TEST_F(DTMSettings, WithoutAFileTheConstructedValuesStand)
{
    // No file is not the same as a file with a bare Logger element: here the level stays empty,
    // there it becomes 1.
    ExpectSettings(ReadFile(std::nullopt), kConstructed);
}

TEST_F(DTMSettings, EachMissingLoggerAttributeTakesItsOwnDefault)
{
    struct Case {
        const char* attributes;
        Settings expected;
    };
    // An attribute that is present but empty counts as given: AppBaseRelativePath='' yields an
    // empty base path and not the default one. The last row has no attributes and so takes the
    // whole set of defaults.
    const Case cases[] = {
        {"LogFilename='Pelto.log'",
         {L"1", L"Pelto.log", L"1", L"Tavrik\\DTMlogging", L"1048576", L"3", 10000, 5000, false}},
        {"LogLevel='3'", {L"3", L"", L"1", L"Tavrik\\DTMlogging", L"1048576", L"3", 10000, 5000, false}},
        {"Truncate='0' numberOfMaxLogFiles='9'",
         {L"1", L"", L"0", L"Tavrik\\DTMlogging", L"1048576", L"9", 10000, 5000, false}},
        {"AppBaseRelativePath='' maxSizeInBytes='12'", {L"1", L"", L"1", L"", L"12", L"3", 10000, 5000, false}},
        {"", kLoggerDefaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // With a core shared between the cases, a value from an earlier row could stand where a
        // default is expected.
        SettingsProbe core;
        TemporaryFolder folder;
        folder.Write("XML/DTMSettings.xml", File(std::string("<add key='Logger' ") + c.attributes + "/>"));
        core.m_moduleFolder = folder.Text();
        core.ReadDTMSettings();
        ExpectSettings(Read(core), c.expected);
    }
}

// A missing element does not stop the reading, unlike a missing attribute or an unreadable value.
// The cyclic interval has no element here and stays 10000, yet the dashboard interval after it
// becomes 100.
TEST_F(DTMSettings, AnElementThatIsMissingLeavesItsMembersAsConstructed)
{
    // No Logger element: the logger texts stay empty, the other elements are read.
    ExpectSettings(ReadFile(File("<add key='CyclicDashboardParameterReading' TimeInterval='100'/>"
                                 "<add key='DispatchMessageOnWaitForResponse' TurnedOn='1'/>")),
                   {L"", L"", L"", L"Tavrik\\DTMlogging", L"", L"", 10000, 100, true});
}

TEST_F(DTMSettings, ElementsAreFoundAnywhereByTheirKey)
{
    ExpectSettings(ReadFile("<root><deep><er><add key='CyclicParameterReading' TimeInterval='42'/></er></deep></root>"),
                   {L"", L"", L"", L"Tavrik\\DTMlogging", L"", L"", 42, 5000, false});
}

TEST_F(DTMSettings, AnUnreadableValueEndsTheReadingThere)
{
    // The three texts go into the attributes as they are; the last three fields are what the core
    // must hold after the reading.
    struct Case {
        const char* cyclic;
        const char* dashboard;
        const char* turnedOn;
        DWORD expectedCyclic;
        DWORD expectedDashboard;
        bool expectedDispatch;
    };
    // The dashboard interval and the dispatch flag follow the cyclic interval; the dispatch flag
    // follows the dashboard interval.
    const Case cases[] = {
        {"abc", "700", "1", 10000, 5000, false},
        {"", "700", "1", 10000, 5000, false},
        {"-5", "700", "1", 10000, 5000, false},
        {" -5", "700", "1", 10000, 5000, false},
        {"4294967296", "700", "1", 10000, 5000, false},
        {"12.5", "700", "1", 10000, 5000, false},
        {"4294967295", "700", "1", 4294967295u, 700, true},
        {"300", "x", "1", 300, 5000, false},
        {"300", "700", "yes", 300, 700, false},
        {"300", "700", "false", 300, 700, false},
        {"300", "700", "", 300, 700, false},
        {"300", "700", "0", 300, 700, false},
        {"300", "700", "true", 300, 700, true},
    };
    // Rows are traced in reading order. With 300, x and 1 the cyclic interval becomes 300, x stops
    // the reading, and so the dashboard interval stays 5000 and the flag false although its text
    // is 1. 4294967295 is the largest DWORD and is taken; one more is refused, and a blank before
    // the minus sign does not hide it.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cyclic) + " / " + c.dashboard + " / " + c.turnedOn);
        // Members behind the stopping point keep their old values, so the core must be new: the
        // row with 4294967295 sets the dashboard interval to 700, while the next row expects 5000.
        SettingsProbe core;
        TemporaryFolder folder;
        folder.Write("XML/DTMSettings.xml",
                     File(std::string("<add key='CyclicParameterReading' TimeInterval='") + c.cyclic + "'/>" +
                          "<add key='CyclicDashboardParameterReading' TimeInterval='" + c.dashboard + "'/>" +
                          "<add key='DispatchMessageOnWaitForResponse' TurnedOn='" + c.turnedOn + "'/>"));
        core.m_moduleFolder = folder.Text();
        core.ReadDTMSettings();
        EXPECT_EQ(core.m_cyclicTimeInterval, c.expectedCyclic);
        EXPECT_EQ(core.m_cyclicDashboardTimeInterval, c.expectedDashboard);
        EXPECT_EQ(core.m_dispatchMessageOnWaitForResponse, c.expectedDispatch);
    }
}

TEST_F(DTMSettings, AMissingAttributeOfAnElementEndsTheReadingThere)
{
    // The first element is found but has no TimeInterval, which ends the reading. The valid 100 of
    // the second element is therefore not taken and the dashboard interval stays 5000.
    ExpectSettings(ReadFile(File("<add key='CyclicParameterReading'/>"
                                 "<add key='CyclicDashboardParameterReading' TimeInterval='100'/>")),
                   kConstructed);
}

TEST_F(DTMSettings, AMalformedFileIsReportedAndTheDefaultsAreKept)
{
    // The logger has to be in place before the reading, since the records are made during it.
    Testing::ScopedCapturingLogger logger;
    // The root element is not closed. Had the part before the error been used, the cyclic interval
    // would be 1 instead of 10000.
    ExpectSettings(ReadFile("<configuration><add key='CyclicParameterReading' TimeInterval='1'>"), kConstructed);
    // The two findings are gathered over the records separately, so the message and the path may
    // stand in different records.
    bool reported = false;
    bool named = false;
    for (const Testing::LogRecord& record : logger.Records()) {
        reported |= record.level == LOG_LEVEL_ERROR && record.message.find(L"Invalid XML") != std::wstring::npos;
        // Method and path must be in the same record. The path is the module folder with the
        // relative path appended unchanged, including its leading dot.
        named |= record.location.find(L"CDTMCoreImpl::ReadDTMSettings") != std::wstring::npos &&
                 record.details == m_folder.Text() + L".\\XML\\DTMSettings.xml";
    }
    EXPECT_TRUE(named);
    EXPECT_TRUE(reported);
}

namespace {

class LogConfiguration : public DTMSettings {
protected:
    // The base fixture, and with it the core, is constructed before the override is set. That is
    // enough here, because the log path is worked out when the configuration is called for.
    LogConfiguration() : m_appData(platform::kAppDataOverride, m_appDataFolder.Path().string()) {}

    // The configurations the logger received for the settings file.
    std::vector<std::wstring> Configure(const std::string& logger)
    {
        // The settings are read before the capture starts, so the configurations returned come
        // from the callback alone.
        ReadFile(File(logger));
        Testing::ScopedCapturingLogger capture;
        m_core.Callback_LogConfiguration();
        return capture.Configurations();
    }
    std::wstring LogFolder(const std::wstring& relative) const
    {
        return platform::FromSystemPath(m_appDataFolder.Path().string()) + L"\\" + relative;
    }

    // Must be declared before m_appData, whose initializer takes its path; members are initialized
    // in the order of declaration.
    TemporaryFolder m_appDataFolder;
    coretest::ScopedEnvironment m_appData;
};

} // namespace

TEST_F(LogConfiguration, AFileNameAloneLogsBelowTheApplicationDataFolderWithTheDefaults)
{
    const std::vector<std::wstring> configurations = Configure("<add key='Logger' LogFilename='Pelto.log'/>");
    ASSERT_EQ(configurations.size(), 1u);
    // The path is put together from the application data folder, the default base path and the
    // file name. The attributes missing from the element appear with their defaults.
    EXPECT_EQ(configurations[0], L"<Configuration outFile=\"" + LogFolder(L"Tavrik\\DTMlogging\\Pelto.log") +
                                     L"\" truncate=\"1\" logLevel=\"1\" maxSizeInBytes=\"1048576\" "
                                     L"numberOfMaxLogFiles=\"3\"/>");
    // The test itself does not make this folder, so the configuration has to create it.
    EXPECT_TRUE(std::filesystem::is_directory(m_appDataFolder.Path() / "Tavrik" / "DTMlogging"));
}

TEST_F(LogConfiguration, OnlyThePartOfTheFileNameAfterItsFirstFolderIsUsed)
{
    struct Case {
        const char* fileName;
        const wchar_t* outFile;
    };
    // The text up to the first backslash is dropped and the rest goes below the base path:
    // Logs\Day\Pelto.log becomes Day\Pelto.log below Zelk. A name without a folder is used whole,
    // as the test before shows.
    const Case cases[] = {
        {"Logs\\Pelto.log", L"Zelk\\Pelto.log"},
        {"Logs\\Day\\Pelto.log", L"Zelk\\Day\\Pelto.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        const std::vector<std::wstring> configurations =
            Configure(std::string("<add key='Logger' LogLevel='2' AppBaseRelativePath='Zelk' LogFilename='") +
                      c.fileName + "'/>");
        ASSERT_EQ(configurations.size(), 1u);
        EXPECT_NE(configurations[0].find(L"outFile=\"" + LogFolder(c.outFile) + L"\""), std::wstring::npos)
            << platform::ToSystemPath(configurations[0]);
        EXPECT_NE(configurations[0].find(L"logLevel=\"2\""), std::wstring::npos);
    }
}

TEST_F(LogConfiguration, NoConfigurationWithLevelZeroOrWithoutFileName)
{
    EXPECT_TRUE(Configure("<add key='Logger' LogLevel='0' LogFilename='Pelto.log'/>").empty());
    // The same core held a file name from the reading before. No configuration may come now, so
    // the missing attribute has to clear that name.
    EXPECT_TRUE(Configure("<add key='Logger' LogLevel='4'/>").empty());
    EXPECT_TRUE(Configure("").empty());
}

TEST_F(LogConfiguration, SettingTextsAreEscapedInTheConfiguration)
{
    // The XML reader turns the entities into plain characters, and the configuration is XML again,
    // so the quote and the less-than sign must be escaped anew. The apostrophe may stay plain
    // because the attribute values stand in double quotes.
    const std::vector<std::wstring> configurations =
        Configure("<add key='Logger' LogFilename='a&quot;b&lt;.log' Truncate='&apos;'/>");
    ASSERT_EQ(configurations.size(), 1u);
    EXPECT_NE(configurations[0].find(L"a&quot;b&lt;.log\""), std::wstring::npos)
        << platform::ToSystemPath(configurations[0]);
    EXPECT_NE(configurations[0].find(L"truncate=\"'\""), std::wstring::npos);
}

TEST_F(DTMSettings, TheMethodCodesAreReadAndAResetCodeThatIsNoNumberLeavesTheResetsUnconfigured)
{
    // The codes live in the device model and not in the core's own members; the reference stays in
    // use over all the readings below.
    CDeviceMethodSettings& settings = m_core.GetDeviceModel()->GetMethodSettings();
    ReadFile(std::nullopt);
    EXPECT_EQ(settings.AccessLevelFor(L"3617"), 1);
    EXPECT_EQ(settings.AccessLevelFor(L"5026"), 2);
    EXPECT_FALSE(settings.DeliveryDefaultResetCode());
    EXPECT_FALSE(settings.FactoryDefaultResetCode());

    ReadFile(File("<add key=\"FactoryAccess\" Level1Code=\"1111\" Level2Code=\"2222\"/>"
                  "<add key=\"ConfigurationReset\" DeliveryDefault=\"0x0100\" FactoryDefault=\"512\"/>"));
    // A configured code replaces the built-in one: the former level 1 code now gives 0, which
    // stands for no access level.
    EXPECT_EQ(settings.AccessLevelFor(L"3617"), 0);
    EXPECT_EQ(settings.AccessLevelFor(L"2222"), 2);
    // Reset codes are read in both notations, 0x0100 as hexadecimal 256 and 512 as decimal.
    EXPECT_EQ(settings.DeliveryDefaultResetCode(), std::optional<WORD>(0x0100));
    EXPECT_EQ(settings.FactoryDefaultResetCode(), std::optional<WORD>(512));

    // Clears the codes of the reading before, so that the checks below see what this file alone
    // brings about.
    settings.SetResetCodes(std::nullopt, std::nullopt);
    // The digits before the x do not count as a number. The valid factory code is dropped with the
    // bad one, so the two are set together or not at all.
    ReadFile(File("<add key=\"ConfigurationReset\" DeliveryDefault=\"12x\" FactoryDefault=\"512\"/>"));
    EXPECT_FALSE(settings.DeliveryDefaultResetCode());
    EXPECT_FALSE(settings.FactoryDefaultResetCode());
}
