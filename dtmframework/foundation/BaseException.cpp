/*
 * Turns errors of several kinds into one exception type and passes that on as a log record, COM
 * error information or a new throw. The constructors reduce their source to a trail of locations,
 * a message, an error text and a code, and each catching method can put its own location in front
 * of the trail. LogCurrentException and CaptureCurrentException find the type of the exception
 * being handled by rethrowing it, so they belong inside a catch block; the first writes a record,
 * the second returns an object to be examined after the block.
 */
#include "dtmframework/foundation/BaseException.h"

#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/DefaultErrorTexts.h"
#include "dtmframework/foundation/ErrorTextTranslation.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/StringUtilities.h"
#include "platform/com/ProgId.h"
#include "platform/com/Text.h"
#include "platform/win32/ErrorMessages.h"

#include <string>

namespace {

// The system allocates the buffer and stores its address in text, hence the cast of &text. Inserts
// are ignored because no arguments are passed for them. A code without a system message gives an
// empty text.
_bstr_t SystemMessage(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    if (length == 0 || !text)
        return _bstr_t(L"");
    // The text must be copied before LocalFree releases the system's buffer.
    _bstr_t message(std::wstring(text, length));
    LocalFree(text);
    return message;
}

// The narrow text is read as UTF-8, and null counts as empty.
_bstr_t Wide(const char* narrow)
{
    return _bstr_t(platform::FromUtf8(narrow ? narrow : "").c_str());
}

// A _bstr_t can hold no string at all; such a one becomes an empty string, so that joining and
// logging always have a real text.
_bstr_t Text(const _bstr_t& text)
{
    return text.GetBSTR() ? text : _bstr_t(L"");
}

void Record(const _bstr_t& source, const _bstr_t& location, const _bstr_t& message, const _bstr_t& details)
{
    GetLogger().Log(LOG_LEVEL_ERROR, Text(source), Text(location), Text(message), Text(details));
}

} // namespace

// The starting value for a capture: IsSet stays false until a caught exception is assigned, which
// tells the code after the try block whether it failed.
CBaseException::CBaseException() : CBaseException(FrameworkError::NotSpecified, false) {}

CBaseException::CBaseException(WORD code, bool isSet)
    : trail_(L""), message_(L""), errorText_(L""), code_(code), isSet_(isSet)
{
}

CBaseException::CBaseException(const _bstr_t& location, WORD code, const _bstr_t& message)
    : trail_(Text(location)), message_(Text(message)), errorText_(L""), code_(code), isSet_(true)
{
}

// The code has to stay 512, since GetErrorText returns the stored text for that code alone; with
// another code the system's message would not be shown.
CBaseException::CBaseException(const _bstr_t& location, const _bstr_t& message, DWORD windowsError)
    : trail_(Text(location)), message_(Text(message)), errorText_(SystemMessage(windowsError)),
      code_(FrameworkError::NotSpecified), isSet_(true)
{
}

CBaseException::CBaseException(const _bstr_t& location, const _bstr_t& errorText, const _bstr_t& message)
    : trail_(Text(location)), message_(Text(message)), errorText_(Text(errorText)), code_(FrameworkError::NotSpecified),
      isSet_(true)
{
}

CBaseException::CBaseException(const _bstr_t& location, const _com_error& error)
    : trail_(Text(location)), message_(FormatErrorReport(error)), errorText_(L""),
      code_(FrameworkError::ComWrapperException), isSet_(true)
{
}

CBaseException::CBaseException(const _bstr_t& location, const std::exception& error)
    : trail_(Text(location)), message_(Wide(error.what())), errorText_(L""), code_(FrameworkError::StandardException),
      isSet_(true)
{
}

// The location goes in front of the inner trail: an exception raised at A and caught at B has the
// trail "B\nA". The result counts as set whatever the inner object says.
CBaseException::CBaseException(const _bstr_t& location, const CBaseException& inner)
    : trail_(inner.trail_), message_(inner.message_), errorText_(inner.errorText_), code_(inner.code_), isSet_(true)
{
    AddLocation(location);
}

// The adapter's own location is not taken into the trail, whereas LogCurrentException does record
// it.
CBaseException::CBaseException(const _bstr_t& location, const IBaseExceptionAdapter& adapter)
    : trail_(L""), message_(_bstr_t(adapter.GetMessage())), errorText_(L""), code_(adapter.GetErrorCode()), isSet_(true)
{
    AddLocation(location);
}

CBaseException::CBaseException(const CBaseException& other) = default;
CBaseException& CBaseException::operator=(const CBaseException& other) = default;
CBaseException::~CBaseException() = default;

// The text is looked up again at each call for codes other than 512, so only the code needs to be
// carried along.
_bstr_t CBaseException::GetErrorText() const
{
    if (code_ == FrameworkError::NotSpecified)
        return Text(errorText_);
    _bstr_t translated;
    if (TranslateErrorText(code_, translated))
        return translated;
    return GetDefaultErrorTexts().GetText(code_);
}

void CBaseException::Rethrow(const _bstr_t& location)
{
    AddLocation(location);
    // The thrown object is a plain CBaseException even when called on a derived one: a
    // cancel_exception is afterwards recognizable by its code 589, no longer by its type.
    throw CBaseException(*this);
}

void CBaseException::AddLocation(const _bstr_t& location)
{
    trail_ = Text(location) + _bstr_t(L"\n") + Text(trail_);
}

