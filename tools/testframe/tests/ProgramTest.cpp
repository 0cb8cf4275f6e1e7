// The zelk-testframe program of the build tree.
#include "platform/win32/FilePaths.h"
#include "platform/win32/Registry.h"
#include "tools/simhart/PeltoDeviceImage.h"
#include "tools/testframe/RegistryText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// What a run printed, standard output and error output together, and how it ended. The status is
// the raw wait status of pclose, not the exit code: on Linux an exit with 1 reads as 256. Compare
// it with 0, or take it apart with WIFEXITED and WEXITSTATUS. It stays -1 when the pipe could not
// be opened.
struct ProgramRun {
    std::string output;
    int status = -1;
};

// Runs the program to its end through the shell. The arguments are pasted into the command as they
// are, so callers quote their paths, and '' in a test case reaches the program as an empty
// argument.
ProgramRun Program(const std::string& arguments)
{
    ProgramRun run;
    const std::string command = std::string("\"") + ZELK_TESTFRAME_PROGRAM + "\" " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    std::size_t read = 0;
    // The output is read to its end before pclose: closing the pipe earlier could end a program
    // that is still writing, and waiting without reading could block one that has filled the pipe.
    while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        run.output.append(buffer, read);
    run.status = pclose(pipe);
    return run;
}

// The rest of the line after the first place where start occurs, which need not be the beginning
// of a line. Empty when start is missing; a last line without a line break is taken to the end of
// the text.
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
                               "--serial", "--silent", "--busy", "--parameters", "--instance", "--pictures"})
        EXPECT_NE(run.output.find(option), std::string::npos) << option;

    // A wrong option must be named in the message, quoted, so that the user sees which argument
    // was refused.
    const ProgramRun wrong = Program("--no-such-option");
    EXPECT_NE(wrong.status, 0);
    EXPECT_NE(wrong.output.find("zelk-testframe: unknown argument '--no-such-option'"), std::string::npos);
}

TEST(Program, InstallsLoadsByProgIdAndPrintsTheCallsIntoTheFrame)
{
    const ProgramRun run = Program("--walk");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string folder = LineAfter(run.output, "installed into ");
    // Checked first because an empty name does not exist either, and the next check would then
    // pass without having looked at a folder.
    ASSERT_FALSE(folder.empty()) << run.output;
    EXPECT_FALSE(std::filesystem::exists(folder)) << "the temporary installation stayed";
    // The program prints its frame thread's number once and puts the calling thread in brackets
    // before each call. Searching for both together shows that the call came in on the frame's
    // thread.
    const std::string frameThread = LineAfter(run.output, "frame thread ");
    ASSERT_FALSE(frameThread.empty());
    EXPECT_NE(run.output.find("IDtm::Environment                    -> 0x00000000 (true)"), std::string::npos)
        << run.output;
    for (const char* call : {"IFdtContainer::SaveRequest(DTM_1) -> 0x00000000", "Frame::Save(",
                             "IDtmEvents::OnPreparedToRelease(DTM_1) -> 0x00000000"}) {
        EXPECT_NE(run.output.find("[" + frameThread + "] " + call), std::string::npos) << call << "\n" << run.output;
    }

    // An unknown class must fail the run with a message that repeats the ProgID.
    const ProgramRun missing = Program("--walk --progid No.Such.Class");
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.output.find("the class of No.Such.Class could not be created"), std::string::npos)
        << missing.output;
}

TEST(Program, DrivesTheDtmOfThisDeviceThroughItsLifeCycle)
{
    const ProgramRun run = Program("--walk --pelto");
    ASSERT_EQ(run.status, 0) << run.output;
    // The names are padded to a fixed column in the output, so the spaces before the arrows are
    // part of the searched text.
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
    // Each byte moves the earlier ones up by eight bits: 6B E9 gives 107, then 107 * 256 + 233 =
    // 27625. A field must not be longer than an unsigned long, or its first bytes are shifted out.
    unsigned long value = 0;
    for (BYTE byte : simhart::CPeltoDeviceImage().Field(field))
        value = (value << 8) | byte;
    return value;
}

