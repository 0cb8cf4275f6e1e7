// The short form of the soak run, in the suite: DTMs open at once on one frame thread and spread
// over several, with releases after, during and inside uploads and calls from second threads. A
// hang ends the test binary (the run's watchdog); a leak fails it at exit.
#include "tools/soak/SoakRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Failures(const soak::SoakReport& report)
{
    std::string text;
    for (const std::string& failure : report.failures)
        text += failure + "\n";
    return text;
}

struct SoakCase {
    int instances;
    int frameThreads;
};

class SoakTest : public ::testing::TestWithParam<SoakCase> {};

TEST_P(SoakTest, EveryWalkEndsAndTheLibraryUnloads)
{
    soak::SoakOptions options;
    options.instances = GetParam().instances;
    options.frameThreads = GetParam().frameThreads;
    const soak::SoakReport report = soak::RunSoak(options);
    EXPECT_EQ(report.walks, options.instances);
    EXPECT_TRUE(report.failures.empty()) << Failures(report);
    EXPECT_TRUE(report.libraryUnloaded);
}

INSTANTIATE_TEST_SUITE_P(ShortForm, SoakTest, ::testing::Values(SoakCase{12, 1}, SoakCase{12, 3}),
                         [](const ::testing::TestParamInfo<SoakCase>& info) {
                             return std::to_string(info.param.instances) + "DtmsOn" +
                                    std::to_string(info.param.frameThreads) + "FrameThreads";
                         });

} // namespace
