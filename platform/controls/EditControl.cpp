// The "EDIT" window class.
#include "platform/controls/EditControl.h"

#include "platform/controls/Clipboard.h"
#include "platform/controls/ControlSupport.h"
#include "platform/ui/Painting.h"
#include "platform/ui/ScrollBars.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <memory>
#include <vector>

namespace platform::controls {

namespace {

// Implements the "EDIT" box, single-line or multi-line. EditProc keeps one EditState per window
// from WM_NCCREATE to WM_NCDESTROY and, for the messages between, wraps it in a short-lived Edit
// that does the work. Typing, pasting and deleting go through Replace; Replace, Undo and SetText
// end in Changed, which updates the window text, scrolls, repaints and tells the parent. The line
// layout is not stored: Lines computes it again for each operation from the displayed string, so
// positions are plain indices into the text. Layout depends on the font, the style and the client
// width, so a change to one of them is followed by ShowCaret to bring the scroll offsets back into
// range.
constexpr int kMargin = 1; // left and right of the text
constexpr int kTop = 1;    // above the first line
// The limit in force until EM_LIMITTEXT sets another; that message also falls back to it for 0 and
// for larger values.
constexpr std::size_t kNoLimit = 0x7FFFFFFE;
constexpr int kWheelLines = 3;

// A range of the text shown on one row. Line breaks and the spaces skipped at a wrap belong to no
// row, so start + length can lie before the start of the next line.
struct Line {
    std::size_t start = 0;
    std::size_t length = 0;
};

// What must survive between messages. It is allocated in WM_NCCREATE and freed in WM_NCDESTROY;
// the font is only borrowed and is not deleted with it.
struct EditState {
    HFONT font = nullptr;
    std::wstring text;
    // The fixed end of the selection; caret is the moving end. Either may be the larger, equal
    // values mean no selection, and both stay within 0 and text.size().
    std::size_t anchor = 0;
    std::size_t caret = 0;
    bool modified = false;
    // In characters. Replace applies it to what the user enters; SetText and the creation text are
    // not cut to it.
    std::size_t limit = kNoLimit;
    // Nonzero: this character is shown in place of each character of the text, and Copy refuses.
    wchar_t password = 0;
    bool focused = false;
    // True while a drag with the left button is selecting text.
    bool capturing = false;
    // The scroll bars the box was made with (WS_HSCROLL, WS_VSCROLL); the style shows a bar only
    // while it is needed.
    DWORD bars = 0;
    int xOffset = 0; // pixels scrolled out on the left
    int topLine = 0; // the first line shown (multi-line)
    // One undo step: the text and selection before the last change.
    bool canUndo = false;
    // Undo swaps this with the text, so it then holds the undone text and a second Undo brings
    // that back.
    std::wstring undoText;
    std::size_t undoAnchor = 0;
    std::size_t undoCaret = 0;
    // The last change was typing that ended here (typing on there adds to the same undo step).
    bool typing = false;
    std::size_t typingEnd = 0;
};

EditState* State(HWND window)
{
    return StateOf<EditState>(window);
}

// The operations on one box for the length of one message. It holds a reference to the state, so
// it must not be used after the state is deleted.
class Edit {
public:
    Edit(HWND window, EditState& state) : m_window(window), s(state) {}

    // The font's measures, made on first use.
    const TextMeasure& Measure() const
    {
        // The measure keeps the font it was built with, so s.font has to be set before the first
        // call on this object, as WM_SETFONT does.
        if (!m_measure)
            m_measure = std::make_unique<TextMeasure>(s.font);
        return *m_measure;
    }

    DWORD Style() const { return StyleOf(m_window); }
    bool Multi() const { return (Style() & ES_MULTILINE) != 0; }
    bool ReadOnly() const { return (Style() & ES_READONLY) != 0; }
    // Asks s.bars rather than the style for the horizontal bar: the style bit goes away while the
    // bar is hidden, and the box would start to wrap just because its text fits.
    bool Wraps() const { return Multi() && !(Style() & ES_AUTOHSCROLL) && !(s.bars & WS_HSCROLL); }
    // A single-line box without ES_AUTOHSCROLL never scrolls; Replace cuts the user's text to the
    // width of the box instead.
    bool ScrollsSideways() const { return Multi() ? !Wraps() : (Style() & ES_AUTOHSCROLL) != 0; }
    // At least 1, because VisibleLines and HitIndex divide by it.
    int LineHeight() const { return std::max(1, Measure().Height()); }
    std::size_t SelStart() const { return std::min(s.anchor, s.caret); }
    std::size_t SelEnd() const { return std::max(s.anchor, s.caret); }

    RECT Client() const
    {
        RECT r;
        GetClientRect(m_window, &r);
        return r;
    }
    int Available() const { return std::max<int>(0, Client().right - 2 * kMargin); }
    // Counts whole lines only, but at least one: a client height of 50 with lines of 16 gives (50
    // - 1) / 16 = 3.
    int VisibleLines() const { return std::max(1, static_cast<int>(Client().bottom - kTop) / LineHeight()); }

    // Has the same length as s.text, so an index is valid in both. With a password character the
    // line breaks are masked too, which is why Lines looks for breaks in s.text and not here.
    std::wstring Display() const
    {
        if (s.password)
            return std::wstring(s.text.size(), s.password);
        return s.text;
    }

