/*
 * Checks the logger that writes records into a ring of size-limited files, or to the debugger
 * output when no file is named. Most tests configure a CRingLogger with an XML element, log
 * through it and compare the files or the captured debugger texts. The fixture fixes the clock and
 * redirects the debugger output, so whole records can be compared. Configuring writes a header of
 * five records before anything else, which the counts and file sizes in the tests include. Later
 * tests let two loggers, threads or processes share files, and log while the process is ending.
 */
#include "dtmframework/foundation/RingLogger.h"

#include "dtmframework/foundation/FrameworkUtilities.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/WinOSInfo.h"
#include "dtmframework/foundation/tests/VersionRecordFiles.h"
#include "platform/com/Text.h"
#include "platform/win32/Debug.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/LocalTime.h"
#include "platform/win32/Threads.h"
#include "platform/xml/XmlDom.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using testfiles::ScratchFolder;

// Every record gets this one time, 2011-03-04 05:06:07.089 at one hour east of UTC, so the
// expected texts can be written out in full.
platform::LocalTime FixedTime()
{
    platform::LocalTime t{};
    t.time.wYear = 2011;
    t.time.wMonth = 3;
    t.time.wDay = 4;
    t.time.wHour = 5;
    t.time.wMinute = 6;
    t.time.wSecond = 7;
    t.time.wMilliseconds = 89;
    t.utcOffsetMinutes = 60;
    return t;
}

// Splits at carriage return plus line feed only, so a lone line feed stays visible inside a line.
// A closing line end adds no empty line: "a\r\nb\r\n" gives a and b, and "a\r\nb" gives the same.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string ThreadText()
{
    return std::to_string(GetCurrentThreadId());
}

// Clock and debugger sink are process-wide. SetUp keeps the previous ones and TearDown puts them
// back; the sink refers to this fixture and must not outlive it.
class RingLoggerTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_previousTime = platform::SetLocalTimeSourceForTesting(FixedTime);
        m_previousSink = platform::SetDebugOutputSink([this](const std::wstring& text) {
            std::lock_guard<std::mutex> lock(m_debugMutex);
            m_debug.push_back(text);
        });
    }
    void TearDown() override
    {
        platform::SetDebugOutputSink(m_previousSink);
        platform::SetLocalTimeSourceForTesting(m_previousTime);
    }

    // A Configuration element with the given attributes; outFile names a file of
    // the folder.
    std::wstring Config(const std::wstring& attributes, const char* outFile = nullptr)
    {
        std::wstring text = L"<Configuration";
        if (outFile)
            text += L" outFile=\"" + m_folder.PathText(outFile) + L"\"";
        return text + L" " + attributes + L"/>";
    }

    std::string File(const char* name) { return m_folder.Read(name); }
    std::vector<std::wstring> Debug()
    {
        // Takes the lock that the sink takes and returns a copy, so a test can look at the texts
        // while records may still arrive.
        std::lock_guard<std::mutex> lock(m_debugMutex);
        return m_debug;
    }

    ScratchFolder m_folder{"zelk-ring-logger"};
    platform::LocalTimeSource m_previousTime;
    platform::DebugOutputSink m_previousSink;
    std::mutex m_debugMutex;
    std::vector<std::wstring> m_debug;
};

