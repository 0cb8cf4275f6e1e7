// zelk-testframe: by default the main job (the DTM of this device against the embedded simulated
// transmitter, see MainJob.h); with --walk it installs a DTM into a temporary folder, creates it by
// ProgID on the frame thread, walks it through the first steps of its life cycle and prints every
// call it made into the frame.
#include "platform/com/Activation.h"
#include "platform/win32/FilePaths.h"
#include "tools/testframe/LiveControlWindow.h"
#include "tools/testframe/MainJob.h"
#include "tools/testframe/TerminationCleanup.h"
#include "tools/testframe/TestFrame.h"
#include "tools/testframe/program/MethodRun.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {

// Printed whole in two places: on stdout for --help, with exit status 0, and on stderr by Wrong,
// below the message. A new option needs its text here, a branch in the parser of its mode and an
// entry in MainJobOption or WalkOption, or the other mode reports it as unknown.
const char* const kUsage =
    "Usage: zelk-testframe [--folder FOLDER] [--manufacturer ID] [--device-type ID] [--revision N]\n"
    "                      [--serial N] [--silent | --busy] [--parameters FILE] [--instance FILE]\n"
    "                      [--pictures FOLDER] [--show FUNCTION]\n"
    "       zelk-testframe --method NAME --answers FILE [--language FILE]   (--method --help)\n"
    "       zelk-testframe --walk [--pelto | --dtm LIBRARY [--progid PROGID]] [--library LIBRARY]... [--keep]\n"
    "\n"
    "Without --walk: installs the DTM of this device (libZELK_HART_PELTO.so with its files and the\n"
    "outside COM classes, as cmake --install does) into a folder of its own, creates it by ProgID\n"
    "ZELK_HART_PELTO.DTMCore, walks its life cycle (InitNew, Environment, InitNew with the device\n"
    "type, Config, SetCommunication with the frame's channel to the embedded simulated transmitter),\n"
    "uploads the device's configuration with a progress bar, prints what the DTM's parameter document says of\n"
    "the device and the device's values as the DTM's controls read them (tag, long tag, descriptor,\n"
    "serial number, device id, range values and primary variable with their unit, loop current,\n"
    "device status; \"not available\" for a value the DTM does not hold as current), saves the\n"
    "instance, loads it into a second instance, checks that it shows the same values and releases\n"
    "both. A failure prints what failed and ends with exit status 1 (2 for a wrong argument). Its\n"
    "temporary folder goes at every end: ended by Ctrl-C or SIGTERM it removes it first; ended otherwise\n"
    "(a crash, an abort, SIGKILL) a guard process of its own removes it afterwards. What the user\n"
    "exports from a control of --show stays in the user's documents folder ($XDG_DOCUMENTS_DIR, else\n"
    "~/Documents).\n"
    "\n"
    "  --folder FOLDER       install into FOLDER and keep it (default: a temporary folder, removed)\n"
    "  --manufacturer ID     the simulated device's manufacturer id (default 107)\n"
    "  --device-type ID      its device type (default 233)\n"
    "  --revision N          its device revision (default 2)\n"
    "  --serial N            its device id, the number of 0 to 16777215 that command 0 answers\n"
    "                        (default 662316; the serial number the controls show is the device's own)\n"
    "  --silent              the device does not answer (every exchange times out)\n"
    "  --busy                the device stays busy (answers every command busy)\n"
    "  --parameters FILE     write the DTM's parameter document to FILE\n"
    "  --instance FILE       write the saved DTM instance to FILE\n"
    "  --pictures FOLDER     after the upload, open the five controls in turn for their DTM functions\n"
    "                        (3, 10, 11, 12, 13) and write a PNG of every navigation entry and tab page\n"
    "                        into FOLDER, with index.txt listing file, label and view id per line\n"
    "  --show FUNCTION       after the upload, show the control of a DTM function in an X11 window of\n"
    "                        $DISPLAY and go on once the window is closed or the control closes itself;\n"
    "                        FUNCTION: online or 3, observe or 11, simulation or 13, diagnosis or 12,\n"
    "                        about or 10 (without a display it fails before installing anything)\n"
    "\n"
    "With --walk, plays an FDT frame for a DTM: installs into a fresh temporary folder (a registry file of its\n"
    "own, the DTM's folder with settings, branding and language files, the XDR schema folder),\n"
    "registers the outside COM classes (communication-events proxy, satellite server) and the DTM\n"
    "library, creates the DTM by ProgID on the frame's single-threaded apartment, calls\n"
    "IPersistStreamInit::InitNew, IDtm::Environment, IDtm::InitNew and IDtm::PrepareToRelease, and\n"
    "prints every call the DTM made into the frame with its thread.\n"
    "\n"
    "  --walk             this walk instead of the main job\n"
    "  --pelto            the DTM of this device (the build tree's libZELK_HART_PELTO.so with its own\n"
    "                     files, ProgID ZELK_HART_PELTO.DTMCore): also reads its information, calls\n"
    "                     IDtm::InitNew with its first device type, IDtm::Config and saves it\n"
    "  --dtm LIBRARY      the DTM library (default: the test DTM of the build tree)\n"
    "  --progid PROGID    the ProgID to create (default: ZelkTest.TestDtm.1)\n"
    "  --library LIBRARY  another COM library to register (may be repeated)\n"
    "  --keep             keep the installation folder and print its path\n"
    "  --help             print this text\n";