    int Width(const std::wstring& display, std::size_t from, std::size_t count) const
    {
        return Measure().Width(display.c_str() + from, count);
    }

    // The lines of the text: one for a single-line box; for a multi-line one the paragraphs
    // between "\r\n" (or "\n"), broken at spaces (a word wider than the line at characters) when
    // the box wraps.
    std::vector<Line> Lines(const std::wstring& display) const
    {
        std::vector<Line> lines;
        // A single-line box shows its text as one row even if WM_SETTEXT put line breaks into it.
        if (!Multi()) {
            lines.push_back(Line{0, display.size()});
            return lines;
        }
        const int width = Available();
        std::size_t start = 0;
        // Runs one past the last character so that the end of the text closes the last line. Empty
        // text therefore gives one empty line, and text ending in a break gives an empty line
        // after it; callers rely on the list never being empty.
        for (std::size_t i = 0; i <= s.text.size(); ++i) {
            // Skips everything that is not a break; a "\r" without "\n" after it stays part of the
            // line. In "ab\r\ncd" the first stop is i = 2, giving {0, 2}; i then steps over the
            // "\n", start becomes 4, and the end at i = 6 gives {4, 2}.
            if (i < s.text.size() && s.text[i] != L'\n' &&
                !(s.text[i] == L'\r' && i + 1 < s.text.size() && s.text[i + 1] == L'\n'))
                continue;
            if (Wraps())
                Wrap(display, start, i, width, lines);
            else
                lines.push_back(Line{start, i - start});
            if (i < s.text.size() && s.text[i] == L'\r')
                ++i;
            start = i + 1;
        }
        return lines;
    }

    // Splits one paragraph, the range from..to, and appends at least one line, also for an empty
    // paragraph. Each round takes the longest part that fits and goes on behind it until the rest
    // fits.
    void Wrap(const std::wstring& display, std::size_t from, std::size_t to, int width, std::vector<Line>& lines) const
    {
        std::size_t start = from;
        while (true) {
            if (to - start == 0 || Width(display, start, to - start) <= width) {
                lines.push_back(Line{start, to - start});
                return;
            }
            // The longest part that fits, ended at a space when there is one.
            std::size_t fit = start + 1;
            // Starting from one character guarantees progress: even in a box of no width each
            // round uses up a character, so the loop ends.
            while (fit < to && Width(display, start, fit + 1 - start) <= width)
                ++fit;
            std::size_t end = fit;
            // Goes back until the cut has a space just before or just after it. If nine characters
            // of "aaa bbb ccc" fit, end goes from 9 to 8 and the line is "aaa bbb "; if seven fit,
            // the space at 7 stops it at once.
            while (end > start && display[end - 1] != L' ' && display[end] != L' ')
                --end;
            // No space was found, so the word is wider than the line and is cut where the room
            // ends.
            if (end == start)
                end = fit;
            // Spaces at the cut are skipped so the next line does not start with them. If they
            // reach the end of the paragraph, no further line is added.
            std::size_t next = end;
            while (next < to && display[next] == L' ')
                ++next;
            lines.push_back(Line{start, end - start});
            start = next;
            if (start >= to) {
                return;
            }
        }
    }

    // The last line that starts at or before the index. An index inside a break or in skipped
    // spaces belongs to the line before it, while one exactly at a wrap belongs to the lower line.
    static std::size_t LineOf(const std::vector<Line>& lines, std::size_t index)
    {
        for (std::size_t i = lines.size(); i-- > 0;)
            if (index >= lines[i].start)
                return i;
        return 0;
    }

    // Where a line's text starts, by the alignment style, before scrolling.
    int AlignOffset(const std::wstring& display, const Line& line) const
    {
        const int width = Width(display, line.start, line.length);
        const int room = Available() - width;
        // A line wider than the box starts at the left whatever the alignment; xOffset then brings
        // the rest into view. With 100 pixels available and a line of 40, centred text starts at
        // 30 and right-aligned text at 60.
        if (room <= 0)
            return 0;
        switch (Style() & (ES_CENTER | ES_RIGHT)) {
        case ES_CENTER:
            return room / 2;
        case ES_RIGHT:
            return room;
        default:
            return 0;
        }
    }

    // The x of a position in client coordinates.
    int X(const std::wstring& display, const Line& line, std::size_t index) const
    {
        // An index past the end of the line counts as its end. The index must not be smaller than
        // line.start, since the unsigned subtraction would wrap; LineOf and the clipping in Paint
        // see to that.
        const std::size_t count = std::min(index, line.start + line.length) - line.start;
        return kMargin + AlignOffset(display, line) + Width(display, line.start, count) - s.xOffset;
    }
    int Y(int line) const { return kTop + (line - s.topLine) * LineHeight(); }

