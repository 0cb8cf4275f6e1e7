// The main job's --show FUNCTION: the names and ids it takes, the dialog that answers the DTM's user
// messages while the control is shown, and the clear failure without an X display, before anything
// is installed.
#include "platform/com/Bstr.h"
#include "platform/ui/Input.h"
#include "platform/ui/Render.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Timers.h"
#include "platform/win32/Window.h"
#include "tools/testframe/FunctionDocuments.h"
#include "tools/testframe/LiveControlWindow.h"
#include "tools/testframe/LiveUserMessage.h"
#include "tools/testframe/MainJob.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace testframe;

namespace {

// Sets or unsets DISPLAY while it lives.
class DisplayVariable {
public:
    // A null value unsets DISPLAY while "" sets it to an empty string, so the two are separate
    // cases for the code under test. The old value is copied into a string before the environment
    // is changed, because the pointer from getenv need not outlive a setenv or unsetenv.
    explicit DisplayVariable(const char* value)
    {
        if (const char* old = std::getenv("DISPLAY"))
            m_old = old;
        if (value)
            setenv("DISPLAY", value, 1);
        else
            unsetenv("DISPLAY");
    }
    // The environment belongs to the whole process, so the old state must be put back for the
    // tests that run later, including the state of having no DISPLAY.
    ~DisplayVariable()
    {
        if (m_old)
            setenv("DISPLAY", m_old->c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    // A copy would restore the variable a second time, perhaps after something else had changed
    // it.
    DisplayVariable(const DisplayVariable&) = delete;
    DisplayVariable& operator=(const DisplayVariable&) = delete;

private:
    // Empty when DISPLAY was not set at the start, which differs from holding an empty string.
    std::optional<std::string> m_old;
};

// Gives the whole content of a stream that was just written to. The stream stays open and the
// caller closes it.
std::string Read(std::FILE* file)
{
    std::string text;
    // After writing, the position is at the end. C also demands a repositioning between writing to
    // and reading from the same stream.
    std::rewind(file);
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, read);
    return text;
}

struct ProgramRun {
    std::string output;
    // Stays -1 when the pipe cannot be opened, so a run that never started matches no expected
    // exit status.
    int status = -1;
};

// Runs the program through the shell. The environment text stands before the quoted path, so it
// can be an assignment such as DISPLAY=:975 or a command prefix such as env -u DISPLAY. The
// arguments are left unquoted for the shell to split, so --show '' passes a real empty argument.
// Standard error is merged into the output.
ProgramRun Program(const std::string& environment, const std::string& arguments)
{
    ProgramRun run;
    const std::string command = environment + " \"" + std::string(ZELK_TESTFRAME_PROGRAM) + "\" " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    std::size_t read = 0;
    // Reads to the end before pclose, so the program can neither block on a full pipe nor lose its
    // reader while it still writes.
    while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        run.output.append(buffer, read);
    const int status = pclose(pipe);
    // pclose gives a wait status, not the exit code. A program ended by a signal has no exit code
    // and is reported as -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

constexpr wchar_t kQuestion[] =
    L"<?xml version='1.0'?><FDT xmlns='x-schema:FDTUserMessageSchema.xml' "
    L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><FDTUserMessage messageType='messageQuestion' "
    L"messageButtons='buttonsYesNoCancel' messageDefault='buttonNo' title='Write'><TextLine fdt:string='Write "
    L"the values?'/><TextLine fdt:string='The loop should be in manual.'/></FDTUserMessage></FDT>";

// What a helper window's timer does, tick by tick, to the shown user message dialog: press the
// button of an id, or close the window (0).
std::deque<int> g_actions;

// Plays the user. Ask does not return until the dialog is answered, so the actions have to come
// from timer messages dispatched on the same thread while it waits.
LRESULT PresserProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_TIMER)
        return DefWindowProcW(window, message, wParam, lParam);
    HWND dialog = CLiveUserMessage::Shown();
    // A tick that comes before the dialog is up takes no action from the queue, so none is lost.
    if (!dialog || g_actions.empty())
        return 0;
    if (const char* folder = std::getenv("ZELK_PICTURE_DIR"))
        platform::RenderWindowToPng(dialog, std::string(folder) + "/user-message.png");
    // Taken off the queue before it is carried out, so a tick dispatched meanwhile cannot do the
    // same action twice.
    const int action = g_actions.front();
    g_actions.pop_front();
    if (action == 0)
        PostMessageW(dialog, WM_CLOSE, 0, 0);
    else
        platform::ui::Click(GetDlgItem(dialog, action), POINT{10, 7});
    return 0;
}

// Asks with the actions done on the dialog in turn.
std::wstring AskDoing(const CLiveUserMessage::Message& message, std::deque<int> actions)
{
    // A window class name can be registered once per process, so the static runs this on the first
    // call and later calls reuse the result.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.lpfnWndProc = &PresserProcedure;
        windowClass.lpszClassName = L"ZelkShowFunctionTestPresser";
        return RegisterClassExW(&windowClass) != 0;
    }();
    EXPECT_TRUE(registered);
    HWND presser =
        CreateWindowExW(0, L"ZelkShowFunctionTestPresser", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    // The queue has to be full before Ask is entered, since nothing here runs again until the
    // dialog has ended.
    g_actions = std::move(actions);
    // Each tick does at most one action, so {0, 201} first closes the window and then, on a later
    // tick, presses the second button.
    SetTimer(presser, 1, 20, nullptr);
    // The last action must end the dialog, otherwise this call keeps waiting.
    const std::wstring answer = CLiveUserMessage::Ask(message, nullptr);
    DestroyWindow(presser);
    // An action left over means the dialog ended too early. With {0, 201}, 201 would remain if the
    // close had ended it.
    EXPECT_TRUE(g_actions.empty()) << "every action was done";
    return answer;
}

} // namespace

