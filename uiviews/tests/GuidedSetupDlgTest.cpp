// The guided setup dialog: its picture with the background blended into the dialog, where a picture
// path may lead, the button by the DTM's state and the user level, and what a click starts.
#include "uiviews/GuidedSetupDlg.h"
#include "platform/controls/ButtonControl.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/Images.h"
#include "platform/ui/Render.h"
#include "platform/ui/ResourceFile.h"
#include "platform/win32/FilePaths.h"
#include "uiframework/editmodel/tests/EditModelFakes.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIEvents.h"
#include "uiframework/shell/tests/ShellFakes.h"
#include "uiviews/BuiltInViewFactory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A 24-bit BMP file of rows of RGB pixels, top row first.
void WriteBmp(const fs::path& path, const std::vector<std::vector<COLORREF>>& rows)
{
    // The rows must not be empty and must all be as long as the first, since the width is taken
    // from that one alone.
    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(rows[0].size());
    // BMP rows are padded to a multiple of four bytes: 3 pixels are 9 bytes and take 12, while the
    // 4 pixels used here are exactly 12 and need no padding.
    const int stride = (width * 3 + 3) & ~3;
    const int size = 54 + stride * height;
    std::vector<unsigned char> file(static_cast<std::size_t>(size), 0);
    // Writes the low byte first, as BMP headers need it: 54 in four bytes becomes 54, 0, 0, 0.
    // Fields that are not put stay zero from the vector's filling, among them the compression,
    // where zero means plain pixels.
    auto put = [&](int at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file[static_cast<std::size_t>(at + i)] = static_cast<unsigned char>(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, static_cast<std::uint32_t>(size), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    // A positive height means that the bottom row comes first in the file, which is why the loop
    // below turns the rows round.
    put(22, static_cast<std::uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // With three rows, y = 0 in the file takes rows[2], the lowest one of the picture, and
            // y = 2 takes rows[0].
            const COLORREF c = rows[static_cast<std::size_t>(height - 1 - y)][static_cast<std::size_t>(x)];
            const int at = 54 + y * stride + x * 3;
            // The bytes of a pixel go blue, green, red, the reverse of the order in RGB().
            file[static_cast<std::size_t>(at)] = GetBValue(c);
            file[static_cast<std::size_t>(at + 1)] = GetGValue(c);
            file[static_cast<std::size_t>(at + 2)] = GetRValue(c);
        }
    // The unnamed stream closes at the end of the statement, so the file is complete before a
    // dialog loads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), size);
}

// The bitmap stays the caller's: it is selected into a temporary memory DC just for the reading
// and taken out again before that DC is deleted. The mask drops the top byte, so the result
// compares directly with an RGB() value.
COLORREF PixelOf(HBITMAP bitmap, int x, int y)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF colour = GetPixel(dc, x, y) & 0x00FFFFFF;
    SelectObject(dc, old);
    DeleteDC(dc);
    return colour;
}

// The DTM's texts: the picture path the test sets, the title, "[key]" for any other key.
class PictureTexts : public ITextResource {
public:
    // Read anew on each request for the picture path, so a test can change it up to the moment it
    // makes the dialog.
    std::wstring picture;
    _bstr_t GetText(const _bstr_t& key) override
    {
        if (key == _bstr_t(L"GuidedSetupImagePath"))
            return _bstr_t(picture.c_str());
        if (key == _bstr_t(L"guided_setup_Label"))
            return L"Guided Setup";
        // The brackets tell a text that came through this resource from a bare key.
        return _bstr_t((L"[" + key.wstr() + L"]").c_str());
    }
    _bstr_t GetText(int number) override { return _bstr_t(std::to_wstring(number).c_str()); }
};

// Red and blue turn into each other when the colour channels are swapped, so a wrong byte order
// would show in the pixel checks.
constexpr COLORREF kRed = RGB(0xFF, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 0xFF);
constexpr COLORREF kGreen = RGB(0, 0x80, 0);

// SetUp prepares the picture, the texts and the controller but not the dialog. A test first sets
// what the dialog should find at its start, then calls Make.
class GuidedSetupDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // The dialog's window is built from the resources of this module, so they have to be in
        // place before a test calls Make.
        ASSERT_TRUE(platform::ui::UseResourceFile(CGuidedSetupDlg::GetResourceInstance(), ZELK_VIEWS_RESOURCES, &error))
            << error;
        char name[] = "/tmp/zelk-guided-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        // A red key (top-left) around blue and green, and one more red pixel inside.
        WriteBmp(folder / "device.bmp",
                 {{kRed, kRed, kRed, kRed}, {kRed, kBlue, kGreen, kRed}, {kRed, kBlue, kRed, kRed}});
        texts.picture = platform::FromSystemPath((folder / "device.bmp").string());
        // A parent for the dialog that is never shown, as the style has no WS_VISIBLE.
        main = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        controller.SetTextResource(&texts);
        controller.SetEditModel(&edit);
        edit.controller = &controller;
        // A level other than observer, so that the button is free to follow the DTM's state unless
        // a test changes the level.
        controller.SetUserLevel(L"maintenance");
        dtm = new edittest::FakeEditDtm;
        dtm->AddRef();
    }
    void TearDown() override
    {
        // The dialog goes first: destroying the main window would take the dialog's window away
        // while its object still lives. The DTM is released after the dialog that was given its
        // interface.
        dialog.reset();
        if (main)
            DestroyWindow(main);
        dtm->Release();
        fs::remove_all(folder);
    }
    void Make()
    {
        // The constructor gets the DTM as IZelkParameterAccess; the controller is handed over once
        // more by SetController before the window is made.
        dialog = std::make_unique<CGuidedSetupDlg>(static_cast<IZelkParameterAccess*>(dtm), &controller);
        dialog->SetController(&controller);
        ASSERT_TRUE(dialog->CreateDialogWindow(main));
    }
    // Looked up anew on each call and valid only after Make, since it goes through the dialog's
    // window.
    HWND Button() const { return GetDlgItem(dialog->GetHwnd(), CGuidedSetupDlg::kButtonId); }
    bool ButtonEnabled() const { return IsWindowEnabled(Button()) != FALSE; }

    fs::path folder;
    PictureTexts texts;
    shelltest::CallLog log;
    // The log is declared before the model because members are built in that order and the model
    // takes the log in its constructor.
    shelltest::FakeEditModel edit{log};
    CUIController controller;
    HWND main = nullptr;
    edittest::FakeEditDtm* dtm = nullptr;
    std::unique_ptr<CGuidedSetupDlg> dialog;
};