// Matches one whole CSV record with the default separator. Inside a field a quote is accepted only
// when doubled, so a text that broke out of its field would fail the match.
const std::regex kCsvRecord(
    R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3};\[TID=\d+\];[1-5];"([^"]|"")*";"([^"]|"")*";"([^"]|"")*";"([^"]|"")*";)");

TEST_F(RingLoggerTest, NothingIsWrittenBeforeConfiguration)
{
    CRingLogger logger;
    EXPECT_FALSE(logger.Log(LOG_LEVEL_ERROR, L"", L"", L"message", L""));
    EXPECT_FALSE(logger.Log(LOG_CATEGORY_DIRECT, LOG_LEVEL_ERROR, L"", L"", L"message", L""));
    EXPECT_FALSE(logger.LogDirect(L"direct"));
    EXPECT_TRUE(Debug().empty());
}

TEST_F(RingLoggerTest, WithoutOutFileRecordsGoToTheDebuggerOutput)
{
    CRingLogger logger;
    ASSERT_TRUE(logger.Configure(L"<Configuration/>"));
    const std::size_t header = Debug().size();
    EXPECT_GE(header,
              3u); // the operating system twice and the configuration at least
    // The last header record is the configuration text itself, logged as Direct at level 3. In the
    // debugger output a record ends in a line feed alone, in the file in carriage return and line
    // feed.
    EXPECT_EQ(L"2011-03-04 05:06:07,089;[TID=" + platform::FromUtf8(ThreadText()) +
                  L"];3;\"Direct\";\"\";\"<Configuration/>\";\"\";\n",
              Debug().back());
    EXPECT_TRUE(logger.Log(LOG_LEVEL_WARNING, L"src", L"loc", L"warning", L"details"));
    ASSERT_EQ(header + 1, Debug().size());
    EXPECT_NE(std::wstring::npos, Debug().back().find(L"\"src.Default\";\"loc\";\"warning\";\"details\";"));
}

TEST_F(RingLoggerTest, CsvRecordHasTheFieldsInOrder)
{
    CRingLogger logger;
    ASSERT_TRUE(logger.Configure(Config(L"truncate=\"1\"", "dtm.log")));
    ASSERT_TRUE(logger.Log(LOG_LEVEL_WARNING, L">>DeviceModel<<", L"", L"M", L"D"));
    const std::vector<std::string> lines = Lines(File("dtm.log"));
    ASSERT_FALSE(lines.empty());
    // The header comes first in the file, so the record under test is the last line. The logger
    // field joins source and category with a dot; with an empty source only the category is left.
    EXPECT_EQ("2011-03-04 05:06:07,089;[TID=" + ThreadText() + "];2;\">>DeviceModel<<.Default\";\"\";\"M\";\"D\";",
              lines.back());
    // Every line ends in carriage return and line feed.
    const std::string text = File("dtm.log");
    EXPECT_EQ("\r\n", text.substr(text.size() - 2));
    EXPECT_EQ(std::string::npos, text.find("\n\n"));
}

TEST_F(RingLoggerTest, SeparatorIsTheFormatDetailsOfCsv)
{
    CRingLogger logger;
    ASSERT_TRUE(logger.Configure(Config(L"logFormatDetails=\",\"", "dtm.log")));
    ASSERT_TRUE(logger.Log(LOG_LEVEL_ERROR, L"", L"here", L"M", L"D"));
    EXPECT_EQ("2011-03-04 05:06:07,089,[TID=" + ThreadText() + "],1,\"Default\",\"here\",\"M\",\"D\",",
              Lines(File("dtm.log")).back());
}

TEST_F(RingLoggerTest, CsvFieldsCannotBreakOrForgeRecords)
{
    CRingLogger logger;
    ASSERT_TRUE(logger.Configure(Config(L"", "dtm.log")));
    const std::size_t before = Lines(File("dtm.log")).size();
    // The message carries a line end and a complete record of its own. It must stay one line with
    // one more record than before: line ends become the visible texts \r and \n, quotes are
    // doubled and the bell becomes \x07, while the tab passes unchanged.
    ASSERT_TRUE(logger.Log(LOG_LEVEL_ERROR, L"a\"b", L"x;y",
                           L"line one\r\n2011-03-04 "
                           L"05:06:07,089;[TID=1];1;\"Default\";\"\";\"forged\";\"\";",
                           L"tab\tbell\a"));
    const std::vector<std::string> lines = Lines(File("dtm.log"));
    ASSERT_EQ(before + 1, lines.size());
    EXPECT_EQ("2011-03-04 05:06:07,089;[TID=" + ThreadText() +
                  "];1;\"a\"\"b.Default\";\"x;y\";\"line one\\r\\n2011-03-04 "
                  "05:06:07,089;[TID=1];1;\"\"Default\"\";\"\"\"\";"
                  "\"\"forged\"\";\"\"\"\";\";\"tab\tbell\\x07\";",
              lines.back());
    EXPECT_TRUE(std::regex_match(lines.back(), kCsvRecord));
}

TEST_F(RingLoggerTest, CsvEscapesTheBackslashSoEscapesReadBackUnambiguously)
{
    CRingLogger logger;
    ASSERT_TRUE(logger.Configure(Config(L"", "dtm.log")));
    // A typed backslash followed by n is doubled to \\n, while a real line feed becomes \n.
    // Without doubling the backslash the two would look the same in the file.
    ASSERT_TRUE(logger.Log(LOG_LEVEL_ERROR, L"", L"C:\\dir", L"typed \\n", L"broken\nline"));
    EXPECT_NE(std::string::npos, Lines(File("dtm.log")).back().find(R"(;"C:\\dir";"typed \\n";"broken\nline";)"))
        << Lines(File("dtm.log")).back();
}

TEST_F(RingLoggerTest, HeaderNamesSystemFrameAndConfigurationOnce)
{
    CRingLogger logger;
    const std::wstring config = Config(L"truncate=\"1\" maxSizeInBytes=\"300\" numberOfMaxLogFiles=\"2\"", "dtm.log");
    ASSERT_TRUE(logger.Configure(config));
    const std::vector<std::string> lines = Lines(File("dtm.log"));
    // Two records for the system, two for the frame application and one for the configuration.
    ASSERT_EQ(5u, lines.size());
    const std::string prefix = "2011-03-04 05:06:07,089;[TID=" + ThreadText() + "];3;\"Direct\";\"\";\"";
    const char* const labels[] = {"OS Name:                  ", "OS Version:               ",
                                  "FrameApplication:         ", "FrameApplication Version: "};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0u, lines[i].find(prefix + labels[i])) << lines[i];
    // The system is named as Linux names itself.
    CWinOSInfo system;
    struct utsname names {};
    ASSERT_EQ(0, uname(&names));
    // The name passes through the same escaping as the record, so a quote or backslash in it does
    // not make the comparison fail.
    EXPECT_EQ(prefix + labels[0] + platform::ToUtf8(CRingLogger::EscapeCsvField(system.GetOSName().wstr())) +
                  "\";\"\";",
              lines[0]);
    EXPECT_EQ(prefix + labels[1] + names.release + "\";\"\";", lines[1]);
    EXPECT_NE(std::string::npos, lines[2].find("FrameApplication:         Framework tests\""));
    EXPECT_NE(std::string::npos, lines[3].find("FrameApplication Version: 2. 3. 4. 5\""));
    EXPECT_NE(std::string::npos, lines[4].find("<Configuration outFile="));

    // The file is beyond its size: the next record opens the second file, which
    // has no header.
    ASSERT_TRUE(logger.Log(LOG_LEVEL_ERROR, L"", L"", L"next", L""));
    const std::vector<std::string> second = Lines(File("dtm_1.log"));
    // A single line shows that moving on to another ring file does not repeat the header.
    ASSERT_EQ(1u, second.size());
    EXPECT_NE(std::string::npos, second[0].find("\"next\""));
}

TEST_F(RingLoggerTest, ConfigureWithAnUnusableFileStaysDisabledAndCanBeRepeated)
{
    CRingLogger logger;
    std::wstring missing = L"<Configuration outFile=\"" + m_folder.PathText("no-such-folder\\dtm.log") + L"\"/>";
    EXPECT_FALSE(logger.Configure(missing));
    EXPECT_FALSE(logger.Log(LOG_LEVEL_ERROR, L"", L"", L"dropped", L""));
    // Text that is no XML is refused like an unusable path, and neither attempt leaves the logger
    // half configured: nothing reached the debugger output.
    EXPECT_FALSE(logger.Configure(L"not xml at all <"));
    EXPECT_TRUE(Debug().empty());

    // The first configuration that succeeds is the one that counts. The second call returns true
    // but leaves level 1 and dtm.log in force, so the warning is filtered and other.log is not
    // created.
    ASSERT_TRUE(logger.Configure(Config(L"logLevel=\"1\"", "dtm.log")));
    // A later configuration changes nothing.
    EXPECT_TRUE(logger.Configure(Config(L"logLevel=\"5\"", "other.log")));
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("other.log")));
    EXPECT_FALSE(logger.Log(LOG_LEVEL_WARNING, L"", L"", L"filtered", L""));
    EXPECT_TRUE(logger.Log(LOG_LEVEL_ERROR, L"", L"", L"written", L""));
    EXPECT_NE(std::string::npos, File("dtm.log").find("\"written\""));
}

// One attribute text, a record's category and level, and whether that record should pass.
struct LevelCase {
    const wchar_t* attributes;
    LogCategory category;
    LogLevel level;
    bool written;
};

