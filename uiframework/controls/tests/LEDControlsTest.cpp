// The status panel and the bit display: the LED column's geometry, the status colours and the lit
// rule on the round LED component, the LEDs kept or rebuilt by the set of values, the state icon.
#include "platform/ui/Render.h"
#include "uiframework/controls/FdtLEDControl.h"
#include "uiframework/controls/FdtLEDControl2.h"
#include "uiframework/controls/tests/ComponentRegistration.h"
#include "uiframework/controls/tests/ControlTestSupport.h"
#include "uiframework/shell/DefaultLabelWidth.h"

#include <stdexcept>

namespace {

using namespace controltest;

// Tests here read real child windows of the fixture's parent window: positions through PlacedIn,
// colours through a rendered picture. The pixel numbers in them follow from the label width set in
// SetUp, so a change there shifts the panel's expected lefts and widths.
class LEDControlsTest : public ControlFixture {
protected:
    void SetUp() override
    {
        // A failed ASSERT ends SetUp, and GoogleTest then skips the test body, so a missing
        // component shows up here and not as a row of wrong pixels.
        ASSERT_TRUE(RegisterComponentLibraries());
        ControlFixture::SetUp();
        // With 120 the panel's state icon stands at x = 120 and its LEDs at 120 + 10 + 16 = 146.
        DefaultLabelWidth() = 120;
    }
    // As a member it is built before SetUp changes the width and destroyed only after TearDown, so
    // its lifetime encloses the change.
    CDefaultLabelWidthScope labelWidth;

    // The colour in the middle of the LED, as the view shows it.
    COLORREF Centre(HWND host)
    {
        // The LED's host is 20 x 20, so 10 pixels in from its corner is the middle. The rectangle
        // is relative to the parent window because the whole parent is what gets rendered. Each
        // call renders afresh and sees the LED's present state.
        const RECT r = PlacedIn(window.m_hWnd, host);
        return platform::RenderWindow(window.m_hWnd).Pixel(r.left + 10, r.top + 10);
    }
};

// Builds the XML text for one update. The attributes go in as given, without escaping, and may be
// empty. Each pair gives one element whose label repeats its value, so {4, ok} is labelled "Bit
// 4".
std::wstring Bits(const std::wstring& attributes, const std::vector<std::pair<int, std::wstring>>& bits)
{
    std::wstring xml = L"<ControlData " + attributes + L">";
    // Elements keep the order of the vector and duplicates stay in, which the tests on reordered
    // and repeated values rely on.
    for (const auto& [value, status] : bits)
        xml += L"<BitEnumerator value='" + std::to_wstring(value) + L"' label='Bit " + std::to_wstring(value) +
               L"' status='" + status + L"'/>";
    return xml + L"</ControlData>";
}

// Follows one panel from before its window exists, through three LEDs and a move, back to no LEDs,
// checking the size at each stage.
TEST_F(LEDControlsTest, APanelsLEDsStandBesideItsLabelColumn)
{
    CFdtLEDControl panel(1, view.get(), &controller, false, false);
    EXPECT_EQ(panel.GetSize().cx, 0) << "no window, no size";
    panel.Create();
    panel.SetLabel(L"Device status");
    EXPECT_EQ(panel.GetTypeName(), _bstr_t(L"FdtLEDControl"));
    EXPECT_EQ(PlacedIn(window.m_hWnd, panel.m_hWnd), (RECT{0, 0, 120, 32}));
    // The height formula 25 n - 5 would give -5 for n = 0, so the empty panel is a case of its
    // own.
    EXPECT_EQ(panel.GetSize().cy, 0) << "without LEDs the column is 0 high, not -5";
    EXPECT_FALSE(panel.Update(Parse(Bits(L"", {{1, L"ok"}, {2, L"ok"}, {4, L"ok"}})).node));
    ASSERT_EQ(panel.GetLeds().size(), 3u);
    int widest = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const CLEDItem& led = *panel.GetLeds()[i];
        // A row is 20 pixels of LED and 5 of gap: the third LED, i = 2, spans 50 to 70. The text
        // starts the same gap of 5 to the right of the LED, at 166 + 5 = 171.
        EXPECT_EQ(PlacedIn(window.m_hWnd, led.GetHostWindow()), (RECT{146, 25 * int(i), 166, 25 * int(i) + 20}));
        const RECT label = PlacedIn(window.m_hWnd, led.GetLabelWindow());
        EXPECT_EQ(label.left, 171);
        EXPECT_EQ(label.top, 25 * int(i));
        // The shift yields 1, 2 and 4, the values passed to Bits above, so this also checks that
        // the rows follow the order of the elements.
        EXPECT_EQ(led.GetItemWindowTextBstr(), _bstr_t(("Bit " + std::to_string(1 << i)).c_str()));
        widest = std::max(widest, led.GetWidth());
    }
    // No gap follows the last row: 3 * 25 - 5 = 70. The width is decided by the widest LED item,
    // whichever row it is in.
    EXPECT_EQ(panel.GetSize().cy, 70) << "25 n - 5";
    EXPECT_EQ(panel.GetSize().cx, 120 + 10 + widest + 16);

