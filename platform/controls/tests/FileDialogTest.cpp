// The open and save file dialogs: answered ahead by the test (a name, or cancel), and the dialog
// itself driven through the input path while its owner hears WM_ENTERIDLE.
#include "platform/com/Text.h"
#include "platform/controls/ComboBoxControl.h"
#include "platform/controls/EditControl.h"
#include "platform/controls/FileDialogs.h"
#include "platform/controls/PopupMenus.h"
#include "platform/controls/tests/ControlTestSupport.h"
#include "platform/controls/tests/Golden.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Input.h"
#include "platform/win32/Debug.h"
#include "platform/win32/FilePaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;
using controltest::CountDark;
using controltest::Parent;
using controltest::Pump;
using platform::controls::AnswerNextFileDialog;

// Pairs of label and pattern, each ended by a null; the literal's own terminator adds the second
// null that ends the list. The dialog counts the pairs from one, so 1 is the csv filter and 2 the
// txt filter.
const wchar_t kCsvFilter[] = L"Comma Separated Values (*.csv)\0*.csv\0Text files (*.txt)\0*.txt\0";
const wchar_t kAllFilter[] = L"All files (*.*)\0*.*\0";

// Gives each test its own folder on disk and a parent window whose handler plays the user. The
// file name functions return only when their dialog has closed, so a test puts its input into
// idle, and the handler calls that each time a dialog reports it is waiting.
class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp puts the real name over the X's in place.
        char name[] = "/tmp/zelk-files-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        fs::create_directory(folder / "sub");
        for (const char* file : {"a.csv", "b.csv", "c.txt", "sub/x.txt"})
            std::ofstream(folder / file) << "1;2\n";
        // Makes the temporary folder the documents folder, where the tests expect a dialog to
        // start when the record names no other.
        setenv(platform::kDocumentsOverride, folder.c_str(), 1);
        parent.handler = [this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT&) {
            if (message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) {
                idleWindows.push_back(reinterpret_cast<HWND>(lParam));
                ownerEnabledWhileShown = IsWindowEnabled(parent.Window()) != FALSE;
                // The number is raised before idle runs, so a question box that comes up during a
                // step gets the next number. The bound of 50 stops a script from sending input
                // without end to a dialog that doesn't close.
                if (idle && step < 50)
                    idle(reinterpret_cast<HWND>(lParam), step++);
            }
            return false;
        };
        // Collects the debug output, in which the tests look for the questions and refusals of the
        // dialogs.
        previous = platform::SetDebugOutputSink([this](const std::wstring& text) { logged += text; });
    }
    void TearDown() override
    {
        // The sink captures this fixture, so the earlier one must be back before the fixture is
        // gone.
        platform::SetDebugOutputSink(previous);
        // Drops answers that a test queued but didn't use, which would otherwise answer a dialog
        // of the next test.
        platform::controls::ClearFileDialogAnswers();
        unsetenv(platform::kDocumentsOverride);
        fs::remove_all(folder);
    }
    // The settings of the Parts' CSV export dialog.
    OPENFILENAMEW Export()
    {
        // The record points into the fixture's buffers. Export and Import share the same name
        // buffer, so a call to either wipes the result of the dialog before it; check that result
        // first.
        OPENFILENAMEW ofn;
        ofn.hwndOwner = parent.Window();
        ofn.lpstrFilter = kCsvFilter;
        std::wcscpy(buffer, L"*.csv");
        ofn.lpstrFile = buffer;
        ofn.nMaxFile = 260;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = 0;
        ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT | OFN_HIDEREADONLY;
        ofn.lpstrDefExt = L"";
        return ofn;
    }
    OPENFILENAMEW Import()
    {
        OPENFILENAMEW ofn;
        ofn.hwndOwner = parent.Window();
        ofn.lpstrFilter = kAllFilter;
        // Emptied each time, because a path left from an earlier call would set the start folder
        // of the next dialog.
        buffer[0] = L'\0';
        ofn.lpstrFile = buffer;
        ofn.nMaxFile = 260;
        ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST;
        return ofn;
    }
    // Turns a path on disk into the form with backslashes that the dialogs hand back.
    std::wstring Text(const fs::path& path) const { return platform::FromSystemPath(path.string()); }

    Parent parent;
    fs::path folder;
    wchar_t buffer[260] = {};
    wchar_t title[64] = {};
    // One entry for each idle message, so a dialog that idles twice is listed twice.
    std::vector<HWND> idleWindows;
    // Starts as true, so a false value shows that an idle message came and found the owner
    // disabled.
    bool ownerEnabledWhileShown = true;
    int step = 0;
    std::function<void(HWND, int)> idle;
    std::wstring logged;
    platform::DebugOutputSink previous;
};

