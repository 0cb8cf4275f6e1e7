// The main job's pictures of the five controls: a file name from control, place and view id alone,
// index lines that stay lines, and the whole job with every screen written, listed and probed.
#include "tools/testframe/ControlPictures.h"
#include "platform/ui/RenderedImage.h"
#include "platform/ui/WindowManager.h"
#include "platform/win32/FilePaths.h"
#include "tools/testframe/MainJob.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using testframe::CControlPictures;
using testframe::ControlScreen;

namespace {

// Checks the pictures twice: first the static helpers that turn plain values into file names,
// index labels and page ids, then one complete run of the main job. During that run a callback
// records each screen in order, along with the rectangles of the windows to be probed, keyed by
// file name. Only afterwards are index.txt and the PNG files read back from disk and compared with
// those records. Screens, index lines and files must therefore agree one to one, and each pixel
// probe uses a rectangle measured while its window was on show.
struct NameCase {
    const char* control;
    int position;
    int page;
    long viewId;
    const wchar_t* label;
    const char* expected;
};
// The place is padded to two digits, and "-pageN" appears only for a page other than 0. In a
// control name each dot or slash becomes one underscore, so "../up/x" gives "___up_x", and an
// empty control name becomes "control".
constexpr NameCase kNames[] = {
    {"online", 1, 0, 1005010, L"Device", "online-01-1005010.png"},
    {"online", 12, 3, 1005012, L"../../etc/passwd", "online-12-page3-1005012.png"},
    {"observe", 2, 0, 1005102, L"PV / Trend", "observe-02-1005102.png"},
    {"about", 0, 0, 0, L"..", "about-00-0.png"},
    {"simulation", 4, 0, 7, L"/", "simulation-04-7.png"},
    // Not a name of the job's own, but no control name leaves the folder either.
    {"../up/x", 1, 0, 5, L"a/../b", "___up_x-01-5.png"},
    {"", 1, 0, 5, L"", "control-01-5.png"},
};

TEST(ControlPictures, AFileNameComesFromControlPlacePageAndViewIdNeverFromTheLabel)
{
    // Normalising works on the text alone, so the folder need not exist. Both sides are normalised
    // to make the comparison of parent folders exact.
    const std::filesystem::path folder = std::filesystem::path("/tmp/pictures").lexically_normal();
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.expected);
        // The fixed 3 shows up in no expected name; the "page3" of the second case comes from its
        // page value. The label is handed over as well, to show that it has no influence.
        const ControlScreen screen{c.control, 3, c.position, c.page, c.viewId, c.label};
        const std::string name = CControlPictures::FileName(screen);
        EXPECT_EQ(name, c.expected);
        // A ".." or a separator left in the name would change the parent path or the last
        // component here, so either check below would notice it.
        const std::filesystem::path path = (folder / name).lexically_normal();
        EXPECT_EQ(path.parent_path(), folder) << "inside the folder";
        EXPECT_EQ(path.filename().string(), name);
    }
}

TEST(ControlPictures, AnIndexLabelStaysOnOneLine)
{
    // Tab, carriage return and line feed each become one space, so "\r\n" leaves two. Dots and
    // slashes stay, since a label is never used as a path, and the umlaut comes out as UTF-8.
    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"Range values", "Range values"},
        {L"Range\tvalues", "Range values"},
        {L"two\nlines\r\n", "two lines  "},
        {L"Druck \u00e4/..", "Druck \xc3\xa4/.."},
        {L"", ""},
    };
    for (const auto& [label, expected] : cases)
        EXPECT_EQ(CControlPictures::IndexLabel(label), expected);
}

