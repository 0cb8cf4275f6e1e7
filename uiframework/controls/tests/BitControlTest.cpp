// The bit control: one LED row for the control's bit beside the state icon, lit by the value,
// coloured by the entry's status, the row's tooltip and text, the state icon, and its factory row.
#include "platform/ui/Render.h"
#include "uiframework/controls/CustomControlFactory.h"
#include "uiframework/controls/FdtBitControl.h"
#include "uiframework/controls/tests/ComponentRegistration.h"
#include "uiframework/controls/tests/ControlTestSupport.h"
#include "uiframework/shell/DefaultLabelWidth.h"

#include <stdexcept>

namespace {

using namespace controltest;

class BitControlTest : public ControlFixture {
protected:
    // The component libraries are registered before anything else, and a failure ends SetUp there.
    // The label width is shared state reached through a reference, so it is set to a fixed 120 for
    // each test.
    void SetUp() override
    {
        ASSERT_TRUE(RegisterComponentLibraries());
        ControlFixture::SetUp();
        DefaultLabelWidth() = 120;
    }
    CDefaultLabelWidthScope labelWidth;

    // The mask is set before Create, and no data is given, so the control comes back with its
    // state icon and without a row. The row appears at the first Update that carries an entry for
    // the mask.
    std::unique_ptr<CFdtBitControl> Make(std::uint32_t mask, bool iconTooltip = false)
    {
        auto control = std::make_unique<CFdtBitControl>(3, view.get(), &controller, iconTooltip, false);
        control->SetBitMask(mask);
        control->Create();
        return control;
    }