// Cuts spaces at the end only; text of nothing but spaces becomes empty. It removes the column
// padding of printed names and the fill characters of the image's texts.
std::string Trimmed(const std::string& text)
{
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// A big-endian IEEE single of the image.
float ImageFloat(const std::string& field)
{
    // The number holds the bit pattern, not the value, so it is copied into the float rather than
    // converted: 40F00000 becomes 7.5.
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
    // Zero bytes are skipped wherever they stand, and spaces at the end go with Trimmed.
    if (!packed) {
        for (BYTE byte : bytes)
            if (byte != 0)
                text += static_cast<char>(byte);
    } else {
        // Only whole groups of six bits are read: three bytes give the groups at bits 0, 6, 12 and
        // 18, and a shorter remainder is ignored.
        for (std::size_t bit = 0; bit + 6 <= bytes.size() * 8; bit += 6) {
            unsigned code = 0;
            // Bits are counted from the highest of the first byte, so a character may span two
            // bytes: the second one takes bits 6 and 7 of byte 0 and bits 0 to 3 of byte 1.
            for (std::size_t i = bit; i < bit + 6; ++i)
                code = (code << 1) | ((bytes[i / 8] >> (7 - i % 8)) & 1u);
            // Codes below 32 stand for the characters from 64 on, the others for themselves: 1
            // becomes 'A' (65), 48 stays '0'.
            text += static_cast<char>(code < 32 ? code + 64 : code);
        }
    }
    return Trimmed(text);
}

// The "name value" lines of the block that follows the heading, up to the next empty line.
std::map<std::string, std::string> Block(const std::string& output, const std::string& heading)
{
    std::map<std::string, std::string> lines;
    // The line break belongs to the search, so a heading that is only the beginning of a longer
    // line does not match. Without the heading the map is empty, and at() on it throws, which
    // fails the test.
    std::size_t at = output.find(heading + "\n");
    if (at == std::string::npos)
        return lines;
    at += heading.size() + 1;
    // An empty line has its end where it starts, which stops the loop; so does a last line without
    // a line break.
    for (std::size_t end = output.find('\n', at); end != std::string::npos && end > at;
         at = end + 1, end = output.find('\n', at)) {
        const std::string line = output.substr(at, end - at);
        // A line too short to reach the value column ends the block as well, which keeps the
        // substr calls below within the line.
        if (line.size() < 21)
            break;
        // The columns are fixed: two spaces, 18 characters of name, one space, then the value from
        // column 21. If a name came twice, the later value would stay.
        lines[Trimmed(line.substr(2, 18))] = Trimmed(line.substr(21));
    }
    return lines;
}

// A printed "number unit" value: its number and its unit.
std::pair<double, std::string> Quantity(const std::string& text)
{
    // "20.000 mA" gives 20 and "mA"; a number alone gives an empty unit. Text that does not begin
    // with a number makes stod throw, which fails the test.
    const std::size_t space = text.find(' ');
    return {std::stod(text.substr(0, space)), space == std::string::npos ? "" : text.substr(space + 1)};
}

} // namespace

