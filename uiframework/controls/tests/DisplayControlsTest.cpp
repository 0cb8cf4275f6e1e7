// The static text, caption, button and image controls: their geometry, what they paint and the
// Action events the button and the image fire.
#include "platform/ui/Input.h"
#include "platform/ui/Render.h"
#include "uiframework/controls/BitmapColors.h"
#include "uiframework/controls/FdtButtonControl.h"
#include "uiframework/controls/FdtCaptionControl.h"
#include "uiframework/controls/FdtImageControl.h"
#include "uiframework/controls/FdtStaticTextControl.h"
#include "uiframework/controls/tests/ControlTestSupport.h"

namespace {

using namespace controltest;
namespace ui = platform::ui;

// The fixture makes a folder with one bitmap and sets it as the image folder of the library, so
// that relative names like logo.bmp resolve there. Both are undone in TearDown, since the folder
// setting would outlive the test.
class DisplayControlsTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        folder = ProcessFolder("zelk-control-images");
        uiframework::testing::SetImageFolder(_bstr_t(folder.string().c_str()).wstr());
        // 100 x 40: a magenta background with a black square in the middle.
        ASSERT_TRUE(shelltest::WriteBitmap((folder / "logo.bmp").string(), 100, 40, [](int x, int y) {
            return (x >= 40 && x < 60 && y >= 10 && y < 30) ? 0x000000u : 0xFF00FFu;
        }));
    }
    void TearDown() override
    {
        uiframework::testing::SetImageFolder(L"");
        // This overload of remove_all reports a failure in the error code and does not throw for
        // it, so TearDown goes on to the base class.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        ControlFixture::TearDown();
    }
    std::filesystem::path folder;
    std::vector<std::string> actions;
    void RecordActions()
    {
        // Records entries such as 77 'loop_test': the action id and the event's text, which for a
        // button is its tag. Other events are answered true and not recorded.
        edit.onEvent = [this](CUIEventBase* event) {
            if (auto* action = dynamic_cast<CActionEvent*>(event))
                actions.push_back(std::to_string(action->GetActionId()) + " '" + action->GetText().utf8() + "'");
            return true;
        };
    }
};

TEST_F(DisplayControlsTest, AStaticTextTakesTheLinesItsTextNeeds)
{
    CFdtStaticTextControl text(1, view.get(), &controller);
    text.Create();
    const int lineHeight = GetTextHeight(window.m_hWnd, L"(", nullptr);
    // The string's own width becomes the window's width, to hit the limit: a text that fills the
    // line exactly is already given a second one.
    const int oneWidth = GetTextWidth(window.m_hWnd, L"WWWWWWWWWWWW", nullptr);
    text.SetControlHeight(0);
    ::MoveWindow(text.m_hWnd, 0, 0, oneWidth, 32, FALSE);
    text.SetTextAndWrap(L"WWWWWWWWWWWW");
    EXPECT_EQ(text.GetSize().cy, 2 * lineHeight) << "exactly one width takes two lines";
    text.SetTextAndWrap(L"WW");
    EXPECT_EQ(text.GetSize().cy, lineHeight);
    // Words that wrap need more lines than their width alone says.
    ::MoveWindow(text.m_hWnd, 0, 0, 60, 32, FALSE);
    // A word that does not fit moves to the next line and leaves a gap behind, so dividing the
    // text's width by 60 can give too few lines. DrawText with DT_CALCRECT draws nothing and puts
    // the height that wrapping needs into the rectangle.
    const std::wstring words = L"aaaaaaaa bbbbbbbb cccccccc dddddddd";
    text.SetTextAndWrap(_bstr_t(words));
    RECT needed{0, 0, 60, 0};
    HDC dc = GetDC(window.m_hWnd);
    DrawTextW(dc, words.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK);
    ReleaseDC(window.m_hWnd, dc);
    EXPECT_GE(text.GetSize().cy, needed.bottom - needed.top) << "no wrapped line is lost";
    // A width of 0 gives the control height.
    text.SetControlHeight(32);
    ::MoveWindow(text.m_hWnd, 0, 0, 0, 10, FALSE);
    text.SetTextAndWrap(L"anything");
    EXPECT_EQ(text.GetSize().cy, 32);
    EXPECT_FALSE(text.Update(Parse(L"<ControlData label='new'/>").node));
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(text.m_hWnd).utf8(), "new");
}

