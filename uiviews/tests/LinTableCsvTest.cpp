// The linearisation table's CSV files: the export writes the grid's texts with CR LF and replaces a
// file only once the new one is complete; the import checks a whole file before the table changes.
#include "platform/com/Text.h"
#include "platform/controls/FileDialogs.h"
#include "platform/win32/Clock.h"
#include "platform/win32/FilePaths.h"
#include "uiviews/LinTableCsvFile.h"
#include "uiviews/tests/LinTableViewFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using namespace lintabletest;
using platform::controls::AnswerNextFileDialog;
using platform::controls::CancelNextFileDialog;
using Result = CLinTableCsvFile::ReadResult;

// Opened as binary, so line ends and a byte order mark are compared as stored. A file that can't
// be opened reads as an empty string.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Turns a path into the wide text that the dialogs and CLinTableCsvFile::Write take.
std::wstring PathText(const fs::path& path)
{
    return platform::FromSystemPath(path.string());
}

// A file's text with the result and the grid texts it must give. The points stay empty wherever
// the result isn't Read.
struct ImportCase {
    const char* name;
    const char* file;
    Result result;
    std::vector<std::pair<std::wstring, std::wstring>> points;
};

TEST(LinTableCsvFileTest, AFileIsCheckedWholeAndGivesTheGridsTexts)
{
    // The result of many differently written files: whatever separator or decimal sign they use,
    // the grid's texts come out with a point and three decimals.
    const std::vector<std::pair<std::wstring, std::wstring>> two = {{L"0.000", L"0.000"}, {L"100.000", L"100.000"}};
    // Valid in all but its length. The integer division gives 0, 3, 6 and so on up to 100 for i =
    // 32, strictly rising, so only the count can be the reason for the refusal.
    std::string lines33;
    for (int i = 0; i < 33; ++i)
        lines33 += std::to_string(i * 100 / 32) + ";" + std::to_string(i * 100 / 32) + "\n";
    // clang-format off
    const ImportCase cases[] = {
        {"points, CR LF",  "0.000;0.000\r\n50.000;42.500\r\n100.000;100.000\r\n", Result::Read,
         {{L"0.000", L"0.000"}, {L"50.000", L"42.500"}, {L"100.000", L"100.000"}}},
        {"commas",          "0,000;0,000\n100,000;100,000\n", Result::Read, two},
        {"tabs",            "0\t0\n100\t100\n", Result::Read, two},
        {"blanks",          "0 0\n100 100", Result::Read, two},
        {"; lines, empty",  "0;0\n;\n\n100;100\n;\n", Result::Read, two},
        {"more fields",     "0;7;0\n100;x;100\n", Result::Read, two},
        {"falling Y",       "0;100\n50;40\n100;0\n", Result::Read,
         {{L"0.000", L"100.000"}, {L"50.000", L"40.000"}, {L"100.000", L"0.000"}}},
        {"truncation",      "0;0\n12.34567;.5\n100;100\n", Result::Read,
         {{L"0.000", L"0.000"}, {L"12.345", L"0.500"}, {L"100.000", L"100.000"}}},
        {"UTF-8 BOM",       "\xEF\xBB\xBF" "0.000;0.000\r\n100.000;100.000\r\n", Result::Read, two},
        {"BOM, commas",     "\xEF\xBB\xBF" "0,000;0,000\r\n100,000;100,000\r\n", Result::Read, two},
        {"BOM later",       "0;0\n\xEF\xBB\xBF" "100;100\n", Result::Failed, {}},
        {"BOM alone",       "\xEF\xBB\xBF", Result::WrongLineCount, {}},
        {"header line",     "X;Y\n0;0\n100;100\n", Result::Failed, {}},
        {"comma fields",    "0,0\n100,100\n", Result::Failed, {}},
        {"Y from 50",       "0;50\n100;100\n", Result::Failed, {}},
        {"X not from 0",    "1;0\n100;100\n", Result::Failed, {}},
        {"X not to 100",    "0;0\n99;100\n", Result::Failed, {}},
        {"X not rising",    "0;0\n60;10\n50;20\n100;100\n", Result::Failed, {}},
        {"X equal",         "0;0\n50;10\n50;20\n100;100\n", Result::Failed, {}},
        {"X equal as 50,0", "0;0\n50;10\n50,0;20\n100;100\n", Result::Failed, {}},
        {"Y turns",         "0;0\n50;60\n70;50\n100;100\n", Result::Failed, {}},
        {"Y equal",         "0;0\n50;60\n70;60\n100;100\n", Result::Failed, {}},
        {"Y equal falling", "0;100\n50;40\n70;40\n100;0\n", Result::Failed, {}},
        {"hex float",       "0;0\n0x1p6;50\n100;100\n", Result::Failed, {}},
        {"exponent",        "0;0\n5e1;50\n100;100\n", Result::Failed, {}},
        {"inf",             "0;0\n50;inf\n100;100\n", Result::Failed, {}},
        {"nan",             "0;0\nnan;50\n100;100\n", Result::Failed, {}},
        {"sign",            "0;0\n-5;50\n100;100\n", Result::Failed, {}},
        {"a line without ;", "0;0\n50\n100;100\n", Result::Failed, {}},
        {"one point",       "0;0\n", Result::WrongLineCount, {}},
        {"33 lines",        lines33.c_str(), Result::WrongLineCount, {}},
        {"empty",           "", Result::WrongLineCount, {}},
    };
    // clang-format on
    for (const ImportCase& c : cases) {
        std::vector<CLinTableCsvFile::Point> points;
        // The 32 is the largest number of points allowed; fewer than two is a wrong count as well.
        // A comma is a decimal sign, not a separator, so "0,0" is one field and fails. Of several
        // fields the first and last count: "0;7;0" is 0 and 0.
        EXPECT_EQ(CLinTableCsvFile::Parse(c.file, 32, points), c.result) << c.name;
        // Decimals past the third are cut, not rounded: 12.34567 gives "12.345". Points are
        // compared as numbers, so "50" followed by "50,0" doesn't rise and fails.
        std::vector<std::pair<std::wstring, std::wstring>> texts;
        for (const auto& point : points)
            texts.emplace_back(point.x, point.y);
        EXPECT_EQ(texts, c.points) << c.name;
    }
}

