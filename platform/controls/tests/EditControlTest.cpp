// The "EDIT" class through messages, the input path, the clipboard and its rendered pictures.
#include "platform/controls/EditControl.h"
#include "platform/controls/Clipboard.h"
#include "platform/controls/tests/ControlTestSupport.h"
#include "platform/controls/tests/Golden.h"

#include "platform/ui/Input.h"
#include "platform/ui/ScrollBars.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

using controltest::CountColor;
using controltest::CountDark;
using controltest::Parent;
using controltest::Pump;
using platform::ui::kControl;
using platform::ui::kShift;

// Holds up to 511 characters and cuts off what is longer; the longest text of these tests, the
// twenty lines, has 170.
std::wstring TextOf(HWND window)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// Uses the two pointers, which give full 32-bit positions; the message's return value has only 16
// bits for each. A caret without a selection gives the same position twice.
std::pair<DWORD, DWORD> Selection(HWND edit)
{
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

// Stores the text with its final zero in a movable block, as the clipboard requires.
void PutOnClipboard(const std::wstring& text)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(block);
    // From here on the block belongs to the system, so it is neither freed nor used again.
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

// The two bracketed texts tell a clipboard that could not be opened from one without text, so a
// failed comparison shows which it was.
std::wstring ClipboardText()
{
    if (!OpenClipboard(nullptr))
        return L"<not open>";
    std::wstring text = L"<none>";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        // Copied while the clipboard is open: the block belongs to the clipboard, and its pointer
        // must not be used after closing.
        text = static_cast<const wchar_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// Boxes are children of parent, which records their notifications and lets a test look in through
// its handler. Input goes through the message queue, so the helpers that send keys also pump
// before they return.
class EditTest : public ::testing::Test {
protected:
    HWND Box(DWORD style = ES_AUTOHSCROLL, int width = 150, int height = 24, int id = 211, LPCWSTR text = L"")
    {
        HWND edit =
            parent.Create(WC_EDIT, text, WS_VISIBLE | WS_TABSTOP | style, 10, 10, width, height, id, WS_EX_CLIENTEDGE);
        // The checks by pixel position need the same font in each box.
        SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
        return edit;
    }
    // Sets the focus first. A box that already has it keeps its selection, which the typed text
    // then replaces.
    void TypeInto(HWND edit, const std::wstring& text)
    {
        SetFocus(edit);
        platform::ui::Type(text, edit);
        Pump();
    }
    void Press(HWND edit, int key, UINT modifiers = 0)
    {
        platform::ui::Key(key, modifiers, edit);
        Pump();
    }
    void TearDown() override
    {
        // The clipboard outlives a test; emptying it keeps one test's text from being pasted or
        // found by the next.
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
    Parent parent;
};

TEST_F(EditTest, TypedTextArrivesAndEnChangeFollowsEachChange)
{
    HWND edit = Box();
    std::vector<std::wstring> seen;
    // Reads the box while EN_CHANGE is being handled, so the list shows that the new text is
    // already stored when the parent is told.
    parent.handler = [&](UINT message, WPARAM wParam, LPARAM lParam, LRESULT&) {
        if (message == WM_COMMAND && HIWORD(static_cast<DWORD>(wParam)) == EN_CHANGE)
            seen.push_back(TextOf(reinterpret_cast<HWND>(lParam)));
        return false;
    };
    EXPECT_EQ(SendMessageW(edit, EM_GETMODIFY, 0, 0), FALSE);
    TypeInto(edit, L"ab1");
    EXPECT_EQ(TextOf(edit), L"ab1");
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"a", L"ab", L"ab1"}));
    EXPECT_EQ(SendMessageW(edit, EM_GETMODIFY, 0, 0), TRUE);
    // Setting the text notifies too, and clears the modified mark.
    SetWindowTextW(edit, L"4.5");
    EXPECT_EQ(seen.back(), L"4.5");
    EXPECT_EQ(SendMessageW(edit, EM_GETMODIFY, 0, 0), FALSE);
    SendMessageW(edit, EM_SETMODIFY, TRUE, 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETMODIFY, 0, 0), TRUE);
}

