#include "tools/testframe/TerminationCleanup.h"

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace testframe {

namespace fs = std::filesystem;

namespace {

std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

std::vector<fs::path>& Folders()
{
    static std::vector<fs::path> folders;
    return folders;
}

std::vector<pid_t>& Children()
{
    static std::vector<pid_t> children;
    return children;
}

sigset_t Signals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

[[noreturn]] void WaitForSignal(sigset_t signals)
{
    int signal = 0;
    while (sigwait(&signals, &signal) != 0) {
    }
    // The lock stays held: a thread that removes its folder itself waits until the process ends.
    Lock().lock();
    for (const pid_t child : Children()) {
        kill(child, signal);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    for (const fs::path& folder : Folders()) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // End by the same signal with its default action, so that the parent sees how the process ended.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signal);
    _exit(128 + signal);
}

} // namespace

void CTerminationCleanup::Start()
{
    static std::once_flag started;
    std::call_once(started, [] {
        const sigset_t signals = Signals();
        const int error = pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        if (error != 0)
            throw std::system_error(error, std::generic_category(), "blocking SIGINT and SIGTERM");
        std::thread(WaitForSignal, signals).detach();
    });
}

void CTerminationCleanup::RemoveAtSignal(const fs::path& folder)
{
    std::lock_guard<std::mutex> guard(Lock());
    Folders().push_back(folder);
}

void CTerminationCleanup::RemoveNow(const fs::path& folder)
{
    std::lock_guard<std::mutex> guard(Lock());
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    std::vector<fs::path>& folders = Folders();
    const auto found = std::find(folders.begin(), folders.end(), folder);
    if (found != folders.end())
        folders.erase(found);
}

int CTerminationCleanup::StartChild(const std::function<int(pid_t*)>& start, pid_t* child)
{
    std::lock_guard<std::mutex> guard(Lock());
    const int error = start(child);
    if (error == 0)
        Children().push_back(*child);
    return error;
}

void CTerminationCleanup::Forget(pid_t child)
{
    std::lock_guard<std::mutex> guard(Lock());
    std::vector<pid_t>& children = Children();
    children.erase(std::remove(children.begin(), children.end(), child), children.end());
}

} // namespace testframe
