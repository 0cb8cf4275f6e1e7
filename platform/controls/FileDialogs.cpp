// The open and save file dialogs, their folder list and their questions.
#include "platform/controls/FileDialogs.h"

#include "platform/com/Text.h"
#include "platform/controls/ButtonControl.h"
#include "platform/controls/ComboBoxControl.h"
#include "platform/controls/ControlDrawing.h"
#include "platform/controls/ControlSupport.h"
#include "platform/controls/EditControl.h"
#include "platform/controls/PopupMenus.h"
#include "platform/controls/StaticControl.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/LiveDisplay.h"
#include "platform/ui/Painting.h"
#include "platform/ui/ScrollBars.h"
#include "platform/win32/Debug.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Synchronization.h"

#include <algorithm>
#include <cwctype>
#include <deque>
#include <filesystem>
#include <mutex>
#include <vector>

namespace fs = std::filesystem;

namespace {

using platform::ui::ChildItem;

// The button ids double as the answer: Prompt stores the id of the button pressed and compares it
// with IDYES.
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Control ids of the dialog.
constexpr int kFolderLabel = 1090;
constexpr int kList = 1120;
constexpr int kNameLabel = 1092;
constexpr int kName = 1152;
constexpr int kTypeLabel = 1093;
constexpr int kType = 1136;
constexpr int kPromptText = 1100;

// The notifications of the folder list (WM_COMMAND codes).
constexpr WORD kListSelected = 1;
constexpr WORD kListOpened = 2;

const wchar_t* const kListClass = L"ZelkFileList";

// Kept per thread: Show clears it on entry and the failing step sets it, so after a plain cancel
// it is 0.
thread_local DWORD t_error = 0;

// One answer given ahead: either a cancel, or a name for the name box together with the reply to
// the yes/no questions that name raises.
struct Scripted {
    bool cancel = false;
    std::wstring name;
    bool confirm = true;
};

struct Answers {
    std::mutex lock;
    std::deque<Scripted> queue;
};

// The queue is made on first use and never deleted, so it can still be used while other static
// objects are destroyed at exit.
Answers& A()
{
    static auto* answers = new Answers;
    return *answers;
}

// Takes the oldest answer out of the queue. When the queue is empty it returns false and leaves
// answer as it was.
bool NextAnswer(Scripted& answer)
{
    std::lock_guard<std::mutex> lock(A().lock);
    if (A().queue.empty())
        return false;
    answer = A().queue.front();
    A().queue.pop_front();
    return true;
}

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

// A wildcard pattern ("*" any run, "?" one character) against a name, without case; "*.*" is all.
bool Matches(const std::wstring& pattern, const std::wstring& name)
{
    // Handled apart because the general match would demand a dot for "*.*", and a name such as
    // "README" has none.
    if (pattern == L"*.*" || pattern == L"*")
        return true;
    const std::wstring p = Lower(pattern);
    const std::wstring n = Lower(name);
    std::size_t pi = 0;
    std::size_t ni = 0;
    // star is the place of the last "*" met in the pattern, mark the place in the name up to which
    // that "*" has swallowed characters. On a mismatch the "*" takes one more character and the
    // match resumes behind it. With "*.txt" and "a.b.txt" the first dot matches, "t" fails against
    // "b", so mark moves on until the second dot, from where ".txt" fits to the end.
    std::size_t star = std::wstring::npos;
    std::size_t mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == L'?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == L'*') {
            star = pi++;
            mark = ni;
        } else if (star != std::wstring::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern match an empty run, so "abc*" accepts "abc"; any other
    // rest means the name was too short.
    while (pi < p.size() && p[pi] == L'*')
        ++pi;
    return pi == p.size();
}

// Splits a list such as "*.txt; *.log" at the semicolons and trims the spaces around each piece.
// Empty pieces are skipped, so an empty list matches no name.
bool MatchesAny(const std::wstring& patterns, const std::wstring& name)
{
    std::size_t start = 0;
    while (start <= patterns.size()) {
        std::size_t end = patterns.find(L';', start);
        if (end == std::wstring::npos)
            end = patterns.size();
        std::wstring one = patterns.substr(start, end - start);
        while (!one.empty() && one.front() == L' ')
            one.erase(one.begin());
        while (!one.empty() && one.back() == L' ')
            one.pop_back();
        if (!one.empty() && Matches(one, name))
            return true;
        start = end + 1;
    }
    return false;
}

bool HasWildcard(const std::wstring& text)
{
    return text.find_first_of(L"*?") != std::wstring::npos;
}

fs::path ToPath(const std::wstring& text)
{
    return fs::path(platform::ToSystemPath(text));
}

// Text for the user keeps the path in the system's own form; the path handed back to the caller
// goes through FromSystemPath in Fill instead.
std::wstring Shown(const fs::path& path)
{
    return platform::FromUtf8(path.string());
}

// The error_code form does not throw for a file system error: a path that cannot be examined
// counts as no folder. Exists works the same way.
bool IsFolder(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

bool Exists(const fs::path& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

struct Filter {
    std::wstring label;
    std::wstring patterns;
};

// Asks a question of the user: yes (TRUE) or no; a notice (yesNo false) is only acknowledged.
class Asker {
public:
    virtual ~Asker() = default;
    virtual bool Ask(const std::wstring& text, bool yesNo) = 0;
};

// What one dialog works on, shown or answered ahead.
class Request {
public:
    // Keeps a reference to the caller's structure, which must outlive this object because Fill
    // writes the result into it. Filters come first, then the start folder and the name.
    Request(OPENFILENAMEW& ofn, bool save) : m_ofn(ofn), m_save(save)
    {
        if (ofn.lpstrFilter) {
            const wchar_t* p = ofn.lpstrFilter;
            // The filter text is a row of label and pattern strings, each ended by a null, with an
            // empty label at the end: "Text\0*.txt\0All\0*.*\0\0" gives two filters.
            while (*p) {
                Filter f;
                f.label = p;
                p += f.label.size() + 1;
                f.patterns = p;
                p += f.patterns.size() + 1;
                m_filters.push_back(f);
                // After a label without patterns p already stands behind the closing null, so the
                // loop must stop here before it reads *p again.
                if (f.patterns.empty())
                    break;
            }
        }
        if (m_filters.empty())
            m_filters.push_back(Filter{L"", L"*.*"});
        // nFilterIndex counts from 1 and m_filter from 0: 2 becomes 1. A value of 0 or one beyond
        // the list picks the first filter.
        m_filter =
            ofn.nFilterIndex >= 1 && ofn.nFilterIndex <= m_filters.size() ? static_cast<int>(ofn.nFilterIndex) - 1 : 0;
        m_folder = StartFolder();
        const std::wstring initial = ofn.lpstrFile ? std::wstring(ofn.lpstrFile) : std::wstring();
        if (HasWildcard(initial))
            m_pattern = initial;
        // The name box gets only the last part of the path; its folder is considered by
        // StartFolder.
        m_initialName = initial.empty() ? initial : platform::FromUtf8(ToPath(initial).filename().string());
    }

    bool Save() const { return m_save; }
    const OPENFILENAMEW& Ofn() const { return m_ofn; }
    const fs::path& Folder() const { return m_folder; }
    const std::vector<Filter>& Filters() const { return m_filters; }
    int FilterIndex() const { return m_filter; }
    const std::wstring& InitialName() const { return m_initialName; }
    void SetFilter(int index)
    {
        // The clamp turns an index of -1, the combo box's answer for no selection, into the first
        // filter. The typed pattern is dropped, since it would otherwise go on hiding the filter
        // just chosen.
        m_filter = std::clamp(index, 0, static_cast<int>(m_filters.size()) - 1);
        m_pattern.clear();
    }
    // The patterns the list shows: a wildcard name typed last, else the chosen filter's.
    std::wstring Patterns() const
    {
        return m_pattern.empty() ? m_filters[static_cast<std::size_t>(m_filter)].patterns : m_pattern;
    }
    // The path is tidied as text only ("a/../b" becomes "b"), and nothing here checks that the
    // folder exists.
    void Open(const fs::path& folder) { m_folder = folder.lexically_normal(); }

    // Stay keeps the dialog open, perhaps with another folder or pattern; Chosen means that the
    // caller's structure is filled in; Failed ends the dialog with t_error set.
    enum class Outcome { Stay, Chosen, Failed };

    // Takes a name as typed into the name box and confirmed.
    Outcome Take(std::wstring name, Asker& asker)
    {
        while (!name.empty() && std::iswspace(static_cast<wint_t>(name.back())))
            name.pop_back();
        while (!name.empty() && std::iswspace(static_cast<wint_t>(name.front())))
            name.erase(name.begin());
        if (name.empty())
            return Outcome::Stay;
        // A wildcard is a request to filter the list, not a file name. Request only stores it; the
        // dialog has to refresh its list after the Stay.
        if (HasWildcard(name)) {
            m_pattern = name;
            return Outcome::Stay;
        }
        fs::path path = ToPath(name);
        if (!path.is_absolute())
            path = m_folder / path;
        path = path.lexically_normal();
        // Folders are tested before an extension is added, so that typing "docs" opens the folder
        // docs rather than choosing "docs.txt".
        if (IsFolder(path)) {
            Open(path);
            return Outcome::Stay;
        }
        if (!path.has_filename())
            return Outcome::Stay;
        // Only a name without an extension gets one: with "txt", "notes" becomes "notes.txt" and
        // "notes.old" stays. A null lpstrDefExt turns this off. It must come before the checks
        // below, which have to look at the final name.
        if (!path.has_extension() && m_ofn.lpstrDefExt) {
            const std::wstring extension = DefaultExtension();
            if (!extension.empty())
                path += "." + platform::ToUtf8(extension);
        }
        if (!IsFolder(path.parent_path())) {
            asker.Ask(Shown(path.parent_path()) + L"\nThe folder does not exist.", false);
            return Outcome::Stay;
        }
        const bool exists = Exists(path);
        const std::wstring shown = Shown(path.filename());
        // A refused question returns Stay, so the user can type another name; the structure is not
        // touched until Fill.
        if (m_save && exists && (m_ofn.Flags & OFN_OVERWRITEPROMPT) &&
            !asker.Ask(shown + L" already exists.\nDo you want to replace it?", true))
            return Outcome::Stay;
        if (!exists && (m_ofn.Flags & OFN_CREATEPROMPT) &&
            !asker.Ask(shown + L" does not exist.\nDo you want to create it?", true))
            return Outcome::Stay;
        // With OFN_CREATEPROMPT a missing file has already been agreed to above, so the notice is
        // only for opening without that flag.
        if (!m_save && !exists && !(m_ofn.Flags & OFN_CREATEPROMPT) && (m_ofn.Flags & OFN_FILEMUSTEXIST)) {
            asker.Ask(shown + L"\nFile not found.", false);
            return Outcome::Stay;
        }
        return Fill(path) ? Outcome::Chosen : Outcome::Failed;
    }

private:
    // Tries in turn lpstrInitialDir, the folder of lpstrFile, the documents folder and the current
    // directory. The first two count only as absolute paths to existing folders; a start name with
    // wildcards is not used as a path.
    fs::path StartFolder() const
    {
        if (m_ofn.lpstrInitialDir && *m_ofn.lpstrInitialDir) {
            const fs::path initial = ToPath(m_ofn.lpstrInitialDir);
            if (initial.is_absolute() && IsFolder(initial))
                return initial.lexically_normal();
        }
        if (m_ofn.lpstrFile && *m_ofn.lpstrFile && !HasWildcard(m_ofn.lpstrFile)) {
            const fs::path file = ToPath(m_ofn.lpstrFile);
            if (file.is_absolute() && IsFolder(file.parent_path()))
                return file.parent_path().lexically_normal();
        }
        wchar_t documents[260] = {};
        if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents))) {
            const fs::path folder = ToPath(documents);
            if (IsFolder(folder))
                return folder.lexically_normal();
        }
        std::error_code error;
        const fs::path current = fs::current_path(error);
        return error ? fs::path("/") : current;
    }