// A folder of the test's own under the temporary folder, removed at the end.
struct ScratchFolder {
    // mkdtemp writes the final name into the array, so it can't be a string literal. On failure
    // the path stays empty, which the test has to check.
    ScratchFolder()
    {
        char name[] = "/tmp/zelk-lintable-write-XXXXXX";
        if (mkdtemp(name))
            path = name;
    }
    ~ScratchFolder()
    {
        // Taking the error here keeps remove_all from throwing out of a destructor.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// Follows links, so for a link it describes the file behind it. A failed call leaves the structure
// zeroed.
struct stat StatOf(const fs::path& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info;
}

// Writes over files of several kinds and checks that only the content changes. Each old file
// starts with another text, so a write that did nothing would show.
TEST(LinTableCsvFileTest, WritingKeepsTheLinksModeAndOwnerOfTheUsersFile)
{
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    const fs::path& folder = scratch.path;
    const std::string text = "0.000;0.000\r\n100.000;100.000\r\n";
    int error = 0;

    // A link stays a link; the file it leads to gets the text and keeps its mode.
    std::ofstream(folder / "real.csv") << "the user's own table";
    // A mode that a usual umask of 022 wouldn't give a new file, so a file swapped for a fresh one
    // would be noticed.
    fs::permissions(folder / "real.csv", fs::perms(0640));
    // The target is relative and is resolved from the link's folder, not from the working
    // directory.
    fs::create_symlink("real.csv", folder / "link.csv");
    ASSERT_TRUE(CLinTableCsvFile::Write(PathText(folder / "link.csv"), text, error)) << error;
    EXPECT_TRUE(fs::is_symlink(folder / "link.csv"));
    EXPECT_EQ(ReadBytes(folder / "real.csv"), text);
    // The mask drops the file type bits from st_mode and leaves the permissions.
    EXPECT_EQ(StatOf(folder / "real.csv").st_mode & 07777, 0640u);
    // A link to no file yet: the file is made where the link leads.
    fs::create_symlink("made.csv", folder / "dangling.csv");
    ASSERT_TRUE(CLinTableCsvFile::Write(PathText(folder / "dangling.csv"), text, error)) << error;
    EXPECT_TRUE(fs::is_symlink(folder / "dangling.csv"));
    EXPECT_EQ(ReadBytes(folder / "made.csv"), text);

    // An existing file keeps its mode and its owner.
    const fs::path owned = folder / "owned.csv";
    std::ofstream(owned) << "the user's own table";
    // Only root may give a file away, so root tests with a foreign owner and group. Anyone else
    // sets their own ids, which chown permits and which changes nothing.
    const uid_t owner = ::geteuid() == 0 ? 12345 : ::geteuid();
    const gid_t group = ::geteuid() == 0 ? 23456 : ::getegid();
    ASSERT_EQ(::chown(owned.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(owned.c_str(), 0604), 0);
    ASSERT_TRUE(CLinTableCsvFile::Write(PathText(owned), text, error)) << error;
    EXPECT_EQ(ReadBytes(owned), text);
    EXPECT_EQ(StatOf(owned).st_mode & 07777, 0604u);
    EXPECT_EQ(StatOf(owned).st_uid, owner);
    EXPECT_EQ(StatOf(owned).st_gid, group);

    // A file of two names: both show the text.
    std::ofstream(folder / "first.csv") << "the user's own table";
    // Both names lead to one file. Putting a new file in place of first.csv would leave the old
    // text under second.csv and drop the link count to 1.
    fs::create_hard_link(folder / "first.csv", folder / "second.csv");
    ASSERT_TRUE(CLinTableCsvFile::Write(PathText(folder / "first.csv"), text, error)) << error;
    EXPECT_EQ(ReadBytes(folder / "second.csv"), text);
    EXPECT_EQ(StatOf(folder / "first.csv").st_nlink, 2u);

    // A new file gets what the umask leaves.
    for (const mode_t mask : {mode_t(027), mode_t(022)}) {
        // The mask goes into the name in decimal: 027 gives "new-23.csv" and 022 gives
        // "new-18.csv", as in the list below.
        const fs::path created = folder / ("new-" + std::to_string(mask) + ".csv");
        // The umask belongs to the whole process. It is put back before the result is asserted,
        // since a failed assertion would leave the test with it still changed.
        const mode_t before = ::umask(mask);
        const bool written = CLinTableCsvFile::Write(PathText(created), text, error);
        ::umask(before);
        ASSERT_TRUE(written) << error;
        // 0666 without 027 is 0640, without 022 it is 0644.
        EXPECT_EQ(StatOf(created).st_mode & 07777, 0666u & ~mask) << mask;
        EXPECT_EQ(ReadBytes(created), text);
    }

    // Nothing is left beside the files.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order. The full list also shows that no temporary file
    // stayed behind.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dangling.csv", "first.csv", "link.csv", "made.csv", "new-18.csv",
                                               "new-23.csv", "owned.csv", "real.csv", "second.csv"}));
}

