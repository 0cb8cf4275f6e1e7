/*
 * Runs several threads against one CRingLogger and then reads back what it wrote, to check that
 * records stay whole. Each test replaces the debug output sink before the logger exists and puts
 * the old one back after the logger has gone at the end of an inner block, so the output is
 * complete when it is examined. Two tests read the log files line by line against a shared
 * pattern, in a temporary folder that they clear before and after. The third collects XML records
 * from the sink and parses them.
 */
#include "dtmframework/foundation/RingLogger.h"

#include "platform/win32/Debug.h"
#include "platform/xml/XmlDom.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// One CSV record line as read by getline: its carriage return is still there.
const std::regex kCsvLine(
    R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3};\[TID=\d+\];[1-5];"([^"]|"")*";"([^"]|"")*";"([^"]|"")*";"([^"]|"")*";\r)");

// Turns /tmp/a into \tmp\a for the configuration text. Each char is widened on its own, which
// suits plain ASCII paths.
std::wstring PathText(const std::filesystem::path& path)
{
    std::wstring text;
    for (char c : path.string())
        text += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return text;
}

// Threads log while another configures and a last one shuts the logger down:
// every record is written whole or dropped, and nothing races.
TEST(RingLoggerThreading, LoggingConfiguringAndShuttingDownRunTogether)
{
    // The process id keeps test processes that run at the same time out of each other's folders.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zelk-ring-threads-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::wstring path;
    for (char c : (folder / "dtm.log").string())
        path += c == '/' ? L'\\' : static_cast<wchar_t>(c);

    auto previousSink = platform::SetDebugOutputSink([](const std::wstring&) {});
    {
        CRingLogger logger;
        std::atomic<bool> go{false};
        std::atomic<int> written{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                // Holds the thread until all have been created, so that their work overlaps.
                while (!go)
                    std::this_thread::yield();
                for (int i = 0; i < 200; ++i) {
                    // Cycles through the category values 0, 1 and 2.
                    const LogCategory category = static_cast<LogCategory>(i % 3);
                    // The result is counted and not asserted, because a record that meets the
                    // shutdown may be refused.
                    if (logger.Log(category, LOG_LEVEL_ERROR, L"thread", L"", L"record " + std::to_wstring(t), L""))
                        ++written;
                }
            });
        }
        // Added last, so that back() below is the configuring thread.
        threads.emplace_back([&] {
            while (!go)
                std::this_thread::yield();
            logger.Configure(L"<Configuration outFile=\"" + path +
                             L"\" truncate=\"1\" maxSizeInBytes=\"2000\" "
                             L"numberOfMaxLogFiles=\"3\"/>");
        });
        go = true;
        threads.back().join();
        // A joined thread must leave the list, since the loop below joins every thread still in it
        // and a second join would throw.
        threads.pop_back();
        // Configuring has finished by now, but the writers may still be logging.
        logger.Shutdown();
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_FALSE(logger.Log(LOG_LEVEL_ERROR, L"", L"", L"after", L""));
    }
    platform::SetDebugOutputSink(previousSink);

    // How many files exist depends on timing; one that is missing simply yields no lines.
    for (const char* name : {"dtm.log", "dtm_1.log", "dtm_2.log"}) {
        // Binary mode keeps the carriage return that the pattern asks for at the end of each line.
        std::ifstream in(folder / name, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            ASSERT_FALSE(line.empty()) << name;
            EXPECT_TRUE(std::regex_match(line, kCsvLine)) << name << ": " << line;
        }
    }
    std::filesystem::remove_all(folder);
}

