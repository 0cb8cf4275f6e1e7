// The main job's pictures show the icons of the frame's resource library: every toolbar button
// of each control with its picture, the status panes' connection, data source, direct mode and
// device status icons, and the state icons of cyclically read values, each where its window lies.
#include "platform/controls/StaticControl.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/Toolbar.h"
#include "platform/ui/RenderedImage.h"
#include "platform/ui/WindowManager.h"
#include "tools/testframe/ControlPictures.h"
#include "tools/testframe/MainJob.h"
#include "tools/testframe/tests/FrameIcons.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using testframe::CControlPictures;
using testframe::ControlScreen;

namespace {

constexpr int kStatusBarId = 59393;
constexpr long kProcessVariablesViewId = 1005028;
// The library's icons that the panes and the toolbar show.
constexpr int kConnected = 5;
constexpr int kDevice = 8;
constexpr int kDirectMode = 15;
constexpr int kDeviceStatusOk = 36;
constexpr int kRefreshed = 16;

// An icon seen in a window of a screen, at its place in the screen's picture.
struct SeenIcon {
    std::string file;
    std::string what;
    int id = 0;           // the library's id; 0 for a picture of none of them, -1 for a toolbar button's
    HICON icon = nullptr; // a copy, owned
    RECT rect{};
};

std::wstring ClassOf(HWND window)
{
    wchar_t name[128] = {};
    GetClassNameW(window, name, 128);
    return name;
}

HWND FindOfClass(HWND root, const wchar_t* className)
{
    for (HWND child = GetWindow(root, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (wcscasecmp(ClassOf(child).c_str(), className) == 0)
            return child;
        if (HWND found = FindOfClass(child, className))
            return found;
    }
    return nullptr;
}

// A rectangle in the window's client coordinates, moved into the picture of the frame window.
RECT ClientInPicture(HWND window, RECT r, HWND frame)
{
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    RECT outer{};
    GetWindowRect(frame, &outer);
    OffsetRect(&r, origin.x - outer.left, origin.y - outer.top);
    return r;
}

// A copy of the icon at 16 x height pixels (the control's icons go with the control); null for none.
HICON Copy(HICON icon, int height)
{
    return icon ? static_cast<HICON>(CopyImage(icon, IMAGE_ICON, 16, height, 0)) : nullptr;
}

// The visible state icons (icon statics) below the window.
void StateIcons(HWND root, HWND frame, const std::string& file, std::vector<SeenIcon>& seen)
{
    for (HWND child = GetWindow(root, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child))
            continue;
        // An icon static, of the static class or a control's own superclass of it.
        const auto icon = (GetWindowLongPtrW(child, GWL_STYLE) & 0x1F) == SS_ICON
                              ? reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0))
                              : nullptr;
        if (icon) {
            RECT client{};
            GetClientRect(child, &client);
            seen.push_back({file, "state icon", frameicons::FrameIconId(icon), Copy(icon, 16),
                            ClientInPicture(child, client, frame)});
        }
        StateIcons(child, frame, file, seen);
    }
}