TEST_F(FileDialogTest, ANameWithoutExtensionGetsTheFiltersAndComesBackAsAPathText)
{
    AnswerNextFileDialog(L"export");
    OPENFILENAMEW ofn = Export();
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    const std::wstring expected = Text(folder / "export.csv");
    EXPECT_EQ(std::wstring(buffer), expected);
    EXPECT_EQ(expected.front(), L'\\');
    // Both offsets count characters from the start of the buffer; the one for the extension points
    // behind the dot.
    EXPECT_STREQ(buffer + ofn.nFileOffset, L"export.csv");
    EXPECT_STREQ(buffer + ofn.nFileExtension, L"csv");
    EXPECT_EQ(ofn.nFilterIndex, 1u);
    EXPECT_TRUE(idleWindows.empty()) << "an answered dialog shows no window";
    EXPECT_FALSE(fs::exists(folder / "export.csv")) << "the dialog only chooses";
}

TEST_F(FileDialogTest, TheQuestionsBeforeReplacingOrCreatingAFileAreAnswered)
{
    const struct {
        const wchar_t* name;
        bool confirm;
        BOOL chosen;
        const wchar_t* asked;
    } cases[] = {
        {L"a.csv", true, TRUE, L"already exists"},
        {L"a.csv", false, FALSE, L"already exists"},
        {L"new.csv", true, TRUE, L"does not exist"},
        {L"new.csv", false, FALSE, L"does not exist"},
    };
    // Each name runs once with yes and once with no. After a no there is no further answer in the
    // queue, so the dialog ends as cancelled: FALSE, but with no error code.
    for (const auto& c : cases) {
        logged.clear();
        AnswerNextFileDialog(c.name, c.confirm);
        OPENFILENAMEW ofn = Export();
        EXPECT_EQ(GetSaveFileNameW(&ofn), c.chosen) << c.name;
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        EXPECT_NE(logged.find(c.asked), std::wstring::npos) << c.name;
    }
    // A question answered no leaves the dialog open for the next answer.
    AnswerNextFileDialog(L"a.csv", false);
    // Taken by the same call: the refused "a.csv" uses up the first answer, and this one then
    // closes the dialog.
    AnswerNextFileDialog(L"other");
    OPENFILENAMEW ofn = Export();
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(std::wstring(buffer), Text(folder / "other.csv"));
}

TEST_F(FileDialogTest, CancelEndsTheDialogWithoutAnError)
{
    platform::controls::CancelNextFileDialog();
    OPENFILENAMEW ofn = Export();
    EXPECT_FALSE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_STREQ(buffer, L"*.csv") << "the buffer is left as it was";
}

TEST_F(FileDialogTest, AnOpenDialogFindsFilesThroughFoldersAndRefusesMissingOnes)
{
    // The missing file is refused and nothing else is queued, so the call ends with FALSE.
    AnswerNextFileDialog(L"nope.csv");
    OPENFILENAMEW ofn = Import();
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_NE(logged.find(L"File not found"), std::wstring::npos);
    // A folder opens it; the next name is taken there.
    AnswerNextFileDialog(L"sub");
    // Both answers serve one call: the first changes the folder, the second names a file in it.
    AnswerNextFileDialog(L"x.txt");
    ofn = Import();
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(std::wstring(buffer), Text(folder / "sub" / "x.txt"));
    AnswerNextFileDialog(L"sub\\x.txt");
    ofn = Import();
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(std::wstring(buffer), Text(folder / "sub" / "x.txt"));
    AnswerNextFileDialog(Text(folder / "c.txt"));
    ofn = Import();
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(std::wstring(buffer), Text(folder / "c.txt"));
    EXPECT_EQ(buffer[ofn.nFileExtension - 1], L'.');
    // With the create prompt a missing file is asked for instead.
    AnswerNextFileDialog(L"nope.csv");
    ofn = Import();
    // The new value also drops OFN_FILEMUSTEXIST, so the missing file leads to a question instead
    // of a refusal.
    ofn.Flags = OFN_EXPLORER | OFN_CREATEPROMPT;
    EXPECT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_NE(logged.find(L"nope.csv does not exist"), std::wstring::npos);
}