// Returns a temporary, so a c_str() taken from it in a printf argument is valid until the end of
// that statement and must not be stored.
std::string Narrow(const std::wstring& text)
{
    return platform::ToSystemPath(text); // UTF-8; the recorded texts hold no backslashes of paths
}

// Prints one step of the walk, its HRESULT in hexadecimal. VARIANT_TRUE is -1 and VARIANT_FALSE is
// 0, so callers pass -2 for a call that has no boolean answer: it matches neither and the line
// ends after the code. S_OK with VARIANT_TRUE gives "0x00000000 (true)".
void Step(const char* name, HRESULT hr, VARIANT_BOOL result)
{
    std::printf("%-36s -> 0x%08X%s\n", name, static_cast<unsigned>(hr),
                result == VARIANT_TRUE    ? " (true)"
                : result == VARIANT_FALSE ? " (false)"
                                          : "");
}

// The user document handed to IDtm::Config in the --pelto walk; the walk of another DTM makes no
// Config call.
constexpr const wchar_t* kMaintenance =
    L"<FDT xmlns=\"x-schema:FDTUserInformationSchema.xml\"><UserInformation userLevel=\"maintenance\"/></FDT>";

// A number of 0 to limit (decimal, or hexadecimal with 0x).
bool ParseNumber(const char* text, unsigned long limit, unsigned long* value)
{
    char* end = nullptr;
    // strtoul reports an overflow through errno and leaves errno alone on success, so a value left
    // by an earlier call would make a good number look out of range.
    errno = 0;
    // Base 0 lets the prefix choose the base: "107" and "0x6B" both give 107, and a leading zero
    // means octal, so "010" gives 8.
    const unsigned long parsed = std::strtoul(text, &end, 0);
    // end == text means that no digit was read, and a character left at end refuses texts such as
    // "12x". strtoul accepts a minus sign and negates in unsigned arithmetic, so without the sign
    // test "-0" would pass as 0. *value is written after these tests, so a refused text leaves it
    // as it was.
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || parsed > limit)
        return false;
    *value = parsed;
    return true;
}

// Returns 2, the exit status for a wrong argument, so that callers can write "return Wrong(...)"
// or store it in their status. Its calls all come before an installation starts, so there is
// nothing to undo.
int Wrong(const std::string& message)
{
    std::fprintf(stderr, "zelk-testframe: %s\n\n%s", message.c_str(), kUsage);
    return 2;
}

// The options of the main job and those of the walk, to tell which one an argument belongs to.
bool MainJobOption(const std::string& argument)
{
    // Serves just to word the message for a misplaced option, so it has to name the same options
    // as the branches of MainJob. --help is absent because both modes take it, and --walk because
    // its presence already selects the walk.
    for (const char* option : {"--folder", "--manufacturer", "--device-type", "--revision", "--serial", "--silent",
                               "--busy", "--parameters", "--instance", "--pictures", "--show"})
        if (argument == option)
            return true;
    return false;
}