TEST_F(GuidedSetupDlgTest, ThePicturesKeyColourBecomesTheFaceColourAndNoOtherColourChanges)
{
    Make();
    HBITMAP picture = dialog->GetPicture();
    ASSERT_NE(picture, nullptr);
    // The key is the colour of the top-left pixel, red in this picture.
    EXPECT_EQ(dialog->GetKeyColor(), kRed);
    const COLORREF face = GetSysColor(COLOR_BTNFACE) & 0x00FFFFFF;
    EXPECT_EQ(PixelOf(picture, 0, 0), face);
    // Column 2 of row 2 is the extra red pixel: the key colour is replaced wherever it occurs, not
    // just along the border.
    EXPECT_EQ(PixelOf(picture, 2, 2), face) << "a key pixel inside the picture too";
    EXPECT_EQ(PixelOf(picture, 1, 1), kBlue);
    EXPECT_EQ(PixelOf(picture, 1, 2), kBlue);
    EXPECT_EQ(PixelOf(picture, 2, 1), kGreen);
}

TEST_F(GuidedSetupDlgTest, PicturePathsStayInsideTheLibraryFolderUnlessFull)
{
    const std::wstring full = platform::FromSystemPath((folder / "device.bmp").string());
    EXPECT_EQ(CGuidedSetupDlg::ResolveImagePath(full), full);
    // Each of these gives an empty path. The first climbs out with backslashes; the third uses
    // forward slashes and goes one step in and two out, so a check of the beginning alone would
    // miss it. A path with a drive letter is refused too.
    for (const wchar_t* outside : {L"..\\..\\etc\\passwd", L"C:\\pictures\\device.bmp", L"a/../../b.bmp", L""})
        EXPECT_EQ(CGuidedSetupDlg::ResolveImagePath(outside), L"") << outside;
    const std::wstring inside = CGuidedSetupDlg::ResolveImagePath(L"pictures\\device.bmp");
    ASSERT_FALSE(inside.empty());
    EXPECT_NE(inside.find(L"pictures\\device.bmp"), std::wstring::npos);

    // A picture that does not load leaves the static empty.
    texts.picture = L"..\\device.bmp";
    Make();
    EXPECT_EQ(dialog->GetPicture(), nullptr);
}

TEST_F(GuidedSetupDlgTest, TheButtonFollowsTheStateAndTheUserLevel)
{
    Make();
    // before is the button's state when the notification comes and after the state expected then.
    // A text without a state, or one that is not XML, leaves the button as it was, which is why
    // such rows appear with both starting states. The state is compared with its case, so 'online'
    // counts as not online, while the observer level is recognised in any case.
    const struct {
        const wchar_t* level;
        const wchar_t* info;
        bool before;
        bool after;
    } cases[] = {
        {L"maintenance", L"<DTMInfo state='Online'/>", false, true},
        {L"maintenance", L"<DTMInfo state='Offline'/>", true, false},
        {L"maintenance", L"<DTMInfo state='online'/>", true, false},
        {L"maintenance", L"<DTMInfo userLevel='maintenance'/>", true, true},
        {L"maintenance", L"<DTMInfo userLevel='maintenance'/>", false, false},
        {L"maintenance", L"not xml", true, true},
        {L"Observer", L"<DTMInfo state='Online'/>", false, false},
        // Turning observer disables the button at once, whatever else the text holds.
        {L"observer", L"<DTMInfo userLevel='observer'/>", true, false},
        {L"OBSERVER", L"<DTMInfo state='Online' userLevel='OBSERVER'/>", true, false},
    };
    for (const auto& c : cases) {
        controller.SetUserLevel(c.level);
        // The starting state is forced here, so a row does not depend on the row before it.
        EnableWindow(Button(), c.before ? TRUE : FALSE);
        dialog->UpdateUI(1, c.info);
        EXPECT_EQ(ButtonEnabled(), c.after) << c.level << " " << c.info;
    }
    // Other notifications leave it.
    controller.SetUserLevel(L"maintenance");
    // Enabled together with an Offline text: if notification 2 were taken like notification 1, the
    // button would go grey and the check would fail.
    EnableWindow(Button(), TRUE);
    dialog->UpdateUI(2, L"<DTMInfo state='Offline'/>");
    EXPECT_TRUE(ButtonEnabled());
}

