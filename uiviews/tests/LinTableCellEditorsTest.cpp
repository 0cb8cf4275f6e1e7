// The linearisation table's editors, driven by keys and pastes: the grid cell editor takes only
// short non-negative decimals and pads them when it ends, the parameter fields refuse what their
// value type refuses and show the state of their text beside them.
#include "platform/controls/Clipboard.h"
#include "platform/controls/EditControl.h"
#include "platform/controls/StaticControl.h"
#include "platform/controls/ToolTips.h"
#include "platform/ui/Input.h"
#include "platform/win32/Hooks.h"
#include "uiframework/controls/tests/ControlTestSupport.h"
#include "uiframework/editmodel/ParameterDescriptionFactory.h"
#include "uiframework/editmodel/tests/FakeParameterAccess.h"
#include "uiviews/GridEdit.h"
#include "uiviews/LinTableEditControl.h"

#include <cstring>

namespace {

namespace ui = platform::ui;
using controltest::Pump;

// Puts a text on the clipboard in its single-byte format.
void SetClipboardText(const std::string& text)
{
    // A failed assertion leaves only this helper, so the calling test goes on with whatever the
    // clipboard holds.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // CF_TEXT ends at a zero byte, hence the one byte more than the text: "99.125" takes seven.
    // SetClipboardData needs the block to be movable.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    // From here the system owns the block, which is why nothing frees it.
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}

// Reads up to 511 characters, as the last place is for the zero; the zeroed buffer turns a failed
// read into an empty string.
std::wstring TextOf(HWND window)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// The grid's side of the cell editor, as calls.
class RecordingOwner : public IGridEditOwner {
public:
    // Stores the text as well as logging it, because IsCellModified, asked after the commit, has
    // to judge the committed text.
    void CommitCellText(const _bstr_t& text) override
    {
        calls.push_back(L"commit " + text.wstr());
        cell = text.wstr();
    }
    // Compares texts instead of keeping a flag: committing "3.000" over a saved "3.000" counts as
    // no change. The question itself isn't logged, so the expected call lists don't mention it.
    bool IsCellModified() override { return cell != saved; }
    void OnCellEditEnded(bool changed) override { calls.push_back(changed ? L"ended changed" : L"ended same"); }
    void MoveCellCursor(int key) override { calls.push_back(L"move " + std::to_wstring(key)); }
    // Puts the saved text into the editor window too. The commit that follows an Escape takes its
    // text from there, and would otherwise carry the typed one.
    void RestoreCellText() override
    {
        calls.push_back(L"restore");
        cell = saved;
        if (editor)
            SetWindowTextW(editor, saved.c_str());
    }

    // One entry per call in the order of arrival, so a test compares order and number of calls at
    // once.
    std::vector<std::wstring> calls;
    std::wstring cell;
    // The text the edit was opened on, which IsCellModified compares with and RestoreCellText goes
    // back to.
    std::wstring saved;
    HWND editor = nullptr;
};

// Runs the editor over a real edit window in the fixture's parent window, with a plain button
// beside it that can take the focus away.
class CellEditorTest : public controltest::ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        // Created without WS_VISIBLE; Open shows it, so a test can tell from the visibility
        // whether the edit has ended.
        HWND box = CreateWindowExW(0, WC_EDIT, L"", WS_CHILD | WS_BORDER | ES_RIGHT | ES_AUTOHSCROLL, 20, 20, 100, 20,
                                   window.m_hWnd, nullptr, nullptr, nullptr);
        ASSERT_TRUE(box);
        ASSERT_TRUE(editor.SubclassWindow(box));
        other = controltest::CreatePlainButton(window.m_hWnd, 300, 300);
        owner.editor = box;
    }
    void TearDown() override
    {
        // Done before the base class tears down its part. TRUE puts the old window procedure back
        // even if another subclass was set on top.
        editor.UnsubclassWindow(TRUE);
        ControlFixture::TearDown();
    }
    // Opens the editor on a text as the view does, with the selection given.
    void Open(const std::wstring& text, int start, int end)
    {
        // Both get the same text, so each edit starts unmodified.
        owner.saved = owner.cell = text;
        editor.SetWindowText(text.c_str());
        editor.ShowWindow(SW_SHOW);
        SetFocus(editor.m_hWnd);
        editor.SetSel(start, end);
        // Cleared last, so calls caused by setting the text, the focus or the selection don't
        // count for the test.
        owner.calls.clear();
    }
    RecordingOwner owner;
    // Declared after the owner it points to, so it is destroyed before it.
    CGridEdit editor{&owner};
    HWND other = nullptr;
};