    panel.SetPosition(20, 100);
    // The label column moves along: 20 + 120 = 140 for the icon, 26 more for the LEDs, and the
    // third row lies at 100 + 2 * 25 = 150.
    EXPECT_EQ(PlacedIn(window.m_hWnd, panel.GetStateIconWindow()).left, 140);
    EXPECT_EQ(PlacedIn(window.m_hWnd, panel.GetLeds()[2]->GetHostWindow()), (RECT{166, 150, 186, 170}));

    // Data without any bit element takes the LEDs away; the old ones do not stay on show.
    EXPECT_FALSE(panel.Update(Parse(L"<ControlData/>").node));
    EXPECT_TRUE(panel.GetLeds().empty());
    EXPECT_EQ(panel.GetSize().cy, 0);
}

TEST_F(LEDControlsTest, EachStatusHasItsColourAndEveryPanelLEDIsLit)
{
    // The last three rows show the fallback: a status that is not recognised gives green.
    // "Warning" is among them because the comparison respects case, so it does not become yellow.
    const std::vector<std::pair<std::wstring, COLORREF>> cases = {
        {L"ok", RGB(0, 255, 0)},
        {L"warning", RGB(255, 255, 0)},
        {L"error", RGB(255, 0, 0)},
        {L"normal", RGB(0, 255, 0)},
        {L"maintenance_required", RGB(0, 0, 255)},
        {L"out_of_specification", RGB(255, 255, 0)},
        {L"no_effect", RGB(0, 255, 0)},
        {L"function_check", RGB(255, 128, 0)},
        {L"failure", RGB(255, 0, 0)},
        {L"Warning", RGB(0, 255, 0)},
        {L"unknown", RGB(0, 255, 0)},
        {L"", RGB(0, 255, 0)},
    };
    CFdtLEDControl panel(1, view.get(), &controller, false, false);
    panel.Create();
    std::vector<std::pair<int, std::wstring>> bits;
    // The index serves as the bit value to keep the values distinct; equal values would share one
    // LED and the count below would not match.
    for (std::size_t i = 0; i < cases.size(); ++i)
        bits.emplace_back(int(i), cases[i].first);
    // The value 0 is chosen on purpose: a bit display would light only the LED of value 0, while
    // the panel has to light them all.
    panel.Update(Parse(Bits(L"value='0'", bits)).node);
    ASSERT_EQ(panel.GetLeds().size(), cases.size());
    // One picture serves every LED, since nothing changes between the checks; calling Centre would
    // render the window once per LED.
    const platform::RenderedImage picture = platform::RenderWindow(window.m_hWnd);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const CLEDItem& led = *panel.GetLeds()[i];
        const RECT r = PlacedIn(window.m_hWnd, led.GetHostWindow());
        EXPECT_EQ(picture.Pixel(r.left + 10, r.top + 10), cases[i].second) << _bstr_t(cases[i].first.c_str()).utf8();
        EXPECT_TRUE(led.IsLit());
        // A static control with WS_DISABLED draws its text grey, so the style bit stands for the
        // look of the text.
        EXPECT_FALSE(GetWindowLongPtrW(led.GetLabelWindow(), GWL_STYLE) & WS_DISABLED)
            << "a lit LED's text is not grey";
    }
}

