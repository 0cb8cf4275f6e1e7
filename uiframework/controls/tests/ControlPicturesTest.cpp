// What the controls paint, by pixel probes: label text inside the label, the box's colours when
// editable and read-only, and the dropped list of a combo box.
#include "platform/ui/Input.h"
#include "platform/ui/Render.h"
#include "uiframework/controls/FdtComboBoxControl.h"
#include "uiframework/controls/FdtTextControl.h"
#include "uiframework/controls/tests/ControlTestSupport.h"

namespace {

using namespace controltest;
namespace ui = platform::ui;

// Renders live controls into a picture and looks for a colour at chosen places, with the places
// computed from window rectangles. The tests create a control in the fixture's window, feed it a
// ControlData snippet, render, and map rectangles with PlacedIn so that they index the picture's
// pixels. The combo box test renders the dropped list's own window instead. Holds does the area
// probes, and Keep stores the picture for viewing by eye.
class PicturesTest : public ControlFixture {
protected:
    // Whether any pixel of the rectangle has the colour.
    static bool Holds(const platform::RenderedImage& picture, const RECT& r, COLORREF colour)
    {
        // Right and bottom are exclusive, and the part outside the picture is skipped. A rectangle
        // without area, such as left 120 and right 100, gives false.
        for (int y = std::max<LONG>(r.top, 0); y < r.bottom && y < picture.Height(); ++y)
            for (int x = std::max<LONG>(r.left, 0); x < r.right && x < picture.Width(); ++x)
                if (picture.Pixel(x, y) == colour)
                    return true;
        return false;
    }
    static void Keep(const platform::RenderedImage& picture, const std::string& name)
    {
        // With the variable unset no file is written, and the probes run all the same.
        if (const char* folder = std::getenv("ZELK_PICTURE_DIR"))
            picture.WritePng(std::string(folder) + "/" + name + ".png");
    }
};

TEST_F(PicturesTest, TheLabelTextStaysInsideTheLabel)
{
    CFdtTextControl text(1, view.get(), &controller, false, false);
    text.Create();
    text.SetLabel(L"Upper range value of the primary variable");
    text.Update(Parse(L"<ControlData value='100.0' unit='mbar'/>").node);
    text.SetPosition(10, 10);
    const platform::RenderedImage picture = platform::RenderWindow(window.m_hWnd);
    Keep(picture, "controls-text");
    const RECT label = PlacedIn(window.m_hWnd, text.GetLabelWindow());
    EXPECT_TRUE(Holds(picture, label, RGB(0, 0, 0))) << "the label shows its text";
    // Nothing of the label's text between the label and the box (the icon column aside).
    const RECT box = PlacedIn(window.m_hWnd, text.GetBoxWindow());
    EXPECT_FALSE(Holds(picture, RECT{label.right + 16, label.top, box.left, label.bottom}, RGB(0, 0, 0)));
    // The 20 rows under the label would turn black in places if the text wrapped past the label's
    // bottom edge.
    EXPECT_FALSE(Holds(picture, RECT{label.left, label.bottom, label.right, label.bottom + 20}, RGB(0, 0, 0)));
}

TEST_F(PicturesTest, TheBoxIsWindowColouredWhenEditableAndFaceColouredWhenReadOnly)
{
    for (bool readOnly : {false, true}) {
        CFdtTextControl text(1, view.get(), &controller, false, false);
        text.Create();
        text.Update(
            Parse(std::wstring(L"<ControlData value='42.5' enabled='") + (readOnly ? L"0" : L"1") + L"'/>").node);
        const platform::RenderedImage picture = platform::RenderWindow(window.m_hWnd);
        Keep(picture, readOnly ? "controls-text-readonly" : "controls-text-editable");
        const RECT box = PlacedIn(window.m_hWnd, text.GetBoxWindow());
        const COLORREF background = GetSysColor(readOnly ? COLOR_BTNFACE : COLOR_WINDOW);
        // This pixel lies near the right edge, away from the left 40 columns where the digits are
        // looked for, so it shows the background.
        EXPECT_EQ(picture.Pixel(box.right - 6, box.top + 12), background) << (readOnly ? "read-only" : "editable");
        // The inset of 2 keeps a dark border from counting as text.
        EXPECT_TRUE(Holds(picture, RECT{box.left + 2, box.top + 2, box.left + 40, box.bottom - 2}, RGB(0, 0, 0)))
            << "black text";
    }
}

TEST_F(PicturesTest, TheDroppedListShowsBelowTheCombo)
{
    CFdtComboBoxControl combo(2, view.get(), &controller, false, false);
    combo.Create();
    combo.SetPosition(10, 10);
    combo.Update(Parse(L"<ControlData value='b'><ChoiceCollection><Choice caption='mbar' tag='a'/>"
                       L"<Choice caption='psi' tag='b'/><Choice caption='kPa' tag='c'/></ChoiceCollection>"
                       L"</ControlData>")
                     .node);
    ui::Click(combo.m_hWnd, POINT{20, 8});
    // Messages that the click queued must be dispatched before the drop state is asked for.
    Pump();
    ASSERT_TRUE(SendMessageW(combo.m_hWnd, CB_GETDROPPEDSTATE, 0, 0));
    RECT dropped{};
    SendMessageW(combo.m_hWnd, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    RECT field{};
    GetWindowRect(combo.m_hWnd, &field);
    // Both rectangles are in screen coordinates. The hit test 5 pixels under the field finds the
    // list, and the class name check below rules out the view's window behind it.
    HWND list = WindowFromPoint(POINT{dropped.left + 10, field.bottom + 5});
    ASSERT_TRUE(list);
    wchar_t name[32] = {};
    GetClassNameW(list, name, 32);
    ASSERT_EQ(std::wstring(name), L"ComboLBox");
    const platform::RenderedImage picture = platform::RenderWindow(list);
    Keep(picture, "controls-combo-dropped");
    ASSERT_GT(picture.Height(), 0);
    EXPECT_TRUE(Holds(picture, RECT{0, 0, picture.Width(), picture.Height()}, RGB(0, 0, 0))) << "the captions";
    // Value 'b' selects psi, so one line carries the highlight colour.
    EXPECT_TRUE(Holds(picture, RECT{0, 0, picture.Width(), picture.Height()}, GetSysColor(COLOR_HIGHLIGHT)))
        << "the selected line";
    // Closes the list while the combo box still exists.
    SendMessageW(combo.m_hWnd, CB_SHOWDROPDOWN, FALSE, 0);
}

} // namespace
