// zelk-soak: the soak run of the test frame (SoakRun.h) with the DTM of the build tree.
#include "tools/soak/SoakRun.h"
#include "tools/testframe/TerminationCleanup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {

// Repeats the defaults of SoakOptions and the exit statuses of main and the watchdog as plain
// text, so a change to any of them has to be made here as well.
const char* const kUsage =
    "Usage: zelk-soak [--instances N] [--frame-threads N] [--rounds N] [--limit-ms N]\n"
    "\n"
    "Installs the DTM of the build tree into a temporary folder and opens N DTMs at once (default 50),\n"
    "spread over the frame threads (default 1), each against a simulated transmitter of its own. Every\n"
    "fourth DTM walks the same way: an upload, then calls of every interface from a second thread, a\n"
    "save and the release; a release during an upload; the end of the communication and of the DTM\n"
    "inside the upload's first progress event; the parameter document and a save during an upload.\n"
    "The set is opened, walked and released the given number of rounds (default 1); at the end the\n"
    "DTM library must unload. A call into a frame thread or an awaited event that takes longer than\n"
    "the limit (default 60000 ms) ends the program with status 3; failed steps end it with status 1\n"
    "(2 for a wrong argument).\n";

// Reads the value after the option at argv[i]. With no value left, i stays on the option;
// otherwise i moves to the value even when it is rejected. The message in main prints argv[i], so
// "--rounds x" names x, and a final "--rounds" names the option.
bool ReadNumber(int argc, char** argv, int& i, long minimum, long& value)
{
    if (i + 1 >= argc)
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an older error would otherwise
    // reject a good number.
    errno = 0;
    value = std::strtol(argv[++i], &end, 10);
    // The whole argument must be a number: "5x" stops at x and is refused, as is 0 where the
    // minimum is 1.
    return errno == 0 && end && *end == '\0' && value >= minimum;
}

} // namespace

int main(int argc, char** argv)
{
    soak::SoakOptions options;
    options.log = stdout;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        long value = 0;
        if (argument == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (argument == "--instances" && ReadNumber(argc, argv, i, 1, value)) {
            options.instances = static_cast<int>(value);
        } else if (argument == "--frame-threads" && ReadNumber(argc, argv, i, 1, value)) {
            options.frameThreads = static_cast<int>(value);
        } else if (argument == "--rounds" && ReadNumber(argc, argv, i, 1, value)) {
            options.rounds = static_cast<int>(value);
        } else if (argument == "--limit-ms" && ReadNumber(argc, argv, i, 1, value)) {
            options.limitMs = static_cast<DWORD>(value);
        } else {
            // Also reached when a known option has a bad value, because its condition is then
            // false and no other one matches.
            std::fprintf(stderr, "zelk-soak: unknown or incomplete argument %s\n\n%s", argv[i], kUsage);
            return 2;
        }
    }
    // Comes after the arguments, so help and usage errors return without starting it.
    testframe::CTerminationCleanup::Start();
    try {
        const soak::SoakReport report = soak::RunSoak(options);
        std::printf("zelk-soak: %d walks, %zu failed steps, DTM library %s; longest step %lld ms (%s)\n", report.walks,
                    report.failures.size(), report.libraryUnloaded ? "unloaded" : "still loaded", report.longestStepMs,
                    report.longestStep.c_str());
        // Reached when the run came to its end; a watchdog exit skips the summary and gives 3.
        return report.Passed() ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zelk-soak: %s\n", error.what());
        return 1;
    }
}
