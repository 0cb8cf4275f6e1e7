/*
 * Keeps an error code for each thread and turns codes into English text from a fixed table.
 * FormatMessageW looks the code up, appends a line end and hands the text over in the caller's
 * buffer or in a new allocation. Its own failures return 0 and leave the reason in the thread's
 * error code, and LocalFree releases the allocation.
 */
#include "platform/win32/ErrorMessages.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

// One value per thread, so a failure on one thread does not overwrite the code another is about to
// read.
thread_local DWORD lastError = 0;

// HRESULTs are cast to DWORD so that they share one map with the Win32 codes: E_FAIL is found
// under 0x80004005.
const std::map<DWORD, const wchar_t*>& Messages()
{
    static const std::map<DWORD, const wchar_t*> table = {
        {ERROR_SUCCESS, L"The operation completed successfully."},
        {ERROR_INVALID_FUNCTION, L"Incorrect function."},
        {ERROR_FILE_NOT_FOUND, L"The system cannot find the file specified."},
        {ERROR_PATH_NOT_FOUND, L"The system cannot find the path specified."},
        {ERROR_ACCESS_DENIED, L"Access is denied."},
        {ERROR_INVALID_HANDLE, L"The handle is invalid."},
        {ERROR_NOT_ENOUGH_MEMORY, L"Not enough memory resources are available to process this command."},
        {ERROR_OUTOFMEMORY, L"Not enough memory resources are available to complete this operation."},
        {ERROR_SHARING_VIOLATION, L"The process cannot access the file because it is being used by another process."},
        {ERROR_FILE_EXISTS, L"The file exists."},
        {ERROR_INVALID_PARAMETER, L"The parameter is incorrect."},
        {ERROR_ALREADY_EXISTS, L"Cannot create a file when that file already exists."},
        {ERROR_TIMEOUT, L"This operation returned because the timeout period expired."},
        {static_cast<DWORD>(E_NOTIMPL), L"Not implemented"},
        {static_cast<DWORD>(E_NOINTERFACE), L"No such interface supported"},
        {static_cast<DWORD>(E_POINTER), L"Invalid pointer"},
        {static_cast<DWORD>(E_ABORT), L"Operation aborted"},
        {static_cast<DWORD>(E_FAIL), L"Unspecified error"},
        {static_cast<DWORD>(E_UNEXPECTED), L"Catastrophic failure"},
        {static_cast<DWORD>(E_ACCESSDENIED), L"Access is denied."},
        {static_cast<DWORD>(E_HANDLE), L"The handle is invalid."},
        {static_cast<DWORD>(E_OUTOFMEMORY), L"Not enough memory resources are available to complete this operation."},
        {static_cast<DWORD>(E_INVALIDARG), L"The parameter is incorrect."},
        {static_cast<DWORD>(CLASS_E_NOAGGREGATION), L"Class does not support aggregation (or class object is remote)"},
        {static_cast<DWORD>(REGDB_E_CLASSNOTREG), L"Class not registered"},
        {static_cast<DWORD>(CO_E_NOTINITIALIZED), L"CoInitialize has not been called."},
        {static_cast<DWORD>(DISP_E_TYPEMISMATCH), L"Type mismatch."},
        {static_cast<DWORD>(DISP_E_OVERFLOW), L"Out of present range."},
    };
    return table;
}

} // namespace

DWORD GetLastError()
{
    return lastError;
}

void SetLastError(DWORD error)
{
    lastError = error;
}

DWORD FormatMessageW(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPWSTR buffer, DWORD size, void*)
{
    // A null buffer is refused in both modes, since the allocating mode writes its pointer there.
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto it = Messages().find(messageId);
    if (it == Messages().end()) {
        SetLastError(317); // ERROR_MR_MID_NOT_FOUND
        return 0;
    }
    // The line end counts in the returned length: "The file exists." has 16 characters, so the
    // result is 18 and a caller's buffer needs room for 19.
    std::wstring text = std::wstring(it->second) + L"\r\n";
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // Allocated with malloc because LocalFree releases with free; the two must stay a pair.
        auto* out = static_cast<wchar_t*>(std::malloc((text.size() + 1) * sizeof(wchar_t)));
        if (!out) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        // Here buffer is really the address of the caller's pointer, hence the cast below. The
        // size argument is not consulted in this mode.
        std::wmemcpy(out, text.c_str(), text.size() + 1);
        *reinterpret_cast<wchar_t**>(buffer) = out;
        return static_cast<DWORD>(text.size());
    }
    // Size counts characters, not bytes, and must include the terminating null. A buffer that is
    // too small is left untouched.
    if (size < text.size() + 1) {
        SetLastError(122); // ERROR_INSUFFICIENT_BUFFER
        return 0;
    }
    std::wmemcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

// Null is accepted, as free ignores it, and the null result lets a caller clear its pointer in the
// same statement.
void* LocalFree(void* memory)
{
    std::free(memory);
    return nullptr;
}
