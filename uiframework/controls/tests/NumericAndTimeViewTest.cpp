// A view built from a small layout description with a numeric field and a HART time picker: the
// controller's custom factory makes both, view data reach them by tag, what the user types reaches
// the edit model, and the view renders them where the layout puts them.
#include "platform/ui/DialogImpl.h"
#include "platform/ui/Input.h"
#include "platform/ui/Render.h"
#include "platform/ui/ResourceFile.h"
#include "uiframework/controls/CustomControlFactory.h"
#include "uiframework/controls/FdtHartTimePickerControl.h"
#include "uiframework/controls/FdtNumericControl.h"
#include "uiframework/controls/tests/ControlTestSupport.h"
#include "uiframework/shell/FdtSplitterWindow.h"
#include "uiframework/shell/GenericApplicationView.h"
#include "uiframework/shell/tests/TreeNavigation.h"

#include <cstdlib>

namespace {

using namespace controltest;
namespace ui = platform::ui;

// Sets up what the controller needs to build a view by itself: a splitter with a tree on the left
// and a pane on the right, the navigation area on that tree, and the factory for custom controls.
// Events from the controls are collected as text in sent.
class NumericAndTimeViewTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        // The views' dialog templates, from the shell tests' resource file.
        const std::string resources =
            std::string(ZELK_CONTROLDATA_GOLDEN) + "/../../../../../uiframework/shell/tests/data/ShellTest.rc";
        std::string error;
        ASSERT_TRUE(
            platform::ui::UseResourceFile(ATL::CDialogImpl<ATL::CWindow>::GetResourceInstance(), resources, &error))
            << error;
        // The fields run year, month, day of the week, day, hour, so this is Friday, 15 March
        // 2024, 12:00:00. A fixed clock keeps the picker from depending on when the test runs; the
        // former source is kept for TearDown.
        previous = platform::SetLocalTimeSourceForTesting([] {
            platform::LocalTime now{};
            now.time = SYSTEMTIME{2024, 3, 5, 15, 12, 0, 0, 0};
            return now;
        });
        RECT place{0, 0, 640, 480};
        ASSERT_TRUE(splitter.Create(window.m_hWnd, place, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0));
        tree = CreateWindowExW(0, WC_TREEVIEWW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 400, splitter, nullptr, nullptr,
                               nullptr);
        right = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, splitter, nullptr, nullptr,
                                nullptr);
        splitter.SetSplitterPane(WTL::SPLIT_PANE_LEFT, tree);
        splitter.SetSplitterPane(WTL::SPLIT_PANE_RIGHT, right);
        splitter.SetSplitterPos(100);
        // The member starts out on a null tree and is replaced here, once the tree window exists
        // and before the controller is given its address.
        navigation = shelltest::TreeNavigation(tree);
        controller.SetSplitter(&splitter);
        controller.SetNavigationArea(&navigation);
        controller.SetCustomControlFactory(&custom);
        // The prefix records which kind of event arrived, so the test can tell the numeric field's
        // input from the picker's.
        edit.onEvent = [this](CUIEventBase* event) {
            if (auto* text = dynamic_cast<CTextDataSetEvent*>(event))
                sent.push_back("text " + text->GetValue().utf8());
            else if (auto* set = dynamic_cast<CGenericSetEvent*>(event))
                sent.push_back("time " + set->GetValue().utf8());
            return true;
        };
    }
    void TearDown() override
    {
        // The controller was given pointers to the splitter, the navigation area and the factory,
        // so it is reset while these members still exist.
        controller.Reset();
        platform::SetLocalTimeSourceForTesting(previous);
        ControlFixture::TearDown();
    }
    // Returns the first control of the wanted type, or null if the view has none. It picks clearly
    // only while the view holds one control of each type, as in the layout below.
    template <class Control> Control* Find(CGenericApplicationView* view)
    {
        for (const auto& [id, control] : view->GetControls())
            if (auto* found = dynamic_cast<Control*>(control))
                return found;
        return nullptr;
    }

    platform::LocalTimeSource previous;
    CFdtSplitterWindow splitter;
    HWND tree = nullptr;
    HWND right = nullptr;
    shelltest::TreeNavigation navigation{nullptr};
    CCustomControlFactory custom;
    std::vector<std::string> sent;
};

TEST_F(NumericAndTimeViewTest, TheViewOfALayoutDescriptionCarriesViewDataAndInputBothWays)
{
    controller.LoadLayout(_bstr_t(LR"(<UILayoutDescription><ApplicationArea>
        <GenericView viewId="1005" layoutManager="SingleColumnLayout">
          <FdtNumericControl controlId="1" tag="4100" label="Damping" editFormat="%5.2f"/>
          <FdtHartTimePickerControl controlId="2" tag="4200" label="Device time"/>
        </GenericView></ApplicationArea></UILayoutDescription>)"));
    auto* view = dynamic_cast<CGenericApplicationView*>(controller.GetView(1005));
    ASSERT_TRUE(view);
    CFdtNumericControl* numeric = Find<CFdtNumericControl>(view);
    CFdtHartTimePickerControl* picker = Find<CFdtHartTimePickerControl>(view);
    ASSERT_TRUE(numeric);
    ASSERT_TRUE(picker);
    // Data find their control by tag, 4100 and 4200, not by the controlId of the layout.
    view->UpdateControlData(_bstr_t(LR"(<ViewData>
        <ControlData tag="4100" value=" 1.50 " valueType="EFloat" unit="s"/>
        <ControlData tag="4200" value="07:05:09"/></ViewData>)"));
    // The blanks around the value in the data are gone in the box.
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(numeric->GetBoxWindow()).utf8(), "1.50");
    EXPECT_EQ(CFdtHartTimePickerControl::TimeText(picker->GetShownTime()).utf8(), "07:05:09");
    EXPECT_EQ(numeric->GetFormatKind(), NumericFormatKind::FixedPoint) << "the description's format stays";

    HWND box = numeric->GetBoxWindow();
    SetFocus(box);
    ::SendMessageW(box, EM_SETSEL, 0, -1);
    // Typing over the selected text replaces it. The format allows two decimals, so the last digit
    // is dropped: 123.456 is sent as 123.45, where rounding would give 123.46.
    ui::Type(L"123.456", box);
    ui::Key(VK_RETURN, 0, box);
    Pump();
    SetFocus(picker->m_hWnd);
    // With the focus just set, the up key acts on the hours, so 07:05:09 becomes 08:05:09. Return
    // then sends it.
    ui::Key(VK_UP, 0, picker->m_hWnd);
    ui::Key(VK_RETURN, 0, picker->m_hWnd);
    Pump();
    EXPECT_EQ(sent, (std::vector<std::string>{"text 123.45", "time 08:05:09"}));

    // Both rows start at the layout's column; the picker's row lies below the field's.
    const RECT field = PlacedIn(view->GetHwnd(), box);
    const RECT time = PlacedIn(view->GetHwnd(), picker->m_hWnd);
    EXPECT_EQ(field.left, time.left);
    EXPECT_GE(time.top, field.bottom);
    const platform::RenderedImage picture = platform::RenderWindow(view->GetHwnd());
    // A point inside the picker has the window background colour, which shows that the control was
    // drawn at the place the layout gave it.
    EXPECT_EQ(picture.Pixel(time.left + 110, time.top + 4), GetSysColor(COLOR_WINDOW));
    // The picture is written only when the variable names a folder; the result of the test does
    // not depend on it.
    if (const char* folder = std::getenv("ZELK_PICTURE_DIR"))
        picture.WritePng(std::string(folder) + "/numeric-and-time-view.png");
}

} // namespace