    // The position nearest to the point; with character, the character under it.
    std::size_t HitIndex(POINT p, bool character = false) const
    {
        const std::wstring display = Display();
        const std::vector<Line> lines = Lines(display);
        // Divides as a double and rounds down, because integer division would round towards zero.
        // With lines of 16 and p.y = -5, -6 / 16 becomes row -1, the line above the first one
        // shown, so a drag above the box scrolls up.
        int row =
            Multi() ? s.topLine + static_cast<int>(std::floor(static_cast<double>(p.y - kTop) / LineHeight())) : 0;
        // Points above the first or below the last line count as being on that line, at their own
        // x.
        row = std::clamp(row, 0, static_cast<int>(lines.size()) - 1);
        const Line& line = lines[static_cast<std::size_t>(row)];
        const int x = p.x - kMargin - AlignOffset(display, line) + s.xOffset;
        int previous = 0;
        for (std::size_t i = 1; i <= line.length; ++i) {
            const int w = Width(display, line.start, i);
            // A position changes in the middle of a character, so a click goes to the nearer edge.
            // With characters 10 wide, x = 16 is past the middle of the second (15) and gives
            // index 2; with character set it is compared with the right edge, 20, and gives index
            // 1.
            if (x < (character ? w : (previous + w) / 2))
                return line.start + i - 1;
            previous = w;
        }
        return line.start + line.length;
    }

    // A bar the box was made with is shown while the text does not fit and hidden while it does, as
    // the standard edit does; showing one bar narrows the room of the other, so the bars are set
    // again until neither changes.
    void UpdateScrollBars() const
    {
        if (!Multi() || !s.bars)
            return;
        // The bars depend on each other's room; the fixed number of rounds keeps two bars that
        // keep switching each other from looping for ever.
        for (int round = 0; round < 3; ++round) {
            const DWORD before = Style() & (WS_HSCROLL | WS_VSCROLL);
            SetScrollBars();
            if ((Style() & (WS_HSCROLL | WS_VSCROLL)) == before)
                break;
        }
    }

    void SetScrollBars() const
    {
        const std::wstring display = Display();
        const std::vector<Line> lines = Lines(display);
        if (s.bars & WS_VSCROLL) {
            SCROLLINFO info;
            info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            info.nMin = 0;
            // nMax is inclusive: ten lines with four visible give the range 0 to 9 and a last
            // position of 6, the same limit ShowCaret and Scroll use for topLine.
            info.nMax = static_cast<int>(lines.size()) - 1;
            info.nPage = static_cast<UINT>(VisibleLines());
            info.nPos = s.topLine;
            SetScrollInfo(m_window, SB_VERT, &info, TRUE);
        }
        if (s.bars & WS_HSCROLL) {
            int widest = 0;
            for (const Line& line : lines)
                widest = std::max(widest, Width(display, line.start, line.length));
            SCROLLINFO info;
            info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            info.nMin = 0;
            // The margins are in both the range and the page, so the last position agrees with the
            // clamp of xOffset. A widest line of 300 with 200 available gives 302 - 202 + 1 = 101,
            // which is 300 - 200 + 1.
            info.nMax = widest + 2 * kMargin;
            info.nPage = static_cast<UINT>(Available() + 2 * kMargin);
            info.nPos = s.xOffset;
            SetScrollInfo(m_window, SB_HORZ, &info, TRUE);
        }
    }

    // Scrolls so that the caret is in view, and no further than the text reaches.
    void ShowCaret()
    {
        const std::wstring display = Display();
        const std::vector<Line> lines = Lines(display);
        const std::size_t row = LineOf(lines, s.caret);
        if (Multi()) {
            const int visible = VisibleLines();
            // Scrolls by the least that shows the row: with three visible lines and topLine 0, a
            // caret on row 5 makes topLine 3.
            if (static_cast<int>(row) < s.topLine)
                s.topLine = static_cast<int>(row);
            else if (static_cast<int>(row) >= s.topLine + visible)
                s.topLine = static_cast<int>(row) - visible + 1;
            // Also pulls the view back when lines were removed or the box grew, so that no empty
            // rows show below the text while lines are hidden above.
            s.topLine = std::clamp(s.topLine, 0, std::max(0, static_cast<int>(lines.size()) - visible));
        }
        if (!ScrollsSideways()) {
            s.xOffset = 0;
        } else {
            const Line& line = lines[row];
            // The caret's x within the unscrolled text, without the margin, so it can be compared
            // with xOffset directly.
            const int x = AlignOffset(display, line) +
                          Width(display, line.start, std::min(s.caret, line.start + line.length) - line.start);
            const int available = Available();
            // Keeps the caret between 0 and available - 1, leaving it a pixel of its own. With 100
            // available and x = 130, xOffset becomes 31 and the caret stands at 99.
            if (x - s.xOffset < 0)
                s.xOffset = x;
            else if (x - s.xOffset > available - 1)
                s.xOffset = x - available + 1;
            int widest = 0;
            for (const Line& l : lines)
                widest = std::max(widest, Width(display, l.start, l.length));
            // The extra pixel is the room for the caret behind the widest line.
            s.xOffset = std::clamp(s.xOffset, 0, std::max(0, widest - available + 1));
        }
        UpdateScrollBars();
    }

    void Changed(bool notify)
    {
        // Gives the default procedure the same text, since it answers the text queries that
        // EditProc does not handle. It is called directly because a WM_SETTEXT sent to the window
        // would come back through SetText and reset the caret and the undo step.
        DefWindowProcW(m_window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s.text.c_str()));
        ShowCaret();
        InvalidateRect(m_window, nullptr, TRUE);
        // Comes last: the parent may read or set the text while handling EN_CHANGE and must find
        // text, caret and scrolling already in agreement.
        if (notify)
            NotifyParent(m_window, EN_CHANGE);
    }

