// The foundation is the lowest folder of the framework: its code includes nothing of the DTM base,
// the FDT documents or the communication subsystems built on it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path FoundationFolder()
{
    const char* data = std::getenv("ZELK_TEST_DATA");
    return data ? fs::path(data).parent_path().parent_path() : fs::path();
}

TEST(FoundationDependencies, NoIncludeReachesUp)
{
    const fs::path folder = FoundationFolder();
    ASSERT_TRUE(fs::is_regular_file(folder / "BaseException.cpp")) << folder;
    static const std::regex upward(R"re(^\s*#\s*include\s*"dtmframework/(base|communication|documents|HART|Profibus)/)re");
    std::vector<std::string> found;
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
            continue;
        ++files;
        std::ifstream file(entry.path());
        for (std::string line; std::getline(file, line);)
            if (std::regex_search(line, upward))
                found.push_back(fs::relative(entry.path(), folder).string() + ": " + line);
    }
    EXPECT_LT(50u, files);
    std::string list;
    for (const std::string& line : found)
        list += line + "\n";
    EXPECT_TRUE(found.empty()) << list;
}

} // namespace
