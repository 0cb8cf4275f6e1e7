/*
 * Tests how exceptions of different kinds are logged, captured as CBaseException and turned into
 * COM error information. LadderCases supplies one row per kind, and two tests run the rows through
 * the logging and the capture form of the catch macros. Further tests cover the order of the
 * catches, location trails, error texts, templates and HRESULTs. Some of them change process-wide
 * state, such as the text translator or an environment variable, and put it back at their end.
 */
#include "dtmframework/foundation/BaseException.h"

#include "dtmframework/foundation/DefaultErrorTexts.h"
#include "dtmframework/foundation/ErrorTextTranslation.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"
#include "platform/com/ErrorInfo.h"
#include "platform/win32/ErrorMessages.h"
#include "platform/win32/Registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Code 600 has no text in the default table, so the captured form of this adapter is expected to
// show "_not_found_" and not the adapter's own error text.
class TestAdapter : public IBaseExceptionAdapter {
public:
    WORD GetErrorCode() const override { return 600; }
    std::wstring GetErrorText() const override { return L"adapter error text"; }
    std::wstring GetLocation() const override { return L"Other::Place (other.cpp:1)"; }
    std::wstring GetMessage() const override { return L"adapter message"; }
};

// Stands for the location of the catching method, whatever its line.
const std::wstring catcher = L"<catcher>";
// The prefix stops before the line number, so the expectations do not change when lines are added
// to this file.
const std::wstring catcherPrefix = L"Ladder::Method (BaseExceptionTest.cpp:";

bool IsCatcherLocation(const std::wstring& text)
{
    return text.starts_with(catcherPrefix) && text.ends_with(L")");
}

// Replaces every catching-method location in the text by "<catcher>".
std::wstring Normalised(std::wstring text)
{
    // The search resumes after the inserted text. Several locations in one trail are thus
    // replaced, and the loop ends because "<catcher>" does not contain the prefix.
    for (std::size_t at = text.find(catcherPrefix); at != std::wstring::npos; at = text.find(catcherPrefix, at)) {
        const std::size_t end = text.find(L')', at);
        text.replace(at, end - at + 1, catcher);
        at += catcher.size();
    }
    return text;
}

// One thrown kind with its expected results in both forms. The texts swap places between the
// forms: what is logged as the message comes back as the captured error text for a framework
// exception, while its details match the captured message.
struct LadderCase {
    const char* name;
    std::function<void()> raise;
    // Logging form: the record's location, message and details.
    std::wstring location;
    std::wstring message;
    std::wstring details;
    // Capture form.
    WORD code;
    std::wstring capturedMessage;
    std::wstring capturedTrail;
    std::wstring capturedErrorText;
    HRESULT hresult;
};

// E_INVALIDARG is thrown without an error information object, which leaves the description and
// source lines empty.
const std::wstring comReport = L"Report:\nDescription: \nError Message: The parameter is incorrect.\nSource: \n";

