// The common controls as the system's window classes use them: superclassed by C++ objects (with
// the WTL wrappers as their base), their notifications reflected back to them by an ATL parent, and
// in a dialog whose keyboard interface walks them with Tab.
#include "platform/controls/DateTimePickerCtrl.h"
#include "platform/controls/IPAddressCtrl.h"
#include "platform/controls/IPAddressField.h"
#include "platform/controls/TabControl.h"
#include "platform/controls/Toolbar.h"
#include "platform/controls/TreeView.h"
#include "platform/controls/tests/ControlsTestSupport.h"
#include "platform/ui/AtlWindow.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ctltest;
namespace ui = platform::ui;

namespace {

// A parent that reflects its children's notifications, as the views do.
class ReflectingParent : public ATL::CWindowImpl<ReflectingParent> {
public:
    DECLARE_WND_CLASS(L"ControlsTest.Reflecting")
    BEGIN_MSG_MAP(ReflectingParent)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()
};

// The navigation tree: a superclass of the tree view that refuses selections by its reflected
// TVN_SELCHANGINGW while locked.
class NavigationTree : public ATL::CWindowImpl<NavigationTree> {
public:
    // The tree view's own procedure handles whatever the message map leaves alone, while the
    // window answers to the new class name, as the selection test checks with GetClassNameW.
    DECLARE_WND_SUPERCLASS(L"ControlsTest.NavigationTree", WC_TREEVIEWW)
    BEGIN_MSG_MAP(NavigationTree)
    MESSAGE_HANDLER(OCM_NOTIFY, OnNotify)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()
    LRESULT OnNotify(UINT, WPARAM, LPARAM lParam, BOOL& handled)
    {
        // The cast comes before the code is known. Only hdr is read, which stands first in every
        // notification record, so this works for notifications that carry another structure.
        const auto* info = reinterpret_cast<const NMTREEVIEWW*>(lParam);
        if (info->hdr.code != TVN_SELCHANGINGW) {
            // An unhandled notification goes on through the map to DEFAULT_REFLECTION_HANDLER.
            // Without this line every other tree notification would end here with 0.
            handled = FALSE;
            return 0;
        }
        // Counts refused questions as well as granted ones.
        ++asked;
        // TRUE refuses the new selection. The value travels back through the parent's
        // REFLECT_NOTIFICATIONS as the result of the tree's WM_NOTIFY.
        return locked ? TRUE : FALSE;
    }
    bool locked = false;
    int asked = 0;
};

// The date picker control: a superclass over the WTL picker with reflected date-time notifications.
class DatePicker
    : public ATL::CWindowImpl<DatePicker, WTL::CDateTimePickerCtrlT<ATL::CWindow>, ATL::CWinTraits<0x56000000, 0>> {
public:
    // With no name given, ATL makes up a class name of its own for the superclass.
    DECLARE_WND_SUPERCLASS(nullptr, WTL::CDateTimePickerCtrl::GetWndClassName())
    BEGIN_MSG_MAP(DatePicker)
    MESSAGE_HANDLER(OCM_NOTIFY, OnNotify)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()
    LRESULT OnNotify(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        // Codes are kept in order of arrival, so a test can compare the whole sequence. The
        // handled flag keeps its preset TRUE, so the notification stops here and is answered with
        // 0.
        codes.push_back(reinterpret_cast<const NMHDR*>(lParam)->code);
        return 0;
    }
    std::vector<UINT> codes;
};

// The IP address control: a superclass over the WTL wrapper that sees its fields' EN_KILLFOCUS and
// passes the message on.
class AddressControl : public ATL::CWindowImpl<AddressControl, WTL::CIPAddressCtrlT<ATL::CWindow>> {
public:
    DECLARE_WND_SUPERCLASS(nullptr, WTL::CIPAddressCtrl::GetWndClassName())
    BEGIN_MSG_MAP(AddressControl)
    COMMAND_CODE_HANDLER(platform::controls::kEnKillFocus, OnKillFocus)
    END_MSG_MAP()
    LRESULT OnKillFocus(WORD, WORD, HWND, BOOL& handled)
    {
        ++fieldsLeft;
        // The focus has already moved when EN_KILLFOCUS arrives, so GetFocus names the window that
        // receives it. A sibling field is a child of this control and gives false; a window
        // elsewhere gives true.
        leftTheControl = !IsChild(GetFocus());
        // The address control's own procedure still has to see the message.
        handled = FALSE;
        return 0;
    }
    int fieldsLeft = 0;
    bool leftTheControl = false;
};

// The toolbar area: a superclass of the toolbar whose reflected WM_COMMAND code 0 is a click.
class ToolbarArea : public ATL::CWindowImpl<ToolbarArea> {
public:
    // OnSize answers WM_SIZE without setting handled to FALSE, so the toolbar's own procedure does
    // not get that message.
    DECLARE_WND_SUPERCLASS(L"ControlsTest.ToolbarArea", TOOLBARCLASSNAMEW)
    BEGIN_MSG_MAP(ToolbarArea)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(OCM_COMMAND, OnCommand)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        // WM_COMMAND carries the notification code in the high word and the command id in the low
        // word. A click on the button with id 11 has a wParam of 11: the high word is 0 and 11 is
        // recorded.
        if (HIWORD(static_cast<DWORD>(wParam)) == 0)
            clicked.push_back(LOWORD(static_cast<DWORD>(wParam)));
        return 0;
    }
    std::vector<int> clicked;
};