TEST_F(RingLoggerTest, ThresholdsFilterByCategory)
{
    // A record passes when its level number is not above the threshold, which is 2 by default. 6,
    // 0 and x leave warnings on as the default does, while INFO lets errors through but not
    // warnings, and an empty value also stops warnings. Direct records pass even at logLevel 1.
    // The unknown category 7 follows logLevel, whereas communication follows its own attribute.
    const LevelCase cases[] = {
        {L"", LOG_CATEGORY_DEFAULT, LOG_LEVEL_WARNING, true},
        {L"", LOG_CATEGORY_DEFAULT, LOG_LEVEL_INFO, false},
        {L"", LOG_CATEGORY_COMMUNICATION, LOG_LEVEL_WARNING, true},
        {L"", LOG_CATEGORY_COMMUNICATION, LOG_LEVEL_INFO, false},
        {L"", LOG_CATEGORY_DIRECT, LOG_LEVEL_LIBRARY_TRACE, true},
        {L"", static_cast<LogCategory>(7), LOG_LEVEL_INFO, false},
        {L"logLevel=\"5\"", LOG_CATEGORY_DEFAULT, LOG_LEVEL_LIBRARY_TRACE, true},
        {L"logLevel=\"5\"", LOG_CATEGORY_COMMUNICATION, LOG_LEVEL_INFO, false},
        {L"logLevel=\"5\"", static_cast<LogCategory>(7), LOG_LEVEL_LIBRARY_TRACE, true},
        {L"logLevel=\"LOG_LEVEL_LIBRARY_TRACE\"", LOG_CATEGORY_DEFAULT, LOG_LEVEL_LIBRARY_TRACE, true},
        {L"logLevel=\"LOG_LEVEL_TRACE\"", LOG_CATEGORY_DEFAULT, LOG_LEVEL_LIBRARY_TRACE, false},
        {L"logLevel=\"LOG_LEVEL_TRACE\"", LOG_CATEGORY_DEFAULT, LOG_LEVEL_TRACE, true},
        {L"logLevel=\"6\"", LOG_CATEGORY_DEFAULT, LOG_LEVEL_WARNING, true},
        {L"logLevel=\"0\"", LOG_CATEGORY_DEFAULT, LOG_LEVEL_WARNING, true},
        {L"logLevel=\"x\"", LOG_CATEGORY_DEFAULT, LOG_LEVEL_WARNING, true},
        {L"logLevel=\"INFO\"", LOG_CATEGORY_DEFAULT, LOG_LEVEL_WARNING, false},
        {L"logLevel=\"INFO\"", LOG_CATEGORY_DEFAULT, LOG_LEVEL_ERROR, true},
        {L"logLevel=\"\"", LOG_CATEGORY_DEFAULT, LOG_LEVEL_WARNING, false},
        {L"logLevelCommunication=\"4\"", LOG_CATEGORY_COMMUNICATION, LOG_LEVEL_TRACE, true},
        {L"logLevelCommunication=\"4\"", LOG_CATEGORY_DEFAULT, LOG_LEVEL_TRACE, false},
        {L"logLevel=\"1\"", LOG_CATEGORY_DIRECT, LOG_LEVEL_LIBRARY_TRACE, true},
    };
    for (const LevelCase& c : cases) {
        CRingLogger logger;
        ASSERT_TRUE(logger.Configure(L"<Configuration " + std::wstring(c.attributes) + L"/>"));
        const std::size_t before = Debug().size();
        EXPECT_EQ(c.written, logger.Log(c.category, c.level, L"", L"", L"m", L"")) << c.attributes << " " << c.level;
        // The returned value and the output must agree: a filtered record adds nothing, a written
        // one adds exactly one text.
        EXPECT_EQ(before + (c.written ? 1 : 0), Debug().size());
    }
}

TEST_F(RingLoggerTest, OutFileIsSplitIntoFolderBaseNameAndExtension)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* folder;
        const wchar_t* base;
        const wchar_t* extension;
    };
    // Both kinds of slash separate folders. The extension starts at the last dot of the file name,
    // so dtm.log.txt gives the base dtm.log, and a dot in a folder name such as Logs.d does not
    // count. A file directly below the root keeps the single backslash as its folder.
    const Case cases[] = {
        {L"C:\\Logs\\dtm.log", L"C:\\Logs", L"dtm", L"log"},
        {L"dtm", L"", L"dtm", L""},
        {L"dtm.log.txt", L"", L"dtm.log", L"txt"},
        {L"C:\\Logs.d\\dtm", L"C:\\Logs.d", L"dtm", L""},
        {L"\\home\\user\\.config\\zelk\\dtm", L"\\home\\user\\.config\\zelk", L"dtm", L""},
        {L"/var/log/zelk/dtm.csv", L"/var/log/zelk", L"dtm", L"csv"},
        {L"\\dtm.log", L"\\", L"dtm", L"log"},
    };
    for (const Case& c : cases) {
        // The old values show that all three results are overwritten, even where the new value is
        // empty.
        _bstr_t folder(L"old"), base(L"old"), extension(L"old");
        CRingLogger::SplitPath(_bstr_t(c.path), folder, base, extension);
        EXPECT_EQ(std::wstring(c.folder), folder.wstr()) << c.path;
        EXPECT_EQ(std::wstring(c.base), base.wstr()) << c.path;
        EXPECT_EQ(std::wstring(c.extension), extension.wstr()) << c.path;
    }
    // An empty path is different: the folder passed in keeps its value.
    _bstr_t folder(L"keep"), base(L"keep"), extension(L"keep");
    CRingLogger::SplitPath(_bstr_t(L""), folder, base, extension);
    EXPECT_EQ(L"keep", folder.wstr());
}

// The element the start-up builds from the settings defaults: a file in Tavrik\DTMlogging below
// the application data, truncated, level 1, a ring of three files of 1048576 bytes.
TEST_F(RingLoggerTest, SettingsDefaultsWriteIntoTheApplicationDataFolder)
{
    const char* previous = std::getenv(platform::kAppDataOverride);
    // Copied before the variable is changed, because setenv may invalidate the pointer that getenv
    // returned.
    const std::string previousValue = previous ? previous : "";
    setenv(platform::kAppDataOverride, m_folder.File("appdata").c_str(), 1);
    wchar_t appData[260] = {};
    const HRESULT hr = SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, appData);
    if (previous)
        setenv(platform::kAppDataOverride, previousValue.c_str(), 1);
    else
        unsetenv(platform::kAppDataOverride);
    // Checked only after the variable is restored; a fatal failure before that would leave the
    // override set for later tests.
    ASSERT_EQ(S_OK, hr);
    const _bstr_t folder = CombinePath(_bstr_t(appData), _bstr_t(L"Tavrik\\DTMlogging"));
    // The folder is made here because configuring fails when the folder of the file is missing.
    std::filesystem::create_directories(platform::ToSystemPath(folder.c_str()));
    const _bstr_t file = CombinePath(folder, _bstr_t(L"DTM.log"));

    CRingLogger logger;
    ASSERT_TRUE(logger.Configure(L"<Configuration outFile='" + file.wstr() +
                                 L"' truncate='1' logLevel='1' maxSizeInBytes='1048576' numberOfMaxLogFiles='3'/>"));
    EXPECT_EQ(folder.wstr() + L"\\DTM_2.log", logger.MakeFileName(2).wstr());
    EXPECT_FALSE(logger.Log(LOG_LEVEL_WARNING, L"", L"", L"warning", L""));
    EXPECT_TRUE(logger.Log(LOG_LEVEL_ERROR, L"", L"", L"error", L""));
    const std::vector<std::string> lines = Lines(m_folder.Read("appdata/Tavrik/DTMlogging/DTM.log"));
    // Five header records and the error. The warning is filtered at level 1.
    ASSERT_EQ(6u, lines.size());
    EXPECT_NE(std::string::npos, lines[4].find("maxSizeInBytes='1048576' numberOfMaxLogFiles='3'"));
    EXPECT_NE(std::string::npos, lines[5].find("\"error\""));
}