// Gives each test an active view with a loaded table of three points and a temporary folder of its
// own, which also stands in for the user's documents folder.
class LinTableCsvTest : public LinTableFixture {
protected:
    void SetUp() override
    {
        LinTableFixture::SetUp();
        char name[] = "/tmp/zelk-lintable-csv-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        fs::create_directory(folder / "Documents");
        // Set before the view is made; the 1 replaces a value the environment already has.
        setenv(platform::kDocumentsOverride, (folder / "Documents").c_str(), 1);
        controller.SetPrivateDialogEnabled(true);
        Make().Activate();
        Load({{L"0.000", L"0.000"}, {L"50.000", L"42.500"}, {L"100.000", L"100.000"}});
        // Drops what activating and loading caused, so a test sees its own calls only.
        edit.calls.clear();
        // The edit model clears the reading text when 1910 comes.
        status.message.clear();
    }
    void TearDown() override
    {
        // Drops answers no dialog used, which would otherwise be given to a dialog of the next
        // test.
        platform::controls::ClearFileDialogAnswers();
        unsetenv(platform::kDocumentsOverride);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        LinTableFixture::TearDown();
    }
    Calls& Messages() { return edit.user->messages; }
    // Imports the file with the text through the open dialog.
    void Import(const std::string& text)
    {
        const fs::path file = folder / "in.csv";
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the click reads it.
        std::ofstream(file, std::ios::binary) << text;
        // The answer must be waiting before the click, because the dialog opens during it. Button
        // 203 imports and 204 exports.
        AnswerNextFileDialog(PathText(file));
        Click(203);
    }
    fs::path folder;
};