std::vector<LadderCase> LadderCases()
{
    // The HRESULT is 0x80040000 plus the code: 528 is 0x210 and gives 0x80040210. A captured trail
    // starts with the catcher. An existing framework location follows on the next line, and as the
    // cancel exception has none, its trail ends in a bare line break. The adapter's own location
    // is expected in the logging form only.
    return {
        {"framework exception", [] { throw CBaseException(L"Raiser (r.cpp:1)", 528, L"raiser message"); },
         L"Raiser (r.cpp:1)", L"Class is not initialized", L"raiser message", 528, L"raiser message",
         catcher + L"\nRaiser (r.cpp:1)", L"Class is not initialized", hresult(0x80040210u)},
        {"cancel", [] { throw cancel_exception(); }, L"", L"_not_found_", L"", 589, L"", catcher + L"\n",
         L"_not_found_", hresult(0x8004024Du)},
        {"COM error", [] { throw _com_error(E_INVALIDARG); }, catcher, L"COM exception", comReport, 549, comReport,
         catcher, L"Caught COM wrapper exception", hresult(0x80040225u)},
        {"plain text", [] { throw _bstr_t(L"plain text"); }, catcher, L"plain text", L"", 512, L"", catcher,
         L"plain text", hresult(0x80040200u)},
        {"standard exception", [] { throw std::out_of_range("std text"); }, catcher, L"C++ Exception", L"std text", 550,
         L"std text", catcher, L"Caught standard C++ exception", hresult(0x80040226u)},
        {"method abort", [] { throw method_abort_exception(); }, catcher, L"C++ Exception", L"Method aborted", 550,
         L"Method aborted", catcher, L"Caught standard C++ exception", hresult(0x80040226u)},
        {"adapter", [] { throw TestAdapter(); }, L"Other::Place (other.cpp:1)",
         L"IBaseExceptionAdapter Exception, ErrorCode=600", L"adapter message", 600, L"adapter message",
         catcher + L"\n", L"_not_found_", hresult(0x80040258u)},
        {"anything else", [] { throw 42; }, catcher, L"Unhandled Exception", L"", 516, L"", catcher, L"Unknown error",
         hresult(0x80040204u)},
    };
}

} // namespace

TEST(CatchLadder, LoggingFormWritesOneErrorRecordPerKind)
{
    for (const LadderCase& c : LadderCases()) {
        // A new logger for each case keeps the records apart, so the count of one below refers to
        // this case alone.
        Testing::ScopedCapturingLogger logger;
        try {
            c.raise();
        }
        // The macro supplies the catch clauses, so it has to follow the closing brace of the try
        // block directly and takes no semicolon.
        FRAMEWORK_CATCH_LOG_SOURCE(L"Ladder::Method", L"Component")
        const auto records = logger.Records();
        ASSERT_EQ(records.size(), 1u) << c.name;
        EXPECT_EQ(records[0].level, LOG_LEVEL_ERROR) << c.name;
        EXPECT_EQ(records[0].category, LOG_CATEGORY_DEFAULT) << c.name;
        EXPECT_EQ(records[0].source, L"Component") << c.name;
        EXPECT_EQ(Normalised(records[0].location), c.location) << c.name;
        EXPECT_EQ(records[0].message, c.message) << c.name;
        EXPECT_EQ(records[0].details, c.details) << c.name;
    }
}

TEST(CatchLadder, CaptureFormConvertsEveryKindIntoAFrameworkException)
{
    for (const LadderCase& c : LadderCases()) {
        // The capture target is declared outside the try block, because it is examined after the
        // handlers have finished.
        CBaseException error;
        try {
            c.raise();
        }
        FRAMEWORK_CATCH_CAPTURE(L"Ladder::Method", error)
        ASSERT_TRUE(error.IsSet()) << c.name;
        EXPECT_EQ(error.GetErrorCode(), c.code) << c.name;
        EXPECT_EQ(error.GetMessage().wstr(), c.capturedMessage) << c.name;
        EXPECT_EQ(Normalised(error.GetLocation().wstr()), c.capturedTrail) << c.name;
        EXPECT_EQ(error.GetErrorText().wstr(), c.capturedErrorText) << c.name;

        // At a COM boundary: the HRESULT and the thread's error information.
        const GUID iid = platform::make_guid("0F0E0D0C-0B0A-0908-0706-050403020100");
        // GUID_NULL names no class, so there is no ProgID to report and the source is expected to
        // be empty.
        EXPECT_EQ(error.SetErrorInfo(GUID_NULL, iid), c.hresult) << c.name;
        CComPtr<IErrorInfo> info;
        // GetErrorInfo also clears the thread's error object, so the next case cannot pass on a
        // leftover from this one.
        ASSERT_EQ(GetErrorInfo(0, &info), S_OK) << c.name;
        CComBSTR description, source;
        info->GetDescription(&description);
        info->GetSource(&source);
        GUID guid{};
        info->GetGUID(&guid);
        EXPECT_EQ(platform::ToWString(description), c.capturedErrorText) << c.name;
        EXPECT_EQ(source.Length(), 0u) << "no class is registered";
        EXPECT_EQ(guid, iid);

        // Logging the capture writes the framework exception's row.
        Testing::ScopedCapturingLogger logger;
        // A captured error is logged like any framework exception: the trail becomes the location,
        // the error text the message and the message the details. For the COM error the message is
        // therefore "Caught COM wrapper exception" here, not the "COM exception" of direct
        // logging.
        LogException(error);
        const auto records = logger.Records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(Normalised(records[0].location), c.capturedTrail);
        EXPECT_EQ(records[0].message, c.capturedErrorText);
        EXPECT_EQ(records[0].details, c.capturedMessage);
    }
}

