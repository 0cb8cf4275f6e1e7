// The process-wide icon table: the resource library's icons shared by every control, icons from
// files, and the splitting of texts.
#include "uiframework/shell/IconTable.h"

#include "platform/ui/Images.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/LibrarySearch.h"
#include "uiframework/shell/TextSplitting.h"
#include "uiframework/shell/tests/IconFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using shelltest::IconPixels;
using shelltest::LookAt;
using shelltest::WriteIcon;
using uiframework::testing::IconLibraryLoaded;
using uiframework::testing::IconTableReferences;

namespace {

// The colour of the library's icon resource n.
std::uint32_t ResourceColour(int n)
{
    // The red part comes from n modulo 16 and the lower parts from n itself, so 1 and 17, which
    // share their red, still differ: 0x100420 against 0x104420. For n up to 44 the middle term
    // ends at 0xB000 and cannot carry into the red.
    return static_cast<std::uint32_t>(0x100000 * (n % 16) + 0x000400 * n + 0x20);
}

// A folder that stands for the control library's: its resource file names icon files of plain
// colours for the resources 1 to 44 (all but those left out).
class IconTableTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("zelk-icon-table-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "icons");
        fs::create_directories(folder / "files");
        fs::create_directories(folder / "system");
        uiframework::testing::SetIconTableFolder(platform::FromSystemPath(folder.string()));
        // The platform's folder holds the build's library: the tests' system folder holds none.
        uiframework::testing::SetIconTableSystemFolder(platform::FromSystemPath((folder / "system").string()));
    }
    void TearDown() override
    {
        // The table belongs to the process, so a reference left here would keep this test's icons
        // for the next one. Several tests end while holding one, and a failed ASSERT leaves a test
        // early, hence a loop down to zero instead of one release.
        while (IconTableReferences() > 0)
            ReleaseIconTable();
        uiframework::testing::SetIconTableFolder(L"");
        uiframework::testing::SetIconTableSystemFolder(L"");
        fs::remove_all(folder);
    }
    // The resource file in where, its icon files in where's sub folder icons (paths stay inside the folder).
    void WriteLibrary(const fs::path& where, std::uint32_t shift = 0, std::initializer_list<int> leftOut = {},
                      const std::string& icons = "icons")
    {
        fs::create_directories(where / icons);
        std::ofstream rc(where / platform::ToSystemPath(kIconResourceFile));
        // Ids 1 to 44 are one resource each. The table's id 45 has no file of its own because it
        // shows resource 43 again in the larger size, which is why 43 alone is written 32 wide.
        for (int n = 1; n <= 44; ++n) {
            if (std::find(leftOut.begin(), leftOut.end(), n) != leftOut.end())
                continue;
            const std::string name = "icon" + std::to_string(n) + ".ico";
            ASSERT_TRUE(WriteIcon((where / icons / name).string(), n == 43 ? 32 : 16, ResourceColour(n) + shift));
            // Four backslashes in the source put two in the file, an escaped one inside the quoted
            // path. For n = 1 the line reads ICON 1 "icons\\icon1.ico".
            rc << "ICON " << n << " \"" << icons << "\\\\" << name << "\"\n";
        }
    }
    fs::path folder;
};

// The count goes 1, 2, 1, 0, 1: only a step from 0 to 1 loads and only the step from 1 to 0 frees.
// The last reference is left for TearDown to release.
TEST_F(IconTableTest, TwoControlsShareOneLoadAndTheLastReleaseFreesIt)
{
    WriteLibrary(folder);
    AcquireIconTable();
    ASSERT_TRUE(IconLibraryLoaded());
    const HICON first = GetIconById(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LookAt(first).rgb, ResourceColour(1));
    EXPECT_EQ(LookAt(first).width, 16);
    EXPECT_EQ(LookAt(GetIconById(44)).rgb, ResourceColour(44));
    EXPECT_EQ(LookAt(GetIconById(43)).width, 16) << "resource 43 at 16 x 16";
    EXPECT_EQ(LookAt(GetIconById(45)).width, 32) << "and again at 32 x 32 under 45";
    EXPECT_EQ(LookAt(GetIconById(45)).rgb, ResourceColour(43));
    EXPECT_EQ(GetIconById(46), nullptr);

    WriteLibrary(folder, 1); // a second control does not load again
    AcquireIconTable();
    EXPECT_EQ(GetIconById(1), first);
    EXPECT_EQ(IconTableReferences(), 2);

    ReleaseIconTable();
    EXPECT_EQ(GetIconById(1), first) << "the first control's end keeps the icons";
    ReleaseIconTable();
    EXPECT_EQ(GetIconById(1), nullptr);
    EXPECT_FALSE(IconLibraryLoaded());

    AcquireIconTable(); // a control after the last one loads again
    EXPECT_EQ(LookAt(GetIconById(1)).rgb, ResourceColour(1) + 1);
}