    void SetText(const wchar_t* text)
    {
        // Null counts as empty text. The character limit, ES_UPPERCASE and the cut at a line break
        // belong to Replace and are not applied here.
        s.text = text ? text : L"";
        s.anchor = s.caret = 0;
        s.modified = false;
        s.canUndo = false;
        s.typing = false;
        s.xOffset = 0;
        s.topLine = 0;
        Changed(true);
    }

    // Replaces the selection with text. From the user (typing, pasting) the text is held to the
    // limit and the box, and capitals with ES_UPPERCASE; false when nothing could change.
    bool Replace(std::wstring text, bool user, bool keepUndo, bool typed)
    {
        if (!Multi()) {
            // A single-line box takes only what stands before the first line break.
            const std::size_t lineBreak = text.find_first_of(L"\r\n");
            if (lineBreak != std::wstring::npos)
                text.resize(lineBreak);
        }
        const std::size_t start = SelStart();
        const std::size_t end = SelEnd();
        // Remembered before the text is cut down, to tell a request to delete (empty from the
        // start) from text that found no room.
        const bool asked = !text.empty();
        if (user) {
            if (Style() & ES_UPPERCASE)
                for (wchar_t& c : text)
                    c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
            // The selected characters are about to go, so they count as room. With a limit of 10,
            // a text of 9 and 2 selected, 7 are kept and 3 fit; a text already over the limit
            // gives no room rather than a wrapped number.
            const std::size_t kept = s.text.size() - (end - start);
            const std::size_t room = s.limit > kept ? s.limit - kept : 0;
            if (text.size() > room)
                text.resize(room);
            if (!Multi() && !(Style() & ES_AUTOHSCROLL)) {
                const int available = Available();
                while (!text.empty()) {
                    // Measures the whole text as it would become, in password characters if there
                    // are any, and drops characters from the end of the new part until it fits.
                    std::wstring candidate = s.text.substr(0, start) + text + s.text.substr(end);
                    if (s.password)
                        candidate.assign(candidate.size(), s.password);
                    if (Measure().Width(candidate) <= available)
                        break;
                    text.pop_back();
                }
            }
        }
        // Text that has no room at all leaves the selection as it is.
        if (text.empty() && (asked || start == end))
            return false;
        // Typing without a selection, right where the last typing ended, extends the same undo
        // step. After typing "abc" the saved text is still the one from before the "a", so one
        // Undo removes all three.
        const bool continues = typed && s.typing && start == end && start == s.typingEnd;
        if (keepUndo && !continues) {
            // The copy has to be taken before the text is replaced below.
            s.undoText = s.text;
            s.undoAnchor = s.anchor;
            s.undoCaret = s.caret;
            s.canUndo = true;
        }
        s.text.replace(start, end - start, text);
        s.anchor = s.caret = start + text.size();
        s.typing = typed;
        s.typingEnd = s.caret;
        if (user)
            s.modified = true;
        Changed(true);
        return true;
    }

    void Undo()
    {
        if (!s.canUndo)
            return;
        // Swapping instead of copying keeps the undone state, and canUndo stays set, so a second
        // Undo works as a redo.
        std::swap(s.text, s.undoText);
        std::swap(s.anchor, s.undoAnchor);
        std::swap(s.caret, s.undoCaret);
        s.anchor = std::min(s.anchor, s.text.size());
        s.caret = std::min(s.caret, s.text.size());
        // Typing after an undo starts a new step.
        s.typing = false;
        s.modified = true;
        Changed(true);
    }

    // Clamps both ends to the text and ends the current typing step. It does not scroll, so
    // callers that want the caret in view call ShowCaret as well; EM_SETSEL leaves that to
    // EM_SCROLLCARET.
    void Select(std::size_t anchor, std::size_t caret)
    {
        s.anchor = std::min(anchor, s.text.size());
        s.caret = std::min(caret, s.text.size());
        s.typing = false;
        InvalidateRect(m_window, nullptr, TRUE);
    }

    void MoveCaret(std::size_t to, bool extend)
    {
        Select(extend ? s.anchor : to, to);
        ShowCaret();
    }

    void Copy() const
    {
        // Returns before the clipboard is opened, so what it holds stays there when there is
        // nothing to copy.
        if (s.password || SelStart() == SelEnd())
            return;
        const std::wstring part = s.text.substr(SelStart(), SelEnd() - SelStart());
        if (!OpenClipboard(m_window))
            return;
        EmptyClipboard();
        // One character more than the selection, for the terminating null that the text format
        // needs.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (part.size() + 1) * sizeof(wchar_t));
        if (block) {
            std::memcpy(GlobalLock(block), part.c_str(), (part.size() + 1) * sizeof(wchar_t));
            GlobalUnlock(block);
            // On success the clipboard owns the block and it must not be freed here; only a
            // refused block is still ours.
            if (!SetClipboardData(CF_UNICODETEXT, block))
                GlobalFree(block);
        }
        CloseClipboard();
    }