TEST_F(EditTest, FocusChangesNotifyTheParent)
{
    HWND first = Box(ES_AUTOHSCROLL, 150, 24, 211);
    HWND second = Box(ES_AUTOHSCROLL, 150, 24, 212);
    SetFocus(first);
    SetFocus(second);
    // The first box hears of its focus and then of its loss; the second gets only the gain.
    EXPECT_EQ(parent.Codes(211), (std::vector<WORD>{EN_SETFOCUS, EN_KILLFOCUS}));
    EXPECT_EQ(parent.Codes(212), std::vector<WORD>{EN_SETFOCUS});
}

TEST_F(EditTest, TheLimitHoldsWhatTheUserEntersButNotSetText)
{
    HWND edit = Box();
    SendMessageW(edit, EM_LIMITTEXT, 5, 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 5);
    // The characters after the fifth are dropped one by one; what was typed before stays.
    TypeInto(edit, L"abcdefg");
    EXPECT_EQ(TextOf(edit), L"abcde");
    // Text set by the program may be longer than the limit, here 8 characters against 5.
    SetWindowTextW(edit, L"12345678");
    EXPECT_EQ(TextOf(edit), L"12345678");
    SendMessageW(edit, EM_SETSEL, 2, 4);
    PutOnClipboard(L"xyz");
    // Pasting over the two selected characters would still leave 6 in front of the new ones. The
    // paste does nothing at all then: the selected "34" is not removed either.
    SendMessageW(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(edit), L"12345678") << "no room: 8 characters and a limit of 5";
    // A limit of 0 means the largest possible one. The selection from 2 to 4 is still there, so
    // "xyz" now takes the place of "34".
    SendMessageW(edit, EM_LIMITTEXT, 0, 0);
    SendMessageW(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(edit), L"12xyz5678");
}

TEST_F(EditTest, ArrowHomeEndAndShiftMoveTheCaretAndSelect)
{
    HWND edit = Box();
    TypeInto(edit, L"hello");
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{5}, DWORD{5}));
    Press(edit, VK_HOME);
    // With Shift the start stays at 0 and the end moves, one character for each key, so the typed
    // J replaces "he".
    Press(edit, VK_RIGHT, kShift);
    Press(edit, VK_RIGHT, kShift);
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{0}, DWORD{2}));
    TypeInto(edit, L"J");
    EXPECT_EQ(TextOf(edit), L"Jllo");
    Press(edit, VK_END);
    Press(edit, VK_BACK);
    EXPECT_EQ(TextOf(edit), L"Jll");
    Press(edit, VK_HOME);
    Press(edit, VK_DELETE);
    EXPECT_EQ(TextOf(edit), L"ll");
    Press(edit, VK_END, kShift);
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{0}, DWORD{2}));
    // Without Shift the arrow only drops the selection; it does not go one further to the left.
    Press(edit, VK_LEFT);
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{0}, DWORD{0})) << "Left ends a selection at its start";
}

TEST_F(EditTest, SelectionMessagesTakeMinusOneAsTheEnd)
{
    HWND edit = Box(ES_AUTOHSCROLL, 150, 24, 211, L"0123456789");
    SendMessageW(edit, EM_SETSEL, 3, static_cast<LPARAM>(-1));
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{3}, DWORD{10}));
    EXPECT_EQ(SendMessageW(edit, EM_GETSEL, 0, 0), MAKELRESULT(3, 10));
    // A start behind the end is accepted: the pair is reported in order, but the caret is at 2,
    // the second value.
    SendMessageW(edit, EM_SETSEL, 8, 2);
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{2}, DWORD{8}));
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{2}, DWORD{2})) << "the caret stays where it was";
    // An end past the text is cut to its length, 10.
    SendMessageW(edit, EM_SETSEL, 4, 99);
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{4}, DWORD{10}));
    // Replaces positions 4 to 10, "456789", and leaves the caret behind the inserted text, at 4 +
    // 2 = 6.
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"ab"));
    EXPECT_EQ(TextOf(edit), L"0123ab");
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{6}, DWORD{6}));
}