TEST_F(RingLoggerTest, RingFilesAreNamedByIndex)
{
    CRingLogger logger;
    // The folder does not exist here: the configuration fails, but the names are
    // set.
    EXPECT_FALSE(logger.Configure(L"<Configuration outFile=\"C:\\Logs\\dtm.log\" truncate=\"1\"/>"));
    // Index 0 is the plain file name; higher indexes put an underscore and the number before the
    // extension.
    EXPECT_EQ(L"C:\\Logs\\dtm.log", logger.MakeFileName(0).wstr());
    EXPECT_EQ(L"C:\\Logs\\dtm_1.log", logger.MakeFileName(1).wstr());
    EXPECT_EQ(L"C:\\Logs\\dtm_2.log", logger.MakeFileName(2).wstr());
}

// Two threads write into a ring of three files of 1000 bytes.
TEST_F(RingLoggerTest, TwoThreadsWriteWholeRecordsIntoTheRing)
{
    CRingLogger logger;
    ASSERT_TRUE(
        logger.Configure(Config(L"truncate=\"1\" maxSizeInBytes=\"1000\" numberOfMaxLogFiles=\"3\"", "dtm.log")));
    // Records of about 400 bytes: three fill a file, so six reach the third file
    // without wrapping.
    constexpr int kPerThread = 3;
    auto writer = [&logger](const wchar_t* name) {
        for (int i = 0; i < kPerThread; ++i) {
            // The quotes here and the line feed in the details make each record need escaping, so
            // mixed output from two threads would show up as lines that do not match the record
            // pattern.
            const std::wstring message = std::wstring(name) + L" record " + std::to_wstring(i) + L" \"quoted\"";
            EXPECT_TRUE(
                logger.Log(LOG_LEVEL_ERROR, L"writer", L"loop", message, L"line\nbreak " + std::wstring(300, L'.')));
        }
    };
    std::thread a(writer, L"A");
    std::thread b(writer, L"B");
    a.join();
    b.join();

    std::set<std::string> messages;
    int headers = 0;
    int files = 0;
    for (const char* name : {"dtm.log", "dtm_1.log", "dtm_2.log"}) {
        ASSERT_TRUE(std::filesystem::exists(m_folder.File(name))) << name;
        ++files;
        const std::string text = File(name);
        ASSERT_FALSE(text.empty()) << name;
        EXPECT_EQ("\r\n", text.substr(text.size() - 2)) << name;
        for (const std::string& line : Lines(text)) {
            EXPECT_TRUE(std::regex_match(line, kCsvRecord)) << name << ": " << line;
            EXPECT_EQ(std::string::npos, line.find('\n'));
            if (line.find("OS Name:") != std::string::npos) {
                ++headers;
                // The header belongs to the first file alone.
                EXPECT_STREQ("dtm.log", name);
            }
            // The character before " record " is the thread's name, so ten characters from there
            // give texts such as "A record 0". Two threads with three records each must leave six
            // different ones.
            const std::size_t at = line.find(" record ");
            if (at != std::string::npos)
                messages.insert(line.substr(at - 1, 10));
        }
    }
    EXPECT_EQ(3, files);
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("dtm_3.log")));
    EXPECT_EQ(1, headers);
    EXPECT_EQ(static_cast<std::size_t>(2 * kPerThread), messages.size());
}

// The messages "<tag> <n>" of every record in the files of a ring of dtm.log, and the number of
// headers; every line must be a whole record.
struct RingContents {
    std::set<std::string> messages;
    int headers = 0;
};

RingContents ReadRing(const ScratchFolder& folder, int files)
{
    // Takes the word and number from the message field and skips the dots that pad it, so "first
    // 1......" counts as "first 1". Header records do not match, since a colon follows their
    // labels.
    static const std::regex message(R"(;"([A-Za-z]+ \d+)[ .]*";"";$)");
    RingContents contents;
    for (int i = 0; i < files; ++i) {
        const std::string name = i == 0 ? "dtm.log" : "dtm_" + std::to_string(i) + ".log";
        // Files the ring has not reached do not exist and are no error.
        if (!std::filesystem::exists(folder.File(name)))
            continue;
        for (const std::string& line : Lines(folder.Read(name))) {
            EXPECT_TRUE(std::regex_match(line, kCsvRecord)) << name << ": " << line;
            std::smatch match;
            // Messages go into a set, so comparing sets finds lost records but not repeated ones.
            if (std::regex_search(line, match, message))
                contents.messages.insert(match[1]);
            if (line.find("\"OS Name:") != std::string::npos)
                ++contents.headers;
        }
    }
    return contents;
}

// Two loggers of one process write one ring, as two copies of the library loaded into one frame
// do: each follows the moves of the other, so no record is emptied away.
TEST_F(RingLoggerTest, TwoLoggersOfOneRingLoseNoRecord)
{
    // At 400 bytes a file is full after a few records, which forces many moves. Thirty files are
    // enough for the 24 records without coming round to the first file, where emptying would
    // remove records by design.
    const std::wstring ring = L"maxSizeInBytes=\"400\" numberOfMaxLogFiles=\"30\"";
    CRingLogger first;
    CRingLogger second;
    ASSERT_TRUE(first.Configure(Config(L"truncate=\"1\" " + ring, "dtm.log")));
    // Configured without truncate, because this logger must not empty the file the first one has
    // already begun.
    ASSERT_TRUE(second.Configure(Config(ring, "dtm.log")));
    std::set<std::string> written;
    for (int i = 0; i < 24; ++i) {
        // Every third record goes through the second logger, so each logger keeps meeting a ring
        // that the other has moved since its last write.
        CRingLogger& logger = (i % 3 == 0) ? second : first;
        const std::string message = ((i % 3 == 0) ? "second " : "first ") + std::to_string(i);
        ASSERT_TRUE(logger.Log(LOG_LEVEL_ERROR, L"", L"", platform::FromUtf8(message) + std::wstring(150, L'.'), L""));
        written.insert(message);
    }
    const RingContents contents = ReadRing(m_folder, 30);
    EXPECT_EQ(written, contents.messages);
    // Each successful configuration writes a header, also when it joins a ring in use.
    EXPECT_EQ(2, contents.headers);
    EXPECT_TRUE(std::filesystem::exists(m_folder.File("dtm_5.log"))) << "the ring has moved";
}

