// The label button: its label column and growing button, the Action event of a click or a
// Return, the enabled flag, and the icon of each file on the button's face.
#include "platform/ui/Input.h"
#include "platform/ui/Render.h"
#include "platform/win32/FilePaths.h"
#include "uiframework/controls/FdtLabelButtonControl.h"
#include "uiframework/controls/tests/ControlTestSupport.h"
#include "uiframework/shell/DefaultLabelWidth.h"

#include <fstream>
#include <stdexcept>

namespace {

using namespace controltest;
namespace ui = platform::ui;

// A 16 x 16 icon file of one colour (0xRRGGBB) whose left half is transparent.
bool WriteHalfIcon(const std::string& path, std::uint32_t rgb)
{
    // The file is put together byte by byte: a 6-byte directory, one 16-byte entry, a 40-byte
    // bitmap header, the colour pixels and the mask. Sizes and offsets below have to agree with
    // this order.
    std::vector<std::uint8_t> bytes;
    // Icon files are little-endian, so the low byte goes first: 0x1234 is written as 34 12. put32
    // builds on this by writing the low half before the high half.
    auto put16 = [&](unsigned v) {
        bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    // Mask rows are padded to 4 bytes, although 16 pixels at one bit each need only 2.
    const std::uint32_t maskBytes = 4 * 16;
    for (unsigned v : {0u, 1u, 1u})
        put16(v);
    bytes.insert(bytes.end(), {16, 16, 0, 0});
    put16(1);
    put16(32);
    // The size of the image data is 40 + 1024 + 64 = 1128 bytes. It starts at offset 22, right
    // after the directory and its entry.
    put32(40 + 16 * 16 * 4 + maskBytes);
    put32(22);
    // The header's height is 32 for a 16-pixel icon, because an icon's bitmap counts the colour
    // rows and the mask rows together.
    for (std::uint32_t v : {40u, 16u, 32u})
        put32(v);
    put16(1);
    put16(32);
    for (std::uint32_t v : {0u, 16u * 16u * 4u, 0u, 0u, 0u, 0u})
        put32(v);
    // Little-endian order puts each pixel down as blue, green, red, alpha. Every row is the same,
    // so the bottom-up order of the rows does not matter.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            put32(x < 8 ? 0u : (0xFF000000u | rgb));
    // Set bits mean transparent: 0xFF covers the left 8 pixels, in step with their zero alpha, the
    // second byte leaves the right 8 opaque, and the last two are padding.
    for (int y = 0; y < 16; ++y)
        bytes.insert(bytes.end(), {0xFF, 0x00, 0x00, 0x00});
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Gives each test a folder with two icon files, which icon names such as red.ico are resolved
// against, and a controller whose Action events end up as text in actions.
class LabelButtonControlTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        DefaultLabelWidth() = 120;
        folder = ProcessFolder("zelk-label-button");
        uiframework::testing::SetIconTableFolder(_bstr_t(folder.string().c_str()).wstr());
        ASSERT_TRUE(WriteHalfIcon((folder / "red.ico").string(), 0xFF0000));
        ASSERT_TRUE(WriteHalfIcon((folder / "blue.ico").string(), 0x0000FF));
        // Only Action events are recorded, as the id and the quoted text, for instance 400 'X'.
        // Other events fall through the cast and are ignored.
        edit.onEvent = [this](CUIEventBase* event) {
            if (auto* action = dynamic_cast<CActionEvent*>(event))
                actions.push_back(std::to_string(action->GetActionId()) + " '" + action->GetText().utf8() + "'");
            return true;
        };
    }
    void TearDown() override
    {
        uiframework::testing::SetIconTableFolder(L"");
        std::error_code ignored;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not turn a passed test into a failed one.
        std::filesystem::remove_all(folder, ignored);
        ControlFixture::TearDown();
    }
    // A text of n's whose width reaches at least the given pixels.
    _bstr_t TextOfWidth(CFdtLabelButtonControl& button, int pixels)
    {
        // Adds one letter at a time until the measured width reaches the wanted one, so the result
        // overshoots by less than one letter. The tests on growth need a width in pixels, not a
        // number of letters.
        std::wstring text;
        while (button.MeasureTextWidth(_bstr_t(text.c_str()), static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))) <
               pixels)
            text += L"n";
        return _bstr_t(text.c_str());
    }
    CDefaultLabelWidthScope labelWidth;
    std::filesystem::path folder;
    std::vector<std::string> actions;
};

