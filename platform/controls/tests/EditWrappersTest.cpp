// The WTL edit wrapper and edit commands over the "EDIT" class, as window objects that subclass a
// box use them: commands through alternate map 1, characters and pastes filtered before the box.
#include "platform/controls/Clipboard.h"
#include "platform/controls/EditCommands.h"
#include "platform/controls/tests/ControlTestSupport.h"

#include "platform/ui/Input.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using controltest::Parent;
using controltest::Pump;

// Replaces whatever the clipboard holds with the text as CF_UNICODETEXT. The block has room for
// one more wchar_t than the text, so the terminator goes along: L"X~Y" takes four. A failed ASSERT
// here ends only this helper, and the calling test runs on.
void PutOnClipboard(const std::wstring& text)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // SetClipboardData wants a movable block and owns it once it succeeds, so the block is
    // unlocked here but not freed.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

// A box that takes only capitals and digits, typed or pasted, and carries the edit commands.
class CheckedEdit : public ATL::CWindowImpl<CheckedEdit, WTL::CEditT<ATL::CWindow>>,
                    public WTL::CEditCommands<CheckedEdit> {
public:
    // The chain stands first, so the edit commands see a message before the two filters do. What
    // none of the entries takes goes on to the box.
    BEGIN_MSG_MAP(CheckedEdit)
    CHAIN_MSG_MAP_ALT(WTL::CEditCommands<CheckedEdit>, 1)
    MESSAGE_HANDLER(WM_CHAR, OnChar)
    MESSAGE_HANDLER(WM_PASTE, OnPaste)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    static bool Allowed(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9'); }

    // The handler is entered with handled set to TRUE, which keeps the message from the box; FALSE
    // passes it on. Codes below the space pass, so Backspace and the like keep working. For 'c'
    // both tests fail, handled stays TRUE and the character is dropped.
    LRESULT OnChar(UINT, WPARAM wParam, LPARAM, BOOL& handled)
    {
        const auto c = static_cast<wchar_t>(wParam);
        handled = !(c < L' ' || Allowed(c));
        return 0;
    }
    // Checks the whole text before the box sees the paste, so a paste goes in complete or not at
    // all. L"X~Y" stops at '~' and is swallowed. A clipboard without Unicode text is swallowed
    // too, while an empty text passes because the loop never runs.
    LRESULT OnPaste(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        // Set before the clipboard is opened, so a failure to open it refuses the paste instead of
        // letting it in unchecked.
        handled = TRUE;
        if (!OpenClipboard(m_hWnd))
            return 0;
        bool ok = false;
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            const auto* text = static_cast<const wchar_t*>(GlobalLock(data));
            ok = text != nullptr;
            for (const wchar_t* p = text; ok && *p; ++p)
                ok = Allowed(*p);
            GlobalUnlock(data);
        }
        // Closed before the message goes on, because the box opens the clipboard itself to paste.
        CloseClipboard();
        handled = !ok;
        return 0;
    }
};

class EditWrappersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        box = parent.Create(WC_EDIT, L"", WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 150, 24, 212, WS_EX_CLIENTEDGE);
        // From here on messages to the box run through the map of CheckedEdit first.
        ASSERT_TRUE(edit.SubclassWindow(box));
    }
    void TearDown() override
    {
        // The window goes before the object that subclassed it.
        if (IsWindow(box))
            DestroyWindow(box);
        // Empties the clipboard so that text put there by one test can't be pasted in the next.
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
    // Goes to the box itself and not to its parent, since the map that carries the commands
    // belongs to the box's own object.
    void Command(WORD id) { SendMessageW(box, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    std::wstring Text() const { return edit.GetWindowText(); }

    Parent parent;
    HWND box = nullptr;
    CheckedEdit edit;
};

TEST_F(EditWrappersTest, TheEditCommandsReachTheBoxThroughTheAlternateMap)
{
    edit.SetWindowText(L"TAG1");
    Command(ID_EDIT_SELECT_ALL);
    int start = -1;
    int end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 4);
    Command(ID_EDIT_COPY);
    Command(ID_EDIT_CUT);
    EXPECT_EQ(Text(), L"");
    Command(ID_EDIT_UNDO);
    EXPECT_EQ(Text(), L"TAG1");
    // Caret behind the last character with nothing selected, so the paste appends what the cut
    // left on the clipboard.
    edit.SetSel(4, 4);
    Command(ID_EDIT_PASTE);
    EXPECT_EQ(Text(), L"TAG1TAG1");
    // Selects "TAG" of "TAG1TAG1", so that clearing the selection leaves "1TAG1".
    edit.SetSel(0, 3);
    Command(ID_EDIT_CLEAR);
    EXPECT_EQ(Text(), L"1TAG1");
    Command(ID_EDIT_CLEAR_ALL);
    EXPECT_EQ(Text(), L"");
    EXPECT_TRUE(edit.GetModify());
}

TEST_F(EditWrappersTest, TheObjectFiltersTypedCharactersAndPastesBeforeTheBox)
{
    SetFocus(box);
    // The '-' and the 'c' stop in OnChar; 'A', 'B' and '9' reach the box.
    platform::ui::Type(L"AB-c9", box);
    Pump();
    EXPECT_EQ(Text(), L"AB9");
    PutOnClipboard(L"X~Y");
    edit.Paste();
    EXPECT_EQ(Text(), L"AB9") << "one character that is not allowed refuses the whole paste";
    PutOnClipboard(L"XY");
    // The bare message must meet the same filter as the wrapper's Paste above.
    SendMessageW(box, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(), L"AB9XY");
}

TEST_F(EditWrappersTest, TheWrapperSpeaksTheEditMessages)
{
    EXPECT_STREQ(WTL::CEdit::GetWndClassName(), L"Edit");
    edit.LimitText(3);
    EXPECT_EQ(edit.GetLimitText(), 3u);
    edit.SetReadOnly(TRUE);
    EXPECT_NE(edit.GetStyle() & ES_READONLY, 0u);
    edit.SetReadOnly(FALSE);
    edit.SetPasswordChar(L'*');
    EXPECT_EQ(edit.GetPasswordChar(), L'*');
    // The limit of 3 holds for typing and replacing, not for text set by the program, so all five
    // characters go in.
    edit.SetWindowText(L"12345");
    // An end of -1 means the end of the text, so GetSel reports 1 in the low word and 5 in the
    // high word.
    edit.SetSel(1, -1);
    EXPECT_EQ(edit.GetSel(), static_cast<DWORD>(MAKELRESULT(1, 5)));
    // TRUE makes the replacement undoable, which the Undo below depends on. The four selected
    // characters go first, so "1" and "9" fit the limit of 3.
    edit.ReplaceSel(L"9", TRUE);
    EXPECT_EQ(Text(), L"19") << "what the selection freed leaves room under the limit";
    EXPECT_TRUE(edit.Undo());
    EXPECT_EQ(Text(), L"12345");
    edit.SetModify(FALSE);
    EXPECT_FALSE(edit.GetModify());
}

// The fields of an address control: contained windows over the "EDIT" class whose messages go to
// an alternate map of their owner, which swallows pastes and takes the key releases.
class Fields : public ATL::CMessageMap {
public:
    // Both entries sit in map 1, the number the contained window is created with; under another
    // number they would not be reached. The handlers leave handled at TRUE, so neither message
    // gets to the box.
    BEGIN_MSG_MAP(Fields)
    ALT_MSG_MAP(1)
    MESSAGE_HANDLER(WM_PASTE, OnPaste)
    MESSAGE_HANDLER(WM_KEYUP, OnKeyUp)
    END_MSG_MAP()

    LRESULT OnPaste(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    LRESULT OnKeyUp(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        keys.push_back(static_cast<int>(wParam));
        return 0;
    }
    // One virtual key code for each release, in the order they arrive.
    std::vector<int> keys;
};

TEST_F(EditWrappersTest, AContainedWindowOverTheEditClassGoesToItsOwnersAlternateMap)
{
    // Declared before the contained window, which keeps a pointer to it and so must go first.
    Fields fields;
    ATL::CContainedWindow field(WC_EDIT, &fields, 1);
    RECT r{10, 50, 40, 70};
    ASSERT_NE(field.Create(parent.Window(), r, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP), nullptr);
    field.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    SetFocus(field);
    platform::ui::Type(L"192", field);
    Pump();
    // Swallowing WM_KEYUP doesn't hinder typing: the text comes in by WM_CHAR, which the map
    // doesn't list.
    EXPECT_EQ(field.GetWindowText(), L"192") << "the box's own typing";
    EXPECT_EQ(fields.keys.size(), 3u);
    PutOnClipboard(L"10");
    field.SendMessage(WM_PASTE);
    EXPECT_EQ(field.GetWindowText(), L"192") << "the owner swallowed the paste";
    // The window is destroyed while the object and its owner's map are still alive to take its
    // last messages.
    field.DestroyWindow();
}

} // namespace
