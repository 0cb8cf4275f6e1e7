// The float bar control: both looks' geometry, the bar's position and state from value and limits,
// the texts with their unit, what it paints, and the factory's row.
#include "platform/ui/Render.h"
#include "uiframework/controls/CustomControlFactory.h"
#include "uiframework/controls/FdtFloatBarControl.h"
#include "uiframework/controls/tests/ControlTestSupport.h"
#include "uiframework/shell/DefaultLabelWidth.h"

#include <stdexcept>

namespace {

using namespace controltest;

// Checks one control through a short chain: Make builds it on the fixture's view, a parsed
// ControlData node goes into Update, and the tests then read back window rectangles, bar position,
// state, texts or painted pixels. Most expectations are worked-out numbers, so they hold only at
// the label width of 120 that SetUp writes before a control is made. The last test goes through
// the factory instead and checks how attributes of the layout node reach the control.
class FloatBarTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        // The rectangles below contain this width (the label runs from 21 to 141), so it must be
        // set before Make creates the windows.
        DefaultLabelWidth() = 120;
    }
    std::unique_ptr<CFdtFloatBarControl> Make(bool vertical = false)
    {
        // The direction goes in before Create, which makes the windows; the vertical test then
        // finds PBS_VERTICAL in the bar's style.
        auto control = std::make_unique<CFdtFloatBarControl>(6, view.get(), &controller, false, false);
        control->SetVertical(vertical);
        control->Create();
        return control;
    }
    static std::string TextOf(HWND window) { return CFdtControlBase::GetWindowTextOf(window).utf8(); }
    // A member is built with the fixture, before SetUp writes the width, and goes after TearDown,
    // so the scope spans the whole change.
    CDefaultLabelWidthScope labelWidth;
};

// The pieces stand 5 pixels apart: icon 0 to 16, label 21 to 141, value 146 to 266. The bar spans
// label, gap and value (120 + 5 + 120 = 245). The limits are 60 wide, and the maximum ends flush
// with the bar: 266 - 60 = 206.
TEST_F(FloatBarTest, HorizontalGeometryAtLabelWidth120)
{
    auto bar = Make();
    EXPECT_EQ(PlacedIn(window.m_hWnd, bar->GetIconWindow()), (RECT{0, 0, 16, 16}));
    EXPECT_EQ(PlacedIn(window.m_hWnd, bar->GetLabelWindow()), (RECT{21, 0, 141, 24}));
    EXPECT_EQ(PlacedIn(window.m_hWnd, bar->GetValueWindow()), (RECT{146, 0, 266, 24}));
    EXPECT_EQ(PlacedIn(window.m_hWnd, bar->m_hWnd), (RECT{21, 29, 266, 53}));
    EXPECT_EQ(PlacedIn(window.m_hWnd, bar->GetMinimumWindow()), (RECT{21, 58, 81, 90}));
    EXPECT_EQ(PlacedIn(window.m_hWnd, bar->GetMaximumWindow()), (RECT{206, 58, 266, 90}));
    EXPECT_EQ(bar->GetSize().cx, 266);
    EXPECT_EQ(bar->GetSize().cy, 90);
    // The position is an offset for the whole group: the bar's left edge goes from 21 to 31 and
    // its top from 29 to 49, with its size unchanged.
    bar->SetPosition(10, 20);
    EXPECT_EQ(PlacedIn(window.m_hWnd, bar->m_hWnd), (RECT{31, 49, 276, 73}));
    EXPECT_EQ(bar->GetPosition().x, 10);
}

TEST_F(FloatBarTest, VerticalGeometryAtLabelWidth120)
{
    auto bar = Make(true);
    EXPECT_TRUE(GetWindowLongW(bar->m_hWnd, GWL_STYLE) & PBS_VERTICAL);
    // In the vertical look the value stands under the label in the same column, not beside it.
    EXPECT_EQ(PlacedIn(window.m_hWnd, bar->GetValueWindow()), (RECT{21, 29, 141, 53}));
    EXPECT_EQ(PlacedIn(window.m_hWnd, bar->m_hWnd), (RECT{21, 58, 45, 238}));
    // The font's 8 points: the minimum stands 16 pixels above the bar's bottom.
    EXPECT_EQ(PlacedIn(window.m_hWnd, bar->GetMinimumWindow()), (RECT{50, 222, 110, 254}));
    EXPECT_EQ(PlacedIn(window.m_hWnd, bar->GetMaximumWindow()), (RECT{50, 58, 110, 90}));
    EXPECT_EQ(bar->GetSize().cx, 141);
    // The minimum reaches below the bar's end (222 + 32 = 254, against 238), so it and not the bar
    // sets the height.
    EXPECT_EQ(bar->GetSize().cy, 254);
}