// One typing run: the text and selection to open with, the keys, and the text they leave. Equal
// selStart and selEnd mean a caret at that character position.
struct TypingCase {
    const wchar_t* start;
    int selStart;
    int selEnd;
    const wchar_t* typed;
    const wchar_t* result;
};

// A refused key is dropped alone and the following ones still count: "12a-,3" leaves "123". The
// limits hold for each side of the point in the text that would result, so in "12.345" a 6 at
// position 1 gives "162.345", while at position 6 it would be a fourth decimal.
TEST_F(CellEditorTest, TypingKeepsThreeIntegerDigitsAndThreeDecimals)
{
    // clang-format off
    const TypingCase cases[] = {
        {L"",       0, 0, L"1234",     L"123"},      // the fourth digit is refused
        {L"",       0, 0, L"1.2345",   L"1.234"},    // three decimals, the fourth is refused
        {L"",       0, 0, L"12a-,3",   L"123"},      // letters, "-" and "," never
        {L"123.45", 3, 3, L"9",        L"123.45"},   // caret before the point of three digits
        {L"123.45", 1, 1, L"9",        L"123.45"},
        {L"123.45", 0, 2, L"9",        L"93.45"},    // a selection is typed over
        {L"12.345", 6, 6, L"6",        L"12.345"},   // three decimals after the caret's point
        {L"12.345", 1, 1, L"6",        L"162.345"},  // an integer digit still fits
        {L"1.2",    1, 1, L".",        L"1.2"},      // a second point is refused
        {L"1.2",    0, 3, L".5",       L".5"},       // the selection takes the first point away
        {L"123",    3, 3, L".",        L"123."},     // the point after three digits
        {L"123.456",7, 7, L"\b\b",     L"123.4"},    // Backspace always
    };
    // clang-format on
    for (const TypingCase& c : cases) {
        // Every case reopens the same editor, which replaces the text the case before it left.
        Open(c.start, c.selStart, c.selEnd);
        ui::Type(c.typed, editor.m_hWnd);
        Pump();
        EXPECT_EQ(TextOf(editor.m_hWnd), c.result)
            << "start '" << _bstr_t(c.start).utf8() << "', typed '" << _bstr_t(c.typed).utf8() << "'";
    }
}

// The text is padded before it is committed, so the owner gets three decimals whatever was typed:
// ".5" gains a leading zero and two trailing ones, and an empty editor commits "0.000".
TEST_F(CellEditorTest, ReturnPadsCommitsAndMovesDown)
{
    // clang-format off
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"", L"0.000"}, {L"5", L"5.000"}, {L"7.", L"7.000"}, {L".5", L"0.500"}, {L"12.3", L"12.300"},
        {L"1.25", L"1.250"}, {L"1.234", L"1.234"},
    };
    // clang-format on
    for (const auto& [typed, padded] : cases) {
        // Opened on an empty text, so every padded result differs from the saved one, even that of
        // the empty input, and each case ends as changed.
        Open(L"", 0, 0);
        ui::Type(typed, editor.m_hWnd);
        ui::Key(VK_RETURN, 0, editor.m_hWnd);
        Pump();
        // The commit has to come first, since whether the cell changed is judged by the committed
        // text. The move is last and carries the key, VK_RETURN being 13.
        const std::vector<std::wstring> expected = {std::wstring(L"commit ") + padded, L"ended changed", L"move 13"};
        EXPECT_EQ(owner.calls, expected) << _bstr_t(typed).utf8();
        EXPECT_EQ(TextOf(editor.m_hWnd), L"") << "the editor is emptied";
        EXPECT_FALSE(IsWindowVisible(editor.m_hWnd)) << "and hidden";
    }
}