TEST_F(EditTest, ControlKeysAndEditMessagesUseTheClipboard)
{
    HWND edit = Box(ES_AUTOHSCROLL, 150, 24, 211, L"Tag 42");
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 4, 6);
    Press(edit, 'C', kControl);
    EXPECT_EQ(ClipboardText(), L"42");
    // Home drops the selection and goes to the start, so the paste inserts there instead of
    // replacing the copied "42".
    Press(edit, VK_HOME);
    Press(edit, 'V', kControl);
    EXPECT_EQ(TextOf(edit), L"42Tag 42");
    SendMessageW(edit, EM_SETSEL, 0, 2);
    Press(edit, 'X', kControl);
    EXPECT_EQ(TextOf(edit), L"Tag 42");
    EXPECT_EQ(ClipboardText(), L"42");
    SendMessageW(edit, EM_SETSEL, 0, 4);
    SendMessageW(edit, WM_CLEAR, 0, 0);
    EXPECT_EQ(TextOf(edit), L"42");
    // One undo step; a second one takes it back.
    Press(edit, 'Z', kControl);
    EXPECT_EQ(TextOf(edit), L"Tag 42");
    SendMessageW(edit, WM_UNDO, 0, 0);
    EXPECT_EQ(TextOf(edit), L"42");
    // Ctrl+A selects the whole text, in a read-only box too, and changes nothing.
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Tag 42"));
    // A caret inside the text, so that the full range found after Ctrl+A cannot be left over from
    // before.
    SendMessageW(edit, EM_SETSEL, 2, 2);
    Press(edit, 'A', kControl);
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{0}, DWORD{6}));
    SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
    SendMessageW(edit, EM_SETSEL, 3, 3);
    Press(edit, 'A', kControl);
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{0}, DWORD{6}));
    EXPECT_EQ(TextOf(edit), L"Tag 42");
}

TEST_F(EditTest, TypingARunIsUndoneAsOneStep)
{
    HWND edit = Box(ES_AUTOHSCROLL, 150, 24, 211, L"x");
    SendMessageW(edit, EM_SETSEL, 1, 1);
    TypeInto(edit, L"yz");
    EXPECT_EQ(TextOf(edit), L"xyz");
    // Both typed letters go with one undo, while the text the box was created with stays.
    SendMessageW(edit, EM_UNDO, 0, 0);
    EXPECT_EQ(TextOf(edit), L"x");
}