// The position is the value's share of the range in whole per cent, cut and not rounded: 9.99 of
// 10 gives 99. A value outside the limits pins the bar to the nearer end with state 5, and
// reversed limits give 0 with state 5. Equal limits give 0 without an error. A number that is not
// finite or cannot be read leaves the bar where it was.
TEST_F(FloatBarTest, PositionAndStateFromValueAndLimits)
{
    // Fetched by its key, so the comparison holds whatever wording the text table has.
    const _bstr_t outOfRange = texts.GetText(_bstr_t(L"FdtFloatBarControl_Value_Out_Of_Range"));
    const struct {
        const wchar_t* attributes;
        int position;
        // 5 is the out-of-range state, which also puts its text on the icon; 0 is the normal
        // state.
        int state;
    } cases[] = {
        {L"min='0' max='10' value='2.5'", 25, 0},
        {L"min='0' max='10' value='9.99'", 99, 0},
        {L"min='0' max='10' value='12'", 100, 5},
        {L"min='0' max='10' value='-1'", 0, 5},
        {L"min='10' max='0' value='5'", 0, 5},
        {L"min='4' max='4' value='4'", 0, 0},
        {L"min='0' max='10' value='nan'", 40, 5},
        {L"min='0' max='inf' value='5'", 40, 5},
        {L"min='0' max='10' value='abc'", 40, 5},
        // Limits near the largest double: the range and the product overflow, the share does not.
        {L"min='-1.7e308' max='1.7e308' value='0'", 50, 0},
        {L"min='-1.7e308' max='1.7e308' value='9e307'", 76, 0},
        {L"min='-1.7e308' max='1.7e308' value='1.7e308'", 100, 0},
        {L"min='-1.7e308' max='1.7e308' value='-1.7e308'", 0, 0},
        {L"min='0' max='1.7e308' value='1.7e308'", 100, 0},
        {L"min='0' max='1e-307' value='5e-308'", 50, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(_bstr_t(c.attributes).utf8());
        auto bar = Make();
        // The start at 40 makes the rows that keep the old position distinguishable from those
        // that set 0. Without it, 'nan' and '-1' could not be told apart.
        bar->Update(Parse(L"<ControlData min='0' max='10' value='4'/>").node);
        ASSERT_EQ(bar->GetBarPosition(), 40);
        EXPECT_FALSE(bar->Update(Parse(std::wstring(L"<ControlData ") + c.attributes + L"/>").node));
        EXPECT_EQ(bar->GetBarPosition(), c.position);
        EXPECT_EQ(bar->GetState(), c.state);
        // Checked in the normal rows too: there the tooltip has to be empty.
        EXPECT_EQ(view->TooltipOf(bar->GetIconWindow()), c.state == 5 ? outOfRange.utf8() : std::string());
    }
    // Before any ControlData the control counts as out of range; not available comes first.
    auto bar = Make();
    bar->Update(Parse(L"<ControlData/>").node);
    EXPECT_EQ(bar->GetState(), 5);
    bar->Update(Parse(L"<ControlData available='0' min='0' max='1' value='1'/>").node);
    EXPECT_EQ(bar->GetState(), 6);
}

TEST_F(FloatBarTest, TheUnitComesWithEachNodeTheLimitsAreKept)
{
    auto bar = Make();
    // The unit is appended as it stands, so the blank between number and unit comes from the
    // attribute itself: '2.5' and ' bar' give "2.5 bar".
    bar->Update(Parse(L"<ControlData min='0' max='10' value='2.5' unit=' bar' label='Pressure'/>").node);
    EXPECT_EQ(TextOf(bar->GetValueWindow()), "2.5 bar");
    EXPECT_EQ(TextOf(bar->GetMinimumWindow()), "0 bar");
    EXPECT_EQ(TextOf(bar->GetMaximumWindow()), "10 bar");
    EXPECT_EQ(TextOf(bar->GetLabelWindow()), "Pressure");
    // Neither unit nor limits are in this node. The value is written anew without a unit, the
    // minimum's text stays as it was, and the old limits still place the bar: 3 of 0 to 10 is 30.
    bar->Update(Parse(L"<ControlData value='3'/>").node);
    EXPECT_EQ(TextOf(bar->GetValueWindow()), "3");
    EXPECT_EQ(TextOf(bar->GetMinimumWindow()), "0 bar");
    EXPECT_EQ(bar->GetBarPosition(), 30);
    bar->Update(Parse(L"<ControlData visible='0'/>").node);
    for (HWND w : {bar->GetIconWindow(), bar->GetLabelWindow(), bar->GetValueWindow(), bar->m_hWnd,
                   bar->GetMinimumWindow(), bar->GetMaximumWindow()})
        EXPECT_FALSE(IsWindowVisible(w));
    // Visibility is not kept from the last node: without the attribute the windows come back.
    bar->Update(Parse(L"<ControlData/>").node);
    EXPECT_TRUE(IsWindowVisible(bar->m_hWnd));
    // A flag that cannot be read throws, unlike an unreadable number, which only leads to state 5.
    EXPECT_THROW(bar->Update(Parse(L"<ControlData visible='maybe'/>").node), std::exception);
}

TEST_F(FloatBarTest, TheBarIsFilledToAQuarterFor2Point5In0To10)
{
    auto bar = Make();
    bar->Update(Parse(L"<ControlData min='0' max='10' value='2.5' unit='bar' label='Level'/>").node);
    const platform::RenderedImage picture = platform::RenderWindow(window.m_hWnd);
    if (const char* folder = std::getenv("ZELK_PICTURE_DIR"))
        picture.WritePng(std::string(folder) + "/controls-float-bar.png");
    const RECT r = PlacedIn(window.m_hWnd, bar->m_hWnd);
    const int y = (r.top + r.bottom) / 2;
    // Maps a share from 0 to 1 to the bar's inside, leaving 2 pixels at each end for the border.
    // With a bar 245 wide, 0.2 is 48 pixels into the inside and 0.3 is 72; the fill for 2.5 has to
    // end between them.
    const auto at = [&](double share) {
        return picture.Pixel(r.left + 2 + static_cast<int>(share * (r.right - r.left - 4)), y);
    };
    // The pixels are compared with one another and not with fixed colours, so the test does not
    // depend on the system's colours.
    EXPECT_NE(at(0.2), at(0.3)) << "filled at 20 %, empty at 30 %";
    EXPECT_EQ(at(0.3), at(0.9));
    EXPECT_EQ(at(0.05), at(0.2));
}

TEST_F(FloatBarTest, TheFactoryRow)
{
    CCustomControlFactory factory;
    Snippet snippet = Parse(L"<FdtFloatBarControl tag='LVL' label='Level' enabled='0'><Location x='4' y='6'/>"
                            L"</FdtFloatBarControl>");
    std::unique_ptr<IFdtControl> control(factory.CreateControl(snippet.node, view.get(), &controller));
    auto* bar = dynamic_cast<CFdtFloatBarControl*>(control.get());
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->IsVertical()) << "horizontal without the attribute";
    EXPECT_EQ(TextOf(bar->GetLabelWindow()), "Level") << "the label set before Create is kept";
    EXPECT_EQ(control->GetTag(), _bstr_t(L"LVL"));
    EXPECT_TRUE(bar->IsReadOnly());
    EXPECT_EQ(bar->GetPosition().x, 4);
    EXPECT_EQ(bar->GetPosition().y, 6);
    // Each control is destroyed before the next is built, so that the check for leftover child
    // windows at the end means something.
    control.reset();

    snippet = Parse(L"<FdtFloatBarControl horizontalBar='0'/>");
    control.reset(factory.CreateControl(snippet.node, view.get(), &controller));
    ASSERT_TRUE(dynamic_cast<CFdtFloatBarControl*>(control.get()));
    EXPECT_TRUE(dynamic_cast<CFdtFloatBarControl*>(control.get())->IsVertical());
    control.reset();

    snippet = Parse(L"<FdtFloatBarControl horizontalBar='yes'/>");
    // Caught by hand because the message is checked as well as the fact that it throws.
    try {
        control.reset(factory.CreateControl(snippet.node, view.get(), &controller));
        ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Input format is not valid");
    }
    // Covers the two controls destroyed above and also the failed creation, which must take away
    // whatever windows it had already made.
    EXPECT_EQ(GetWindow(window.m_hWnd, GW_CHILD), nullptr) << "no window is left";
}

} // namespace