TEST_F(LabelButtonControlTest, TheButtonStandsRightOfTheLabelColumnAt150By24)
{
    CFdtLabelButtonControl button(1, view.get(), &controller);
    EXPECT_EQ(button.GetSize().cx, 0);
    EXPECT_EQ(button.GetPosition().x, 0);
    button.Create();
    EXPECT_EQ(button.GetTypeName(), _bstr_t(L"FdtLabelButtonControl"));
    button.SetLabel(L"Loop test");
    EXPECT_EQ(PlacedIn(window.m_hWnd, button.GetLabelWindow()), (RECT{0, 0, 120, 32}));
    // The button starts at 120 + 26 = 146 and ends at 146 + 150 = 296. It is only 24 high; the
    // control's height of 32 comes from the label.
    EXPECT_EQ(PlacedIn(window.m_hWnd, button.m_hWnd), (RECT{146, 0, 296, 24}));
    EXPECT_EQ(button.GetSize().cx, 296);
    EXPECT_EQ(button.GetSize().cy, 32);
    EXPECT_EQ(button.GetPosition().x, 146) << "the button's corner";
    // SetPosition takes the corner of the whole control, whereas GetPosition gives the button's.
    // Feeding one into the other would move the control right by the label column.
    button.SetPosition(10, 50);
    EXPECT_EQ(PlacedIn(window.m_hWnd, button.GetLabelWindow()).left, 10);
    EXPECT_EQ(PlacedIn(window.m_hWnd, button.m_hWnd), (RECT{156, 50, 306, 74}));
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(button.GetLabelWindow()), _bstr_t(L"Loop test"));
    DestroyWindow(button.GetLabelWindow());
    EXPECT_EQ(button.GetSize().cy, 32) << "at least 32 without the label too";
}

TEST_F(LabelButtonControlTest, TheButtonGrowsBy75UntilItIs13TimesItsText)
{
    CFdtLabelButtonControl button(1, view.get(), &controller);
    button.Create();
    const _bstr_t hundred = TextOfWidth(button, 100);
    const _bstr_t twoHundred = TextOfWidth(button, 200);
    // Checks the premise of the next step: about 100 * 1.3 = 130 pixels fit into the initial 150,
    // even with the last letter's overshoot.
    ASSERT_LE(1.3 * button.MeasureTextWidth(hundred, static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))), 150.0);
    button.SetButtonText(hundred);
    EXPECT_EQ(button.GetSize().cx, 146 + 150);
    // The text needs a little over 200 * 1.3 = 260 pixels: 150 and 225 are too narrow, 300 is
    // enough, and 146 + 300 = 446.
    button.SetButtonText(twoHundred);
    EXPECT_EQ(PlacedIn(window.m_hWnd, button.m_hWnd), (RECT{146, 0, 446, 24})) << "150 + 75 + 75";
    button.SetButtonText(L"Go");
    EXPECT_EQ(PlacedIn(window.m_hWnd, button.m_hWnd).right, 446) << "a shorter text keeps the width";
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(button.m_hWnd), _bstr_t(L"Go"));
    // Twice the text is over 400 pixels wide and needs more than 520, so the button has to grow
    // during this update, and the result is still false.
    EXPECT_FALSE(
        button.Update(Parse(L"<ControlData buttonText='" + twoHundred.wstr() + twoHundred.wstr() + L"'/>").node))
        << "a button that grew asks for no new layout";
}