TEST_F(EditTest, AReadOnlyBoxTakesNoChangesButCopiesAndLooksLikeTheFace)
{
    HWND edit = Box(ES_AUTOHSCROLL, 150, 24, 802, L"12:00:00");
    EXPECT_EQ(SendMessageW(edit, EM_SETREADONLY, TRUE, 0), TRUE);
    EXPECT_NE(GetWindowLongW(edit, GWL_STYLE) & ES_READONLY, 0);
    TypeInto(edit, L"x");
    // With a selection in place, a paste, a cut or a Delete would each show in the text if one of
    // them got through.
    SendMessageW(edit, EM_SETSEL, 0, 2);
    PutOnClipboard(L"zz");
    SendMessageW(edit, WM_PASTE, 0, 0);
    SendMessageW(edit, WM_CUT, 0, 0);
    Press(edit, VK_DELETE);
    EXPECT_EQ(TextOf(edit), L"12:00:00");
    // Only the focus was reported: refused input gives no EN_CHANGE.
    EXPECT_TRUE(parent.Codes(802) == std::vector<WORD>{EN_SETFOCUS});
    SendMessageW(edit, WM_COPY, 0, 0);
    EXPECT_EQ(ClipboardText(), L"12");
    // Empties the record, so its first entry afterwards is the colour question of the painting.
    parent.Clear();
    const platform::RenderedImage image = platform::RenderWindow(edit);
    EXPECT_EQ(image.Pixel(140, 15), GetSysColor(COLOR_BTNFACE));
    ASSERT_FALSE(parent.notes.empty());
    // A read-only box asks its parent for colours as a static control does; made writable again,
    // it asks with WM_CTLCOLOREDIT and gets the window colour.
    EXPECT_EQ(parent.notes.front().message, WM_CTLCOLORSTATIC);
    SendMessageW(edit, EM_SETREADONLY, FALSE, 0);
    parent.Clear();
    EXPECT_EQ(platform::RenderWindow(edit).Pixel(140, 15), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(parent.notes.front().message, WM_CTLCOLOREDIT);
}

TEST_F(EditTest, APasswordBoxShowsItsCharacterAndCopiesNothing)
{
    HWND plain = Box(ES_AUTOHSCROLL, 150, 24, 1, L"secret");
    HWND hidden = Box(ES_AUTOHSCROLL, 150, 24, 2, L"secret");
    // Setting the character is enough to make a password box: the style bit follows by itself, and
    // a character of 0 takes it away again.
    SendMessageW(hidden, EM_SETPASSWORDCHAR, L'*', 0);
    EXPECT_NE(GetWindowLongW(hidden, GWL_STYLE) & ES_PASSWORD, 0);
    EXPECT_EQ(SendMessageW(hidden, EM_GETPASSWORDCHAR, 0, 0), L'*');
    EXPECT_EQ(TextOf(hidden), L"secret") << "the window text is the real one";
    const platform::RenderedImage a = platform::RenderWindow(plain);
    const platform::RenderedImage b = platform::RenderWindow(hidden);
    EXPECT_GT(a.CountDifferences(b, 0), 20u);
    // Any six characters look the same.
    HWND other = Box(ES_AUTOHSCROLL | ES_PASSWORD, 150, 24, 3, L"public");
    // Not one pixel may differ, or the picture would tell something about the text besides its
    // length.
    EXPECT_EQ(platform::RenderWindow(other).CountDifferences(b, 0), 0u);
    EXPECT_GT(CountDark(b, RECT{2, 2, 148, 22}), 20);
    // A known text on the clipboard shows whether a copy from the hidden box was refused: it must
    // still be there afterwards.
    PutOnClipboard(L"before");
    SendMessageW(hidden, EM_SETSEL, 0, -1);
    SendMessageW(hidden, WM_COPY, 0, 0);
    SendMessageW(hidden, WM_CUT, 0, 0);
    EXPECT_EQ(ClipboardText(), L"before");
    EXPECT_EQ(TextOf(hidden), L"secret");
    // The keys do what the messages do: nothing, and the text stays.
    SetFocus(hidden);
    SendMessageW(hidden, EM_SETSEL, 0, -1);
    Press(hidden, 'C', kControl);
    Press(hidden, 'X', kControl);
    EXPECT_EQ(ClipboardText(), L"before");
    EXPECT_EQ(TextOf(hidden), L"secret");
    // The first picture was taken without the focus. With it the selection would be drawn and the
    // two could not match.
    SetFocus(nullptr);
    SendMessageW(hidden, EM_SETPASSWORDCHAR, 0, 0);
    EXPECT_EQ(GetWindowLongW(hidden, GWL_STYLE) & ES_PASSWORD, 0);
    EXPECT_EQ(platform::RenderWindow(hidden).CountDifferences(a, 0), 0u);
}

TEST_F(EditTest, UppercaseAddedLaterTurnsTypedAndPastedLettersIntoCapitals)
{
    HWND edit = Box();
    // The box was created without the style, so it has to look at its current style with each
    // entry rather than once at creation.
    SetWindowLongW(edit, GWL_STYLE, static_cast<LONG>(GetWindowLongW(edit, GWL_STYLE) | ES_UPPERCASE));
    TypeInto(edit, L"ab");
    PutOnClipboard(L"c_d");
    SendMessageW(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(edit), L"ABC_D");
}

TEST_F(EditTest, ASubclassFiltersCharactersBeforeTheBoxSeesThem)
{
    HWND edit = Box();
    // Static because the lambda must capture nothing to serve as a WNDPROC; a captured local
    // variable would not allow the conversion.
    static WNDPROC previous = nullptr;
    previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            // Only WM_CHAR is swallowed, and the box's own procedure does not hear of these
            // characters. Of a`{b~ only a and b arrive.
            if (m == WM_CHAR && (wp == L'`' || wp == L'{' || wp == L'~'))
                return 0;
            return CallWindowProcW(previous, w, m, wp, lp);
        })));
    SetFocus(edit);
    for (wchar_t c : std::wstring(L"a`{b~"))
        platform::ui::Character(c, edit);
    Pump();
    EXPECT_EQ(TextOf(edit), L"ab");
    SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
}

