// The "BUTTON" class through messages, the input path and its rendered pictures.
#include "platform/controls/ButtonControl.h"
#include "platform/controls/tests/ControlTestSupport.h"
#include "platform/controls/tests/Golden.h"
#include "platform/controls/tests/Pictures.h"

#include "platform/ui/Input.h"

#include <gtest/gtest.h>

namespace {

using controltest::CountColor;
using controltest::CountDark;
using controltest::Parent;
using controltest::Pump;
using controltest::ScreenPoint;

// The tests create buttons in a recording parent window, drive them by messages or by simulated
// mouse and keyboard input, and then read the button's state, the codes the parent noted, or
// pixels of a rendered picture. Simulated input takes effect through the message loop, so Pump
// comes before the results are checked, while SendMessageW has done its work when it returns. The
// fixture is built anew for each test, so the notes hold only what that test's windows sent.
class ButtonTest : public ::testing::Test {
protected:
    // Adds a visible tab stop to the given style and sets the GUI font, on which the caption
    // pixels counted below depend. The id is what parent.Codes later selects by.
    HWND Button(LPCWSTR text, DWORD style, int x, int y, int width, int height, int id)
    {
        HWND button = parent.Create(WC_BUTTON, text, WS_VISIBLE | WS_TABSTOP | style, x, y, width, height, id);
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
        return button;
    }
    Parent parent;
};

TEST_F(ButtonTest, AClickTakesTheFocusAndSendsBnClickedOnRelease)
{
    HWND button = Button(L"Restart", BS_PUSHBUTTON, 10, 10, 100, 24, 606);
    platform::ui::Click(button, POINT{50, 12});
    Pump();
    EXPECT_EQ(GetFocus(), button);
    EXPECT_EQ(parent.Codes(606), std::vector<WORD>{BN_CLICKED});
    // Codes picks by id alone; this checks that the last message also named the button's own
    // window.
    EXPECT_EQ(parent.notes.back().from, button);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ButtonTest, ReleasingOutsideTheButtonDoesNotClickIt)
{
    HWND button = Button(L"Restart", BS_PUSHBUTTON, 10, 10, 100, 24, 606);
    // PressButton takes screen coordinates, unlike Click, which takes a point within the window.
    // The press and the release are sent apart so that the state between them can be read.
    platform::ui::PressButton(platform::ui::Button::Left, true, ScreenPoint(button, 50, 12), 1000);
    Pump();
    // The mask is needed because BM_GETSTATE also reports other bits, such as the focus that the
    // press has just given.
    EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    EXPECT_EQ(GetCapture(), button);
    // The point (200, 100) lies outside the 100 by 24 button. The move still reaches the button
    // because it holds the capture, and it must then show itself as released.
    platform::ui::MoveMouse(ScreenPoint(button, 200, 100));
    Pump();
    EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
    platform::ui::PressButton(platform::ui::Button::Left, false, ScreenPoint(button, 200, 100), 1010);
    Pump();
    EXPECT_TRUE(parent.Codes(606).empty());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ButtonTest, SpaceOnTheFocusedButtonClicksIt)
{
    HWND button = Button(L"START", BS_PUSHBUTTON, 10, 10, 100, 24, 251);
    // Keys go to the window with the focus, so without this the space bar would not reach the
    // button.
    SetFocus(button);
    platform::ui::KeyDown(VK_SPACE);
    Pump();
    // Compared without a mask: pushed and focused must be the only bits set.
    EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0), BST_PUSHED | BST_FOCUS);
    EXPECT_TRUE(parent.Codes(251).empty()) << "the click comes with the release";
    platform::ui::KeyUp(VK_SPACE);
    Pump();
    EXPECT_EQ(parent.Codes(251), std::vector<WORD>{BN_CLICKED});
}

TEST_F(ButtonTest, AnAutomaticCheckBoxHasToggledWhenItsParentHearsOfTheClick)
{
    HWND box = Button(L"Use System Time", BS_AUTOCHECKBOX, 10, 10, 140, 20, 803);
    // The check state is read while the parent is handling WM_COMMAND. A reading after Pump could
    // not tell whether the toggle came before or after the notification.
    std::vector<LRESULT> seen;
    parent.handler = [&](UINT message, WPARAM wParam, LPARAM lParam, LRESULT&) {
        if (message == WM_COMMAND && HIWORD(static_cast<DWORD>(wParam)) == BN_CLICKED)
            seen.push_back(SendMessageW(reinterpret_cast<HWND>(lParam), BM_GETCHECK, 0, 0));
        return false;
    };
    // One click falls on the box (x 5) and the next on its text (x 60). Both must toggle, so the
    // parent sees checked, then unchecked.
    platform::ui::Click(box, POINT{5, 10});
    Pump();
    platform::ui::Click(box, POINT{60, 10});
    Pump();
    EXPECT_EQ(seen, (std::vector<LRESULT>{BST_CHECKED, BST_UNCHECKED}));
    SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(parent.Codes(803).size(), 2u) << "BM_SETCHECK sends no notification";
}