// The same with two processes writing at once.
TEST_F(RingLoggerTest, TwoProcessesOfOneRingLoseNoRecord)
{
    // Sixty files of 3000 bytes hold the 300 records of both processes without wrapping, so each
    // record written must still be found.
    const std::wstring ring = L"maxSizeInBytes=\"3000\" numberOfMaxLogFiles=\"60\"";
    constexpr int kRecords = 150;
    CRingLogger parent;
    // The truncating configuration runs before the fork, so it cannot empty anything the child has
    // written.
    ASSERT_TRUE(parent.Configure(Config(L"truncate=\"1\" " + ring, "dtm.log")));
    int ready[2];
    ASSERT_EQ(0, ::pipe(ready));
    const std::wstring childConfig = Config(ring, "dtm.log");
    const pid_t child = ::fork();
    ASSERT_NE(-1, child);
    // The child uses a logger of its own and leaves by _exit on every path, so the fixture's
    // TearDown and the destructors of this test do not run a second time in it. The codes 3, 4 and
    // 5 tell which step failed.
    if (child == 0) {
        ::close(ready[0]);
        CRingLogger logger;
        if (!logger.Configure(childConfig))
            ::_exit(3);
        const char go = 'g';
        if (::write(ready[1], &go, 1) != 1)
            ::_exit(4);
        for (int i = 0; i < kRecords; ++i)
            if (!logger.Log(LOG_LEVEL_ERROR, L"", L"", L"child " + std::to_wstring(i) + std::wstring(100, L'.'), L""))
                ::_exit(5);
        ::_exit(0);
    }
    ::close(ready[1]);
    char go = 0;
    // Waits until the child has configured its logger, so both write at the same time. The
    // parent's copy of the write end is closed before: if the child ends early, the read returns 0
    // instead of waiting for good.
    EXPECT_EQ(1, ::read(ready[0], &go, 1));
    ::close(ready[0]);
    std::set<std::string> written;
    for (int i = 0; i < kRecords; ++i) {
        EXPECT_TRUE(
            parent.Log(LOG_LEVEL_ERROR, L"", L"", L"parent " + std::to_wstring(i) + std::wstring(100, L'.'), L""));
        written.insert("parent " + std::to_string(i));
        written.insert("child " + std::to_string(i));
    }
    int status = -1;
    // The files are read only after the child has ended, when its last record is written.
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const RingContents contents = ReadRing(m_folder, 60);
    EXPECT_EQ(written, contents.messages);
    EXPECT_EQ(2, contents.headers);
    EXPECT_TRUE(std::filesystem::exists(m_folder.File("dtm_5.log"))) << "the ring has moved";
}

TEST_F(RingLoggerTest, RingReturnsToTheFirstFileAndEmptiesIt)
{
    CRingLogger logger;
    ASSERT_TRUE(
        logger.Configure(Config(L"truncate=\"1\" maxSizeInBytes=\"200\" numberOfMaxLogFiles=\"3\"", "dtm.log")));
    // Header first: file 0 is beyond 200 bytes already.
    ASSERT_TRUE(logger.Log(LOG_LEVEL_ERROR, L"", L"", std::wstring(250, L'1'), L""));
    // The header alone exceeds 200 bytes, so the first record already goes to file 1. Each record
    // is larger than the limit as well, so the next goes to file 2 and the third back to file 0.
    EXPECT_NE(std::string::npos, File("dtm_1.log").find(std::string(250, '1')));
    ASSERT_TRUE(logger.Log(LOG_LEVEL_ERROR, L"", L"", std::wstring(250, L'2'), L""));
    EXPECT_NE(std::string::npos, File("dtm_2.log").find(std::string(250, '2')));
    ASSERT_TRUE(logger.Log(LOG_LEVEL_ERROR, L"", L"", std::wstring(250, L'3'), L""));
    const std::vector<std::string> first = Lines(File("dtm.log"));
    // One line only: returning to the first file removed the old header before the record was
    // written.
    ASSERT_EQ(1u, first.size());
    EXPECT_NE(std::string::npos, first[0].find(std::string(250, '3')));
}

TEST_F(RingLoggerTest, OneFileRingIsEmptiedWhenFull)
{
    CRingLogger logger;
    ASSERT_TRUE(logger.Configure(Config(L"truncate=\"1\" maxSizeInBytes=\"200\"", "dtm.log")));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(
            logger.Log(LOG_LEVEL_ERROR, L"", L"", L"record " + std::to_wstring(i) + std::wstring(200, L'x'), L""));
        const std::vector<std::string> lines = Lines(File("dtm.log"));
        // Without a file count the ring is a single file. It is full before each write, by the
        // header or by the previous record, so it is emptied each time and holds just the newest
        // record.
        ASSERT_EQ(1u, lines.size()) << i;
        EXPECT_NE(std::string::npos, lines[0].find("record " + std::to_string(i)));
    }
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("dtm_1.log")));
}

TEST_F(RingLoggerTest, ContinuedRingStartsAtTheFirstFileWithRoom)
{
    // Both files are above the limit of 200 and truncate is not given, so they must be kept and
    // the header goes to file 2, the first with room.
    m_folder.Write("dtm.log", std::string(300, 'a'));
    m_folder.Write("dtm_1.log", std::string(300, 'b'));
    {
        CRingLogger logger;
        ASSERT_TRUE(logger.Configure(Config(L"maxSizeInBytes=\"200\" numberOfMaxLogFiles=\"3\"", "dtm.log")));
        EXPECT_EQ(std::string(300, 'a'), File("dtm.log"));
        EXPECT_EQ(std::string(300, 'b'), File("dtm_1.log"));
        EXPECT_NE(std::string::npos, File("dtm_2.log").find("OS Name:"));
    }
    // The inner scope has ended the first logger, so the file can be replaced with a full one
    // before the next logger looks for room.
    m_folder.Write("dtm_2.log", std::string(300, 'c'));
    {
        // All full: appends to the first file, and the first record moves on to the
        // second.
        CRingLogger logger;
        ASSERT_TRUE(logger.Configure(Config(L"maxSizeInBytes=\"200\" numberOfMaxLogFiles=\"3\"", "dtm.log")));
        // The old text is still at the start and the header is behind it, which shows appending
        // and not emptying.
        EXPECT_EQ(0u, File("dtm.log").find(std::string(300, 'a')));
        EXPECT_NE(std::string::npos, File("dtm.log").find("OS Name:"));
        ASSERT_TRUE(logger.Log(LOG_LEVEL_ERROR, L"", L"", L"moved", L""));
        const std::vector<std::string> second = Lines(File("dtm_1.log"));
        // The single line shows that the old text of the second file was emptied when the ring
        // moved into it.
        ASSERT_EQ(1u, second.size());
        EXPECT_NE(std::string::npos, second[0].find("\"moved\""));
    }
}