// Two threads write many records into a ring of three files of 1000 bytes; the ring wraps
// several times. Only the three files (and the ring's lock file) exist, none grows beyond its size by more than its last
// record, and every line of every file is one whole record.
TEST(RingLoggerThreading, TwoThreadsKeepTheRingAndItsRecordsWhole)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zelk-ring-two-threads-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    std::atomic<int> debugRecords{0};
    // Counts the records that reach the debug output; all of them are meant for the files, so the
    // count must stay 0.
    auto previousSink = platform::SetDebugOutputSink([&](const std::wstring&) { ++debugRecords; });
    {
        CRingLogger logger;
        ASSERT_TRUE(logger.Configure(L"<Configuration outFile=\"" + PathText(folder / "dtm.log") +
                                     L"\" truncate=\"1\" maxSizeInBytes=\"1000\" numberOfMaxLogFiles=\"3\"/>"));
        std::atomic<bool> go{false};
        auto writer = [&](const wchar_t* name) {
            while (!go)
                std::this_thread::yield();
            // Every message has a single quote mark in it and every detail a line break. The quote
            // must be written doubled and the break must not end the line in the file, or the
            // pattern below would fail.
            for (int i = 0; i < 150; ++i)
                EXPECT_TRUE(logger.Log(LOG_LEVEL_ERROR, L"writer", L"",
                                       std::wstring(name) + L" \"" + std::to_wstring(i), L"line\nbreak"));
        };
        std::thread a(writer, L"A");
        std::thread b(writer, L"B");
        go = true;
        a.join();
        b.join();
    }
    platform::SetDebugOutputSink(previousSink);
    EXPECT_EQ(0, debugRecords.load());

    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == "dtm.log.lock")
            continue; // the lock of the ring's writers
        ++files;
        EXPECT_TRUE(name == "dtm.log" || name == "dtm_1.log" || name == "dtm_2.log") << name;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string line;
        std::size_t lines = 0;
        std::size_t lastLength = 0;
        while (std::getline(in, line)) {
            ++lines;
            // The added 1 is the line feed that getline removed; the carriage return is still part
            // of the line.
            lastLength = line.size() + 1;
            EXPECT_TRUE(std::regex_match(line, kCsvLine)) << name << ": " << line;
        }
        EXPECT_GT(lines, 0u) << name;
        // The ring moves on once a file is beyond 1000 bytes: only its last record may pass the size.
        EXPECT_LE(entry.file_size() - lastLength, 1000u) << name;
    }
    // All three files are present, so the ring has moved through its full length.
    EXPECT_EQ(3u, files);
    std::filesystem::remove_all(folder);
}

// Two threads write XML records through the one template of the logger: every record is
// whole and carries its own message.
TEST(RingLoggerThreading, XmlRecordsOfTwoThreadsStayApart)
{
    // The sink can be called from either writer's thread, so the list needs a lock.
    std::mutex mutex;
    std::vector<std::wstring> records;
    auto previousSink = platform::SetDebugOutputSink([&](const std::wstring& text) {
        std::lock_guard<std::mutex> lock(mutex);
        records.push_back(text);
    });
    {
        CRingLogger logger;
        // No outFile is given, and the records arrive at the sink instead.
        ASSERT_TRUE(logger.Configure(L"<Configuration logFormat=\"2\"/>"));
        auto writer = [&](const wchar_t* name) {
            for (int i = 0; i < 50; ++i)
                EXPECT_TRUE(logger.Log(LOG_LEVEL_ERROR, L"", L"", std::wstring(name) + std::to_wstring(i), name));
        };
        std::thread a(writer, L"A");
        std::thread b(writer, L"B");
        a.join();
        b.join();
    }
    platform::SetDebugOutputSink(previousSink);

    std::size_t written = 0;
    for (const std::wstring& record : records) {
        CComPtr<IXMLDOMDocument2> document;
        ASSERT_EQ(S_OK, platform::xml::CreateDOMDocument(std::addressof(document.p)));
        VARIANT_BOOL ok = VARIANT_FALSE;
        document->loadXML(_bstr_t(record), &ok);
        // Every captured text has to parse as a document, whether or not it came from a writer.
        ASSERT_EQ(VARIANT_TRUE, ok);
        CComPtr<IXMLDOMNode> message;
        CComPtr<IXMLDOMNode> details;
        document->selectSingleNode(_bstr_t(L"/LogEntry/Message"), std::addressof(message.p));
        document->selectSingleNode(_bstr_t(L"/LogEntry/Details"), std::addressof(details.p));
        ASSERT_TRUE(message && details);
        BSTR messageText = nullptr;
        BSTR detailsText = nullptr;
        message->get_text(&messageText);
        details->get_text(&detailsText);
        // get_text hands the string over to the caller; false lets _bstr_t take it without a copy
        // and free it.
        const std::wstring m = _bstr_t(messageText, false).wstr();
        const std::wstring d = _bstr_t(detailsText, false).wstr();
        // Other records that reach the sink are left out of the count.
        if (d == L"A" || d == L"B") {
            ++written;
            EXPECT_EQ(d[0], m[0]) << record;
        }
    }
    // Two writers with 50 records each, none lost.
    EXPECT_EQ(100u, written);
}

} // namespace
