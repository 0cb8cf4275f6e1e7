// The tooltip control: its tools, the relayed mouse, the delays and the tip window it shows.
#include "platform/controls/ToolTips.h"

#include "platform/controls/CommonControlPainting.h"
#include "platform/controls/CommonControlSupport.h"
#include "platform/ui/Input.h"
#include "platform/ui/Painting.h"
#include "platform/win32/Timers.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <string>
#include <vector>

namespace platform::controls {

namespace {

// Turns relayed mouse messages into one tip window that appears, waits and goes away. Relay finds
// the tool under the mouse and starts the show and leave timers; Timer then calls Show, which gets
// the text, measures it, places the window and stores what Draw paints later. One phase value
// decides what a mouse move, a click or a timer may do next. The current tool is remembered by
// window and id rather than by pointer, so it is looked up in the tool list again when it is
// needed.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
constexpr UINT_PTR kLeaveTimer = 3;
// Milliseconds between two looks at the cursor. They are needed because a mouse that moves on to a
// window that relays nothing produces no message here.
constexpr UINT kLeavePeriod = 100;
// The other two delays derive from this one: 500 gives 5000 for the pop-down and 100 for the
// reshow.
constexpr int kDefaultInitial = 500;

// Plain tips: a one-pixel frame and the text 4 and 2 pixels inside it, the tip below the cursor.
constexpr int kPadX = 4;
constexpr int kPadY = 2;
constexpr int kCursorHeight = 20;
// Balloons: text 8 and 6 pixels inside the frame, corners of radius 5, a stem 12 high and 16 wide.
constexpr int kBalloonPadX = 8;
constexpr int kBalloonPadY = 6;
constexpr int kRadius = 5;
constexpr int kStemHeight = 12;
constexpr int kStemWidth = 16;

// The control's own copy of a TOOLINFOW. The pair of hwnd and id identifies a tool, and AddTool
// keeps that pair unique in the list.
struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    // In client coordinates of hwnd. Area ignores it for a TTF_IDISHWND tool, whose window
    // rectangle counts instead.
    RECT rect;
    HINSTANCE hinst = nullptr;
    // When set, text stays empty and TextOf asks the tool's window whenever the tip is about to
    // show.
    bool callback = false;
    std::wstring text;
    LPARAM lParam = 0;
};

// The gate for records passed by pointer: null and unknown sizes are refused before another field
// is read. The size also tells later code whether lParam exists in the caller's record.
bool Accepted(const TOOLINFOW* info)
{
    return info && (info->cbSize == TTTOOLINFOW_V1_SIZE || info->cbSize == TTTOOLINFOW_V2_SIZE ||
                    info->cbSize == TTTOOLINFOW_V3_SIZE);
}

// "&x" becomes "x" and "&&" becomes "&".
std::wstring WithoutPrefixes(const std::wstring& text)
{
    // For example "&Save && E&xit" becomes "Save & Exit", and a lone "&" at the end is dropped.
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Skips the "&" and copies the character after it unexamined, which is how the second "&"
        // of a pair survives.
        if (text[i] == L'&' && i + 1 < text.size())
            ++i;
        else if (text[i] == L'&')
            continue;
        out += text[i];
    }
    return out;
}