TEST_F(ButtonTest, AnAutomaticRadioButtonUnchecksTheOthersOfItsGroupOnly)
{
    // WS_GROUP starts a group, so One, Two and Three belong together and "Other group" begins the
    // next. The check box stands among them to show that the search for the others passes over it
    // and goes on to Three.
    HWND a = Button(L"One", BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 100, 16, 1);
    HWND b = Button(L"Two", BS_AUTORADIOBUTTON, 10, 30, 100, 16, 2);
    HWND label = parent.Create(WC_BUTTON, L"between", WS_VISIBLE | BS_AUTOCHECKBOX, 10, 50, 100, 16, 9);
    HWND c = Button(L"Three", BS_AUTORADIOBUTTON, 10, 70, 100, 16, 3);
    HWND other = Button(L"Other group", BS_AUTORADIOBUTTON | WS_GROUP, 10, 90, 100, 16, 4);
    // Two is left out. Its click then has a checked button of its group on either side, and two
    // checked ones that it must leave alone.
    for (HWND w : {a, label, c, other})
        SendMessageW(w, BM_SETCHECK, BST_CHECKED, 0);
    platform::ui::Click(b, POINT{5, 8});
    Pump();
    EXPECT_EQ(SendMessageW(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(label, BM_GETCHECK, 0, 0), BST_CHECKED) << "a check box is no radio button";
    EXPECT_EQ(SendMessageW(c, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(other, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(parent.Codes(2), std::vector<WORD>{BN_CLICKED});
    // A click on the checked one keeps it checked and still notifies.
    platform::ui::Click(b, POINT{5, 8});
    Pump();
    EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(parent.Codes(2).size(), 2u);
}

TEST_F(ButtonTest, TheDialogCodeTellsTheKindOfButton)
{
    // Expected WM_GETDLGCODE answers, compared whole. Dialogs use them to move the default frame
    // between push buttons and to treat radio buttons as a group.
    const struct {
        DWORD style;
        LRESULT code;
    } cases[] = {
        {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {BS_AUTOCHECKBOX, DLGC_BUTTON},
        {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {BS_GROUPBOX, DLGC_STATIC},
    };
    // Each button is destroyed before the next is made, as they share the id and the place. The
    // style is printed to tell which case failed.
    for (const auto& c : cases) {
        HWND button = Button(L"x", c.style, 0, 0, 50, 20, 7);
        EXPECT_EQ(SendMessageW(button, WM_GETDLGCODE, 0, 0), c.code) << c.style;
        DestroyWindow(button);
    }
}

TEST_F(ButtonTest, BmSetStyleMakesTheDefaultButtonWithItsBlackFrame)
{
    HWND button = Button(L"OK", BS_PUSHBUTTON, 10, 10, 80, 24, 1);
    platform::RenderedImage plain = platform::RenderWindow(button);
    // The raised edge has two layers. In an 80 by 24 button the last pixel is (79, 23), with the
    // dark shadow, and the lighter shadow lies one pixel further in at (78, 22).
    EXPECT_EQ(plain.Pixel(0, 0), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(plain.Pixel(79, 23), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(plain.Pixel(78, 22), GetSysColor(COLOR_BTNSHADOW));
    // The whole window style is passed with the new type added. Adding is enough because
    // BS_PUSHBUTTON is 0; another type would first have to be cleared with BS_TYPEMASK.
    SendMessageW(button, BM_SETSTYLE, static_cast<WPARAM>(GetWindowLongW(button, GWL_STYLE) | BS_DEFPUSHBUTTON), TRUE);
    EXPECT_EQ(GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_DEFPUSHBUTTON));
    EXPECT_NE(GetWindowLongW(button, GWL_STYLE) & WS_VISIBLE, 0) << "the window styles stay";
    const platform::RenderedImage framed = platform::RenderWindow(button);
    // The black frame takes the outermost pixels and pushes the raised edge inwards, so the
    // highlight found at (0, 0) before is now at (1, 1).
    EXPECT_EQ(framed.Pixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(framed.Pixel(40, 23), RGB(0, 0, 0));
    EXPECT_EQ(framed.Pixel(1, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_GT(CountDark(framed, RECT{20, 5, 60, 19}), 10) << "the caption";
}

TEST_F(ButtonTest, TheFocusedButtonShowsTheDottedFocusRectangle)
{
    HWND button = Button(L"OK", BS_PUSHBUTTON, 10, 10, 80, 24, 1);
    // The rectangle is a single row of 74 pixels, three in from the button's edges, which is empty
    // without the focus.
    EXPECT_EQ(CountDark(platform::RenderWindow(button), RECT{3, 3, 77, 4}), 0);
    SetFocus(button);
    // A dotted line darkens about every second pixel, some 37 of the 74, so more than 30 proves
    // the line without fixing where its dots begin.
    EXPECT_GT(CountDark(platform::RenderWindow(button), RECT{3, 3, 77, 4}), 30);
}

TEST_F(ButtonTest, ADisabledButtonDrawsItsCaptionGrayedAndTakesNoClicks)
{
    HWND button = Button(L"STOP", BS_PUSHBUTTON, 10, 10, 80, 24, 252);
    EnableWindow(button, FALSE);
    const platform::RenderedImage image = platform::RenderWindow(button);
    // The area leaves out three pixels of edge on each side, so that only the caption is counted:
    // nothing dark, but enough pixels in the shadow colour.
    EXPECT_EQ(CountDark(image, RECT{3, 3, 77, 21}), 0);
    EXPECT_GT(CountColor(image, RECT{3, 3, 77, 21}, GetSysColor(COLOR_BTNSHADOW)), 10);
    platform::ui::Click(button, POINT{40, 12});
    Pump();
    EXPECT_TRUE(parent.Codes(252).empty());
}

TEST_F(ButtonTest, CheckBoxesAndRadioButtonsShowTheirMarks)
{
    HWND box = Button(L"Check", BS_AUTOCHECKBOX, 10, 10, 100, 16, 1);
    HWND radio = Button(L"Radio", BS_AUTORADIOBUTTON, 10, 30, 100, 16, 2);
    // Right and bottom are exclusive, so this covers the 7 by 7 pixels from (3, 4) to (9, 10),
    // where the check mark is drawn.
    const RECT boxInside{3, 4, 10, 11};
    const RECT radioInside{4, 6, 8, 10}; // the circle is centred: 2 pixels down
    EXPECT_EQ(CountDark(platform::RenderWindow(box), boxInside), 0);
    EXPECT_EQ(CountDark(platform::RenderWindow(radio), radioInside), 0);
    // Forgets what the first renderings sent, so that the front note below belongs to the checked
    // state.
    parent.Clear();
    SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(radio, BM_SETCHECK, BST_CHECKED, 0);
    const platform::RenderedImage checked = platform::RenderWindow(box);
    EXPECT_GT(CountDark(checked, boxInside), 12);
    // Column 2 lies just left of the counted area, so the mark does not cover it.
    EXPECT_EQ(checked.Pixel(2, 8), GetSysColor(COLOR_WINDOW)) << "the white inside of the box";
    EXPECT_EQ(checked.Pixel(0, 1), GetSysColor(COLOR_BTNSHADOW)) << "its sunken edge";
    EXPECT_GT(CountDark(checked, RECT{16, 0, 100, 16}), 10) << "the text beside the box";
    EXPECT_GT(CountDark(platform::RenderWindow(radio), radioInside), 8);
    // An assertion that ends the test, because front() on an empty vector is undefined.
    ASSERT_FALSE(parent.notes.empty());
    // Check boxes and radio buttons ask for their colours as static text does, not with
    // WM_CTLCOLORBTN.
    EXPECT_EQ(parent.notes.front().message, WM_CTLCOLORSTATIC);
}

TEST_F(ButtonTest, AGroupBoxIsAnEtchedFrameWithItsCaptionAndLetsClicksThrough)
{
    HWND group = Button(L"Device interaction", BS_GROUPBOX, 10, 10, 200, 80, 215);
    const platform::RenderedImage image = platform::RenderWindow(group);
    // The etched line is a shadow row with a highlight row below it. On the right the shadow is at
    // x 198, which leaves the last column, 199, for the highlight.
    EXPECT_EQ(image.Pixel(150, 6), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(image.Pixel(150, 7), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(image.Pixel(0, 40), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(image.Pixel(198, 40), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_NE(image.Pixel(20, 6), GetSysColor(COLOR_BTNSHADOW)) << "the caption interrupts the line";
    EXPECT_GT(CountDark(image, RECT{8, 0, 100, 13}), 10);
    // Counts presses that arrive at the parent itself. The click at (100, 40) is inside the frame,
    // so one press must pass through and the group box must notify nothing.
    int parentClicks = 0;
    parent.handler = [&](UINT message, WPARAM, LPARAM, LRESULT&) {
        parentClicks += message == WM_LBUTTONDOWN ? 1 : 0;
        return false;
    };
    platform::ui::Click(group, POINT{100, 40});
    Pump();
    EXPECT_EQ(parentClicks, 1);
    EXPECT_TRUE(parent.Codes(215).empty());
}

TEST_F(ButtonTest, ImageButtonsShowTheirImageCentredInsteadOfTheText)
{
    HBITMAP bitmap = picturetest::SolidBitmap(16, 16, RGB(0, 160, 0));
    HICON icon = picturetest::SquareIcon(32, RGB(200, 0, 0));
    HWND bitmapButton = Button(L"hidden", BS_PUSHBUTTON | BS_BITMAP, 10, 10, 60, 30, 1);
    HWND iconButton = Button(L"Button1", BS_PUSHBUTTON | BS_ICON | BS_MULTILINE | BS_CENTER, 10, 50, 60, 60, 702);
    // BM_SETIMAGE answers the image held before, which is none for a new button.
    EXPECT_EQ(SendMessageW(bitmapButton, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)), 0);
    EXPECT_EQ(SendMessageW(iconButton, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)), 0);
    EXPECT_EQ(SendMessageW(bitmapButton, BM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bitmap));
    const platform::RenderedImage b = platform::RenderWindow(bitmapButton);
    EXPECT_EQ(b.Pixel(30, 15), RGB(0, 160, 0));
    // Centring puts the 16 pixel bitmap at (60 - 16) / 2 = 22, so column 21 still shows the button
    // face.
    EXPECT_EQ(b.Pixel(21, 15), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(CountDark(b, RECT{3, 3, 57, 27}), 0) << "no caption";
    const platform::RenderedImage i = platform::RenderWindow(iconButton);
    EXPECT_EQ(i.Pixel(30, 30), RGB(200, 0, 0));
    // The 32 pixel icon starts at (60 - 32) / 2 = 14, so column 13 is face and column 14 is red.
    EXPECT_EQ(i.Pixel(13, 30), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(i.Pixel(14, 30), RGB(200, 0, 0));
    // The style without BS_BITMAP shows the text again.
    SendMessageW(bitmapButton, BM_SETSTYLE, static_cast<WPARAM>(GetWindowLongW(bitmapButton, GWL_STYLE) & ~0xF0L),
                 TRUE);
    EXPECT_GT(CountDark(platform::RenderWindow(bitmapButton), RECT{3, 3, 57, 27}), 10);
    // Changing the style has not dropped the bitmap: taking it away with a null image still
    // answers its handle.
    EXPECT_EQ(SendMessageW(bitmapButton, BM_SETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bitmap));
    // The test made the images and deletes them itself, after the windows, since the icon button
    // still holds its icon.
    DestroyWindow(bitmapButton);
    DestroyWindow(iconButton);
    DeleteObject(bitmap);
    DestroyIcon(icon);
}

TEST_F(ButtonTest, BmClickClicksLikeTheMouse)
{
    HWND box = Button(L"Check", BS_AUTOCHECKBOX, 10, 10, 100, 16, 5);
    // No Pump is needed: the toggle and the notification are done when SendMessageW returns.
    SendMessageW(box, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(parent.Codes(5), std::vector<WORD>{BN_CLICKED});
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ButtonTest, TheKindsOfButtonLookAsTheirGoldenPicture)
{
    // A frame of its own with a fixed size, since the picture covers the whole window. The
    // controls reach to x 252 and y 96.
    Parent frame(100, 100, 260, 120);
    auto make = [&](LPCWSTR text, DWORD style, int x, int y, int width, int height) {
        HWND w = frame.Create(WC_BUTTON, text, WS_VISIBLE | WS_TABSTOP | style, x, y, width, height, 0);
        SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
        return w;
    };
    make(L"Restart", BS_PUSHBUTTON, 4, 4, 80, 24);
    HWND start = make(L"START", BS_DEFPUSHBUTTON, 4, 32, 80, 24);
    HWND stop = make(L"STOP", BS_PUSHBUTTON, 4, 60, 80, 24);
    make(L"Update Rate", BS_GROUPBOX, 92, 4, 160, 50);
    HWND one = make(L"1 s", BS_AUTORADIOBUTTON | WS_GROUP, 100, 24, 60, 16);
    make(L"5 s", BS_AUTORADIOBUTTON, 170, 24, 60, 16);
    HWND use = make(L"Use System Time", BS_AUTOCHECKBOX, 92, 60, 150, 16);
    HWND locked = make(L"Factory access", BS_AUTOCHECKBOX, 92, 80, 150, 16);
    SendMessageW(one, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(use, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(locked, BM_SETCHECK, BST_CHECKED, 0);
    EnableWindow(stop, FALSE);
    // Disabled after being checked, so the picture also shows a grayed mark.
    EnableWindow(locked, FALSE);
    // Puts the focus rectangle on the default button, so the picture shows it together with the
    // black frame.
    SetFocus(start);
    goldentest::ExpectGolden(platform::RenderWindow(frame.Window()), "buttons");
}

} // namespace
