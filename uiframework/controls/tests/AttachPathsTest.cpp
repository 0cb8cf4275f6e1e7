// Controls attached to the windows of a dialog instead of making their own: they take the
// dialog's windows over, fire their events from them, leave them to the dialog on Destroy, and
// give them back in working order when they are deleted, also after the dialog has gone.
#include "platform/controls/EditControl.h"
#include "platform/controls/IPAddress.h"
#include "platform/ui/Input.h"
#include "uiframework/controls/FdtButtonControl.h"
#include "uiframework/controls/FdtIPAddressControl.h"
#include "uiframework/controls/FdtImageControl.h"
#include "uiframework/controls/FdtLabelButtonControl.h"
#include "uiframework/controls/FdtPackedAsciiControl.h"
#include "uiframework/controls/FdtTextControl.h"
#include "uiframework/controls/tests/ControlTestSupport.h"

namespace {

using namespace controltest;
namespace ui = platform::ui;

// A dialog page with the windows of one text parameter and a button; it reflects notifications
// to its children as the views do.
class AttachPathsTest : public ControlFixture {
protected:
    // The base fixture runs first because the dialog page is created as a child of its `window`.
    // The seven child windows then stand for what a dialog resource would have made before a
    // control attaches. They are created without some styles, such as SS_NOTIFY on the label and
    // icon, so a test can see attaching add them.
    void SetUp() override
    {
        ControlFixture::SetUp();
        RECT place{10, 10, 410, 210};
        // A fatal assertion ends SetUp here, since the children below need a valid dialog handle
        // as their parent.
        ASSERT_TRUE(dialog.Create(window.m_hWnd, place, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN));
        label = Child(L"Static", L"Upper range", 0, 0, 120, 32);
        icon = Child(L"Static", L"", 120, 0, 16, 16, SS_ICON);
        box = Child(L"Edit", L"", 146, 0, 150, 24, WS_TABSTOP | WS_BORDER);
        unit = Child(L"Static", L"", 306, 0, 40, 24);
        button = Child(L"Button", L"Start", 146, 40, 100, 24, WS_TABSTOP);
        // A static window reports clicks to its parent only with SS_NOTIFY, which the picture
        // needs for the image control's click.
        picture = Child(L"Static", L"", 146, 80, 32, 32, SS_NOTIFY);
        address = Child(WC_IPADDRESSW, L"", 146, 120, 150, 24, WS_TABSTOP);
        // Turns events into short strings so that order, count and content can be compared in one
        // go. A text event becomes "text 2501", an action event "action 40 loop_test", where the
        // number is the action id and the rest the event's text. Other kinds are accepted without
        // being recorded.
        edit.onEvent = [this](CUIEventBase* event) {
            if (auto* text = dynamic_cast<CTextDataSetEvent*>(event))
                sent.push_back("text " + text->GetValue().utf8());
            if (auto* action = dynamic_cast<CActionEvent*>(event))
                sent.push_back("action " + std::to_string(action->GetActionId()) + " " + action->GetText().utf8());
            return true;
        };
    }
    // Creates a window directly under the dialog, which therefore owns it and destroys it with
    // itself. A failed creation is reported but does not stop the caller, and the null handle is
    // returned.
    HWND Child(const wchar_t* cls, const wchar_t* text, int x, int y, int w, int h, DWORD style = 0)
    {
        HWND child = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, dialog.m_hWnd, nullptr,
                                     nullptr, nullptr);
        EXPECT_TRUE(child);
        return child;
    }
    // Counts the dialog's direct children by walking the sibling chain. The fields inside the
    // address window are its own children and stay out of the count, so the fixture starts at
    // seven. A control that created or destroyed a window of the dialog would change the number.
    int Children() const
    {
        int count = 0;
        for (HWND child = GetWindow(dialog.m_hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            ++count;
        return count;
    }
    // Attaches before Create, because Create has to find the control attached in order to make no
    // windows of its own. The caller owns the control, while the four windows stay with the
    // dialog.
    std::unique_ptr<CFdtTextControl> AttachText(bool packed = false)
    {
        std::unique_ptr<CFdtTextControl> control;
        if (packed)
            control = std::make_unique<CFdtPackedAsciiControl>(11, view.get(), &controller, false, false);
        else
            control = std::make_unique<CFdtTextControl>(11, view.get(), &controller, false, false);
        control->SetTag(L"4096");
        control->AttachToDialogItems(label, icon, box, unit);
        control->Create();
        return control;
    }
    // Reads the text from the window itself, so a test sees what the dialog would show and not a
    // value the control remembers.
    std::string Text(HWND w) { return CFdtControlBase::GetWindowTextOf(w).utf8(); }

    // Belongs to the fixture, so it outlives the controls held in a test's local variables unless
    // the test destroys it on purpose.
    ViewWindow dialog;
    // Follows the same order as AttachText, attaching before Create. It takes the same label and
    // icon as the text control, so a test that makes both has two controls attached to those two
    // windows at once.
    std::unique_ptr<CFdtIPAddressControl> AttachAddress()
    {
        auto control = std::make_unique<CFdtIPAddressControl>(12, view.get(), &controller, false, false);
        control->SetTag(L"4097");
        control->AttachToWindows(label, icon, address);
        control->Create();
        return control;
    }
    DWORD Address() const
    {
        DWORD value = 0;
        SendMessageW(address, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&value));
        return value;
    }

    // Plain handles that the dialog owns; nothing here destroys them, and they go stale once the
    // dialog is destroyed.
    HWND label = nullptr, icon = nullptr, box = nullptr, unit = nullptr, button = nullptr, picture = nullptr;
    HWND address = nullptr;
    std::vector<std::string> sent;
};

// Follows one text control through its life: attach, update, typed input, Destroy, deletion, and
// then the box without it.
TEST_F(AttachPathsTest, AnAttachedTextControlWorksInTheDialogsWindows)
{
    const int before = Children();
    auto text = AttachText();
    EXPECT_TRUE(text->IsAttached());
    EXPECT_EQ(Children(), before) << "Create makes no windows of its own";
    EXPECT_EQ(text->GetBoxWindow(), box);
    EXPECT_EQ(text->GetLabelWindow(), label);
    EXPECT_EQ(text->GetUnitWindow(), unit);
    EXPECT_TRUE(GetWindowLongPtrW(label, GWL_STYLE) & SS_NOTIFY) << "the label shows its tooltip";

    text->Update(Parse(L"<ControlData value='250' unit='mbar'/>").node);
    EXPECT_EQ(Text(box), "250");
    EXPECT_EQ(Text(unit), "mbar");
    EXPECT_TRUE(sent.empty()) << "ControlData fires nothing";
    // End puts the caret behind "250", so the typed 1 makes "2501", and Return commits it as a
    // single event.
    SetFocus(box);
    ui::Key(VK_END, 0, box);
    ui::Type(L"1", box);
    ui::Key(VK_RETURN, 0, box);
    Pump();
    EXPECT_EQ(sent, (std::vector<std::string>{"text 2501"}));

    // Destroy and deletion are checked apart: Destroy must not take the dialog's windows along,
    // and deletion must leave the box able to handle input by itself.
    text->Destroy();
    EXPECT_EQ(Children(), before) << "the dialog's windows stay the dialog's";
    text.reset();
    ASSERT_TRUE(IsWindow(box));
    SetFocus(box);
    // The same keys as before now go to the plain box. The text grows from "2501" to "25019", yet
    // the number of recorded events stays at one.
    ui::Key(VK_END, 0, box);
    ui::Type(L"9", box);
    ui::Key(VK_RETURN, 0, box);
    Pump();
    EXPECT_EQ(Text(box), "25019") << "the box works on as the plain box it was";
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(AttachPathsTest, AReadOnlyOrDisabledBoxMakesTheControlReadOnly)
{
    // The cases run on one box: read-only, disabled, then neither. The last one shows that an
    // earlier control leaves no read-only state behind.
    for (LONG_PTR style : {LONG_PTR(ES_READONLY), LONG_PTR(WS_DISABLED), LONG_PTR(0)}) {
        // Both bits are cleared before the case's own is set, otherwise the disabled and the plain
        // case would inherit ES_READONLY from the first.
        SetWindowLongPtrW(box, GWL_STYLE, (GetWindowLongPtrW(box, GWL_STYLE) & ~(ES_READONLY | WS_DISABLED)) | style);
        // Lives for one pass of the loop, so the box is given back before the next control
        // attaches to it.
        auto text = AttachText();
        EXPECT_EQ(text->IsReadOnly(), style != 0) << style;
        // SetUp creates the box without ES_AUTOHSCROLL, so finding it here means that attaching
        // adds it.
        EXPECT_TRUE(GetWindowLongPtrW(box, GWL_STYLE) & ES_AUTOHSCROLL);
    }
}

// Create is not called here: the capitals style and the cut both come from attaching alone.
TEST_F(AttachPathsTest, AnAttachedPackedAsciiBoxTakesCapitalsOnlyAndAStringLengthCuts)
{
    SetWindowTextW(box, L"ABCDEFGHIJ");
    auto text = std::make_unique<CFdtPackedAsciiControl>(11, view.get(), &controller, false, false);
    // The length must be known before attaching, because the text already in the box is cut at
    // that moment: ten characters become the first eight.
    text->SetStringLength(8);
    text->AttachToDialogItems(label, icon, box, unit);
    EXPECT_TRUE(GetWindowLongPtrW(box, GWL_STYLE) & ES_UPPERCASE);
    EXPECT_EQ(Text(box), "ABCDEFGH") << "cut to the string length";
    SetWindowTextW(box, L"");
    SetFocus(box);
    // The small letter arrives as a capital, while the brace, which has no capital form, is
    // refused.
    ui::Type(L"a{", box);
    Pump();
    EXPECT_EQ(Text(box), "A");
}

TEST_F(AttachPathsTest, AnAttachedIPAddressControlWorksInTheDialogsWindows)
{
    const int before = Children();
    auto control = AttachAddress();
    EXPECT_TRUE(control->IsAttached());
    EXPECT_FALSE(control->IsReadOnly());
    EXPECT_EQ(Children(), before) << "Create makes no windows of its own";
    EXPECT_EQ(control->m_hWnd, address);
    EXPECT_EQ(control->GetLabelWindow(), label);
    EXPECT_EQ(control->GetIconWindow(), icon);
    EXPECT_TRUE(GetWindowLongPtrW(icon, GWL_STYLE) & SS_NOTIFY) << "the icon shows its tooltip";
    // The fields have to be the dialog's address window's own, not new ones, so their parent is
    // checked.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(GetParent(control->GetField(i)), address) << "field " << i;

    control->Update(Parse(L"<ControlData value='192.168.1.10' label='Gateway'/>").node);
    EXPECT_EQ(Address(), DWORD(MAKEIPADDRESS(192, 168, 1, 10)));
    EXPECT_EQ(Text(label), "Gateway");
    EXPECT_TRUE(sent.empty()) << "ControlData fires nothing";
    // Fields count from 0, so this is the fourth number of the address. The handle belongs to the
    // address window and stays valid after the control is deleted, which the end of the test
    // relies on.
    HWND last = control->GetField(3);
    SetFocus(last);
    ui::Key(VK_RETURN, 0, last);
    Pump();
    EXPECT_EQ(sent, (std::vector<std::string>{"text 192.168.1.10"})) << "Return in a field commits";
    // Emptying the field sends nothing by itself. The commit comes when the focus moves to a
    // window outside the address control, and the empty field then counts as 0.
    SendMessageW(last, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    SetFocus(box);
    Pump();
    EXPECT_EQ(sent.back(), "text 192.168.1.0") << "leaving the control with a changed address commits";

    control->Destroy();
    EXPECT_TRUE(IsWindow(address));
    EXPECT_EQ(Children(), before) << "the dialog's windows stay the dialog's";
    control.reset();
    // Given back: the address window and its fields work on as plain windows and fire nothing.
    sent.clear();
    // Typing, Return and the loss of focus are the actions that could commit while the control was
    // attached. The 7 still reaches the address, but no event follows.
    SetFocus(last);
    ui::Type(L"7", last);
    ui::Key(VK_RETURN, 0, last);
    SetFocus(box);
    Pump();
    EXPECT_EQ(Address(), DWORD(MAKEIPADDRESS(192, 168, 1, 7)));
    EXPECT_TRUE(sent.empty());
}

// Whether the control is read-only is decided from the window's state at attaching, so the window
// is disabled or enabled before each attachment.
TEST_F(AttachPathsTest, ADisabledAddressWindowMakesTheIPAddressControlReadOnly)
{
    EnableWindow(address, FALSE);
    auto control = AttachAddress();
    EXPECT_TRUE(control->IsReadOnly());
    // The description's enabled='1' must not override the read-only state taken from the dialog.
    control->Update(Parse(L"<ControlData value='10.0.0.1' enabled='1'/>").node);
    EXPECT_FALSE(IsWindowEnabled(address)) << "a read-only control leaves the window as the dialog has it";
    // The first control lets go of the window before the second attaches, so the second judges the
    // window as the dialog now has it.
    control.reset();
    EnableWindow(address, TRUE);
    control = AttachAddress();
    EXPECT_FALSE(control->IsReadOnly());
    // The counterpart of the first half: a control that is not read-only does pass the
    // description's flag on to the window.
    control->Update(Parse(L"<ControlData enabled='0'/>").node);
    EXPECT_FALSE(IsWindowEnabled(address));
}

// Each control lives in a block of its own, so it is deleted and its window given back before the
// next part starts. The button is used twice, by two kinds of control, which also shows that it
// can be attached again.
TEST_F(AttachPathsTest, AttachedButtonsAndPicturesFireFromTheDialogsWindows)
{
    const int before = Children();
    {
        CFdtButtonControl start(21, view.get(), &controller);
        start.SetTag(L"loop_test");
        start.SetActionId(40);
        start.AttachToDialogItem(button);
        start.Create();
        EXPECT_EQ(Children(), before);
        // The click reaches the control by way of the dialog: the button notifies its parent,
        // which reflects the notification back. The event then carries the action id and the tag.
        ui::Click(button, POINT{20, 10});
        Pump();
        EXPECT_EQ(sent, (std::vector<std::string>{"action 40 loop_test"}));
        start.Destroy();
        EXPECT_TRUE(IsWindow(button));
    }
    sent.clear();
    {
        CFdtLabelButtonControl start(22, view.get(), &controller);
        start.SetTag(L"reset");
        start.SetActionId(41);
        start.AttachToDialogItem(button);
        start.Create();
        EXPECT_EQ(Children(), before) << "no label of its own";
        ui::Click(button, POINT{20, 10});
        Pump();
        EXPECT_EQ(sent, (std::vector<std::string>{"action 41 reset"}));
    }
    sent.clear();
    {
        CFdtImageControl image(23, view.get(), &controller);
        image.SetActionId(42);
        image.AttachToDialogItem(picture);
        image.Create();
        EXPECT_EQ(Children(), before);
        ui::Click(picture, POINT{10, 10});
        Pump();
        // No tag was set on the image control, so the event's text is empty and the expected
        // string ends in the space after the id.
        EXPECT_EQ(sent, (std::vector<std::string>{"action 42 "}));
    }
    sent.clear();
    // Given back: the windows are plain again and fire nothing.
    ui::Click(button, POINT{20, 10});
    ui::Click(picture, POINT{10, 10});
    Pump();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(Children(), before);
}

// Covers the reverse order of destruction, where the controls are left holding handles of windows
// that no longer exist. The updates and deletions at the end have no expectations of their own;
// the test passes by getting through them.
TEST_F(AttachPathsTest, ADialogThatGoesFirstLeavesTheControlsSafeToDelete)
{
    auto text = AttachText();
    auto start = std::make_unique<CFdtButtonControl>(21, view.get(), &controller);
    start->AttachToDialogItem(button);
    auto image = std::make_unique<CFdtImageControl>(23, view.get(), &controller);
    image->AttachToDialogItem(picture);
    auto ip = AttachAddress();
    // Destroying the dialog destroys its children too, while the four controls are still attached
    // to them.
    dialog.DestroyWindow();
    EXPECT_FALSE(IsWindow(box));
    EXPECT_FALSE(IsWindow(address));
    // An update may still arrive after the windows are gone, and it must cope with the dead
    // handles.
    text->Update(Parse(L"<ControlData value='1'/>").node);
    ip->Update(Parse(L"<ControlData value='10.0.0.1'/>").node);
    text.reset();
    ip.reset();
    start.reset();
    image.reset();
}

} // namespace