bool WalkOption(const std::string& argument)
{
    // The counterpart for the branches of the walk loop in main. The comparison is exact:
    // "--dtm=x" is not recognised as --dtm.
    for (const char* option : {"--pelto", "--dtm", "--progid", "--library", "--keep"})
        if (argument == option)
            return true;
    return false;
}

// A wrong argument: one of the other mode, or one nobody knows.
int Unknown(const std::string& argument, bool walk)
{
    // Without --walk, "--keep" is answered with the hint that it belongs to the walk, while a
    // misspelt "--kep" falls through to the last line. The callers pass the mode they are parsing
    // for, so an option of that same mode never gets here.
    if (!walk && WalkOption(argument))
        return Wrong(argument + " is an option of --walk");
    if (walk && MainJobOption(argument))
        return Wrong(argument + " is an option of the main job, not of --walk");
    return Wrong("unknown argument '" + argument + "'");
}

// The value of an option that takes one; nullptr (with the message printed) when it has none or
// an empty one.
const char* Value(int argc, char** argv, int& i, int* status)
{
    // Copied before i moves on, because both messages name the option and not its value.
    const std::string option = argv[i];
    // When the option is the last argument, argv[i + 1] is the null pointer that ends argv and
    // must not be read as a text.
    if (i + 1 >= argc) {
        *status = Wrong(option + " needs a value");
        return nullptr;
    }
    // Moves the caller's loop index onto the value, so that the ++i of the loop then skips it.
    // Whatever follows the option is taken as its value, even a text that begins with dashes.
    // *status is written on failure alone.
    const char* value = argv[++i];
    if (*value == '\0') {
        *status = Wrong(option + " needs a value, not an empty text");
        return nullptr;
    }
    return value;
}

// A number option of 0 to limit; false (with the message printed) for anything else.
bool Number(int argc, char** argv, int& i, unsigned long limit, unsigned long* number, int* status)
{
    const std::string option = argv[i];
    // Value moves i and has already printed its message when it returns nullptr, so this path adds
    // none.
    const char* value = Value(argc, argv, i, status);
    if (!value)
        return false;
    // The limit is part of the message: "--device-type 256" with the limit 0xFF answers "takes a
    // number of 0 to 255, not '256'". A refused number leaves *number unchanged.
    if (!ParseNumber(value, limit, number)) {
        *status = Wrong(option + " takes a number of 0 to " + std::to_string(limit) + ", not '" + value + "'");
        return false;
    }
    return true;
}