TEST(Program, TheMainJobUploadsPrintsSavesReloadsAndReleasesTheDtmOfThisDevice)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zelk-mainjob-test-" + std::to_string(getpid()));
    // The process id keeps test runs at the same time apart; a folder left under the same id is
    // cleared first. The folder is then made here because the program does not create the folder
    // of its output files: a missing one is an error, as the failure cases below show.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path parameters = folder / "parameters.xml";
    const std::filesystem::path instance = folder / "instance.bin";

    // One run gives everything the checks below need: the printed report, the parameter document
    // and the saved instance.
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
    // The printed type is the low byte of the expanded device type: 27625 & 0xFF = 233. The high
    // byte repeats the manufacturer, 107.
    EXPECT_EQ(Trimmed(LineAfter(run.output, "  device type id     ")), std::to_string(expanded & 0xFF));
    EXPECT_EQ(Trimmed(LineAfter(run.output, "  slave address      ")), std::to_string(ImageNumber("polling_address")));
    EXPECT_EQ(Trimmed(LineAfter(run.output, "  data set           ")), "allDataLoaded");
    // Packed ASCII in the image must arrive as plain text in the document. The tag comes from the
    // device, so the match shows that the upload replaced the DTM's default data.
    EXPECT_EQ(Block(run.output, "the DTM's parameter document:").at("tag"), ImageText("tag", true))
        << "the tag the upload read from the device is the DTM's tag\n"
        << run.output;

    // What the DTM's controls would show, against the image: the configuration from the data set
    // the upload filled, the process values from the values read from the device.
    const auto values = Block(run.output, "the device's values, as the DTM's controls read them:");
    // This also gives the later comparison with the second DTM its weight: two missing blocks
    // would be equal too.
    ASSERT_FALSE(values.empty()) << run.output;
    EXPECT_EQ(values.at("tag"), ImageText("tag", true));
    EXPECT_EQ(values.at("long tag"), ImageText("long_tag", false));
    EXPECT_EQ(values.at("descriptor"), ImageText("descriptor", true));
    // The serial number as the controls' identification area shows it; the device id of command 0 apart.
    EXPECT_EQ(values.at("serial number"), ImageText("serial_number", false));
    // The device id is a number in the image, while the serial number above is text; they are
    // separate fields and must not be mixed up.
    EXPECT_EQ(values.at("device id"), std::to_string(ImageNumber("device_id")));
    // The image's primary variable is its pressure (code 1), in bar (HART unit code 7).
    ASSERT_EQ(ImageNumber("pv_code"), 1u);
    // The units in the table below are fixed texts, so the image must really use this unit. If the
    // image changes, this stops the test before misleading differences appear.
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
        // The tolerance leaves room for the rounding of a value printed as decimal text; the unit
        // has to match exactly.
        EXPECT_NEAR(number, quantity.expected, 0.005);
        EXPECT_EQ(unit, quantity.unit);
    }
    EXPECT_EQ(values.at("device status"), "0") << "the image answers every command with the status byte 0";
    // The second DTM was loaded from the saved instance, so equal maps mean that no value in the
    // block was lost or changed by saving and loading.
    EXPECT_EQ(Block(run.output, "the second DTM's values:"), values) << run.output;

    EXPECT_NE(run.output.find("a second DTM loaded from the saved instance holds the same data"), std::string::npos);
    EXPECT_NE(run.output.find("both DTMs released, the DTM library unloaded"), std::string::npos) << run.output;

    std::ifstream document(parameters);
    std::stringstream text;
    text << document.rdbuf();
    // The document is read back from the disk: the program's own report would not show that the
    // file was written.
    EXPECT_NE(text.str().find("dataSetState=\"allDataLoaded\""), std::string::npos) << text.str();
    ASSERT_TRUE(std::filesystem::exists(instance));
    // The report gives the size as the number between the bracket and the next space; it must be
    // the size of the file that is really there.
    EXPECT_EQ(std::to_string(std::filesystem::file_size(instance)),
              LineAfter(run.output, "saved the DTM instance (")
                  .substr(0, LineAfter(run.output, "saved the DTM instance (").find(' ')));
    std::filesystem::remove_all(folder);
}