std::string ReadAll(std::FILE* file)
{
    std::string text;
    std::rewind(file);
    char buffer[4096];
    for (std::size_t read = 0; (read = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
        text.append(buffer, read);
    return text;
}

} // namespace

TEST(MainJobIconPictures, TheToolbarsTheStatusPanesAndTheStateIconsShowTheLibrarysIconsInThePictures)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zelk-icon-pictures-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    // The pictures of the toolbar buttons: the library's, and the online control's own print icon.
    std::map<int, HICON> buttonIcons{
        {10, frameicons::LoadFrameIcon(20)}, {14, frameicons::LoadFrameIcon(27)}, {13, frameicons::LoadFrameIcon(10)}};
    buttonIcons[11] = static_cast<HICON>(
        LoadImageW(nullptr, platform::FromSystemPath(std::string(ZELK_SOURCE_DIR) + "/controls/res/print.ico").c_str(),
                   IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
    for (const auto& [id, icon] : buttonIcons)
        ASSERT_NE(icon, nullptr) << "button " << id;

    testframe::MainJobOptions options;
    options.picturesFolder = folder;
    std::map<std::string, std::vector<int>> buttons; // by control, in toolbar order
    std::vector<SeenIcon> seen;
    std::map<std::string, std::map<int, int>> paneIcons; // by file: pane to icon id
    std::set<std::pair<std::string, long>> refreshed;    // control and view with a refresh icon
    options.inspectPicture = [&](const ControlScreen& screen, HWND frame) {
        const std::string file = CControlPictures::FileName(screen);
        if (HWND toolbar = FindOfClass(frame, L"ZelkToolbarArea"); toolbar && IsWindowVisible(toolbar)) {
            std::vector<int> ids;
            const int count = static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                TBBUTTON button{};
                RECT r{};
                if (!SendMessageW(toolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button)) ||
                    (button.fsStyle & BTNS_SEP) ||
                    !SendMessageW(toolbar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r)))
                    continue;
                ids.push_back(button.idCommand);
                const auto icon = buttonIcons.find(button.idCommand);
                seen.push_back({file, "toolbar button " + std::to_string(button.idCommand), -1,
                                icon == buttonIcons.end() ? nullptr : Copy(icon->second, 15),
                                ClientInPicture(toolbar, r, frame)});
            }
            if (!buttons.count(screen.control))
                buttons[screen.control] = ids;
            EXPECT_EQ(ids, buttons[screen.control]) << file << ": every screen has the same buttons";
        }
        for (HWND bar = FindOfClass(frame, STATUSCLASSNAMEW);
             bar && GetDlgCtrlID(bar) == kStatusBarId && IsWindowVisible(bar);) {
            for (int pane = 0; pane < 7; ++pane) {
                const auto icon = reinterpret_cast<HICON>(SendMessageW(bar, SB_GETICON, pane, 0));
                if (!icon)
                    continue;
                RECT r{};
                SendMessageW(bar, SB_GETRECT, pane, reinterpret_cast<LPARAM>(&r));
                const int id = frameicons::FrameIconId(icon);
                paneIcons[file][pane] = id;
                seen.push_back(
                    {file, "status pane " + std::to_string(pane), id, Copy(icon, 16), ClientInPicture(bar, r, frame)});
            }
            break;
        }
        const std::size_t before = seen.size();
        StateIcons(frame, frame, file, seen);
        for (std::size_t i = before; i < seen.size(); ++i)
            if (seen[i].id == kRefreshed)
                refreshed.insert({screen.control, screen.viewId});
    };
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    const int status = testframe::RunMainJob(options, out, err);
    const std::string printed = ReadAll(out);
    const std::string failed = ReadAll(err);
    std::fclose(out);
    std::fclose(err);
    ASSERT_EQ(status, 0) << printed << failed;

    // The buttons of each control: the tree and the identification area for all, print and factory
    // access (the user is no observer) for the online control.
    EXPECT_EQ(buttons["online"], (std::vector<int>{10, 14, 11, 13}));
    for (const char* control : {"observe", "diagnosis", "simulation"})
        EXPECT_EQ(buttons[control], (std::vector<int>{10, 14})) << control;
    // The panes, online with the device: connected; for the parameter controls the device as the
    // data source and direct mode; for the online control the device's status OK.
    ASSERT_FALSE(paneIcons.empty());
    for (const auto& [file, panes] : paneIcons) {
        SCOPED_TRACE(file);
        std::map<int, int> expected{{0, kConnected}};
        if (file.rfind("about-", 0) != 0) {
            expected[2] = kDevice;
            expected[5] = kDirectMode;
        }
        for (const auto& [pane, id] : expected) {
            ASSERT_TRUE(panes.count(pane)) << "pane " << pane << " shows no icon";
            EXPECT_EQ(panes.at(pane), id) << "pane " << pane;
        }
        if (file.rfind("online-", 0) == 0) {
            ASSERT_TRUE(panes.count(6));
            EXPECT_EQ(panes.at(6), kDeviceStatusOk);
        }
    }
    // The cyclically read values of the process variables show the refresh icon.
    for (const char* control : {"online", "observe"})
        EXPECT_TRUE(refreshed.count({control, kProcessVariablesViewId})) << control;

    // Each icon is in the picture where its window lies.
    std::map<std::string, platform::RenderedImage> pictures;
    int probed = 0;
    for (const SeenIcon& icon : seen) {
        // The normal state's icon shows nothing; other pictures are not the library's.
        if (icon.id == 0 || icon.id == 34)
            continue;
        SCOPED_TRACE(icon.file + ": " + icon.what + " " + std::to_string(icon.id));
        ASSERT_NE(icon.icon, nullptr);
        auto [picture, fresh] = pictures.try_emplace(icon.file);
        if (fresh) {
            ASSERT_TRUE(platform::RenderedImage::ReadPng((folder / icon.file).string(), picture->second));
        }
        // A toolbar's images are 16 x 15 pixels.
        EXPECT_TRUE(frameicons::PictureShowsIcon(picture->second, icon.rect, icon.icon, 16, icon.id < 0 ? 15 : 16));
        ++probed;
    }
    EXPECT_GT(probed, 100);
    for (const auto& [id, icon] : buttonIcons)
        DestroyIcon(icon);
    for (const SeenIcon& icon : seen)
        if (icon.icon)
            DestroyIcon(icon.icon);
    if (!std::getenv("ZELK_KEEP_PICTURES"))
        std::filesystem::remove_all(folder);
}
