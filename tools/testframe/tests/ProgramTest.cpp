// The zelk-testframe program of the build tree.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct ProgramRun {
    std::string output;
    int status = -1;
};

ProgramRun Program(const std::string& arguments)
{
    ProgramRun run;
    const std::string command = std::string("\"") + ZELK_TESTFRAME_PROGRAM + "\" " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        run.output.append(buffer, read);
    run.status = pclose(pipe);
    return run;
}

std::string LineAfter(const std::string& text, const std::string& start)
{
    const std::size_t at = text.find(start);
    if (at == std::string::npos)
        return {};
    const std::size_t begin = at + start.size();
    return text.substr(begin, text.find('\n', begin) - begin);
}

} // namespace

TEST(Program, HelpSaysWhatItDoes)
{
    const ProgramRun run = Program("--help");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("Usage: zelk-testframe"), std::string::npos);
    EXPECT_NE(run.output.find("--progid"), std::string::npos);

    const ProgramRun wrong = Program("--no-such-option");
    EXPECT_NE(wrong.status, 0);
    EXPECT_NE(wrong.output.find("unknown or incomplete argument '--no-such-option'"), std::string::npos);
}

TEST(Program, InstallsLoadsByProgIdAndPrintsTheCallsIntoTheFrame)
{
    const ProgramRun run = Program("");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string folder = LineAfter(run.output, "installed into ");
    ASSERT_FALSE(folder.empty()) << run.output;
    EXPECT_FALSE(std::filesystem::exists(folder)) << "the temporary installation stayed";
    const std::string frameThread = LineAfter(run.output, "frame thread ");
    ASSERT_FALSE(frameThread.empty());
    EXPECT_NE(run.output.find("IDtm::Environment                    -> 0x00000000 (true)"), std::string::npos)
        << run.output;
    for (const char* call : {"IFdtContainer::SaveRequest(DTM_1) -> 0x00000000", "Frame::Save(",
                             "IDtmEvents::OnPreparedToRelease(DTM_1) -> 0x00000000"}) {
        EXPECT_NE(run.output.find("[" + frameThread + "] " + call), std::string::npos) << call << "\n" << run.output;
    }

    const ProgramRun missing = Program("--progid No.Such.Class");
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.output.find("the class of No.Such.Class could not be created"), std::string::npos)
        << missing.output;
}

TEST(Program, DrivesTheDtmOfThisDeviceThroughItsLifeCycle)
{
    const ProgramRun run = Program("--pelto");
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* step :
         {"CoCreateInstance                     -> 0x00000000", "IDtmInformation::GetInformation      -> 0x00000000",
          "IDtm::InitNew                        -> 0x00000000 (true)",
          "IDtm::Config                         -> 0x00000000 (true)",
          "IPersistStreamInit::Save             -> 0x00000000",
          "IDtm::PrepareToRelease               -> 0x00000000 (true)"}) {
        EXPECT_NE(run.output.find(step), std::string::npos) << step << "\n" << run.output;
    }
    EXPECT_NE(LineAfter(run.output, "device type ").find("manufacturerId=\"107\" deviceTypeId=\"233\""),
              std::string::npos)
        << run.output;
    const std::string frameThread = LineAfter(run.output, "frame thread ");
    EXPECT_NE(run.output.find("[" + frameThread + "] IDtmEvents::OnPreparedToRelease(DTM_1) -> 0x00000000"),
              std::string::npos)
        << run.output;
}
