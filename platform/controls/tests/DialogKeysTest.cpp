// The standard controls in a dialog from a template, driven by the dialog keyboard interface:
// Tab selects a box's text, arrows click through a radio group, Enter and Escape send commands.
#include "platform/controls/ButtonControl.h"
#include "platform/controls/EditControl.h"
#include "platform/controls/StaticControl.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Input.h"
#include "platform/ui/ResourceFile.h"
#include "platform/ui/WindowManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Control id and notification code of each recorded WM_COMMAND, in order. It stands outside the
// fixture because the dialog procedure is a plain function that has no pointer to the running
// test.
std::vector<std::pair<WORD, WORD>> g_commands;

// TRUE for WM_INITDIALOG lets the dialog manager put the focus on the first tab stop, which the
// first test relies on.
INT_PTR Procedure(HWND, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    // The box's focus notifications are left out.
    if (message == WM_COMMAND && LOWORD(static_cast<DWORD>(wParam)) != 802) {
        // The low word is the control's id, the high word its notification code. Enter and Escape
        // arrive the same way, as BN_CLICKED of IDOK and IDCANCEL.
        g_commands.emplace_back(LOWORD(static_cast<DWORD>(wParam)), HIWORD(static_cast<DWORD>(wParam)));
        return TRUE;
    }
    return FALSE;
}

class DialogKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_commands.clear();
        // The styles decide what the keys do. WS_GROUP on 811 and again on button 1 makes 811 to
        // 813 one group for the arrows. Of the three only 811 has WS_TABSTOP, so Tab goes from
        // there straight to button 1.
        const std::string text = R"(DIALOG 800 260 103
    STYLE WS_POPUP | WS_VISIBLE | DS_SETFONT
    FONT 8 "MS Shell Dlg"
    CONTROL 801 "STATIC" "PC Time" 1 0 80 15 WS_VISIBLE | SS_CENTERIMAGE
    CONTROL 802 "EDIT" "12:00:00" 95 0 140 15 WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL EXSTYLE WS_EX_CLIENTEDGE
    CONTROL 803 "BUTTON" "Use System Time" 95 23 140 15 WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
    CONTROL 811 "BUTTON" "One" 95 40 60 12 WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
    CONTROL 812 "BUTTON" "Two" 95 52 60 12 WS_VISIBLE | BS_AUTORADIOBUTTON
    CONTROL 813 "BUTTON" "Three" 95 64 60 12 WS_VISIBLE | BS_AUTORADIOBUTTON
    CONTROL 1 "BUTTON" "OK" 95 80 60 14 WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON
    CONTROL 2 "BUTTON" "Cancel" 160 80 60 14 WS_VISIBLE | WS_TABSTOP
END
)";
        std::string error;
        ASSERT_TRUE(platform::ui::ResourceFile::Parse(text, L".", file, &error)) << error;
        // A modeless dialog without an owner: the call returns at once, and the fixture's Pump
        // runs the message loop in which the keys get their meaning.
        dialog = CreateDialogIndirectParamW(nullptr, file.Dialog(800), nullptr, &Procedure, 0);
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override
    {
        if (IsWindow(dialog))
            DestroyWindow(dialog);
        // Takes what the destroyed dialog left in the queue, so that the next test starts with an
        // empty one.
        Pump();
    }
    // The dialog's message loop.
    void Pump()
    {
        MSG msg;
        // IsDialogMessageW both interprets and dispatches the messages it accepts, so only the
        // refused ones may be translated and dispatched here; otherwise they would be handled
        // twice. The window is checked first because a message may have ended the dialog.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!IsWindow(dialog) || !IsDialogMessageW(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
    }
    void Press(int key, UINT modifiers = 0)
    {
        platform::ui::Key(key, modifiers);
        Pump();
    }
    HWND Item(int id) const { return GetDlgItem(dialog, id); }
    LRESULT Checked(int id) const { return SendMessageW(Item(id), BM_GETCHECK, 0, 0); }

    platform::ui::ResourceFile file;
    HWND dialog = nullptr;
};

TEST_F(DialogKeysTest, TabWalksTheTabStopsAndSelectsTheTextOfABox)
{
    EXPECT_EQ(GetFocus(), Item(802)) << "the first tab item";
    // Leaves only a caret in the box, so the full selection found later must come from tabbing
    // into it.
    SendMessageW(Item(802), EM_SETSEL, 2, 2);
    Press(VK_TAB);
    EXPECT_EQ(GetFocus(), Item(803));
    Press(VK_TAB);
    EXPECT_EQ(GetFocus(), Item(811));
    Press(VK_TAB);
    EXPECT_EQ(GetFocus(), Item(1));
    // Back over 811 and 803 to the box, the same stops in reverse.
    Press(VK_TAB, platform::ui::kShift);
    Press(VK_TAB, platform::ui::kShift);
    Press(VK_TAB, platform::ui::kShift);
    EXPECT_EQ(GetFocus(), Item(802));
    // All 8 characters of "12:00:00" are selected, start in the low word and end in the high word.
    EXPECT_EQ(SendMessageW(Item(802), EM_GETSEL, 0, 0), MAKELRESULT(0, 8));
    // A typed character replaces the selected text.
    platform::ui::Type(L"7");
    Pump();
    wchar_t text[16];
    GetWindowTextW(Item(802), text, 16);
    EXPECT_STREQ(text, L"7");
}

TEST_F(DialogKeysTest, ArrowKeysMoveThroughTheRadioGroupAndCheckWhatTheyReach)
{
    SetFocus(Item(811));
    Press(VK_DOWN);
    EXPECT_EQ(GetFocus(), Item(812));
    EXPECT_EQ(Checked(812), BST_CHECKED);
    Press(VK_DOWN);
    EXPECT_EQ(GetFocus(), Item(813));
    EXPECT_EQ(Checked(812), BST_UNCHECKED);
    EXPECT_EQ(Checked(813), BST_CHECKED);
    // 813 is the last of the group, because the next control starts a new one; the arrow goes
    // round to 811.
    Press(VK_DOWN);
    EXPECT_EQ(GetFocus(), Item(811)) << "around within the group";
    EXPECT_EQ(Checked(811), BST_CHECKED);
    EXPECT_EQ(Checked(813), BST_UNCHECKED);
    const std::vector<std::pair<WORD, WORD>> clicks{{812, BN_CLICKED}, {813, BN_CLICKED}, {811, BN_CLICKED}};
    // One click for each arrow key, in the order of the keys. Setting the focus on 811 by hand
    // added none.
    EXPECT_EQ(g_commands, clicks);
}

TEST_F(DialogKeysTest, SpaceChecksTheFocusedBoxAndEnterAndEscapeSendTheirCommands)
{
    SetFocus(Item(803));
    Press(VK_SPACE);
    EXPECT_EQ(Checked(803), BST_CHECKED);
    // Space has also sent a click of the check box, which must not count below.
    g_commands.clear();
    Press(VK_RETURN);
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(g_commands[0], std::make_pair(WORD{IDOK}, BN_CLICKED)) << "no focused push button: the default one";
    SetFocus(Item(2));
    Press(VK_RETURN);
    EXPECT_EQ(g_commands.back(), std::make_pair(WORD{IDCANCEL}, BN_CLICKED)) << "the focused push button";
    g_commands.clear();
    SetFocus(Item(802));
    // Escape gives IDCANCEL even with the focus in the edit box, and no click on the Cancel button
    // is needed.
    Press(VK_ESCAPE);
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(g_commands[0], std::make_pair(WORD{IDCANCEL}, BN_CLICKED));
}

} // namespace
