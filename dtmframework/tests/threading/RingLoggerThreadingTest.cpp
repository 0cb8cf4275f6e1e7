/*
 * Runs one logger from several threads at once and then checks the files it left. Four threads log
 * while a fifth configures the file output, and the main thread shuts the logger down as soon as
 * the configuration is done, usually with logging still under way. The files are read only after
 * every thread has been joined and the logger destroyed.
 */
#include "dtmframework/RingLogger.h"

#include "platform/win32/Debug.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Threads log while another configures and a last one shuts the logger down:
// every record is written whole or dropped, and nothing races.
TEST(RingLoggerThreading, LoggingConfiguringAndShuttingDownRunTogether)
{
    // The process id keeps runs at the same time apart, and a folder left by an earlier process
    // with the same id is removed first.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zelk-ring-threads-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::wstring path;
    // The logger is given its path with backslashes, so each slash is turned around.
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
                // All threads spin here until go is set, so that their work overlaps.
                while (!go)
                    std::this_thread::yield();
                for (int i = 0; i < 200; ++i) {
                    const LogCategory category = static_cast<LogCategory>(i % 3);
                    if (logger.Log(category, LOG_LEVEL_ERROR, L"thread", L"", L"record " + std::to_wstring(t), L""))
                        ++written;
                }
            });
        }
        threads.emplace_back([&] {
            while (!go)
                std::this_thread::yield();
            logger.Configure(L"<Configuration outFile=\"" + path +
                             L"\" truncate=\"1\" maxSizeInBytes=\"2000\" "
                             L"numberOfMaxLogFiles=\"3\"/>");
        });
        go = true;
        // The configuring thread was added last, so back is that one. Joining it first puts
        // Shutdown after Configure without waiting for the logging threads.
        threads.back().join();
        threads.pop_back();
        logger.Shutdown();
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_FALSE(logger.Log(LOG_LEVEL_ERROR, L"", L"", L"after", L""));
    }
    platform::SetDebugOutputSink(previousSink);

    // A file that was not created fails to open, and its loop then has no lines to check.
    for (const char* name : {"dtm.log", "dtm_1.log", "dtm_2.log"}) {
        std::ifstream in(folder / name, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            ASSERT_FALSE(line.empty()) << name;
            // Binary mode keeps the carriage return before each newline, so a line cut short would
            // lack it.
            EXPECT_EQ('\r', line.back()) << name;
            EXPECT_EQ(0u, line.find("2")) << line;
        }
    }
    std::filesystem::remove_all(folder);
}

} // namespace
