// The soak run of the test frame: many DTMs of this device at once, on one frame thread or spread
// over several (as frames hold them), each walked through its life cycle against a simulated
// transmitter of its own while the others run. The walks mix uploads, calls of every interface
// from a second thread, parameter documents and saves during uploads, and releases after an
// upload, during one and inside the DTM's own progress event. A watchdog ends the process when a
// call into the frame's thread or an awaited event takes longer than the limit; at the end the
// DTM library must unload.
//
//     soak::SoakOptions options;
//     options.instances = 50;
//     const soak::SoakReport report = soak::RunSoak(options);
#pragma once

#include "platform/com/Types.h"

#include <cstdio>
#include <string>
#include <vector>

namespace soak {

struct SoakOptions {
    // DTMs open at once, and the frame threads they are spread over (instance i on thread i % n).
    int instances = 50;
    int frameThreads = 1;
    // Times the whole set is opened, walked and released.
    int rounds = 1;
    // The longest a call into a frame's thread or an awaited event of a DTM may take (real time);
    // a hang beyond it ends the process with status 3 and a report on standard error.
    DWORD limitMs = 60000;
    // Progress lines (one per round and one per failure), or null for none.
    std::FILE* log = nullptr;
};

struct SoakReport {
    int walks = 0;
    // One line per failed step: instance, walk, step and what went wrong.
    std::vector<std::string> failures;
    bool libraryUnloaded = false;
    // The watched step that took longest (a call into a frame's thread or an awaited event).
    std::string longestStep;
    long long longestStepMs = 0;

    bool Passed() const { return failures.empty() && libraryUnloaded; }
};

// Installs the DTM of the build tree once, runs the rounds and releases everything. Throws
// std::runtime_error when the installation fails.
SoakReport RunSoak(const SoakOptions& options);

} // namespace soak
