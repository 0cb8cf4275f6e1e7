// The shell's "open" through xdg-open.
#include "platform/controls/Shell.h"

#include "platform/com/Text.h"
#include "platform/ui/LiveDisplay.h"
#include "platform/win32/Debug.h"
#include "platform/win32/FilePaths.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cwctype>
#include <mutex>
#include <thread>

namespace {

// Checks a request, turns it into one argument for xdg-open, then either records it or starts the
// program. ShellExecuteW makes its checks in order and leaves through Refuse at the first that
// fails, so Spawn gets only a web address or the absolute path of something that exists. The
// recorder behind R() is shared by all threads, and its fields are read and changed under its
// lock, also by the functions at the end.
constexpr const char* kOpener = "xdg-open";
constexpr std::size_t kMostRecorded = 100;

struct Recorder {
    std::mutex lock;
    bool forced = false;
    std::vector<platform::controls::ShellRequest> requests;
};

Recorder& R()
{
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static auto* recorder = new Recorder;
    return *recorder;
}

HINSTANCE Answer(INT_PTR value)
{
    return reinterpret_cast<HINSTANCE>(value);
}

HINSTANCE Refuse(INT_PTR code, const std::wstring& why, const wchar_t* target)
{
    OutputDebugStringW(
        (L"ShellExecuteW: refused (" + why + L"): " + std::wstring(target ? target : L"") + L"\n").c_str());
    return Answer(code);
}

bool IsShellCharacter(wchar_t c)
{
    return std::wstring(L"\"'`$;|&<>(){}\\").find(c) != std::wstring::npos;
}

bool Lower(const std::wstring& text, std::size_t count, const wchar_t* prefix)
{
    // A text shorter than count gives a shorter head, which cannot equal a prefix of count
    // letters. The prefix must already be in lower case.
    std::wstring head = text.substr(0, count);
    for (wchar_t& c : head)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return head == prefix;
}

// An http or https address with a host and only harmless characters.
bool IsWebAddress(const std::wstring& target, std::wstring& why)
{
    // On a false answer, why stays empty if the text is not http or https at all; the caller uses
    // that to tell another kind of target from a refused address.
    std::size_t scheme = 0;
    if (Lower(target, 7, L"http://"))
        scheme = 7;
    else if (Lower(target, 8, L"https://"))
        scheme = 8;
    else
        return false;
    for (wchar_t c : target)
        if (c <= 0x20 || c >= 0x7F || IsShellCharacter(c)) {
            why = L"a character of the address is not allowed";
            return false;
        }
    const std::size_t hostEnd = target.find_first_of(L"/?#", scheme);
    if ((hostEnd == std::wstring::npos ? target.size() : hostEnd) == scheme) {
        why = L"the address has no host";
        return false;
    }
    return true;
}

// An address of another scheme ("javascript:", "file:", ...): a name of two or more letters,
// digits, "+", "-" or "." before a colon.
bool HasOtherScheme(const std::wstring& target)
{
    const std::size_t colon = target.find(L':');
    // A colon at index 1 follows a drive letter, as in "C:\a.txt", and leaves the text to be
    // handled as a path.
    if (colon == std::wstring::npos || colon < 2 || !std::iswalpha(static_cast<wint_t>(target[0])))
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const wchar_t c = target[i];
        if (!(c < 0x80 && (std::iswalnum(static_cast<wint_t>(c)) || c == L'+' || c == L'-' || c == L'.')))
            return false;
    }
    return true;
}

// Runs the opener without waiting for it; false when it cannot be started.
bool Spawn(const std::vector<std::string>& arguments)
{
    // Built before fork, because the child of a multithreaded process should not allocate memory
    // before exec. The pointers refer to the strings in arguments.
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // Only the standard streams go to the opener.
        if (syscall(SYS_close_range, 3U, ~0U, 0U) != 0)
            for (long fd = sysconf(_SC_OPEN_MAX) - 1; fd > 2; --fd)
                close(static_cast<int>(fd));
        execvp(argv[0], argv.data());
        // Unlike exit, _exit neither runs the exit handlers nor flushes the stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // A child nobody waits for stays a zombie; the detached thread reaps it without holding up the
    // caller.
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
    return true;
}

} // namespace

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR, int show)
{
    // Lower compares only the first four characters, so the length check is what keeps out
    // "opened".
    if (verb && *verb && !(std::wstring(verb).size() == 4 && Lower(verb, 4, L"open")))
        return Refuse(SE_ERR_NOASSOC, L"only \"open\" is carried out", file);
    if (parameters && *parameters)
        return Refuse(SE_ERR_ACCESSDENIED, L"parameters are not passed on", file);
    if (!file || !*file)
        return Refuse(SE_ERR_FNF, L"no file", file);
    const std::wstring target = file;
    std::wstring why;
    std::string argument;
    if (IsWebAddress(target, why)) {
        argument = platform::ToUtf8(target);
    } else if (!why.empty()) {
        return Refuse(SE_ERR_ACCESSDENIED, why, file);
    } else if (HasOtherScheme(target)) {
        return Refuse(SE_ERR_NOASSOC, L"only http and https addresses are opened", file);
    } else {
        // A path text with backslashes or slashes, checked in its file-system form.
        argument = platform::ToSystemPath(target);
        // Bytes of non-ASCII characters pass, so a path may hold letters that a web address may
        // not.
        for (char c : argument)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F ||
                (c > 0 && IsShellCharacter(static_cast<wchar_t>(c))))
                return Refuse(SE_ERR_ACCESSDENIED, L"a character of the path is not allowed", file);
        // The leading slash also keeps the opener from reading the argument as an option.
        if (argument.empty() || argument.front() != '/')
            return Refuse(SE_ERR_NOASSOC, L"neither an http or https address nor an absolute file path", file);
        struct stat info;
        if (stat(argument.c_str(), &info) != 0)
            return Refuse(SE_ERR_FNF, L"the file does not exist", file);
    }
    platform::controls::ShellRequest request;
    request.target = target;
    request.arguments = {kOpener, argument};
    request.show = show;
    bool record;
    {
        // The lock covers only the decision and the list; logging and starting the opener come
        // after its release.
        std::lock_guard<std::mutex> lock(R().lock);
        record = R().forced || !platform::ui::LiveDisplay::IsOpen();
        if (record) {
            // At 100 entries the oldest makes room for the new one.
            if (R().requests.size() >= kMostRecorded)
                R().requests.erase(R().requests.begin());
            R().requests.push_back(request);
        }
    }
    if (record) {
        OutputDebugStringW((L"ShellExecuteW: recorded, not run: " + target + L"\n").c_str());
        return Answer(42);
    }
    if (!Spawn(request.arguments))
        return Refuse(SE_ERR_NOASSOC, L"xdg-open cannot be started", file);
    return Answer(42);
}

namespace platform::controls {

void RecordShellRequests(bool record)
{
    std::lock_guard<std::mutex> lock(R().lock);
    R().forced = record;
}

std::vector<ShellRequest> RecordedShellRequests()
{
    std::lock_guard<std::mutex> lock(R().lock);
    return R().requests;
}

void ClearRecordedShellRequests()
{
    std::lock_guard<std::mutex> lock(R().lock);
    R().requests.clear();
}

} // namespace platform::controls
