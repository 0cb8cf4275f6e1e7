// The controls in the views the shell builds from a layout description, with the real control
// factory and the custom control factory: each control placed by the view's layout below the one
// before, fed its ControlData by tag, its input reaching the edit model through the controller,
// and an edit model that loads the layout again inside its handler.
#include "platform/controls/ComboBoxControl.h"
#include "platform/controls/TreeView.h"
#include "platform/ui/Input.h"
#include "platform/ui/ResourceFile.h"
#include "uiframework/controls/CustomControlFactory.h"
#include "uiframework/controls/FdtBitControl.h"
#include "uiframework/controls/FdtBitEnumeratedControl.h"
#include "uiframework/controls/FdtComboBoxControl.h"
#include "uiframework/controls/FdtCustomComboBoxControl.h"
#include "uiframework/controls/FdtDatePickerControl.h"
#include "uiframework/controls/FdtLEDControl.h"
#include "uiframework/controls/FdtTextControl.h"
#include "uiframework/controls/tests/ComponentRegistration.h"
#include "uiframework/controls/tests/ControlTestSupport.h"
#include "uiframework/shell/ActionArea.h"
#include "uiframework/shell/FdtSplitterWindow.h"
#include "uiframework/shell/GenericApplicationView.h"
#include "uiframework/shell/MessageHooks.h"
#include "uiframework/shell/tests/TreeNavigation.h"

namespace {

using namespace controltest;
namespace ui = platform::ui;

// Follows the whole path from a layout description to an edit model event: the controller builds
// the view and its controls from the XML, UpdateControlData hands out values by tag, and simulated
// input travels back through the controller to the fake edit model. The fixture notes input events
// as short strings in sent, and the optional onSent lets a test act from inside the edit model's
// handler. Views belong to the controller, so a view pointer is good only until its layout is
// loaded again.
const wchar_t* const kView = LR"(<GenericView viewId="1005" layoutManager="SingleColumnLayout">
    <FdtTextControl controlId="1" tag="urv" label="Upper range value"/>
    <FdtComboBoxControl controlId="2" tag="unit" label="Pressure unit">
      <Choice caption="mbar" tag="237"/><Choice caption="psi" tag="6"/></FdtComboBoxControl>
    <FdtBitEnumeratedControl controlId="3" tag="mask" label="Alarm mask">
      <BitEnumerator value="1" label="Sensor failure"/><BitEnumerator value="2" label="Range"/>
    </FdtBitEnumeratedControl>
    <FdtCustomComboBoxControl controlId="4" tag="damping" label="Damping">
      <Choice caption="Off" tag="0"/><Choice caption="Low" tag="1"/><Choice caption="High" tag="2"/>
    </FdtCustomComboBoxControl>
    <FdtBitControl controlId="5" tag="status" bitMask="4"/>
    <FdtDatePickerControl controlId="6" tag="date" label="Calibration date"/>
    <FdtLEDControl controlId="7" tag="leds" label="Device status"/>
  </GenericView>)";

// Values refer to the layout by choice tag or by bit: unit 6 is the tag of psi, the second choice,
// and mask 2 is the Range bit. The enumerators of status and leds are missing in the layout and
// arrive here with the data.
const wchar_t* const kViewData = LR"(<ViewData>
    <ControlData tag="urv" value="250"/>
    <ControlData tag="unit" value="6"/>
    <ControlData tag="mask" value="2"/>
    <ControlData tag="damping" value="1"/>
    <ControlData tag="status" value="4"><BitEnumerator value="4" label="Loop current fixed" status="warning"/>
    </ControlData>
    <ControlData tag="date" value="2024-03-14"/>
    <ControlData tag="leds" value="1"><BitEnumerator value="1" label="Failure" status="failure"/></ControlData>
  </ViewData>)";

// Text rows in two columns, the units of some arriving with the data only.
const wchar_t* const kUnitsView = LR"(<GenericView viewId="1006" layoutManager="MultiColumnLayout">
    <FdtTextControl controlId="1" tag="lrv" label="Lower range value"/>
    <FdtTextControl controlId="2" tag="urv" label="Upper range value"/>
    <FdtTextControl controlId="3" tag="damping" label="Damping"><Location column="1"/></FdtTextControl>
    <FdtNumericControl controlId="4" tag="pv" label="Primary value"><Location column="1"/></FdtNumericControl>
    <FdtTextControl controlId="5" tag="message" label="Message"/>
  </GenericView>)";