// Drives a single LED without a panel, to separate two things: lit or not decides the colour and
// the text's look, enabled or not only whether the host window takes input.
TEST_F(LEDControlsTest, AnLEDPutOutIsGreyWithAGreyText)
{
    CLEDItem led(window.m_hWnd, 8);
    led.SetLabel(L"Bit 8", 60);
    led.MoveTo(10, 10);
    EXPECT_EQ(Centre(led.GetHostWindow()), RGB(192, 192, 192));
    // COLORREF holds red in its lowest byte, so 0x0000FF is red and not blue.
    led.SetColor(0x0000FF);
    led.SetLit(true);
    EXPECT_EQ(Centre(led.GetHostWindow()), RGB(255, 0, 0));
    EXPECT_FALSE(GetWindowLongPtrW(led.GetLabelWindow(), GWL_STYLE) & WS_DISABLED);
    led.Enable(false);
    EXPECT_FALSE(IsWindowEnabled(led.GetHostWindow()));
    EXPECT_FALSE(GetWindowLongPtrW(led.GetLabelWindow(), GWL_STYLE) & WS_DISABLED) << "the text keeps the lit look";
    // Only this call greys the text; the Enable(false) before it left the style alone.
    led.SetLit(false);
    EXPECT_TRUE(GetWindowLongPtrW(led.GetLabelWindow(), GWL_STYLE) & WS_DISABLED);
    EXPECT_EQ(Centre(led.GetHostWindow()), RGB(192, 192, 192));
}