TEST_F(GuidedSetupDlgTest, AnObserverStartsWithTheButtonDisabledAndActivationReadsTheDtmState)
{
    // The level has to be set before Make, because the button's first state is decided while the
    // dialog is created.
    controller.SetUserLevel(L"observer");
    dtm->dtmInfo = L"<DTMInfo state='Online'/>";
    Make();
    EXPECT_FALSE(ButtonEnabled());
    // The DTM reports Online, yet the observer level outweighs it.
    dialog->Activate();
    EXPECT_FALSE(ButtonEnabled());

    controller.SetUserLevel(L"maintenance");
    // The DTM's information is the same as before; the changed level alone lets this activation
    // enable the button.
    dialog->Activate();
    EXPECT_TRUE(ButtonEnabled());
    // Activate must ask the DTM again and not keep the earlier answer.
    dtm->dtmInfo = L"<DTMInfo state='Offline'/>";
    dialog->Activate();
    EXPECT_FALSE(ButtonEnabled());
}

TEST_F(GuidedSetupDlgTest, OnlyTheButtonsClickFiresItsAction)
{
    std::vector<long> actions;
    edit.onEvent = [&](CUIEventBase* event) {
        // The kind is checked before the cast, since static_cast does not test what the event
        // really is.
        if (event->GetKind() == kActionEventKind) {
            auto* action = static_cast<CActionEvent*>(event);
            actions.push_back(action->GetActionId());
            EXPECT_EQ(action->GetText().length(), 0u);
        }
        return true;
    };
    Make();
    HWND window = dialog->GetHwnd();
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(CGuidedSetupDlg::kTitleId, BN_CLICKED), 0);
    // The right control but the wrong notification: BN_CLICKED is 0, so code 1 must not count as a
    // click.
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(CGuidedSetupDlg::kButtonId, 1), 0);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(CGuidedSetupDlg::kButtonId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Button()));
    // Three commands were sent and one action arrives, with the button's control id as its action
    // id.
    EXPECT_EQ(actions, (std::vector<long>{CGuidedSetupDlg::kButtonId}));
}

TEST_F(GuidedSetupDlgTest, TheButtonIsAnIconButtonBelowTheTitle)
{
    Make();
    HWND window = dialog->GetHwnd();
    const LONG style = GetWindowLongW(Button(), GWL_STYLE);
    EXPECT_TRUE(style & BS_ICON);
    EXPECT_FALSE(style & BS_BOTTOM);
    RECT button{};
    GetWindowRect(Button(), &button);
    EXPECT_EQ(button.right - button.left, 99);
    EXPECT_EQ(button.bottom - button.top, 99);
    RECT title{};
    GetWindowRect(GetDlgItem(window, CGuidedSetupDlg::kTitleId), &title);
    // The title ends exactly where the button begins, with no gap, and has the same left edge and
    // width.
    EXPECT_EQ(title.bottom, button.top);
    EXPECT_EQ(title.left, button.left);
    EXPECT_EQ(title.right - title.left, 99);
    // The title's font: the default GUI font, 1.2 times as high, bold.
    LOGFONTW gui{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui);
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(window, CGuidedSetupDlg::kTitleId), WM_GETFONT, 0, 0)),
               sizeof font, &font);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    // The cast drops the fraction towards zero: a height of -11 times 1.2 is -13.2 and becomes
    // -13. Negative heights work the same way as positive ones.
    EXPECT_EQ(font.lfHeight, static_cast<LONG>(gui.lfHeight * 1.2));
    // Guards against a height so small that the factor gets lost: 4 times 1.2 is 4.8 and would be
    // cut back to 4.
    EXPECT_NE(font.lfHeight, gui.lfHeight);
    ShowWindow(window, SW_SHOW);
    // The picture is written only when the variable names a folder; without it the test ends after
    // the checks above.
    const char* out = std::getenv("ZELK_PICTURES");
    if (out)
        platform::RenderWindowToPng(window, (fs::path(out) / "guided_setup.png").string());
}

TEST(GuidedSetupFactoryTest, TheFactoryMakesTheGuidedSetup)
{
    CBuiltInViewFactory factory;
    // An empty context is enough to construct the dialog, as no window is made here. The caller
    // owns what the factory returns.
    std::unique_ptr<IBuiltInDialog> made(factory.CreateGuidedSetupDialog(BuiltInContext{}));
    EXPECT_NE(dynamic_cast<CGuidedSetupDlg*>(made.get()), nullptr);
}

} // namespace