// Puts the shell's frame around the base fixture's window: a splitter with a navigation tree on
// the left and a host window on the right. The controller gets plain pointers to the members
// below, so they have to outlive its use of them.
class ControlsInRealViewsTest : public ControlFixture {
protected:
    void SetUp() override
    {
        // The registration runs on the first call in the process and its result is kept, so one
        // failure fails all later tests of this fixture too.
        ASSERT_TRUE(RegisterComponentLibraries());
        // The views' dialog comes from the control library's resource file.
        const char* folder = std::getenv("ZELK_TEST_DATA");
        // A fatal assertion, because the std::string built from the folder below must not get a
        // null pointer.
        ASSERT_TRUE(folder);
        std::string error;
        ASSERT_TRUE(platform::ui::UseResourceFile(CActionArea::GetResourceInstance(),
                                                  std::string(folder) + "/ControlsViews.rc", &error))
            << error;
        // The base fixture creates the window that becomes the splitter's parent, so it has to run
        // before the frame is built.
        ControlFixture::SetUp();
        RECT place{0, 0, 640, 480};
        ASSERT_NE(splitter.Create(window.m_hWnd, place, nullptr, 0x56010000, 0x10200), nullptr);
        tree = CreateWindowExW(0, WC_TREEVIEWW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 100, 400, splitter,
                               nullptr, nullptr, nullptr);
        // A provisional size: the splitter gives its panes their real size when it lays them out.
        RECT small{0, 0, 10, 10};
        ASSERT_TRUE(right.Create(splitter, small, L"", WS_CHILD | WS_VISIBLE));
        splitter.SetSplitterPane(WTL::SPLIT_PANE_LEFT, tree);
        splitter.SetSplitterPane(WTL::SPLIT_PANE_RIGHT, right.m_hWnd);
        splitter.SetSplitterPos(100);
        // The member starts with a null tree because no window exists at construction. It gets the
        // real one here, before the controller receives its address.
        navigation = shelltest::TreeNavigation(tree);
        controller.SetSplitter(&splitter);
        controller.SetDialogMessageHook(&key);
        controller.SetNavigationArea(&navigation);
        controller.SetCustomControlFactory(&custom);
        // A recognised event adds its kind and value, such as "bits 3", so that a single
        // comparison of sent checks content, order and number of events.
        edit.onEvent = [this](CUIEventBase* event) {
            if (auto* text = dynamic_cast<CTextDataSetEvent*>(event))
                sent.push_back("text " + text->GetValue().utf8());
            if (auto* combo = dynamic_cast<CComboBoxSetEvent*>(event))
                sent.push_back("combo " + combo->GetChoice().GetTag().utf8());
            if (auto* date = dynamic_cast<CGenericSetEvent*>(event))
                sent.push_back("date " + date->GetValue().utf8());
            if (auto* bits = dynamic_cast<CBitEnumSetEvent*>(event))
                sent.push_back("bits " + std::to_string(bits->GetBitValue()));
            // The views' own events (activation) are no input.
            if (onSent && (dynamic_cast<CTextDataSetEvent*>(event) || dynamic_cast<CComboBoxSetEvent*>(event) ||
                           dynamic_cast<CGenericSetEvent*>(event)))
                onSent();
            return true;
        };
    }
    void TearDown() override
    {
        // Reset comes first, while the splitter, hook, navigation and factory that the controller
        // was given are alive. As members of the derived class they are destroyed before the
        // controller in the base, and the base TearDown destroys the window they sit in.
        controller.Reset();
        ControlFixture::TearDown();
    }
    // Wraps the view fragment in the description's outer elements, loads it and activates the
    // view. The id has to equal the fragment's viewId attribute, 1005 for kView and 1006 for
    // kUnitsView. The result is null, with nothing activated, when no generic view is found under
    // the id.
    CGenericApplicationView* Load(const wchar_t* layout = kView, long viewId = 1005)
    {
        controller.LoadLayout(_bstr_t((std::wstring(L"<UILayoutDescription><ApplicationArea>") + layout +
                                       L"</ApplicationArea></UILayoutDescription>")
                                          .c_str()));
        auto* built = dynamic_cast<CGenericApplicationView*>(controller.GetView(viewId));
        if (built)
            controller.ActivateView(viewId);
        return built;
    }
    // Every control's rectangle in the view, by control id.
    static std::vector<RECT> Rectangles(CGenericApplicationView* view)
    {
        std::vector<RECT> rectangles;
        for (const auto& [id, control] : view->GetControls()) {
            auto* item = dynamic_cast<ILayoutItem*>(control);
            // A control that is no layout item adds an empty rectangle at the origin and is not
            // skipped, so the entries of two calls still pair up by index.
            const POINT at = item ? item->GetPosition() : POINT{};
            const SIZE size = item ? item->GetSize() : SIZE{};
            rectangles.push_back(RECT{at.x, at.y, at.x + size.cx, at.y + size.cy});
        }
        return rectangles;
    }
    // Null for an id the view does not hold and also for a control of another type, so the type
    // asked for must match the layout's element: in kView, id 1 is an FdtTextControl.
    template <class Control> Control* Find(CGenericApplicationView* view, long id)
    {
        const auto found = view->GetControls().find(static_cast<int>(id));
        return found == view->GetControls().end() ? nullptr : dynamic_cast<Control*>(found->second);
    }

