// Dialogs from templates: dialog units in the template font, item creation, a failed
// initialisation, the resource file format, and the Tab order through a message hook and
// IsDialogMessage.
#include "platform/ui/Dialogs.h"
#include "platform/ui/Input.h"
#include "platform/ui/ResourceFile.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/win32/ErrorMessages.h"
#include "platform/win32/Threads.h"

#include <gtest/gtest.h>

using namespace uitest;
using platform::ui::DialogItem;
using platform::ui::DialogTemplate;
using platform::ui::ResourceFile;

namespace {

// Builds a template without items, its size in dialog units. The style has neither caption nor
// border, so the client area of the dialog equals the converted template size and tests can
// compare the two directly.
DialogTemplate Template(int cx, int cy, const wchar_t* face = L"Tahoma")
{
    DialogTemplate d;
    d.id = 106;
    d.cx = cx;
    d.cy = cy;
    d.style = WS_POPUP | DS_SETFONT;
    d.hasFont = true;
    d.pointSize = 8;
    d.face = face;
    return d;
}

// Places an item in dialog units. WS_CHILD is added here, so callers pass only the remaining
// styles; visibility and the tab stop are theirs to ask for. The class must be registered when the
// dialog is created, or the whole creation fails.
DialogItem Item(int id, int x, int y, int cx, int cy, DWORD style)
{
    DialogItem item;
    item.id = id;
    item.className = L"UiTest.Window";
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    item.style = WS_CHILD | style;
    return item;
}

// TRUE for WM_INITDIALOG leaves it to the dialog code to focus the first tab item; FALSE for the
// rest asks for the default dialog processing.
INT_PTR TrueProcedure(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

class DialogTest : public ::testing::Test {
protected:
    Windows windows;
};

// Tahoma at 8 points is an 11-pixel character height: its cell is 13 pixels (ascent 11, descent 2 of
// the font's Windows metrics) and "A".."Z" "a".."z" are 310 pixels wide, so the base units are
// (310 / 26 + 1) / 2 = 6 by 13 and a 230 x 131 template is 230 * 6 / 4 = 345 by 131 * 13 / 8 = 212.875,
// rounded 213 pixels.
TEST_F(DialogTest, DialogUnitsConvertThroughTheTemplateFontsBaseUnits)
{
    // The two shell face names must resolve to the same metrics as Tahoma, so all three give 345
    // by 213.
    for (const wchar_t* face : {L"Tahoma", L"MS Shell Dlg", L"MS Shell Dlg 2"}) {
        const SIZE size = platform::ui::DialogPixelSize(Template(230, 131, face));
        EXPECT_EQ(size.cx, 345) << face;
        EXPECT_EQ(size.cy, 213) << face;
    }
    LOGFONTW font;
    // Goes the long way round: the font described by the template is really created and measured,
    // which must give the 6 by 13 that the sizes above rest on.
    platform::ui::TemplateFont(Template(1, 1), font);
    HFONT tahoma = CreateFontIndirectW(&font);
    const SIZE units = platform::ui::DialogBaseUnits(tahoma);
    EXPECT_EQ(units.cx, 6);
    EXPECT_EQ(units.cy, 13);
    DeleteObject(tahoma);

    DialogTemplate d = Template(230, 131);
    d.items.push_back(Item(108, 25, 7, 297, 8, WS_VISIBLE | WS_GROUP));
    // The template argument is a DialogTemplate object, not the packed bytes of a compiled
    // resource.
    HWND dialog = CreateDialogIndirectParamW(nullptr, &d, nullptr, &TrueProcedure, 0);
    ASSERT_NE(dialog, nullptr);
    RECT client;
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, 345);
    EXPECT_EQ(client.bottom, 213);
    HWND label = GetDlgItem(dialog, 108);
    ASSERT_NE(label, nullptr);
    RECT r;
    // The rectangle is in screen coordinates. They can be compared with positions inside the
    // dialog because the borderless dialog lies at the screen's origin.
    GetWindowRect(label, &r);
    // (25, 7, 297, 8) dialog units: x 37.5 -> 38, y 11.375 -> 11, width 445.5 -> 446, height 13.
    EXPECT_EQ(r.left, 38);
    EXPECT_EQ(r.top, 11);
    EXPECT_EQ(r.right - r.left, 446);
    EXPECT_EQ(r.bottom - r.top, 13);
    // Four units across and eight down are one base unit each way, so the mapped rectangle is the
    // base units themselves: 6 by 13.
    RECT units4{0, 0, 4, 8};
    MapDialogRect(dialog, &units4);
    EXPECT_EQ(units4.right, 6);
    EXPECT_EQ(units4.bottom, 13);
    // The items got the dialog's font, which the dialog answers with.
    EXPECT_NE(SendMessageW(dialog, WM_GETFONT, 0, 0), 0);
    // The item got its font while the dialog was being created, so the check searches the messages
    // logged since then.
    bool fontSent = false;
    for (const Logged& l : windows.log)
        fontSent = fontSent || (l.window == label && l.message == WM_SETFONT);
    EXPECT_TRUE(fontSent);
    DestroyWindow(dialog);
}

TEST_F(DialogTest, InitDialogComesAfterTheItemsWithTheFirstTabItem)
{
    DialogTemplate d = Template(100, 50);
    d.items.push_back(Item(1, 0, 0, 10, 10, WS_VISIBLE));
    d.items.push_back(Item(2, 0, 20, 10, 10, WS_VISIBLE | WS_TABSTOP));
    // The dialog procedure is a lambda converted to a plain function pointer and so cannot
    // capture; it reports through statics. They are reset by hand because they outlive one run of
    // the test.
    static HWND s_first;
    static int s_items;
    s_first = nullptr;
    s_items = 0;
    HWND dialog = CreateDialogIndirectParamW(
        nullptr, &d, nullptr,
        [](HWND w, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
            if (message != WM_INITDIALOG)
                return FALSE;
            // WM_INITDIALOG carries in wParam the control that is to get the default focus. Item 1
            // has no WS_TABSTOP, so item 2 is expected.
            s_first = reinterpret_cast<HWND>(wParam);
            // Looking the items up from inside the message shows that they exist before it is
            // sent; a count taken after creation could not tell.
            s_items = (GetDlgItem(w, 1) ? 1 : 0) + (GetDlgItem(w, 2) ? 1 : 0);
            return TRUE;
        },
        0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(s_items, 2);
    EXPECT_EQ(s_first, GetDlgItem(dialog, 2));
    DestroyWindow(dialog);
}

// The window is destroyed while CreateDialogIndirectParamW is still running. The call must notice
// that and return null, not a dead handle, and WM_NCDESTROY must come exactly once, so the failed
// creation may not destroy the window again.
TEST_F(DialogTest, ADialogThatFailsItsInitialisationGivesNoWindow)
{
    DialogTemplate d = Template(100, 50);
    static int s_destroyed;
    s_destroyed = 0;
    HWND dialog = CreateDialogIndirectParamW(
        nullptr, &d, nullptr,
        [](HWND w, UINT message, WPARAM, LPARAM) -> INT_PTR {
            if (message == WM_INITDIALOG)
                DestroyWindow(w);
            if (message == WM_NCDESTROY)
                ++s_destroyed;
            return FALSE;
        },
        0);
    EXPECT_EQ(dialog, nullptr);
    EXPECT_EQ(s_destroyed, 1);
}

TEST_F(DialogTest, AnItemOfAnUnknownClassFailsTheDialog)
{
    DialogTemplate d = Template(100, 50);
    d.items.push_back(Item(1, 0, 0, 10, 10, WS_VISIBLE));
    // Only the class name is spoiled; the rest of the item is valid. One item that cannot be
    // created takes the dialog down with it, and the error code of that item must survive the
    // cleaning up.
    d.items.back().className = L"NoSuchClass";
    EXPECT_EQ(CreateDialogIndirectParamW(nullptr, &d, nullptr, &TrueProcedure, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
}

TEST(ResourceFileTest, ReadsDialogsWithTheirItemsAndPictures)
{
    // Covers the freedoms of the format at once: a # comment, numbers with or without commas,
    // named and numeric styles joined by |, and an optional EXSTYLE at the end of a control. In
    // texts \" stands for a quote, while the \t in the bitmap's path stays a backslash and a
    // letter.
    const std::string text = R"(# dialogs of a library
DIALOG 113 431 361
    STYLE WS_CHILD | DS_SETFONT | 0x8
    EXSTYLE WS_EX_CONTROLPARENT
    FONT 8 "MS Shell Dlg 2"
    CONTROL 601 "BUTTON" "Static" 5 4 420 257 WS_VISIBLE | BS_GROUPBOX
    CONTROL 604 "STATIC" "X Axis \"Span\"" 5, 268, 66, 8 WS_VISIBLE | SS_RIGHT EXSTYLE WS_EX_TRANSPARENT
END
BITMAP 102 "res\toolbox.bmp"
ICON 202 "../outside.ico"
)";
    ResourceFile file;
    std::string error;
    // The second argument is the folder that the relative picture paths are joined to.
    ASSERT_TRUE(ResourceFile::Parse(text, L"\\opt\\lib", file, &error)) << error;
    const DialogTemplate* d = file.Dialog(113);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->cx, 431);
    EXPECT_EQ(d->cy, 361);
    // The 0x8 in the text is the value of DS_FIXEDSYS.
    EXPECT_EQ(d->style, WS_CHILD | DS_SETFONT | DS_FIXEDSYS);
    EXPECT_EQ(d->exStyle, WS_EX_CONTROLPARENT);
    EXPECT_EQ(d->face, L"MS Shell Dlg 2");
    ASSERT_EQ(d->items.size(), 2u);
    // WS_CHILD does not stand in the CONTROL line; the parser adds it to each item. 0x7 is
    // BS_GROUPBOX.
    EXPECT_EQ(d->items[0].style, WS_CHILD | WS_VISIBLE | 0x7u);
    EXPECT_EQ(d->items[1].text, L"X Axis \"Span\"");
    EXPECT_EQ(d->items[1].y, 268);
    EXPECT_EQ(d->items[1].exStyle, WS_EX_TRANSPARENT);
    EXPECT_EQ(file.BitmapPath(102), L"\\opt\\lib\\res\\toolbox.bmp");
    // A picture path may not leave the file's folder.
    EXPECT_EQ(file.IconPath(202), L"");
    // An id the file does not define gives null, not an empty template.
    EXPECT_EQ(file.Dialog(1), nullptr);
}

TEST(ResourceFileTest, AMalformedFileIsRefusedWithTheLineOfItsFault)
{
    // Lines count from 1. A missing END is reported on the last line read, here 1, and a second
    // definition on the line that repeats the id. 99999999999 does not fit 32 bits and is refused,
    // not wrapped. After the face FONT takes two more numbers, so 400 and 1 pass and the 7 is one
    // too many.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"DIALOG 1 10 10\nSTYLE WS_CHILD | WS_NOTHING\nEND\n", "line 2: unknown style WS_NOTHING"},
        {"DIALOG 1 10 10\nCONTROL 1 \"STATIC\" \"x\" 0 0 1\nEND\n", "line 2: expected a height"},
        {"DIALOG 1 10 10\n", "line 1: the file ends inside dialog 1 (END missing)"},
        {"CONTROL 1 \"STATIC\" \"\" 0 0 1 1\n", "line 1: CONTROL outside a dialog"},
        {"DIALOG 1 10 10\nCAPTION \"open\nEND\n", "line 2: a text is not closed"},
        {"DIALOG 1 10 10\nEND\nDIALOG 1 5 5\nEND\n", "line 3: dialog 1 is defined twice"},
        {"DIALOG 1 10 99999999999\nEND\n", "line 1: not a number: 99999999999"},
        {"DIALOG 1 10 10\nFONT 8 \"Tahoma\" 400 1 7\nEND\n", "line 2: unexpected 7"},
    };
    for (const auto& c : cases) {
        ResourceFile file;
        std::string error;
        EXPECT_FALSE(ResourceFile::Parse(c.text, L".", file, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// The dialog message hook of the controls, in its least form: Tab key presses over the dialog go
// to IsDialogMessage and are cleared when it takes them.
HWND g_hookDialog = nullptr;
// Globals, because a hook procedure is given no context of its own. The dialog has to be set
// before the hook is installed.
HHOOK g_hook = nullptr;
int g_hookCalls = 0;
LRESULT TabHook(int code, WPARAM wParam, LPARAM lParam)
{
    // The rest of the chain runs first and its answer is returned whatever happens below, so this
    // hook changes the message but never the result.
    const LRESULT next = CallNextHookEx(g_hook, code, wParam, lParam);
    auto* msg = reinterpret_cast<MSG*>(lParam);
    ++g_hookCalls;
    // The hook also sees messages that are merely peeked at. Acting only on PM_REMOVE keeps one
    // key press from moving the focus twice.
    if (code == HC_ACTION && wParam == PM_REMOVE && msg->message == WM_KEYDOWN &&
        msg->wParam == static_cast<WPARAM>(VK_TAB) && (msg->hwnd == g_hookDialog || IsChild(g_hookDialog, msg->hwnd)) &&
        IsDialogMessageW(g_hookDialog, msg)) {
        // The message has already left the queue and will be dispatched when the hook returns. As
        // WM_NULL it does nothing, where a remaining WM_KEYDOWN would reach the focused window as
        // well.
        msg->message = WM_NULL;
    }
    return next;
}

TEST_F(DialogTest, TabAndShiftTabWalkTheTabItemsThroughAHookAndIsDialogMessage)
{
    DialogTemplate d = Template(200, 100);
    d.style |= WS_VISIBLE;
    d.items.push_back(Item(1, 0, 0, 10, 10, WS_VISIBLE | WS_TABSTOP));
    d.items.push_back(Item(2, 0, 10, 10, 10, WS_VISIBLE | WS_TABSTOP | WS_DISABLED)); // disabled
    d.items.push_back(Item(3, 0, 20, 10, 10, WS_TABSTOP));                            // hidden
    d.items.push_back(Item(4, 0, 30, 10, 10, WS_VISIBLE));                            // no tab stop
    d.items.push_back(Item(5, 50, 0, 100, 80, WS_VISIBLE));                           // a control parent
    // This style makes the tab walk descend into the item's children. The item has no WS_TABSTOP,
    // so it is not a stop itself.
    d.items.back().exStyle = WS_EX_CONTROLPARENT;
    d.items.push_back(Item(6, 0, 40, 10, 10, WS_VISIBLE | WS_TABSTOP));
    HWND dialog = CreateDialogIndirectParamW(nullptr, &d, nullptr, &TrueProcedure, 0);
    ASSERT_NE(dialog, nullptr);
    HWND container = GetDlgItem(dialog, 5);
    // Created in this order, the two children are walked in this order, between items 1 and 6,
    // where their parent stands.
    HWND inner1 = windows.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 10, 10, container, 51);
    HWND inner2 = windows.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 20, 10, 10, container, 52);
    HWND first = GetDlgItem(dialog, 1);
    HWND last = GetDlgItem(dialog, 6);
    EXPECT_EQ(GetFocus(), first) << "WM_INITDIALOG answered TRUE";
    EXPECT_EQ(GetNextDlgTabItem(dialog, nullptr, FALSE), first);
    // TRUE asks for the previous item; going back from the first one wraps round to the last.
    EXPECT_EQ(GetNextDlgTabItem(dialog, first, TRUE), last);

    g_hookDialog = dialog;
    g_hook = SetWindowsHookExW(WH_GETMESSAGE, &TabHook, nullptr, GetCurrentThreadId());
    ASSERT_NE(g_hook, nullptr);
    std::vector<HWND> order;
    // One key press is pumped at a time, so the focus can be read after each step. Starting from
    // item 1, four steps visit 51, 52 and 6 and wrap round to 1; the disabled, the hidden and the
    // stopless item are passed over.
    for (int i = 0; i < 4; ++i) {
        platform::ui::Key(VK_TAB);
        Pump();
        order.push_back(GetFocus());
    }
    EXPECT_EQ(order, (std::vector<HWND>{inner1, inner2, last, first}));
    order.clear();
    for (int i = 0; i < 2; ++i) {
        // The focus is back on item 1, so Shift+Tab first wraps to item 6 and then enters the
        // container from its end, at 52.
        platform::ui::Key(VK_TAB, platform::ui::kShift);
        Pump();
        order.push_back(GetFocus());
    }
    EXPECT_EQ(order, (std::vector<HWND>{last, inner2}));
    EXPECT_GT(g_hookCalls, 0);
    // The cleared key press reached no window.
    windows.ClearLog();
    platform::ui::Key(VK_TAB);
    Pump();
    for (const Logged& l : windows.log)
        EXPECT_FALSE(l.message == WM_KEYDOWN && l.wParam == static_cast<WPARAM>(VK_TAB));
    EXPECT_TRUE(UnhookWindowsHookEx(g_hook));
    // The handle ended with the first call, so the second must fail.
    EXPECT_FALSE(UnhookWindowsHookEx(g_hook));
    DestroyWindow(dialog);
}

TEST_F(DialogTest, EnterAndEscapeBecomeCommandsAndAWindowCanClaimAKey)
{
    DialogTemplate d = Template(200, 100);
    d.style |= WS_VISIBLE;
    d.items.push_back(Item(10, 0, 0, 10, 10, WS_VISIBLE | WS_TABSTOP));
    // Static because the capture-free dialog procedure writes to it; cleared before each group of
    // key presses so that the commands of one do not show up in the next.
    static std::vector<WPARAM> s_commands;
    s_commands.clear();
    HWND dialog = CreateDialogIndirectParamW(
        nullptr, &d, nullptr,
        [](HWND, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
            if (message == WM_COMMAND)
                s_commands.push_back(wParam);
            return message == WM_INITDIALOG ? TRUE : FALSE;
        },
        0);
    HWND item = GetDlgItem(dialog, 10);
    // Keys go to the focused window, and IsDialogMessageW acts only on messages for the dialog or
    // its children.
    SetFocus(item);
    auto pumpThroughDialog = [&] {
        MSG msg;
        // Offers each message to the dialog first. One it takes has been dealt with completely;
        // translating and dispatching it too would deliver the key twice.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessageW(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
    };
    platform::ui::Key(VK_RETURN);
    platform::ui::Key(VK_ESCAPE);
    pumpThroughDialog();
    // With no default button in the dialog, Enter falls back to IDOK; Escape gives IDCANCEL. Both
    // keys were queued before the pump, so the commands keep their order.
    EXPECT_EQ(s_commands, (std::vector<WPARAM>{MAKEWPARAM(IDOK, BN_CLICKED), MAKEWPARAM(IDCANCEL, BN_CLICKED)}));
    // A push button answers DLGC_UNDEFPUSHBUTTON: Enter clicks it.
    windows.On(item, [](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_GETDLGCODE)
            return false;
        // Returning true makes result the answer to the message; false above leaves every other
        // message to the usual handling.
        result = DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return true;
    });
    s_commands.clear();
    platform::ui::Key(VK_RETURN);
    pumpThroughDialog();
    // The command now carries the item's own id, 10, in place of IDOK.
    EXPECT_EQ(s_commands, (std::vector<WPARAM>{MAKEWPARAM(10, BN_CLICKED)}));
    // A window that wants every key gets Tab itself.
    windows.On(item, [](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_GETDLGCODE)
            return false;
        // With this answer the dialog leaves Tab alone, so the key reaches the item and the focus
        // does not move on.
        result = DLGC_WANTALLKEYS;
        return true;
    });
    windows.ClearLog();
    platform::ui::Key(VK_TAB);
    pumpThroughDialog();
    const auto messages = windows.MessagesOf(item);
    EXPECT_NE(std::find(messages.begin(), messages.end(), WM_KEYDOWN), messages.end());
    // WM_CHAR shows that the key press was translated as well as dispatched.
    EXPECT_NE(std::find(messages.begin(), messages.end(), WM_CHAR), messages.end());
    DestroyWindow(dialog);
}

} // namespace