// Kinds that match more than one catch: the earlier catch of the ladder takes them.
TEST(CatchLadder, EarlierCatchWinsForKindsThatMatchSeveral)
{
    // C++ takes the first handler that matches, and an object matches a handler for any of its
    // accessible base classes. These types have two such bases, so the result shows which catch
    // comes first.
    struct FrameworkAndStandard : CBaseException, std::exception {
        FrameworkAndStandard() : CBaseException(L"Raiser (r.cpp:1)", 528, L"m") {}
    };
    struct ComAndStandard : _com_error, std::exception {
        ComAndStandard() : _com_error(E_INVALIDARG) {}
    };
    struct TextAndStandard : _bstr_t, std::exception {
        TextAndStandard() : _bstr_t(L"plain text") {}
    };
    struct StandardAndAdapter : std::exception, TestAdapter {};
    struct Case {
        const char* name;
        std::function<void()> raise;
        std::wstring message;
        WORD code;
    };
    // The codes reveal the winner: the last case yields 550 for a standard exception where the
    // adapter catch would have given 600.
    const Case cases[] = {
        {"framework before standard", [] { throw FrameworkAndStandard(); }, L"Class is not initialized", 528},
        {"COM before standard", [] { throw ComAndStandard(); }, L"COM exception", 549},
        {"text before standard", [] { throw TextAndStandard(); }, L"plain text", 512},
        {"standard before adapter", [] { throw StandardAndAdapter(); }, L"C++ Exception", 550},
    };
    for (const Case& c : cases) {
        Testing::ScopedCapturingLogger logger;
        try {
            c.raise();
        }
        FRAMEWORK_CATCH_LOG(L"Ladder::Method")
        const auto records = logger.Records();
        ASSERT_EQ(records.size(), 1u) << c.name;
        EXPECT_EQ(records[0].message, c.message) << c.name;
        CBaseException error;
        try {
            c.raise();
        }
        FRAMEWORK_CATCH_CAPTURE(L"Ladder::Method", error)
        EXPECT_EQ(error.GetErrorCode(), c.code) << c.name;
    }
}

TEST(CatchLadder, RethrowCarriesBothPlacesOnTheTrail)
{
    try {
        CBaseException error;
        try {
            throw cancel_exception();
        }
        FRAMEWORK_CATCH_CAPTURE(L"Ladder::Method", error)
        error.Rethrow(L"Outer::Method (outer.cpp:9)");
    } catch (const cancel_exception&) {
        // The capture stored the cancel exception as a plain CBaseException, so its own type is
        // lost and only code 589 still tells what it was. This handler comes first so that a
        // surviving cancel_exception would be noticed.
        FAIL() << "rethrown as a plain framework exception";
    } catch (const CBaseException& e) {
        EXPECT_EQ(e.GetErrorCode(), 589);
        // The final line break is followed by the empty location of the original cancel exception.
        EXPECT_EQ(Normalised(e.GetLocation().wstr()), L"Outer::Method (outer.cpp:9)\n" + catcher + L"\n");
    }
}