    CFdtSplitterWindow splitter;
    HWND tree = nullptr;
    ViewWindow right;
    shelltest::TreeNavigation navigation{nullptr};
    CDialogMessageHook key;
    CCustomControlFactory custom;
    std::vector<std::string> sent;
    // Called inside the edit model's handler for text, combo and generic set events, after the
    // string is in sent. Bit events do not call it, and left empty it does nothing.
    std::function<void()> onSent;
};

TEST_F(ControlsInRealViewsTest, TheViewPlacesEveryControlBelowTheOneBeforeAndFeedsItsData)
{
    CGenericApplicationView* view = Load();
    ASSERT_TRUE(view);
    ASSERT_EQ(view->GetControls().size(), 7u) << "the custom factory built the second library's controls";
    // Starting at -1 lets the first control sit at y 0. If that one is 24 high, bottom becomes 24
    // and the next control may start at 24 but not at 23. This needs the controls to come in id
    // order, which is their order in the layout.
    int bottom = -1;
    for (const auto& [id, control] : view->GetControls()) {
        auto* item = dynamic_cast<ILayoutItem*>(control);
        ASSERT_TRUE(item);
        const POINT at = item->GetPosition();
        EXPECT_GE(at.y, bottom) << control->GetTypeName().utf8() << " overlaps the control before";
        bottom = at.y + item->GetSize().cy;
    }

    view->UpdateControlData(_bstr_t(kViewData));
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(Find<CFdtTextControl>(view, 1)->GetBoxWindow()), _bstr_t(L"250"));
    // The value 6 is matched against the choices' tags and not used as an index: psi is at index
    // 1.
    EXPECT_EQ(SendMessageW(Find<CFdtComboBoxControl>(view, 2)->m_hWnd, CB_GETCURSEL, 0, 0), 1);
    auto* mask = Find<CFdtBitEnumeratedControl>(view, 3);
    ASSERT_TRUE(mask);
    // Value 2 is binary 10, so the second box (bit value 2) is checked and the first (bit value 1)
    // is not.
    EXPECT_EQ(SendMessageW(mask->GetBox(1)->m_hWnd, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(mask->GetBox(0)->m_hWnd, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(Find<CFdtCustomComboBoxControl>(view, 4)->m_hWnd, CB_GETCURSEL, 0, 0), 1);
    auto* bit = Find<CFdtBitControl>(view, 5);
    ASSERT_EQ(bit->GetRows().size(), 1u);
    // The row exists because the data brought an enumerator for bit 4, and it is lit because the
    // value 4 has that bit set.
    EXPECT_TRUE(bit->GetRows()[0]->IsLit());
    EXPECT_EQ(CFdtDatePickerControl::DateText(Find<CFdtDatePickerControl>(view, 6)->GetPickerDate()).utf8(),
              "2024-03-14");
    EXPECT_EQ(Find<CFdtLEDControl>(view, 7)->GetLeds().size(), 1u);
    EXPECT_TRUE(sent.empty()) << "ControlData sends nothing back";

    // The rows that arrived made their controls taller: the layout keeps them apart.
    bottom = -1;
    for (const auto& [id, control] : view->GetControls()) {
        auto* item = dynamic_cast<ILayoutItem*>(control);
        EXPECT_GE(item->GetPosition().y, bottom) << control->GetTypeName().utf8();
        bottom = item->GetPosition().y + item->GetSize().cy;
    }
}

TEST_F(ControlsInRealViewsTest, AfterEachUpdateEveryControlSitsWhereAFreshArrangementPutsIt)
{
    // Applied one after the other to the same view, so units both come and go: the first update
    // has none, the second gives them to lrv, damping and pv, and the third empties that of lrv
    // and adds one to urv. Tags left out of an update are part of the case.
    const wchar_t* const updates[] = {
        LR"(<ViewData><ControlData tag="lrv" value="0"/><ControlData tag="urv" value="250"/>
            <ControlData tag="damping" value="0.4"/><ControlData tag="pv" value="12"/>
            <ControlData tag="message" value="none"/></ViewData>)",
        LR"(<ViewData><ControlData tag="lrv" value="0" unit="mbar"/><ControlData tag="urv" value="250"/>
            <ControlData tag="damping" value="0.4" unit="s"/><ControlData tag="pv" value="12" unit="mbar"/>
            </ViewData>)",
        LR"(<ViewData><ControlData tag="lrv" value="0" unit=""/><ControlData tag="urv" value="1" unit="kPa"/>
            </ViewData>)",
    };
    CGenericApplicationView* view = Load(kUnitsView, 1006);
    ASSERT_TRUE(view);
    ASSERT_EQ(view->GetControls().size(), 5u);
    for (const wchar_t* update : updates) {
        view->UpdateControlData(_bstr_t(update));
        // Taken before Relayout on purpose. If the update had left a control at an outdated place,
        // the forced arrangement would move it and the two lists would differ.
        const std::vector<RECT> updated = Rectangles(view);
        view->Relayout();
        EXPECT_EQ(Rectangles(view), updated) << _bstr_t(update).utf8();
    }
}

