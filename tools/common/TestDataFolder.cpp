// Linked into every test program that has a data folder: before any test runs, the program checks
// that ZELK_TEST_DATA names the folder. ctest sets it; a program run by hand without it says what is
// missing and how to set it, and runs no test, instead of failing inside a test that reads the folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#ifndef ZELK_TEST_DATA_DIR
#error "ZELK_TEST_DATA_DIR names the test program's data folder"
#endif

namespace {

class TestDataFolder : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* folder = std::getenv("ZELK_TEST_DATA");
        if (!folder || !*folder)
            FAIL() << "ZELK_TEST_DATA is not set: it names the folder of this program's test data, which ctest "
                      "sets. To run the program by hand, set it first:\n  ZELK_TEST_DATA="
                   << ZELK_TEST_DATA_DIR << " " << program_invocation_name;
    }
};

[[maybe_unused]] ::testing::Environment* const g_testDataFolder =
    ::testing::AddGlobalTestEnvironment(new TestDataFolder);

} // namespace