TEST_F(IconTableTest, AControlOpenedAgainFindsTheIconsDecodedBeforeButNeverStaleOnes)
{
    // The counter runs on over all loads, so the test compares differences taken around an
    // AcquireIconTable and not absolute values.
    const auto decoded = [] { return platform::ui::PictureLoads().decoded; };
    WriteLibrary(folder);
    AcquireIconTable();
    ReleaseIconTable();
    // The table itself is empty again at this point, so whatever the next acquire finds without
    // decoding must have been kept outside it.
    ASSERT_FALSE(IconLibraryLoaded());

    std::uint64_t before = decoded();
    AcquireIconTable();
    EXPECT_EQ(decoded() - before, 0u) << "the second opening decodes nothing again";
    EXPECT_EQ(LookAt(GetIconById(1)).rgb, ResourceColour(1));
    EXPECT_EQ(LookAt(GetIconById(45)).width, 32);
    EXPECT_EQ(LookAt(GetIconById(45)).rgb, ResourceColour(43));
    ReleaseIconTable();

    // The same files written again with other colours: decoded again, all 45.
    WriteLibrary(folder, 2);
    before = decoded();
    AcquireIconTable();
    // 44 resources plus one more for resource 43, which is decoded a second time at 32 x 32 for id
    // 45.
    EXPECT_EQ(decoded() - before, 45u);
    EXPECT_EQ(LookAt(GetIconById(1)).rgb, ResourceColour(1) + 2);
    EXPECT_EQ(LookAt(GetIconById(45)).rgb, ResourceColour(43) + 2);
    ReleaseIconTable();

    // Another library folder: its own icons.
    const fs::path other = folder / "other";
    WriteLibrary(other, 3);
    uiframework::testing::SetIconTableFolder(platform::FromSystemPath(other.string()));
    AcquireIconTable();
    EXPECT_EQ(LookAt(GetIconById(1)).rgb, ResourceColour(1) + 3);
    EXPECT_EQ(LookAt(GetIconById(44)).rgb, ResourceColour(44) + 3);
}