TEST_F(CellEditorTest, EscapeWritesBackTheOpeningTextThenMovesLikeReturn)
{
    // All six characters are selected, so the 7 replaces the whole text and there is something to
    // restore.
    Open(L"50.000", 0, 6);
    ui::Type(L"7", editor.m_hWnd);
    ui::Key(VK_ESCAPE, 0, editor.m_hWnd);
    Pump();
    // Escape takes the ordinary ending path after the restore: the restored text is committed,
    // equals the saved one and so ends as "same". 27 is VK_ESCAPE.
    EXPECT_EQ(owner.calls, (std::vector<std::wstring>{L"restore", L"commit 50.000", L"ended same", L"move 27"}));
    EXPECT_EQ(owner.cell, L"50.000");
}

TEST_F(CellEditorTest, ArrowKeysEndTheEditAndOtherKeysDoNot)
{
    // Left and Right end the edit as well instead of moving the caret within the text. Padding
    // alone makes the change here: "1" is saved, "1.000" is committed.
    for (const int key : {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN}) {
        Open(L"1", 1, 1);
        ui::Key(key, 0, editor.m_hWnd);
        Pump();
        EXPECT_EQ(owner.calls,
                  (std::vector<std::wstring>{L"commit 1.000", L"ended changed", L"move " + std::to_wstring(key)}));
    }
    // Home and Tab must leave the edit open: no call to the owner and the editor still visible.
    Open(L"1", 1, 1);
    ui::Key(VK_HOME, 0, editor.m_hWnd);
    ui::Key(VK_TAB, 0, editor.m_hWnd);
    Pump();
    EXPECT_TRUE(owner.calls.empty());
    EXPECT_TRUE(IsWindowVisible(editor.m_hWnd));
}

TEST_F(CellEditorTest, LosingTheFocusEndsTheEditOnceWithoutAMove)
{
    Open(L"", 0, 0);
    ui::Type(L"42", editor.m_hWnd);
    Pump();
    // The loss of the focus pads and commits as a key does, but there is no key to pass on, so no
    // move follows.
    SetFocus(other);
    Pump();
    EXPECT_EQ(owner.calls, (std::vector<std::wstring>{L"commit 42.000", L"ended changed"}));
    // An edit ended by a key: the focus loss after it ends nothing a second time.
    Open(L"3.000", 5, 5);
    // The text has its three decimals already, so the commit equals the saved text and the edit
    // ends as "same".
    ui::Key(VK_RETURN, 0, editor.m_hWnd);
    Pump();
    // Gives the ended editor the focus again, so that the next line is certain to take it away.
    // The list below must still hold just the three calls of the Return.
    SetFocus(editor.m_hWnd);
    SetFocus(other);
    Pump();
    EXPECT_EQ(owner.calls, (std::vector<std::wstring>{L"commit 3.000", L"ended same", L"move 13"}));
}

// One paste run, for the cell editor and the parameter fields alike. The clipboard text is narrow
// because SetClipboardText offers CF_TEXT.
struct PasteCase {
    const wchar_t* start;
    int selStart;
    int selEnd;
    const char* clipboard;
    const wchar_t* result;
};