TEST_F(EditTest, AClickPlacesTheCaretADragSelectsAndADoubleClickSelectsAWord)
{
    HWND edit = Box(ES_AUTOHSCROLL, 200, 24, 211, L"Long tag value");
    platform::ui::Click(edit, POINT{1, 8});
    Pump();
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{0}, DWORD{0}));
    // Right of the text, so the caret goes behind the last of the 14 characters.
    platform::ui::Click(edit, POINT{190, 8});
    Pump();
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{14}, DWORD{14}));
    // Drag from the start over the first word.
    const POINT start = controltest::ScreenPoint(edit, 1, 8);
    // Press, move and release are given one by one, since a click alone would not show that the
    // selection follows the mouse while the button is held.
    platform::ui::PressButton(platform::ui::Button::Left, true, start, 5000);
    platform::ui::MoveMouse(controltest::ScreenPoint(edit, 24, 8));
    platform::ui::PressButton(platform::ui::Button::Left, false, controltest::ScreenPoint(edit, 24, 8), 5100);
    Pump();
    const auto dragged = Selection(edit);
    EXPECT_EQ(dragged.first, 0u);
    // The point at 24 lies near the space after "Long", so the nearest gap may be the one before
    // or the one after it.
    EXPECT_GE(dragged.second, 4u);
    EXPECT_LE(dragged.second, 5u);
    EXPECT_EQ(GetCapture(), nullptr);
    // A count of 2 makes it a double click. It takes the word from 5 to 8, without the space
    // behind it.
    platform::ui::Click(edit, POINT{40, 8}, platform::ui::Button::Left, 2);
    Pump();
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{5}, DWORD{8})) << "the word \"tag\"";
    // The double click left the anchor at 5, the start of the word, so the selection now runs from
    // there to the end of the text.
    platform::ui::Click(edit, POINT{190, 8}, platform::ui::Button::Left, 1, kShift);
    Pump();
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{5}, DWORD{14})) << "Shift extends from the anchor";
}

TEST_F(EditTest, TheCaretAndTheSelectionShowOnlyWithTheFocus)
{
    HWND edit = Box(ES_AUTOHSCROLL, 150, 24, 211, L"Value");
    SendMessageW(edit, EM_SETSEL, 0, 5);
    const platform::RenderedImage unfocused = platform::RenderWindow(edit);
    // The selection exists but is not drawn, so two boxes never seem active at the same time.
    EXPECT_EQ(CountColor(unfocused, RECT{0, 0, 150, 20}, GetSysColor(COLOR_HIGHLIGHT)), 0);
    SetFocus(edit);
    const platform::RenderedImage focused = platform::RenderWindow(edit);
    EXPECT_GT(CountColor(focused, RECT{0, 0, 150, 20}, GetSysColor(COLOR_HIGHLIGHT)), 100);
    EXPECT_GT(CountColor(focused, RECT{0, 0, 150, 20}, GetSysColor(COLOR_HIGHLIGHTTEXT)), 10);
    // Without a selected range the caret is all that can stand right of the text.
    SendMessageW(edit, EM_SETSEL, 5, 5);
    const platform::RenderedImage caret = platform::RenderWindow(edit);
    // A column right of the text that is dark from the top of the line down.
    int caretColumns = 0;
    // Counts the columns that are dark in each of the 12 rows from 3 to 14. Starting at 28 leaves
    // out the letters, whose upright strokes might count as well.
    for (int x = 28; x < 150; ++x)
        caretColumns += CountDark(caret, RECT{x, 3, x + 1, 15}) == 12 ? 1 : 0;
    EXPECT_EQ(caretColumns, 1);
}

TEST_F(EditTest, TextAlignsByItsStyleAlsoWhenTheStyleChangesLater)
{
    HWND edit = Box(ES_AUTOHSCROLL, 150, 24, 211, L"42");
    // Paints the box anew with each call and gives the first and last column with dark pixels, or
    // -1 for both if there are none. The two outer columns on each side are the border and are
    // left out.
    auto darkRange = [&] {
        const platform::RenderedImage image = platform::RenderWindow(edit);
        int first = -1;
        int last = -1;
        for (int x = 2; x < image.Width() - 2; ++x)
            if (CountDark(image, RECT{x, 2, x + 1, 22}) > 0) {
                if (first < 0)
                    first = x;
                last = x;
            }
        return std::make_pair(first, last);
    };
    EXPECT_LT(darkRange().first, 6);
    SetWindowLongW(edit, GWL_STYLE, static_cast<LONG>(GetWindowLongW(edit, GWL_STYLE) | ES_RIGHT));
    EXPECT_GT(darkRange().second, 138);
    EXPECT_GT(darkRange().first, 120);
    // ES_RIGHT has to go before ES_CENTER is added, as the two are different values of one
    // alignment setting.
    const LONG plain = GetWindowLongW(edit, GWL_STYLE) & ~static_cast<LONG>(ES_RIGHT);
    SetWindowLongW(edit, GWL_STYLE, plain | static_cast<LONG>(ES_CENTER));
    const auto centred = darkRange();
    EXPECT_GT(centred.first, 55);
    EXPECT_LT(centred.second, 95);
    EXPECT_LE(std::abs((centred.first + centred.second) / 2 - 75), 3) << "the middle of the box";
}