    // The colour in the middle of the row's LED, as the view shows it.
    COLORREF Centre(const CLEDItem& row)
    {
        // The LED's host is 20 by 20, so its middle lies 10 right of and 10 below its corner. The
        // whole parent window is drawn, because the position is in that window's coordinates.
        const RECT r = PlacedIn(window.m_hWnd, row.GetHostWindow());
        return platform::RenderWindow(window.m_hWnd).Pixel(r.left + 10, r.top + 10);
    }
};

// Builds the XML of one entry; `extra` takes further attributes complete with their quotes, such
// as status='failure'. Nothing is escaped, so a label must not contain quotes or markup
// characters.
std::wstring Entry(std::uint32_t value, const std::wstring& label, const std::wstring& extra = L"")
{
    return L"<BitEnumerator value='" + std::to_wstring(value) + L"' label='" + label + L"' " + extra + L"/>";
}

// Update's result tells the view whether to arrange its controls again: false while no row is
// made, true when the matching entry creates one.
TEST_F(BitControlTest, TheRowStandsBesideTheStateIconAndOnlyTheMasksEntryMakesIt)
{
    auto bit = Make(4);
    EXPECT_EQ(bit->GetTypeName(), _bstr_t(L"FdtBitControl"));
    EXPECT_EQ(PlacedIn(window.m_hWnd, bit->m_hWnd), (RECT{0, 0, 16, 16}));
    EXPECT_EQ(bit->GetSize().cy, 0) << "no row, no height";
    // The width without a row is the 16 of the icon and the gap of 10 behind it.
    EXPECT_EQ(bit->GetSize().cx, 26);

    // The value has the mask's bit, but the entries are for 1 and 2. The value alone creates no
    // row; an entry equal to the mask is needed.
    EXPECT_FALSE(
        bit->Update(Parse(L"<ControlData value='4'>" + Entry(1, L"One") + Entry(2, L"Two") + L"</ControlData>").node));
    EXPECT_TRUE(bit->GetRows().empty()) << "entries of other bits make no row";
    EXPECT_EQ(bit->GetSize().cy, 0);

    EXPECT_TRUE(bit->Update(
        Parse(L"<ControlData value='4'>" + Entry(1, L"One") + Entry(4, L"Sensor failure") + L"</ControlData>").node))
        << "a new row asks the view to arrange again";
    ASSERT_EQ(bit->GetRows().size(), 1u);
    const CLEDItem& row = *bit->GetRows()[0];
    EXPECT_EQ(row.GetItemWindowTextBstr(), _bstr_t(L"Sensor failure"));
    EXPECT_EQ(PlacedIn(window.m_hWnd, row.GetHostWindow()), (RECT{26, 0, 46, 20}));
    // The text starts 5 behind the LED: 26 + 20 + 5 = 51.
    EXPECT_EQ(PlacedIn(window.m_hWnd, row.GetLabelWindow()).left, 51);
    // The text is measured with the font the row is expected to use, since its width differs
    // between systems. The 25 added below is the LED's 20 and the gap of 5.
    const int labelWidth =
        GetTextWidth(window.m_hWnd, L"Sensor failure", static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    EXPECT_EQ(row.GetWidth(), labelWidth + 25);
    EXPECT_EQ(bit->GetSize().cx, 10 + 16 + labelWidth + 25);
    // With one row the formula gives 25 * 1 - 5 = 20: a pitch of 25 without the gap after the last
    // row.
    EXPECT_EQ(bit->GetSize().cy, 20) << "25 n - 5";

    // Moving the control must carry the row along with the icon. The LED goes to 30 + 26 = 56 and
    // the text to 30 + 51 = 81, both at the new top of 60.
    bit->SetPosition(30, 60);
    EXPECT_EQ(bit->GetPosition().x, 30);
    EXPECT_EQ(bit->GetPosition().y, 60);
    EXPECT_EQ(PlacedIn(window.m_hWnd, row.GetHostWindow()), (RECT{56, 60, 76, 80}));
    EXPECT_EQ(PlacedIn(window.m_hWnd, row.GetLabelWindow()).left, 81);

    // The value 0 would switch the row off, but it is applied through the entry. Without one, the
    // row keeps its lit state from the update before.
    EXPECT_FALSE(bit->Update(Parse(L"<ControlData value='0'/>").node));
    ASSERT_EQ(bit->GetRows().size(), 1u) << "a node without the entry leaves the row";
    EXPECT_TRUE(bit->GetRows()[0]->IsLit()) << "as it was";
}

TEST_F(BitControlTest, TheRowIsOnWhenTheValueHasABitOfTheMask)
{
    // A mask with bits is lit by any one of them: 6 & 2 is 2, so the row is on, while 6 & 8 and 4
    // & 3 are 0. A mask of 0 can share no bit with a value and is lit by the value 0 instead. The
    // last case needs unsigned parsing, as 2147483648 does not fit a signed 32-bit number.
    const struct {
        std::uint32_t mask;
        const wchar_t* value;
        bool on;
    } cases[] = {
        {0, L"0", true},
        {0, L"1", false},
        {6, L"2", true},
        {6, L"8", false},
        {4, L"4", true},
        {4, L"3", false},
        {0x80000000u, L"2147483648", true},
    };
    for (const auto& c : cases) {
        // A new control is made for each case because the mask is set before Create.
        auto bit = Make(c.mask);
        bit->Update(
            Parse(L"<ControlData value='" + std::wstring(c.value) + L"'>" + Entry(c.mask, L"Bit") + L"</ControlData>")
                .node);
        ASSERT_EQ(bit->GetRows().size(), 1u) << c.mask;
        EXPECT_EQ(bit->GetRows()[0]->IsLit(), c.on) << "mask " << c.mask << " value " << _bstr_t(c.value).utf8();
    }
}

TEST_F(BitControlTest, TheStatusColoursTheRowWhichIsKept)
{
    // A status outside the four named ones, including an empty one, gives green.
    const std::vector<std::pair<std::wstring, COLORREF>> cases = {
        {L"failure", RGB(255, 0, 0)},
        {L"function_check", RGB(255, 128, 0)},
        {L"out_of_specification", RGB(255, 255, 0)},
        {L"maintenance_required", RGB(0, 0, 255)},
        {L"Error", RGB(0, 255, 0)},
        {L"", RGB(0, 255, 0)},
    };
    // One control goes through the whole list, so each colour has to replace the one before it.
    auto bit = Make(2);
    HWND host = nullptr;
    for (const auto& [status, colour] : cases) {
        const bool created = bit->Update(
            Parse(L"<ControlData value='2'>" + Entry(2, L"Bit", L"status='" + status + L"'") + L"</ControlData>").node);
        ASSERT_EQ(bit->GetRows().size(), 1u);
        // The first pass creates the row and remembers its window. Later passes must report no new
        // row and show the same handle, which proves that the row was recoloured and not rebuilt.
        if (!host)
            host = bit->GetRows()[0]->GetHostWindow();
        else
            EXPECT_FALSE(created) << "a new status recolours the row it has";
        EXPECT_EQ(bit->GetRows()[0]->GetHostWindow(), host);
        EXPECT_EQ(Centre(*bit->GetRows()[0]), colour) << _bstr_t(status.c_str()).utf8();
    }
    // Off wins over the status: with the value 0 the LED is grey although the entry still says
    // failure.
    bit->Update(Parse(L"<ControlData value='0'>" + Entry(2, L"Bit", L"status='failure'") + L"</ControlData>").node);
    EXPECT_EQ(Centre(*bit->GetRows()[0]), RGB(192, 192, 192)) << "unlit";
    EXPECT_TRUE(GetWindowLongPtrW(bit->GetRows()[0]->GetLabelWindow(), GWL_STYLE) & WS_DISABLED) << "greyed text";
}

TEST_F(BitControlTest, TheEntrysTooltipGoesToTheLEDAndItsText)
{
    auto bit = Make(1);
    bit->Update(Parse(L"<ControlData>" + Entry(1, L"Bit", L"tooltip='Loop current fixed'") + L"</ControlData>").node);
    // The reference is kept across the updates below, which is possible because they change the
    // existing row and do not replace it.
    const CLEDItem& row = *bit->GetRows()[0];
    ASSERT_TRUE(row.GetControlWindow());
    EXPECT_EQ(view->TooltipOf(row.GetControlWindow()), "Loop current fixed");
    EXPECT_EQ(view->TooltipOf(row.GetLabelWindow()), "Loop current fixed");
    // The view counts the tooltips it is given. The unchanged count shows that repeating an update
    // does not register the same text again.
    const int adds = view->tooltipAdds;
    bit->Update(Parse(L"<ControlData>" + Entry(1, L"Bit", L"tooltip='Loop current fixed'") + L"</ControlData>").node);
    EXPECT_EQ(view->tooltipAdds, adds) << "the same tooltip is not given again";
    // An entry without a tooltip clears the old one from both windows, so no outdated text stays
    // behind.
    bit->Update(Parse(L"<ControlData>" + Entry(1, L"Bit") + L"</ControlData>").node);
    EXPECT_EQ(view->TooltipOf(row.GetControlWindow()), "");
    EXPECT_EQ(view->TooltipOf(row.GetLabelWindow()), "");
}

TEST_F(BitControlTest, TheStateIconFollowsAvailabilityAndTheInconsistentFlag)
{
    // The attributes have a rank. Not available comes before the inconsistent flag, so the fourth
    // case shows state 6 and drops the flag's text. The flag's text becomes the icon's tooltip
    // when the flag decides the state, and semanticError changes nothing for this control.
    const struct {
        const wchar_t* attributes;
        int state;
        int icon;
        const char* tooltip;
    } cases[] = {
        {L"", 0, 34, ""},
        {L"semanticError='Bad'", 0, 34, ""},
        {L"inconsistentFlag='Bit set twice'", 5, 30, "Bit set twice"},
        {L"available='0' inconsistentFlag='x'", 6, 29, ""},
        {L"refreshing='1'", 1, 16, ""},
    };
    for (const auto& c : cases) {
        auto bit = Make(1);
        bit->Update(
            Parse(L"<ControlData " + std::wstring(c.attributes) + L">" + Entry(1, L"Bit") + L"</ControlData>").node);
        EXPECT_EQ(bit->GetState(), c.state) << _bstr_t(c.attributes).utf8();
        // Icons are compared by handle, so this depends on GetIconById returning the same handle
        // for the same id.
        EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(bit->m_hWnd, STM_GETICON, 0, 0)), GetIconById(c.icon))
            << _bstr_t(c.attributes).utf8();
        EXPECT_EQ(view->TooltipOf(bit->m_hWnd), c.tooltip) << _bstr_t(c.attributes).utf8();
    }
}