TEST(ControlPictures, ATabPageTakesTheViewIdOfItsPageInTheLayout)
{
    const std::wstring layout =
        L"<UILayoutDescription><NavigationArea><Entry label='Range' assignedApplicationViewId='20'/></NavigationArea>"
        L"<ApplicationArea><GenericView viewId='10' label='Device'/>"
        L"<TabbedContainer viewId='20'><GenericView viewId='21' label='Upper'/><GenericView viewId='22' label='Lower'/>"
        L"<GenericView viewId='23' label='Lower'/></TabbedContainer>"
        L"<TabbedContainer viewId='30'><GenericView viewId='31' label='Upper'/></TabbedContainer>"
        L"</ApplicationArea></UILayoutDescription>";
    // One id is expected per label, -1 where the container has no such page. Equal labels are
    // taken in layout order: "Lower" twice gives 22, then 23. Id 10 belongs to a plain view and
    // not to a tabbed container, so its label finds nothing.
    struct Case {
        long tabbed;
        std::vector<std::wstring> labels;
        std::vector<long> expected;
    };
    const Case cases[] = {
        {20, {L"Upper", L"Lower", L"Lower"}, {21, 22, 23}},
        // A page that could not be made has no tab: the later ones keep their own ids.
        {20, {L"Lower", L"Lower"}, {22, 23}},
        {20, {L"Upper", L"Other"}, {21, -1}},
        {30, {L"Upper"}, {31}},
        {10, {L"Upper"}, {-1}},
        {40, {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CControlPictures::PageViewIds(layout, c.tabbed, c.labels), c.expected) << c.tabbed;
    // A layout that cannot be parsed still gives one -1 per label instead of an exception or a
    // shorter list.
    EXPECT_EQ(CControlPictures::PageViewIds(L"<not xml", 20, {L"Upper"}), std::vector<long>{-1});
}

// The built-in views' ids: the linearisation table, the PV chart, the dashboard.
constexpr long kLinTableViewId = 1005007;
constexpr long kPVChartViewId = 1005101;
constexpr long kDashboardViewId = 1005102;

// Rewinds first, because the job has just written the stream and left its position at the end; the
// rewind also allows the change from writing to reading.
std::string ReadAll(std::FILE* file)
{
    std::string text;
    std::rewind(file);
    char buffer[4096];
    for (std::size_t read = 0; (read = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
        text.append(buffer, read);
    return text;
}

// The buffer starts zeroed, so a failed call gives an empty name that matches no class.
std::wstring ClassName(HWND window)
{
    wchar_t name[128] = {};
    GetClassNameW(window, name, 128);
    return name;
}

// Walks depth first: each child is appended before its own children, and the root itself is left
// out. The list is added to, not cleared.
void Descendants(HWND root, std::vector<HWND>& found)
{
    for (HWND child = GetWindow(root, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        found.push_back(child);
        Descendants(child, found);
    }
}

// The window's place in the picture of the frame window, which starts at the frame's outer corner.
RECT InPicture(HWND window, HWND frame)
{
    // Both rectangles are in screen coordinates, so the subtraction removes the frame's position:
    // a window at (110, 140) in a frame at (100, 100) starts at (10, 40) in the picture.
    RECT r{}, outer{};
    GetWindowRect(window, &r);
    GetWindowRect(frame, &outer);
    return RECT{r.left - outer.left, r.top - outer.top, r.right - outer.left, r.bottom - outer.top};
}

// The largest shown outside component of the screen (the gauge of the dashboard, the plot of the chart).
RECT LargestComponent(HWND frame)
{
    std::vector<HWND> windows;
    Descendants(frame, windows);
    RECT largest{};
    long area = 0;
    for (HWND window : windows) {
        if (!IsWindowVisible(window) || ClassName(window) != L"ZelkHostedComponent")
            continue;
        const RECT r = InPicture(window, frame);
        const long size = static_cast<long>(r.right - r.left) * (r.bottom - r.top);
        // The first of two equally large components wins. When none is shown the rectangle stays
        // all zero, which the size and pixel checks of the callers turn into a failure.
        if (size > area) {
            area = size;
            largest = r;
        }
    }
    return largest;
}

// Right and bottom are exclusive, as usual for a RECT, so an empty rectangle counts 0.
int Count(const platform::RenderedImage& image, const RECT& r, const std::function<bool(COLORREF)>& matches)
{
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            count += matches(image.Pixel(x, y)) ? 1 : 0;
    return count;
}

// All three channels must lie below 0x50, so black and dark grey pass while a saturated colour
// such as pure red does not.
bool Dark(COLORREF c)
{
    return GetRValue(c) < 0x50 && GetGValue(c) < 0x50 && GetBValue(c) < 0x50;
}

struct IndexLine {
    std::string file;
    std::string label;
    std::string viewId;
};

// The last field is read up to the line end and not to a tab, so a surplus tab would end up in
// viewId and break the comparison. A missing file gives an empty list.
std::vector<IndexLine> ReadIndex(const std::filesystem::path& file)
{
    std::vector<IndexLine> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        IndexLine entry;
        std::istringstream fields(line);
        std::getline(fields, entry.file, '\t');
        std::getline(fields, entry.label, '\t');
        std::getline(fields, entry.viewId);
        lines.push_back(entry);
    }
    return lines;
}

TEST(MainJobPictures, EveryScreenOfTheFiveControlsIsWrittenAfterTheUploadAndListedInTheIndex)
{
    // The process id keeps parallel runs apart, and what an earlier process with the same id left
    // is removed first. The job gets a subfolder that does not exist yet, so it has to create it.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zelk-pictures-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    testframe::MainJobOptions options;
    options.picturesFolder = folder / "new";
    // Where the probes look, by file name, in the frame window's picture.
    std::map<std::string, RECT> linTableGrid, chartPlot, dashboardGauge;
    std::vector<ControlScreen> screens;
    // Captures locals by reference, which is fine as long as the job calls it only before
    // RunMainJob returns. Window rectangles have to be taken here, while the frame shows the
    // screen.
    options.inspectPicture = [&](const ControlScreen& screen, HWND frame) {
        screens.push_back(screen);
        const std::string file = CControlPictures::FileName(screen);
        if (screen.control == "online" && screen.viewId == kLinTableViewId) {
            std::vector<HWND> windows;
            Descendants(frame, windows);
            for (HWND window : windows)
                if (GetDlgCtrlID(window) == 213 && IsWindowVisible(window))
                    linTableGrid[file] = InPicture(window, frame);
        }
        // Not limited to one control: each screen with this view id adds an entry, so the check
        // further down asks only for a non-empty map, while the other two maps must hold exactly
        // one.
        if (screen.viewId == kPVChartViewId)
            chartPlot[file] = LargestComponent(frame);
        if (screen.control == "observe" && screen.viewId == kDashboardViewId)
            dashboardGauge[file] = LargestComponent(frame);
    };
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    const int status = testframe::RunMainJob(options, out, err);
    // Temporary files vanish when closed, so both texts are read before fclose; the status is
    // asserted after that so that a failure can print them.
    const std::string printed = ReadAll(out);
    const std::string failed = ReadAll(err);
    std::fclose(out);
    std::fclose(err);
    ASSERT_EQ(status, 0) << printed << failed;
    EXPECT_NE(printed.find("wrote " + std::to_string(screens.size()) + " pictures and index.txt to "),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("both DTMs released, the DTM library unloaded"), std::string::npos)
        << "the job goes on after the pictures\n"
        << printed;

    // index.txt: one line per screen in the order written, each naming a PNG of the folder.
    const std::vector<IndexLine> index = ReadIndex(options.picturesFolder / "index.txt");
    // Has to stop the test on a mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ(index.size(), screens.size());
    std::set<std::string> listed;
    std::map<std::string, int> perControl;
    for (std::size_t i = 0; i < index.size(); ++i) {
        SCOPED_TRACE(index[i].file);
        EXPECT_EQ(index[i].file, CControlPictures::FileName(screens[i]));
        EXPECT_EQ(index[i].label, CControlPictures::IndexLabel(screens[i].label));
        EXPECT_EQ(index[i].viewId, std::to_string(screens[i].viewId));
        listed.insert(index[i].file);
        ++perControl[screens[i].control];
        platform::RenderedImage picture;
        std::string error;
        EXPECT_TRUE(
            platform::RenderedImage::ReadPng((options.picturesFolder / index[i].file).string(), picture, &error))
            << error;
        EXPECT_GT(picture.Width(), 100);
        EXPECT_GT(picture.Height(), 100);
    }
    EXPECT_EQ(listed.size(), index.size()) << "no file twice";
    std::set<std::string> pngs;
    for (const auto& file : std::filesystem::directory_iterator(options.picturesFolder))
        if (file.path().extension() == ".png")
            pngs.insert(file.path().filename().string());
    // Compares in both directions: a PNG without an index line fails as well as a line without its
    // PNG.
    EXPECT_EQ(pngs, listed);
    // The map's operator[] adds a 0 for a control that had no screen, so its absence shows up as a
    // failed check.
    for (const char* control : {"online", "about", "observe", "diagnosis", "simulation"})
        EXPECT_GT(perControl[control], 0) << control;
    EXPECT_GT(perControl["online"], 5) << "the online control's tree has many entries";
    // The simulation and about controls hide their trees: their entries are selected all the same.
    for (const ControlScreen& screen : screens) {
        if (screen.control == "simulation" || screen.control == "about") {
            EXPECT_GT(screen.position, 0) << screen.control;
        }
    }

    // Uses EXPECT because gtest's ASSERT macros return without a value and cannot stand in a
    // lambda that returns a picture.
    const auto load = [&](const std::string& file) {
        platform::RenderedImage picture;
        EXPECT_TRUE(platform::RenderedImage::ReadPng((options.picturesFolder / file).string(), picture));
        return picture;
    };
    // The online linearisation table: dark text in the grid's "Index" header cell (100 x 20 pixels).
    ASSERT_EQ(linTableGrid.size(), 1u);
    for (const auto& [file, grid] : linTableGrid) {
        // Takes 94 x 15 pixels from within the cell, keeping clear of its edges so that dark
        // border lines do not count as text.
        const RECT header{grid.left + 3, grid.top + 3, grid.left + 97, grid.top + 18};
        EXPECT_GT(Count(load(file), header, Dark), 15) << file;
    }
    // The PV chart: its plot is white inside.
    ASSERT_FALSE(chartPlot.empty());
    for (const auto& [file, plot] : chartPlot) {
        const int w = plot.right - plot.left;
        const int h = plot.bottom - plot.top;
        ASSERT_GT(w * h, 10000) << file;
        // Looks at the middle half in each direction. For a 400 x 200 plot that is 200 x 100
        // pixels, of which more than 10000, half of them, must be pure white; the rest is room for
        // lines drawn over the ground.
        const RECT inside{plot.left + w / 4, plot.top + h / 4, plot.right - w / 4, plot.bottom - h / 4};
        const int white = Count(load(file), inside, [](COLORREF c) { return c == RGB(255, 255, 255); });
        EXPECT_GT(white, (w / 2) * (h / 2) / 2) << file;
    }
    // The observe dashboard: the gauge's arc section.
    ASSERT_EQ(dashboardGauge.size(), 1u);
    // Red and blue are both 0x22, so the value reads the same in COLORREF's blue-green-red order
    // as in the usual notation.
    for (const auto& [file, gauge] : dashboardGauge)
        EXPECT_GT(Count(load(file), gauge, [](COLORREF c) { return c == 0x228B22; }), 20) << file;

    // Setting the variable to any value keeps the pictures. A failed ASSERT further up returns
    // before this line and leaves the folder too.
    if (!std::getenv("ZELK_KEEP_PICTURES"))
        std::filesystem::remove_all(folder);
}

} // namespace
