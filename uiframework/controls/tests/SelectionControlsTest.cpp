// The combo box, option and IP address controls: geometry, the state of the direct icon mapping and
// the one event each confirmed pick or entry gives.
#include "platform/controls/Clipboard.h"
#include "platform/controls/EditControl.h"
#include "platform/ui/Input.h"
#include "platform/ui/Render.h"
#include "uiframework/controls/FdtComboBoxControl.h"
#include "uiframework/controls/FdtIPAddressControl.h"
#include "uiframework/controls/FdtOptionControl.h"
#include "uiframework/controls/tests/ControlTestSupport.h"

#include <cstring>

namespace {

using namespace controltest;
namespace ui = platform::ui;

// Tags count up from 230, so Units(3) gives mbar 230, psi 231 and kPa 232. The count must not
// exceed the ten captions, as the loop does not check it.
CChoiceCollection Units(int count = 3)
{
    const wchar_t* captions[] = {L"mbar", L"psi", L"kPa", L"bar", L"inH2O", L"mmHg", L"Pa", L"MPa", L"torr", L"atm"};
    CChoiceCollection choices;
    for (int i = 0; i < count; ++i)
        choices.AddChoice(CChoice(captions[i], _bstr_t(std::to_wstring(230 + i).c_str()), 0));
    return choices;
}

// The same three choices as Units(3), in the form that a ControlData carries them.
const wchar_t* const kUnitsXml =
    L"<ChoiceCollection><Choice caption='mbar' tag='230'/><Choice caption='psi' tag='231'/>"
    L"<Choice caption='kPa' tag='232'/></ChoiceCollection>";

// Collects the combo, option and text events as short strings, so that a test can compare both
// their content and their number. The controls are created on the fixture's window and operated by
// clicks and keys; what they send arrives in the handler, which refuses it while refusal is set.
class SelectionTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        // The pick is noted before the refusal, so a refused pick is recorded too. The prefix
        // tells which kind of control sent it, and a combo adds its index, as in "combo 232 #2".
        edit.onEvent = [this](CUIEventBase* event) {
            if (auto* combo = dynamic_cast<CComboBoxSetEvent*>(event))
                picks.push_back("combo " + combo->GetChoice().GetTag().utf8() + " #" +
                                std::to_string(combo->GetSelectedIndex()));
            if (auto* option = dynamic_cast<COptionSetEvent*>(event))
                picks.push_back("option " + option->GetChoice().GetTag().utf8());
            if (auto* text = dynamic_cast<CTextDataSetEvent*>(event))
                picks.push_back("text " + text->GetValue().utf8());
            if (!refusal.empty())
                event->SetError(_bstr_t(refusal.c_str()));
            return true;
        };
    }
    // Asks the static window for its icon. The tests compare handles, so GetIconById has to return
    // the same handle for the same number.
    HICON IconOf(HWND window) { return reinterpret_cast<HICON>(::SendMessageW(window, STM_GETICON, 0, 0)); }
    std::vector<std::string> picks;
    std::string refusal;
};

TEST_F(SelectionTest, AComboSitsBesideItsLabelWithItsUnit)
{
    CFdtComboBoxControl combo(21, view.get(), &controller, true, false);
    combo.Create();
    EXPECT_EQ(PlacedIn(window.m_hWnd, combo.GetLabelWindow()), (RECT{0, 0, 120, 32}));
    EXPECT_EQ(PlacedIn(window.m_hWnd, combo.GetIconWindow()).left, 120);
    EXPECT_EQ(PlacedIn(window.m_hWnd, combo.m_hWnd).left, 146);
    EXPECT_EQ(PlacedIn(window.m_hWnd, combo.GetUnitWindow()), (RECT{306, 0, 336, 24}));
    // Moving shifts the parts together: the unit goes from 306 to 316 and from 0 to 40 and keeps
    // its size.
    combo.SetPosition(10, 40);
    EXPECT_EQ(PlacedIn(window.m_hWnd, combo.GetUnitWindow()), (RECT{316, 40, 346, 64}));
    EXPECT_EQ(combo.GetPosition().x, 10);
}

