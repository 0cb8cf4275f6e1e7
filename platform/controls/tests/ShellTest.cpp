// ShellExecuteW "open": what it hands on (recorded, as there is no live display here) and what it
// refuses.
#include "platform/controls/Shell.h"

#include "platform/win32/Debug.h"
#include "platform/win32/FilePaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using platform::controls::RecordedShellRequests;

// The recorded requests and the debug output sink live outside the fixture, so each test clears
// the one and redirects the other before it starts and puts both back afterwards.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::controls::ClearRecordedShellRequests();
        // The sink appends, so `logged` gathers all texts since the last clear. The lambda holds
        // `this`, which ties it to the life of this fixture.
        previous = platform::SetDebugOutputSink([this](const std::wstring& text) { logged += text; });
    }
    void TearDown() override
    {
        // The old sink has to return before the fixture is destroyed, or later debug output would
        // be appended to a string that no longer exists.
        platform::SetDebugOutputSink(previous);
        platform::controls::ClearRecordedShellRequests();
    }
    // ShellExecuteW returns its result as an HINSTANCE that is really a number: above 32 means
    // success, and a lower value is an error code such as SE_ERR_FNF. The cast makes it
    // comparable.
    static INT_PTR Open(const wchar_t* target, const wchar_t* verb = L"open", const wchar_t* parameters = nullptr)
    {
        return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, verb, target, parameters, nullptr, 1));
    }
    std::wstring logged;
    platform::DebugOutputSink previous;
};

TEST_F(ShellTest, APlainHttpsAddressGoesToTheOpenerAsOneArgument)
{
    EXPECT_GT(Open(L"https://www.zelk.example/pelto/index.html?lang=en#top"), 32);
    const auto requests = RecordedShellRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, L"https://www.zelk.example/pelto/index.html?lang=en#top");
    // The address is one element of the argument list, not part of a command line, so `?`, `=` and
    // `#` arrive unchanged.
    EXPECT_EQ(requests[0].arguments,
              (std::vector<std::string>{"xdg-open", "https://www.zelk.example/pelto/index.html?lang=en#top"}));
    EXPECT_EQ(requests[0].show, 1);
    EXPECT_NE(logged.find(L"recorded"), std::wstring::npos);
    EXPECT_GT(Open(L"HTTP://Device.Example", nullptr), 32) << "no verb is \"open\"; the scheme in any case";
    EXPECT_EQ(RecordedShellRequests().size(), 2u);
}

TEST_F(ShellTest, OtherSchemesAndAddressesWithShellCharactersAreRefusedAndLogged)
{
    // The expected codes show three kinds of refusal. A scheme that is not accepted gives
    // SE_ERR_NOASSOC, whatever its case. An https address with a refused character or no host
    // gives SE_ERR_ACCESSDENIED, and that includes `&`, although it is common in queries. An empty
    // target gives SE_ERR_FNF.
    const struct {
        const wchar_t* target;
        INT_PTR code;
    } cases[] = {
        {L"javascript:alert(document.cookie)", SE_ERR_NOASSOC},
        {L"JavaScript:void(0)", SE_ERR_NOASSOC},
        {L"file:///etc/passwd", SE_ERR_NOASSOC},
        {L"ftp://files.example/x", SE_ERR_NOASSOC},
        {L"https://a.example/$(reboot)", SE_ERR_ACCESSDENIED},
        {L"https://a.example/x;rm -rf ~", SE_ERR_ACCESSDENIED},
        {L"https://a.example/`id`", SE_ERR_ACCESSDENIED},
        {L"https://a.example/a|b", SE_ERR_ACCESSDENIED},
        {L"https://a.example/a&b=1", SE_ERR_ACCESSDENIED},
        {L"https://a.example/a b", SE_ERR_ACCESSDENIED},
        {L"https://a.example/a\nb", SE_ERR_ACCESSDENIED},
        {L"https://a.example/\"quoted\"", SE_ERR_ACCESSDENIED},
        {L"https://a.example/caf\u00E9", SE_ERR_ACCESSDENIED},
        {L"https:///path-without-host", SE_ERR_ACCESSDENIED},
        {L"", SE_ERR_FNF},
    };
    for (const auto& c : cases) {
        // Without this the "refused" of an earlier row would satisfy the check for a later one.
        logged.clear();
        // The narrowed string merely labels a failure, so it does not matter that a character
        // outside ASCII is cut.
        EXPECT_EQ(Open(c.target), c.code) << std::string(c.target, c.target + std::wcslen(c.target));
        EXPECT_NE(logged.find(L"refused"), std::wstring::npos);
    }
    EXPECT_TRUE(RecordedShellRequests().empty());
}

TEST_F(ShellTest, OnlyOpenWithoutParametersIsCarriedOut)
{
    EXPECT_EQ(Open(L"https://a.example/", L"print"), SE_ERR_NOASSOC);
    // The verb is compared as a whole: a word that just begins with "open" is refused.
    EXPECT_EQ(Open(L"https://a.example/", L"opens"), SE_ERR_NOASSOC);
    EXPECT_EQ(Open(L"https://a.example/", L"open", L"--version"), SE_ERR_ACCESSDENIED);
    EXPECT_GT(Open(L"https://a.example/", L"OPEN"), 32);
    // Of the four calls the upper-case "OPEN" alone leaves a record.
    EXPECT_EQ(RecordedShellRequests().size(), 1u);
}

TEST_F(ShellTest, AnExistingFileIsOpenedByItsAbsolutePath)
{
    // mkstemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char name[] = "/tmp/zelk-shell-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    // The path is handed over with backslashes, yet the recorded argument below equals `name` with
    // its slashes, so the conversion is undone on the way to the opener.
    const std::wstring text = platform::FromSystemPath(name);
    EXPECT_EQ(text.front(), L'\\') << "a path text with backslashes";
    EXPECT_GT(Open(text.c_str()), 32);
    const auto requests = RecordedShellRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].arguments, (std::vector<std::string>{"xdg-open", name}));
    std::remove(name);
    // The same text succeeded a moment ago, so the file's existence is checked at each call.
    EXPECT_EQ(Open(text.c_str()), SE_ERR_FNF) << "gone";
    EXPECT_EQ(Open(L"relative\\picture.bmp"), SE_ERR_NOASSOC);
    EXPECT_EQ(Open(L"C:\\Pictures\\device.bmp"), SE_ERR_NOASSOC);
    // This path is rooted like the one that worked, but its characters give SE_ERR_ACCESSDENIED
    // and not the SE_ERR_FNF of a missing file.
    EXPECT_EQ(Open(L"\\tmp\\$(reboot)"), SE_ERR_ACCESSDENIED);
    EXPECT_EQ(RecordedShellRequests().size(), 1u);
}

} // namespace