TEST_F(BitControlTest, RowsAreEnabledOnlyWhileTheControllerTakesInput)
{
    auto bit = Make(1);
    bit->Update(Parse(L"<ControlData enabled='0'>" + Entry(1, L"Bit") + L"</ControlData>").node);
    EXPECT_TRUE(IsWindowEnabled(bit->GetRows()[0]->GetHostWindow())) << "the description's flag is not read";
    // The rows follow the controller's readiness for input, not the enabled attribute.
    // UpdateEnableState is what carries a change of that readiness to the row.
    edit.inputEnabled = false;
    bit->UpdateEnableState();
    EXPECT_FALSE(IsWindowEnabled(bit->GetRows()[0]->GetHostWindow()));
    edit.inputEnabled = true;
    bit->UpdateEnableState();
    EXPECT_TRUE(IsWindowEnabled(bit->GetRows()[0]->GetHostWindow()));
}

// Update reports a malformed number by throwing, and the message tells an empty value from one in
// the wrong format. The last case puts the bad number in an entry, which is held to the same rule
// as the control's own value.
TEST_F(BitControlTest, ValuesThatAreNoUnsignedNumbersEndTheUpdate)
{
    const std::vector<std::pair<std::wstring, std::string>> cases = {
        {L"<ControlData value='-1'/>", "Input format is not valid"},
        {L"<ControlData value=''/>", "Input is empty"},
        {L"<ControlData><BitEnumerator value='two'/></ControlData>", "Input format is not valid"},
    };
    for (const auto& [xml, message] : cases) {
        auto bit = Make(1);
        try {
            bit->Update(Parse(xml).node);
            // Reached only when Update did not throw, so a bad value that is silently accepted
            // fails the test.
            ADD_FAILURE() << "no error for " << _bstr_t(xml.c_str()).utf8();
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), message) << _bstr_t(xml.c_str()).utf8();
        }
    }
}