    void Paste()
    {
        if (ReadOnly() || !OpenClipboard(m_window))
            return;
        std::wstring text;
        bool found = false;
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            const SIZE_T bytes = GlobalSize(data);
            if (const auto* memory = static_cast<const wchar_t*>(GlobalLock(data))) {
                const std::size_t count = bytes / sizeof(wchar_t);
                std::size_t n = 0;
                // Stops at the null or at the end of the block, whichever comes first, so a block
                // without a terminator is not read past its size.
                while (n < count && memory[n])
                    ++n;
                text.assign(memory, n);
                found = true;
            }
            GlobalUnlock(data);
        }
        // Closed before Replace, because that notifies the parent, whose handler may want the
        // clipboard itself.
        CloseClipboard();
        // Without text on the clipboard the selection stays; an empty text is passed on and
        // deletes it.
        if (found)
            Replace(text, true, true, false);
    }

    void Clear()
    {
        if (!ReadOnly() && SelStart() != SelEnd())
            Replace(L"", true, true, false);
    }

    // Everything but white space counts, punctuation too; line breaks are white space.
    static bool IsWordCharacter(wchar_t c) { return !std::iswspace(static_cast<wint_t>(c)); }

    // Skips the spaces before the position, then the word before them: in "one two", 7 goes to 4
    // and 4 goes to 0.
    std::size_t WordLeft(std::size_t from) const
    {
        std::size_t i = from;
        while (i > 0 && !IsWordCharacter(s.text[i - 1]))
            --i;
        while (i > 0 && IsWordCharacter(s.text[i - 1]))
            --i;
        return i;
    }
    // Skips the rest of the word and then the spaces, so it lands on the start of the next word:
    // in "one two", 0 goes to 4.
    std::size_t WordRight(std::size_t from) const
    {
        std::size_t i = from;
        while (i < s.text.size() && IsWordCharacter(s.text[i]))
            ++i;
        while (i < s.text.size() && !IsWordCharacter(s.text[i]))
            ++i;
        return i;
    }

    void SelectWordAt(std::size_t index)
    {
        if (s.text.empty())
            return;
        // A position at the end of the text has no character, so the last one is used.
        const std::size_t at = std::min(index, s.text.size() - 1);
        const bool word = IsWordCharacter(s.text[at]);
        std::size_t start = at;
        std::size_t end = at;
        // Extends over neighbours of the same kind, so a double click on a gap selects the gap:
        // position 3 in "foo  bar" gives 3 to 5. The tests for line breaks keep the selection from
        // running into the next line.
        while (start > 0 && IsWordCharacter(s.text[start - 1]) == word && s.text[start - 1] != L'\n')
            --start;
        while (end < s.text.size() && IsWordCharacter(s.text[end]) == word && s.text[end] != L'\r' &&
               s.text[end] != L'\n')
            ++end;
        Select(start, end);
        ShowCaret();
    }

    // The position on the line above or below (delta lines) at the caret's x.
    std::size_t Vertical(int delta) const
    {
        const std::wstring display = Display();
        const std::vector<Line> lines = Lines(display);
        const std::size_t row = LineOf(lines, s.caret);
        // Clamped, so Up on the first line and Page Down near the end stay inside the text.
        const int target = std::clamp(static_cast<int>(row) + delta, 0, static_cast<int>(lines.size()) - 1);
        // Taken from where the caret stands now; no column is remembered, so a short line on the
        // way also sets the x for the next move.
        const int x = X(display, lines[row], s.caret);
        return HitIndexOnLine(display, lines[static_cast<std::size_t>(target)], x);
    }

    // The same half-character rule as HitIndex, for a line already chosen. It takes a client x, as
    // X returns it, and adds the scrolling back.
    std::size_t HitIndexOnLine(const std::wstring& display, const Line& line, int clientX) const
    {
        const int x = clientX - kMargin - AlignOffset(display, line) + s.xOffset;
        int previous = 0;
        for (std::size_t i = 1; i <= line.length; ++i) {
            const int w = Width(display, line.start, i);
            if (x < (previous + w) / 2)
                return line.start + i - 1;
            previous = w;
        }
        return line.start + line.length;
    }

    void KeyDown(int key)
    {
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        const bool control = GetKeyState(VK_CONTROL) < 0;
        const std::wstring display = Display();
        const std::vector<Line> lines = Lines(display);
        const Line& line = lines[LineOf(lines, s.caret)];
        switch (key) {
        case VK_LEFT:
        case VK_UP:
            // In a single-line box Up and Down act as Left and Right.
            if (key == VK_UP && Multi()) {
                MoveCaret(Vertical(-1), shift);
            } else if (!shift && !control && s.anchor != s.caret) {
                // A plain arrow key with a selection only drops it, leaving the caret at the edge
                // on that side.
                MoveCaret(SelStart(), false);
            } else {
                MoveCaret(control ? WordLeft(s.caret) : (s.caret > 0 ? s.caret - 1 : 0), shift);
            }
            break;
        case VK_RIGHT:
        case VK_DOWN:
            if (key == VK_DOWN && Multi()) {
                MoveCaret(Vertical(1), shift);
            } else if (!shift && !control && s.anchor != s.caret) {
                MoveCaret(SelEnd(), false);
            } else {
                MoveCaret(control ? WordRight(s.caret) : std::min(s.caret + 1, s.text.size()), shift);
            }
            break;
        case VK_HOME:
            MoveCaret(control || !Multi() ? 0 : line.start, shift);
            break;
        case VK_END:
            MoveCaret(control || !Multi() ? s.text.size() : line.start + line.length, shift);
            break;
        case VK_PRIOR:
        case VK_NEXT:
            if (Multi())
                MoveCaret(Vertical(key == VK_PRIOR ? -VisibleLines() : VisibleLines()), shift);
            break;
        case VK_DELETE:
            if (shift) {
                Copy();
                Clear();
            } else if (!ReadOnly()) {
                // With nothing selected, Delete first selects the character after the caret, or
                // both characters of "\r\n" so that no half break remains, and Clear removes it.
                // At the end of the text nothing gets selected and Clear does nothing.
                if (s.anchor == s.caret && s.caret < s.text.size()) {
                    const std::size_t end =
                        s.text[s.caret] == L'\r' && s.caret + 1 < s.text.size() && s.text[s.caret + 1] == L'\n'
                            ? s.caret + 2
                            : s.caret + 1;
                    Select(s.caret, end);
                }
                Clear();
            }
            break;
        case VK_INSERT:
            if (control)
                Copy();
            else if (shift)
                Paste();
            break;
        default:
            break;
        }
    }