// Gives each test a live reflecting parent. The controls under test are local objects of the test
// bodies, so they are gone before TearDown destroys the parent.
class SuperclassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RECT place{100, 100, 600, 400};
        ASSERT_NE(parent.Create(nullptr, place, L"", WS_POPUP | WS_VISIBLE), nullptr);
    }
    void TearDown() override
    {
        // The parent has no window if its creation failed in SetUp, and TearDown runs even then.
        if (parent.IsWindow())
            parent.DestroyWindow();
        Pump();
    }
    ReflectingParent parent;
};

TEST_F(SuperclassTest, AReflectedTreeSelectionIsAnsweredByTheSuperclass)
{
    NavigationTree tree;
    RECT place{10, 10, 200, 200};
    ASSERT_NE(tree.Create(parent, place, nullptr, 0x56010000 | 0x27), nullptr);
    wchar_t name[64];
    GetClassNameW(tree, name, 64);
    EXPECT_STREQ(name, L"ControlsTest.NavigationTree");
    TVINSERTSTRUCTW insert;
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<LPWSTR>(L"Device");
    const auto first =
        reinterpret_cast<HTREEITEM>(tree.SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    insert.item.pszText = const_cast<LPWSTR>(L"Diagnosis");
    const auto second =
        reinterpret_cast<HTREEITEM>(tree.SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    // Selecting by message also sends TVN_SELCHANGINGW. The tree is not locked yet, so the change
    // goes through and asked becomes 1.
    EXPECT_TRUE(tree.SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first)));
    tree.locked = true;
    // With rows 16 pixels high the first item covers y 0 to 15, so 24 is the middle of the second
    // item.
    ui::Click(tree, POINT{30, 16 + 8});
    Pump();
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(tree.SendMessage(TVM_GETNEXTITEM, TVGN_CARET, 0)), first);
    // One question came from TVM_SELECTITEM and one from the refused click.
    EXPECT_EQ(tree.asked, 2);
    (void)second;
    // The object goes out of scope at the end of the test, before the parent is destroyed, so its
    // window must go first. Otherwise the window would outlive the object that handles its
    // messages.
    tree.DestroyWindow();
}

TEST_F(SuperclassTest, ASuperclassedPickerGetsItsNotificationsReflectedInTheirOrder)
{
    DatePicker picker;
    RECT place{10, 10, 160, 34};
    // A style of 0 makes ATL take the one from the class's CWinTraits, which the next check
    // confirms.
    ASSERT_NE(picker.Create(parent, place, nullptr, 0, WS_EX_CLIENTEDGE, 805U), nullptr);
    EXPECT_EQ(static_cast<DWORD>(picker.GetWindowLongPtr(GWL_STYLE)) & 0x56000000u, 0x56000000u);
    SYSTEMTIME t{};
    t.wYear = 2023;
    t.wMonth = 7;
    t.wDay = 5;
    ASSERT_TRUE(picker.SetSystemTime(GDT_VALID, &t));
    picker.SetFocus();
    ui::Key(0x73); // the calendar
    // Right moves the date from the 5th to the 6th and Return ends the calendar.
    ui::Key(VK_RIGHT);
    ui::Key(VK_RETURN);
    Pump();
    // The comparison is exact, so it also shows that the earlier SetSystemTime sent no
    // notification.
    EXPECT_EQ(picker.codes, (std::vector<UINT>{DTN_DROPDOWN, DTN_DATETIMECHANGE, DTN_CLOSEUP}));
    SYSTEMTIME now{};
    picker.GetSystemTime(&now);
    EXPECT_EQ(now.wDay, 6);
    picker.DestroyWindow();
}