TEST_F(EditTest, ASingleLineBoxScrollsWithAutoHScrollAndIsFullWithoutIt)
{
    HWND scrolling = Box(ES_AUTOHSCROLL, 60, 24, 1);
    // Without ES_AUTOHSCROLL the box cannot scroll, so it refuses characters once its width is
    // full.
    HWND fixed = Box(0, 60, 24, 2);
    const std::wstring text = L"a rather long process unit tag";
    TypeInto(scrolling, text);
    TypeInto(fixed, text);
    EXPECT_EQ(TextOf(scrolling), text);
    const std::wstring kept = TextOf(fixed);
    // How many characters fit depends on the font, so only the limits are checked: fewer than all
    // 30, more than 6, and the beginning unchanged.
    EXPECT_LT(kept.size(), text.size());
    EXPECT_GT(kept.size(), 6u);
    EXPECT_EQ(kept.substr(0, 6), text.substr(0, 6));
    // The scrolled box shows the end of its text: its first characters are out of view.
    SendMessageW(scrolling, EM_SETSEL, 0, 0);
    SendMessageW(scrolling, EM_SCROLLCARET, 0, 0);
    const platform::RenderedImage atStart = platform::RenderWindow(scrolling);
    SendMessageW(scrolling, EM_SETSEL, -1, -1);
    // 30 is the length of the text, so the caret goes to its end, and EM_SCROLLCARET brings that
    // part into view.
    SendMessageW(scrolling, EM_SETSEL, 30, 30);
    SendMessageW(scrolling, EM_SCROLLCARET, 0, 0);
    EXPECT_GT(platform::RenderWindow(scrolling).CountDifferences(atStart, 0), 20u);
}

