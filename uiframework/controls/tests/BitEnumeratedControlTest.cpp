// The bit-enumerated control: its check boxes in both looks, the value they show, the events a
// click sends through the input path, and the factory's row.
#include "platform/ui/Input.h"
#include "platform/ui/Render.h"
#include "uiframework/controls/FdtBitEnumeratedControl.h"
#include "uiframework/controls/tests/ControlTestSupport.h"
#include "uiframework/shell/DefaultLabelWidth.h"
#include "uiframework/shell/FdtControlFactory.h"

namespace {

using namespace controltest;
namespace ui = platform::ui;

class BitEnumeratedTest : public ControlFixture {
protected:
    // The label width is fixed at 120 because the expected positions in the geometry test depend
    // on it.
    void SetUp() override
    {
        ControlFixture::SetUp();
        DefaultLabelWidth() = 120;
        // The kind is checked before the static_cast, which makes no check of its own. Events of
        // other kinds are accepted but not recorded.
        edit.onEvent = [this](CUIEventBase* event) {
            if (event->GetKind() == kBitEnumSetEventKind) {
                auto* bits = static_cast<CBitEnumSetEvent*>(event);
                sent.push_back({bits->GetBitValue(), bits->IsValueValid()});
            }
            return true;
        };
    }
    // The three items cover the distinct cases: a single bit, an item of two bits (0x6), and the
    // highest bit, which would turn negative in a signed 32-bit number. The items are set before
    // Create, which makes their boxes. Without a controller the control gets a null pointer and
    // has nowhere to send events.
    std::unique_ptr<CFdtBitEnumeratedControl> Make(bool withController = true)
    {
        CBitEnumeratorList bits;
        bits.Add(CBitEnumerator(L"Sensor failure", L"The sensor does not answer", 0x1));
        bits.Add(CBitEnumerator(L"Range", L"", 0x6));
        bits.Add(CBitEnumerator(L"Overflow", L"", 0x80000000u));
        auto control = std::make_unique<CFdtBitEnumeratedControl>(9, view.get(), withController ? &controller : nullptr,
                                                                  false, false);
        control->SetBitEnumerators(bits);
        control->Create();
        control->SetTag(L"status");
        return control;
    }
    // Asks the box's window, so a test can tell the mark on screen from the value the control
    // holds.
    static bool Checked(const CFdtBitEnumeratedControl& control, int i)
    {
        return SendMessageW(control.GetBox(i)->m_hWnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    // The point lies inside the 16 by 16 box of the read-only look, so it hits the window in
    // either look. Pump then handles the queued messages before the test looks at the result.
    void ClickBox(const CFdtBitEnumeratedControl& control, int i)
    {
        ui::Click(control.GetBox(i)->m_hWnd, POINT{6, 8});
        Pump();
    }
    // The value of each event and whether it passed validation, in the order sent.
    std::vector<std::pair<ULONG, bool>> sent;
    CDefaultLabelWidthScope labelWidth;
};

TEST_F(BitEnumeratedTest, GeometryWithThreeItemsInBothLooks)
{
    auto control = Make();
    // The label width depends on the font, so it is asked from the control and the expected
    // rectangles are built on it.
    const int w = control->GetWidestItemLabel();
    ASSERT_GT(w, 0);
    // The same control switches from editable to read-only, so the second pass also shows that the
    // change of look takes effect on existing boxes.
    for (const bool editable : {true, false}) {
        SCOPED_TRACE(editable);
        control->SetItemsEditable(editable);
        for (int i = 0; i < 3; ++i) {
            const RECT box = PlacedIn(window.m_hWnd, control->GetBox(i)->m_hWnd);
            // Rows are 26 apart and 16 high, so they start at 0, 26 and 52. An editable box
            // includes its text and reaches to 146 + w + 25. A read-only box shrinks to the 16 of
            // its mark, ending at 162, and the companion label shows the text.
            EXPECT_EQ(box, (RECT{146, i * 26, editable ? 146 + w + 25 : 162, i * 26 + 16}));
            EXPECT_EQ(IsWindowVisible(control->GetBox(i)->GetCompanionLabel()) != FALSE, !editable);
            EXPECT_EQ(IsWindowEnabled(control->GetBox(i)->m_hWnd) != FALSE, editable);
        }
        // The label begins where the small box ends and stops where the editable box would. It
        // sits 1 below the row's top: 2 * 26 + 1 = 53.
        EXPECT_EQ(PlacedIn(window.m_hWnd, control->GetBox(2)->GetCompanionLabel()), (RECT{162, 53, 146 + w + 25, 67}));
        EXPECT_EQ(control->GetSize().cx, 146 + w + 25) << "the size never changes with the look";
        // Three rows take 2 * 26 + 16 = 68, with no gap after the last one.
        EXPECT_EQ(control->GetSize().cy, 68);
    }
    // Box and label must both move: the box to 146 + 10 = 156, the label of the second row to 20 +
    // 26 + 1 = 47.
    control->SetPosition(10, 20);
    EXPECT_EQ(PlacedIn(window.m_hWnd, control->GetBox(1)->m_hWnd).left, 156);
    EXPECT_EQ(PlacedIn(window.m_hWnd, control->GetBox(1)->GetCompanionLabel()).top, 20 + 27);
}

// The boxes are disabled in the read-only look, but their texts must not turn grey. The test draws
// the window and looks for the normal text colour in the first label.
TEST_F(BitEnumeratedTest, ReadOnlyTextsAreWindowTextColoured)
{
    auto control = Make();
    control->SetItemsEditable(false);
    const platform::RenderedImage picture = platform::RenderWindow(window.m_hWnd);
    // The picture is written to disk only when the environment variable names a folder; the check
    // itself does not need it.
    if (const char* folder = std::getenv("ZELK_PICTURE_DIR"))
        picture.WritePng(std::string(folder) + "/controls-bit-enumerated-readonly.png");
    const RECT label = PlacedIn(window.m_hWnd, control->GetBox(0)->GetCompanionLabel());
    // Counts the pixels that match the text colour exactly. Smoothed edges of letters are blends
    // and do not match, so a low threshold is enough to show that text was drawn in this colour.
    int text = 0;
    for (int y = label.top; y < label.bottom; ++y)
        for (int x = label.left; x < label.right; ++x)
            text += picture.Pixel(x, y) == GetSysColor(COLOR_WINDOWTEXT);
    EXPECT_GT(text, 10);
}

// A box is checked when the value has all of its bits, not just one: 2 & 6 is 2 and leaves the
// second box clear, while 6 & 6 is 6 and checks it.
TEST_F(BitEnumeratedTest, TheValueChecksTheBoxesOfAllTheirBits)
{
    auto control = Make();
    // 2147483655 is 0x80000007, which covers the three items together. When the value is not
    // available, the 7 in the same node is ignored: the value becomes 0 and the boxes are cleared.
    const struct {
        const wchar_t* xml;
        bool checks[3];
        ULONG value;
        int state;
    } cases[] = {
        {L"<ControlData value='1'/>", {true, false, false}, 1, 0},
        {L"<ControlData value='2'/>", {false, false, false}, 2, 0},
        {L"<ControlData value='6'/>", {false, true, false}, 6, 0},
        {L"<ControlData value='2147483655'/>", {true, true, true}, 0x80000007u, 0},
        {L"<ControlData available='0' value='7'/>", {false, false, false}, 0, 6},
        {L"<ControlData value='1' inconsistentFlag='mixed'/>", {true, false, false}, 1, 5},
        {L"<ControlData value='1' modified='1'/>", {true, false, false}, 1, 4},
    };
    // One control takes the cases in turn, so each update has to clear what the one before it set,
    // and the case after the unavailable one must recover.
    for (const auto& c : cases) {
        SCOPED_TRACE(_bstr_t(c.xml).utf8());
        EXPECT_FALSE(control->Update(Parse(c.xml).node));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Checked(*control, i), c.checks[i]) << i;
        EXPECT_EQ(control->GetValue(), c.value);
        EXPECT_EQ(control->GetState(), c.state);
    }
    EXPECT_TRUE(sent.empty()) << "updates fire nothing";
}

// A click changes the bits of its own item and keeps the others. From 1, the item 0x6 gives 1 | 6
// = 7 in one event, not one event per bit. The second click takes both bits away again and leaves
// 1.
TEST_F(BitEnumeratedTest, AClickSendsOneEventWithAllTheBitsOfItsBox)
{
    auto control = Make();
    control->Update(Parse(L"<ControlData value='1'/>").node);
    ClickBox(*control, 1);
    EXPECT_EQ(sent, (std::vector<std::pair<ULONG, bool>>{{7u, true}}));
    EXPECT_TRUE(Checked(*control, 1));
    ClickBox(*control, 1);
    EXPECT_EQ(sent.back(), (std::pair<ULONG, bool>{1u, true}));
    EXPECT_EQ(sent.size(), 2u);
}

// The box's bit is 2147483648, which lies within 0 to 4294967295. Read as a signed number it would
// be negative and fall below the minimum, so the valid flag and the state 0 show that the check is
// done unsigned.
TEST_F(BitEnumeratedTest, Bit31PassesAnUnsignedValidator)
{
    auto control = Make();
    control->Update(
        Parse(L"<ControlData value='0' valueType='EUInt32'><Validator type='numericRange' min='0' max='4294967295'/>"
              L"</ControlData>")
            .node);
    ClickBox(*control, 2);
    EXPECT_EQ(sent, (std::vector<std::pair<ULONG, bool>>{{0x80000000u, true}}));
    EXPECT_EQ(control->GetState(), 0);
}

// The three cases differ in what a click still does: not available and read-only leave the box
// unchecked, while a missing controller lets the value change and only the event is missing.
TEST_F(BitEnumeratedTest, NothingIsSentWhileNotAvailableReadOnlyOrWithoutController)
{
    {
        auto control = Make();
        control->Update(Parse(L"<ControlData available='0'/>").node);
        EXPECT_FALSE(IsWindowEnabled(control->GetBox(0)->m_hWnd)) << "an unknown value takes no click";
        // The click is aimed at the disabled box's window all the same, to show that neither the
        // value nor the mark changes.
        ClickBox(*control, 0);
        EXPECT_EQ(control->GetValue(), 0u);
        EXPECT_FALSE(Checked(*control, 0));
        // Available again, the boxes take clicks.
        control->Update(Parse(L"<ControlData value='0'/>").node);
        EXPECT_TRUE(IsWindowEnabled(control->GetBox(0)->m_hWnd));
    }
    {
        auto control = Make();
        control->SetReadOnly(true);
        control->Update(Parse(L"<ControlData value='0'/>").node);
        ClickBox(*control, 0);
        EXPECT_FALSE(Checked(*control, 0));
    }
    {
        // The box works on the control's own value, so 0 becomes 1 even with no controller to
        // tell.
        auto control = Make(false);
        control->Update(Parse(L"<ControlData value='0'/>").node);
        ClickBox(*control, 0);
        EXPECT_EQ(control->GetValue(), 1u) << "the value changes";
    }
    EXPECT_TRUE(sent.empty());
}

// An item with no bits counts as contained in any value, since 5 & 0 equals 0, so its box is
// checked. A click cannot change the value either, so the box must be checked again from the
// unchanged 5, and no event is sent because nothing changed.
TEST_F(BitEnumeratedTest, ABoxOfNoBitIsSetBackFromTheValue)
{
    CBitEnumeratorList bits;
    bits.Add(CBitEnumerator(L"Nothing", L"", 0));
    CFdtBitEnumeratedControl control(9, view.get(), &controller, false, false);
    control.SetBitEnumerators(bits);
    control.Create();
    control.Update(Parse(L"<ControlData value='5'/>").node);
    EXPECT_TRUE(Checked(control, 0));
    ClickBox(control, 0);
    EXPECT_TRUE(Checked(control, 0));
    EXPECT_EQ(control.GetValue(), 5u);
    EXPECT_TRUE(sent.empty());
}

TEST_F(BitEnumeratedTest, TheFactoryRowKeepsADisabledDescriptionReadOnly)
{
    Snippet snippet = Parse(L"<FdtBitEnumeratedControl tag='st' label='Status' enabled='0'>"
                            L"<BitEnumerator label='A' value='1'/><BitEnumerator label='B' tooltip='b' value='2'/>"
                            L"</FdtBitEnumeratedControl>");
    // The factory is a shared instance, but the control it returns belongs to the caller.
    std::unique_ptr<IFdtControl> control(
        CFdtControlFactory::GetInstance().CreateControl(snippet.node, view.get(), &controller, nullptr));
    auto* bits = dynamic_cast<CFdtBitEnumeratedControl*>(control.get());
    ASSERT_TRUE(bits);
    EXPECT_EQ(bits->GetItemCount(), 2);
    EXPECT_EQ(view->TooltipOf(bits->GetBox(1)->m_hWnd), "b");
    // The tooltip goes to the label as well as the box, because in the read-only look the text is
    // shown by the label and the box covers just the mark.
    EXPECT_EQ(view->TooltipOf(bits->GetBox(1)->GetCompanionLabel()), "b");
    // The description's enabled='0' makes the control read-only for good, so enabled='1' in later
    // data does not open the boxes. The visible companion label confirms that the read-only look
    // is in use.
    control->Update(Parse(L"<ControlData value='3' enabled='1'/>").node);
    EXPECT_FALSE(IsWindowEnabled(bits->GetBox(0)->m_hWnd));
    EXPECT_TRUE(IsWindowVisible(bits->GetBox(0)->GetCompanionLabel()));
}

} // namespace
