// The custom combo box: the combo box's windows, a field widened to its choices and a unit fitted
// to its text; a choice sent only when confirmed (close-up, Return, focus loss) and different from
// the DTM's value; undone while editing is not allowed; and its factory row.
#include "platform/ui/Input.h"
#include "platform/ui/Render.h"
#include "uiframework/controls/CustomControlFactory.h"
#include "uiframework/controls/FdtCustomComboBoxControl.h"
#include "uiframework/controls/tests/ControlTestSupport.h"
#include "uiframework/shell/DefaultLabelWidth.h"

namespace {

using namespace controltest;
namespace ui = platform::ui;

// The list positions matter as much as the tags: 230 is item 0, 231 item 1 and 232 item 2. Make
// starts on 231, so items 0 and 2 are the picks that differ from the DTM's value, and expected
// texts such as "232 #2" give tag and position.
const wchar_t* const kUnitsXml =
    L"<ChoiceCollection><Choice caption='mbar' tag='230'/><Choice caption='psi' tag='231'/>"
    L"<Choice caption='kPa' tag='232'/></ChoiceCollection>";

HFONT GuiFont()
{
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// The controller's edit handler writes each combo box event into picks as "tag #index", so a test
// reads off both what was sent and how often. The tests drive the real window with clicks and keys
// and call Pump before they look at the result.
class CustomComboTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        // The expected rectangles build on this width: label from 0 to 120, icon at 120, field at
        // 146.
        DefaultLabelWidth() = 120;
        // The event is recorded before the refusal is set on it, so a refused choice still appears
        // in picks.
        edit.onEvent = [this](CUIEventBase* event) {
            if (auto* combo = dynamic_cast<CComboBoxSetEvent*>(event))
                picks.push_back(combo->GetChoice().GetTag().utf8() + " #" + std::to_string(combo->GetSelectedIndex()));
            if (!refusal.empty())
                event->SetError(_bstr_t(refusal.c_str()));
            return true;
        };
    }
    CDefaultLabelWidthScope labelWidth;

    // An empty value leaves the attribute out altogether, which is a different case from a value
    // that matches no choice. The parsed snippet is a temporary that lives until the end of the
    // statement, so its node is valid during Update.
    std::unique_ptr<CFdtCustomComboBoxControl> Make(const std::wstring& value = L"231")
    {
        auto combo = std::make_unique<CFdtCustomComboBoxControl>(21, view.get(), &controller, false, false);
        combo->Create();
        combo->SetTag(L"12");
        std::wstring xml = L"<ControlData";
        if (!value.empty())
            xml += L" value='" + value + L"'";
        combo->Update(Parse(xml + L">" + kUnitsXml + L"</ControlData>").node);
        return combo;
    }
    // Opens the list with a click on the field and clicks its item.
    void Pick(HWND combo, int item)
    {
        ui::Click(combo, POINT{20, 8});
        Pump();
        // A failed ASSERT here returns from Pick only; the calling test goes on and checks a
        // choice that was never made.
        ASSERT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
        RECT field{};
        GetWindowRect(combo, &field);
        // Item 0 asks for the height of a list row; the height of the closed field would need -1.
        const int line = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
        // The click goes to the middle of the row, in screen coordinates, and counts on the list
        // opening below the field. With rows of 16 pixels, item 2 lies at field.bottom + 32 + 8.
        ui::Click(POINT{field.left + 20, field.bottom + item * line + line / 2});
        Pump();
    }
    long Selection(HWND combo) { return static_cast<long>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }

    std::vector<std::string> picks;
    std::string refusal;
};

// A caption that needs a field of 150 + 37 pixels: wider than 130, at most 167.
std::wstring CaptionNeeding187(HWND window)
{
    std::wstring caption = L"Pressure";
    // The narrow letter keeps each step small, so the text stops just above 130 pixels and the
    // field has to grow by one step only. The check after the loop catches a font in which the
    // text overshoots 167.
    while (GetTextWidth(window, caption.c_str(), GuiFont()) + 20 <= 150)
        caption += L"i";
    EXPECT_LE(GetTextWidth(window, caption.c_str(), GuiFont()) + 20, 187);
    return caption;
}

