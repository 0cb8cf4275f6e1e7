// How an export chooses its file: the dialog or the automatic name in the user's documents, the
// probe beside the file, and the messages when no file can be made there.
#include "uiviews/ExportFile.h"
#include "platform/controls/FileDialogs.h"
#include "platform/win32/Clock.h"
#include "platform/win32/FilePaths.h"
#include "uiframework/editmodel/tests/EditModelFakes.h"
#include "uiframework/shell/UIController.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using edittest::Calls;
using edittest::FakeEditDtm;
using platform::controls::AnswerNextFileDialog;
using platform::controls::CancelNextFileDialog;

// 18 December 2026, 03:14:03 UTC.
constexpr std::int64_t kDecember18 = 1797563643000;

// Expected paths take the same conversion as the paths queued for the dialog, so both sides of a
// comparison are in the form ChoosePath returns.
std::wstring Text(const fs::path& path)
{
    return platform::FromSystemPath(path.string());
}

// Each test gets its own temporary folder, a clock that moves only when told to, and a fake DTM
// that records the calls made on it. The controller starts without private dialogs, so ChoosePath
// takes the automatic name until a test switches them on.
class ExportFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique ending over the six X's, so the name has to be a writable
        // array and not a string literal.
        char name[] = "/tmp/zelk-export-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        documents = folder / "Documents";
        fs::create_directory(documents);
        setenv(platform::kDocumentsOverride, documents.c_str(), 1);
        clock = std::make_shared<platform::ManualClock>();
        clock->SetUtc(kDecember18);
        useClock = std::make_unique<platform::ScopedClockForTesting>(clock);
        dtm = new FakeEditDtm;
        // The fixture holds a reference of its own, because the tests read the recorded calls
        // through this raw pointer; TearDown gives it back.
        dtm->AddRef();
        files = std::make_unique<CExportFile>(static_cast<IZelkUserInteraction*>(dtm), nullptr);
    }
    void TearDown() override
    {
        // The queued answers live outside the fixture, so one that a test did not use up would
        // otherwise go to the dialog of a later test.
        platform::controls::ClearFileDialogAnswers();
        files.reset();
        dtm->Release();
        useClock.reset();
        unsetenv(platform::kDocumentsOverride);
        std::error_code ignored;
        // Entries of a folder without write rights cannot be deleted, so the rights come back
        // before remove_all. Tests that do not call ReadOnlyFolder may have no such folder, and
        // the error code keeps its absence from throwing.
        fs::permissions(folder / "locked", fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder);
    }
    Calls Messages() const { return dtm->CallsOf(L"ShowMessage"); }
    // A folder where no file can be made: a folder without write rights, or, for a user whose rights
    // cover every folder, one of the kernel's.
    fs::path ReadOnlyFolder()
    {
        // Permission bits do not hold back the superuser, so a folder without write rights would
        // still take the probe's file.
        if (geteuid() == 0)
            return "/sys";
        fs::create_directory(folder / "locked");
        // The folder can still be found and entered; making a file in it fails with EACCES, which
        // ProbeErrorCode turns into 5.
        fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        return folder / "locked";
    }

    fs::path folder;
    fs::path documents;
    std::shared_ptr<platform::ManualClock> clock;
    std::unique_ptr<platform::ScopedClockForTesting> useClock;
    FakeEditDtm* dtm = nullptr;
    std::unique_ptr<CExportFile> files;
    CUIController controller;
};

TEST_F(ExportFileTest, ACancelledDialogEndsWithoutAMessage)
{
    controller.SetPrivateDialogEnabled(true);
    CancelNextFileDialog();
    EXPECT_EQ(files->ChoosePath(kPVChartExportFile, &controller, nullptr), L"");
    EXPECT_TRUE(Messages().empty());
    // The way through the dialog must not make the subfolder of the automatic names as a side
    // effect.
    EXPECT_FALSE(fs::exists(documents / "ZELK PELTO DTM"));
}

TEST_F(ExportFileTest, TheDialogsChoiceIsProbedAndHandedBack)
{
    controller.SetPrivateDialogEnabled(true);
    AnswerNextFileDialog(Text(folder / "y.csv"));
    EXPECT_EQ(files->ChoosePath(kPVChartExportFile, &controller, nullptr), Text(folder / "y.csv"));
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(fs::exists(folder / "y.csv_temp")) << "the probe leaves nothing behind";
    // The probe tries a name beside the choice, so the chosen file itself does not exist yet when
    // ChoosePath returns.
    EXPECT_FALSE(fs::exists(folder / "y.csv"));
}