TEST_F(FileDialogTest, AMissingFolderAndATooSmallBufferAreRefused)
{
    AnswerNextFileDialog(L"missing\\x.csv");
    OPENFILENAMEW ofn = Export();
    EXPECT_FALSE(GetSaveFileNameW(&ofn));
    EXPECT_NE(logged.find(L"The folder does not exist"), std::wstring::npos);
    AnswerNextFileDialog(L"export");
    ofn = Export();
    // Too short for the full path, though "export.csv" alone has ten characters. The call then
    // writes the length it needs, terminator included, into the first element of the buffer.
    ofn.nMaxFile = 10;
    EXPECT_FALSE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    EXPECT_EQ(static_cast<std::size_t>(buffer[0]), Text(folder / "export.csv").size() + 1);
    // No answer is queued for this call or the next. The error code tells a refused record from a
    // cancelled dialog, which leaves zero.
    ofn = Export();
    ofn.lStructSize = 12;
    EXPECT_FALSE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    ofn = Export();
    ofn.lpstrFile = nullptr;
    EXPECT_FALSE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
}

TEST_F(FileDialogTest, TheStartFolderAndTheFileTitleFollowTheRecord)
{
    AnswerNextFileDialog(L"x.txt");
    OPENFILENAMEW ofn = Import();
    const std::wstring sub = Text(folder / "sub");
    // The record holds only the pointer, so the string has to live until the call returns.
    ofn.lpstrInitialDir = sub.c_str();
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = 64;
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_STREQ(title, L"x.txt");
    // The folder of a path given in the name buffer.
    AnswerNextFileDialog(L"x.txt");
    ofn = Import();
    // The file "old.txt" doesn't exist and needn't: only its folder counts, and "x.txt" is then
    // found there.
    std::wcscpy(buffer, Text(folder / "sub" / "old.txt").c_str());
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(std::wstring(buffer), Text(folder / "sub" / "x.txt"));
}

TEST_F(FileDialogTest, WithoutALiveDisplayAnUnansweredDialogIsCancelledWhenItIdles)
{
    OPENFILENAMEW ofn = Export();
    EXPECT_FALSE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // No idle script is set, so the handler only records the window. One entry means the dialog
    // gave up at its first idle instead of waiting.
    ASSERT_EQ(idleWindows.size(), 1u);
    EXPECT_FALSE(IsWindow(idleWindows[0]));
    EXPECT_FALSE(ownerEnabledWhileShown) << "the owner is disabled while the dialog is shown";
    EXPECT_TRUE(IsWindowEnabled(parent.Window()));
    EXPECT_NE(logged.find(L"cancelled"), std::wstring::npos);
}

TEST_F(FileDialogTest, TheShownDialogTakesATypedNameAndEnter)
{
    std::wstring shownFolder;
    std::wstring initialName;
    // Step 0 is the file dialog and step 1 the question it raises. Failed checks in here don't
    // stop the dialog, so the keys that close it are still sent.
    idle = [&](HWND dialog, int n) {
        if (n == 0) {
            wchar_t text[260];
            GetDlgItemTextW(dialog, 1090, text, 260);
            shownFolder = text;
            GetDlgItemTextW(dialog, 1152, text, 260);
            initialName = text;
            EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 1152));
            // Sent without a target window, so it relies on the focus checked just above. The name
            // must replace the initial "*.csv" for the result to be "report.csv".
            platform::ui::Type(L"report");
            platform::ui::Key(VK_RETURN);
        } else if (n == 1) {
            // The create question: Enter takes its default answer, Yes.
            EXPECT_NE(dialog, idleWindows.front());
            platform::ui::Key(VK_RETURN);
        }
    };
    OPENFILENAMEW ofn = Export();
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(shownFolder, platform::FromUtf8(folder.string()));
    EXPECT_EQ(initialName, L"*.csv");
    EXPECT_EQ(std::wstring(buffer), Text(folder / "report.csv"));
    // One idle from the dialog and one from the question; a higher count would mean that a key
    // didn't do its work.
    EXPECT_EQ(step, 2);
}

