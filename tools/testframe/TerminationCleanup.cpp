#include "tools/testframe/TerminationCleanup.h"

#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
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

// The program's end of the connection to its guard; -1 without a guard.
int g_guard = -1;

// The guard's records: '+' or '-' with a folder's path, ended by a zero byte.
void TellGuard(char what, const fs::path& folder)
{
    if (g_guard < 0)
        return;
    std::string record = what + folder.string();
    record += '\0';
    for (std::size_t sent = 0; sent < record.size();) {
        // A guard that is gone does not end the program by SIGPIPE.
        const ssize_t n = send(g_guard, record.data() + sent, record.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

// The guard process: keeps the list of folders that the program tells it, and once the program has
// ended (its end of the connection closes with it, however it ends) removes those still listed.
// Signals that end the program's group (Ctrl-C, a hang-up) do not end the guard: it leaves the group.
[[noreturn]] void Guard(int connection)
{
    setpgid(0, 0);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        std::signal(signal, SIG_IGN);
    std::set<std::string> folders;
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(connection, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end = pending.find('\0'); end != std::string::npos; end = pending.find('\0')) {
            const std::string record = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (record.size() > 1 && record[0] == '+')
                folders.insert(record.substr(1));
            else if (record.size() > 1 && record[0] == '-')
                folders.erase(record.substr(1));
        }
    }
    for (const std::string& folder : folders) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    _exit(0);
}

// Forks the guard while the program has one thread; without one (no socket, no process) the
// folders are removed as before, at the program's own end and at SIGINT and SIGTERM.
void StartGuard()
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    const pid_t guard = fork();
    if (guard == 0) {
        close(ends[0]);
        Guard(ends[1]);
    }
    close(ends[1]);
    if (guard < 0) {
        close(ends[0]);
        return;
    }
    g_guard = ends[0];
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
        StartGuard();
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
    TellGuard('+', folder);
}

void CTerminationCleanup::RemoveNow(const fs::path& folder)
{
    std::lock_guard<std::mutex> guard(Lock());
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    std::vector<fs::path>& folders = Folders();
    const auto found = std::find(folders.begin(), folders.end(), folder);
    if (found != folders.end()) {
        folders.erase(found);
        TellGuard('-', folder);
    }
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