TEST_F(DisplayControlsTest, AStaticTextPaintsEachOfItsLines)
{
    CFdtStaticTextControl text(1, view.get(), &controller);
    text.Create();
    text.SetPosition(10, 10);
    ::MoveWindow(text.m_hWnd, 10, 10, 80, 32, FALSE);
    text.SetTextAndWrap(L"first second third fourth");
    const RECT r = PlacedIn(window.m_hWnd, text.m_hWnd);
    const platform::RenderedImage picture = platform::RenderWindow(window.m_hWnd);
    const int lineHeight = GetTextHeight(window.m_hWnd, L"(", nullptr);
    int linesWithInk = 0;
    // Walks the control in bands of one line height and counts those with a black pixel; both
    // inner loops stop at the first one. Two bands with ink show that the text is drawn wrapped,
    // which the height alone would not.
    for (int top = r.top; top + lineHeight <= r.bottom; top += lineHeight) {
        bool ink = false;
        for (int y = top; y < top + lineHeight && !ink; ++y)
            for (int x = r.left; x < r.right && !ink; ++x)
                ink = picture.Pixel(x, y) == RGB(0, 0, 0);
        linesWithInk += ink ? 1 : 0;
    }
    EXPECT_GE(linesWithInk, 2) << "the wrapped text shows on its lines";
}