TEST_F(ControlsInRealViewsTest, InputInTheViewReachesTheEditModelOnceForEachConfirmedChange)
{
    CGenericApplicationView* view = Load();
    ASSERT_TRUE(view);
    view->UpdateControlData(_bstr_t(kViewData));
    HWND box = Find<CFdtTextControl>(view, 1)->GetBoxWindow();
    SetFocus(box);
    // End puts the caret behind "250", so typing 0 makes 2500, and Return confirms it.
    ui::Key(VK_END, 0, box);
    ui::Type(L"0", box);
    ui::Key(VK_RETURN, 0, box);
    Pump();
    // The mask holds 2 from the data, and the first box adds 1, which gives 3. No Return is needed
    // here.
    ui::Click(Find<CFdtBitEnumeratedControl>(view, 3)->GetBox(0)->m_hWnd, POINT{6, 8});
    Pump();
    HWND damping = Find<CFdtCustomComboBoxControl>(view, 4)->m_hWnd;
    SetFocus(damping);
    // Down moves from Low (index 1) to High, whose tag is 2. Return then confirms the choice.
    ui::Key(VK_DOWN, 0, damping);
    Pump();
    ui::Key(VK_RETURN, 0, damping);
    Pump();
    // The whole vector is compared, so a value sent a second time, for instance when the focus
    // leaves the text box after Return, would show up as an extra entry.
    EXPECT_EQ(sent, (std::vector<std::string>{"text 2500", "bits 3", "combo 2"}));
}

TEST_F(ControlsInRealViewsTest, AnEditModelThatLoadsTheLayoutAgainInsideItsHandlerLeavesNothingBehind)
{
    CGenericApplicationView* view = Load();
    ASSERT_TRUE(view);
    view->UpdateControlData(_bstr_t(kViewData));
    int reloads = 0;
    onSent = [&] {
        ++reloads;
        // Replaces the view while one of its controls is still sending its event, so that
        // control's window goes away with its own call on the stack. The pointer view must not be
        // used after this.
        Load();
    };
    HWND damping = Find<CFdtCustomComboBoxControl>(view, 4)->m_hWnd;
    SetFocus(damping);
    ui::Key(VK_DOWN, 0, damping);
    ui::Key(VK_RETURN, 0, damping);
    Pump();
    // A count of 1 shows that neither the teardown of the old view nor the building of the new one
    // sent a further input event.
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(IsWindow(damping)) << "the old view went with its controls";
    // The reload happened in the handler, so the new view is fetched from the controller by its
    // id.
    CGenericApplicationView* again = dynamic_cast<CGenericApplicationView*>(controller.GetView(1005));
    ASSERT_TRUE(again);
    // A freshly loaded view has no values yet. Without this the box would not hold the 250 that
    // the typed 1 extends to 2501.
    again->UpdateControlData(_bstr_t(kViewData));
    HWND box = Find<CFdtTextControl>(again, 1)->GetBoxWindow();
    SetFocus(box);
    ui::Key(VK_END, 0, box);
    ui::Type(L"1", box);
    ui::Key(VK_RETURN, 0, box);
    Pump();
    EXPECT_EQ(reloads, 2);

    // The text event loaded the layout once more, so again is outdated as well and the third view
    // is fetched.
    CGenericApplicationView* third = dynamic_cast<CGenericApplicationView*>(controller.GetView(1005));
    ASSERT_TRUE(third);
    third->UpdateControlData(_bstr_t(kViewData));
    HWND picker = Find<CFdtDatePickerControl>(third, 6)->m_hWnd;
    SetFocus(picker);
    // Up raises the month by one, from 2024-03-14 to 2024-04-14.
    ui::Key(VK_UP, 0, picker);
    ui::Key(VK_RETURN, 0, picker);
    Pump();
    EXPECT_EQ(reloads, 3);
    // The list belongs to the fixture and outlives the views, so it holds one entry from each of
    // the three.
    EXPECT_EQ(sent, (std::vector<std::string>{"combo 2", "text 2501", "date 2024-04-14"}));
}

} // namespace