    // lpstrDefExt, or when it is empty the extension of the chosen filter's first "*.ext" pattern.
    std::wstring DefaultExtension() const
    {
        // lpstrDefExt must not be null here, as a string is built from it; Take tests it before
        // the call.
        std::wstring extension = m_ofn.lpstrDefExt;
        if (!extension.empty())
            return extension;
        const std::wstring patterns = m_filters[static_cast<std::size_t>(m_filter)].patterns;
        const std::wstring first = patterns.substr(0, patterns.find(L';'));
        // "*.txt;*.log" gives "txt". "*.*" gives nothing, because what follows its "*." is itself
        // a wildcard, and "*." is too short.
        if (first.size() > 2 && first.compare(0, 2, L"*.") == 0 && !HasWildcard(first.substr(2)))
            return first.substr(2);
        return {};
    }

    // Writes the chosen path and what is derived from it into the caller's structure. It relies on
    // Show having refused a null lpstrFile.
    bool Fill(const fs::path& path)
    {
        const std::wstring text = platform::FromSystemPath(path.string());
        // The terminating null needs room too: a path of 13 characters takes an nMaxFile of at
        // least 14. When it does not fit, the first character of the buffer carries the size
        // needed instead of a path.
        if (text.size() + 1 > m_ofn.nMaxFile) {
            t_error = FNERR_BUFFERTOOSMALL;
            if (m_ofn.nMaxFile > 0)
                m_ofn.lpstrFile[0] = static_cast<wchar_t>(text.size() + 1);
            return false;
        }
        std::copy(text.begin(), text.end(), m_ofn.lpstrFile);
        m_ofn.lpstrFile[text.size()] = L'\0';
        const std::size_t slash = text.rfind(L'\\');
        const std::size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
        const std::size_t dot = text.rfind(L'.');
        // Both offsets count characters from the start of the text. "C:\docs\a.txt" gives 8 for
        // the name and 10 for the extension.
        m_ofn.nFileOffset = static_cast<WORD>(nameStart);
        // A dot in a folder name is no extension: for "C:\a.b\notes" the dot at 4 lies before the
        // name at 7, so the offset is 12, the terminating null. A name that ends in a dot gives 0.
        if (dot == std::wstring::npos || dot < nameStart)
            m_ofn.nFileExtension = static_cast<WORD>(text.size());
        else if (dot + 1 == text.size())
            m_ofn.nFileExtension = 0;
        else
            m_ofn.nFileExtension = static_cast<WORD>(dot + 1);
        if (m_ofn.lpstrFileTitle && m_ofn.nMaxFileTitle > 0) {
            const std::wstring title = text.substr(nameStart);
            // A title that is too long is cut to leave room for the null; unlike a path that is
            // too long, it does not make the call fail.
            const std::size_t n = std::min<std::size_t>(title.size(), m_ofn.nMaxFileTitle - 1);
            std::copy(title.begin(), title.begin() + static_cast<std::ptrdiff_t>(n), m_ofn.lpstrFileTitle);
            m_ofn.lpstrFileTitle[n] = L'\0';
        }
        // Back to counting from 1, so the caller learns which filter was in force.
        m_ofn.nFilterIndex = static_cast<DWORD>(m_filter + 1);
        return true;
    }

