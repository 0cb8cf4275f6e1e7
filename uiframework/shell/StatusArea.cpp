/*
 * Runs a status bar whose panes show a device's state as icon, text or tooltip, with a progress
 * bar laid over one pane. UpdateUI reads states from an XML text, the text setters turn words into
 * codes, and the code setters look up an icon and a text number and send them to the bar. Create
 * has to come first, since the pane calls draw nothing until the bar exists. The bar is
 * subclassed, so its timer, cursor and mouse messages arrive here, and a click on the diagnostic
 * pane becomes an event for the controller.
 */
#include "uiframework/shell/StatusArea.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Logger.h"
#include "platform/controls/ProgressBar.h"
#include "platform/controls/StatusBar.h"
#include "platform/ui/Images.h"
#include "platform/ui/Input.h"
#include "uiframework/shell/IconTable.h"
#include "uiframework/shell/OnlineState.h"
#include "uiframework/shell/TextResource.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIEvents.h"
#include "uiframework/shell/UIHelpers.h"

namespace {

// The panes' widths in pixels; the message pane takes the rest.
constexpr int kPaneWidths[CStatusArea::kPaneCount - 1] = {120, 24, 136, 24, 24, 24, 24, 140, 100};

// Icon and text number of a pane value.
struct PaneLook {
    int icon;
    int text;
};

// A pane value is the index into its table: data source 4 takes {39, 33}, so icon 39 and text 33.
// The order of the entries therefore has to match the codes.
constexpr PaneLook kOnlineLooks[] = {{5, 0}, {2, 1}, {4, 41}, {3, 42}, {38, 43}, {1, 44}};
constexpr PaneLook kDataSourceLooks[] = {{6, 8}, {7, 9}, {8, 10}, {9, 11}, {39, 33}, {40, 34}};
constexpr PaneLook kDeviceStatusLooks[] = {{42, 18}, {12, 13}, {13, 14}, {35, 15}, {11, 16}, {36, 17}};
constexpr PaneLook kValueStatusLooks[] = {{29, 37}, {30, 35}, {31, 39}};

constexpr int kCommunicatingIcon = 16;
constexpr int kCommunicatingAlternateIcon = 44;
constexpr int kCommunicatingText = 7;
constexpr int kDataSetDiffersIcon = 41;
constexpr int kDataSetDiffersText = 40;
constexpr int kDirectModeIcon = 15;
constexpr int kDirectModeText = 26;
constexpr int kFirstUserLevelText = 45;

// Takes the table's length from its type and gives null for a value outside it, negative ones
// included; each caller decides what an unknown value shows.
template <std::size_t N> const PaneLook* LookOf(const PaneLook (&looks)[N], int value)
{
    return value >= 0 && value < static_cast<int>(N) ? &looks[value] : nullptr;
}

} // namespace

// The comparison is exact. Unknown text gives 0, which SetDataSetState shows as an empty pane,
// just as it does for 3.
int DataSetStateCode(const _bstr_t& text)
{
    if (text == L"validModified")
        return 1;
    if (text == L"invalidModified")
        return 2;
    if (text == L"allDataLoaded")
        return 3;
    return 0;
}

// The level is the word's position in the list, and SetUserLevel adds it to the first text number:
// "maintenance" gives 2 and so text 47. Unknown text gives -1, which blanks the pane.
int UserLevelCode(const _bstr_t& text)
{
    static const wchar_t* const levels[] = {L"observer",         L"operator",      L"maintenance",
                                            L"planningEngineer", L"administrator", L"oemService"};
    for (int level = 0; level < 6; ++level)
        if (text == levels[level])
            return level;
    return -1;
}

CStatusArea::CStatusArea() : m_link(this, 1) {}

CStatusArea::~CStatusArea()
{
    // The bar may already have been destroyed with its parent. If it still exists, its own window
    // procedure has to be put back, or later messages would reach a destroyed object.
    if (m_link.m_hWnd && ::IsWindow(m_link.m_hWnd))
        m_link.UnsubclassWindow(TRUE);
}