TEST_F(CustomComboTest, TheFieldWidensToItsChoicesAndAUnitCountsOnlyWithText)
{
    auto combo = std::make_unique<CFdtCustomComboBoxControl>(21, view.get(), &controller, false, false);
    combo->Create();
    EXPECT_EQ(combo->GetTypeName(), _bstr_t(L"FdtCustomComboBoxControl"));
    EXPECT_EQ(PlacedIn(window.m_hWnd, combo->GetLabelWindow()), (RECT{0, 0, 120, 32}));
    EXPECT_EQ(PlacedIn(window.m_hWnd, combo->GetIconWindow()).left, 120);
    EXPECT_EQ(PlacedIn(window.m_hWnd, combo->m_hWnd).left, 146);
    // 296 is the field's left edge 146 plus its width of 150.
    EXPECT_EQ(combo->GetSize().cx, 296) << "a unit without text does not count";
    EXPECT_EQ(combo->GetSize().cy, 32);

    // A short caption does not shrink the field: 150 is the least width it takes.
    CChoiceCollection narrow;
    narrow.AddChoice(CChoice(L"mbar", L"230", 0));
    combo->SetChoices(narrow);
    EXPECT_EQ(combo->GetFieldWidth(), 150);
    EXPECT_EQ(PlacedIn(window.m_hWnd, combo->m_hWnd).right, 296);

    const std::wstring wide = CaptionNeeding187(window.m_hWnd);
    // Update returns whether the layout changed, which is true here because the second caption
    // takes the field from 150 to 187.
    EXPECT_TRUE(combo->Update(Parse(L"<ControlData><ChoiceCollection><Choice caption='mbar' tag='230'/><Choice "
                                    L"caption='" +
                                    wide + L"' tag='231'/></ChoiceCollection></ControlData>")
                                  .node))
        << "widening changes the layout";
    EXPECT_EQ(combo->GetFieldWidth(), 187);
    EXPECT_EQ(PlacedIn(window.m_hWnd, combo->m_hWnd).right, 146 + 187);
    EXPECT_EQ(PlacedIn(window.m_hWnd, combo->GetUnitWindow()).left, 146 + 187 + 10);
    // Data without a choice list leaves the choices and the width of 187 as they are, so no layout
    // change is reported.
    EXPECT_FALSE(combo->Update(Parse(L"<ControlData/>").node));

    // With text the unit counts: its window is the text's width plus 10, and since the control
    // still stands at 0, its total width equals the unit's right edge.
    combo->SetUnit(L"mbar abs");
    const RECT unit = PlacedIn(window.m_hWnd, combo->GetUnitWindow());
    EXPECT_EQ(unit.right - unit.left, GetTextWidth(window.m_hWnd, L"mbar abs", GuiFont()) + 10);
    EXPECT_EQ(combo->GetSize().cx, unit.right);

    // The whole group moves together. The unit's left edge goes from 343 to 353, which also shows
    // that the widened field is kept.
    combo->SetPosition(10, 40);
    EXPECT_EQ(PlacedIn(window.m_hWnd, combo->GetUnitWindow()).left, 10 + 146 + 187 + 10);
    EXPECT_EQ(combo->GetPosition().y, 40);
}

TEST_F(CustomComboTest, OnlyAConfirmedChoiceOtherThanTheDTMsValueIsSent)
{
    auto combo = Make();
    Pick(combo->m_hWnd, 1);
    EXPECT_TRUE(picks.empty()) << "the DTM's value picked again sends nothing";
    EXPECT_EQ(combo->GetState(), 0);

    Pick(combo->m_hWnd, 2);
    EXPECT_EQ(picks, (std::vector<std::string>{"232 #2"})) << "one event at close-up";
    EXPECT_EQ(combo->GetState(), 4) << "different from the value until the next refresh";

    // The refresh puts the selection back on item 1, so the Down key below goes from 1 to 2.
    combo->Update(Parse(L"<ControlData value='231'/>").node);
    picks.clear();
    SetFocus(combo->m_hWnd);
    ui::Key(VK_DOWN, 0, combo->m_hWnd);
    Pump();
    EXPECT_TRUE(picks.empty()) << "a key choice waits for its confirmation";
    ui::Key(VK_RETURN, 0, combo->m_hWnd);
    Pump();
    EXPECT_EQ(picks, (std::vector<std::string>{"232 #2"})) << "Return confirms";

    // Back on item 1 once more, with the focus still in the field, so the Up key selects item 0.
    combo->Update(Parse(L"<ControlData value='231'/>").node);
    picks.clear();
    ui::Key(VK_UP, 0, combo->m_hWnd);
    Pump();
    // The focus needs another window to go to; losing it is the only confirmation in this step.
    HWND other = CreatePlainButton(window.m_hWnd, 400, 200);
    SetFocus(other);
    Pump();
    EXPECT_EQ(picks, (std::vector<std::string>{"230 #0"})) << "leaving the field confirms";
}

