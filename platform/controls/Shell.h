// The shell's "open": ShellExecuteW hands a web address or an existing file to the desktop's opener
// (xdg-open), as a program with its argument list and no shell between.
//
// Only the verb "open" (or none) without parameters is carried out, and only for an http or https
// address whose characters are printable ASCII other than white space and the characters a shell
// gives a meaning (" ' ` $ ; | & < > ( ) { } \), with a host, or for the absolute path of an
// existing file with no such characters. Anything else is refused and logged (debugger output).
// Without a live display, and while a test records, the request is recorded instead of run.
#pragma once

#include "platform/win32/Window.h"

#include <string>
#include <vector>

// The error answers of ShellExecuteW (at most 32); success answers a value above 32.
constexpr INT_PTR SE_ERR_FNF = 2;
constexpr INT_PTR SE_ERR_ACCESSDENIED = 5;
constexpr INT_PTR SE_ERR_NOASSOC = 31;

HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int show);

namespace platform::controls {

// A request that was handed on, or recorded in its place.
struct ShellRequest {
    std::wstring target;                // as the caller gave it
    std::vector<std::string> arguments; // the program and its arguments as they are (or would be) run
    int show = 0;
};

// While true, requests are recorded even with a live display (for tests); false: recorded only
// without one.
void RecordShellRequests(bool record);
std::vector<ShellRequest> RecordedShellRequests();
void ClearRecordedShellRequests();

} // namespace platform::controls