TEST(CatchLadder, CalledOutsideACatchDoesNothingHarmful)
{
    Testing::ScopedCapturingLogger logger;
    // No exception is being handled here, so there is nothing to log and no record may appear.
    LogCurrentException(L"nowhere");
    EXPECT_TRUE(logger.Records().empty());
    // Capturing has to return something, and the result is 516, the same code as for a thrown
    // value of unknown kind.
    const CBaseException captured = CaptureCurrentException(L"nowhere");
    EXPECT_EQ(captured.GetErrorCode(), 516);
}

TEST(CatchLadder, ThrowingAdapterIsContained)
{
    class BrokenAdapter : public TestAdapter {
    public:
        // This throws while the ladder is already handling the adapter, so it tests the handler
        // and not the code that raised the exception.
        std::wstring GetMessage() const override { throw std::runtime_error("broken"); }
    };
    Testing::ScopedCapturingLogger logger;
    try {
        throw BrokenAdapter();
    }
    FRAMEWORK_CATCH_LOG(L"Ladder::Method")
    EXPECT_TRUE(logger.Records().empty()) << "the record is lost, nothing escapes";
    CBaseException error;
    try {
        throw BrokenAdapter();
    }
    FRAMEWORK_CATCH_CAPTURE(L"Ladder::Method", error)
    EXPECT_TRUE(error.IsSet());
    // The adapter's code 600 is lost as well; the failure inside the conversion falls back to the
    // unknown error.
    EXPECT_EQ(error.GetErrorCode(), 516);
}

TEST(BaseException, DefaultConstructedIsNotSet)
{
    const CBaseException error;
    EXPECT_FALSE(error.IsSet());
    // Code 512 alone does not mean that an error is set, as exceptions carrying their own text
    // also use it; IsSet is what tells them apart.
    EXPECT_EQ(error.GetErrorCode(), 512);
    EXPECT_EQ(error.GetLocation().length(), 0u);
    EXPECT_EQ(error.GetMessage().length(), 0u);
    EXPECT_EQ(error.GetErrorText(), _bstr_t(L""));
    CBaseException assigned;
    assigned = CBaseException(L"here", 513, L"m");
    EXPECT_TRUE(assigned.IsSet());
    // Assigning an unset exception has to clear the set state too, not only the texts.
    assigned = error;
    EXPECT_FALSE(assigned.IsSet());
}