class ToolTip : public ControlState {
public:
    using ControlState::ControlState;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_CREATE:
            BecomePopup();
            return 0;
        case TTM_ACTIVATE:
            // Switching off also forgets the current tool. Switching on shows nothing until the
            // next relayed mouse move.
            m_active = wParam != 0;
            if (!m_active)
                Stop();
            return 0;
        case TTM_SETDELAYTIME:
            // The low word is read as signed, so 0xFFFF arrives as -1 and asks for the default.
            // The longest delay that can be set is therefore 32767 ms.
            SetDelay(wParam, static_cast<int>(static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam)))));
            return 0;
        case TTM_GETDELAYTIME:
            return wParam == TTDT_AUTOPOP ? m_autopop : wParam == TTDT_RESHOW ? m_reshow : m_initial;
        case TTM_SETMAXTIPWIDTH: {
            const int previous = m_maxWidth;
            m_maxWidth = static_cast<int>(lParam);
            return previous;
        }
        case TTM_GETMAXTIPWIDTH:
            return m_maxWidth;
        case TTM_ADDTOOLW:
            return AddTool(reinterpret_cast<const TOOLINFOW*>(lParam));
        case TTM_DELTOOLW:
            DeleteTool(reinterpret_cast<const TOOLINFOW*>(lParam));
            return 0;
        case TTM_NEWTOOLRECTW:
            // Changes the stored area without moving a visible tip; the next leave check already
            // uses the new rectangle.
            if (Tool* tool = Find(reinterpret_cast<const TOOLINFOW*>(lParam)))
                tool->rect = reinterpret_cast<const TOOLINFOW*>(lParam)->rect;
            return 0;
        case TTM_UPDATETIPTEXTW:
            if (Tool* tool = Find(reinterpret_cast<const TOOLINFOW*>(lParam))) {
                SetText(*tool, *reinterpret_cast<const TOOLINFOW*>(lParam));
                // Showing again measures the new text and restarts the pop-down timer. A tool that
                // is still waiting picks up the new text when its show timer fires.
                if (m_phase == Phase::Shown && Same(*tool))
                    Show();
            }
            return 0;
        case TTM_GETTOOLCOUNT:
            return static_cast<LRESULT>(m_tools.size());
        case TTM_GETTOOLINFOW: {
            auto* info = reinterpret_cast<TOOLINFOW*>(lParam);
            const Tool* tool = Find(info);
            if (!tool)
                return FALSE;
            Describe(*tool, *info);
            return TRUE;
        }
        case TTM_GETCURRENTTOOLW: {
            // A tool whose tip was popped or clicked away does not count as current here, although
            // the control still remembers it.
            const Tool* tool = m_phase == Phase::Shown ? Current() : nullptr;
            if (!tool)
                return FALSE;
            auto* info = reinterpret_cast<TOOLINFOW*>(lParam);
            // A null or unaccepted record is left untouched, and the answer is still TRUE.
            if (info && Accepted(info))
                Describe(*tool, *info);
            return TRUE;
        }
        case TTM_GETTEXTW: {
            auto* info = reinterpret_cast<TOOLINFOW*>(lParam);
            const Tool* tool = Find(info);
            // Find refuses a null record, so info can be read once a tool was found. A size of 0
            // must stop here, or the subtraction below would wrap around to a huge count.
            if (!tool || !info->lpszText || info->lpszText == LPSTR_TEXTCALLBACKW || wParam == 0)
                return 0;
            // Leaves room for the terminator: a buffer of 5 and the text "Tooltip" give "Tool" and
            // the answer 4.
            const std::size_t n = std::min(tool->text.size(), static_cast<std::size_t>(wParam) - 1);
            std::wmemcpy(info->lpszText, tool->text.c_str(), n);
            info->lpszText[n] = L'\0';
            return static_cast<LRESULT>(n);
        }
        case TTM_RELAYEVENT:
            if (lParam)
                Relay(*reinterpret_cast<const MSG*>(lParam));
            return 0;
        case TTM_POP:
            Hide();
            // Suppressed keeps the tool current, so more moves over it do not bring the tip back.
            // A waiting tool keeps its phase and its show timer.
            if (m_phase == Phase::Shown)
                m_phase = Phase::Suppressed;
            return 0;
        case WM_TIMER:
            Timer(static_cast<UINT_PTR>(wParam));
            return 0;
        case WM_SETFONT:
            SetFont(reinterpret_cast<HFONT>(wParam));
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(AssignedFont());
        case WM_NCHITTEST:
            // Lets the mouse through to the window beneath, so a tip that lies over its own tool
            // does not cut off the tool's mouse messages.
            return HTTRANSPARENT;
        case WM_ERASEBKGND:
            // Draw fills the whole client area, so erasing first would just add flicker.
            return 1;
        case WM_PAINT:
        case WM_PRINTCLIENT:
            return PaintMessage(Window(), message, wParam, [&](HDC dc) { Draw(dc); });
        default:
            return DefWindowProcW(Window(), message, wParam, lParam);
        }
    }