TEST_F(RingLoggerTest, UnusableSizeAndCountFallBack)
{
    CRingLogger logger;
    ASSERT_TRUE(
        logger.Configure(Config(L"truncate=\"1\" maxSizeInBytes=\"big\" numberOfMaxLogFiles=\"many\"", "dtm.log")));
    // A size or count that is no number does not make the configuration fail. The 20 records and
    // the five header records stay in one file, 25 lines in all.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(logger.Log(LOG_LEVEL_ERROR, L"", L"", std::wstring(100, L'x'), L""));
    // No limit: everything stays in the first file.
    EXPECT_EQ(25u, Lines(File("dtm.log")).size());
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("dtm_1.log")));
}

TEST_F(RingLoggerTest, RecordsGoToTheDebuggerOutputWhenTheNextFileCannotBeOpened)
{
    std::filesystem::create_directories(m_folder.Path() / "dtm_1.log"); // a folder in its place
    CRingLogger logger;
    ASSERT_TRUE(
        logger.Configure(Config(L"truncate=\"1\" maxSizeInBytes=\"100\" numberOfMaxLogFiles=\"3\"", "dtm.log")));
    const std::size_t before = Debug().size();
    // The header has filled file 0 and the move to file 1 fails. Log still returns true, because
    // the record reaches the debugger output, and so does the one after it.
    EXPECT_TRUE(logger.Log(LOG_LEVEL_ERROR, L"", L"", L"first", L""));
    EXPECT_TRUE(logger.Log(LOG_LEVEL_ERROR, L"", L"", L"second", L""));
    ASSERT_EQ(before + 2, Debug().size());
    EXPECT_NE(std::wstring::npos, Debug().back().find(L"\"second\""));
}

TEST_F(RingLoggerTest, FormatSelection)
{
    struct Case {
        const wchar_t* attributes;
        bool xml;
    };
    // Only the exact values 2 and LOG_FORMAT_XML choose XML here. The lower case xml, the number 3
    // and a missing attribute end in CSV without making the configuration fail.
    const Case cases[] = {
        {L"logFormat=\"2\"", true},    {L"logFormat=\"LOG_FORMAT_XML\"", true},
        {L"logFormat=\"xml\"", false}, {L"logFormat=\"LOG_FORMAT_CSV\"", false},
        {L"logFormat=\"3\"", false},   {L"", false},
    };
    for (const Case& c : cases) {
        CRingLogger logger;
        ASSERT_TRUE(logger.Configure(L"<Configuration " + std::wstring(c.attributes) + L"/>"));
        ASSERT_TRUE(logger.Log(LOG_LEVEL_ERROR, L"", L"", L"m", L""));
        EXPECT_EQ(c.xml, Debug().back().find(L"<LogEntry>") != std::wstring::npos) << c.attributes;
    }
}

// Parses a record with a real XML reader. A text that does not parse gives a null document, so
// callers assert on the result before they query it.
CComPtr<IXMLDOMDocument2> Reload(const std::wstring& xml)
{
    CComPtr<IXMLDOMDocument2> document;
    EXPECT_EQ(S_OK, platform::xml::CreateDOMDocument(std::addressof(document.p)));
    VARIANT_BOOL ok = VARIANT_FALSE;
    _bstr_t text(xml);
    document->loadXML(text, &ok);
    EXPECT_EQ(VARIANT_TRUE, ok) << std::string(xml.begin(), xml.end());
    return ok == VARIANT_TRUE ? document : nullptr;
}

std::wstring SelectText(IXMLDOMNode* node, const wchar_t* query)
{
    CComPtr<IXMLDOMNode> found;
    _bstr_t text(query);
    // A node that is not found gives a marker text, so an expected empty value passes only if the
    // element or attribute is really there.
    if (!node || FAILED(node->selectSingleNode(text, std::addressof(found.p))) || !found)
        return L"<missing>";
    BSTR value = nullptr;
    found->get_text(&value);
    // Passing false lets the _bstr_t take over the string from get_text and free it; a copy would
    // leave the original unfreed.
    return _bstr_t(value, false).wstr();
}

TEST_F(RingLoggerTest, LogEntryRecordsReloadAsXml)
{
    CRingLogger logger;
    ASSERT_TRUE(logger.Configure(Config(L"truncate=\"1\" logFormat=\"LOG_FORMAT_XML\"", "dtm.xml")));
    // The message mixes characters that XML must escape with three it cannot hold: a control
    // character, U+FFFE and a lone surrogate.
    ASSERT_TRUE(logger.Log(LOG_LEVEL_WARNING, L">>DeviceModel<<", L"Loc",
                           std::wstring(L"M <&> \"q\"\x01\uFFFE") + wchar_t(0xD800), L"D\nsecond line"));
    const std::string file = File("dtm.xml");
    EXPECT_EQ(std::string::npos, file.find("\n\n"));
    std::wstring text = platform::FromUtf8(file);
    // Six records: the header and the record written.
    std::size_t records = 0;
    for (std::size_t at = text.find(L"</LogEntry>"); at != std::wstring::npos; at = text.find(L"</LogEntry>", at + 1))
        ++records;
    ASSERT_EQ(6u, records);
    // The file is a row of separate elements without a common root, which does not parse as one
    // document, so only the last record is loaded.
    const std::size_t last = text.rfind(L"<LogEntry>");
    CComPtr<IXMLDOMDocument2> document = Reload(text.substr(last));
    ASSERT_TRUE(document);
    EXPECT_EQ(L"2011-03-04 05:06:07.089", SelectText(document, L"/LogEntry/TimeStamp"));
    EXPECT_EQ(platform::FromUtf8(ThreadText()), SelectText(document, L"/LogEntry/Thread"));
    EXPECT_EQ(L"2", SelectText(document, L"/LogEntry/Level"));
    EXPECT_EQ(L">>DeviceModel<<.Default", SelectText(document, L"/LogEntry/Logger"));
    EXPECT_EQ(L"Loc", SelectText(document, L"/LogEntry/Class"));
    // The escaped characters come back as they were, and each of the three impossible ones is
    // replaced by U+FFFD, so the record still parses.
    EXPECT_EQ(L"M <&> \"q\"\xFFFD\xFFFD\xFFFD", SelectText(document, L"/LogEntry/Message"));
    EXPECT_EQ(L"D\nsecond line", SelectText(document, L"/LogEntry/Details"));
}