TEST(Program, EveryFailureOfTheMainJobNamesWhatFailedAndEndsWithStatusOne)
{
    // One failing run: its arguments, and a text that the output must contain to name what failed.
    struct Case {
        const char* arguments;
        const char* message;
        // For a device that the identity check refuses: its reason, after which the upload ends
        // without its progress bar reaching 100 %.
        const char* identityReason;
    };
    // Used twice: as the message to find, and as the start from which LineAfter takes the reason,
    // so the reason has to stand on the same line.
    const char* const failed = "zelk-testframe: the upload of the device's configuration failed: ";
    // The expected numbers follow from the expanded type, manufacturer * 256 + own type: the DTM's
    // 107 and 233 give 27625. With manufacturer 5 the device reports 5 * 256 + 233 = 1513, with
    // type 7 it reports 107 * 256 + 7 = 27399. A changed revision leaves the type as it is.
    const Case cases[] = {
        {"--silent", failed, "Cannot connect to the device."},
        {"--busy", failed, "The connected device could not be identified."},
        // A HART 7 device: the manufacturer of bytes 17 and 18, the expanded device type of bytes 1
        // and 2 (the manufacturer's low byte, then its own type).
        {"--manufacturer 5", failed,
         "Expected: manufacturer 107, device type 27625, device revision 2. Found: manufacturer 5, device type "
         "1513, device revision 2."},
        {"--device-type 7", failed,
         "Expected: manufacturer 107, device type 27625, device revision 2. Found: manufacturer 107, device type "
         "27399, device revision 2."},
        {"--revision 3", failed,
         "Expected: manufacturer 107, device type 27625, device revision 2. Found: manufacturer 107, device type "
         "27625, device revision 3."},
        {"--parameters /nonexistent/folder/parameters.xml",
         "zelk-testframe: writing the parameter document to /nonexistent/folder/parameters.xml failed: No such file "
         "or directory\n",
         nullptr},
        {"--instance /nonexistent/folder/instance.bin",
         "zelk-testframe: writing the saved instance to /nonexistent/folder/instance.bin failed: No such file or "
         "directory\n",
         nullptr},
        {"--instance /proc/version", "zelk-testframe: writing the saved instance to /proc/version failed: ", nullptr},
        {"--pictures /proc/version", "zelk-testframe: the pictures folder /proc/version is a file, not a folder\n",
         nullptr},
        {"--pictures /proc/version/pictures",
         "zelk-testframe: the pictures folder /proc/version/pictures cannot be made: ", nullptr},
    };
    for (const Case& failure : cases) {
        SCOPED_TRACE(failure.arguments);
        const ProgramRun run = Program(failure.arguments);
        // An exit with exactly 1 is required; a run ended by a signal would also have a status
        // other than 0.
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status << "\n" << run.output;
        EXPECT_NE(run.output.find(failure.message), std::string::npos) << run.output;
        // The closing success line must not appear after a failure.
        EXPECT_EQ(run.output.find("both DTMs released"), std::string::npos);
        // Null for the file and folder failures: they have no reason from the upload, and nothing
        // is claimed about their progress bar.
        if (failure.identityReason) {
            EXPECT_NE(LineAfter(run.output, failed).find(failure.identityReason), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find("100%"), std::string::npos) << "the bar closes without reaching its end\n"
                                                                  << run.output;
        }
    }
}