// A paste is taken whole or not at all, never cut to fit. "3.5" after "12" gives "123.5" and
// passes; "4" after "123" would give "1234", so the text stays. "1.2345" after "1" fails for its
// four decimals, though its integer part would fit.
TEST_F(CellEditorTest, APasteIsCheckedWithTheTextItWouldLeave)
{
    // clang-format off
    const PasteCase cases[] = {
        {L"",      0, 0, "99.125", L"99.125"},
        {L"12",    2, 2, "3.5",    L"123.5"},
        {L"123",   3, 3, "4",      L"123"},     // a fourth integer digit
        {L"1.5",   3, 3, ".5",     L"1.5"},     // a second point
        {L"1.5",   0, 3, "2.25",   L"2.25"},    // over the selection
        {L"",      0, 0, "abc",    L""},
        {L"",      0, 0, "-1",     L""},
        {L"1",     1, 1, "1.2345", L"1"},       // four decimals
    };
    // clang-format on
    for (const PasteCase& c : cases) {
        Open(c.start, c.selStart, c.selEnd);
        SetClipboardText(c.clipboard);
        ::SendMessageW(editor.m_hWnd, WM_PASTE, 0, 0);
        // WM_PASTE was sent, not posted, so the text can be read without a Pump.
        EXPECT_EQ(TextOf(editor.m_hWnd), c.result) << c.clipboard;
    }
    // Ctrl+V goes the same way.
    Open(L"123", 3, 3);
    SetClipboardText("4");
    // The paste by key must meet the same check, as "1234" would again have four integer digits.
    ui::Key('V', ui::kControl, editor.m_hWnd);
    Pump();
    EXPECT_EQ(TextOf(editor.m_hWnd), L"123");
}

// --- the parameter fields ---

class RecordingFieldOwner : public ILinTableEditOwner {
public:
    // Joins id and text into one entry, such as "303 33".
    void OnEditValueChanged(ULONG id, const _bstr_t& text) override
    {
        changes.push_back(std::to_wstring(id) + L" " + text.wstr());
    }
    std::vector<std::wstring> changes;
};