    void Char(wchar_t c)
    {
        // Ctrl with a letter arrives as a control character. These cases come before the read-only
        // test below because selecting and copying also work in a read-only box.
        switch (c) {
        case 0x01:
            // Ctrl+A: the whole text, the caret at its end.
            Select(0, s.text.size());
            ShowCaret();
            return;
        case 0x03:
            Copy();
            return;
        case 0x16:
            Paste();
            return;
        case 0x18:
            // As WM_CUT: a password box gives its text to nobody and keeps it.
            if (!ReadOnly() && !s.password) {
                Copy();
                Clear();
            }
            return;
        case 0x1A:
            if (!ReadOnly())
                Undo();
            return;
        default:
            break;
        }
        if (ReadOnly())
            return;
        if (c == L'\b') {
            if (s.anchor == s.caret && s.caret > 0) {
                // Backspace takes "\r\n" as one character. Moving only the anchor makes it the
                // selection, which Clear then removes; an Undo brings it back selected.
                const std::size_t start = s.caret >= 2 && s.text[s.caret - 1] == L'\n' && s.text[s.caret - 2] == L'\r'
                                              ? s.caret - 2
                                              : s.caret - 1;
                s.anchor = start;
                s.typing = false;
            }
            Clear();
            return;
        }
        // A line break is not marked as typing, so it forms an undo step of its own.
        if (c == L'\r') {
            if (Multi())
                Replace(L"\r\n", true, true, false);
            return;
        }
        if (c == L'\t') {
            if (Multi())
                Replace(L"\t", true, true, true);
            return;
        }
        // The remaining control characters and DEL are not text and are dropped.
        if (c < L' ' || c == 0x7F)
            return;
        Replace(std::wstring(1, c), true, true, true);
    }

    // Moves the view and leaves the caret where it is, possibly out of sight. track matters only
    // for the thumb codes; codes not listed return without a repaint.
    void Scroll(int bar, WORD code, int track)
    {
        const std::wstring display = Display();
        const std::vector<Line> lines = Lines(display);
        if (bar == SB_VERT) {
            const int visible = VisibleLines();
            const int last = std::max(0, static_cast<int>(lines.size()) - visible);
            int top = s.topLine;
            switch (code) {
            case SB_LINEUP:
                --top;
                break;
            case SB_LINEDOWN:
                ++top;
                break;
            case SB_PAGEUP:
                top -= visible;
                break;
            case SB_PAGEDOWN:
                top += visible;
                break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION:
                top = track;
                break;
            case SB_TOP:
                top = 0;
                break;
            case SB_BOTTOM:
                top = last;
                break;
            default:
                return;
            }
            s.topLine = std::clamp(top, 0, last);
        } else {
            int widest = 0;
            for (const Line& line : lines)
                widest = std::max(widest, Width(display, line.start, line.length));
            // The same limit as in ShowCaret, so a thumb at the end and a caret at the end of the
            // widest line agree on the offset.
            const int last = std::max(0, widest - Available() + 1);
            const int step = std::max(1, Measure().Width(L"x"));
            int x = s.xOffset;
            switch (code) {
            case SB_LINELEFT:
                x -= step;
                break;
            case SB_LINERIGHT:
                x += step;
                break;
            case SB_PAGELEFT:
                x -= Available();
                break;
            case SB_PAGERIGHT:
                x += Available();
                break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION:
                x = track;
                break;
            case SB_LEFT:
                x = 0;
                break;
            case SB_RIGHT:
                x = last;
                break;
            default:
                return;
            }
            s.xOffset = std::clamp(x, 0, last);
        }
        UpdateScrollBars();
        InvalidateRect(m_window, nullptr, TRUE);
    }