TEST(Program, AWrongArgumentNamesWhatIsWrongWithItAndEndsWithStatusTwo)
{
    // The numbers lie just outside the ranges: 16777215 is the largest value of three bytes, 65535
    // of two, 255 of one. Options that exclude each other are given in both orders where the order
    // could change which one is noticed. An empty text is a case of its own, apart from a missing
    // value.
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"--serial 16777216", "--serial takes a number of 0 to 16777215, not '16777216'"},
        {"--serial -1", "--serial takes a number of 0 to 16777215, not '-1'"},
        {"--revision x", "--revision takes a number of 0 to 255, not 'x'"},
        {"--manufacturer 65536", "--manufacturer takes a number of 0 to 65535, not '65536'"},
        {"--device-type", "--device-type needs a value"},
        {"--silent --busy", "--silent and --busy exclude each other"},
        {"--busy --silent", "--silent and --busy exclude each other"},
        {"--folder", "--folder needs a value"},
        {"--folder ''", "--folder needs a value, not an empty text"},
        {"--parameters ''", "--parameters needs a value, not an empty text"},
        {"--instance ''", "--instance needs a value, not an empty text"},
        {"--pictures", "--pictures needs a value"},
        {"--pictures ''", "--pictures needs a value, not an empty text"},
        {"--walk --pictures pictures", "--pictures is an option of the main job, not of --walk"},
        {"--keep", "--keep is an option of --walk"},
        {"--no-such-option", "unknown argument '--no-such-option'"},
        {"--walk --pelto --dtm /some/library.so", "--pelto and --dtm exclude each other"},
        {"--walk --dtm /some/library.so --pelto", "--pelto and --dtm exclude each other"},
        {"--walk --pelto --progid Some.Class", "--pelto and --progid exclude each other"},
        {"--walk --dtm ''", "--dtm needs a value, not an empty text"},
        {"--walk --library", "--library needs a value"},
        {"--walk --serial 5", "--serial is an option of the main job, not of --walk"},
    };
    for (const auto& wrong : cases) {
        SCOPED_TRACE(wrong.arguments);
        const ProgramRun run = Program(wrong.arguments);
        // Status 2 keeps a wrong call apart from a job that failed, which ends with 1.
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 2) << run.output;
        // Searching backwards from position 0 can match only at the very beginning, so the message
        // must be the first output, followed by an empty line and the usage.
        EXPECT_EQ(run.output.rfind(std::string("zelk-testframe: ") + wrong.message + "\n\nUsage: zelk-testframe", 0),
                  0u)
            << run.output;
        // The arguments are refused before anything is installed.
        EXPECT_EQ(run.output.find("installed into"), std::string::npos) << run.output;
    }
}

namespace {

// The program started with its output on a pipe, read line by line.
class RunningProgram {
public:
    // Starts the program directly, without a shell between, so that Pid() is the program itself
    // and a signal sent to it reaches the right process. If the pipe or the fork fails, the pid
    // stays at or below 0, which the tests check first.
    explicit RunningProgram(const std::vector<std::string>& arguments)
    {
        int pipe[2];
        if (::pipe(pipe) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            // Both outputs go into the same pipe, so messages on the error output are seen as
            // well. The original ends are closed afterwards so that the new program does not
            // inherit them as further open files.
            dup2(pipe[1], STDOUT_FILENO);
            dup2(pipe[1], STDERR_FILENO);
            close(pipe[0]);
            close(pipe[1]);
            // execv takes pointers to non-const characters but does not change them, hence the
            // casts. The list starts with the program's name and must end with a null pointer.
            std::vector<char*> argv{const_cast<char*>(ZELK_TESTFRAME_PROGRAM)};
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(ZELK_TESTFRAME_PROGRAM, argv.data());
            // Reached only when execv fails. _exit skips the exit handlers and the buffered output
            // that the child copied from the test process.
            _exit(127);
        }
        // The parent must give up its own writing end, or reading would never come to the end of
        // the output.
        close(pipe[1]);
        m_output = fdopen(pipe[0], "r");
    }
    // A test that an ASSERT leaves early still has its program running: it is killed and waited
    // for, so no process stays behind. After Wait the pid is not signalled again, since the system
    // may have given it to another process.
    ~RunningProgram()
    {
        if (m_pid > 0 && !m_ended) {
            kill(m_pid, SIGKILL);
            Wait();
        }
        if (m_output)
            std::fclose(m_output);
    }
    // A copy would kill the same process and close the same file a second time.
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t Pid() const { return m_pid; }