TEST_F(EditTest, AMultiLineBoxBreaksAtLineEndsAndScrollsByBarAndWheel)
{
    // The static edit of the views: read-only, multi-line, with both scroll bars.
    std::wstring text;
    // Each line ends with a break, the last one too, which leaves an empty 21st line; hence the
    // range from 0 to 20.
    for (int i = 0; i < 20; ++i)
        text += L"Line " + std::to_wstring(i) + L"\r\n";
    HWND edit = parent.Create(WC_EDIT, L"", 0x523148C4, 10, 10, 200, 100, 0, WS_EX_CLIENTEDGE);
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    SetWindowTextW(edit, text.c_str());
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(edit, SB_VERT, &info));
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 20) << "20 lines and the empty last one";
    EXPECT_GT(info.nPage, 3u);
    EXPECT_EQ(info.nPos, 0);
    // A negative step turns the wheel towards the user and scrolls down, three lines for one
    // notch.
    platform::ui::Wheel(edit, POINT{50, 30}, -WHEEL_DELTA);
    Pump();
    EXPECT_EQ(GetScrollPos(edit, SB_VERT), 3);
    SendMessageW(edit, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    EXPECT_EQ(GetScrollPos(edit, SB_VERT), 4);
    SendMessageW(edit, WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    EXPECT_EQ(GetScrollPos(edit, SB_VERT), 0);
    // The caret taken to the end brings the last lines into view.
    SetFocus(edit);
    Press(edit, VK_END, kControl);
    EXPECT_GT(GetScrollPos(edit, SB_VERT), 10);
    // Read-only: Enter and typing change nothing.
    TypeInto(edit, L"x\r");
    EXPECT_EQ(TextOf(edit), text);
}

TEST_F(EditTest, AMultiLineBoxTakesEnterAndMovesByLines)
{
    HWND edit = parent.Create(WC_EDIT, L"", WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, 10, 10, 200, 100, 0);
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    TypeInto(edit, L"first\rsecond");
    EXPECT_EQ(TextOf(edit), L"first\r\nsecond");
    // Up keeps the horizontal place where the upper line has one. "first" is shorter than
    // "second", so the caret stops at its end, 5.
    Press(edit, VK_UP);
    EXPECT_EQ(Selection(edit).first, 5u) << "above the end of \"second\" is the end of \"first\"";
    Press(edit, VK_HOME);
    Press(edit, VK_DOWN);
    // The line break counts as two characters, so the second line starts at 5 + 2 = 7.
    EXPECT_EQ(Selection(edit).first, 7u);
    Press(edit, VK_BACK);
    EXPECT_EQ(TextOf(edit), L"firstsecond") << "Backspace takes the whole line break";
    // Passed along with WM_GETDLGCODE, as the dialog manager does to ask about one certain key.
    // The multi-line box claims Enter for a new line; the single-line box below does not, so Enter
    // can reach the default button.
    MSG enter{edit, WM_KEYDOWN, VK_RETURN, 0, 0, POINT{}};
    EXPECT_NE(SendMessageW(edit, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTALLKEYS, 0);
    HWND single = Box();
    EXPECT_EQ(SendMessageW(single, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)),
              DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
}

TEST_F(EditTest, AWrappingBoxBreaksLongLinesAtWords)
{
    // A multi-line box without ES_AUTOHSCROLL wraps: a text without a single line break has to
    // fill several lines in a width of 80.
    HWND edit = parent.Create(WC_EDIT, L"one two three four five six seven eight nine ten",
                              WS_VISIBLE | ES_MULTILINE | ES_READONLY, 10, 10, 80, 100, 0);
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    const platform::RenderedImage image = platform::RenderWindow(edit);
    int rows = 0;
    // Looks at seven strips, each 13 pixels high, and counts those with text in them. Four are
    // enough, since the exact breaks depend on the width of the letters.
    for (int line = 0; line < 7; ++line)
        rows += CountDark(image, RECT{0, 1 + line * 13, 80, 1 + (line + 1) * 13}) > 0 ? 1 : 0;
    EXPECT_GE(rows, 4);
}

TEST_F(EditTest, ADisabledBoxDrawsGrayText)
{
    HWND edit = Box(ES_AUTOHSCROLL, 150, 24, 211, L"Value");
    EnableWindow(edit, FALSE);
    parent.Clear();
    const platform::RenderedImage image = platform::RenderWindow(edit);
    // The text is there but not dark: the next check finds it in the grey of disabled text.
    EXPECT_EQ(CountDark(image, RECT{2, 2, 148, 22}), 0);
    EXPECT_GT(CountColor(image, RECT{2, 2, 40, 22}, GetSysColor(COLOR_GRAYTEXT)), 5);
    EXPECT_EQ(parent.notes.front().message, WM_CTLCOLORSTATIC);
}

TEST_F(EditTest, TheKindsOfBoxLookAsTheirGoldenPicture)
{
    // A frame of its own, made to fit the eight boxes, so that the picture holds them and nothing
    // else.
    Parent frame(100, 100, 330, 140);
    auto make = [&](LPCWSTR text, DWORD style, int x, int y, int width, int height) {
        HWND w = frame.Create(WC_EDIT, text, WS_VISIBLE | WS_TABSTOP | style, x, y, width, height, 0, WS_EX_CLIENTEDGE);
        SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
        return w;
    };
    make(L"PT-101", ES_AUTOHSCROLL, 4, 4, 140, 24);
    HWND focused = make(L"Pressure transmitter", ES_AUTOHSCROLL, 4, 32, 140, 24);
    make(L"0012345", ES_AUTOHSCROLL | ES_READONLY, 4, 60, 140, 24);
    HWND disabled = make(L"0.0 ... 10.0", ES_AUTOHSCROLL, 4, 88, 140, 24);
    make(L"secret", ES_AUTOHSCROLL | ES_PASSWORD, 152, 4, 140, 24);
    make(L"12.5", ES_AUTOHSCROLL | ES_RIGHT, 152, 32, 140, 24);
    make(L"Notes on two lines\r\nand a third\r\none", WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY, 152, 60,
         170, 52);
    // State that the styles cannot give is set after all boxes exist, just before the picture is
    // taken.
    EnableWindow(disabled, FALSE);
    SetFocus(focused);
    // Selects "transmitter", the characters from 9 to 20, in the one box with the focus, so that
    // the picture also covers the highlight.
    SendMessageW(focused, EM_SETSEL, 9, 20);
    goldentest::ExpectGolden(platform::RenderWindow(frame.Window()), "edits");
}

} // namespace
