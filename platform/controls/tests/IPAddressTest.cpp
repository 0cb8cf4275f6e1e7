// The IP address control: its four "EDIT" fields, the address messages, typing and the keys that
// move between fields, the 255 limit, the notifications that reach the parent, fields subclassed
// as contained windows, and the look.
#include "platform/controls/IPAddressCtrl.h"
#include "platform/controls/IPAddressField.h"
#include "platform/controls/tests/ControlsTestSupport.h"
#include "platform/ui/Input.h"
#include "platform/win32/StringFunctions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ctltest;
namespace ui = platform::ui;

namespace {

// Drives an IP address control from outside and checks what it shows, stores and reports. The
// fixture creates the control in a host window, and CollectChild gathers its child windows into a
// vector passed through the LPARAM, returning TRUE so that the enumeration goes on. A position in
// that vector serves as the field number throughout, so the tests rest on the fields being
// enumerated from left to right. Tests then send messages or simulated keys and read back texts,
// focus, notifications and rendered pixels.
BOOL CollectChild(HWND window, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

class IPAddressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RECT place{20, 20, 170, 44};
        // The last argument, 77, is the control's ID, which the notification test expects back in
        // WM_COMMAND.
        address.Create(host.Window(), place, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP,
                       WS_EX_CLIENTEDGE, 77U);
        ASSERT_NE(address.m_hWnd, nullptr);
        address.SetFont(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
        EnumChildWindows(address, &CollectChild, reinterpret_cast<LPARAM>(&fields));
        // A second window that can take the focus, so that a test can move it wholly out of the
        // control.
        other = host.Create(L"ControlsTest.Host", WS_VISIBLE | WS_TABSTOP, 200, 20, 40, 20, 78);
    }
    // Each key reaches the window that has the focus when it is pressed.
    static void Type(const std::wstring& text)
    {
        // Pumping after each character lets a move to the next field take effect first; otherwise
        // the "168" of "192168" could still land in the first field.
        for (wchar_t c : text) {
            ui::Type(std::wstring(1, c));
            Pump();
        }
    }
    static void Key(int key)
    {
        ui::Key(key);
        Pump();
    }
    std::wstring Text(int field)
    {
        // The index must be 0 to 3, because the vector is read without a range check.
        wchar_t buffer[16] = {};
        GetWindowTextW(fields[static_cast<std::size_t>(field)], buffer, 16);
        return buffer;
    }
    // Drops the count of filled fields that GetAddress returns; tests that need it call GetAddress
    // themselves.
    DWORD Address()
    {
        DWORD value = 0;
        address.GetAddress(&value);
        return value;
    }
    // Declared before the control, so it is destroyed after it.
    Host host{100, 100, 400, 200};
    WTL::CIPAddressCtrl address;
    std::vector<HWND> fields;
    HWND other = nullptr;
};

TEST_F(IPAddressTest, FourFieldsOfTheEditClassLieSideBySideInsideTheControl)
{
    // Fatal on a mismatch, because the lines below index the vector.
    ASSERT_EQ(fields.size(), 4u);
    wchar_t name[64];
    GetClassNameW(fields[0], name, 64);
    // Class names compare without case, as the window system finds them.
    EXPECT_EQ(_wcsicmp(name, platform::controls::IPAddressFieldClass()), 0) << name;
    RECT client;
    GetClientRect(address, &client);
    // -1 stands for "no field seen yet", so the first pass skips the gap and width comparisons.
    LONG previousRight = -1;
    LONG width = -1;
    for (HWND field : fields) {
        RECT r;
        GetWindowRect(field, &r);
        // Converts both corners from screen to client coordinates, so they can be compared with
        // the client rectangle.
        MapWindowPoints(nullptr, address, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_GE(r.left, 0);
        EXPECT_LE(r.right, client.right);
        if (previousRight >= 0) {
            EXPECT_GE(r.left - previousRight, 2); // room for the dot
        }
        if (width >= 0) {
            EXPECT_EQ(r.right - r.left, width); // all of one width
        }
        width = r.right - r.left;
        previousRight = r.right;
    }
    // Checking the last width is enough, since the loop has compared each field with the one
    // before it.
    EXPECT_GT(width, client.right / 5);
}

TEST_F(IPAddressTest, TheAddressIsSetReadAndClearedAndEmptyFieldsCountAsZero)
{
    EXPECT_TRUE(address.IsBlank());
    address.SetAddress(static_cast<DWORD>(MAKEIPADDRESS(192, 168, 1, 10)));
    EXPECT_EQ(Text(0), L"192");
    EXPECT_EQ(Text(3), L"10");
    DWORD value = 0;
    // The return value counts the fields that are not empty, while the address itself comes back
    // through the pointer.
    EXPECT_EQ(address.GetAddress(&value), 4);
    EXPECT_EQ(value, static_cast<DWORD>(MAKEIPADDRESS(192, 168, 1, 10)));
    EXPECT_FALSE(address.IsBlank());
    SetWindowTextW(fields[2], L"");
    EXPECT_EQ(address.GetAddress(&value), 3);
    EXPECT_EQ(THIRD_IPADDRESS(value), 0);
    EXPECT_EQ(FIRST_IPADDRESS(value), 192);
    address.ClearAddress();
    EXPECT_TRUE(address.IsBlank());
    EXPECT_EQ(address.GetAddress(&value), 0);
    EXPECT_EQ(value, 0u);
}

TEST_F(IPAddressTest, TypingFillsTheFieldsAndMovesOnAfterThreeDigitsOrADot)
{
    address.SetFocus(0);
    EXPECT_EQ(GetFocus(), fields[0]);
    Type(L"192168");
    // "192" and "168" each filled a field and moved on, so "1" goes to field 2, the dot moves to
    // field 3, and "x" is dropped there before "10".
    Type(L"1.x10");
    Pump();
    EXPECT_EQ(Text(0), L"192");
    EXPECT_EQ(Text(1), L"168");
    EXPECT_EQ(Text(2), L"1"); // "x" is refused
    EXPECT_EQ(Text(3), L"10");
    EXPECT_EQ(GetFocus(), fields[3]);
    EXPECT_EQ(Address(), static_cast<DWORD>(MAKEIPADDRESS(192, 168, 1, 10)));
    // Backspace empties the field, then goes back to the previous one.
    Key(VK_BACK);
    Key(VK_BACK);
    // The first two presses removed "0" and "1"; this one finds the field empty and so moves the
    // focus.
    Key(VK_BACK);
    Pump();
    EXPECT_EQ(Text(3), L"");
    EXPECT_EQ(GetFocus(), fields[2]);
    // Left at the start and Right at the end cross to the neighbour.
    Key(VK_HOME);
    // Home comes first because Left crosses to the neighbour only when the caret is at the start.
    Key(VK_LEFT);
    Pump();
    EXPECT_EQ(GetFocus(), fields[1]);
    Key(VK_END);
    Key(VK_RIGHT);
    Pump();
    EXPECT_EQ(GetFocus(), fields[2]);
    // A field beyond 3 goes to the first empty field.
    address.SetFocus(9);
    // The backspaces above left field 3 as the only empty one.
    EXPECT_EQ(GetFocus(), fields[3]);
}

TEST_F(IPAddressTest, AValueAbove255BecomesTheLimitWhenTheFieldIsLeft)
{
    address.SetFocus(2);
    // The third digit moves the focus on by itself, and that counts as leaving the field, so 300
    // is cut to 255 without a further key.
    Type(L"300");
    Pump();
    EXPECT_EQ(GetFocus(), fields[3]);
    EXPECT_EQ(Text(2), L"255");
    EXPECT_EQ(THIRD_IPADDRESS(Address()), 255);
}

TEST_F(IPAddressTest, TheParentHearsOfChangesAndOfTheFocusEnteringAndLeavingTheWholeControl)
{
    SetFocus(other);
    // Clearing after the focus has moved away makes the record begin with the focus entering the
    // control.
    host.Clear();
    SetFocus(address);
    EXPECT_EQ(GetFocus(), fields[0]);
    Type(L"10.");
    Type(L"2");
    Pump();
    // A move between two fields must not be reported, since the focus stays inside the control.
    address.SetFocus(3);
    SetFocus(other);
    std::vector<UINT> codes;
    for (const Note& n : host.notes)
        if (n.message == WM_COMMAND && n.from == address.m_hWnd) {
            codes.push_back(n.code);
            EXPECT_EQ(n.id, 77u);
        }
    using platform::controls::kEnChange;
    using platform::controls::kEnKillFocus;
    using platform::controls::kEnSetFocus;
    // Three changes come from the digits 1, 0 and 2; the dot only moves the focus.
    EXPECT_EQ(codes, (std::vector<UINT>{kEnSetFocus, kEnChange, kEnChange, kEnChange, kEnKillFocus}));
}

// A control that subclasses the four fields as contained windows of maps 1 to 4, as the IP address
// control of the views does: Paste is swallowed, key-up reported.
class FieldWatcher : public ATL::CMessageMap {
public:
    // The second argument is the map number that comes back as the last parameter of
    // ProcessWindowMessage, and so tells which field got the message.
    FieldWatcher() : field1(this, 1), field2(this, 2), field3(this, 3), field4(this, 4) {}
    // TRUE means the message is dealt with and the field never sees it; FALSE passes it on, which
    // is why digits still arrive.
    BOOL ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM, LRESULT& result, DWORD map) override
    {
        if (message == WM_PASTE) {
            ++pastes;
            result = 0;
            return TRUE;
        }
        if (message == WM_KEYUP) {
            keyUps.emplace_back(static_cast<int>(map), static_cast<int>(wParam));
            result = 0;
            return TRUE;
        }
        return FALSE;
    }
    ATL::CContainedWindow field1, field2, field3, field4;
    int pastes = 0;
    std::vector<std::pair<int, int>> keyUps;
};

TEST_F(IPAddressTest, FieldsSubclassedAsContainedWindowsStillTakeDigits)
{
    FieldWatcher watcher;
    ATL::CContainedWindow* windows[] = {&watcher.field1, &watcher.field2, &watcher.field3, &watcher.field4};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(windows[i]->SubclassWindow(fields[static_cast<std::size_t>(i)]));
    address.SetFocus(1);
    Type(L"7");
    Key(VK_RETURN);
    Pump();
    // The watcher answers this itself, so the text stays "7" whatever the clipboard holds.
    SendMessageW(fields[1], WM_PASTE, 0, 0);
    EXPECT_EQ(Text(1), L"7");
    EXPECT_EQ(watcher.pastes, 1);
    ASSERT_FALSE(watcher.keyUps.empty());
    // Map 2 is the field at index 1. Comparing only the last entry leaves out key-ups from typing
    // "7".
    EXPECT_EQ(watcher.keyUps.back(), std::make_pair(2, VK_RETURN));
    // The fields outlive the local watcher, so they must be detached before it is destroyed.
    for (ATL::CContainedWindow* w : windows)
        w->UnsubclassWindow();
}

TEST_F(IPAddressTest, TheFieldsAndTheirDotsAreDrawnAndADisabledControlIsGrey)
{
    address.SetAddress(static_cast<DWORD>(MAKEIPADDRESS(192, 168, 1, 10)));
    platform::RenderedImage image = platform::RenderWindow(address);
    RECT client;
    GetClientRect(address, &client);
    // Text in each quarter, white around it.
    for (int i = 0; i < 4; ++i) {
        // The picture includes the 2-pixel window edge. With a client width of 146, field 1 is
        // searched from x = 38 to 70.
        const LONG left = 2 + client.right * i / 4;
        EXPECT_GT(CountDark(image, RECT{left, 2, left + client.right / 4 - 4, 2 + client.bottom}), 5) << i;
    }
    EXPECT_EQ(image.Pixel(4, 3), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(CompareGolden(image, "ip-address"), "");
    EnableWindow(address, FALSE);
    EXPECT_FALSE(IsWindowEnabled(fields[0]));
    // One created disabled has disabled fields from the start.
    HWND disabled = host.Create(WC_IPADDRESSW, WS_VISIBLE | WS_DISABLED, 20, 60, 150, 24, 79);
    // Being created disabled is a different path from EnableWindow on an existing control, so the
    // fields are checked here too.
    EXPECT_FALSE(IsWindowEnabled(GetWindow(disabled, GW_CHILD)));
    image = platform::RenderWindow(address);
    EXPECT_EQ(image.Pixel(4, 3), GetSysColor(COLOR_BTNFACE));
    // The address is still set, but its disabled text must be too light to count as dark.
    EXPECT_EQ(CountDark(image, RECT{2, 2, client.right, client.bottom}), 0);
}

} // namespace