TEST_F(ExportFileTest, AutomaticNamesCarryTheUtcTimeAndGoToTheDocumentsSubfolder)
{
    const struct {
        const ExportFileKind* kind;
        const char* name;
    } cases[] = {
        {&kPVChartExportFile, "Data_18-12-2026_03-14-03.csv"},
        {&kDeviceDataExportFile, "Data_18-12-2026_03-14-03.xml"},
        {&kLinTableExportFile, "LinTab_Data_18-12-2026_03-14-03.csv"},
    };
    // All three kinds share one subfolder: the first round finds it missing and has it made, the
    // later rounds find it there. The clock stands still, so the time in the names is the same.
    for (const auto& c : cases) {
        EXPECT_EQ(files->ChoosePath(*c.kind, &controller, nullptr), Text(documents / "ZELK PELTO DTM" / c.name));
        EXPECT_TRUE(fs::is_directory(documents / "ZELK PELTO DTM"));
    }
    // Single digits are padded, hours run to 23.
    clock->SetUtc(1767236645000); // 1 January 2026, 03:04:05
    // 03:04:05 plus 72,000,000 ms, which is 20 hours, gives 23:04:05 on the same day; a 12-hour
    // clock would show 11 here.
    clock->Advance(20 * 3600 * 1000);
    EXPECT_EQ(CExportFile::MakeAutomaticFileName(kPVChartExportFile),
              Text(documents / "ZELK PELTO DTM" / "Data_01-01-2026_23-04-05.csv"));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ExportFileTest, AReadOnlyFolderInTheDialogShowsBothMessagesAndAsksAgain)
{
    controller.SetPrivateDialogEnabled(true);
    // Answers are used up in the order they are queued: the first fails the probe, ChoosePath
    // shows its messages and opens the dialog again, and the second becomes the result.
    AnswerNextFileDialog(Text(ReadOnlyFolder() / "y.csv"));
    AnswerNextFileDialog(Text(folder / "z.csv"));
    EXPECT_EQ(files->ChoosePath(kPVChartExportFile, &controller, nullptr), Text(folder / "z.csv"));
    // No texts are supplied to this fixture, so the message keys appear as themselves.
    EXPECT_EQ(Messages(), (Calls{L"ShowMessage 1 Error CreateFile failed with error code 5",
                                 L"ShowMessage 1 CSV_EXPORT_INSUFFICIENT_RIGHTS_TITLE "
                                 L"CSV_EXPORT_INSUFFICIENT_RIGHTS_MESSAGE"}));
}

TEST_F(ExportFileTest, AnAutomaticNameThatCannotBeWrittenShowsTheMessagesOnce)
{
    // The subfolder cannot be made here, so the probe's path leads through a missing folder and
    // the code is 3 (ENOENT), where a file directly in a read-only folder gives 5. There is no
    // dialog to ask again, so the choice ends with an empty path after one pair of messages.
    setenv(platform::kDocumentsOverride, ReadOnlyFolder().c_str(), 1);
    EXPECT_EQ(files->ChoosePath(kDeviceDataExportFile, &controller, nullptr), L"");
    EXPECT_EQ(Messages(), (Calls{L"ShowMessage 1 Error CreateFile failed with error code 3",
                                 L"ShowMessage 1 INSUFFICIENT_USER_RIGHTS_TITLE INSUFFICIENT_USER_RIGHTS_TEXT"}));
}