TEST_F(LinTableCsvTest, TheExportWritesTheGoldenFileAndSaysSoInTheStatusBar)
{
    const fs::path target = folder / "table.csv";
    AnswerNextFileDialog(PathText(target));
    Click(204);
    // Compared byte for byte, so CR LF and decimals count. ZELK_TEST_DATA must be set and name the
    // folder with the test data.
    EXPECT_EQ(ReadBytes(target), ReadBytes(fs::path(std::getenv("ZELK_TEST_DATA")) / "lintable" / "ThreePoints.csv"));
    // The path as Linux writes it.
    EXPECT_EQ(status.message, L"Exported into " + platform::FromUtf8(target.string()) + L".");
    // The timer is the only call the export makes to the edit model.
    EXPECT_EQ(edit.calls, (Calls{L"StartTimer 5000 11"}));
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(fs::exists(folder / "table.csv_temp")) << "the probe leaves nothing";
    // Exported and imported again, the grid is the same.
    view->OnEditValueChanged(303, L"2");
    // The number of points has just been set to 2, so the three points checked below can only have
    // come from the file.
    AnswerNextFileDialog(PathText(target));
    Click(203);
    EXPECT_EQ(Cell(2, 1), L"50.000");
    EXPECT_EQ(Cell(2, 2), L"42.500");
    EXPECT_EQ(view->GetPointCount(), 3);
}

TEST_F(LinTableCsvTest, WithoutPrivateDialogsTheExportGoesToTheDocumentsFolderAndTheImportIsRefused)
{
    controller.SetPrivateDialogEnabled(false);
    // Fixes the time, which becomes part of the exported file's name; the name below carries the
    // clock's UTC time.
    auto clock = std::make_shared<platform::ManualClock>();
    clock->SetUtc(1797563643000); // 18 December 2026, 03:14:03 UTC
    platform::ScopedClockForTesting useClock(clock);
    Click(204);
    const fs::path written = folder / "Documents" / "ZELK PELTO DTM" / "LinTab_Data_18-12-2026_03-14-03.csv";
    EXPECT_TRUE(fs::exists(written));
    ASSERT_EQ(Messages().size(), 1u);
    // Without dialogs the success is told in a message with the path, not in the status bar.
    EXPECT_EQ(Messages()[0], L"1 ZELK PELTO DTM | Exported into " + platform::FromUtf8(written.string()) + L".");
    // No dialog answer is prepared: the import must be refused before a dialog is asked for, and
    // the table stays as it was.
    Click(203);
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[1], L"1 [LINTABLE_IMPORT_NOT_POSSIBLE_TITLE] | [LINTABLE_IMPORT_NOT_POSSIBLE_MESSAGE]");
    EXPECT_EQ(Cell(2, 1), L"50.000");
}

TEST_F(LinTableCsvTest, AnUnwritableTargetKeepsItsFile)
{
    const fs::path target = folder / "kept.csv";
    std::ofstream(target) << "the user's own table";
    // Leaves read permission only, so the export can't open its target for writing.
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    AnswerNextFileDialog(PathText(target));
    Click(204);
    EXPECT_EQ(ReadBytes(target), "the user's own table");
    EXPECT_EQ(Messages(), (Calls{L"0 [LINTABLE_EXPORT_ERROR_TITEL] | [ERROR_OPENING_FILE]"}));
    EXPECT_EQ(status.message, L"") << "no success";
    // A failed export must not leave a temporary file either; the target and the Documents folder
    // from SetUp are all there is.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_TRUE(entry.path() == target || entry.path().filename() == "Documents") << entry.path();
}