// Builds parameter fields over real edit windows. Their descriptors come from canned XML answers,
// and each field has an icon of its own while all share one tooltip control.
class ParameterFieldTest : public controltest::ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        access = editmodel_test::MakeFakeAccess();
        // The value 5 lies within its range of 2 to 32, and that range is narrower than what an
        // EUInt8 can hold, so tests can tell the type's limit from the parameter's.
        access->SetAnswer(303, 0, L"<ControlData parameterID='303' valueType='EUInt8' value='5' min='2' max='32'/>");
        // The blanks around the value are there for the trimming; the length of 16 limits typing
        // and pasting.
        access->SetAnswer(304, 1,
                          L"<ControlData parameterID='304' valueType='EAscii' value=' Tank A ' stringLength='16'/>");
        factory = std::make_unique<CParameterDescriptionFactory>(access);
        tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_BALLOON, 0, 0, 0, 0, window.m_hWnd, nullptr, nullptr,
                              nullptr);
        other = controltest::CreatePlainButton(window.m_hWnd, 300, 300);
    }
    void TearDown() override
    {
        // The fields leave their windows before they are destroyed, and both happen before the
        // base class tears down its part.
        for (auto& field : fields)
            field->UnsubclassWindow(TRUE);
        fields.clear();
        factory.reset();
        ControlFixture::TearDown();
    }
    // A field over a new edit window with its icon, initialised for the parameter.
    CLinTableEditControl& Make(ULONG id, const wchar_t* type)
    {
        // Counts the fields made so far, so each is 30 pixels below the last: y is 20 for the
        // first and 50 for the second.
        const int y = 20 + 30 * static_cast<int>(fields.size());
        // SS_ICON lets IconOf ask the window for its icon. SS_NOTIFY makes a static control take
        // part in mouse hits, which a tooltip on it needs.
        HWND icon = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE | SS_ICON | SS_NOTIFY, 10, y, 20, 20,
                                    window.m_hWnd, nullptr, nullptr, nullptr);
        HWND box = CreateWindowExW(0, WC_EDIT, L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 40, y, 200, 22,
                                   window.m_hWnd, nullptr, nullptr, nullptr);
        fields.push_back(std::make_unique<CLinTableEditControl>(access, 2, &owner));
        // Stays valid when Make runs again: a growing vector moves the pointers, not the fields
        // they own.
        CLinTableEditControl& field = *fields.back();
        EXPECT_TRUE(field.SubclassWindow(box));
        // Handed over before the value is shown, so the field can show its first state, the
        // neutral icon 34.
        field.SetStatusWindows(icon, tip);
        field.Initialize(&controller, factory->GetParameterDescription(2, id), id, type, L"");
        field.ShowValue(true);
        icons[&field] = icon;
        return field;
    }
    HICON IconOf(CLinTableEditControl& field)
    {
        return reinterpret_cast<HICON>(::SendMessageW(icons[&field], STM_GETICON, 0, 0));
    }
    // The tooltip of the field's icon; "(none)" without a tool.
    std::wstring TipOf(CLinTableEditControl& field)
    {
        TOOLINFOW tool;
        // The structure size without the reserved last member, which older common controls accept
        // too.
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        // Says that uId is a window handle. The tool is found by hwnd and uId together, so both
        // must be those it was added with.
        tool.uFlags = TTF_IDISHWND;
        tool.hwnd = window.m_hWnd;
        tool.uId = reinterpret_cast<UINT_PTR>(icons[&field]);
        wchar_t text[256] = {};
        tool.lpszText = text;
        // The query answers FALSE when the icon has no tool, which is how a field without a
        // tooltip is told from one with an empty text.
        if (!::SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)))
            return L"(none)";
        // Set again because the query fills in the structure and may have changed the pointer.
        tool.lpszText = text;
        ::SendMessageW(tip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
        return text;
    }
    // Selects everything first, so the typed text replaces the old one. It doesn't commit: that
    // takes a Return or the loss of the focus.
    void Retype(CLinTableEditControl& field, const std::wstring& text)
    {
        SetFocus(field.m_hWnd);
        field.SetSel(0, -1);
        ui::Type(text, field.m_hWnd);
        Pump();
    }

    CComPtr<editmodel_test::CFakeParameterAccess> access;
    std::unique_ptr<CParameterDescriptionFactory> factory;
    RecordingFieldOwner owner;
    // Held by pointer, so references and the keys of the icons map outlast a growing vector.
    std::vector<std::unique_ptr<CLinTableEditControl>> fields;
    std::map<CLinTableEditControl*, HWND> icons;
    HWND tip = nullptr;
    HWND other = nullptr;
};

TEST_F(ParameterFieldTest, TheFieldShowsTheDescriptorsValueTrimmedAndUnchanged)
{
    CLinTableEditControl& description = Make(304, L"EAscii");
    EXPECT_EQ(description.GetText().wstr(), L"Tank A");
    // State 0 is an unchanged, valid value; it goes with icon 34 and no tooltip.
    EXPECT_EQ(description.GetState(), 0);
    EXPECT_EQ(IconOf(description), GetIconById(34));
    EXPECT_EQ(TipOf(description), L"(none)");
    EXPECT_EQ(description.GetMaxTextLength(), 16u) << "the descriptor's string length";
    CLinTableEditControl& points = Make(303, L"EUInt8");
    EXPECT_EQ(points.GetText().wstr(), L"5");
    EXPECT_EQ(points.GetShownMin(), 2.0);
    EXPECT_EQ(points.GetShownMax(), 32.0);
}