TEST(BaseException, ErrorTexts)
{
    struct Case {
        WORD code;
        const wchar_t* text;
    };
    const Case cases[] = {
        {513, L"Invalid index"},
        {522, L"Stream error"},
        {562, L"DataSet cannot be unlocked. Please ask the administrator to clean up the database."},
        {585, L"Permission not granted due to user level"},
        {586, L"_not_found_"},
        {587, L"_not_found_"},
        {588, L"_not_found_"},
        {589, L"_not_found_"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CBaseException(L"", c.code, L"").GetErrorText(), _bstr_t(c.text)) << c.code;
    // For 512 the exception answers with its own text, which is empty here, although the default
    // table does hold an entry for that code.
    EXPECT_EQ(CBaseException(L"", 512, L"message").GetErrorText(), _bstr_t(L"")) << "512 has no table text";
    EXPECT_EQ(GetDefaultErrorTexts().GetText(512), _bstr_t(L"Not specified"));
}

// A translator of two codes, handed in for the test's duration.
bool GermanTexts(WORD code, _bstr_t& text)
{
    // Returning false declines the code and leaves the text to the default table.
    if (code != 528 && code != 512)
        return false;
    // The entry for 512 is bait: it would show up in the results if the translator were asked for
    // that code.
    text = code == 528 ? L"Klasse ist nicht initialisiert" : L"never used";
    return true;
}

TEST(BaseException, TranslatedTextsTakePrecedenceExceptFor512)
{
    SetErrorTextTranslator(&GermanTexts);
    EXPECT_EQ(CBaseException(L"", 528, L"").GetErrorText(), _bstr_t(L"Klasse ist nicht initialisiert"));
    // The translator declines 529, so the default text is expected.
    EXPECT_EQ(CBaseException(L"", 529, L"").GetErrorText(), GetDefaultErrorTexts().GetText(529));
    EXPECT_EQ(CBaseException(L"", L"caught text", L"").GetErrorText(), _bstr_t(L"caught text"));
    // The translator is process-wide and would otherwise affect the tests that run later.
    SetErrorTextTranslator(nullptr);
    EXPECT_EQ(CBaseException(L"", 528, L"").GetErrorText(), _bstr_t(L"Class is not initialized"));
}

TEST(BaseException, WindowsErrorText)
{
    // A Windows error number selects the system's text as the error text, including its trailing
    // line break, while the framework code stays 512.
    const CBaseException known(L"here", L"opening", ERROR_ACCESS_DENIED);
    EXPECT_EQ(known.GetErrorCode(), 512);
    EXPECT_EQ(known.GetErrorText(), _bstr_t(L"Access is denied.\r\n"));
    EXPECT_EQ(known.GetMessage(), _bstr_t(L"opening"));
    // A number without a system message gives an empty text and not "_not_found_".
    const CBaseException unknown(L"here", L"opening", 0xDEADu);
    EXPECT_EQ(unknown.GetErrorText(), _bstr_t(L""));
}

TEST(BaseException, TrailAndLocations)
{
    CBaseException error(L"A", 513, L"m");
    error.AddLocation(L"B");
    // AddLocation puts the newer place in front, so the trail reads from the outermost location
    // inwards.
    EXPECT_EQ(error.GetLocation(), _bstr_t(L"B\nA"));
    // Only the location passed in is kept; the adapter's own place is absent and leaves an empty
    // second line.
    EXPECT_EQ(CBaseException(L"A", TestAdapter()).GetLocation(), _bstr_t(L"A\n"));
    EXPECT_EQ(FormatLocation(L"CLookupService::GetIDForName", L"LookupService.cpp", 42),
              _bstr_t(L"CLookupService::GetIDForName (LookupService.cpp:42)"));
    EXPECT_EQ(FormatLocation(L"M", L"f.cpp", -3), _bstr_t(L"M (f.cpp:-3)"));
    const std::wstring here = FRAMEWORK_LOCATION(L"X::Y").wstr();
    EXPECT_TRUE(here.starts_with(L"X::Y (BaseExceptionTest.cpp:")) << "file name without folders";
    EXPECT_TRUE(IsCatcherLocation(FRAMEWORK_LOCATION(L"Ladder::Method").wstr()));
}

TEST(BaseException, FormatFillsTheFirstPlaceholdersInOrder)
{
    CBaseException error(L"T", 513, L"M");
    struct Case {
        const wchar_t* exceptionTemplate;
        const wchar_t* result;
    };
    // A kind of placeholder is replaced once, at its first occurrence: in the third row the second
    // %m, %d and %s remain as they are.
    const Case cases[] = {
        {L"%s %m %d", L"T Invalid index M"},
        {L"no placeholders", L"no placeholders"},
        {L"%m %m %d %d %s %s", L"Invalid index %m M %d T %s"},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(error.Format(c.exceptionTemplate), _bstr_t(c.result));
    // A "%d" brought in by the error text is the one replaced next; nothing is a printf format.
    CBaseException text(L"%s", L"x%dy%n", L"%s");
    // Traced: %m gives "x%dy%n|%d|%s", then the first %d, now inside the inserted text, becomes
    // the message "%s". The location is also "%s", so the last replacement changes nothing
    // visible.
    EXPECT_EQ(text.Format(L"%m|%d|%s"), _bstr_t(L"x%sy%n|%d|%s"));
    const CBaseException empty;
    EXPECT_EQ(empty.Format(L"[%s][%m][%d]"), _bstr_t(L"[][][]"));
}

TEST(BaseException, ComErrorReportUsesTheErrorInformation)
{
    CComPtr<ICreateErrorInfo> create;
    ASSERT_EQ(CreateErrorInfo(&create), S_OK);
    create->SetDescription(const_cast<LPOLESTR>(L"the description"));
    create->SetSource(const_cast<LPOLESTR>(L"Zelk.Frame"));
    CComQIPtr<IErrorInfo> info(create.p);
    // The true argument makes the _com_error add its own reference, so it and info can each
    // release theirs.
    const _com_error error(E_FAIL, info, true);
    EXPECT_EQ(
        FormatErrorReport(error),
        _bstr_t(L"Report:\nDescription: the description\nError Message: Unspecified error\nSource: Zelk.Frame\n"));
    // 0x80040249 lies 0x49 above 0x80040200, which the COM wrapper reports as IDispatch error 73.
    EXPECT_EQ(FormatErrorReport(_com_error(hresult(0x80040249u))),
              _bstr_t(L"Report:\nDescription: \nError Message: IDispatch error #73\nSource: \n"));
}

TEST(BaseException, HResultMapping)
{
    EXPECT_EQ(FrameworkErrorToHResult(512), hresult(0x80040200u));
    EXPECT_EQ(FrameworkErrorToHResult(585), hresult(0x80040249u));
    EXPECT_EQ(FrameworkErrorToHResult(589), hresult(0x8004024Du));
    EXPECT_EQ(CBaseException(L"", 549, L"").SetErrorInfo(GUID_NULL, GUID_NULL), hresult(0x80040225u));
    CComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    CComBSTR description;
    info->GetDescription(&description);
    // With an empty message and location, the description still comes from the code's default
    // text.
    EXPECT_EQ(description, L"Caught COM wrapper exception");
}

TEST(BaseException, ErrorInfoSourceIsTheProgIdOfTheClass)
{
    // The process id in the name keeps test processes that run at the same time from sharing a
    // registry file.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zelk-exception-registry-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    const char* old = std::getenv(platform::kRegistryFileVariable);
    // The value is copied because the pointer from getenv may no longer be valid after setenv.
    const std::optional<std::string> previous = old ? std::optional<std::string>(old) : std::nullopt;
    // The redirection has to come before the first registry call, so that the key is written to
    // the temporary file.
    setenv(platform::kRegistryFileVariable, (folder / "registry").c_str(), 1);

    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"CLSID\\{5E1C0DE5-0000-4000-8000-000000000001}\\ProgID", 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring progId = L"Zelk.Exception.1";
    // The size is given in bytes and includes the terminating null, as REG_SZ data requires.
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(progId.c_str()),
                   static_cast<DWORD>((progId.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);

    // This must be the same class id as in the key path above, or the ProgID lookup finds nothing.
    const CLSID clsid = platform::make_guid("5E1C0DE5-0000-4000-8000-000000000001");
    // 522 is 0x20A, hence 0x8004020A.
    EXPECT_EQ(CBaseException(L"", 522, L"").SetErrorInfo(clsid, GUID_NULL), hresult(0x8004020Au));
    CComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    CComBSTR source, description;
    info->GetSource(&source);
    info->GetDescription(&description);
    EXPECT_EQ(source, L"Zelk.Exception.1");
    EXPECT_EQ(description, L"Stream error");

    // A variable that was not set before is removed instead of being set to an empty text, since
    // the two are different states.
    if (previous)
        setenv(platform::kRegistryFileVariable, previous->c_str(), 1);
    else
        unsetenv(platform::kRegistryFileVariable);
    std::filesystem::remove_all(folder);
}

TEST(BaseException, MethodAbortIsAStandardException)
{
    const method_abort_exception abort;
    // The reference to the base class shows that a handler for std::exception can take the abort
    // and read its text.
    const std::exception& standard = abort;
    EXPECT_STREQ(standard.what(), "Method aborted");
    const cancel_exception cancel;
    EXPECT_TRUE(cancel.IsSet());
    EXPECT_EQ(cancel.GetErrorCode(), 589);
    // The empty location explains the bare line break at the end of captured cancel trails.
    EXPECT_EQ(cancel.GetLocation().length(), 0u);
}
