// The zelk-testframe program of the build tree.
#include "tools/simhart/PeltoDeviceImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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
    for (const char* option : {"--progid", "--walk", "--folder", "--manufacturer", "--device-type", "--revision",
                               "--serial", "--silent", "--busy", "--parameters", "--instance"})
        EXPECT_NE(run.output.find(option), std::string::npos) << option;

    const ProgramRun wrong = Program("--no-such-option");
    EXPECT_NE(wrong.status, 0);
    EXPECT_NE(wrong.output.find("unknown or incomplete argument '--no-such-option'"), std::string::npos);
}

TEST(Program, InstallsLoadsByProgIdAndPrintsTheCallsIntoTheFrame)
{
    const ProgramRun run = Program("--walk");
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

    const ProgramRun missing = Program("--walk --progid No.Such.Class");
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.output.find("the class of No.Such.Class could not be created"), std::string::npos)
        << missing.output;
}

TEST(Program, DrivesTheDtmOfThisDeviceThroughItsLifeCycle)
{
    const ProgramRun run = Program("--walk --pelto");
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

namespace {

// A big-endian field of the simulated device's image as a number.
unsigned long ImageNumber(const std::string& field)
{
    unsigned long value = 0;
    for (BYTE byte : simhart::CPeltoDeviceImage().Field(field))
        value = (value << 8) | byte;
    return value;
}

std::string Trimmed(const std::string& text)
{
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// A big-endian IEEE single of the image.
float ImageFloat(const std::string& field)
{
    const std::uint32_t bits = static_cast<std::uint32_t>(ImageNumber(field));
    float value = 0;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// A field of the image as text: packed ASCII (four 6-bit characters in three bytes) or plain ASCII,
// without the padding at its end.
std::string ImageText(const std::string& field, bool packed)
{
    const std::vector<BYTE> bytes = simhart::CPeltoDeviceImage().Field(field);
    std::string text;
    if (!packed) {
        for (BYTE byte : bytes)
            if (byte != 0)
                text += static_cast<char>(byte);
    } else {
        for (std::size_t bit = 0; bit + 6 <= bytes.size() * 8; bit += 6) {
            unsigned code = 0;
            for (std::size_t i = bit; i < bit + 6; ++i)
                code = (code << 1) | ((bytes[i / 8] >> (7 - i % 8)) & 1u);
            text += static_cast<char>(code < 32 ? code + 64 : code);
        }
    }
    return Trimmed(text);
}

// The "name value" lines of the block that follows the heading, up to the next empty line.
std::map<std::string, std::string> Block(const std::string& output, const std::string& heading)
{
    std::map<std::string, std::string> lines;
    std::size_t at = output.find(heading + "\n");
    if (at == std::string::npos)
        return lines;
    at += heading.size() + 1;
    for (std::size_t end = output.find('\n', at); end != std::string::npos && end > at;
         at = end + 1, end = output.find('\n', at)) {
        const std::string line = output.substr(at, end - at);
        if (line.size() < 21)
            break;
        lines[Trimmed(line.substr(2, 18))] = Trimmed(line.substr(21));
    }
    return lines;
}

// A printed "number unit" value: its number and its unit.
std::pair<double, std::string> Quantity(const std::string& text)
{
    const std::size_t space = text.find(' ');
    return {std::stod(text.substr(0, space)), space == std::string::npos ? "" : text.substr(space + 1)};
}

} // namespace

TEST(Program, TheMainJobUploadsPrintsSavesReloadsAndReleasesTheDtmOfThisDevice)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zelk-mainjob-test-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path parameters = folder / "parameters.xml";
    const std::filesystem::path instance = folder / "instance.bin";

    const ProgramRun run =
        Program("--parameters \"" + parameters.string() + "\" --instance \"" + instance.string() + "\"");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::filesystem::exists(LineAfter(run.output, "installed into "))) << "the temporary folder stayed";
    EXPECT_NE(run.output.find("] 100%"), std::string::npos) << "the progress bar reached its end\n" << run.output;
    EXPECT_NE(run.output.find("connected, identity checked (command 0), configuration uploaded"), std::string::npos)
        << run.output;

    // What the DTM reports of the device it talked to, against the simulated device's own image.
    const unsigned long expanded = ImageNumber("device_type");
    EXPECT_EQ(Trimmed(LineAfter(run.output, "  manufacturer id    ")), std::to_string(ImageNumber("manufacturer_id")));
    EXPECT_EQ(Trimmed(LineAfter(run.output, "  device type id     ")), std::to_string(expanded & 0xFF));
    EXPECT_EQ(Trimmed(LineAfter(run.output, "  slave address      ")), std::to_string(ImageNumber("polling_address")));
    EXPECT_EQ(Trimmed(LineAfter(run.output, "  data set           ")), "allDataLoaded");
    EXPECT_EQ(Block(run.output, "the DTM's parameter document:").at("tag"), ImageText("tag", true))
        << "the tag the upload read from the device is the DTM's tag\n"
        << run.output;

    // What the DTM's controls would show, against the image: the configuration from the data set
    // the upload filled, the process values from the values read from the device.
    const auto values = Block(run.output, "the device's values, as the DTM's controls read them:");
    ASSERT_FALSE(values.empty()) << run.output;
    EXPECT_EQ(values.at("tag"), ImageText("tag", true));
    EXPECT_EQ(values.at("long tag"), ImageText("long_tag", false));
    EXPECT_EQ(values.at("descriptor"), ImageText("descriptor", true));
    EXPECT_EQ(values.at("serial number"), std::to_string(ImageNumber("device_id")));
    // The image's primary variable is its pressure (code 1), in bar (HART unit code 7).
    ASSERT_EQ(ImageNumber("pv_code"), 1u);
    ASSERT_EQ(ImageNumber("dv1.unit"), 7u);
    const struct {
        const char* name;
        float expected;
        const char* unit;
    } quantities[] = {
        {"primary variable", ImageFloat("dv1.value"), "bar"},
        {"lower range value", ImageFloat("lrv"), "bar"},
        {"upper range value", ImageFloat("urv"), "bar"},
        {"loop current", ImageFloat("loop_current"), "mA"},
    };
    for (const auto& quantity : quantities) {
        SCOPED_TRACE(quantity.name);
        const auto [number, unit] = Quantity(values.at(quantity.name));
        EXPECT_NEAR(number, quantity.expected, 0.005);
        EXPECT_EQ(unit, quantity.unit);
    }
    EXPECT_EQ(values.at("device status"), "0") << "the image answers every command with the status byte 0";
    EXPECT_EQ(Block(run.output, "the second DTM's values:"), values) << run.output;

    EXPECT_NE(run.output.find("a second DTM loaded from the saved instance holds the same data"), std::string::npos);
    EXPECT_NE(run.output.find("both DTMs released, the DTM library unloaded"), std::string::npos) << run.output;

    std::ifstream document(parameters);
    std::stringstream text;
    text << document.rdbuf();
    EXPECT_NE(text.str().find("dataSetState=\"allDataLoaded\""), std::string::npos) << text.str();
    ASSERT_TRUE(std::filesystem::exists(instance));
    EXPECT_EQ(std::to_string(std::filesystem::file_size(instance)),
              LineAfter(run.output, "saved the DTM instance (")
                  .substr(0, LineAfter(run.output, "saved the DTM instance (").find(' ')));
    std::filesystem::remove_all(folder);
}

TEST(Program, EveryFailureOfTheMainJobNamesWhatFailedAndEndsWithStatusOne)
{
    struct Case {
        const char* arguments;
        const char* message;
        // For a device that the identity check refuses: its reason, after which the upload ends
        // without its progress bar reaching 100 %.
        const char* identityReason;
    };
    const char* const failed = "zelk-testframe: the upload of the device's configuration failed: ";
    const Case cases[] = {
        {"--silent", failed, "Cannot connect to the device."},
        {"--busy", failed, "The connected device could not be identified."},
        {"--manufacturer 5", failed,
         "Expected: manufacturer 107, device type 233, device revision 2. Found: manufacturer 5, device type 233, "
         "device revision 2."},
        {"--device-type 7", failed,
         "Expected: manufacturer 107, device type 233, device revision 2. Found: manufacturer 107, device type 7, "
         "device revision 2."},
        {"--revision 3", failed,
         "Expected: manufacturer 107, device type 233, device revision 2. Found: manufacturer 107, device type "
         "233, device revision 3."},
        {"--parameters /nonexistent/folder/parameters.xml",
         "zelk-testframe: writing the parameter document to /nonexistent/folder/parameters.xml failed", nullptr},
        {"--instance /nonexistent/folder/instance.bin",
         "zelk-testframe: writing the saved instance to /nonexistent/folder/instance.bin failed", nullptr},
    };
    for (const Case& failure : cases) {
        SCOPED_TRACE(failure.arguments);
        const ProgramRun run = Program(failure.arguments);
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status << "\n" << run.output;
        EXPECT_NE(run.output.find(failure.message), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("both DTMs released"), std::string::npos);
        if (failure.identityReason) {
            EXPECT_NE(LineAfter(run.output, failed).find(failure.identityReason), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find("100%"), std::string::npos) << "the bar closes without reaching its end\n"
                                                                  << run.output;
        }
    }
    for (const char* wrong : {"--serial 16777216", "--revision x", "--silent --busy", "--folder"}) {
        SCOPED_TRACE(wrong);
        const ProgramRun run = Program(wrong);
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 2) << run.output;
        EXPECT_NE(run.output.find("unknown or incomplete argument"), std::string::npos) << run.output;
    }
}