TEST_F(IconTableTest, IconsFromFilesGetIdsAboveTheLibrarysAndNeverATakenOne)
{
    WriteLibrary(folder);
    ASSERT_TRUE(WriteIcon((folder / "files" / "green.ico").string(), 16, 0x00C000));
    AcquireIconTable();
    struct Case {
        const wchar_t* path;
        int id;
        int answer;
    };
    // The rows share one table and build on each other, so their order matters. An id of 0 asks
    // for the next one above the highest in use: 46, then 47, and 1001 once 1000 is taken, not 48.
    // A requested id already in use answers 0, and a path that gives no icon answers -1. Relative
    // paths start at the library's folder.
    const Case cases[] = {
        {L"files\\green.ico", 0, 46},      {L"files\\green.ico", 0, 47},
        {L"files\\green.ico", 1000, 1000}, {L"files\\green.ico", 1000, 0},
        {L"files\\green.ico", 5, 0},       {L"files\\green.ico", 0, 1001},
        {L"files\\missing.ico", 0, -1},    {L"..\\green.ico", 0, -1},
        {L"/etc/passwd", 0, -1},           {L"", 0, -1},
        {L"files\\..\\..\\x.ico", 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadIconFileToTable(c.path, c.id), c.answer) << _bstr_t(c.path).utf8() << " " << c.id;
    EXPECT_EQ(LookAt(GetIconById(5)).rgb, ResourceColour(5)) << "a taken id keeps its icon";
    EXPECT_EQ(LookAt(GetIconById(1000)).rgb, 0x00C000u);

    // Loaded outside the table, so the handle belongs to the test. Id 7 is held by a library icon,
    // so the table refuses the handle and must not destroy it; the test does that itself.
    HICON own = static_cast<HICON>(
        LoadImageW(nullptr, platform::FromSystemPath((folder / "files" / "green.ico").string()).c_str(), IMAGE_ICON, 16,
                   16, LR_LOADFROMFILE));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(AddIconToTable(own, 7), 0);
    EXPECT_EQ(LookAt(own).rgb, 0x00C000u) << "an icon the table refused stays the caller's";
    DestroyIcon(own);
}

TEST_F(IconTableTest, WithoutTheLibraryTheTableHoldsNoIconAndFileIdsStillStartAbove45)
{
    ASSERT_TRUE(WriteIcon((folder / "files" / "blue.ico").string(), 16, 0x0000C0));
    AcquireIconTable();
    EXPECT_FALSE(IconLibraryLoaded());
    EXPECT_EQ(GetIconById(1), nullptr);
    EXPECT_EQ(LoadIconFileToTable(L"files\\blue.ico", 0), 46) << "id 1 would mean communication aborted";
    // The library appears only now, while the count is 1. The second acquire just raises it to 2
    // and leaves the outcome of the first load as it was.
    WriteLibrary(folder);
    AcquireIconTable();
    EXPECT_FALSE(IconLibraryLoaded()) << "no second try while a control holds the table";
    ReleaseIconTable();
    ReleaseIconTable();
    EXPECT_EQ(GetIconById(46), nullptr) << "the file's icon went with the table";
}

TEST_F(IconTableTest, AnExtraReleaseCountsNothingSoTheNextControlLoadsTheIcons)
{
    // The count stops at 0. Were it to fall to -2, the next acquire would bring it to -1, and the
    // step from 0 to 1 that loads the icons would not happen.
    WriteLibrary(folder);
    ReleaseIconTable();
    ReleaseIconTable();
    EXPECT_EQ(IconTableReferences(), 0);
    AcquireIconTable();
    EXPECT_EQ(IconTableReferences(), 1);
    EXPECT_NE(GetIconById(1), nullptr);
}

TEST_F(IconTableTest, AMissingIconResourceLeavesItsIdEmpty)
{
    // Leaving out 43 empties id 45 as well, since that is the same resource at 32 x 32. Resources
    // 6 and 8 keep their own ids: a gap does not move the later icons down.
    WriteLibrary(folder, 0, {7, 43});
    AcquireIconTable();
    EXPECT_EQ(GetIconById(7), nullptr);
    EXPECT_EQ(GetIconById(45), nullptr);
    EXPECT_NE(GetIconById(6), nullptr);
    EXPECT_NE(GetIconById(8), nullptr);
}

TEST_F(IconTableTest, TheLibraryIsFoundInTheSystemFolderWhenTheControlsFolderHasNone)
{
    WriteLibrary(folder / "system", 7);
    AcquireIconTable();
    EXPECT_TRUE(IconLibraryLoaded());
    EXPECT_EQ(LookAt(GetIconById(2)).rgb, ResourceColour(2) + 7);
    // The library is looked for on loading, so the count must reach zero before the one written
    // next can win. The shift of 7 tells the two apart: id 2 is 0x200827 from the system folder
    // and 0x200820 from the other.
    ReleaseIconTable();

    WriteLibrary(folder); // the control library's folder comes first
    AcquireIconTable();
    EXPECT_EQ(LookAt(GetIconById(2)).rgb, ResourceColour(2));
}

// Red, Orange and Yellow part at the green value: below 90, 101 to 169, and above 180. No pixel
// counts for two of them, and pale blends with a white background fall out because their blue is
// too high.
bool Red(COLORREF c)
{
    return GetRValue(c) > 170 && GetGValue(c) < 90 && GetBValue(c) < 90;
}
bool Orange(COLORREF c)
{
    return GetRValue(c) > 200 && GetGValue(c) > 100 && GetGValue(c) < 170 && GetBValue(c) < 80;
}
bool Yellow(COLORREF c)
{
    return GetRValue(c) > 200 && GetGValue(c) > 180 && GetBValue(c) < 100;
}
bool Blue(COLORREF c)
{
    return GetBValue(c) > 160 && GetRValue(c) < 80 && GetGValue(c) < 140;
}
bool Green(COLORREF c)
{
    return GetGValue(c) > 120 && GetRValue(c) < 90 && GetBValue(c) < 110;
}
bool Grey(COLORREF c)
{
    // The upper limit of 200 keeps the white background out and the lower one of 60 keeps black
    // out. The compared channels may differ by at most 15, so (128, 128, 140) passes and (128,
    // 128, 150) does not.
    const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    return r > 60 && r < 200 && std::abs(r - g) < 16 && std::abs(g - b) < 16;
}

TEST_F(IconTableTest, TheBuildsResourceLibraryBesideThePlatformLayerHoldsEveryIconInItsColours)
{
    // Nothing beside the control library: the table takes the library of the platform's folder.
    uiframework::testing::SetIconTableSystemFolder(L"");
    AcquireIconTable();
    ASSERT_TRUE(IconLibraryLoaded());
    std::map<std::vector<COLORREF>, int> pictures;
    for (int id = 1; id <= 45; ++id) {
        SCOPED_TRACE(id);
        const HICON icon = GetIconById(id);
        ASSERT_NE(icon, nullptr);
        const int size = id == 45 ? 32 : 16;
        EXPECT_EQ(LookAt(icon).width, size);
        // Each icon is drawn on white and on black. A pixel that comes out the same both times
        // hides the background; one that differs lets it through in whole or in part.
        const std::vector<COLORREF> onWhite = IconPixels(icon, size, size, RGB(255, 255, 255));
        const std::vector<COLORREF> onBlack = IconPixels(icon, size, size, RGB(0, 0, 0));
        int opaque = 0;
        for (std::size_t i = 0; i < onWhite.size(); ++i)
            opaque += onWhite[i] == onBlack[i] ? 1 : 0;
        if (id == 34) {
            EXPECT_EQ(opaque, 0) << "no state shows nothing";
        } else {
            EXPECT_GT(opaque, size * size / 10) << "a picture, not an empty square";
            EXPECT_LT(opaque, size * size) << "with a shape of its own on any background";
        }
        // Id 45 is left out because it is resource 43 once more. emplace keeps the entry already
        // there, so on a clash other names the id that showed the picture first.
        if (id <= 44) {
            const auto [other, fresh] = pictures.emplace(onWhite, id);
            EXPECT_TRUE(fresh) << "the same picture as icon " << other->second;
        }
    }
    // The colours that tell the states apart at a glance.
    struct Case {
        int id;
        bool (*colour)(COLORREF);
        int pixels;
        const char* meaning;
    };
    const Case cases[] = {
        {12, Red, 80, "failure"},
        {13, Orange, 40, "function check"},
        {35, Yellow, 40, "out of specification"},
        {11, Blue, 80, "maintenance required"},
        {36, Green, 80, "device status OK"},
        {42, Grey, 60, "diagnosis deactivated"},
        {30, Red, 10, "invalid value"},
        {5, Green, 18, "connected"},
        {1, Red, 8, "communication aborted"},
        {2, Grey, 30, "disconnected"},
        {29, Grey, 20, "value not available"},
        {45, Blue, 320, "help at 32 x 32"},
    };
    for (const Case& c : cases) {
        const int size = c.id == 45 ? 32 : 16;
        const std::vector<COLORREF> pixels = IconPixels(GetIconById(c.id), size, size, RGB(255, 255, 255));
        EXPECT_GE(std::count_if(pixels.begin(), pixels.end(), c.colour), c.pixels) << c.id << " " << c.meaning;
    }
    const std::vector<COLORREF> disconnected = IconPixels(GetIconById(2), 16, 16, RGB(255, 255, 255));
    EXPECT_EQ(std::count_if(disconnected.begin(), disconnected.end(), Green), 0) << "disconnected is not green";
}

TEST(TextSplitting, PiecesBetweenSeparators)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* separators;
        std::vector<std::wstring> pieces;
    };
    // With n separators in the text there are n + 1 pieces, empty ones included: a;;b gives a, an
    // empty piece and b. The separators are a set of single characters, not one string to look
    // for, and with none given the text stays whole.
    const Case cases[] = {
        {L"12;Zero", L";", {L"12", L"Zero"}},  {L"", L";", {L""}},         {L"plain", L";", {L"plain"}},
        {L"a;;b", L";", {L"a", L"", L"b"}},    {L"a;", L";", {L"a", L""}}, {L";a", L";", {L"", L"a"}},
        {L"1,2;3", L",;", {L"1", L"2", L"3"}}, {L"a;b", L"", {L"a;b"}},
    };
    for (const Case& c : cases) {
        std::vector<_bstr_t> parts{_bstr_t(L"kept")};
        SplitText(c.text, parts, c.separators);
        // ASSERT and not EXPECT, because the loop below reads parts[i + 1] and would run past the
        // end of a shorter result.
        ASSERT_EQ(parts.size(), c.pieces.size() + 1) << _bstr_t(c.text).utf8();
        EXPECT_EQ(parts[0], _bstr_t(L"kept")) << "appended, never cleared";
        for (std::size_t i = 0; i < c.pieces.size(); ++i)
            EXPECT_EQ(parts[i + 1].wstr(), c.pieces[i]) << _bstr_t(c.text).utf8() << " piece " << i;
    }
}

} // namespace