    OPENFILENAMEW& m_ofn;
    bool m_save;
    std::vector<Filter> m_filters;
    int m_filter = 0;
    // A wildcard pattern from lpstrFile or the name box; while it is empty the chosen filter's
    // patterns apply.
    std::wstring m_pattern;
    std::wstring m_initialName;
    fs::path m_folder;
};

// Stands in for the user when the answers were given ahead: it writes the question to the debug
// output and gives the same reply to every yes/no question of one name.
class ScriptAsker : public Asker {
public:
    explicit ScriptAsker(bool confirm) : m_confirm(confirm) {}
    bool Ask(const std::wstring& text, bool yesNo) override
    {
        OutputDebugStringW(
            (L"file dialog asks: " + text + L" (answered " + (m_confirm ? L"yes" : L"no") + L")\n").c_str());
        return yesNo && m_confirm;
    }

private:
    bool m_confirm;
};

// --- the modal loop ---------------------------------------------------------------------------

// Runs the messages of the thread for the modal window until done; the owner hears
// WM_ENTERIDLE. False when nobody could answer (no live display, nothing new after the idle
// message) or the window or the thread's loop ended.
bool RunModal(HWND window, HWND owner, const bool& done)
{
    // done is a reference to a member that the window procedures set while messages are
    // dispatched, so it is read again after each step that can run them.
    while (!done) {
        MSG msg;
        while (!done && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The quit message has been taken out of the queue here, so it is posted again for
                // the loop outside; otherwise the program's main loop would not end.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return false;
            }
            // IsDialogMessageW gives the window its Tab, Enter and Escape keys. Messages it does
            // not take, such as those of the thread's other windows, go the usual way.
            if (!IsWindow(window) || !IsDialogMessageW(window, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        if (done)
            return true;
        if (!IsWindow(window))
            return false;
        // The send returns only after the owner has handled it, and the owner may have answered
        // the dialog or posted messages meanwhile. That is why done and the queue are looked at
        // again before giving up or waiting.
        if (owner && IsWindow(owner))
            SendMessageW(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(window));
        if (done)
            return true;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE))
            continue;
        // Without a display no input can come, and the wait below has no time limit, so the dialog
        // ends here as cancelled.
        if (!platform::ui::LiveDisplay::IsOpen()) {
            OutputDebugStringW(L"file dialog: no live display and no answer, the dialog is cancelled\n");
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
    }
    return true;
}

// A question or notice over the dialog: its text and Yes and No, or OK.
class Prompt {
public:
    // Shown over the dialog owner; idleOwner hears WM_ENTERIDLE.
    static bool Ask(HWND owner, HWND idleOwner, const std::wstring& caption, const std::wstring& text, bool yesNo)
    {
        platform::ui::DialogTemplate t = platform::ui::ModalDialogTemplate(caption, 220, 66);
        t.items.push_back(ChildItem(kPromptText, L"STATIC", text, 10, 8, 200, 28, SS_LEFT | SS_NOPREFIX));
        if (yesNo) {
            t.items.push_back(
                ChildItem(IDYES, L"BUTTON", L"&Yes", 104, 44, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP));
            t.items.push_back(ChildItem(IDNO, L"BUTTON", L"&No", 160, 44, 50, 14, BS_PUSHBUTTON | WS_TABSTOP));
        } else {
            t.items.push_back(
                ChildItem(IDOK, L"BUTTON", L"OK", 160, 44, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP));
        }
        // The window keeps a pointer to this local object, so it must be destroyed before the
        // function returns.
        Prompt prompt;
        HWND dialog = CreateDialogIndirectParamW(nullptr, &t, owner, &Procedure, reinterpret_cast<LPARAM>(&prompt));
        if (!dialog)
            return false;
        platform::ui::CentreOnOwner(dialog, owner);
        EnableWindow(owner, FALSE);
        ShowWindow(dialog, SW_SHOW);
        SetFocus(GetDlgItem(dialog, yesNo ? IDYES : IDOK));
        const bool answered = RunModal(dialog, idleOwner, prompt.m_done);
        // The owner is enabled before the prompt goes away, because a disabled window cannot take
        // the activation back.
        EnableWindow(owner, TRUE);
        if (IsWindow(dialog))
            DestroyWindow(dialog);
        // Only the Yes button gives true. No, Escape, a loop that ended early and the OK of a
        // notice all give false.
        return answered && prompt.m_answer == IDYES;
    }

private:
    static INT_PTR Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_INITDIALOG) {
            // Messages that arrive before this one find no pointer, hence the test of self below.
            // FALSE tells the dialog manager not to set the focus; Ask does that itself.
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            return FALSE;
        }
        auto* self = reinterpret_cast<Prompt*>(GetWindowLongPtrW(dialog, DWLP_USER));
        if (message == WM_COMMAND && self) {
            const int id = LOWORD(static_cast<DWORD>(wParam));
            if (id == IDYES || id == IDNO || id == IDOK || id == IDCANCEL) {
                self->m_answer = id;
                // Setting the flag is enough: RunModal sees it after the dispatch and Ask then
                // destroys the window.
                self->m_done = true;
                return TRUE;
            }
        }
        return FALSE;
    }

    int m_answer = IDCANCEL;
    bool m_done = false;
};