TEST_F(RingLoggerTest, Log4NetRecordsCarryThePrefixAndTheRealUtcOffset)
{
    // The name LOG4NET and the digit 1 select the same layout.
    for (const wchar_t* details : {L"LOG4NET", L"1"}) {
        CRingLogger logger;
        ASSERT_TRUE(
            logger.Configure(L"<Configuration logFormat=\"2\" logFormatDetails=\"" + std::wstring(details) + L"\"/>"));
        ASSERT_TRUE(logger.Log(LOG_CATEGORY_COMMUNICATION, LOG_LEVEL_ERROR, L"", L"Loc", L"M", L"D"));
        const std::wstring record = Debug().back();
        EXPECT_NE(std::wstring::npos, record.find(L"<log4net:event ")) << record;
        EXPECT_NE(std::wstring::npos, record.find(L"</log4net:event>"));
        EXPECT_EQ(std::wstring::npos, record.find(L"log4net_"));
        // The root element declares the log4net prefix, so the record parses and the queries can
        // use the prefix.
        CComPtr<IXMLDOMDocument2> document = Reload(L"<root xmlns:log4net=\"urn:log4net\">" + record + L"</root>");
        ASSERT_TRUE(document);
        EXPECT_EQ(L"Communication", SelectText(document, L"//log4net:event/@logger"));
        // The offset of 60 minutes in the fixed time appears as +01:00. The milliseconds follow a
        // dot here, while CSV records use a comma.
        EXPECT_EQ(L"2011-03-04T05:06:07.089+01:00", SelectText(document, L"//log4net:event/@timestamp"));
        EXPECT_EQ(L"1", SelectText(document, L"//log4net:event/@level"));
        EXPECT_EQ(platform::FromUtf8(ThreadText()), SelectText(document, L"//log4net:event/@thread"));
        EXPECT_EQ(L"M", SelectText(document, L"//log4net:event/log4net:message"));
        EXPECT_EQ(L"D", SelectText(document, L"//log4net:properties/log4net:data[@name='Details']/@value"));
        EXPECT_EQ(L"Loc", SelectText(document, L"//log4net:locationInfo/@class"));
        // The method attribute is written although it is empty; if it were absent, the query would
        // give the marker text instead.
        EXPECT_EQ(L"", SelectText(document, L"//log4net:locationInfo/@method"));
    }
}

TEST_F(RingLoggerTest, Log4NetPrefixIsRestoredInTagsOnlyNotInValues)
{
    CRingLogger logger;
    ASSERT_TRUE(logger.Configure(L"<Configuration logFormat=\"2\" logFormatDetails=\"LOG4NET\"/>"));
    // The values contain the pieces /log4net_ and <log4net_, which look like the start of a tag.
    // Replacing them throughout the record would change the logged text, so they must come back
    // exactly as given.
    ASSERT_TRUE(logger.Log(LOG_LEVEL_ERROR, L"", L"x/log4net_y", L"a/log4net_b </log4net_c>", L"<log4net_d/log4net_e"));
    const std::wstring record = Debug().back();
    CComPtr<IXMLDOMDocument2> document = Reload(L"<root xmlns:log4net=\"urn:log4net\">" + record + L"</root>");
    ASSERT_TRUE(document);
    EXPECT_EQ(L"a/log4net_b </log4net_c>", SelectText(document, L"//log4net:event/log4net:message"));
    EXPECT_EQ(L"<log4net_d/log4net_e", SelectText(document, L"//log4net:data/@value"));
    EXPECT_EQ(L"x/log4net_y", SelectText(document, L"//log4net:locationInfo/@class"));
}

TEST_F(RingLoggerTest, Log4NetOffsetWestOfUtcIsNegative)
{
    platform::SetLocalTimeSourceForTesting([] {
        platform::LocalTime t = FixedTime();
        // The offset is -210 minutes. The sign stands once in front and the rest is split by its
        // size, 3 hours and 30 minutes, giving -03:30. TearDown restores the source saved in
        // SetUp, so this one needs no cleanup here.
        t.utcOffsetMinutes = -(3 * 60 + 30);
        return t;
    });
    CRingLogger logger;
    ASSERT_TRUE(logger.Configure(L"<Configuration logFormat=\"2\" logFormatDetails=\"LOG4NET\"/>"));
    ASSERT_TRUE(logger.Log(LOG_LEVEL_ERROR, L"", L"", L"M", L""));
    EXPECT_NE(std::wstring::npos, Debug().back().find(L"timestamp=\"2011-03-04T05:06:07.089-03:30\""));
}

TEST_F(RingLoggerTest, LogEntryLayoutWithDigitZero)
{
    CRingLogger logger;
    // The digit 0 names the plain LogEntry layout, as the digit 1 names the log4net one.
    ASSERT_TRUE(logger.Configure(L"<Configuration logFormat=\"2\" logFormatDetails=\"0\"/>"));
    ASSERT_TRUE(logger.Log(LOG_LEVEL_ERROR, L"", L"", L"M", L""));
    EXPECT_NE(std::wstring::npos, Debug().back().find(L"<LogEntry>"));
}

TEST_F(RingLoggerTest, RecordsAfterShutdownAreDroppedSafely)
{
    CRingLogger logger;
    ASSERT_TRUE(logger.Configure(Config(L"truncate=\"1\" logFormat=\"2\"", "dtm.log")));
    // Stands for a caller that still holds the logger through its base class after the shutdown.
    CLogger& held = logger;
    logger.Shutdown();
    const std::string before = File("dtm.log");
    EXPECT_FALSE(held.Log(LOG_LEVEL_ERROR, L"", L"", L"late", L""));
    EXPECT_FALSE(held.LogDirect(L"late"));
    // Shutdown is final: a new configuration is refused too, and the file keeps its content.
    EXPECT_FALSE(held.Configure(L"<Configuration/>"));
    EXPECT_EQ(before, File("dtm.log"));
}

TEST_F(RingLoggerTest, ProcessLoggerIsTheRingLogger)
{
    // The other tests use loggers of their own; this one ties them to the logger that library code
    // gets from GetLogger.
    EXPECT_EQ(static_cast<CLogger*>(&CRingLogger::GetInstance()), &GetLogger());
}

