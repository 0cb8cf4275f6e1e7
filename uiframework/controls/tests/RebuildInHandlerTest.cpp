// An edit model whose handler rebuilds the view deletes the control whose event it handles: the
// control touches nothing of itself afterwards, and building and destroying every control leaves
// no window behind.
#include "platform/ui/Input.h"
#include "uiframework/controls/CustomControlFactory.h"
#include "uiframework/controls/FdtBitEnumeratedControl.h"
#include "uiframework/controls/FdtButtonControl.h"
#include "uiframework/controls/FdtComboBoxControl.h"
#include "uiframework/controls/FdtCustomComboBoxControl.h"
#include "uiframework/controls/FdtDatePickerControl.h"
#include "uiframework/controls/FdtHartTimePickerControl.h"
#include "uiframework/controls/FdtIPAddressControl.h"
#include "uiframework/controls/FdtImageControl.h"
#include "uiframework/controls/FdtNumericControl.h"
#include "uiframework/controls/FdtOptionControl.h"
#include "uiframework/controls/FdtTextControl.h"
#include "uiframework/controls/tests/ControlTestSupport.h"
#include "uiframework/shell/FdtControlFactory.h"

#include <functional>

namespace {

using namespace controltest;
namespace ui = platform::ui;

// The fixture owns the control under test in current, and the event handler deletes it there. When
// the handler returns, the control's own methods are still on the call stack and run on without
// their object, so they must not touch a member any more. The handler belongs to the edit model
// and outlives the control.
class RebuildTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        folder = ProcessFolder("zelk-rebuild-images");
        // The image folder is set globally, not per control, so TearDown has to set it back for
        // the tests that follow.
        uiframework::testing::SetImageFolder(_bstr_t(folder.string().c_str()).wstr());
        // The image control needs a real picture to click on: 20 by 10 pixels, so the click at (5,
        // 5) hits it.
        ASSERT_TRUE(shelltest::WriteBitmap((folder / "pic.bmp").string(), 20, 10, [](int, int) { return 0xFFu; }));
        // The handler drops the control, as a view rebuilt from a new layout does.
        edit.onEvent = [this](CUIEventBase*) {
            // Counted before the deletion. A second event from the same action finds current
            // empty, so the reset does nothing, but the count of 2 gives it away.
            ++handled;
            current.reset();
            return true;
        };
    }
    void TearDown() override
    {
        uiframework::testing::SetImageFolder(L"");
        // The overload with an error code does not throw, so a file that cannot be removed does
        // not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        ControlFixture::TearDown();
    }
    // Counts the direct children of the test window. Windows nested inside a control are not
    // counted themselves; they go with their parent.
    int ChildWindows() const
    {
        int count = 0;
        for (HWND child = GetWindow(window.m_hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            ++count;
        return count;
    }
    std::filesystem::path folder;
    // The sole owner of the control; resetting it in the handler runs the destructor at once,
    // inside the event.
    std::unique_ptr<IFdtControl> current;
    CCustomControlFactory custom;
    int handled = 0;
};

// Each case builds a control through the factory, triggers one event the way a user would, and
// then checks that the event came once, that the control is gone and that its windows went with
// it.
TEST_F(RebuildTest, AHandlerThatDeletesTheControlLeavesItUntouched)
{
    struct Case {
        const wchar_t* description;
        // The control dies during this call. An act therefore takes the window handle from the
        // pointer first and works with the handle alone once input begins.
        std::function<void(IFdtControl*)> act;
    };
    const Case cases[] = {
        {L"<FdtTextControl/>",
         [](IFdtControl* c) {
             HWND box = dynamic_cast<CFdtTextControl*>(c)->GetBoxWindow();
             SetFocus(box);
             ui::Type(L"1", box);
             ui::Key(VK_RETURN, 0, box);
         }},
        {L"<FdtTextControl/>",
         [this](IFdtControl* c) {
             HWND box = dynamic_cast<CFdtTextControl*>(c)->GetBoxWindow();
             SetFocus(box);
             ui::Type(L"1", box);
             // The typed character is handled before the focus moves, so that leaving the box has
             // a change to send.
             Pump();
             // Losing the focus is the trigger here, so the control is deleted in the middle of a
             // focus change.
             SetFocus(window.m_hWnd);
         }},
        {L"<FdtComboBoxControl><Choice caption='a' tag='1'/><Choice caption='b' tag='2'/></FdtComboBoxControl>",
         [](IFdtControl* c) {
             HWND combo = dynamic_cast<CFdtComboBoxControl*>(c)->m_hWnd;
             SetFocus(combo);
             // An arrow key on the closed list is already a pick, so no Return is needed.
             ui::Key(VK_DOWN, 0, combo);
         }},
        {L"<FdtOptionControl><Choice caption='a' tag='1'/><Choice caption='b' tag='2'/></FdtOptionControl>",
         [](IFdtControl* c) {
             // The second option is clicked, since a click on an option that is already checked
             // sends nothing.
             ui::Click(dynamic_cast<CFdtOptionControl*>(c)->Options()[1]->m_hWnd, POINT{4, 8});
         }},
        {L"<FdtIPAddressControl/>",
         [](IFdtControl* c) {
             HWND field = dynamic_cast<CFdtIPAddressControl*>(c)->GetField(0);
             SetFocus(field);
             // The address control sends on Return even without a change, so no digit has to be
             // typed.
             ui::Key(VK_RETURN, 0, field);
         }},
        {L"<FdtNumericControl/>",
         [](IFdtControl* c) {
             HWND box = dynamic_cast<CFdtNumericControl*>(c)->GetBoxWindow();
             SetFocus(box);
             ui::Character(L'\x16', box); // nothing typed: a control character passes unchecked
             // The description gives no value type or format, so a typed digit would be refused.
             // The text is set from code instead and then marked as modified, without which Return
             // would send nothing.
             SetWindowTextW(box, L"5");
             ::SendMessageW(box, EM_SETMODIFY, TRUE, 0);
             ui::Key(VK_RETURN, 0, box);
         }},
        {L"<FdtHartTimePickerControl/>",
         [](IFdtControl* c) {
             HWND picker = dynamic_cast<CFdtHartTimePickerControl*>(c)->m_hWnd;
             SetFocus(picker);
             // The arrow key changes the time and the Return after it sends the change.
             ui::Key(VK_UP, 0, picker);
             ui::Key(VK_RETURN, 0, picker);
         }},
        {L"<FdtHartTimePickerControl/>",
         [this](IFdtControl* c) {
             HWND picker = dynamic_cast<CFdtHartTimePickerControl*>(c)->m_hWnd;
             SetFocus(picker);
             ui::Key(VK_UP, 0, picker);
             Pump();
             // The changed time has not been confirmed, so leaving the picker is what sends it.
             SetFocus(window.m_hWnd);
         }},
        {L"<FdtButtonControl label='Go'/>",
         [](IFdtControl* c) {
             ui::Click(dynamic_cast<CFdtButtonControl*>(c)->m_hWnd, POINT{5, 5});
         }},
        {L"<FdtImageControl imagePath='pic.bmp' actionId='3'/>",
         [](IFdtControl* c) {
             ui::Click(dynamic_cast<CFdtImageControl*>(c)->m_hWnd, POINT{5, 5});
         }},
        {L"<FdtBitEnumeratedControl><BitEnumerator value='1' label='a'/></FdtBitEnumeratedControl>",
         [](IFdtControl* c) {
             ui::Click(dynamic_cast<CFdtBitEnumeratedControl*>(c)->GetBox(0)->m_hWnd, POINT{6, 8});
         }},
        // The focused field that a handler deletes after a confirmed choice sends nothing more as it goes.
        {L"<FdtCustomComboBoxControl><Choice caption='a' tag='1'/><Choice caption='b' tag='2'/>"
         L"</FdtCustomComboBoxControl>",
         [](IFdtControl* c) {
             // The first choice is selected beforehand, so the Down key moves to another one and
             // there is a change to confirm.
             c->Update(Parse(L"<ControlData value='1'/>").node);
             HWND combo = dynamic_cast<CFdtCustomComboBoxControl*>(c)->m_hWnd;
             SetFocus(combo);
             ui::Key(VK_DOWN, 0, combo);
             ui::Key(VK_RETURN, 0, combo);
         }},
        {L"<FdtCustomComboBoxControl><Choice caption='a' tag='1'/><Choice caption='b' tag='2'/>"
         L"</FdtCustomComboBoxControl>",
         [](IFdtControl* c) {
             c->Update(Parse(L"<ControlData value='1'/>").node);
             HWND combo = dynamic_cast<CFdtCustomComboBoxControl*>(c)->m_hWnd;
             SetFocus(combo);
             // The same choice made with the list opened by a click, so the control is deleted
             // from a different state.
             ui::Click(combo, POINT{20, 8});
             ui::Key(VK_DOWN, 0, combo);
             ui::Key(VK_RETURN, 0, combo);
         }},
        {L"<FdtDatePickerControl value='2023-07-05'/>",
         [](IFdtControl* c) {
             HWND picker = dynamic_cast<CFdtDatePickerControl*>(c)->m_hWnd;
             SetFocus(picker);
             ui::Key(VK_UP, 0, picker);
             ui::Key(VK_RETURN, 0, picker);
         }},
    };
    CCustomControlFactory custom;
    for (const Case& c : cases) {
        // Counted before the control is built, so the fixture's own windows are in both numbers
        // and cancel out.
        const int before = ChildWindows();
        handled = 0;
        current.reset(CFdtControlFactory::GetInstance().CreateControl(Parse(c.description).node, view.get(),
                                                                      &controller, &custom));
        // The acts use the pointer unchecked, so a control the factory could not build ends the
        // test here.
        ASSERT_TRUE(current) << _bstr_t(c.description).utf8();
        c.act(current.get());
        // Messages still waiting for the deleted windows are handled now, and an event they caused
        // would still be counted below.
        Pump();
        // A count of 0 means the action reached no handler, and 2 means the control sent again
        // while it was being destroyed.
        EXPECT_EQ(handled, 1) << _bstr_t(c.description).utf8();
        EXPECT_FALSE(current);
        // Covers the label, icon and other side windows too, not just the main window of the
        // control.
        EXPECT_EQ(ChildWindows(), before) << _bstr_t(c.description).utf8();
    }
}

} // namespace