    void Paint(HDC dc)
    {
        const RECT client = Client();
        HGDIOBJ oldFont = SelectObject(dc, FontOrSystem(s.font));
        const bool enabled = IsWindowEnabled(m_window) != FALSE;
        // Has to come before the text colour is read: handling the colour message may set the
        // colours of dc. A disabled or read-only box asks as a static control.
        HBRUSH brush = ControlColor(m_window, !enabled || ReadOnly() ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, dc);
        FillRect(dc, &client, brush);
        const COLORREF textColor = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
        const std::wstring display = Display();
        const std::vector<Line> lines = Lines(display);
        const int height = LineHeight();
        const RECT clip{kMargin, 0, client.right - kMargin, client.bottom};
        // The selection is kept without the focus but not shown.
        const bool selection = s.focused && SelStart() != SelEnd();
        SetBkMode(dc, TRANSPARENT);
        for (int row = s.topLine; row < static_cast<int>(lines.size()); ++row) {
            const int y = Y(row);
            if (y >= client.bottom)
                break;
            const Line& line = lines[static_cast<std::size_t>(row)];
            const int x = X(display, line, line.start);
            // Set again for each row, since a highlighted part leaves the highlight colour in dc.
            SetTextColor(dc, textColor);
            ExtTextOutW(dc, x, y, ETO_CLIPPED, &clip, display.c_str() + line.start, static_cast<UINT>(line.length),
                        nullptr);
            if (!selection)
                continue;
            // The part of the selection on this row. Breaks and skipped spaces belong to no row,
            // so they get no band.
            const std::size_t from = std::max(SelStart(), line.start);
            const std::size_t to = std::min(SelEnd(), line.start + line.length);
            if (from >= to)
                continue;
            const int left = X(display, line, from);
            const int right = X(display, line, to);
            RECT band{std::max<LONG>(left, clip.left), y, std::min<LONG>(right, clip.right), y + height};
            if (band.right <= band.left)
                continue;
            FillRect(dc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            // Draws the selected part a second time over its band. The text starts at left even
            // where the band was cut at the margin, and the clip rectangle hides what lies
            // outside.
            ExtTextOutW(dc, left, y, ETO_CLIPPED, &band, display.c_str() + from, static_cast<UINT>(to - from), nullptr);
        }
        if (s.focused) {
            const std::size_t row = LineOf(lines, s.caret);
            const int y = Y(static_cast<int>(row));
            const int x = X(display, lines[row], s.caret);
            // The caret is painted here as a bar one pixel wide, and skipped when scrolled out to
            // the side or below.
            if (x >= 0 && x < client.right && y < client.bottom) {
                const RECT caret{x, y, x + 1, y + height};
                HBRUSH brushCaret = CreateSolidBrush(textColor);
                FillRect(dc, &caret, brushCaret);
                DeleteObject(brushCaret);
            }
        }
        SelectObject(dc, oldFont);
    }

private:
    HWND m_window;
    EditState& s;
    // Mutable so that the const measuring methods can create it on first use.
    mutable std::unique_ptr<TextMeasure> m_measure;
};

// Turns an EM_SETSEL argument into an index: negative means the end of the text and larger values
// are cut to it. For a text of 5, -1 and 99 both give 5.
std::size_t Position(WPARAM value, std::size_t size)
{
    const auto v = static_cast<long long>(static_cast<INT_PTR>(value));
    if (v < 0)
        return size;
    return std::min(static_cast<std::size_t>(v), size);
}

LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    EditState* state = State(window);
    // Messages that come before WM_NCCREATE or after WM_NCDESTROY find no state and get the
    // default handling.
    if (!state && message != WM_NCCREATE)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_NCCREATE: {
        auto* created = new EditState;
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        if (create && create->lpszName)
            created->text = create->lpszName;
        if (create && (create->style & ES_PASSWORD))
            created->password = L'*';
        // Recorded now because the bits leave the style whenever a bar is hidden.
        if (create)
            created->bars = create->style & (WS_HSCROLL | WS_VSCROLL);
        SetState(window, created);
        return DefWindowProcW(window, message, wParam, lParam);
    }
    case WM_NCDESTROY:
        // Done while the state still exists, as releasing the capture sends WM_CAPTURECHANGED to
        // this procedure.
        if (state->capturing)
            ReleaseCapture();
        // Cleared before the delete, so that a later message finds null and not a freed state.
        SetState<EditState>(window, nullptr);
        delete state;
        return DefWindowProcW(window, message, wParam, lParam);
    default:
        break;
    }
    Edit edit(window, *state);
    switch (message) {
    case WM_CREATE:
        edit.UpdateScrollBars();
        return 0;
    case WM_SETFONT:
        // Set before ShowCaret, whose first measurement fixes the font used by this Edit.
        state->font = reinterpret_cast<HFONT>(wParam);
        edit.ShowCaret();
        if (LOWORD(static_cast<DWORD>(lParam)))
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state->font);
    case WM_SETTEXT:
        edit.SetText(reinterpret_cast<const wchar_t*>(lParam));
        return TRUE;
    case WM_SIZE:
        edit.ShowCaret();
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_ENABLE:
    case WM_STYLECHANGED:
        // Both can change the layout: a style change may turn wrapping or alignment on or off, so
        // the offsets are brought back into range.
        edit.ShowCaret();
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        // Claims Enter only for an editable multi-line box; elsewhere the dialog keeps it for its
        // default button. The other keys stay with the dialog, so Tab still moves on.
        if (edit.Multi() && !edit.ReadOnly() && msg && msg->message == WM_KEYDOWN &&
            msg->wParam == static_cast<WPARAM>(VK_RETURN))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETFOCUS:
        state->focused = true;
        InvalidateRect(window, nullptr, TRUE);
        NotifyParent(window, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        state->focused = false;
        if (state->capturing) {
            state->capturing = false;
            ReleaseCapture();
        }
        InvalidateRect(window, nullptr, TRUE);
        NotifyParent(window, EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != window)
            SetFocus(window);
        // Changing the focus runs handlers of other windows, which may take the focus back or
        // destroy this one. In the latter case state and edit are gone and must not be touched.
        if (!IsWindow(window) || GetFocus() != window)
            return 0;
        const std::size_t at = edit.HitIndex(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        edit.MoveCaret(at, (wParam & MK_SHIFT) != 0 || GetKeyState(VK_SHIFT) < 0);
        state->capturing = true;
        // With the capture the drag goes on outside the box, where the hits on lines above or
        // below scroll the text.
        SetCapture(window);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        // Asks for the character under the pointer, as the nearest position could belong to the
        // next word. No capture is taken, so moving on does not change the selection.
        edit.SelectWordAt(edit.HitIndex(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, true));
        return 0;
    case WM_MOUSEMOVE:
        if (state->capturing)
            edit.MoveCaret(edit.HitIndex(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}), true);
        return 0;
    case WM_LBUTTONUP:
        if (state->capturing) {
            state->capturing = false;
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Ends the drag when another window takes the capture; lParam is the window that gains it.
        if (reinterpret_cast<HWND>(lParam) != window)
            state->capturing = false;
        return 0;
    case WM_KEYDOWN:
        edit.KeyDown(static_cast<int>(wParam));
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_CHAR:
        edit.Char(static_cast<wchar_t>(wParam));
        return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
        if (!edit.Multi())
            return 0;
        edit.Scroll(message == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(static_cast<DWORD>(wParam)),
                    static_cast<SHORT>(HIWORD(static_cast<DWORD>(wParam))));
        return 0;
    case WM_MOUSEWHEEL: {
        if (!edit.Multi())
            return DefWindowProcW(window, message, wParam, lParam);
        // A delta of -240 gives -2 notches and so 2 * 3 = 6 steps of SB_LINEDOWN.
        const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        for (int i = 0; i < std::abs(notches) * kWheelLines; ++i)
            edit.Scroll(SB_VERT, notches > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
        return 0;
    }
    case WM_COPY:
        edit.Copy();
        return 0;
    case WM_CUT:
        if (!edit.ReadOnly() && !state->password) {
            edit.Copy();
            edit.Clear();
        }
        return 0;
    case WM_PASTE:
        edit.Paste();
        return 0;
    case WM_CLEAR:
        edit.Clear();
        return 0;
    case WM_UNDO:
    case EM_UNDO:
        if (edit.ReadOnly())
            return FALSE;
        edit.Undo();
        return TRUE;
    case EM_GETSEL: {
        const auto start = static_cast<DWORD>(edit.SelStart());
        const auto end = static_cast<DWORD>(edit.SelEnd());
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = start;
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = end;
        // The result has 16 bits for each end, so a position of 70000 is returned as 65535; the
        // full values go through the pointers, either of which may be null.
        return MAKELRESULT(static_cast<int>(std::min<DWORD>(start, 0xFFFF)),
                           static_cast<int>(std::min<DWORD>(end, 0xFFFF)));
    }
    case EM_SETSEL: {
        const std::size_t size = state->text.size();
        // A start of -1 drops the selection at the caret. Otherwise wParam becomes the anchor and
        // lParam the caret, so 0 and -1 select everything with the caret at the end.
        if (static_cast<INT_PTR>(wParam) == -1) {
            edit.Select(state->caret, state->caret);
            return 0;
        }
        edit.Select(Position(wParam, size), Position(static_cast<WPARAM>(lParam), size));
        return 0;
    }
    case EM_SCROLLCARET:
        edit.ShowCaret();
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    case EM_GETMODIFY:
        return state->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        state->modified = wParam != 0;
        return 0;
    case EM_REPLACESEL:
        // Treated as input by the user: the limit, the width and capitals apply and the box counts
        // as modified. Read-only is not checked; wParam decides whether an undo step is saved.
        edit.Replace(lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"", true, wParam != 0, false);
        return 0;
    case EM_LIMITTEXT:
        // Text that is already longer stays; the limit only holds back what is entered later.
        state->limit = wParam == 0 || wParam > kNoLimit ? kNoLimit : static_cast<std::size_t>(wParam);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(state->limit);
    case EM_SETPASSWORDCHAR: {
        state->password = static_cast<wchar_t>(wParam);
        const DWORD style = StyleOf(window);
        // Keeps the style bit in step with the character; zero shows the text itself again.
        const DWORD changed = state->password ? style | ES_PASSWORD : style & ~ES_PASSWORD;
        if (changed != style)
            SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(changed));
        // The characters shown have new widths, so the scrolling is worked out again.
        edit.ShowCaret();
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    case EM_GETPASSWORDCHAR:
        return static_cast<LRESULT>(state->password);
    case EM_SETREADONLY: {
        const DWORD style = StyleOf(window);
        SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(wParam ? style | ES_READONLY : style & ~ES_READONLY));
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    }
    case WM_ERASEBKGND:
        // Reports the background as erased, because Paint fills the whole client area itself.
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintMessage(window, message, wParam, [&](HDC dc) { edit.Paint(dc); });
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Registers the class while the program's globals are initialised; the variable exists only to run
// the call. CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive.
[[maybe_unused]] const bool g_registered =
    RegisterControlClass(WC_EDIT, &EditProc, kBeamCursor, CS_DBLCLKS | CS_PARENTDC);

} // namespace

} // namespace platform::controls