// Built while the program loads, before the process-wide objects of the library, so destroyed
// after them: its destructor writes a record when the process logger has ended.
struct LogsAtExit {
    std::atomic<bool> armed{false};
    ~LogsAtExit()
    {
        // Unarmed in ordinary runs, so the test program ends without a late record. Only the child
        // of the exit test arms it.
        if (!armed)
            return;
        const bool written = GetLogger().Log(LOG_LEVEL_ERROR, L"", L"", L"late record", L"");
        // The result goes to stderr because the test that waits for the child matches that text; 0
        // means the record was refused.
        std::fprintf(stderr, "late record written: %d\n", written ? 1 : 0);
    }
};
LogsAtExit g_logsAtExit;

// An object that logs in its destructor, built after the library's objects.
struct LogsInDestructor {
    ~LogsInDestructor() { GetLogger().Log(LOG_LEVEL_ERROR, L"", L"", L"record from a destructor", L""); }
};

TEST(RingLoggerExit, TheLoggerEndsLastAndLateRecordsAreDroppedSafely)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process runs this test again from its start: it finds the name in its environment.
    if (!std::getenv("ZELK_TEST_LATE_RECORD_FILE")) {
        const std::string name =
            (std::filesystem::temp_directory_path() / ("zelk-late-record-" + std::to_string(::getpid()) + ".log"))
                .string();
        // The child has another process id and would build another name. It inherits the variable
        // instead, so both processes use the same file.
        setenv("ZELK_TEST_LATE_RECORD_FILE", name.c_str(), 1);
    }
    const std::string file = std::getenv("ZELK_TEST_LATE_RECORD_FILE");
    // The child leaves by std::exit, since the destructors at exit are what is tested. Static
    // objects end in reverse order of construction: logsInDestructor, built after the logger,
    // still gets its record written; then the logger ends; g_logsAtExit comes last and must see
    // false.
    EXPECT_EXIT(
        {
            const std::wstring config =
                L"<Configuration outFile=\"" + platform::FromSystemPath(file) + L"\" truncate=\"1\"/>";
            if (!GetLogger().Configure(config))
                std::_Exit(3);
            static LogsInDestructor logsInDestructor;
            g_logsAtExit.armed = true;
            std::exit(0);
        },
        testing::ExitedWithCode(0), "late record written: 0");
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file shows both halves: the record logged before the logger ended is there, the one
    // logged after it is not.
    EXPECT_NE(std::string::npos, text.find("\"record from a destructor\"")) << text;
    EXPECT_EQ(std::string::npos, text.find("late record"));
    std::filesystem::remove(file);
    unsetenv("ZELK_TEST_LATE_RECORD_FILE");
}

// Two processes append to one log file, as two frames that load the library at once do: the
// file is shared, and the records of both stay whole.
TEST(RingLoggerSharedFile, TwoProcessesAppendWholeRecordsToOneFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The second process runs this test again from its start; it knows itself by the parent's id.
    const char* const parentVariable = "ZELK_TEST_SHARED_LOG_PARENT";
    // The variable is unset in the first process, which then stores its own id. The child inherits
    // that id, finds that it differs from its own and so knows its role.
    const bool child = std::getenv(parentVariable) && std::getenv(parentVariable) != std::to_string(::getpid());
    if (!child) {
        setenv(parentVariable, std::to_string(::getpid()).c_str(), 1);
        const std::string name =
            (std::filesystem::temp_directory_path() / ("zelk-shared-" + std::to_string(::getpid()) + ".log")).string();
        // The configuration below has no truncate, so a file left under this name would add lines
        // to the counts.
        std::filesystem::remove(name);
        setenv("ZELK_TEST_SHARED_LOG_FILE", name.c_str(), 1);
    }
    const std::string file = std::getenv("ZELK_TEST_SHARED_LOG_FILE");
    const std::wstring config = L"<Configuration outFile=\"" + platform::FromSystemPath(file) + L"\"/>";
    constexpr int kChildRecords = 300;

    CRingLogger parentLogger;
    std::atomic<bool> stop{false};
    std::atomic<int> parentRecords{0};
    std::thread parentWriter;
    // The child runs the same body up to the exit check. It must not start a writer there, or its
    // records would be counted against the parent's number.
    if (!child) {
        ASSERT_TRUE(parentLogger.Configure(config));
        parentWriter = std::thread([&] {
            // The limit ends the loop even if the child takes very long, which keeps the file from
            // growing without bound.
            while (!stop && parentRecords < 100000) {
                parentLogger.Log(LOG_LEVEL_ERROR, L"", L"", L"parent " + std::to_wstring(parentRecords.load()),
                                 std::wstring(40, L'p'));
                ++parentRecords;
            }
        });
    }
    // This call waits for the child while the writer thread goes on logging, so both processes
    // append at once. A failed check here does not return from the test, so the joinable thread is
    // still stopped and joined below.
    EXPECT_EXIT(
        {
            CRingLogger childLogger;
            if (!childLogger.Configure(config))
                std::_Exit(3);
            for (int i = 0; i < kChildRecords; ++i)
                if (!childLogger.Log(LOG_LEVEL_ERROR, L"", L"", L"child " + std::to_wstring(i), std::wstring(40, L'c')))
                    std::_Exit(4);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
    // Stop and join come before the file is read; after that the counter and the file no longer
    // change.
    stop = true;
    if (parentWriter.joinable())
        parentWriter.join();

    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> childMessages;
    int parentLines = 0;
    int headers = 0;
    for (const std::string& line : Lines(text)) {
        // A record cut or mixed by the other process would not match the pattern as one line.
        ASSERT_TRUE(std::regex_match(line, kCsvRecord)) << line;
        if (line.find("\"OS Name:") != std::string::npos)
            ++headers;
        const std::size_t at = line.find("\"child ");
        // Cuts from the opening quote up to the closing one, so each numbered child record gives
        // its own entry and a lost one makes the set smaller than 300.
        if (at != std::string::npos)
            childMessages.insert(line.substr(at, line.find('"', at + 1) - at));
        if (line.find("\"parent ") != std::string::npos)
            ++parentLines;
    }
    EXPECT_EQ(2, headers);
    EXPECT_EQ(static_cast<std::size_t>(kChildRecords), childMessages.size());
    // The writer ignores what Log returns and counts each call, so equality here shows that none
    // of its records was dropped.
    EXPECT_EQ(parentRecords.load(), parentLines);
    std::filesystem::remove(file);
    unsetenv("ZELK_TEST_SHARED_LOG_FILE");
    unsetenv(parentVariable);
}

} // namespace