// --- the folder list --------------------------------------------------------------------------

struct Entry {
    std::wstring name;
    bool folder = false;
};

// The state of one list window, created in WM_NCCREATE and deleted in WM_NCDESTROY. FileDialog
// fills entries directly through List(). selected is -1 when nothing is selected, and top is the
// index of the first row shown.
struct ListState {
    HFONT font = nullptr;
    std::vector<Entry> entries;
    int selected = -1;
    int top = 0;
};

int ListLine(const ListState& s)
{
    platform::controls::TextMeasure measure(s.font);
    // At least 16 pixels, so that the 12-pixel symbol drawn by PaintList fits with a small font as
    // well.
    return std::max(16, measure.Height() + 3);
}

int ListRows(HWND list, const ListState& s)
{
    RECT client;
    GetClientRect(list, &client);
    // Counts whole rows: 100 pixels at 16 a row give 6. The minimum of 1 keeps the page keys
    // moving in a very low window.
    return std::max(1, static_cast<int>(client.bottom) / ListLine(s));
}

void ListBar(HWND list, const ListState& s)
{
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    // The bar's last position is nMax - nPage + 1. With 20 entries and 6 rows that is 19 - 6 + 1 =
    // 14, the same limit ListScroll uses (20 - 6). SIF_DISABLENOSCROLL greys the bar instead of
    // hiding it when all entries fit, so the width of the list stays the same.
    info.nMax = std::max(0, static_cast<int>(s.entries.size()) - 1);
    info.nPage = static_cast<UINT>(ListRows(list, s));
    info.nPos = s.top;
    SetScrollInfo(list, SB_VERT, &info, TRUE);
}