    // The rest of the line that starts with start; empty when the output ends first.
    std::string LineAfter(const std::string& start)
    {
        // Reading goes forward only: lines passed over are kept in Seen() but are not searched
        // again, so ask for lines in the order they are printed. A line longer than the buffer is
        // handled in pieces, each compared as if it were a line.
        char line[4096];
        while (m_output && std::fgets(line, sizeof(line), m_output)) {
            std::string text = line;
            m_seen += text;
            if (text.rfind(start, 0) == 0)
                return text.substr(start.size(), text.find('\n') - start.size());
        }
        return {};
    }
    // What has been read so far, for the messages of failed checks.
    const std::string& Seen() const { return m_seen; }
    // The output up to its end: that of every process that holds it.
    std::string Rest()
    {
        // Reads through the same stream as LineAfter, so output that is already in its buffer is
        // not lost.
        std::string rest;
        char buffer[4096];
        std::size_t read = 0;
        while (m_output && (read = std::fread(buffer, 1, sizeof(buffer), m_output)) > 0)
            rest.append(buffer, read);
        m_seen += rest;
        return rest;
    }

    // The program's wait status once it ended.
    int Wait()
    {
        int status = 0;
        // A signal to the test process can interrupt the wait; then it is simply repeated.
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Tells the destructor that the process is gone. Call Wait once: a second waitpid finds no
        // child and the status would read as 0, a normal end.
        m_ended = true;
        return status;
    }

private:
    pid_t m_pid = -1;
    std::FILE* m_output = nullptr;
    std::string m_seen;
    bool m_ended = false;
};

} // namespace

TEST(Program, CtrlCOrSigtermRemovesTheTemporaryInstallation)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        RunningProgram program({});
        ASSERT_GT(program.Pid(), 0);
        // Waits until the folder is reported, so the signal arrives while the installation exists.
        // Sent earlier, it could end the program with nothing to remove, and the test would prove
        // nothing.
        const std::string folder = program.LineAfter("installed into ");
        ASSERT_FALSE(folder.empty()) << program.Seen();
        ASSERT_TRUE(std::filesystem::exists(folder));
        ASSERT_EQ(kill(program.Pid(), signal), 0);
        const int status = program.Wait();
        // The program must end by the signal itself, not by an exit code after catching it, so
        // that a calling shell sees the interruption.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
        // The folder has to be gone as soon as the program has ended; unlike in the next test, no
        // other process is waited for.
        EXPECT_FALSE(std::filesystem::exists(folder)) << "the temporary installation stayed";
    }
}