TEST_F(SelectionTest, AComboPickFiresOneEventAndShowsModifiedUntilTheNextUpdate)
{
    CFdtComboBoxControl combo(21, view.get(), &controller, true, false);
    combo.Create();
    combo.SetTag(L"12");
    // 231 is the tag of the second choice, hence index 1. The choices come in the same node as the
    // value and must be in the list before it can select one.
    combo.Update(Parse(L"<ControlData value='231'>" + std::wstring(kUnitsXml) + L"</ControlData>").node);
    EXPECT_EQ(::SendMessageW(combo.m_hWnd, CB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(picks.empty()) << "ControlData fires nothing";
    EXPECT_EQ(IconOf(combo.GetIconWindow()), GetIconById(34));
    SetFocus(combo.m_hWnd);
    // The key moves the selection from index 1 to 2 with the list closed, and that alone sends the
    // event.
    ui::Key(VK_DOWN, 0, combo.m_hWnd);
    Pump();
    EXPECT_EQ(picks, (std::vector<std::string>{"combo 232 #2"}));
    EXPECT_EQ(combo.GetState(), 4);
    EXPECT_EQ(IconOf(combo.GetIconWindow()), GetIconById(31)) << "the direct mapping shows 31 for modified";
    EXPECT_EQ(view->TooltipOf(combo.GetIconWindow()), "This value is modified!");

    refusal = "Not in this mode";
    // The pick of 231 is refused by the handler, so the state becomes 5 and the tooltip shows the
    // handler's text.
    ui::Key(VK_UP, 0, combo.m_hWnd);
    Pump();
    EXPECT_EQ(combo.GetState(), 5);
    EXPECT_EQ(view->TooltipOf(combo.GetIconWindow()), "Not in this mode");
    // This node brings a value but no choices; the list filled earlier stays, as the selection of
    // 230 further down shows.
    combo.Update(Parse(L"<ControlData value='231'/>").node);
    EXPECT_EQ(combo.GetState(), 0) << "the next update without a semantic error clears it";

    // Being unavailable gives state 6 but does not stop the value: 230 still selects index 0.
    combo.Update(Parse(L"<ControlData available='0' value='230'/>").node);
    EXPECT_EQ(::SendMessageW(combo.m_hWnd, CB_GETCURSEL, 0, 0), 0) << "the value selects again after the clearing";
    EXPECT_EQ(combo.GetState(), 6);
}

TEST_F(SelectionTest, AnOpenedComboIsSevenItemsTallAndEqualChoicesLeaveItOpen)
{
    CFdtComboBoxControl combo(21, view.get(), &controller, false, false);
    combo.Create();
    // Ten choices are more than the seven rows that the opened list may take, so its height is
    // really limited.
    combo.SetChoices(Units(10));
    // The number of fills so far; the checks below compare against it, so it does not matter how
    // many the setup needed.
    const int fills = combo.GetFillCount();
    ui::Click(combo.m_hWnd, POINT{20, 8});
    Pump();
    // The height and the refill checks make sense on an open list alone, so the test stops if the
    // click did not open it.
    ASSERT_TRUE(::SendMessageW(combo.m_hWnd, CB_GETDROPPEDSTATE, 0, 0));
    // Index -1 asks for the height of the selection field instead of that of a list item.
    const int field = static_cast<int>(::SendMessageW(combo.m_hWnd, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    RECT dropped{};
    ::SendMessageW(combo.m_hWnd, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_EQ(dropped.bottom - dropped.top, 7 * field);
    const platform::RenderedImage picture = platform::RenderWindow(window.m_hWnd);
    EXPECT_GT(picture.Width(), 0);

    // The choices are written out from another Units(10), so the combo gets equal ones as new
    // objects and has to compare their content.
    std::wstring same = L"<ControlData><ChoiceCollection>";
    const CChoiceCollection units = Units(10);
    for (long i = 0; i < units.GetCount(); ++i)
        same += L"<Choice caption='" + units.GetAt(i).GetCaption().wstr() + L"' tag='" +
                units.GetAt(i).GetTag().wstr() + L"'/>";
    same += L"</ChoiceCollection></ControlData>";
    combo.Update(Parse(same).node);
    EXPECT_EQ(combo.GetFillCount(), fills) << "equal choices do not refill the list";
    EXPECT_TRUE(::SendMessageW(combo.m_hWnd, CB_GETDROPPEDSTATE, 0, 0));
    // Three choices instead of ten are a real difference, so the list is filled exactly once more.
    combo.Update(Parse(L"<ControlData>" + std::wstring(kUnitsXml) + L"</ControlData>").node);
    EXPECT_EQ(combo.GetFillCount(), fills + 1);
    ::SendMessageW(combo.m_hWnd, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(SelectionTest, OptionsInTheirThreeArrangements)
{
    struct Case {
        bool horizontal;
        // How many options go in a line before the next line begins. Both 0 and 4294967295, the
        // largest 32-bit number, give one single column.
        unsigned long each;
        std::vector<POINT> places;
        RECT bounds;
    };
    // The left edge of the first option. Columns are 210 apart and rows 26, and the places and
    // bounds below are built on these steps.
    const int x0 = 196;
    // Horizontal with 2 puts two options side by side and the third at y 26. Vertical with 1 puts
    // two below each other and the third in the next column. Both have two columns and two rows,
    // so the bounds are equal: 210 + 200 = 410 wide from x0, and 26 + 16 = 42 high.
    const Case cases[] = {
        {false, 4294967295ul, {{x0, 0}, {x0, 26}, {x0, 52}}, RECT{0, 0, x0 + 200, 68}},
        {true, 2, {{x0, 0}, {x0 + 210, 0}, {x0, 26}}, RECT{0, 0, x0 + 410, 42}},
        {false, 1, {{x0, 0}, {x0, 26}, {x0 + 210, 0}}, RECT{0, 0, x0 + 410, 42}},
        {false, 0, {{x0, 0}, {x0, 26}, {x0, 52}}, RECT{0, 0, x0 + 200, 68}},
    };
    for (const Case& c : cases) {
        CFdtOptionControl option(31, view.get(), &controller, false, false);
        // Arrangement and choices are set before Create, which then places the options
        // accordingly.
        option.SetArrangement(c.horizontal, c.each);
        option.SetChoices(Units(3));
        option.Create();
        // The loop below indexes three options, so a wrong number has to end the test first.
        ASSERT_EQ(option.Options().size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            const RECT r = PlacedIn(window.m_hWnd, option.Options()[i]->m_hWnd);
            EXPECT_EQ(r.left, c.places[i].x) << i << " each " << c.each;
            EXPECT_EQ(r.top, c.places[i].y) << i << " each " << c.each;
        }
        // The rectangle is in screen coordinates, so its two corners are converted before the
        // comparison. It starts at 0, not at x0, because it includes the label area.
        RECT bounds = option.GetBoundingRect();
        POINT a{bounds.left, bounds.top};
        POINT b{bounds.right, bounds.bottom};
        ScreenToClient(window.m_hWnd, &a);
        ScreenToClient(window.m_hWnd, &b);
        EXPECT_EQ((RECT{a.x, a.y, b.x, b.y}), c.bounds) << "each " << c.each;
        option.SetPosition(10, 40);
        EXPECT_EQ(PlacedIn(window.m_hWnd, option.Options()[0]->m_hWnd).left, x0 + 10);
        // The caption window starts 16 to the right of its option and has to move along with it:
        // 10 + 16 = 26.
        EXPECT_EQ(PlacedIn(window.m_hWnd, option.Options()[0]->m_captionWindow).left, x0 + 26);
    }
}

TEST_F(SelectionTest, AClickOnAnOptionFiresOnceAndOnTheCheckedOneNothing)
{
    CFdtOptionControl option(31, view.get(), &controller, false, false);
    option.SetChoices(Units(3));
    option.Create();
    option.Update(Parse(L"<ControlData/>").node);
    EXPECT_EQ(::SendMessageW(option.Options()[0]->m_hWnd, BM_GETCHECK, 0, 0), BST_CHECKED)
        << "no value checks the first option";
    // The first option is already checked by the Update, so the click changes nothing and sends
    // nothing.
    ui::Click(option.Options()[0]->m_hWnd, POINT{5, 8});
    Pump();
    EXPECT_TRUE(picks.empty());
    ui::Click(option.Options()[2]->m_hWnd, POINT{5, 8});
    Pump();
    EXPECT_EQ(picks, (std::vector<std::string>{"option 232"}));
    // A value from the ControlData moves the check mark without an event, so the list still holds
    // the one click.
    option.Update(Parse(L"<ControlData value='231'/>").node);
    EXPECT_EQ(::SendMessageW(option.Options()[1]->m_hWnd, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(picks.size(), 1u);
}

TEST_F(SelectionTest, ADisabledGroupKeepsItsCaptionsBlackAndGivesUpTheFocus)
{
    CFdtOptionControl option(31, view.get(), &controller, false, false);
    option.SetChoices(Units(2));
    option.Create();
    // The focus has to be on an option first, or giving it up would prove nothing.
    SetFocus(option.Options()[0]->m_hWnd);
    option.EnableOptions(false);
    EXPECT_NE(GetFocus(), option.Options()[0]->m_hWnd);
    // A disabled button draws its own text grey. The caption is therefore a separate window, shown
    // while the group is disabled and hidden again when it is enabled.
    HWND caption = option.Options()[0]->m_captionWindow;
    EXPECT_TRUE(IsWindowVisible(caption));
    const RECT r = PlacedIn(window.m_hWnd, caption);
    const platform::RenderedImage picture = platform::RenderWindow(window.m_hWnd);
    // One black pixel is enough, and both loops stop at the first one found.
    bool black = false;
    for (int y = r.top; y < r.bottom && !black; ++y)
        for (int x = r.left; x < r.right && !black; ++x)
            black = picture.Pixel(x, y) == RGB(0, 0, 0);
    EXPECT_TRUE(black) << "the caption shows in the normal text colour";
    option.EnableOptions(true);
    EXPECT_FALSE(IsWindowVisible(caption));
    // The text stays with the option itself too, which shows it again once the caption window is
    // hidden.
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(option.Options()[0]->m_hWnd).utf8(), "mbar");
}

// A displayed address can differ from the text in the node, as with leading zeros or a faulty
// value. Sending it on a mere change of focus would overwrite the original, so leaving sends only
// after a user's change.
TEST_F(SelectionTest, TheIPAddressControlSendsOnlyWhatTheUserChanged)
{
    struct Case {
        const wchar_t* value;
        const char* shown;
    };
    const Case cases[] = {
        {L"192.168.1.10", "192.168.1.10"},
        {L"192.168.001.010", "192.168.1.10"},
        {L"1.2.3", "0.0.0.0"},
        {L"1.2.3.4.5", "0.0.0.0"},
        {L"1.2.3.256", "0.0.0.0"},
        {L"1..3.4", "0.0.0.0"},
        {L"", "0.0.0.0"},
        {L"1.2.3.-4", "0.0.0.0"},
    };
    HWND other = CreatePlainButton(window.m_hWnd, 500, 400);
    for (const Case& c : cases) {
        picks.clear();
        CFdtIPAddressControl ip(41, view.get(), &controller, false, false);
        ip.Create();
        ip.Update(Parse(std::wstring(L"<ControlData value='") + c.value + L"'/>").node);
        EXPECT_EQ(ip.GetAddressText().utf8(), c.shown) << _bstr_t(c.value).utf8();
        SetFocus(ip.GetField(0));
        // Moving between two fields stays inside the control; the step to the other button is the
        // one that leaves it.
        SetFocus(ip.GetField(1));
        SetFocus(other);
        Pump();
        EXPECT_TRUE(picks.empty()) << "tabbing through writes nothing: " << _bstr_t(c.value).utf8();
    }
    CFdtIPAddressControl ip(41, view.get(), &controller, false, false);
    ip.Create();
    EXPECT_EQ(PlacedIn(window.m_hWnd, ip.m_hWnd).left, 146);
    ip.Update(Parse(L"<ControlData value='10.0.0.1'/>").node);
    SetFocus(ip.GetField(3));
    ui::Key(VK_RETURN, 0, ip.GetField(3));
    // The second Return sends the same address again, as Return does not ask whether anything
    // changed.
    ui::Key(VK_RETURN, 0, ip.GetField(3));
    Pump();
    EXPECT_EQ(picks, (std::vector<std::string>{"text 10.0.0.1", "text 10.0.0.1"})) << "Return always sends";
    ::SendMessageW(ip.GetField(3), EM_SETSEL, 0, -1);
    // The 7 replaces the selected 1 of the last field, which gives 10.0.0.7.
    ui::Type(L"7", ip.GetField(3));
    Pump();
    SetFocus(other);
    Pump();
    EXPECT_EQ(picks.back(), "text 10.0.0.7") << "a change sends when the focus leaves";
    const size_t sent = picks.size();
    SetFocus(ip.GetField(0));
    // The key-down may have gone to another window that then passed the focus on. Such a lone
    // key-up must not send an address.
    ui::KeyUp(VK_RETURN, ip.GetField(0));
    Pump();
    EXPECT_EQ(picks.size(), sent) << "a Return's key-up without its key-down";

    refusal = "Address in use";
    ui::Key(VK_RETURN, 0, ip.GetField(0));
    Pump();
    EXPECT_EQ(ip.GetState(), 5);
    // The direct icon mapping shows 30 for a refused entry, where a modified one has 31.
    EXPECT_EQ(IconOf(ip.GetIconWindow()), GetIconById(30));
    EXPECT_EQ(view->TooltipOf(ip.GetIconWindow()), "Address in use");
}

TEST_F(SelectionTest, PastingIntoAnAddressFieldChangesNothingAndTheFieldsShow)
{
    CFdtIPAddressControl ip(41, view.get(), &controller, false, false);
    ip.Create();
    ip.Update(Parse(L"<ControlData value='192.168.1.10'/>").node);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // An array, so that sizeof gives the bytes of the text with its terminating zero; a pointer
    // would give its own size.
    const wchar_t text[] = L"99";
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
    std::memcpy(GlobalLock(block), text, sizeof text);
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
    ::SendMessageW(ip.GetField(0), EM_SETSEL, 0, -1);
    ::SendMessageW(ip.GetField(0), WM_PASTE, 0, 0);
    // 99 would be a valid number for the field, so it is the paste itself that is turned down, not
    // its content.
    EXPECT_EQ(ip.GetAddressText().utf8(), "192.168.1.10");
    const platform::RenderedImage picture = platform::RenderWindow(window.m_hWnd);
    for (int i = 0; i < 4; ++i) {
        const RECT r = PlacedIn(window.m_hWnd, ip.GetField(i));
        bool ink = false;
        // Looks for one black pixel within the field, which shows that its number is drawn and not
        // just stored.
        for (int y = r.top; y < r.bottom && !ink; ++y)
            for (int x = r.left; x < r.right && !ink; ++x)
                ink = picture.Pixel(x, y) == RGB(0, 0, 0);
        EXPECT_TRUE(ink) << "field " << i << " shows its number";
    }
    // Hiding applies to the label as well as to the address box, even though the same node also
    // brings a new value.
    ip.Update(Parse(L"<ControlData value='1.2.3.4' visible='0'/>").node);
    EXPECT_FALSE(IsWindowVisible(ip.m_hWnd));
    EXPECT_FALSE(IsWindowVisible(ip.GetLabelWindow()));
}

} // namespace