TEST_F(CustomComboTest, AReturnActsOnlyAfterItsOwnKeyDownAndAModifiedControlAlwaysSends)
{
    auto combo = Make();
    SetFocus(combo->m_hWnd);
    // CB_SETCURSEL sends the parent no selection notification. The field now shows item 2 against
    // the DTM's item 1, so a Return that acted on its key-up alone would send "232 #2".
    SendMessageW(combo->m_hWnd, CB_SETCURSEL, 2, 0);
    ui::KeyUp(VK_RETURN, combo->m_hWnd);
    Pump();
    EXPECT_TRUE(picks.empty()) << "a key-up whose key-down went elsewhere";

    // This refresh also brings the selection back to item 1, which is why the event carries the
    // DTM's own value.
    combo->Update(Parse(L"<ControlData value='231' modified='1'/>").node);
    ui::Key(VK_RETURN, 0, combo->m_hWnd);
    Pump();
    EXPECT_EQ(picks, (std::vector<std::string>{"231 #1"})) << "modified: sent although equal to the value";
}

TEST_F(CustomComboTest, NothingSelectedSendsNothingAndARefusalShowsState5)
{
    auto combo = Make(L"");
    ASSERT_EQ(Selection(combo->m_hWnd), -1);
    // The modified flag makes a confirmation send even an unchanged choice, so only the missing
    // selection can hold the event back here.
    combo->Update(Parse(L"<ControlData modified='1'/>").node);
    SetFocus(combo->m_hWnd);
    ui::Key(VK_RETURN, 0, combo->m_hWnd);
    Pump();
    EXPECT_TRUE(picks.empty()) << "no choice -1 is sent";

    // A value outside the list gives index -1 but still counts as a value. Item 0 differs from -1,
    // so picking it is sent.
    combo->Update(Parse(L"<ControlData value='999'/>").node);
    EXPECT_EQ(combo->GetValueIndex(), -1);
    EXPECT_TRUE(combo->HasValueIndex());
    // Set only now, so the refusal meets just the event of the next pick.
    refusal = "Not in this mode";
    Pick(combo->m_hWnd, 0);
    EXPECT_EQ(picks, (std::vector<std::string>{"230 #0"})) << "any choice differs from an unknown value";
    EXPECT_EQ(combo->GetState(), 5);
    EXPECT_EQ(view->TooltipOf(combo->GetIconWindow()), "Not in this mode");
}

TEST_F(CustomComboTest, ARefreshWithTheListOpenKeepsTheHighlightAndMovesTheUndoPoint)
{
    auto combo = Make();
    ui::Click(combo->m_hWnd, POINT{20, 8});
    Pump();
    ASSERT_TRUE(SendMessageW(combo->m_hWnd, CB_GETDROPPEDSTATE, 0, 0));
    // The value moves from item 1 to item 2 under the open list. The selection stays on 1, while
    // the index to go back to follows the value to 2.
    combo->Update(Parse(L"<ControlData value='232'/>").node);
    EXPECT_EQ(Selection(combo->m_hWnd), 1) << "the highlighted choice stays";
    EXPECT_EQ(combo->GetLastAppliedIndex(), 2);
    EXPECT_EQ(combo->GetValueIndex(), 2);
    combo->UpdateEnableState();
    EXPECT_FALSE(SendMessageW(combo->m_hWnd, CB_GETDROPPEDSTATE, 0, 0)) << "an enable change closes the list";

    // Data that is not available clears both the selection and the undo point, so no earlier
    // choice can be restored.
    combo->Update(Parse(L"<ControlData available='0'/>").node);
    EXPECT_EQ(Selection(combo->m_hWnd), -1);
    EXPECT_EQ(combo->GetLastAppliedIndex(), -1);
    EXPECT_EQ(combo->GetState(), 6);
}