TEST_F(FileDialogTest, TheShownDialogOpensFoldersAndSwitchesFilters)
{
    idle = [&](HWND dialog, int n) {
        HWND type = GetDlgItem(dialog, 1136);
        switch (n) {
        case 0:
            // The second filter, picked in the drop-down list.
            EXPECT_EQ(SendMessageW(type, CB_GETCOUNT, 0, 0), 2);
            SetFocus(type);
            // Moves from the first filter to the second. The list counts from zero and the record
            // from one, so the 1 checked in the next step comes back as an nFilterIndex of 2.
            platform::ui::Key(VK_DOWN);
            break;
        case 1:
            EXPECT_EQ(SendMessageW(type, CB_GETCURSEL, 0, 0), 1);
            SetFocus(GetDlgItem(dialog, 1152));
            // The '\r' acts as Enter. As "sub" is a folder, the dialog stays open and idles again
            // there.
            platform::ui::Type(L"sub\r");
            break;
        case 2: {
            wchar_t text[260];
            GetDlgItemTextW(dialog, 1090, text, 260);
            EXPECT_EQ(std::wstring(text), platform::FromUtf8((folder / "sub").string()));
            GetDlgItemTextW(dialog, 1152, text, 260);
            EXPECT_STREQ(text, L"") << "the name box is emptied in the new folder";
            // Typed without an extension; the second filter, chosen in step 0, must survive the
            // change of folder to make it "x.txt".
            platform::ui::Type(L"x\r");
            break;
        }
        default:
            // Ends a dialog that is still open after the planned steps, so the test fails instead
            // of hanging.
            platform::ui::Key(VK_ESCAPE);
            break;
        }
    };
    OPENFILENAMEW ofn = Import();
    ofn.lpstrFilter = kCsvFilter;
    ofn.lpstrDefExt = L"";
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(std::wstring(buffer), Text(folder / "sub" / "x.txt")) << "the text filter's extension";
    EXPECT_EQ(ofn.nFilterIndex, 2u);
}

TEST_F(FileDialogTest, TheFolderListOpensByDoubleClickAndNoToTheQuestionKeepsTheDialog)
{
    idle = [&](HWND dialog, int n) {
        HWND list = GetDlgItem(dialog, 1120);
        switch (n) {
        case 0: {
            // "..", "sub", "a.csv", "b.csv": a click on a file names it, a double click on "sub" opens it.
            const int line = 16;
            // Rows are 16 high, so 2 * 16 + 8 = 40 is the middle of the third row, "a.csv".
            platform::ui::Click(list, POINT{40, 2 * line + 8});
            break;
        }
        case 1: {
            wchar_t text[64];
            GetDlgItemTextW(dialog, 1152, text, 64);
            EXPECT_STREQ(text, L"a.csv");
            // The file exists and Export asks before replacing, so OK brings up the question that
            // step 2 answers.
            platform::ui::Click(GetDlgItem(dialog, IDOK), POINT{10, 10});
            break;
        }
        case 2:
            // The replace question: No.
            platform::ui::Click(GetDlgItem(dialog, 7), POINT{10, 10});
            break;
        case 3:
            // 16 + 8 = 24 is the middle of the second row, "sub"; the last argument makes it a
            // double click. That the list still reacts shows that No closed only the question.
            platform::ui::Click(list, POINT{40, 16 + 8}, platform::ui::Button::Left, 2);
            break;
        case 4: {
            wchar_t text[260];
            GetDlgItemTextW(dialog, 1090, text, 260);
            EXPECT_EQ(std::wstring(text), platform::FromUtf8((folder / "sub").string()));
            platform::ui::Click(GetDlgItem(dialog, IDCANCEL), POINT{10, 10});
            break;
        }
        default:
            platform::ui::Key(VK_ESCAPE);
            break;
        }
    };
    OPENFILENAMEW ofn = Export();
    EXPECT_FALSE(GetSaveFileNameW(&ofn));
    // Steps 0 to 4 each ran once and the Cancel button ended the dialog, so the Escape in the
    // default case wasn't needed.
    EXPECT_EQ(step, 5);
}

TEST_F(FileDialogTest, TheShownDialogLooksAsItsGoldenPicture)
{
    platform::RenderedImage list;
    platform::RenderedImage whole;
    // The windows exist only while the dialog is open, so the pictures are taken here and compared
    // after the call.
    idle = [&](HWND dialog, int n) {
        if (n == 0) {
            list = platform::RenderWindow(GetDlgItem(dialog, 1120));
            whole = platform::RenderWindow(dialog);
            platform::ui::Key(VK_ESCAPE);
        }
    };
    OPENFILENAMEW ofn = Export();
    // The result is of no interest, since Escape cancels the dialog.
    GetSaveFileNameW(&ofn);
    goldentest::ExpectGolden(list, "file-dialog-list");
    // Only the list is held against a stored picture. The whole dialog gets rough checks: the
    // caption colour near the top, and enough dark pixels to show that something was drawn.
    ASSERT_FALSE(whole.Empty());
    EXPECT_EQ(whole.Pixel(whole.Width() / 2, 5), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_GT(CountDark(whole, RECT{0, 0, whole.Width(), whole.Height()}), 500);
    // Keeps the picture for a person to look at when the variable names a folder; it has no part
    // in the outcome.
    if (const char* keep = std::getenv("ZELK_KEEP_PICTURES"))
        whole.WritePng(std::string(keep) + "/file-dialog.png");
}

} // namespace