TEST_F(LEDControlsTest, AnLEDWhoseComponentCannotBeMadeLeavesNoWindow)
{
    CFdtLEDControl panel(1, view.get(), &controller, false, false);
    panel.Create();
    // A registry without the component libraries, for as long as the update runs.
    const std::string saved = std::getenv(platform::kRegistryFileVariable);
    const std::filesystem::path empty = ProcessFolder("zelk-led-registry") / "registry";
    setenv(platform::kRegistryFileVariable, empty.c_str(), 1);
    // Counted after Create, so the panel's own windows are in both counts and a difference can
    // come only from the failed update.
    int children = 0;
    for (HWND child = GetWindow(window.m_hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        ++children;
    EXPECT_ANY_THROW(panel.Update(Parse(Bits(L"", {{1, L"ok"}})).node));
    // EXPECT_ANY_THROW does not leave the test when it fails, so the variable is restored either
    // way and later tests find their components.
    setenv(platform::kRegistryFileVariable, saved.c_str(), 1);
    std::error_code ignored;
    std::filesystem::remove_all(empty.parent_path(), ignored);
    int after = 0;
    for (HWND child = GetWindow(window.m_hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        ++after;
    EXPECT_EQ(after, children) << "no host window is left behind";
    EXPECT_TRUE(panel.GetLeds().empty());
    // The same panel is used again to show that the failed update left nothing behind that blocks
    // the next one.
    panel.Update(Parse(Bits(L"", {{1, L"ok"}})).node);
    EXPECT_EQ(panel.GetLeds().size(), 1u) << "with the component back the LED is made";
}

TEST_F(LEDControlsTest, TheSameValuesKeepTheirRowsANewSetRebuildsThem)
{
    CFdtLEDControl panel(1, view.get(), &controller, false, false);
    panel.Create();
    panel.Update(Parse(Bits(L"", {{1, L"ok"}, {2, L"ok"}, {4, L"ok"}})).node);
    // The handles are copied because a rebuild destroys the LED objects that hold them.
    std::vector<HWND> hosts;
    for (const auto& led : panel.GetLeds())
        hosts.push_back(led->GetHostWindow());
    // The same three values in another order: the LED of value 1 stays in row 0 and turns yellow
    // although its element now comes last. Rows are matched by value, not by position in the data.
    panel.Update(Parse(Bits(L"", {{4, L"error"}, {2, L"ok"}, {1, L"warning"}})).node);
    ASSERT_EQ(panel.GetLeds().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(panel.GetLeds()[i]->GetHostWindow(), hosts[i]) << "kept in its row";
    EXPECT_EQ(panel.GetLeds()[0]->GetValue(), 1u);
    EXPECT_EQ(panel.GetLeds()[0]->GetColor(), 0x00FFFFu);
    EXPECT_EQ(panel.GetLeds()[2]->GetColor(), 0x0000FFu);

    // The number of LEDs is still three, but 8 has replaced 4. The changed set rebuilds every row,
    // including that of value 1, whose old host window is gone.
    panel.Update(Parse(Bits(L"", {{1, L"ok"}, {2, L"ok"}, {8, L"ok"}})).node);
    ASSERT_EQ(panel.GetLeds().size(), 3u);
    EXPECT_FALSE(IsWindow(hosts[0])) << "rebuilt";
    EXPECT_EQ(panel.GetLeds()[2]->GetValue(), 8u);

    panel.Update(Parse(Bits(L"", {{3, L"ok"}, {3, L"error"}})).node);
    ASSERT_EQ(panel.GetLeds().size(), 1u) << "one LED for one value";
    EXPECT_EQ(panel.GetLeds()[0]->GetColor(), 0x0000FFu) << "the second element updates it last";
}

TEST_F(LEDControlsTest, ValuesThatAreNoUnsignedNumbersEndTheUpdate)
{
    CFdtLEDControl2 bits(1, view.get(), &controller, false, false);
    bits.Create();
    // 4294967296 is 2 to the power of 32, one more than a 32-bit unsigned number holds. The last
    // case shows that the value of a bit element passes the same check as the value of the whole
    // control.
    const std::vector<std::pair<std::wstring, std::string>> cases = {
        {L"<ControlData value='-1'/>", "Input format is not valid"},
        {L"<ControlData value='5x'/>", "Input format is not valid"},
        {L"<ControlData value=''/>", "Input is empty"},
        {L"<ControlData value='4294967296'/>", "Value is out of range"},
        {L"<ControlData><BitEnumerator value='two'/></ControlData>", "Input format is not valid"},
    };
    for (const auto& [xml, message] : cases) {
        // A try block is used in place of EXPECT_THROW because the message is compared too.
        // ADD_FAILURE does not end the test, so the remaining cases still run.
        try {
            bits.Update(Parse(xml).node);
            ADD_FAILURE() << "no error for " << _bstr_t(xml.c_str()).utf8();
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), message) << _bstr_t(xml.c_str()).utf8();
        }
    }
}

TEST_F(LEDControlsTest, ABitDisplaysCaptionIconAndLEDsStandBelowEachOther)
{
    CFdtLEDControl2 bits(1, view.get(), &controller, false, false);
    bits.Create();
    EXPECT_EQ(bits.GetTypeName(), _bstr_t(L"FdtLEDControl2"));
    EXPECT_FALSE(bits.GetSeparatorWindow()) << "before a width grant no line";
    bits.SetLabel(L"Status bits");
    EXPECT_FALSE(bits.GetSeparatorWindow()) << "a line from the text's end to 0 would run backwards";
    EXPECT_EQ(PlacedIn(window.m_hWnd, bits.m_hWnd), (RECT{0, 0, 200, 20}));
    // The height is the caption's 20 plus the LED column's 25 n - 5, that is 25 n + 15. Without
    // LEDs this leaves 15, less than the caption itself.
    EXPECT_EQ(bits.GetSize().cy, 15);
    bits.Update(Parse(Bits(L"value='5'", {{0, L"ok"}, {1, L"ok"}, {2, L"ok"}, {4, L"ok"}})).node);
    EXPECT_EQ(PlacedIn(window.m_hWnd, bits.GetStateIconWindow()).left, 0);
    EXPECT_EQ(PlacedIn(window.m_hWnd, bits.GetStateIconWindow()).top, 20);
    ASSERT_EQ(bits.GetLeds().size(), 4u);
    // There is no label column here: the LEDs start at 10 + 16 = 26, below the caption, and keep
    // the panel's row step of 25.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(PlacedIn(window.m_hWnd, bits.GetLeds()[i]->GetHostWindow()),
                  (RECT{26, 20 + 25 * int(i), 46, 40 + 25 * int(i)}));
    EXPECT_EQ(bits.GetSize().cy, 115) << "25 n + 15";

    bits.SetLabelWidth(300);
    EXPECT_EQ(bits.GetSize().cx, 10 + bits.GetLeds()[0]->GetWidth() + 16) << "the caption does not count";
    EXPECT_EQ(PlacedIn(window.m_hWnd, bits.m_hWnd), (RECT{0, 0, 300, 20}));
    ASSERT_TRUE(bits.GetSeparatorWindow());
    // The line is measured relative to the caption window. It begins where the text with one
    // trailing blank ends, which leaves a gap between the two.
    const RECT line = PlacedIn(bits.m_hWnd, bits.GetSeparatorWindow());
    EXPECT_EQ(line.left, GetTextWidth(bits.m_hWnd, L"Status bits ", bits.GetCaptionFont()));
    EXPECT_EQ(line.right, 300);
    LOGFONTW font{};
    GetObjectW(bits.GetCaptionFont(), sizeof font, &font);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
}

TEST_F(LEDControlsTest, ABitDisplayLightsTheLEDsOfTheValuesBits)
{
    CFdtLEDControl2 bits(1, view.get(), &controller, false, false);
    bits.Create();
    const auto bitsOf = [](int value) {
        return Bits(L"value='" + std::to_wstring(value) + L"'", {{0, L"ok"}, {1, L"error"}, {2, L"ok"}, {4, L"ok"}});
    };
    // This grey is darker than the 192 that a bare LED shows when it is put out.
    const COLORREF unlit = RGB(0x80, 0x80, 0x80);
    struct Case {
        int value;
        std::vector<COLORREF> centres;
    };
    // 5 is 101 in binary, so the LEDs of 1 and 4 light up; 6 is 110 and lights 2 and 4. The LED of
    // value 0 has no bit to test and is lit only when the whole value is 0.
    const std::vector<Case> cases = {
        {5, {unlit, RGB(255, 0, 0), unlit, RGB(0, 255, 0)}},
        {0, {RGB(0, 255, 0), unlit, unlit, unlit}},
        {6, {unlit, unlit, RGB(0, 255, 0), RGB(0, 255, 0)}},
    };
    // The set of bits stays the same, so each round changes LEDs already on show, both on and off:
    // the LED of 1 is lit for 5 and goes out for 0.
    for (const Case& c : cases) {
        bits.Update(Parse(bitsOf(c.value)).node);
        ASSERT_EQ(bits.GetLeds().size(), 4u);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(Centre(bits.GetLeds()[i]->GetHostWindow()), c.centres[i]) << "value " << c.value << ", LED " << i;
    }
    EXPECT_TRUE(CFdtLEDControl2::IsLit(0, 0));
    EXPECT_FALSE(CFdtLEDControl2::IsLit(5, 0));
    EXPECT_TRUE(CFdtLEDControl2::IsLit(5, 4));
    EXPECT_FALSE(CFdtLEDControl2::IsLit(5, 2));
}

TEST_F(LEDControlsTest, ForbiddenInputDisablesTheLEDsTheyKeepTheirColours)
{
    CFdtLEDControl panel(1, view.get(), &controller, false, false);
    CFdtLEDControl2 bits(2, view.get(), &controller, false, false);
    panel.Create();
    bits.Create();
    // Both controls share one parent window; moved aside, the second does not cover the first in
    // the rendered picture.
    bits.SetPosition(300, 0);
    // The flag is set before the LEDs exist, so Update itself has to apply it to the ones it
    // makes.
    edit.inputEnabled = false;
    panel.Update(Parse(Bits(L"value='1'", {{1, L"error"}})).node);
    bits.Update(Parse(Bits(L"value='1'", {{1, L"error"}})).node);
    for (HWND host : {panel.GetLeds()[0]->GetHostWindow(), bits.GetLeds()[0]->GetHostWindow()}) {
        EXPECT_FALSE(IsWindowEnabled(host));
        EXPECT_EQ(Centre(host), RGB(255, 0, 0));
    }
    EXPECT_TRUE(IsWindowEnabled(panel.m_hWnd)) << "the label is left as it is";
    edit.inputEnabled = true;
    // No update comes in between: this call alone passes the changed flag on to existing LEDs.
    panel.UpdateEnableState();
    bits.UpdateEnableState();
    EXPECT_TRUE(IsWindowEnabled(panel.GetLeds()[0]->GetHostWindow()));
    EXPECT_TRUE(IsWindowEnabled(bits.GetLeds()[0]->GetHostWindow()));
}

TEST_F(LEDControlsTest, TheInconsistentFlagIsTheSemanticError)
{
    CFdtLEDControl panel(1, view.get(), &controller, false, false);
    panel.Create();
    panel.Update(Parse(L"<ControlData semanticError='ignored'/>").node);
    EXPECT_EQ(panel.GetState(), kStateNormal) << "a semantic error alone has no effect";
    panel.Update(Parse(L"<ControlData inconsistentFlag='Bits do not agree'/>").node);
    EXPECT_EQ(panel.GetState(), kStateInvalid);
    EXPECT_EQ(view->TooltipOf(panel.GetStateIconWindow()), "Bits do not agree");
    EXPECT_EQ(SendMessageW(panel.GetStateIconWindow(), STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(GetIconById(30)));
    // Both conditions hold in this update, and "not available" wins over the inconsistent flag, in
    // the state and in the icon.
    panel.Update(Parse(L"<ControlData available='0' inconsistentFlag='x'/>").node);
    EXPECT_EQ(panel.GetState(), kStateNotAvailable);
    EXPECT_EQ(SendMessageW(panel.GetStateIconWindow(), STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(GetIconById(29)));
    panel.Update(Parse(L"<ControlData refreshing='1'/>").node);
    EXPECT_EQ(panel.GetState(), kStateRefreshing);
    // Four updates, three entries: the first one left the state normal and so reported no change.
    EXPECT_EQ(view->stateChanges, (std::vector<int>{1, 1, 1}));

    // The last constructor argument makes the difference: with true, plain data ends in the
    // data-set state where the panels above end in the normal one.
    CFdtLEDControl2 bits(2, view.get(), &controller, false, true);
    bits.Create();
    bits.Update(Parse(L"<ControlData/>").node);
    EXPECT_EQ(bits.GetState(), kStateDataSet);
}

TEST_F(LEDControlsTest, AnLEDsTooltipGoesToItsComponentAndItsText)
{
    CFdtLEDControl panel(1, view.get(), &controller, false, false);
    panel.Create();
    panel.Update(Parse(L"<ControlData><BitEnumerator value='1' label='a' tooltip='Sensor fault'/></ControlData>").node);
    // The reference stays valid over the updates below only because they keep the single value 1;
    // another set of values would rebuild the LEDs and destroy this one.
    const CLEDItem& led = *panel.GetLeds()[0];
    ASSERT_TRUE(led.GetControlWindow());
    EXPECT_EQ(view->TooltipOf(led.GetControlWindow()), "Sensor fault");
    EXPECT_EQ(view->TooltipOf(led.GetLabelWindow()), "Sensor fault");
    panel.Update(Parse(L"<ControlData><BitEnumerator value='1' label='a'/></ControlData>").node);
    EXPECT_EQ(view->TooltipOf(led.GetLabelWindow()), "Sensor fault") << "without the attribute it stays";
    // An empty attribute is not the same as a missing one: it clears both tooltips, while a
    // missing one leaves them as they were.
    panel.Update(Parse(L"<ControlData><BitEnumerator value='1' label='a' tooltip=''/></ControlData>").node);
    EXPECT_EQ(view->TooltipOf(led.GetLabelWindow()), "");
    EXPECT_EQ(view->TooltipOf(led.GetControlWindow()), "");
}

} // namespace