TEST_F(LinTableCsvTest, ASpreadsheetsCsvUtf8FileImports)
{
    // The literal is split because a hex escape runs on through all hex digits: joined, the 0
    // after \xBF would become part of it.
    Import("\xEF\xBB\xBF"
           "0;0\r\n25;30\r\n100;100\r\n");
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Cell(1, 1), L"0.000");
    EXPECT_EQ(Cell(2, 1), L"25.000");
    EXPECT_EQ(Cell(2, 2), L"30.000");
    EXPECT_EQ(view->GetPointCount(), 3);
}

TEST_F(LinTableCsvTest, AnImportedTableFillsGridPlotAndCountUnsent)
{
    // Falling Y is allowed and "50,5" uses a decimal comma, so one file covers both down to the
    // grid.
    Import("0;100\n25;80\n50,5;40\n100;0\n");
    EXPECT_EQ(view->GetPointCount(), 4);
    EXPECT_EQ(view->GetPointsShown(), 4);
    // One row more than there are points, since row 0 isn't a point: the first is in row 1.
    EXPECT_EQ(Rows(), 5);
    EXPECT_EQ(Cell(3, 1), L"50.500");
    EXPECT_EQ(Cell(4, 2), L"0.000");
    EXPECT_EQ(view->GetPointsEdit().GetText().wstr(), L"4");
    EXPECT_EQ(IconOf(240), GetIconById(31));
    EXPECT_EQ(view->GetTableIcon(), 31);
    EXPECT_EQ(PlotCount(), 4);
    EXPECT_TRUE(Messages().empty());
    // The list was cleared in SetUp, so any call caused by the import would show here.
    EXPECT_TRUE(edit.calls.empty()) << "nothing reaches the device";
}

TEST_F(LinTableCsvTest, AFailedImportLeavesTheTableAsItWas)
{
    // A single huge line without a separator. It counts as a failed import, not as a wrong number
    // of points.
    const std::string megabyte(1024 * 1024, '1');
    const std::pair<std::string, std::wstring> cases[] = {
        {"X;Y\n0;0\n100;100\n", L"0 [LINTABLE_IMPORT_FAILED_TITLE] | [LINTABLE_IMPORT_FAILED_MESSAGE]"},
        {"0;0\n50;inf\n100;100\n", L"0 [LINTABLE_IMPORT_FAILED_TITLE] | [LINTABLE_IMPORT_FAILED_MESSAGE]"},
        {megabyte, L"0 [LINTABLE_IMPORT_FAILED_TITLE] | [LINTABLE_IMPORT_FAILED_MESSAGE]"},
        {"0;0\n", L"0 [LINTABLE_IMPORT_NOT_POSSIBLE_TITLE] | The file must hold 2 to 32 points."},
    };
    // The cases run one after another on the same view, so each failure must leave the three
    // points for the next. Only the last file is short of points and otherwise well formed, hence
    // its different message.
    for (const auto& [file, message] : cases) {
        Messages().clear();
        Import(file);
        EXPECT_EQ(Messages(), (Calls{message})) << file.substr(0, 20);
        EXPECT_EQ(view->GetPointCount(), 3);
        EXPECT_EQ(Rows(), 4);
        EXPECT_EQ(Cell(2, 2), L"42.500");
        EXPECT_EQ(view->GetPointsEdit().GetText().wstr(), L"3");
        EXPECT_EQ(PlotCount(), 3);
        EXPECT_EQ(view->GetTableIcon(), 34) << "a valid table keeps its neutral icon";
    }
}

TEST_F(LinTableCsvTest, ACancelledDialogChangesNoDataAndShowsNothing)
{
    CancelNextFileDialog();
    Click(203);
    CancelNextFileDialog();
    Click(204);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Cell(2, 2), L"42.500");
    // The data is untouched but the table is checked again, so the icon goes to 31, where a failed
    // import leaves 34.
    EXPECT_EQ(view->GetTableIcon(), 31) << "a cancelled import re-checks as a successful one";
}

} // namespace