void ListScroll(HWND list, ListState& s, int top)
{
    const int last = std::max(0, static_cast<int>(s.entries.size()) - ListRows(list, s));
    s.top = std::clamp(top, 0, last);
    ListBar(list, s);
    InvalidateRect(list, nullptr, TRUE);
}

void ListSelect(HWND list, ListState& s, int index, bool notify)
{
    if (s.entries.empty())
        return;
    // Callers may pass an index beyond either end, as the arrow and page keys do; it stops at the
    // first or last entry. With nothing selected, Up and Down both lead to entry 0.
    index = std::clamp(index, 0, static_cast<int>(s.entries.size()) - 1);
    if (index < s.top)
        ListScroll(list, s, index);
    else if (index >= s.top + ListRows(list, s))
        ListScroll(list, s, index - ListRows(list, s) + 1);
    // The scrolling comes before this test, so a key press at the end of the list still brings the
    // selected entry back into view. The parent is told only of a real change.
    if (index == s.selected)
        return;
    s.selected = index;
    InvalidateRect(list, nullptr, TRUE);
    if (notify)
        platform::controls::NotifyParent(list, kListSelected);
}

void PaintList(HWND list, ListState& s, HDC dc)
{
    RECT client;
    GetClientRect(list, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ old = SelectObject(dc, platform::controls::FontOrSystem(s.font));
    SetBkMode(dc, TRANSPARENT);
    const int line = ListLine(s);
    const bool focused = GetFocus() == list;
    // Goes on while the top of a row lies inside the window, so a row cut off at the bottom is
    // drawn too, though ListRows does not count it.
    for (int i = s.top; i < static_cast<int>(s.entries.size()) && (i - s.top) * line < client.bottom; ++i) {
        const Entry& e = s.entries[static_cast<std::size_t>(i)];
        const RECT row{0, (i - s.top) * line, client.right, (i - s.top + 1) * line};
        // A folder: a yellow folder shape; a file: a white page.
        const int y = row.top + (line - 12) / 2;
        const RECT body{4, y + 2, 18, y + 12};
        if (e.folder) {
            HBRUSH yellow = CreateSolidBrush(RGB(240, 200, 80));
            FillRect(dc, &body, yellow);
            const RECT tab{4, y, 10, y + 2};
            FillRect(dc, &tab, yellow);
            DeleteObject(yellow);
        }
        const RECT outline{body.left, body.top, body.right, body.bottom};
        FrameRect(dc, &outline, GetSysColorBrush(COLOR_BTNSHADOW));
        RECT text{22, row.top, client.right - 2, row.bottom};
        RECT measure{0, 0, 0, 0};
        // The text is measured first because the selection band covers only the symbol's
        // neighbour, the name, and not the whole row.
        DrawTextW(dc, e.name.c_str(), static_cast<int>(e.name.size()), &measure,
                  DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        const bool lit = i == s.selected;
        if (lit) {
            RECT band{text.left - 1, row.top + 1, std::min<LONG>(text.left + measure.right + 2, client.right),
                      row.bottom - 1};
            // Without the focus the selection stays visible in the face colour, with normal text
            // and no focus rectangle.
            FillRect(dc, &band, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
            if (focused)
                platform::controls::draw::FocusRect(dc, band, GetSysColor(COLOR_HIGHLIGHTTEXT));
        }
        SetTextColor(dc, GetSysColor(lit && focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        DrawTextW(dc, e.name.c_str(), static_cast<int>(e.name.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    SelectObject(dc, old);
}

LRESULT ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* s = platform::controls::StateOf<ListState>(list);
    // Messages can arrive before WM_NCCREATE has made the state and after WM_NCDESTROY has removed
    // it; they get the default treatment.
    if (!s && message != WM_NCCREATE)
        return DefWindowProcW(list, message, wParam, lParam);
    switch (message) {
    case WM_NCCREATE:
        platform::controls::SetState(list, new ListState);
        return DefWindowProcW(list, message, wParam, lParam);
    case WM_NCDESTROY:
        // The pointer in the window is cleared before the delete, so that a later message cannot
        // find the freed state.
        platform::controls::SetState<ListState>(list, nullptr);
        delete s;
        return DefWindowProcW(list, message, wParam, lParam);
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_GETDLGCODE:
        // Without DLGC_WANTARROWS the dialog would use the arrow keys to move the focus between
        // controls, and the list would not see them.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(list, nullptr, TRUE);
        return 0;
    case WM_SIZE:
        // The page size of the bar depends on the height of the window.
        ListBar(list, *s);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(list);
        const int index = s->top + GET_Y_LPARAM(lParam) / ListLine(*s);
        // A click in the empty space below the last entry takes the focus but changes no
        // selection.
        if (index >= 0 && index < static_cast<int>(s->entries.size())) {
            ListSelect(list, *s, index, true);
            if (message == WM_LBUTTONDBLCLK)
                platform::controls::NotifyParent(list, kListOpened);
        }
        return 0;
    }
    case WM_KEYDOWN: {
        const int rows = ListRows(list, *s);
        switch (static_cast<int>(wParam)) {
        case VK_UP:
            ListSelect(list, *s, s->selected - 1, true);
            break;
        case VK_DOWN:
            ListSelect(list, *s, s->selected + 1, true);
            break;
        case VK_PRIOR:
            ListSelect(list, *s, s->selected - rows, true);
            break;
        case VK_NEXT:
            ListSelect(list, *s, s->selected + rows, true);
            break;
        case VK_HOME:
            ListSelect(list, *s, 0, true);
            break;
        case VK_END:
            ListSelect(list, *s, static_cast<int>(s->entries.size()) - 1, true);
            break;
        default:
            return DefWindowProcW(list, message, wParam, lParam);
        }
        return 0;
    }
    case WM_MOUSEWHEEL:
        // One notch forward is a delta of 120: 120 / 120 * 3 = 3 rows less for top. ListScroll
        // holds the result within the list.
        ListScroll(list, *s, s->top - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3);
        return 0;
    case WM_VSCROLL: {
        const int rows = ListRows(list, *s);
        switch (LOWORD(static_cast<DWORD>(wParam))) {
        case SB_LINEUP:
            ListScroll(list, *s, s->top - 1);
            break;
        case SB_LINEDOWN:
            ListScroll(list, *s, s->top + 1);
            break;
        case SB_PAGEUP:
            ListScroll(list, *s, s->top - rows);
            break;
        case SB_PAGEDOWN:
            ListScroll(list, *s, s->top + rows);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            ListScroll(list, *s, static_cast<SHORT>(HIWORD(static_cast<DWORD>(wParam))));
            break;
        default:
            break;
        }
        return 0;
    }
    case WM_ERASEBKGND:
        // PaintList fills the whole client area itself, so erasing first would only flicker.
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return platform::controls::PaintMessage(list, message, wParam, [&](HDC dc) { PaintList(list, *s, dc); });
    default:
        return DefWindowProcW(list, message, wParam, lParam);
    }
}

// --- the dialog -------------------------------------------------------------------------------

class FileDialog : public Asker {
public:
    // Keeps a reference: the request must outlive the dialog, and it holds the result once Run
    // returns true.
    explicit FileDialog(Request& request) : m_request(request) {}

    bool Ask(const std::wstring& text, bool yesNo) override
    {
        return Prompt::Ask(m_window, m_request.Ofn().hwndOwner, m_request.Save() ? L"Save As" : L"Open", text, yesNo);
    }

    // Shows the dialog until a file is chosen (true) or it is cancelled.
    bool Run()
    {
        // The class is registered once for the process, on the first dialog; the result is kept, a
        // failure included.
        static const bool registered = platform::controls::RegisterControlClass(
            kListClass, &ListProc, platform::controls::kArrowCursor, CS_DBLCLKS);
        if (!registered) {
            t_error = CDERR_DIALOGFAILURE;
            return false;
        }
        const bool save = m_request.Save();
        const OPENFILENAMEW& ofn = m_request.Ofn();
        const std::wstring caption = ofn.lpstrTitle && *ofn.lpstrTitle ? ofn.lpstrTitle : (save ? L"Save As" : L"Open");
        platform::ui::DialogTemplate t = platform::ui::ModalDialogTemplate(caption, 280, 180);
        t.items.push_back(ChildItem(0, L"STATIC", save ? L"Save &in:" : L"Look &in:", 7, 9, 44, 8, SS_LEFT));
        t.items.push_back(
            ChildItem(kFolderLabel, L"STATIC", L"", 52, 8, 221, 10, SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS));
        t.items.push_back(
            ChildItem(kList, kListClass, L"", 7, 22, 266, 112, WS_TABSTOP | WS_VSCROLL, WS_EX_CLIENTEDGE));
        t.items.push_back(ChildItem(kNameLabel, L"STATIC", L"File &name:", 7, 142, 50, 8, SS_LEFT));
        t.items.push_back(ChildItem(kName, L"EDIT", m_request.InitialName(), 60, 140, 150, 12,
                                    ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE));
        t.items.push_back(
            ChildItem(kTypeLabel, L"STATIC", save ? L"Save as &type:" : L"Files of &type:", 7, 160, 52, 8, SS_LEFT));
        t.items.push_back(ChildItem(kType, L"COMBOBOX", L"", 60, 158, 150, 100,
                                    CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE));
        t.items.push_back(ChildItem(IDOK, L"BUTTON", save ? L"&Save" : L"&Open", 218, 139, 55, 14,
                                    BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP));
        t.items.push_back(ChildItem(IDCANCEL, L"BUTTON", L"Cancel", 218, 157, 55, 14, BS_PUSHBUTTON | WS_TABSTOP));
        HWND owner = ofn.hwndOwner && IsWindow(ofn.hwndOwner) ? ofn.hwndOwner : nullptr;
        // The given owner may be a child window, so the dialog is owned by its top-level window,
        // which is also the one disabled. WM_ENTERIDLE still goes to the window the caller named.
        HWND root = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
        const HWND focus = GetFocus();
        m_window = CreateDialogIndirectParamW(nullptr, &t, root, &Procedure, reinterpret_cast<LPARAM>(this));
        if (!m_window) {
            t_error = CDERR_DIALOGFAILURE;
            return false;
        }
        // The labels are added in the order of Filters() to a box that does not sort, so the combo
        // box index can be used as the filter index.
        for (const Filter& f : m_request.Filters())
            SendDlgItemMessageW(m_window, kType, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.label.c_str()));
        SendDlgItemMessageW(m_window, kType, CB_SETCURSEL, static_cast<WPARAM>(m_request.FilterIndex()), 0);
        Refresh();
        platform::ui::CentreOnOwner(m_window, root);
        // A window that was disabled already, perhaps by another modal dialog, must not be enabled
        // when this one ends.
        const bool ownerWasEnabled = root && IsWindowEnabled(root);
        if (ownerWasEnabled)
            EnableWindow(root, FALSE);
        ShowWindow(m_window, SW_SHOW);
        HWND name = GetDlgItem(m_window, kName);
        SetFocus(name);
        // Selects the whole name, so that typing replaces it.
        SendMessageW(name, EM_SETSEL, 0, static_cast<LPARAM>(-1));
        const bool answered = RunModal(m_window, owner, m_done);
        if (ownerWasEnabled)
            EnableWindow(root, TRUE);
        if (IsWindow(m_window))
            DestroyWindow(m_window);
        m_window = nullptr;
        if (focus && IsWindow(focus))
            SetFocus(focus);
        // Cancel and a failed Fill also set m_done and so end the loop normally; only m_chosen
        // tells a chosen file from them.
        return answered && m_chosen;
    }

private:
    static INT_PTR Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            return FALSE;
        }
        auto* self = reinterpret_cast<FileDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
        if (!self || message != WM_COMMAND)
            return FALSE;
        self->Command(LOWORD(static_cast<DWORD>(wParam)), HIWORD(static_cast<DWORD>(wParam)));
        return TRUE;
    }

    // Valid only while the dialog and its list exist, since the state belongs to the list window.
    ListState& List() const { return *platform::controls::StateOf<ListState>(GetDlgItem(m_window, kList)); }

    void Command(int id, WORD code)
    {
        switch (id) {
        case IDOK: {
            HWND list = GetDlgItem(m_window, kList);
            const ListState& s = List();
            // Enter arrives as IDOK wherever the focus is. In the list it opens the selected
            // entry; anywhere else the name box counts.
            if (GetFocus() == list && s.selected >= 0) {
                OpenEntry(s.selected);
                return;
            }
            Take(platform::controls::WindowText(GetDlgItem(m_window, kName)));
            return;
        }
        case IDCANCEL:
            m_done = true;
            return;
        case kList:
            if (code == kListSelected && List().selected >= 0) {
                const ListState& s = List();
                const Entry& e = s.entries[static_cast<std::size_t>(s.selected)];
                // Selecting a folder leaves the typed name alone, so that a name for saving
                // survives a look through the folders.
                if (!e.folder)
                    SetDlgItemTextW(m_window, kName, e.name.c_str());
            } else if (code == kListOpened) {
                OpenEntry(List().selected);
            }
            return;
        case kType:
            if (code == CBN_SELCHANGE) {
                m_request.SetFilter(static_cast<int>(SendDlgItemMessageW(m_window, kType, CB_GETCURSEL, 0, 0)));
                Refresh();
            }
            return;
        default:
            return;
        }
    }

    void OpenEntry(int index)
    {
        const ListState& s = List();
        if (index < 0 || index >= static_cast<int>(s.entries.size()))
            return;
        // A copy is needed, not a reference: Refresh, called here or through Take, clears the
        // vector that holds the entry.
        const Entry e = s.entries[static_cast<std::size_t>(index)];
        if (!e.folder) {
            Take(e.name);
            return;
        }
        // ".." can only be the entry added by Refresh, because names from the disk that start with
        // a dot are not listed.
        m_request.Open(e.name == L".." ? m_request.Folder().parent_path()
                                       : m_request.Folder() / platform::ToUtf8(e.name));
        Refresh();
    }

    void Take(const std::wstring& name)
    {
        // A copy, because the request changes its own folder inside Take and the two are compared
        // afterwards.
        const fs::path before = m_request.Folder();
        switch (m_request.Take(name, *this)) {
        case Request::Outcome::Chosen:
            m_chosen = true;
            m_done = true;
            return;
        case Request::Outcome::Failed:
            // The dialog closes without a chosen file, and t_error, set by Fill, tells the caller
            // why.
            m_done = true;
            return;
        case Request::Outcome::Stay:
            if (m_request.Folder() != before || HasWildcard(name)) {
                // The name box is emptied only when the folder changed, as its text has then been
                // used up. A typed wildcard stays to show what the list is filtered by.
                if (m_request.Folder() != before)
                    SetDlgItemTextW(m_window, kName, L"");
                Refresh();
            }
            return;
        }
    }

    // Fills the list with the current folder's folders and the files the patterns match.
    void Refresh()
    {
        HWND list = GetDlgItem(m_window, kList);
        ListState& s = List();
        // The selection and scroll position refer to the old entries and must be reset with them.
        s.entries.clear();
        s.selected = -1;
        s.top = 0;
        const fs::path& folder = m_request.Folder();
        // The root has itself as parent, so has_parent_path alone would still offer ".." there.
        if (folder.has_parent_path() && folder != folder.root_path())
            s.entries.push_back(Entry{L"..", true});
        std::vector<Entry> folders;
        std::vector<Entry> files;
        std::error_code error;
        const std::wstring patterns = m_request.Patterns();
        // The error_code forms do not throw for a folder that cannot be read: the loop ends and
        // the list keeps what was found up to then.
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::wstring name = platform::FromUtf8(it->path().filename().string());
            if (name.empty() || name.front() == L'.')
                continue;
            std::error_code kind;
            // The patterns apply to files only; folders are always listed so that the user can
            // still move through them.
            if (it->is_directory(kind))
                folders.push_back(Entry{name, true});
            else if (MatchesAny(patterns, name))
                files.push_back(Entry{name, false});
        }
        // Folders and files are sorted apart, without case, and the folders go first.
        const auto byName = [](const Entry& a, const Entry& b) { return Lower(a.name) < Lower(b.name); };
        std::sort(folders.begin(), folders.end(), byName);
        std::sort(files.begin(), files.end(), byName);
        s.entries.insert(s.entries.end(), folders.begin(), folders.end());
        s.entries.insert(s.entries.end(), files.begin(), files.end());
        ListBar(list, s);
        InvalidateRect(list, nullptr, TRUE);
        SetDlgItemTextW(m_window, kFolderLabel, Shown(folder).c_str());
    }

    Request& m_request;
    HWND m_window = nullptr;
    bool m_done = false;
    bool m_chosen = false;
};

BOOL Show(LPOPENFILENAMEW ofn, bool save)
{
    t_error = 0;
    if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEW)) {
        t_error = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        t_error = CDERR_INITIALIZATION;
        return FALSE;
    }
    Request request(*ofn, save);
    Scripted answer;
    bool scripted = false;
    // Answers are used until one ends the dialog. With "docs" and then "a.txt" queued, the first
    // opens the folder docs if it exists and returns Stay, and the second is then looked up in it.
    while (NextAnswer(answer)) {
        scripted = true;
        if (answer.cancel)
            return FALSE;
        ScriptAsker asker(answer.confirm);
        switch (request.Take(answer.name, asker)) {
        case Request::Outcome::Chosen:
            return TRUE;
        case Request::Outcome::Failed:
            return FALSE;
        case Request::Outcome::Stay:
            break;
        }
    }
    // Once an answer has been used no window is shown, even if the answers did not finish the
    // dialog. The window is only for an empty queue.
    if (scripted) {
        OutputDebugStringW(L"file dialog: the answers left the dialog open; it is cancelled\n");
        return FALSE;
    }
    FileDialog dialog(request);
    return dialog.Run() ? TRUE : FALSE;
}

} // namespace

BOOL GetOpenFileNameW(LPOPENFILENAMEW dialog)
{
    return Show(dialog, false);
}

BOOL GetSaveFileNameW(LPOPENFILENAMEW dialog)
{
    return Show(dialog, true);
}

// Reading the code does not clear it; the next dialog on this thread does.
DWORD CommDlgExtendedError()
{
    return t_error;
}

namespace platform::controls {

// Answers add up in the order given, and the lock lets another thread than the dialog's add them.
// One dialog may use several, for example a folder and then a file.
void AnswerNextFileDialog(const std::wstring& name, bool confirm)
{
    std::lock_guard<std::mutex> lock(A().lock);
    A().queue.push_back(Scripted{false, name, confirm});
}

// Ends the dialog that reaches it with FALSE and an error code of 0, like the Cancel button.
// Answers queued behind it stay for the next dialog.
void CancelNextFileDialog()
{
    std::lock_guard<std::mutex> lock(A().lock);
    A().queue.push_back(Scripted{true, L"", true});
}

// Answers that no dialog has used stay in the queue and would be taken by the next dialog,
// whatever thread opens it.
void ClearFileDialogAnswers()
{
    std::lock_guard<std::mutex> lock(A().lock);
    A().queue.clear();
}

} // namespace platform::controls