TEST(Program, TheTemporaryInstallationGoesAlsoWhenACrashOrAKillEndsTheJob)
{
    // SIGKILL cannot be caught, so the killed process has no chance to clean up; another process
    // has to remove the folder.
    for (const int signal : {SIGKILL, SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(strsignal(signal));
        RunningProgram program({});
        ASSERT_GT(program.Pid(), 0);
        const std::string folder = program.LineAfter("installed into ");
        ASSERT_FALSE(folder.empty()) << program.Seen();
        ASSERT_TRUE(std::filesystem::exists(folder));
        ASSERT_EQ(kill(program.Pid(), signal), 0);
        const int status = program.Wait();
        // Only a successful end is ruled out here; how exactly the crash is reported is left open.
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        // The output ends once the last process that holds it, the job's guard, has ended.
        program.Rest();
        EXPECT_FALSE(std::filesystem::exists(folder)) << "the temporary installation stayed\n" << program.Seen();
        // If the check above failed, the test still leaves no installation behind.
        std::filesystem::remove_all(folder);
    }
}

TEST(Program, TheMainJobInstallsAsTheInstallRuleDoesIntoOneFolder)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zelk-mainjob-install-test-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    // With a folder given by the user the installation stays after the run, so its files and its
    // registry can be examined below.
    const ProgramRun run = Program("--folder \"" + folder.string() + "\"");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("installed into " + folder.string() + "\n"), std::string::npos) << run.output;

    // The libraries lie in one folder and are registered from there, the outside classes too.
    const std::filesystem::path installed = folder / "ZELK_HART_PELTO";
    for (const char* file : {"libZELK_HART_PELTO.so", "libplatform.so", "libzelk_commeventsproxy.so",
                             "libCORVANTSatellite_01.so", "XML/DTMSettings.xml"})
        EXPECT_TRUE(std::filesystem::is_regular_file(installed / file)) << file;
    const char* old = std::getenv(platform::kRegistryFileVariable);
    // The text is copied because setenv may change or free what getenv pointed to. After that, old
    // is used only to tell an unset variable from an empty one.
    const std::string saved = old ? old : "";
    // Points this process's registry at the file the program wrote into its folder, so that
    // ClassesText reads what that run registered.
    setenv(platform::kRegistryFileVariable, (folder / "registry").c_str(), 1);
    // Each class must name the library in the common folder, not the one in the build tree from
    // which it was copied.
    const struct {
        const wchar_t* clsid;
        const char* library;
    } classes[] = {
        {L"{F40E95DA-D29C-4C89-9E07-89F616011585}", "libzelk_commeventsproxy.so"},
        {L"{1F876E6A-6836-4A46-A725-71C7CC9E8772}", "libCORVANTSatellite_01.so"},
        {L"{FD3A93BA-FF89-4855-AA28-C2997152E643}", "libZELK_HART_PELTO.so"},
    };
    for (const auto& registered : classes)
        EXPECT_EQ(platform::ToSystemPath(
                      testframe::ClassesText(std::wstring(L"CLSID\\") + registered.clsid + L"\\InprocServer32")),
                  (installed / registered.library).string());
    // The variable belongs to the whole test process; later tests must find it as it was, set or
    // unset.
    if (old)
        setenv(platform::kRegistryFileVariable, saved.c_str(), 1);
    else
        unsetenv(platform::kRegistryFileVariable);
    std::filesystem::remove_all(folder);
}