HWND CStatusArea::Create(HWND parent)
{
    // A second call creates nothing and returns null, the same result as a failed creation.
    if (m_statusBar.m_hWnd)
        return nullptr;
    HWND bar = ::CreateWindowExW(
        0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | SBARS_TOOLTIPS, 0, 0, 0,
        0, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kStatusBarId)), nullptr, nullptr);
    if (!bar)
        return nullptr;
    m_statusBar = bar;
    m_link.SubclassWindow(bar);

    int borders[3] = {0, 0, 0};
    m_statusBar.SendMessage(SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
    int edges[kPaneCount];
    int right = 0;
    for (int pane = 0; pane < kPaneCount - 1; ++pane) {
        // SB_SETPARTS wants right edges, not widths, so the widths are summed together with the
        // gap between panes. With a gap of 2 the first edges are 122, 148 and 286.
        right += kPaneWidths[pane] + borders[2];
        edges[pane] = right;
    }
    // An edge of -1 stretches the last pane to the end of the bar.
    edges[kPaneCount - 1] = -1;
    m_statusBar.SendMessage(SB_SETPARTS, kPaneCount, reinterpret_cast<LPARAM>(edges));

    RECT pane{};
    m_statusBar.SendMessage(SB_GETRECT, kProgressPane, reinterpret_cast<LPARAM>(&pane));
    // The progress bar is a child of the status bar, inset by 2 pixels on each side, hence the 4
    // taken off width and height. It is created without WS_VISIBLE and stays hidden until
    // ShowProgress.
    m_progress =
        ::CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | PBS_SMOOTH, pane.left + 2, pane.top + 2,
                          pane.right - pane.left - 4, pane.bottom - pane.top - 4, bar, nullptr, nullptr, nullptr);
    // Forgets any status set before the bar existed; otherwise SetDeviceStatus would take the same
    // status as unchanged and leave the new pane empty.
    m_diagnosticState = kNoDiagnosticState;
    return bar;
}

// A hidden bar still reports its full height; only a bar not yet created gives 0.
int CStatusArea::GetHeight() const
{
    if (!m_statusBar.m_hWnd)
        return 0;
    RECT bar{};
    m_statusBar.GetWindowRect(&bar);
    return bar.bottom - bar.top;
}

void CStatusArea::Move(int x, int y, int width, int height, bool repaint)
{
    if (!m_statusBar.m_hWnd)
        return;
    ::MoveWindow(m_statusBar.m_hWnd, x, y, width, height, repaint ? TRUE : FALSE);
    if (!m_progress.m_hWnd)
        return;
    // The pane's rectangle is asked for after the bar has moved, because it depends on the bar's
    // new size. If the bar cannot give it, the progress bar stays where it was.
    RECT pane{};
    if (m_statusBar.SendMessage(SB_GETRECT, kProgressPane, reinterpret_cast<LPARAM>(&pane)))
        m_progress.MoveWindow(pane.left + 2, pane.top + 2, pane.right - pane.left - 4, pane.bottom - pane.top - 4,
                              repaint ? TRUE : FALSE);
}

void CStatusArea::SetVisible(bool visible)
{
    m_visible = visible;
    if (m_statusBar.m_hWnd)
        m_statusBar.ShowWindow(visible ? SW_SHOW : SW_HIDE);
}

_bstr_t CStatusArea::Text(int number) const
{
    return m_texts ? m_texts->GetText(number) : _bstr_t(L"");
}

void CStatusArea::SetPaneText(int pane, const _bstr_t& text)
{
    // GetBSTR can yield null, and the bar is then sent an empty string instead.
    if (m_statusBar.m_hWnd)
        m_statusBar.SendMessage(SB_SETTEXTW, static_cast<WPARAM>(pane),
                                reinterpret_cast<LPARAM>(text.GetBSTR() ? text.GetBSTR() : L""));
}

void CStatusArea::SetPaneTipText(int pane, const _bstr_t& text)
{
    if (m_statusBar.m_hWnd)
        m_statusBar.SendMessage(SB_SETTIPTEXTW, static_cast<WPARAM>(pane),
                                reinterpret_cast<LPARAM>(text.GetBSTR() ? text.GetBSTR() : L""));
}

void CStatusArea::SetPaneIcon(int pane, HICON icon)
{
    if (m_statusBar.m_hWnd)
        m_statusBar.SendMessage(SB_SETICON, static_cast<WPARAM>(pane), reinterpret_cast<LPARAM>(icon));
}

// The setters call this first so that no text, tooltip or icon of the previous value survives when
// the new value fills only some of them.
void CStatusArea::ClearPane(int pane)
{
    SetPaneText(pane, L"");
    SetPaneTipText(pane, L"");
    SetPaneIcon(pane, nullptr);
}

void CStatusArea::SetPane(int pane, int iconId, int textNumber)
{
    SetPaneIcon(pane, GetIconById(iconId));
    SetPaneText(pane, Text(textNumber));
}