// Each step works on the result of the one before. With error text E, message M and trail T,
// "%s|%m|%d" becomes "%s|E|%d", then "%s|E|M", then "T|E|M".
_bstr_t CBaseException::Format(const _bstr_t& exceptionTemplate) const
{
    _bstr_t result = Text(exceptionTemplate);
    result = CStringUtilities::Format(result, L"%m", GetErrorText());
    result = CStringUtilities::Format(result, L"%d", Text(message_));
    result = CStringUtilities::Format(result, L"%s", Text(trail_));
    return result;
}

HRESULT CBaseException::SetErrorInfo(REFCLSID classId, REFIID interfaceId) const
{
    // Computed first because it is returned on every path, even without an error object. Code 589
    // is 0x24D and gives 0x8004024D.
    const HRESULT result = FrameworkErrorToHResult(code_);
    CComPtr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(&create)) || !create)
        return result;
    create->SetGUID(interfaceId);
    LPOLESTR progId = nullptr;
    // A class without a ProgID leaves the source unset. The returned string is task memory that
    // the caller must free.
    if (SUCCEEDED(ProgIDFromCLSID(classId, &progId)) && progId) {
        create->SetSource(progId);
        CoTaskMemFree(progId);
    }
    // Kept in a variable so that its buffer lives through the call below; the cast only serves a
    // parameter declared without const.
    const _bstr_t description = GetErrorText();
    create->SetDescription(const_cast<LPOLESTR>(description.c_str()));
    // The thread's error slot takes an IErrorInfo, which the same object offers as a second
    // interface. The leading :: selects the system function instead of this method.
    CComQIPtr<IErrorInfo> info(create);
    if (info)
        ::SetErrorInfo(0, info);
    return result;
}

cancel_exception::cancel_exception() : CBaseException(FrameworkError::Cancelled, true) {}

_bstr_t FormatLocation(const _bstr_t& method, const _bstr_t& file, int line)
{
    return Text(method) + _bstr_t(L" (") + Text(file) + _bstr_t(L":") + _bstr_t(std::to_wstring(line)) + _bstr_t(L")");
}

_bstr_t FormatErrorReport(const _com_error& error)
{
    return _bstr_t(L"Report:\nDescription: ") + Text(error.Description()) + _bstr_t(L"\nError Message: ") +
           _bstr_t(error.ErrorMessage()) + _bstr_t(L"\nSource: ") + Text(error.Source()) + _bstr_t(L"\n");
}

void LogException(const CBaseException& error, const _bstr_t& source)
{
    try {
        Record(source, error.GetLocation(), error.GetErrorText(), error.GetMessage());
    } catch (...) {
        // A record that cannot be built is lost; nothing leaves the ladder.
    }
}

void LogCurrentException(const _bstr_t& location, const _bstr_t& source)
{
    const std::exception_ptr current = std::current_exception();
    // Rethrowing an empty pointer is undefined, so a call with no exception in progress writes
    // nothing.
    if (!current)
        return;
    // Two levels are needed: the inner handlers sort the exception by type, and what one of them
    // throws while building its record can only be caught by the outer one, not by its neighbours.
    try {
        try {
            std::rethrow_exception(current);
        } catch (const CBaseException& e) {
            // This exception brings its own trail, so the location of the catching method is not
            // used.
            Record(source, e.GetLocation(), e.GetErrorText(), e.GetMessage());
        } catch (const _com_error& e) {
            Record(source, location, L"COM exception", FormatErrorReport(e));
        } catch (const _bstr_t& e) {
            Record(source, location, e, L"");
        } catch (const std::exception& e) {
            Record(source, location, L"C++ Exception", Wide(e.what()));
        } catch (const IBaseExceptionAdapter& e) {
            Record(source, _bstr_t(e.GetLocation()),
                   _bstr_t(L"IBaseExceptionAdapter Exception, ErrorCode=") +
                       CConversions::to_string(static_cast<unsigned int>(e.GetErrorCode())),
                   _bstr_t(e.GetMessage()));
        } catch (...) {
            Record(source, location, L"Unhandled Exception", L"");
        }
    } catch (...) {
        // A record that cannot be built is lost; nothing leaves the ladder.
    }
}

CBaseException CaptureCurrentException(const _bstr_t& location) noexcept
{
    try {
        const std::exception_ptr current = std::current_exception();
        // With no exception in progress the result is still a set error with code 516, so that a
        // caller testing IsSet does not take it for success.
        if (!current)
            return CBaseException(location, FrameworkError::UnknownError, L"");
        try {
            std::rethrow_exception(current);
        } catch (const CBaseException& e) {
            return CBaseException(location, e);
        } catch (const _com_error& e) {
            return CBaseException(location, e);
        } catch (const _bstr_t& e) {
            // The thrown text becomes the error text under code 512, and the message stays empty.
            return CBaseException(location, e, _bstr_t(L""));
        } catch (const std::exception& e) {
            return CBaseException(location, e);
        } catch (const IBaseExceptionAdapter& e) {
            return CBaseException(location, e);
        } catch (...) {
            return CBaseException(location, FrameworkError::UnknownError, L"");
        }
    } catch (...) {
        // Building the capture failed (out of memory, or a throwing adapter): keep the code.
        return CBaseException(location, FrameworkError::UnknownError, L"");
    }
}
