// The removal of temporary folders at every end of a program: when SIGINT (Ctrl-C) or SIGTERM ends
// it, the folders are removed first; whatever else ends it (a crash, an abort, SIGKILL, an exit from
// inside a library), a guard process removes them afterwards.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>

namespace testframe {

class CTerminationCleanup {
public:
    // Starts the guard: a child process of its own process group that waits for the program's end,
    // however it comes, and then removes the folders still listed. Then blocks SIGINT and SIGTERM in
    // the calling thread, and so in every thread it starts later, and starts the thread that waits
    // for them: at one of them the folders still listed are removed and the process ends by that
    // signal, as it would have without this. Called once, at the start of a program, before it
    // starts any other thread.
    static void Start();
    // Lists a folder to remove at a signal or at an end without its removal.
    static void RemoveAtSignal(const std::filesystem::path& folder);
    // Removes a listed folder now and takes it off the list; a signal that arrives meanwhile waits
    // until it is done.
    static void RemoveNow(const std::filesystem::path& folder);
    // Starts a child process that works in a listed folder with start (which answers 0 or an errno
    // value) and lists it, with no signal handled in between: at a signal the child is sent the same
    // signal and waited for before the folders are removed. Forget takes it off the list once ended.
    static int StartChild(const std::function<int(pid_t*)>& start, pid_t* child);
    static void Forget(pid_t child);
};

} // namespace testframe