TEST_F(SuperclassTest, ASuperclassedAddressSeesItsFieldsLoseTheFocus)
{
    AddressControl address;
    RECT place{10, 10, 160, 34};
    ASSERT_NE(address.Create(parent, place, nullptr, 0, WS_EX_CLIENTEDGE, 12U), nullptr);
    HWND other = CreateWindowExW(0, L"ControlsTest.Reflecting", L"", WS_CHILD | WS_VISIBLE, 300, 10, 20, 20, parent,
                                 nullptr, nullptr, nullptr);
    // This is the WTL wrapper's SetFocus, which takes the index of a field, not the plain window
    // call.
    address.SetFocus(0);
    address.SetFocus(1); // within the control
    // Field 0 lost the focus to field 1, so one loss is counted and the new focus is still a child
    // of the control.
    EXPECT_EQ(address.fieldsLeft, 1);
    EXPECT_FALSE(address.leftTheControl);
    // Now field 1 loses the focus to something outside the control. The count goes to 2 and
    // IsChild fails.
    SetFocus(other);
    EXPECT_EQ(address.fieldsLeft, 2);
    EXPECT_TRUE(address.leftTheControl);
    address.DestroyWindow();
}

TEST_F(SuperclassTest, AToolbarAreaGetsItsClicksReflectedAndKeepsItsOwnSize)
{
    ToolbarArea area;
    RECT place{0, 0, 0, 0};
    // The rectangle is empty, so the height measured below comes from the toolbar itself.
    ASSERT_NE(area.Create(parent, place, nullptr, 0x56000100), nullptr);
    const LONG height = [&] {
        RECT r;
        area.GetWindowRect(&r);
        return r.bottom - r.top;
    }();
    EXPECT_EQ(height, 28);
    // The toolbar must know the size of the caller's TBBUTTON before it can read the records of
    // TB_ADDBUTTONSW, so this message comes first.
    area.SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBBUTTON button;
    button.iBitmap = 0;
    button.idCommand = 11;
    button.fsState = TBSTATE_ENABLED;
    area.SendMessage(TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
    ui::Click(area, POINT{10, 12});
    Pump();
    EXPECT_EQ(area.clicked, (std::vector<int>{11}));
    area.DestroyWindow();
}

TEST_F(SuperclassTest, TabWalksTheControlsOfADialogAndEntersTheAddressAtItsFirstField)
{
    platform::ui::DialogTemplate dialog;
    dialog.cx = 200;
    dialog.cy = 100;
    dialog.style = WS_POPUP | WS_VISIBLE | DS_SETFONT;
    dialog.hasFont = true;
    dialog.pointSize = 8;
    dialog.face = L"Tahoma";
    // The order of the entries is the order in which Tab visits the controls, and the ids are what
    // GetDlgItem looks up below.
    const struct {
        int id;
        const wchar_t* cls;
        int y;
        DWORD style;
    } items[] = {
        {1, WC_TREEVIEWW, 2, WS_TABSTOP | 0x27},
        {2, DATETIMEPICK_CLASSW, 40, WS_TABSTOP},
        {3, WC_IPADDRESSW, 56, WS_TABSTOP},
        {4, WC_TABCONTROLW, 72, WS_TABSTOP},
    };
    for (const auto& i : items) {
        platform::ui::DialogItem item;
        item.id = i.id;
        item.className = i.cls;
        item.x = 4;
        item.y = i.y;
        item.cx = 100;
        // The tree is 14 + 22 = 36 high and covers y 2 to 38, just short of the picker at 40. The
        // others are 14 high and start 16 apart.
        item.cy = 14 + (i.id == 1 ? 22 : 0);
        item.style = WS_CHILD | WS_VISIBLE | i.style;
        dialog.items.push_back(item);
    }
    HWND window = CreateDialogIndirectParamW(nullptr, &dialog, nullptr, nullptr, 0);
    ASSERT_NE(window, nullptr);
    // Presses the key, then empties the queue. IsDialogMessageW has to see each message first,
    // because it is what turns Tab into a change of focus; what it declines is translated and
    // dispatched as usual.
    auto tab = [&](UINT modifiers = 0) {
        ui::Key(VK_TAB, modifiers);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessageW(window, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
    };
    SetFocus(GetDlgItem(window, 1));
    tab();
    EXPECT_EQ(GetFocus(), GetDlgItem(window, 2));
    tab();
    HWND address = GetDlgItem(window, 3);
    EXPECT_EQ(GetFocus(), GetWindow(address, GW_CHILD)); // its first field
    // A single Tab leaves the address control from its first field, so the fields are not separate
    // stops.
    tab();
    EXPECT_EQ(GetFocus(), GetDlgItem(window, 4));
    tab(ui::kShift);
    // Going backwards, the test accepts the focus in whichever field the control chooses.
    EXPECT_TRUE(IsChild(address, GetFocus()));
    // From that field Shift+Tab goes straight to the picker and not to a neighbouring field.
    tab(ui::kShift);
    EXPECT_EQ(GetFocus(), GetDlgItem(window, 2));
    DestroyWindow(window);
}

} // namespace
