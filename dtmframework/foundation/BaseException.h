// The framework exception, its location texts and the catch ladder with which public methods
// turn any exception into a log record, a failure result, a COM error or a rethrow.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/ComError.h"
#include "platform/com/Guid.h"

#include <exception>
#include <string>

// 16-bit framework error codes; the default texts are in DefaultErrorTexts.
using FrameworkErrorCode = WORD;
namespace FrameworkError {
constexpr FrameworkErrorCode NotSpecified = 512;
constexpr FrameworkErrorCode UnknownError = 516;
constexpr FrameworkErrorCode StreamError = 522;
constexpr FrameworkErrorCode ClassNotInitialized = 528;
constexpr FrameworkErrorCode FailedToCreateComObject = 534;
constexpr FrameworkErrorCode ComWrapperException = 549;
constexpr FrameworkErrorCode StandardException = 550;
constexpr FrameworkErrorCode Cancelled = 589;
} // namespace FrameworkError

// The HRESULT of a framework error at a COM boundary: 0x80040000 with the code in the low word.
constexpr HRESULT FrameworkErrorToHResult(FrameworkErrorCode code)
{
    return static_cast<HRESULT>(0x80040000u | code);
}

// The exception interface of other modules; the library only catches it. Its type is visible
// outside the library, so that a module's libraries share it.
class __attribute__((visibility("default"))) IBaseExceptionAdapter {
public:
    IBaseExceptionAdapter() = default;
    IBaseExceptionAdapter(const IBaseExceptionAdapter&) = default;
    IBaseExceptionAdapter& operator=(const IBaseExceptionAdapter&) = default;
    virtual ~IBaseExceptionAdapter() = default;
    virtual WORD GetErrorCode() const = 0;
    // The error text of the raising module (never called by the library).
    virtual std::wstring GetErrorText() const = 0;
    virtual std::wstring GetLocation() const = 0;
    virtual std::wstring GetMessage() const = 0;
};

class CBaseException {
public:
    // Code 512, everything empty, not set.
    CBaseException();
    // The ordinary raise of a framework error.
    CBaseException(const _bstr_t& location, WORD code, const _bstr_t& message);
    // A failed system call: code 512, the system's message of the error code as error text.
    CBaseException(const _bstr_t& location, const _bstr_t& message, DWORD windowsError);
    // A caught plain text: code 512 with the given error text.
    CBaseException(const _bstr_t& location, const _bstr_t& errorText, const _bstr_t& message);
    // A caught COM wrapper exception: code 549, the error report as message.
    CBaseException(const _bstr_t& location, const _com_error& error);
    // A caught standard exception: code 550, its what text as message.
    CBaseException(const _bstr_t& location, const std::exception& error);
    // A caught framework exception: a copy with the location added to its trail.
    CBaseException(const _bstr_t& location, const CBaseException& inner);
    // A caught adapter exception: its code and message; the trail is the location and "\n".
    CBaseException(const _bstr_t& location, const IBaseExceptionAdapter& adapter);
    CBaseException(const CBaseException& other);
    CBaseException& operator=(const CBaseException& other);
    virtual ~CBaseException();

    // The text for the code: the explicit error text for 512, else the language text of
    // "ERROR_TEXT_<code>", else the default text ("_not_found_" when there is none).
    virtual _bstr_t GetErrorText() const;
    // Adds the location and throws a CBaseException copy of this object.
    [[noreturn]] virtual void Rethrow(const _bstr_t& location);

    bool IsSet() const { return isSet_; }
    WORD GetErrorCode() const { return code_; }
    _bstr_t GetMessage() const { return message_; }
    void SetMessage(const _bstr_t& message) { message_ = message; }
    _bstr_t GetLocation() const { return trail_; }
    // The trail becomes location, "\n", old trail.
    void AddLocation(const _bstr_t& location);
    // Replaces the first "%m" by the error text, then the first "%d" by the message, then the
    // first "%s" by the trail (checked substitution: the template is never a printf format).
    _bstr_t Format(const _bstr_t& exceptionTemplate) const;
    // Publishes the exception as the calling thread's COM error information; returns
    // FrameworkErrorToHResult of the code, also when no error object could be made.
    HRESULT SetErrorInfo(REFCLSID classId, REFIID interfaceId) const;

protected:
    CBaseException(WORD code, bool isSet);

private:
    _bstr_t trail_;
    _bstr_t message_;
    _bstr_t errorText_;
    WORD code_;
    bool isSet_;
};

// The user cancelled a device method: code 589, empty texts.
class cancel_exception : public CBaseException {
public:
    cancel_exception();
};

// A device method ended itself ("Method aborted").
class method_abort_exception : public std::exception {
public:
    const char* what() const noexcept override { return "Method aborted"; }
};

// "method (file:line)".
_bstr_t FormatLocation(const _bstr_t& method, const _bstr_t& file, int line);
// "Report:\nDescription: ...\nError Message: ...\nSource: ...\n".
_bstr_t FormatErrorReport(const _com_error& error);

namespace framework_detail {
// The file name without its folders, as the location texts show it.
constexpr const char* SourceFileName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}
} // namespace framework_detail

// The location text of the line where it stands, for the given method name.
#define FRAMEWORK_LOCATION(method) ::FormatLocation((method), ::framework_detail::SourceFileName(__FILE__), __LINE__)

// The catch ladder, as functions to call inside catch (...): they rethrow the current exception
// and catch, in this order, CBaseException, _com_error, a thrown _bstr_t, std::exception,
// IBaseExceptionAdapter and anything else.
//
// Logging form: writes one level-1 record through GetLogger() (location: the exception's trail
// or the adapter's location, else the given location of the catching method). Never throws.
void LogCurrentException(const _bstr_t& location, const _bstr_t& source = _bstr_t());
// Capture form: the CBaseException for the current exception (code 516 for an unknown kind).
CBaseException CaptureCurrentException(const _bstr_t& location) noexcept;
// The record of a CBaseException: trail, error text and message. Never throws.
void LogException(const CBaseException& error, const _bstr_t& source = _bstr_t());

// try { ... } FRAMEWORK_CATCH_LOG(L"CClass::Method")  -- logs and continues after the block.
#define FRAMEWORK_CATCH_LOG(method)                                                                                    \
    catch (...)                                                                                                        \
    {                                                                                                                  \
        ::LogCurrentException(FRAMEWORK_LOCATION(method));                                                             \
    }
#define FRAMEWORK_CATCH_LOG_SOURCE(method, source)                                                                     \
    catch (...)                                                                                                        \
    {                                                                                                                  \
        ::LogCurrentException(FRAMEWORK_LOCATION(method), (source));                                                   \
    }
// CBaseException error; try { ... } FRAMEWORK_CATCH_CAPTURE(L"CClass::Method", error)
// if (error.IsSet()) { LogException(error); / error.Rethrow(FRAMEWORK_LOCATION(...)); /
//                      return error.SetErrorInfo(GUID_NULL, GUID_NULL); }
#define FRAMEWORK_CATCH_CAPTURE(method, error)                                                                         \
    catch (...)                                                                                                        \
    {                                                                                                                  \
        (error) = ::CaptureCurrentException(FRAMEWORK_LOCATION(method));                                               \
    }