// Puts the text in the tooltip only. The pane's own text should be empty, since the bar shows a
// tooltip for a pane with just an icon or with text that is cut off.
void CStatusArea::SetPaneTip(int pane, int iconId, int textNumber)
{
    SetPaneIcon(pane, GetIconById(iconId));
    SetPaneTipText(pane, Text(textNumber));
}

void CStatusArea::SetMessageText(const _bstr_t& text)
{
    SetPaneText(kMessagePane, text);
}

void CStatusArea::SetOnlineState(int state)
{
    ClearPane(kOnlinePane);
    const PaneLook* look = LookOf(kOnlineLooks, state);
    // An unknown code takes entry 1, the same one that OnlineStateCode picks for unknown text.
    if (!look)
        look = &kOnlineLooks[1];
    SetPane(kOnlinePane, look->icon, look->text);
}

void CStatusArea::SetDataSetState(int state)
{
    ClearPane(kDataSetPane);
    if (state == 1 || state == 2)
        SetPaneTip(kDataSetPane, kDataSetDiffersIcon, kDataSetDiffersText);
}

void CStatusArea::SetDataSource(int source)
{
    ClearPane(kDataSourcePane);
    if (const PaneLook* look = LookOf(kDataSourceLooks, source))
        SetPane(kDataSourcePane, look->icon, look->text);
}

void CStatusArea::SetDeviceStatus(int status)
{
    // A repeated status is not redrawn. An unknown one is stored as kNoDiagnosticState, which also
    // stops the pane from reacting to the mouse.
    if (status == m_diagnosticState)
        return;
    ClearPane(kDiagnosticPane);
    const PaneLook* look = LookOf(kDeviceStatusLooks, status);
    m_diagnosticState = look ? status : kNoDiagnosticState;
    if (look)
        SetPaneTip(kDiagnosticPane, look->icon, look->text);
}

void CStatusArea::SetCommunicating(bool communicating)
{
    if (!m_statusBar.m_hWnd)
        return;
    if (communicating) {
        // New traffic cancels a pending clear, which would otherwise remove the icon in the middle
        // of communication.
        m_statusBar.KillTimer(kClearTimerId);
        SetPaneTipText(kCommunicationPane, Text(kCommunicatingText));
        // Each report of traffic flips the icon, which animates the pane.
        const auto shown = reinterpret_cast<HICON>(m_statusBar.SendMessage(SB_GETICON, kCommunicationPane, 0));
        // An empty pane gets the first icon, the next report the alternate one, then the first
        // again. This relies on GetIconById returning the same handle for the same id.
        const HICON first = GetIconById(kCommunicatingIcon);
        SetPaneIcon(kCommunicationPane, shown != first ? first : GetIconById(kCommunicatingAlternateIcon));
        return;
    }
    SetPaneText(kCommunicationPane, L"");
    SetPaneTipText(kCommunicationPane, L"");
    // The icon stays for kClearDelay, so short pauses in the traffic do not make it flicker.
    // Another report of silence restarts the delay, as the timer id is the same.
    m_statusBar.SetTimer(kClearTimerId, kClearDelay);
}

LRESULT CStatusArea::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (wParam != kClearTimerId) {
        handled = FALSE;
        return 0;
    }
    // Window timers repeat, so this one is stopped after its first tick.
    m_statusBar.KillTimer(kClearTimerId);
    SetPaneIcon(kCommunicationPane, nullptr);
    SetPaneTipText(kCommunicationPane, L"");
    return 0;
}

void CStatusArea::SetDirectMode(bool directMode)
{
    ClearPane(kDirectModePane);
    if (directMode)
        SetPaneTip(kDirectModePane, kDirectModeIcon, kDirectModeText);
}

void CStatusArea::SetValueStatus(int status)
{
    ClearPane(kValueStatusPane);
    if (const PaneLook* look = LookOf(kValueStatusLooks, status))
        SetPaneTip(kValueStatusPane, look->icon, look->text);
}

void CStatusArea::SetUserLevel(int level)
{
    SetPaneText(kUserLevelPane, L"");
    if (level >= 0 && level <= 5)
        SetPaneText(kUserLevelPane, Text(kFirstUserLevelText + level));
}

void CStatusArea::ShowProgress(bool show)
{
    if (m_progress.m_hWnd)
        m_progress.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CStatusArea::HideDataSetState()
{
    // With the flag off UpdateUI skips the data set state, so the next status text does not fill
    // the pane again.
    m_dataSetStateShown = false;
    SetDataSetState(0);
}

void CStatusArea::SetProgressRange(short low, short high)
{
    if (m_progress.m_hWnd)
        m_progress.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(low, high));
}