TEST(ShowFunction, TakesTheControlsNamesInAnyCaseAndTheFunctionIds)
{
    // The expected 0 means the text names no function. Ids must match exactly: "3" is taken, but
    // "03", "3 ", "-3" and "0x3" are not, and neither are the numbers 4 and 14 next to the valid
    // ranges.
    const struct {
        const char* text;
        int function;
    } cases[] = {
        {"online", 3},  {"Online", 3}, {"OBSERVE", 11}, {"simulation", 13}, {"diagnosis", 12}, {"about", 10},
        {"3", 3},       {"10", 10},    {"11", 11},      {"12", 12},         {"13", 13},        {"", 0},
        {"4", 0},       {"14", 0},     {"03", 0},       {"-3", 0},          {"3 ", 0},         {"onlin", 0},
        {"online ", 0}, {"print", 0},  {"0x3", 0},      {"offline", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CLiveControlWindow::ParseFunction(c.text), c.function) << "'" << c.text << "'";
}

TEST(ShowFunction, TheFunctionCallNamesTheFunction)
{
    const std::wstring call = FunctionCallDocument(11);
    EXPECT_NE(call.find(L"xmlns='x-schema:DTMFunctionCallSchema.xml'"), std::wstring::npos);
    EXPECT_NE(call.find(L"<FDTFunctionCall func:functionId='11'/>"), std::wstring::npos);
}

TEST(ShowFunction, UserMessagesAreReadWithTheirButtonSets)
{
    // Builds a message in which just the button set and the default vary, so each difference in
    // what is read comes from those two attributes.
    const auto document = [](const std::wstring& buttons, const std::wstring& preferred) {
        return L"<FDT xmlns='x-schema:FDTUserMessageSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
               L"<FDTUserMessage messageType='messageInformation' messageButtons='" +
               buttons + L"' messageDefault='" + preferred +
               L"' title='T'><TextLine fdt:string='line'/></FDTUserMessage></FDT>";
    };
    // A default that belongs to the set is kept, otherwise the first button takes its place:
    // buttonOk asked of buttonsYesNo becomes buttonYes. An unknown set is no error and gives a
    // lone OK.
    const struct {
        const wchar_t* set;
        const wchar_t* preferred;
        std::vector<std::wstring> buttons;
        const wchar_t* defaultButton;
    } cases[] = {
        {L"buttonsOk", L"buttonOk", {L"buttonOk"}, L"buttonOk"},
        {L"buttonsOkCancel", L"buttonCancel", {L"buttonOk", L"buttonCancel"}, L"buttonCancel"},
        {L"buttonsAbortRetryIgnore", L"buttonRetry", {L"buttonAbort", L"buttonRetry", L"buttonIgnore"}, L"buttonRetry"},
        {L"buttonsRetryCancel", L"", {L"buttonRetry", L"buttonCancel"}, L"buttonRetry"},
        {L"buttonsYesNo", L"buttonOk", {L"buttonYes", L"buttonNo"}, L"buttonYes"},
        {L"buttonsYesNoCancel", L"buttonNo", {L"buttonYes", L"buttonNo", L"buttonCancel"}, L"buttonNo"},
        {L"noSuchSet", L"", {L"buttonOk"}, L"buttonOk"},
    };
    for (const auto& c : cases) {
        CLiveUserMessage::Message message;
        ASSERT_TRUE(CLiveUserMessage::Read(document(c.set, c.preferred), &message)) << _bstr_t(c.set).utf8();
        EXPECT_EQ(message.buttons, c.buttons) << _bstr_t(c.set).utf8();
        EXPECT_EQ(message.defaultButton, c.defaultButton) << _bstr_t(c.set).utf8();
    }
    CLiveUserMessage::Message message;
    ASSERT_TRUE(CLiveUserMessage::Read(kQuestion, &message));
    EXPECT_EQ(message.title, L"Write");
    // The text lines are joined by a newline, with none after the last.
    EXPECT_EQ(message.text, L"Write the values?\nThe loop should be in manual.");
    // Covers empty text, an unclosed element, a document without a user message and mismatched
    // tags.
    for (const wchar_t* broken : {L"", L"<FDT>", L"<FDT><Other/></FDT>", L"<FDT><FDTUserMessage></FDT>"})
        EXPECT_FALSE(CLiveUserMessage::Read(broken, &message)) << _bstr_t(broken).utf8();
    // No helper window runs here to press a button, so an unreadable message must be answered at
    // once, without a dialog.
    EXPECT_EQ(CLiveUserMessage::Answer(L"<FDT", nullptr), CLiveUserMessage::AnswerDocument(L"nobutton"));
}

TEST(ShowFunction, TheUserMessageDialogAnswersThePressedButtonAndItsClose)
{
    CLiveUserMessage::Message question;
    ASSERT_TRUE(CLiveUserMessage::Read(kQuestion, &question));
    // The variants differ from the question in their buttons alone, so a different result on
    // closing comes from the set.
    CLiveUserMessage::Message notice = question;
    notice.buttons = {L"buttonOk"};
    notice.defaultButton = L"buttonOk";
    CLiveUserMessage::Message yesNo = question;
    yesNo.buttons = {L"buttonYes", L"buttonNo"};
    yesNo.defaultButton = L"buttonYes";
    // Button ids are 200 and on, in the order of the set.
    const struct {
        const CLiveUserMessage::Message* message;
        int press; // 0: closed
        const wchar_t* answer;
    } cases[] = {
        {&question, 200, L"buttonYes"},  {&question, 201, L"buttonNo"}, {&question, 202, L"buttonCancel"},
        {&question, 0, L"buttonCancel"}, {&notice, 0, L"buttonOk"},     {&notice, 200, L"buttonOk"},
    };
    // A press is 200 plus the index in the set, so 201 on the question gives its second button,
    // buttonNo. Closing answers buttonCancel where the set has it, and the lone buttonOk for the
    // notice.
    for (const auto& c : cases) {
        EXPECT_EQ(AskDoing(*c.message, {c.press}), c.answer) << c.press;
        // The helper acts on whatever Shown returns, so a dialog still reported here would be
        // taken for that of the next case.
        EXPECT_EQ(CLiveUserMessage::Shown(), nullptr);
    }
    // Without Cancel or a lone OK, closing the window is no answer: the dialog stays until a button.
    EXPECT_EQ(AskDoing(yesNo, {0, 201}), L"buttonNo");
    EXPECT_EQ(
        CLiveUserMessage::AnswerDocument(L"buttonNo"),
        L"<FDT xmlns=\"x-schema:FDTUserMessageSchema.xml\"><FDTUserMessageAnswer resultMessage=\"buttonNo\"/></FDT>");
}

TEST(ShowFunction, WithoutADisplayTheJobFailsNamingDisplayBeforeInstallingAnything)
{
    // The three cases are no variable, an empty one and a display that cannot be opened. The cast
    // is needed because a bare nullptr beside string literals would leave the list without one
    // common element type.
    for (const char* display : {static_cast<const char*>(nullptr), "", ":975"}) {
        SCOPED_TRACE(display ? display : "(unset)");
        DisplayVariable variable(display);
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("zelk-show-" + std::to_string(getpid()));
        // Something left under the same name would make the later check for the folder fail
        // without the job having created it.
        std::filesystem::remove_all(folder);
        MainJobOptions options;
        options.folder = folder;
        options.show = 3;
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        ASSERT_NE(out, nullptr);
        ASSERT_NE(err, nullptr);
        EXPECT_EQ(RunMainJob(options, out, err), 1);
        const std::string error = Read(err);
        EXPECT_NE(error.find("DISPLAY"), std::string::npos) << error;
        EXPECT_NE(error.find("--show needs an X display"), std::string::npos) << error;
        EXPECT_EQ(Read(out), "") << "nothing was installed";
        // The folder must not even have been created, which shows that the display is tried before
        // the job touches the disk.
        EXPECT_FALSE(std::filesystem::exists(folder));
        std::fclose(out);
        std::fclose(err);
    }
}

TEST(ShowFunction, TheProgramTakesShowAndFailsWithoutADisplay)
{
    const ProgramRun help = Program("", "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--show FUNCTION"), std::string::npos) << help.output;

    // A wrong command line exits with 2, while a valid one whose job fails exits with 1, as the
    // runs without a display below do.
    for (const char* wrong : {"--show", "--show printing", "--show 14", "--show ''"}) {
        const ProgramRun run = Program("", wrong);
        EXPECT_EQ(run.status, 2) << wrong << "\n" << run.output;
        EXPECT_NE(run.output.find("zelk-testframe: --show"), std::string::npos) << wrong << "\n" << run.output;
    }
    const ProgramRun unset = Program("env -u DISPLAY", "--show online");
    EXPECT_EQ(unset.status, 1) << unset.output;
    EXPECT_NE(unset.output.find("zelk-testframe: --show needs an X display, but DISPLAY is not set"), std::string::npos)
        << unset.output;
    EXPECT_EQ(unset.output.find("installed into"), std::string::npos) << unset.output;
    // Here the message repeats the value that was tried, which tells this failure apart from an
    // unset variable.
    const ProgramRun unreachable = Program("DISPLAY=:975", "--show 11");
    EXPECT_EQ(unreachable.status, 1) << unreachable.output;
    EXPECT_NE(unreachable.output.find("DISPLAY=:975 cannot be opened"), std::string::npos) << unreachable.output;
}