TEST_F(CustomComboTest, WhileNotEditableChoicesAreUndoneOnTheFaceColour)
{
    // Read-only and a disabled input each block editing on their own; the first row is the
    // editable case to compare with.
    const struct {
        bool readOnly;
        bool input;
        COLORREF face;
    } cases[] = {
        {false, true, GetSysColor(COLOR_WINDOW)},
        {true, true, GetSysColor(COLOR_BTNFACE)},
        {false, false, GetSysColor(COLOR_BTNFACE)},
    };
    for (const auto& c : cases) {
        edit.inputEnabled = c.input;
        auto combo = Make();
        combo->SetReadOnly(c.readOnly);
        // Pick depends on this: a disabled window would get no mouse input and its list would not
        // open.
        EXPECT_TRUE(IsWindowEnabled(combo->m_hWnd)) << "never disabled";
        const RECT field = PlacedIn(window.m_hWnd, combo->m_hWnd);
        // The pixel lies a little inside the field's corner, so it shows the background and
        // neither the border nor the text.
        EXPECT_EQ(platform::RenderWindow(window.m_hWnd).Pixel(field.left + 4, field.top + 4), c.face)
            << c.readOnly << c.input;
        Pick(combo->m_hWnd, 2);
        if (c.readOnly || !c.input) {
            EXPECT_TRUE(picks.empty());
            EXPECT_EQ(Selection(combo->m_hWnd), 1) << "undone to the DTM's value";
        } else {
            EXPECT_EQ(picks.size(), 1u);
        }
        // The focused field confirms its choice once more as it goes.
        combo.reset();
        // Cleared after the control is gone, so that its last event does not count in the next
        // case.
        picks.clear();
    }
    edit.inputEnabled = true;
}

TEST_F(CustomComboTest, TheFactoryBuildsItReadOnlyWithItsChoicesUnitAndLabel)
{
    CCustomControlFactory factory;
    // The snippet is held in a variable because its node must outlive the CreateControl call. The
    // label width of 90 overrides the default of 120 from SetUp.
    Snippet description =
        Parse(L"<FdtCustomComboBoxControl controlId='31' tag='unit' label='Pressure unit' unit='code' enabled='0' "
              L"groupType='1' helpContextID='77'><OverwriteLabelWidth labelWidth='90'/>"
              L"<OverwriteLabelLines labelLines='3'/><Location newRow='0' column='1'/>" +
              std::wstring(kUnitsXml) + L"</FdtCustomComboBoxControl>");
    std::unique_ptr<IFdtControl> control(factory.CreateControl(description.node, view.get(), &controller));
    auto* combo = dynamic_cast<CFdtCustomComboBoxControl*>(control.get());
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->GetControlId(), 31);
    EXPECT_EQ(combo->GetTag(), _bstr_t(L"unit"));
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(combo->GetLabelWindow()), _bstr_t(L"Pressure unit"));
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(combo->GetUnitWindow()), _bstr_t(L"code"));
    EXPECT_EQ(PlacedIn(window.m_hWnd, combo->GetLabelWindow()).right, 90);
    EXPECT_EQ(combo->GetLabelLines(), 3);
    EXPECT_EQ(SendMessageW(combo->m_hWnd, CB_GETCOUNT, 0, 0), 3);
    // enabled='0' makes the control read-only but leaves its window enabled, in line with the undo
    // behaviour tested above.
    EXPECT_TRUE(combo->IsReadOnly());
    EXPECT_TRUE(IsWindowEnabled(combo->m_hWnd));
    EXPECT_EQ(combo->GetGroupType(), 1);
    EXPECT_EQ(combo->GetHelpContextId(), 77u);
    EXPECT_FALSE(combo->GetNewRow());
    EXPECT_EQ(combo->GetColumn(), 1);
}

} // namespace