TEST_F(DisplayControlsTest, ACaptionKeepsItsOneLineWindowPlacedAsANewOneWouldBe)
{
    CFdtCaptionControl caption(2, view.get(), &controller);
    caption.Create();
    caption.SetCaptionText(L"Process");
    const HWND line = caption.GetSeparatorWindow();
    ASSERT_TRUE(IsWindow(line));
    // Counts the direct children along the sibling chain. Together with the unchanged handle, a
    // count of 1 shows that the line window is moved, not made anew with the old one left behind.
    const auto children = [&] {
        int count = 0;
        for (HWND child = GetWindow(caption.m_hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            ++count;
        return count;
    };
    RECT client{};
    GetClientRect(caption.m_hWnd, &client);
    const int longWidth = GetTextWidth(caption.m_hWnd, L"A much longer heading than the column of its view holds ",
                                       caption.GetCaptionFont());
    // Without a text wider than the column of 300, the step below that expects a line of no width
    // would test nothing.
    ASSERT_GT(longWidth, 300);
    struct Step {
        std::function<void()> change;
        RECT placed;
    };
    // The steps build on each other, so their order matters: the width of 300 from the second one
    // holds for those after it. The expected rectangles are computed before the first step runs.
    // Where the text is wider than the column, the line has no width, with left and right both at
    // longWidth; without text it runs from 0 to 300. SetPosition moves the caption but not the
    // line inside it.
    const Step steps[] = {
        {[&] { caption.SetPosition(10, 40); },
         RECT{GetTextWidth(caption.m_hWnd, L"Process ", caption.GetCaptionFont()), 0, 200, client.bottom}},
        {[&] { caption.SetLabelWidth(300); },
         RECT{GetTextWidth(caption.m_hWnd, L"Process ", caption.GetCaptionFont()), 0, 300, client.bottom}},
        {[&] { caption.SetCaptionText(L"Pressure"); },
         RECT{GetTextWidth(caption.m_hWnd, L"Pressure ", caption.GetCaptionFont()), 0, 300, client.bottom}},
        {[&] { caption.SetCaptionText(L"A much longer heading than the column of its view holds"); },
         RECT{longWidth, 0, longWidth, client.bottom}},
        {[&] { caption.SetPosition(20, 60); }, RECT{longWidth, 0, longWidth, client.bottom}},
        {[&] { caption.SetCaptionText(L""); }, RECT{0, 0, 300, client.bottom}},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(caption.GetSeparatorWindow(), line);
        EXPECT_EQ(children(), 1);
        const RECT placed = PlacedIn(caption.m_hWnd, caption.GetSeparatorWindow());
        EXPECT_TRUE(EqualRect(&placed, &step.placed))
            << placed.left << "," << placed.right << " against " << step.placed.left << "," << step.placed.right;
    }
}

TEST_F(DisplayControlsTest, ACaptionWidensToItsColumnAndDrawsItsLine)
{
    CFdtCaptionControl caption(2, view.get(), &controller);
    caption.Create();
    caption.SetCaptionText(L"Process");
    EXPECT_EQ(caption.GetSize().cx, 200);
    caption.SetLabelWidth(300);
    EXPECT_EQ(caption.GetSize().cx, 300);
    caption.SetLabelWidth(250);
    EXPECT_EQ(caption.GetSize().cx, 300) << "a narrower grant changes nothing";
    const RECT line = PlacedIn(caption.m_hWnd, caption.GetSeparatorWindow());
    EXPECT_EQ(line.right, 300);
    LOGFONTW font{};
    GetObjectW(caption.GetCaptionFont(), sizeof font, &font);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    EXPECT_EQ(line.left, GetTextWidth(caption.m_hWnd, L"Process ", caption.GetCaptionFont()));
    EXPECT_EQ(caption.GetControlKind(), FdtControlKind::Caption);
    caption.SetCaptionText(L"");
    EXPECT_EQ(PlacedIn(caption.m_hWnd, caption.GetSeparatorWindow()).left, 0) << "no text: the line starts at 0";

    caption.SetPosition(10, 40);
    caption.SetCaptionText(L"Process");
    const RECT placed = PlacedIn(window.m_hWnd, caption.GetSeparatorWindow());
    const platform::RenderedImage picture = platform::RenderWindow(window.m_hWnd);
    const int h = placed.bottom - placed.top;
    // The line is two rows thick: the shadow colour in the middle row and the highlight below it.
    // A window 20 high has its dark row at (20 - 1) / 2 = 9.
    const int y = placed.top + (h - 1) / 2;
    const int x = placed.left + 20;
    EXPECT_EQ(picture.Pixel(x, y), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(picture.Pixel(x, y + 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(picture.Pixel(x, y - 1), GetSysColor(COLOR_BTNFACE));
    // A GDI line leaves out its end point, so one drawn to right - 2 has its last dark pixel at
    // right - 3.
    EXPECT_EQ(picture.Pixel(placed.right - 2, y), GetSysColor(COLOR_BTNFACE)) << "the end point is left out";
    EXPECT_EQ(picture.Pixel(placed.right - 3, y), GetSysColor(COLOR_BTNSHADOW));
}

TEST_F(DisplayControlsTest, TheCaptionIsBold)
{
    // The dark pixels of a text in a window of the page: a bold text has more of them.
    auto ink = [&](HWND text) {
        const platform::RenderedImage picture = platform::RenderWindow(window.m_hWnd);
        const RECT r = PlacedIn(window.m_hWnd, text);
        int count = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.left + 60; ++x)
                count += picture.Pixel(x, y) == RGB(0, 0, 0) ? 1 : 0;
        return count;
    };
    int bold = 0;
    {
        // The caption lives in a block of its own, so that its window is gone before the plain
        // text is created and pictured in the same test window.
        CFdtCaptionControl caption(2, view.get(), &controller);
        caption.Create();
        caption.SetCaptionText(L"Process");
        bold = ink(caption.m_hWnd);
    }
    LOGFONTW regular{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof regular, &regular);
    HFONT font = CreateFontIndirectW(&regular);
    HWND plain = CreateWindowExW(0, L"Static", L"Process", WS_CHILD | WS_VISIBLE | SS_ENDELLIPSIS | SS_NOPREFIX, 0, 0,
                                 200, 20, window.m_hWnd, nullptr, nullptr, nullptr);
    // WM_SETFONT does not give the font to the control, so the window is destroyed first and the
    // font deleted after it.
    SendMessageW(plain, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    const int normal = ink(plain);
    DestroyWindow(plain);
    DeleteObject(font);
    // Guards the comparison: with no dark pixel in the plain text, a single one in the caption
    // would pass. The bold text needs over a quarter more, so 100 regular pixels ask for at least
    // 126.
    EXPECT_GT(normal, 0);
    EXPECT_GT(bold, normal + normal / 4) << "bold " << bold << ", regular " << normal;
}

TEST_F(DisplayControlsTest, AButtonAnswers32HighAndTakesItsColumnsWidth)
{
    for (bool resizing : {true, false}) {
        CFdtButtonControl button(3, view.get(), &controller);
        button.Create();
        button.SetResizingAllowed(resizing);
        EXPECT_EQ(button.GetSize().cx, 120);
        EXPECT_EQ(button.GetSize().cy, 32) << "24 high, answered 32";
        button.SetLabelWidth(180);
        button.SetPosition(10, 40);
        EXPECT_EQ(button.GetPosition().x, 10);
        EXPECT_EQ(button.GetSize().cx, resizing ? 180 : 120);
    }
    CFdtButtonControl button(3, view.get(), &controller);
    button.Create();
    // 'Go' fits into 120, so the size stays and Update answers false. The long label needs more
    // width, and the answer is true.
    EXPECT_FALSE(button.Update(Parse(L"<ControlData label='Go'/>").node));
    EXPECT_TRUE(button.Update(Parse(L"<ControlData label='Start the loop test of the transmitter now'/>").node));
    EXPECT_GT(button.GetSize().cx, 120);
}

TEST_F(DisplayControlsTest, AClickOrAReturnFiresOneActionWithIdAndTag)
{
    RecordActions();
    CFdtButtonControl button(3, view.get(), &controller);
    button.Create();
    // A button fires with the id -1 too, unlike an image, where -1 stands for no action.
    button.SetActionId(-1);
    button.SetTag(L"loop_test");
    button.SetLabel(L"Loop test");
    ui::Click(button.m_hWnd, POINT{10, 10});
    Pump();
    EXPECT_EQ(actions, (std::vector<std::string>{"-1 'loop_test'"}));
    button.SetActionId(77);
    SetFocus(button.m_hWnd);
    EXPECT_TRUE(GetWindowLongPtrW(button.m_hWnd, GWL_STYLE) & BS_DEFPUSHBUTTON) << "the default frame with focus";
    ui::Key(VK_RETURN, 0, button.m_hWnd);
    Pump();
    EXPECT_EQ(actions, (std::vector<std::string>{"-1 'loop_test'", "77 'loop_test'"}));

    // A Return pressed in a dialog that closes on its key-down: its key-up lands on the button.
    HWND dialog = CreateWindowExW(0, L"ControlsTest.View", L"dialog", WS_POPUP | WS_VISIBLE, 50, 50, 100, 60,
                                  window.m_hWnd, nullptr, nullptr, nullptr);
    // The key-down goes to the dialog and the key-up to the button. A button that acted on any
    // key-up of Return would start its method again, so a key-up without its own key-down must
    // fire nothing and the count stays at 2.
    SetFocus(dialog);
    ui::KeyDown(VK_RETURN, dialog);
    Pump();
    DestroyWindow(dialog);
    SetFocus(button.m_hWnd);
    ui::KeyUp(VK_RETURN, button.m_hWnd);
    Pump();
    EXPECT_EQ(actions.size(), 2u) << "no second start of the method";
    const platform::RenderedImage picture = platform::RenderWindow(window.m_hWnd);
    const RECT r = PlacedIn(window.m_hWnd, button.m_hWnd);
    EXPECT_EQ(picture.Pixel(r.left, r.top + 10), RGB(0, 0, 0)) << "the focused default button's black frame";
}

TEST_F(DisplayControlsTest, AButtonsEnabledFlagTakesEffectAtTheNextEnableUpdate)
{
    CFdtButtonControl button(3, view.get(), &controller);
    button.Create();
    // The lookup starts from IFdtControl, the type a view holds, so the cast has to cross over to
    // the button's interface.
    IFdtControl& control = button;
    auto* role = dynamic_cast<IFdtButtonControl*>(&control);
    ASSERT_NE(role, nullptr) << "a view finds the button's role from its control";
    role->SetEnabled(false);
    EXPECT_TRUE(IsWindowEnabled(button.m_hWnd)) << "not before the update";
    button.UpdateEnableState();
    EXPECT_FALSE(IsWindowEnabled(button.m_hWnd));
    role->SetEnabled(true);
    button.UpdateEnableState();
    EXPECT_TRUE(IsWindowEnabled(button.m_hWnd));
}

TEST_F(DisplayControlsTest, AnImageBlendsItsBackgroundAndCentresInItsColumn)
{
    CFdtImageControl image(4, view.get(), &controller);
    image.SetImagePath(L"logo.bmp");
    image.SetSize(0, 0);
    image.Create();
    ASSERT_TRUE(image.HasBitmap());
    EXPECT_EQ(image.GetSize().cx, 100);
    EXPECT_EQ(image.GetSize().cy, 40);
    EXPECT_EQ(image.GetKeyColor(), RGB(0xFF, 0, 0xFF));
    // Centred in the column: (200 - 100) / 2 = 50 is added to the x of 10 and gives 60.
    image.SetLabelWidth(200);
    image.SetPosition(10, 40);
    EXPECT_EQ(image.GetPosition().x, 60);
    EXPECT_EQ(image.GetPosition().y, 40);
    const platform::RenderedImage picture = platform::RenderWindow(window.m_hWnd);
    // The point (62, 42) is pixel (2, 2) of the bitmap, in the magenta background; (110, 60) is
    // pixel (50, 20), inside the black square.
    EXPECT_EQ(picture.Pixel(62, 42), GetSysColor(COLOR_BTNFACE)) << "magenta keyed to the face colour";
    EXPECT_EQ(picture.Pixel(110, 60), RGB(0, 0, 0)) << "other pixels kept";
    // The same path again loads nothing.
    const int loads = image.GetLoadCount();
    image.Update(Parse(L"<ControlData imagePath='logo.bmp'/>").node);
    EXPECT_EQ(image.GetLoadCount(), loads);
}

TEST_F(DisplayControlsTest, ImagePathsResolveInsideTheLibraryFolderOrStandAsTheyAre)
{
    const std::string absolute = (folder / "logo.bmp").string();
    struct Case {
        std::wstring path;
        bool loads;
    };
    // A plain name is looked up in the library folder, and an absolute path is used as it stands.
    // The paths that climb with '..' load nothing, with either kind of slash, and neither does a
    // missing file; in these cases Create leaves a control without a bitmap.
    const Case cases[] = {
        {L"logo.bmp", true},
        {_bstr_t(absolute.c_str()).wstr(), true},
        {L"..\\zelk-control-images\\logo.bmp", false},
        {L"../outside.bmp", false},
        {L"missing.bmp", false},
    };
    for (const Case& c : cases) {
        CFdtImageControl image(4, view.get(), &controller);
        image.SetImagePath(_bstr_t(c.path));
        image.Create();
        EXPECT_EQ(image.HasBitmap(), c.loads) << _bstr_t(c.path).utf8();
    }
}

TEST_F(DisplayControlsTest, AnImageClickFiresOnlyWithAnActionId)
{
    RecordActions();
    // The click on the image with -1 fires nothing, so two clicks give one entry. Its text is
    // empty because the image was given no tag.
    for (long id : {-1L, 12L}) {
        CFdtImageControl image(4, view.get(), &controller);
        image.SetImagePath(L"logo.bmp");
        image.SetActionId(id);
        image.Create();
        ui::Click(image.m_hWnd, POINT{5, 5});
        Pump();
    }
    EXPECT_EQ(actions, (std::vector<std::string>{"12 ''"}));
}

TEST_F(DisplayControlsTest, KeyColourReplacementComparesRedGreenBlueOnly)
{
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = 2;
    // A negative height makes the bitmap top-down; with a single row of 32-bit pixels, bits is
    // simply an array of two.
    header.bmiHeader.biHeight = -1;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP source = CreateDIBSection(nullptr, &header, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(source && bits);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    pixels[0] = 0x00FF00FF; // magenta, top byte 0
    pixels[1] = 0x7FFF00FF; // magenta with another top byte
    EXPECT_EQ(GetBitmapKeyColor(source), RGB(0xFF, 0, 0xFF));
    // RGB puts red in the lowest byte, whereas a 32-bit pixel has blue there. RGB(0x11, 0x22,
    // 0x33) therefore has to appear as 0x112233 in the pixels; magenta looks the same both ways
    // and could not show a mix-up.
    HBITMAP replaced = ReplaceBitmapColor(source, RGB(0xFF, 0, 0xFF), RGB(0x11, 0x22, 0x33));
    ASSERT_TRUE(replaced);
    DIBSECTION info{};
    // bmBits is filled in for a DIB section, so the replacement has to be one for its pixels to be
    // read here.
    ASSERT_NE(GetObjectW(replaced, sizeof info, &info), 0);
    const auto* out = static_cast<const std::uint32_t*>(info.dsBm.bmBits);
    ASSERT_TRUE(out);
    EXPECT_EQ(out[0] & 0xFFFFFFu, 0x112233u);
    EXPECT_EQ(out[1] & 0xFFFFFFu, 0x112233u) << "the top byte does not count";
    EXPECT_EQ(pixels[0], 0x00FF00FFu) << "the source stays";
    // The replacement is a bitmap of its own, which the caller deletes along with the source.
    DeleteObject(replaced);
    DeleteObject(source);
    EXPECT_EQ(ReplaceBitmapColor(nullptr, 0, 0), nullptr);
}

} // namespace