TEST_F(BitControlTest, TheFactoryBuildsItWithItsMaskTagLayoutAndData)
{
    CCustomControlFactory factory;
    // The one node serves as both description and first data: it has the mask and the layout as
    // well as a value and an entry. The control must therefore have its row straight after
    // creation, with no separate Update.
    Snippet description = Parse(L"<FdtBitControl controlId='12' tag='status' bitMask='8' groupType='2' value='8'>"
                                L"<Location newRow='0' column='1' x='10' y='40'/>" +
                                Entry(8, L"Configuration changed", L"status='warning'") + L"</FdtBitControl>");
    // The factory hands over a raw pointer that the caller owns, so it goes into a unique_ptr at
    // once; `bit` below is a second, non-owning view of the same control.
    std::unique_ptr<IFdtControl> control(factory.CreateControl(description.node, view.get(), &controller));
    ASSERT_TRUE(control);
    auto* bit = dynamic_cast<CFdtBitControl*>(control.get());
    ASSERT_TRUE(bit);
    EXPECT_EQ(bit->GetBitMask(), 8u);
    EXPECT_EQ(bit->GetControlId(), 12);
    EXPECT_EQ(bit->GetTag(), _bstr_t(L"status"));
    EXPECT_EQ(bit->GetGroupType(), 2);
    EXPECT_FALSE(bit->GetNewRow());
    EXPECT_EQ(bit->GetColumn(), 1);
    ASSERT_EQ(bit->GetRows().size(), 1u) << "the description's own data";
    EXPECT_TRUE(bit->GetRows()[0]->IsLit());
    // The LED stands 26 right of the location's x, so x='10' gives 36, and it keeps the location's
    // y of 40.
    EXPECT_EQ(PlacedIn(window.m_hWnd, bit->GetRows()[0]->GetHostWindow()), (RECT{36, 40, 56, 60}));

    // Without a bitMask attribute the mask is 0, which is a valid mask whose row is lit by the
    // value 0.
    Snippet noMask = Parse(L"<FdtBitControl/>");
    std::unique_ptr<IFdtControl> plain(factory.CreateControl(noMask.node, view.get(), &controller));
    ASSERT_TRUE(dynamic_cast<CFdtBitControl*>(plain.get()));
    EXPECT_EQ(dynamic_cast<CFdtBitControl*>(plain.get())->GetBitMask(), 0u);
}

} // namespace