TEST_F(LabelButtonControlTest, AClickOrAReturnSendsTheActionWithTheTag)
{
    CFdtLabelButtonControl button(1, view.get(), &controller);
    button.Create();
    button.SetActionId(400);
    button.SetTag(L"X");
    button.SetButtonText(L"Start");
    ui::Click(button.m_hWnd, POINT{10, 10});
    // Pump lets queued messages run before the recorded actions are read.
    Pump();
    // The event carries the tag X and not the button's text "Start".
    EXPECT_EQ(actions, (std::vector<std::string>{"400 'X'"}));
    SetFocus(button.m_hWnd);
    ui::Key(VK_RETURN, 0, button.m_hWnd);
    Pump();
    EXPECT_EQ(actions, (std::vector<std::string>{"400 'X'", "400 'X'"}));
    // A Return's key-up without its key-down on the button does nothing.
    ui::KeyUp(VK_RETURN, button.m_hWnd);
    Pump();
    EXPECT_EQ(actions.size(), 2u);

    // The flag belongs to one update only: the next data, without the attribute, enables the
    // button again.
    EXPECT_FALSE(button.Update(Parse(L"<ControlData enabled='false'/>").node));
    EXPECT_FALSE(IsWindowEnabled(button.m_hWnd));
    ui::Click(button.m_hWnd, POINT{10, 10});
    Pump();
    EXPECT_EQ(actions.size(), 2u) << "a disabled button sends nothing";
    button.Update(Parse(L"<ControlData/>").node);
    EXPECT_TRUE(IsWindowEnabled(button.m_hWnd));
    // The edit model can forbid input as well, and UpdateEnableState applies that without new
    // data.
    edit.inputEnabled = false;
    button.UpdateEnableState();
    EXPECT_FALSE(IsWindowEnabled(button.m_hWnd));
    EXPECT_THROW(button.Update(Parse(L"<ControlData enabled='maybe'/>").node), std::runtime_error);

    // OnClicked is called directly, so the missing controller is met in the handler itself,
    // whatever the window would do with a click.
    CFdtLabelButtonControl alone(2, view.get(), nullptr);
    alone.Create();
    alone.OnClicked();
    EXPECT_EQ(actions.size(), 2u) << "without a controller nothing is sent";
}