TEST_F(ParameterFieldTest, TheNumberOfPointsTakesOnlyWhatAByteHoldsAndShowsTheRange)
{
    CLinTableEditControl& points = Make(303, L"EUInt8");
    // Each key is checked against the type: 2 and 25 pass, 256 is over 255, so the 6 is dropped.
    Retype(points, L"256");
    EXPECT_EQ(points.GetText().wstr(), L"25") << "the last digit would pass 255";
    Retype(points, L"3x3");
    EXPECT_EQ(points.GetText().wstr(), L"33");
    ui::Key(VK_RETURN, 0, points.m_hWnd);
    Pump();
    // A single entry: the keys typed before reported nothing, only the Return did. The value 33 is
    // committed although it is over the maximum of 32, as the range only decides the state shown.
    EXPECT_EQ(owner.changes, (std::vector<std::wstring>{L"303 33"}));
    EXPECT_EQ(points.GetState(), 5);
    EXPECT_EQ(IconOf(points), GetIconById(30));
    EXPECT_EQ(TipOf(points), L"Numeric value must be within 2 and 32");

    // 12 is within 2 to 32 but isn't the 5 of the descriptor, so the state is "modified", and no
    // Return was needed for it.
    Retype(points, L"12");
    EXPECT_EQ(points.GetState(), 4) << "each key validates";
    EXPECT_EQ(IconOf(points), GetIconById(31));
    EXPECT_EQ(TipOf(points), L"This value is modified!");

    SetFocus(points.m_hWnd);
    points.SetSel(0, -1);
    // With everything selected one Backspace empties the field, and an empty text has a state of
    // its own, apart from the out-of-range one.
    ui::Key(VK_BACK, 0, points.m_hWnd);
    Pump();
    EXPECT_EQ(points.GetState(), 6);
    EXPECT_EQ(IconOf(points), GetIconById(29));
    EXPECT_EQ(TipOf(points), L"Value is not available!");

    // Compared with the descriptor's 5, not with the 33 committed before: a commit doesn't move
    // the value that counts as unchanged.
    Retype(points, L"5");
    EXPECT_EQ(points.GetState(), 0) << "the value last shown from the device";
    EXPECT_EQ(IconOf(points), GetIconById(34));
    EXPECT_EQ(TipOf(points), L"(none)");

    owner.changes.clear();
    Retype(points, L"7");
    SetFocus(other);
    Pump();
    EXPECT_EQ(owner.changes, (std::vector<std::wstring>{L"303 7"})) << "leaving the field commits";
}