TEST(Program, RunsADeviceMethodByNameWithAnAnswerScriptAndPrintsItsPagesAndCommands)
{
    const ProgramRun help = Program("--method --help");
    EXPECT_EQ(help.status, 0);
    for (const char* text : {"--answers", "select N", "enter TAG TEXT", "press WORD [TAG TEXT]", "cancel"})
        EXPECT_NE(help.output.find(text), std::string::npos) << text;

    // An array rather than a pointer to the literal, because mkstemp writes the chosen name over
    // the six X.
    char path[] = "/tmp/zelk-method-script-XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    // Each line answers one waiting page in turn; the line with # is only a remark.
    const std::string script = "# 20 mA, then the end of the test\nselect 1\nok\nselect 3\nok\n";
    ASSERT_EQ(write(descriptor, script.data(), script.size()), static_cast<ssize_t>(script.size()));
    close(descriptor);
    const ProgramRun run = Program(std::string("--method transmitter_loop_test --answers ") + path);
    EXPECT_EQ(run.status, 0) << run.output;
    // The values are IEEE singles in hexadecimal: 41A00000 is 20.0, the chosen current, and
    // 00000000 is 0, sent when the test ends. They are searched as one text, so no other line may
    // come between them.
    EXPECT_NE(run.output.find("command 40 request 41A00000\ncommand 40 request 00000000\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("page \"Loop test\" \"The field device output is fixed at 20.000 mA\""),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("end transmitter_loop_test"), std::string::npos) << run.output;

    // A device menu is the menu display's page: the value entered on it and its option pressed.
    std::ofstream(path) << "select 0\npress OK 557 7.5\n";
    const ProgramRun menu = Program(std::string("--method meth_simulate_dv --answers ") + path);
    // The page lists the ids of its controls; 557, which the script fills, has to be among them.
    EXPECT_NE(menu.output.find("menu 1005104 controls: 538 547 557 465 466 OK Cancel\n"), std::string::npos)
        << menu.output;
    EXPECT_NE(menu.output.find("command 79 request 0101"), std::string::npos) << menu.output;
    // 7.5 as an IEEE single is 40F00000. Finding it in the commands shows that the text entered on
    // the page became the number sent to the device.
    EXPECT_NE(menu.output.find("40F00000"), std::string::npos) << "7.5 was taken from the page\n" << menu.output;
    EXPECT_NE(menu.output.find("end meth_simulate_dv"), std::string::npos) << menu.output;

    // A script that does not fit the pages fails the run; a wrong line or name is a wrong argument.
    std::ofstream(path) << "ok\n";
    // The first page asks for a choice, so a plain ok does not fit it.
    EXPECT_NE(Program(std::string("--method transmitter_loop_test --answers ") + path).status, 0);
    // The temporary stream empties the file, writes the line and closes at the end of the
    // statement, so the program started next reads the complete new script.
    std::ofstream(path) << "push 3\n";
    const ProgramRun wrongLine = Program(std::string("--method transmitter_loop_test --answers ") + path);
    EXPECT_NE(wrongLine.output.find("line 1: unknown answer 'push'"), std::string::npos) << wrongLine.output;
    // The three ways a press can be malformed: no option word, an id without its text, and an id
    // that is not a number. Each error must give the line.
    const struct {
        const char* line;
        const char* error;
    } wrongPresses[] = {
        {"press\n", "line 1: press needs an option word"},
        {"press OK 557\n", "line 1: press takes pairs of a parameter id and a text"},
        {"press OK value 7.5\n", "line 1: press takes pairs of a parameter id and a text"},
    };
    for (const auto& wrong : wrongPresses) {
        std::ofstream(path) << wrong.line;
        const ProgramRun pressed = Program(std::string("--method meth_simulate_dv --answers ") + path);
        EXPECT_NE(pressed.status, 0) << wrong.line;
        EXPECT_NE(pressed.output.find(wrong.error), std::string::npos) << pressed.output;
    }
    // The script still holds the last malformed press line, yet the output must name the unknown
    // method.
    EXPECT_NE(Program(std::string("--method no_such_method --answers ") + path).output.find("no device method"),
              std::string::npos);
    std::remove(path);
}

TEST(Program, AScriptWithoutAnAnswerForAWaitingPageNamesThePageAndLineAndCancelsTheMethod)
{
    char path[] = "/tmp/zelk-method-script-XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    // 20 mA is chosen; the page that shows the fixed current waits for OK, which the script does not give.
    const std::string script = "select 1\nselect 2\n";
    ASSERT_EQ(write(descriptor, script.data(), script.size()), static_cast<ssize_t>(script.size()));
    close(descriptor);
    // The first answer fits and fixes the current, so the run fails in the middle of the method,
    // with the device in a state that has to be undone.
    const ProgramRun run = Program(std::string("--method transmitter_loop_test --answers ") + path);
    std::remove(path);
    // A script that does not fit is a failed run, status 1, not a wrong argument, status 2.
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status << "\n" << run.output;
    // The message gives the page's title and text, and the script's line with its number, which is
    // what a user needs to correct the script.
    EXPECT_NE(run.output.find("zelk-testframe --method: the page \"Loop test\" \"The field device output is fixed at "
                              "20.000 mA\" waits for an answer, but line 2 (select 2) does not fit it; the method is "
                              "cancelled\n"),
              std::string::npos)
        << run.output;
    // The cancel ran the method's abort: the device left the fixed current and the run ended.
    EXPECT_NE(run.output.find("command 40 request 41A00000\ncommand 40 request 00000000\n"), std::string::npos)
        << run.output;
    // The method's end is reported after a cancel too, so this line alone does not mean success;
    // the exit status tells.
    EXPECT_NE(run.output.find("end transmitter_loop_test"), std::string::npos) << run.output;
}