TEST_F(LabelButtonControlTest, EachIconFileHasItsOwnIdAndItsTransparentPixelsShowTheFace)
{
    CFdtLabelButtonControl red(1, view.get(), &controller);
    CFdtLabelButtonControl blue(2, view.get(), &controller);
    red.Create();
    blue.Create();
    // Moved below the first button, which is 24 high, so both can be seen in one picture.
    blue.SetPosition(0, 40);
    red.SetIcon(L"red.ico");
    blue.SetIcon(L"blue.ico");
    // An id of 0 stands for "no icon", as the test with missing files shows, so a valid one has to
    // be greater.
    ASSERT_GT(red.GetIconId(), 0);
    ASSERT_GT(blue.GetIconId(), 0);
    EXPECT_NE(red.GetIconId(), blue.GetIconId()) << "a second button shows its own icon";
    EXPECT_TRUE(GetWindowLongPtrW(red.m_hWnd, GWL_STYLE) & BS_BITMAP);
    // Reads one pixel from each half of the image, 3 and 12 pixels in: the first lies in the
    // transparent half, the second in the opaque one.
    const auto iconPixels = [&](CFdtLabelButtonControl& button, bool leftOfText) {
        const RECT r = PlacedIn(window.m_hWnd, button.m_hWnd);
        const platform::RenderedImage picture = platform::RenderWindow(window.m_hWnd);
        // The 16 x 16 image in the content area (3 pixels in), centred alone or at the left.
        const int left = leftOfText ? r.left + 3 : r.left + 3 + ((r.right - r.left - 6) - 16) / 2;
        const int top = r.top + 3 + ((r.bottom - r.top - 6) - 16) / 2;
        return std::make_pair(picture.Pixel(left + 3, top + 8), picture.Pixel(left + 12, top + 8));
    };
    auto [clear, opaque] = iconPixels(red, false);
    EXPECT_EQ(clear, GetSysColor(COLOR_BTNFACE)) << "a transparent pixel shows the face";
    EXPECT_EQ(opaque, RGB(255, 0, 0));
    std::tie(clear, opaque) = iconPixels(blue, false);
    EXPECT_EQ(opaque, RGB(0, 0, 255));

    // A text afterwards clears BS_BITMAP: the image stands left of the text.
    red.SetButtonText(L"Run");
    EXPECT_FALSE(GetWindowLongPtrW(red.m_hWnd, GWL_STYLE) & BS_BITMAP);
    std::tie(clear, opaque) = iconPixels(red, true);
    EXPECT_EQ(clear, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(opaque, RGB(255, 0, 0));
    const RECT r = PlacedIn(window.m_hWnd, red.m_hWnd);
    const platform::RenderedImage picture = platform::RenderWindow(window.m_hWnd);
    // Looks for a single black pixel as proof of drawn text. The search starts at 20, just past
    // the image's 3 + 16, and leaves out the 3-pixel border, whose edges could be dark as well.
    bool ink = false;
    for (int x = r.left + 20; x < r.right - 3 && !ink; ++x)
        for (int y = r.top + 3; y < r.bottom - 3 && !ink; ++y)
            ink = picture.Pixel(x, y) == RGB(0, 0, 0);
    EXPECT_TRUE(ink) << "the text is drawn beside the image";
}

TEST_F(LabelButtonControlTest, TheButtonsOfOneIconFileShareOneIdUntilTheTablesLastRelease)
{
    // The same file can be named by a full path inside the folder, not just by its bare name.
    const std::wstring absoluteBlue = platform::FromSystemPath((folder / "blue.ico").string());
    std::vector<std::unique_ptr<CFdtLabelButtonControl>> buttons;
    // The buttons stay in the vector, so all of them exist at the same time while the ids are
    // compared.
    const auto button = [&](const std::wstring& file) {
        buttons.push_back(
            std::make_unique<CFdtLabelButtonControl>(static_cast<long>(buttons.size() + 1), view.get(), &controller));
        buttons.back()->Create();
        buttons.back()->SetIcon(_bstr_t(file.c_str()));
        return buttons.back()->GetIconId();
    };
    const int red = button(L"red.ico");
    ASSERT_GT(red, 0);
    for (int i = 1; i < 50; ++i)
        EXPECT_EQ(button(L"red.ico"), red) << "button " << i + 1;
    const int blue = button(absoluteBlue);
    // Ids are given out in sequence, so a gap between red and blue would mean that some of the
    // fifty buttons had taken one of their own.
    EXPECT_EQ(blue, red + 1) << "fifty buttons of one file took one id";
    EXPECT_EQ(button(absoluteBlue), blue);
    EXPECT_EQ(GetIconById(red + 2), nullptr);
    for (const auto& b : buttons)
        EXPECT_NE(b->GetImage(), nullptr);

    // The table's last release takes the files' icons with it; the next button enters its file again.
    buttons.clear();
    ReleaseIconTable();
    EXPECT_EQ(GetIconById(red), nullptr);
    AcquireIconTable();
    // The id is compared with nothing from before the release; it only has to be valid and shared
    // again by the next button.
    const int again = button(L"red.ico");
    ASSERT_GT(again, 0);
    EXPECT_NE(GetIconById(again), nullptr);
    EXPECT_NE(buttons.back()->GetImage(), nullptr);
    EXPECT_EQ(button(L"red.ico"), again);
}

TEST_F(LabelButtonControlTest, AnIconFileThatIsMissingOrOutsideTheFolderShowsNoImage)
{
    // The third path enters a subfolder and then climbs two levels, so it ends outside the folder
    // although it does not begin with dots.
    for (const wchar_t* path : {L"missing.ico", L"../red.ico", L"sub/../../red.ico"}) {
        CFdtLabelButtonControl button(1, view.get(), &controller);
        button.Create();
        button.SetIcon(path);
        EXPECT_EQ(button.GetImage(), nullptr) << _bstr_t(path).utf8();
        EXPECT_EQ(button.GetIconId(), 0);
        // Asks the window itself as well, since the control's own record could be empty while the
        // button still held a bitmap.
        EXPECT_EQ(SendMessageW(button.m_hWnd, BM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    }
}

} // namespace