TEST_F(ExportFileTest, AnExistingFileOfTheProbesNameIsKept)
{
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // probe runs.
    std::ofstream(folder / "y.csv_temp") << "the user's own";
    std::ofstream(folder / "y.csv_temp1") << "and another";
    // With _temp and _temp1 both taken, the probe has to move on to a free name, and it may remove
    // just the file it made itself.
    EXPECT_TRUE(files->CheckWriteRights(Text(folder / "y.csv")));
    std::ifstream kept(folder / "y.csv_temp");
    std::string content;
    std::getline(kept, content);
    EXPECT_EQ(content, "the user's own");
    EXPECT_TRUE(fs::exists(folder / "y.csv_temp1"));
    EXPECT_FALSE(fs::exists(folder / "y.csv_temp2"));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ExportFileTest, APathLongerThanAnExportTakesIsRefusedWithOneMessage)
{
    // A folder path of about 300 characters that exists, so the dialog takes the name.
    fs::path deep = folder;
    // Each round adds a separator and 40 characters: the 23 characters of the temporary folder
    // grow by 41 seven times and stop at 310. Short components keep every single name within what
    // the file system takes, so only the whole path is too long.
    while (deep.string().size() < 290)
        deep /= std::string(40, 'd');
    fs::create_directories(deep);
    controller.SetPrivateDialogEnabled(true);
    AnswerNextFileDialog(Text(deep / "y.csv"));
    EXPECT_EQ(files->ChoosePath(kPVChartExportFile, &controller, nullptr), L"");
    EXPECT_EQ(Messages(), (Calls{L"ShowMessage 1 ZELK PELTO DTM Error during export: The file path is too long."}));
    // The length is judged before the probe, so no file is tried at the long path.
    EXPECT_FALSE(fs::exists(deep / "y.csv_temp"));

    // The same for an automatic name in a documents folder that leaves no room for it.
    fs::path documentsFolder = folder;
    // The last component is cut to fit: 23 characters grow by 41 to 228, then a separator and 12
    // more give 241. The subfolder and the file name add another 44, so the automatic path comes
    // to 285 although the documents folder itself can be made.
    while (documentsFolder.string().size() < 240)
        documentsFolder /= std::string(std::min<std::size_t>(40, 240 - documentsFolder.string().size()), 'e');
    fs::create_directories(documentsFolder);
    // The first half left its message in the record; without this the second comparison would see
    // two.
    dtm->calls.clear();
    controller.SetPrivateDialogEnabled(false);
    setenv(platform::kDocumentsOverride, documentsFolder.c_str(), 1);
    EXPECT_EQ(files->ChoosePath(kPVChartExportFile, &controller, nullptr), L"");
    EXPECT_EQ(Messages(), (Calls{L"ShowMessage 1 ZELK PELTO DTM Error during export: The file path is too long."}));
}

TEST_F(ExportFileTest, WithoutADocumentsFolderNothingIsExported)
{
    unsetenv(platform::kDocumentsOverride);
    const char* xdg = getenv("XDG_DOCUMENTS_DIR");
    // The values are copied because the pointers from getenv need not stay valid once the
    // variables are removed.
    const std::string savedXdg = xdg ? xdg : "";
    const std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
    unsetenv("XDG_DOCUMENTS_DIR");
    unsetenv("HOME");
    // The result is kept and judged later, so that the environment is whole again before the
    // checks.
    const std::wstring path = files->ChoosePath(kPVChartExportFile, &controller, nullptr);
    if (!savedHome.empty())
        setenv("HOME", savedHome.c_str(), 1);
    if (xdg)
        setenv("XDG_DOCUMENTS_DIR", savedXdg.c_str(), 1);
    EXPECT_EQ(path, L"");
    EXPECT_EQ(Messages(),
              (Calls{L"ShowMessage 1 ZELK PELTO DTM Error during export: The documents folder is not known."}));
}

TEST_F(ExportFileTest, ProbeErrorsAreReportedWithTheirCodes)
{
    // The input is an errno value, the result a Windows error code: refused access becomes 5, a
    // missing path 3, and the last two rows expect a value without a counterpart here to pass
    // through unchanged.
    const struct {
        int error;
        int code;
    } cases[] = {{EACCES, 5}, {EPERM, 5}, {EROFS, 5}, {ENOENT, 3}, {ENOSPC, ENOSPC}, {ENAMETOOLONG, ENAMETOOLONG}};
    for (const auto& c : cases)
        EXPECT_EQ(CExportFile::ProbeErrorCode(c.error), c.code) << c.error;
}

TEST_F(ExportFileTest, ErrorsOfTheExportAreShownAsPlainText)
{
    // The percent signs show that the error's text is never used as a format: they must arrive in
    // the message as they are.
    const std::runtime_error error("disk %s full %d");
    files->ReportExportError(&error);
    // Null stands for an exception about which nothing is known, and it gets a fixed text.
    files->ReportExportError(nullptr);
    EXPECT_EQ(Messages(), (Calls{L"ShowMessage 1 ZELK PELTO DTM Error during export: disk %s full %d",
                                 L"ShowMessage 1 ZELK PELTO DTM Unknown exception."}));
}

TEST_F(ExportFileTest, WithoutTheDtmsUserInteractionTheFlowGoesOnSilently)
{
    CExportFile silent(nullptr, nullptr);
    controller.SetPrivateDialogEnabled(true);
    // The read-only folder fails the probe and the dialog comes again, just without messages; the
    // queued cancel then ends the loop with an empty path.
    AnswerNextFileDialog(Text(ReadOnlyFolder() / "y.csv"));
    CancelNextFileDialog();
    EXPECT_EQ(silent.ChoosePath(kPVChartExportFile, &controller, nullptr), L"");
    EXPECT_TRUE(dtm->calls.empty());
}

} // namespace