// Returns the position before the change, or 0 without a progress bar.
int CStatusArea::SetProgressPos(int position)
{
    return m_progress.m_hWnd ? static_cast<int>(m_progress.SendMessage(PBM_SETPOS, static_cast<WPARAM>(position), 0))
                             : 0;
}

int CStatusArea::OffsetProgressPos(int offset)
{
    return m_progress.m_hWnd ? static_cast<int>(m_progress.SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(offset), 0))
                             : 0;
}

int CStatusArea::SetProgressStep(int step)
{
    return m_progress.m_hWnd ? static_cast<int>(m_progress.SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step), 0)) : 0;
}

void CStatusArea::SetOnlineStateText(const _bstr_t& text)
{
    SetOnlineState(OnlineStateCode(text));
}

void CStatusArea::SetDataSetStateText(const _bstr_t& text)
{
    SetDataSetState(DataSetStateCode(text));
}

void CStatusArea::SetUserLevelText(const _bstr_t& text)
{
    SetUserLevel(UserLevelCode(text));
}

// Only the exact text "1" counts as communicating; "true" would not.
void CStatusArea::SetCommunicatingText(const _bstr_t& text)
{
    SetCommunicating(text == L"1");
}

// Acts on code 1 only. The attributes are looked up anywhere in the document, and an empty value
// leaves its pane as it was, so a text may carry just some of the states.
void CStatusArea::UpdateUI(long code, const _bstr_t& text)
{
    if (code != 1)
        return;
    const CComPtr<IXMLDOMDocument2> info = LoadXmlDocument(text);
    if (!info) {
        GetLogger().Log(LOG_LEVEL_ERROR, L"", FRAMEWORK_LOCATION(L"CStatusArea::UpdateUI"),
                        L"The DTM's status text is not XML; the status bar keeps its panes", L"");
        return;
    }
    const _bstr_t state = GetNodeValueByXPath(info, L"//@state", L"");
    if (state.length())
        SetOnlineStateText(state);
    if (m_dataSetStateShown) {
        const _bstr_t dataSetState = GetNodeValueByXPath(info, L"//@dataSetState", L"");
        if (dataSetState.length())
            SetDataSetStateText(dataSetState);
    }
    const _bstr_t communicating = GetNodeValueByXPath(info, L"//@isCommunicating", L"");
    if (communicating.length())
        SetCommunicatingText(communicating);
}

int CStatusArea::PaneAt(POINT client) const
{
    for (int pane = 0; pane < kPaneCount; ++pane) {
        RECT r{};
        // Only x is compared, so the height within the bar does not matter. A point in a gap
        // between panes belongs to none and gives -1.
        if (m_statusBar.SendMessage(SB_GETRECT, static_cast<WPARAM>(pane), reinterpret_cast<LPARAM>(&r)) &&
            client.x >= r.left && client.x < r.right)
            return pane;
    }
    return -1;
}

bool CStatusArea::DiagnosticPaneLive() const
{
    return m_diagnosticClickable && m_diagnosticState != kNoDiagnosticState;
}

bool CStatusArea::ShowHandOver(POINT client)
{
    if (!DiagnosticPaneLive() || PaneAt(client) != kDiagnosticPane)
        return false;
    ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
    return true;
}

LRESULT CStatusArea::OnSetCursor(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // This message carries no coordinates, so the cursor position is read in screen coordinates
    // and converted. Returning TRUE keeps the default handling from putting the arrow back.
    POINT point{};
    ::GetCursorPos(&point);
    ::ScreenToClient(m_statusBar.m_hWnd, &point);
    if (ShowHandOver(point))
        return TRUE;
    handled = FALSE;
    return 0;
}

LRESULT CStatusArea::OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    ShowHandOver(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    handled = FALSE;
    return 0;
}

LRESULT CStatusArea::OnLeftButtonUp(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    // Set before any return, so the bar itself also gets each click.
    handled = FALSE;
    if (!m_controller || !DiagnosticPaneLive() ||
        PaneAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != kDiagnosticPane)
        return 0;
    // The event names the pane by its index, not by its id.
    CStatusAreaEventImpl click(kDiagnosticPane);
    // The receiver learns the status shown at the time of the click. The event lives on the stack,
    // so its pointer must not be kept after FireEvent returns.
    click.SetSecondId(m_diagnosticState);
    m_controller->FireEvent(&click);
    return 0;
}