int MainJob(int argc, char** argv)
{
    // Options that are not given keep the defaults of MainJobOptions, and a repeated option
    // overwrites the earlier value. Arguments are handled from left to right, so a wrong one
    // before --help ends with status 2 and the help is not printed as an answer to --help.
    testframe::MainJobOptions options;
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        unsigned long number = 0;
        const char* value = nullptr;
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (argument == "--folder") {
            // The assignment inside the condition is meant: nullptr says that the message is out
            // and that status holds the 2 to return. The other options with a text value follow
            // the same pattern.
            if (!(value = Value(argc, argv, i, &status)))
                return status;
            options.folder = value;
        } else if (argument == "--manufacturer") {
            // The limits fit the width of each field: two bytes here (65535), one byte for device
            // type and revision (255), three bytes for the serial (16777215). The casts to
            // unsigned below therefore lose nothing.
            if (!Number(argc, argv, i, 0xFFFF, &number, &status))
                return status;
            options.manufacturer = static_cast<unsigned>(number);
        } else if (argument == "--device-type") {
            if (!Number(argc, argv, i, 0xFF, &number, &status))
                return status;
            options.deviceType = static_cast<unsigned>(number);
        } else if (argument == "--revision") {
            if (!Number(argc, argv, i, 0xFF, &number, &status))
                return status;
            options.revision = static_cast<unsigned>(number);
        } else if (argument == "--serial") {
            if (!Number(argc, argv, i, 0xFFFFFF, &number, &status))
                return status;
            options.serial = number;
        } else if (argument == "--silent") {
            options.silent = true;
        } else if (argument == "--busy") {
            options.busy = true;
        } else if (argument == "--parameters") {
            if (!(value = Value(argc, argv, i, &status)))
                return status;
            options.parameterFile = value;
        } else if (argument == "--instance") {
            if (!(value = Value(argc, argv, i, &status)))
                return status;
            options.instanceFile = value;
        } else if (argument == "--pictures") {
            if (!(value = Value(argc, argv, i, &status)))
                return status;
            options.picturesFolder = value;
        } else if (argument == "--show") {
            if (!(value = Value(argc, argv, i, &status)))
                return status;
            // The result of ParseFunction is stored and tested in one go. The ids it may yield (3
            // and 10 to 13) are all nonzero, so zero is free to mean an unknown function.
            if (!(options.show = testframe::CLiveControlWindow::ParseFunction(value)))
                return Wrong(std::string("--show takes online, observe, simulation, diagnosis, about or the id 3, 10, "
                                         "11, 12 or 13, not '") +
                             value + "'");
        } else {
            return Unknown(argument, false);
        }
    }
    // Tested after the loop because the two options may come in either order.
    if (options.silent && options.busy)
        return Wrong("--silent and --busy exclude each other");
    return testframe::RunMainJob(options, stdout, stderr);
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before the mode is chosen, so that it is in place in all three modes before a folder
    // is made or a thread is started.
    testframe::CTerminationCleanup::Start();
    // --method counts as the first argument only. The program name and --method itself are cut
    // off: "zelk-testframe --method guided_setup --answers a.txt" has an argc of 5 and passes on 3
    // arguments, beginning with guided_setup.
    if (argc > 1 && std::strcmp(argv[1], "--method") == 0)
        return testframe::RunMethodProgram(argc - 2, argv + 2);
    bool walk = false;
    // Looks through the whole line because --walk may stand after its own options, as in "--pelto
    // --walk". The mode has to be known before the parsing, since each mode has its own parser.
    for (int i = 1; i < argc; ++i)
        walk = walk || std::strcmp(argv[i], "--walk") == 0;
    if (!walk)
        return MainJob(argc, argv);

    testframe::InstallOptions options;
    // The test DTM of the build is the default, and the ProgID below goes with it. --dtm replaces
    // the library alone, so a library with another ProgID needs --progid as well.
    options.dtmLibrary = ZELK_TESTDTM_LIBRARY;
    std::wstring progId = L"ZelkTest.TestDtm.1";
    bool pelto = false;
    // dtm and progIdGiven record that the option was given. The values cannot tell, because both
    // have defaults, and the check against --pelto below needs to know.
    bool dtm = false;
    bool progIdGiven = false;
    int status = 0;
    // --walk has an empty branch here: main has acted on it already, but without the branch it
    // would end in Unknown.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const char* value = nullptr;
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (argument == "--walk") {
        } else if (argument == "--pelto") {
            pelto = true;
        } else if (argument == "--dtm") {
            if (!(value = Value(argc, argv, i, &status)))
                return status;
            options.dtmLibrary = value;
            dtm = true;
        } else if (argument == "--progid") {
            if (!(value = Value(argc, argv, i, &status)))
                return status;
            progId = platform::FromSystemPath(value);
            progIdGiven = true;
        } else if (argument == "--library") {
            if (!(value = Value(argc, argv, i, &status)))
                return status;
            options.libraries.emplace_back(value);
        } else if (argument == "--keep") {
            options.keep = true;
        } else {
            return Unknown(argument, true);
        }
    }
    // --pelto brings its own library and ProgID.
    if (pelto && dtm)
        return Wrong("--pelto and --dtm exclude each other");
    if (pelto && progIdGiven)
        return Wrong("--pelto and --progid exclude each other");

    if (pelto) {
        // RealDtm supplies a complete set of options that replaces the parsed one, so what the
        // user chose has to be carried over by hand. A further walk option stored in
        // InstallOptions needs a line here too, or --pelto would drop it.
        testframe::InstallOptions own = testframe::CFrameInstallation::RealDtm();
        own.libraries = options.libraries;
        own.keep = options.keep;
        options = own;
        progId = L"ZELK_HART_PELTO.DTMCore";
    }

    try {
        // The frame lives until the end of the try block, on the early return and on an exception
        // too. An exception from any step below is reported by the handler with exit status 1.
        testframe::CTestFrame frame(options);
        std::printf("installed into %s\n", frame.Installation().Folder().string().c_str());
        // Printed so that the thread of each recorded call in the final list can be compared with
        // it.
        std::printf("frame thread %lu\n", static_cast<unsigned long>(frame.Thread().ThreadId()));

        // Without an object there is nothing to walk, so a failure here ends the run. The HRESULTs
        // of the later steps are printed and the walk goes on whatever they say; they do not
        // change the exit status.
        HRESULT hr = frame.CreateDtm(progId);
        Step("CoCreateInstance", hr, -2);
        if (FAILED(hr)) {
            std::fprintf(stderr, "zelk-testframe: the class of %s could not be created\n", Narrow(progId).c_str());
            return 1;
        }
        Step("IPersistStreamInit::InitNew", frame.InitNewPersistence(), -2);
        VARIANT_BOOL result = VARIANT_FALSE;
        hr = frame.Environment(&result);
        Step("IDtm::Environment", hr, result);
        std::wstring deviceType;
        if (pelto) {
            std::wstring information;
            hr = frame.CallDtm<IDtmInformation>([&](IDtmInformation* dtm) {
                // Starts as null so that a call that fails without writing it is handled: a
                // std::wstring must not be built from a null pointer, hence the test below, and
                // SysFreeString accepts null. The caller owns the returned BSTR, so it is copied
                // first and then freed.
                BSTR text = nullptr;
                const HRESULT answer = dtm->GetInformation(&text);
                information = text ? text : L"";
                SysFreeString(text);
                return answer;
            });
            Step("IDtmInformation::GetInformation", hr, -2);
            deviceType = testframe::FirstDeviceType(information);
            std::printf("device type %s\n", deviceType.empty() ? "(none)" : Narrow(deviceType).c_str());
        }
        // Reset before each call that returns a boolean, so that a call that fails without writing
        // it does not show the answer of the step before. Without --pelto deviceType is still
        // empty here and InitNew gets an empty text.
        result = VARIANT_FALSE;
        hr = frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(deviceType.c_str()), &result); });
        Step("IDtm::InitNew", hr, result);
        frame.Thread().Drain();
        if (pelto) {
            result = VARIANT_FALSE;
            hr = frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->Config(_bstr_t(kMaintenance), &result); });
            Step("IDtm::Config", hr, result);
            frame.Thread().Drain();
            Step("IPersistStreamInit::Save", frame.Save(), -2);
        }
        result = VARIANT_FALSE;
        hr = frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->PrepareToRelease(&result); });
        Step("IDtm::PrepareToRelease", hr, result);
        // The event is waited for only when the DTM has accepted the request; after a refusal the
        // wait would just run to its limit. The outcome of the wait is not used, so the DTM is
        // released even if the event stays out.
        if (SUCCEEDED(hr) && result == VARIANT_TRUE)
            frame.Recorder().WaitFor(L"IDtmEvents::OnPreparedToRelease", 1, 5000);
        frame.ReleaseDtm();
        frame.Thread().Drain();

        // Formatted after the release and the drain, so that calls the DTM makes into the frame
        // while it is being released are in the list as well.
        std::printf("\ncalls into the frame:\n%s", Narrow(frame.Recorder().Format()).c_str());
        if (options.keep)
            std::printf("\nkept %s\n", frame.Installation().Folder().string().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zelk-testframe: %s\n", error.what());
        return 1;
    }
    // Stands after the try block because the frame and what it holds are destroyed by then, which
    // lets COM unload the libraries that no object uses any more.
    CoFreeUnusedLibraries();
    return 0;
}