private:
    // Idle has no current tool. Waiting has one whose show timer runs, Shown has its tip on the
    // screen, and Suppressed remembers a tool whose tip must stay away until the mouse has left
    // it.
    enum class Phase { Idle, Waiting, Shown, Suppressed };

    // A tooltip is a popup of its owner, whatever its creator asked.
    void BecomePopup()
    {
        const DWORD style = Style();
        if (!(style & WS_CHILD))
            return;
        HWND parent = GetParent(Window());
        // A popup is owned by a top-level window, so the parent is followed up to its root. It has
        // to be read before SetParent cuts the link.
        HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
        SetParent(Window(), nullptr);
        // SetParent does not change the style bits, so they are exchanged here, after the window
        // is detached. WS_VISIBLE goes too, which keeps an empty window off the screen until Show.
        SetWindowLongW(Window(), GWL_STYLE, static_cast<LONG>((style & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP));
        // For a window that is no longer a child, this slot holds the owner.
        SetWindowLongPtrW(Window(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    }

    // Stores one delay, or all three for TTDT_AUTOMATIC: 1000 sets an initial delay of 1000, a
    // pop-down of 10000 and a reshow of 200. A negative value restores the default, which for
    // reshow and pop-down is worked out from the present initial delay. Timers already running
    // keep their old period.
    void SetDelay(WPARAM kind, int milliseconds)
    {
        const bool reset = milliseconds < 0;
        switch (kind) {
        case TTDT_AUTOMATIC: {
            const int initial = reset ? kDefaultInitial : milliseconds;
            m_initial = initial;
            m_autopop = initial * 10;
            m_reshow = initial / 5;
            break;
        }
        case TTDT_RESHOW:
            m_reshow = reset ? m_initial / 5 : milliseconds;
            break;
        case TTDT_AUTOPOP:
            m_autopop = reset ? m_initial * 10 : milliseconds;
            break;
        case TTDT_INITIAL:
            m_initial = reset ? kDefaultInitial : milliseconds;
            break;
        default:
            break;
        }
    }

    void SetText(Tool& tool, const TOOLINFOW& info)
    {
        // LPSTR_TEXTCALLBACKW is a marker and not a pointer to characters, so it is recognised
        // before the text is copied.
        tool.callback = info.lpszText == LPSTR_TEXTCALLBACKW;
        tool.text.clear();
        // Texts given as string resource ids have no source here: the tool has no text.
        if (!tool.callback && info.lpszText && !(info.hinst && IS_INTRESOURCE(info.lpszText)))
            tool.text = info.lpszText;
    }

    LRESULT AddTool(const TOOLINFOW* info)
    {
        if (!Accepted(info))
            return FALSE;
        Tool tool;
        tool.flags = info->uFlags;
        tool.hwnd = info->hwnd;
        tool.id = info->uId;
        tool.rect = info->rect;
        tool.hinst = info->hinst;
        // A V1 record ends before lParam; reading it there would run past the caller's memory.
        tool.lParam = info->cbSize >= TTTOOLINFOW_V2_SIZE ? info->lParam : 0;
        SetText(tool, *info);
        // Replacing in place keeps the tool's position in the list, and with it its precedence in
        // ToolAt.
        if (Tool* existing = Find(info))
            *existing = tool;
        else
            m_tools.push_back(tool);
        return TRUE;
    }

    void DeleteTool(const TOOLINFOW* info)
    {
        Tool* tool = Find(info);
        if (!tool)
            return;
        // Has to come before the erase, after which the pointer no longer names this tool.
        if (m_phase != Phase::Idle && Same(*tool))
            Stop();
        m_tools.erase(m_tools.begin() + (tool - m_tools.data()));
    }

    // The pointer leads into m_tools and holds until a tool is added or erased. An unaccepted
    // record finds nothing.
    Tool* Find(const TOOLINFOW* info)
    {
        if (!Accepted(info))
            return nullptr;
        for (Tool& tool : m_tools)
            if (tool.hwnd == info->hwnd && tool.id == info->uId)
                return &tool;
        return nullptr;
    }

    bool Same(const Tool& tool) const { return tool.hwnd == m_currentWindow && tool.id == m_currentId; }

    Tool* Current()
    {
        for (Tool& tool : m_tools)
            if (Same(tool))
                return &tool;
        return nullptr;
    }

    // Fills in the caller's record but leaves cbSize alone, since it says how much room there is.
    // The text pointer leads into the tool's own string and is stale once that text changes or the
    // tool goes.
    void Describe(const Tool& tool, TOOLINFOW& info)
    {
        info.uFlags = tool.flags;
        info.hwnd = tool.hwnd;
        info.uId = tool.id;
        info.rect = tool.rect;
        info.hinst = tool.hinst;
        info.lpszText = tool.callback ? LPSTR_TEXTCALLBACKW : const_cast<LPWSTR>(tool.text.c_str());
        if (info.cbSize >= TTTOOLINFOW_V2_SIZE)
            info.lParam = tool.lParam;
    }

    // The tool's area on the screen; false when its window is gone.
    bool Area(const Tool& tool, RECT& area) const
    {
        if (tool.flags & TTF_IDISHWND)
            return GetWindowRect(reinterpret_cast<HWND>(tool.id), &area) != FALSE;
        if (!IsWindow(tool.hwnd))
            return false;
        area = tool.rect;
        // Treats the rectangle as two points, and the null target window means screen coordinates.
        MapWindowPoints(tool.hwnd, nullptr, reinterpret_cast<POINT*>(&area), 2);
        return true;
    }

    // The first match in the order of adding wins where tools overlap. PtInRect leaves out the
    // right and bottom edges, so an empty rectangle is not hit.
    const Tool* ToolAt(HWND window, POINT screen) const
    {
        for (const Tool& tool : m_tools) {
            if (tool.flags & TTF_IDISHWND) {
                auto own = reinterpret_cast<HWND>(tool.id);
                // A message relayed from a child window inside the tool counts as the tool's own.
                if (window != own && !IsChild(own, window))
                    continue;
            } else if (window != tool.hwnd) {
                continue;
            }
            RECT area;
            if (Area(tool, area) && PtInRect(&area, screen))
                return &tool;
        }
        return nullptr;
    }

    // Drives the phases from one mouse message. Moves start, keep or end a tool, while other mouse
    // messages can just suppress the current one.
    void Relay(const MSG& msg)
    {
        if (!m_active || msg.message < WM_MOUSEFIRST || msg.message > WM_MOUSELAST || !IsWindow(msg.hwnd))
            return;
        POINT screen{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        if (msg.message != WM_MOUSEWHEEL) // the wheel carries a screen point already
            ClientToScreen(msg.hwnd, &screen);
        const Tool* tool = ToolAt(msg.hwnd, screen);
        if (msg.message != WM_MOUSEMOVE) {
            // A button or the wheel ends the tip; it comes back only after the mouse left the tool.
            if (tool && m_phase != Phase::Idle && Same(*tool)) {
                Hide();
                m_phase = Phase::Suppressed;
            }
            return;
        }
        // Kept even while the tool is waiting, so the tip appears where the mouse was last seen
        // and not where it entered.
        m_point = screen;
        if (!tool) {
            Stop();
            return;
        }
        // Moves within the current tool restart nothing: the show delay counts from the first move
        // over it, and a suppressed tip stays away.
        if (m_phase != Phase::Idle && Same(*tool))
            return;
        // Read before the phase changes. Coming straight from a visible tip uses the shorter
        // reshow delay, by default 100 ms instead of 500.
        const bool fromTip = m_phase == Phase::Shown;
        Hide();
        m_currentWindow = tool->hwnd;
        m_currentId = tool->id;
        m_phase = Phase::Waiting;
        SetTimer(Window(), kLeaveTimer, kLeavePeriod, nullptr);
        const int delay = fromTip ? m_reshow : m_initial;
        // A delay of 0 shows the tip at once, without a timer.
        if (delay <= 0)
            Show();
        else
            SetTimer(Window(), kShowTimer, static_cast<UINT>(delay), nullptr);
    }

    void Timer(UINT_PTR id)
    {
        switch (id) {
        case kShowTimer:
            // Win32 timers repeat until they are killed, and this one is meant to fire once.
            KillTimer(Window(), kShowTimer);
            // A WM_TIMER already in the queue outlives KillTimer, so the phase is checked again.
            if (m_phase == Phase::Waiting)
                Show();
            break;
        case kPopTimer:
            KillTimer(Window(), kPopTimer);
            if (m_phase == Phase::Shown) {
                Hide();
                m_phase = Phase::Suppressed;
            }
            break;
        case kLeaveTimer: {
            const Tool* tool = Current();
            RECT area;
            POINT cursor;
            GetCursorPos(&cursor);
            // Asks for the real cursor position instead of waiting for a message. A deleted tool
            // or a vanished window ends the tip in the same way.
            if (!tool || !Area(*tool, area) || !PtInRect(&area, cursor))
                Stop();
            break;
        }
        default:
            break;
        }
    }

    // Hides the tip and forgets the tool.
    void Stop()
    {
        // May be called in any phase, because killing a timer that is not running does nothing.
        Hide();
        KillTimer(Window(), kShowTimer);
        KillTimer(Window(), kLeaveTimer);
        m_phase = Phase::Idle;
        m_currentWindow = nullptr;
        m_currentId = 0;
    }

    // Takes the window and the pop-down timer away but leaves the phase alone; callers set the
    // phase that should follow.
    void Hide()
    {
        KillTimer(Window(), kPopTimer);
        if (IsWindowVisible(Window()))
            ShowWindow(Window(), SW_HIDE);
    }

    // Gives the stored text, or for a callback tool the answer of its window to a synchronous
    // WM_NOTIFY. If that window is gone, the record keeps its empty defaults and the result is
    // empty.
    std::wstring TextOf(const Tool& tool)
    {
        if (!tool.callback)
            return tool.text;
        NMTTDISPINFOW info;
        info.hdr.hwndFrom = Window();
        info.hdr.idFrom = tool.id;
        info.hdr.code = TTN_GETDISPINFOW;
        info.uFlags = tool.flags;
        info.lParam = tool.lParam;
        if (IsWindow(tool.hwnd))
            SendMessageW(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
        // Ends the 80-character buffer even if the asked window filled it completely.
        info.szText[79] = L'\0';
        if (info.hinst && IS_INTRESOURCE(info.lpszText))
            return {};
        // A text pointer takes precedence over szText, and its characters are copied on return.
        if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKW)
            return info.lpszText;
        return info.szText;
    }

    void Show()
    {
        Tool* tool = Current();
        if (!tool) {
            Stop();
            return;
        }
        std::wstring text = TextOf(*tool);
        if (!(Style() & TTS_NOPREFIX))
            text = WithoutPrefixes(text);
        // Without text there is no tip. Suppressed keeps a callback window from being asked again
        // on each further move over the tool.
        if (text.empty()) {
            Hide();
            m_phase = Phase::Suppressed;
            return;
        }
        m_text = text;
        const bool balloon = (Style() & TTS_BALLOON) != 0;
        const int padX = balloon ? kBalloonPadX : kPadX;
        const int padY = balloon ? kBalloonPadY : kPadY;
        // The text's extent, wrapped at the widest tip.
        HDC dc = GetDC(Window());
        // The same font as in Draw, or the measured size would not fit the painted text.
        HGDIOBJ old = SelectObject(dc, Font());
        // The widest tip includes padding and frame on both sides: 200 for a plain tip leaves 200
        // - 2 * 5 = 190 for the text. Without a limit the width is just a large number.
        const int limit = m_maxWidth > 0 ? std::max(1, m_maxWidth - 2 * (padX + 1)) : 100000;
        RECT extent{0, 0, limit, 0};
        DrawTextW(dc, m_text.c_str(), -1, &extent,
                  DT_CALCRECT | DT_NOPREFIX | (m_maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
        SelectObject(dc, old);
        ReleaseDC(Window(), dc);
        // A plain text of 60 by 13 pixels gives a tip of 70 by 19.
        const int width = extent.right + 2 * (padX + 1);
        const int bodyHeight = extent.bottom + 2 * (padY + 1);
        const int screenWidth = GetDeviceCaps(nullptr, HORZRES);
        const int screenHeight = GetDeviceCaps(nullptr, VERTRES);
        RECT area;
        Area(*tool, area);
        int x;
        int y;
        int height = bodyHeight;
        if (balloon) {
            height += kStemHeight;
            // The stem's tip at the mouse, the body below it (above when there is no room).
            m_stemDown = m_point.y + height > screenHeight;
            // Starts the body 7 pixels left of the mouse, so the stem clears the rounded corner.
            // Near the right edge the body is pushed further left.
            x = std::clamp(m_point.x - kRadius - 2, 0, std::max(0, screenWidth - width));
            y = m_stemDown ? m_point.y - height : m_point.y;
            // Lets the stem follow the mouse when the body was pushed. On a screen 1024 wide, a
            // balloon of 100 with the mouse at 1000 starts at 924, and its stem stands at 76,
            // within the range 6 to 78.
            m_stemX = std::clamp(static_cast<int>(m_point.x - x), kRadius + 1, width - kRadius - kStemWidth - 1);
        } else if (tool->flags & TTF_CENTERTIP) {
            x = (area.left + area.right) / 2 - width / 2;
            y = area.bottom + 2;
        } else {
            x = m_point.x;
            y = m_point.y + kCursorHeight;
        }
        // Keeps the tip on the screen. The inner max holds the upper bound at 0 or more when the
        // tip is larger than the screen, since clamp needs an ordered range.
        x = std::clamp(x, 0, std::max(0, screenWidth - width));
        y = std::clamp(y, 0, std::max(0, screenHeight - height));
        m_textRect = RECT{padX + 1, padY + 1, padX + 1 + extent.right, padY + 1 + extent.bottom};
        // With the stem on top, the body and its text begin below it.
        if (balloon && !m_stemDown)
            OffsetRect(&m_textRect, 0, kStemHeight);
        SetWindowPos(Window(), HWND_TOP, x, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
        // The text may have changed while size and place did not, so the whole window is
        // repainted.
        InvalidateRect(Window(), nullptr, TRUE);
        m_phase = Phase::Shown;
        // Needed when Relay calls Show directly: the timer of a tool left earlier may still be
        // running.
        KillTimer(Window(), kShowTimer);
        // With 0 the tip does not time out and stays until something else ends it. Setting a
        // running timer again restarts it.
        if (m_autopop > 0)
            SetTimer(Window(), kPopTimer, static_cast<UINT>(m_autopop), nullptr);
    }

    void Draw(HDC dc)
    {
        RECT client;
        GetClientRect(Window(), &client);
        if (Style() & TTS_BALLOON)
            DrawBalloon(dc, client);
        else {
            paint::Fill(dc, client, COLOR_INFOBK);
            FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
        }
        HGDIOBJ old = SelectObject(dc, Font());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
        // The wrapping flags have to match those in Show, or the lines would break differently
        // from the measured extent.
        RECT text = m_textRect;
        DrawTextW(dc, m_text.c_str(), -1, &text, DT_NOPREFIX | (m_maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
        SelectObject(dc, old);
    }

    // The rounded body with its frame, the stem from the body's edge to its tip; what lies outside
    // the balloon shows the face colour (a window here has no shape of its own).
    void DrawBalloon(HDC dc, const RECT& client)
    {
        paint::Fill(dc, client, COLOR_BTNFACE);
        RECT body = client;
        if (m_stemDown)
            body.bottom -= kStemHeight;
        else
            body.top += kStemHeight;
        const int width = body.right - body.left;
        const int height = body.bottom - body.top;
        for (int row = 0; row < height; ++row) {
            // Distance to the nearer horizontal edge, so one formula rounds the top and the bottom
            // corners.
            const int fromEdge = std::min(row, height - 1 - row);
            int inset = 0;
            if (fromEdge < kRadius) {
                const double d = kRadius - fromEdge - 0.5;
                // Takes the circle at the middle of the pixel row. With radius 5, the rows from
                // the edge inwards are inset by 3, 1, 1, 0 and 0.
                inset = static_cast<int>(std::lround(kRadius - std::sqrt(kRadius * kRadius - d * d)));
            }
            const int y = body.top + row;
            const int left = body.left + inset;
            const int right = body.left + width - inset;
            if (fromEdge == 0) {
                paint::Fill(dc, RECT{left, y, right, y + 1}, COLOR_WINDOWFRAME);
                continue;
            }
            paint::Fill(dc, RECT{left, y, right, y + 1}, COLOR_INFOBK);
            paint::Fill(dc, RECT{left, y, left + 1, y + 1}, COLOR_WINDOWFRAME);
            paint::Fill(dc, RECT{right - 1, y, right, y + 1}, COLOR_WINDOWFRAME);
            // The corner's frame closes where the inset changes from row to row.
            if (fromEdge < kRadius) {
                // The edge row has already been handled, so this is at least 0. Row 1 has inset 1
                // and its outer neighbour 3, so its frame covers two pixels on each side.
                const int nextFromEdge = fromEdge - 1;
                const double d = kRadius - nextFromEdge - 0.5;
                const int outer = static_cast<int>(std::lround(kRadius - std::sqrt(kRadius * kRadius - d * d)));
                if (outer > inset) {
                    paint::Fill(dc, RECT{left, y, body.left + outer, y + 1}, COLOR_WINDOWFRAME);
                    paint::Fill(dc, RECT{body.left + width - outer, y, right, y + 1}, COLOR_WINDOWFRAME);
                }
            }
        }
        // The stem: a vertical edge at stemX and a slanted one, from the body to the tip.
        int previousRight = client.left + m_stemX + kStemWidth;
        // Row 0 lies on the body's own frame line and rows 1 to 12 form the stem, the last one on
        // the window's outermost row.
        for (int i = 0; i < kStemHeight + 1; ++i) {
            const int along = kStemHeight - i; // 0 at the tip
            const int y = m_stemDown ? body.bottom - 1 + i : body.top - i;
            // The stem narrows from its right side: 16 pixels wide at row 0, 8 at row 6 and 1 at
            // the tip.
            const int spread = kStemWidth * (kStemHeight - along) / kStemHeight;
            const int left = client.left + m_stemX;
            const int right = left + std::max(1, kStemWidth - spread);
            if (i == 0) {
                // Opens the body's frame where the stem joins it.
                paint::Fill(dc, RECT{left + 1, y, right - 1, y + 1}, COLOR_INFOBK);
                continue;
            }
            paint::Fill(dc, RECT{left, y, right, y + 1}, COLOR_INFOBK);
            paint::Fill(dc, RECT{left, y, left + 1, y + 1}, COLOR_WINDOWFRAME);
            // The slanted edge joins the previous row's, without gaps.
            paint::Fill(dc, RECT{right - 1, y, std::max(right, previousRight - 1), y + 1}, COLOR_WINDOWFRAME);
            previousRight = right;
        }
    }

    // The order of adding decides which of two overlapping tools is found.
    std::vector<Tool> m_tools;
    bool m_active = true;
    int m_initial = kDefaultInitial;
    int m_autopop = kDefaultInitial * 10;
    int m_reshow = kDefaultInitial / 5;
    int m_maxWidth = -1;
    Phase m_phase = Phase::Idle;
    // With m_currentId, this names the tool that the phase speaks of; Stop clears both.
    HWND m_currentWindow = nullptr;
    UINT_PTR m_currentId = 0;
    // The last relayed mouse move, in screen coordinates.
    POINT m_point;
    // The text as shown, prefixes already removed; Show writes it and Draw reads it.
    std::wstring m_text;
    // In client coordinates of the tip, worked out by Show together with the window's size.
    RECT m_textRect;
    bool m_stemDown = false;
    // The stem's vertical edge, counted from the left of the window.
    int m_stemX = 0;
};

// The global object registers the window class while the program's static objects are constructed,
// so nothing has to call it.
struct Registration {
    Registration() { RegisterControlClass(TOOLTIPS_CLASSW, &StateProc<ToolTip>); }
} g_registration;

} // namespace

} // namespace platform::controls