TEST_F(ParameterFieldTest, TheDescriptionIsHeldToItsLengthAlsoWhenPasted)
{
    CLinTableEditControl& description = Make(304, L"EAscii");
    Retype(description, L"ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(description.GetText().wstr(), L"ABCDEFGHIJKLMNOP") << "the seventeenth character is refused";

    // clang-format off
    const PasteCase cases[] = {
        {L"",           0, 0,  "12345678901234567", L""},                // 17 characters alone
        {L"0123456789", 10, 10, "abcdefghij",       L"0123456789"},      // 20 together
        {L"0123456789", 10, 10, "abcdef",           L"0123456789abcdef"},
        {L"0123456789", 0, 10,  "abcdefghij",       L"abcdefghij"},      // over the selection
    };
    // clang-format on
    for (const PasteCase& c : cases) {
        // Sets the start text directly, without typing it, so only the paste is under test.
        SetWindowTextW(description.m_hWnd, c.start);
        description.SetSel(c.selStart, c.selEnd);
        SetClipboardText(c.clipboard);
        ::SendMessageW(description.m_hWnd, WM_PASTE, 0, 0);
        // The limit applies to the length after the paste: 10 and 10 make 20 and are refused, 10
        // and 6 make exactly 16 and pass, and 10 over a selection of 10 leave 10.
        EXPECT_EQ(description.GetText().wstr(), c.result) << c.clipboard;
    }
}

TEST_F(ParameterFieldTest, TheStateShowsWithoutChangingTheValue)
{
    CLinTableEditControl& points = Make(303, L"EUInt8");
    // These setters touch only icon and tooltip. The state that validation found stays 0
    // throughout, whatever is shown.
    points.SetStateNotAvailable();
    EXPECT_EQ(IconOf(points), GetIconById(29));
    EXPECT_EQ(TipOf(points), L"Value is not available!");
    EXPECT_EQ(points.GetState(), 0);
    points.SetStateModified();
    EXPECT_EQ(IconOf(points), GetIconById(31));
    EXPECT_EQ(TipOf(points), L"This value is modified!");
    points.SetStateInvalid();
    EXPECT_EQ(IconOf(points), GetIconById(30));
    // Only the icon goes back. The range text set by SetStateInvalid stays, unlike after typing
    // the unchanged value, which removes the tooltip.
    points.ShowNeutralState();
    EXPECT_EQ(IconOf(points), GetIconById(34));
    EXPECT_EQ(TipOf(points), L"Numeric value must be within 2 and 32") << "the neutral icon keeps the tooltip";
    EXPECT_EQ(points.GetState(), 0);
}

// A type name and an optional format, the kinds they must lead to, and whether the resulting field
// takes the text.
struct TypeCase {
    const wchar_t* type;
    const wchar_t* format;
    int kind;
    int formatKind;
    const wchar_t* text;
    bool accepted;
};

// The number before the point in a format counts integer digits, not the whole width as printf
// does: "%5.2f" takes "12345.12". A sign isn't counted, so "%3d" takes "-123". Without a format
// the type also limits the length: "0012" is only 12, but longer than "255".
TEST(LinTableFieldTypes, TypesAndFormatsDecideWhatATextMayBe)
{
    // clang-format off
    const TypeCase cases[] = {
        {L"EUInt8",  L"",     13, 0,  L"255",    true},
        {L"EUInt8",  L"",     13, 0,  L"256",    false},
        {L"EUInt8",  L"",     13, 0,  L"0012",   false},   // four characters
        {L"EUInt16", L"",     13, 0,  L"65535",  true},
        {L"EInt8",   L"",     12, 0,  L"-128",   true},
        {L"EInt8",   L"",     12, 0,  L"-129",   false},
        {L"EInt32",  L"",     12, 0,  L"-2147483648", true},
        {L"EFloat",  L"",     10, 0,  L"1.5e3",  true},
        {L"EDouble", L"",     10, 0,  L"abc",    false},
        {L"EFloat",  L"%5.2f", 10, 10, L"12345.12", true},
        {L"EFloat",  L"%5.2f", 10, 10, L"12345.123", false},  // a third decimal
        {L"EFloat",  L"%5.2f", 10, 10, L"123456.1", false},   // a sixth digit
        {L"EFloat",  L"%.0f", 10, 10,  L"12.5",   true},      // precision 0 sets no limit
        {L"EInt16",  L"%3d",  12, 11, L"-123",   true},
        {L"EInt16",  L"%3d",  12, 11, L"1234",   false},
        {L"EUInt32", L"%4x",  13, 14, L"FfA0",   true},
        {L"EUInt32", L"%4X",  13, 14, L"1FFFF",  false},
        {L"EUInt32", L"%4x",  13, 14, L"12G",    false},
        {L"EUInt8",  L"%s",   13, 0,  L"12",     true},      // no format of the table: nothing changes
        {L"Euint8",  L"",     0,  0,  L"1",      false},     // names are compared exactly
    };
    // clang-format on
    for (const TypeCase& c : cases) {
        // Neither access, owner nor window is needed, as these rules depend on type and format
        // alone.
        CLinTableEditControl field(nullptr, 2, nullptr);
        field.SetValueType(c.type);
        if (*c.format)
            field.SetEditFormat(c.format);
        // A format that isn't recognised leaves kind 0 for the format and the type's own rules in
        // force. An unknown type name has kind 0 itself and refuses even "1".
        EXPECT_EQ(field.GetValueKind(), c.kind) << _bstr_t(c.type).utf8();
        EXPECT_EQ(field.GetEditFormatKind(), c.formatKind) << _bstr_t(c.format).utf8();
        EXPECT_EQ(field.AcceptsText(c.text), c.accepted)
            << _bstr_t(c.type).utf8() << " " << _bstr_t(c.format).utf8() << " '" << _bstr_t(c.text).utf8() << "'";
    }
}

} // namespace
