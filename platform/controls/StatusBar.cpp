// The status bar: parts with texts, icons and tip texts, drawn sunken on the face colour.
#include "platform/controls/StatusBar.h"

#include "platform/controls/CommonControlPainting.h"
#include "platform/controls/CommonControlSupport.h"
#include "platform/controls/ToolTips.h"
#include "platform/ui/Painting.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace platform::controls {

namespace {

// Borders: none left and right, 2 pixels above and below the parts, 2 pixels between parts. A
// part is 18 pixels high: a 16-pixel icon inside its one-pixel edge.
constexpr int kHorizontalBorder = 0;
constexpr int kVerticalBorder = 2;
constexpr int kSpacing = 2;
constexpr int kIcon = 16;
// SB_SETTEXTW carries the part number in one byte, 0 to 255, which just reaches 256 parts.
constexpr int kMaxParts = 256;

struct Part {
    // Right edge in client coordinates; a negative value lets the part run to the end of the
    // window.
    int right = -1;
    std::wstring text;
    // The drawing flags (SBT_ values) as they came in the second byte of wParam.
    WPARAM kind = 0;
    std::wstring tip;
    // Borrowed from the caller and not destroyed here.
    HICON icon = nullptr;
};

// One object serves one status bar window. Handle changes m_parts and asks for a repaint, Draw
// paints from m_parts, and PartRect gives the rectangles to painting, hit testing, SB_GETRECT and
// the tips alike. After a change to edges, sizes or tip texts SyncTools has to run, or the tooltip
// window keeps old rectangles and texts.
class StatusBar : public ControlState {
public:
    using ControlState::ControlState;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Done ahead of the switch so that the tooltip window also sees the mouse messages handled
        // below.
        if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && m_tip) {
            MSG msg{Window(), message, wParam, lParam, 0, POINT{}};
            SendMessageW(m_tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
        }
        switch (message) {
        case WM_CREATE:
            Create();
            return 0;
        case WM_DESTROY:
            // The tooltip window may already be gone, hence the test. With m_tip null, later
            // messages are not relayed and SyncTools does nothing.
            if (IsWindow(m_tip))
                DestroyWindow(m_tip);
            m_tip = nullptr;
            return 0;
        case SB_SETPARTS:
            return SetParts(static_cast<int>(wParam), reinterpret_cast<const int*>(lParam));
        case SB_GETPARTS: {
            auto* edges = reinterpret_cast<int*>(lParam);
            const int n = std::min(static_cast<int>(wParam), static_cast<int>(m_parts.size()));
            for (int i = 0; edges && i < n; ++i)
                edges[i] = m_parts[static_cast<std::size_t>(i)].right;
            // The answer is the full number of parts, even if fewer edges were copied: room for 2
            // with 3 parts fills two edges and returns 3. A null lParam just asks for the number.
            return static_cast<LRESULT>(m_parts.size());
        }
        case SB_GETBORDERS: {
            auto* borders = reinterpret_cast<int*>(lParam);
            if (!borders)
                return FALSE;
            borders[0] = kHorizontalBorder;
            borders[1] = kVerticalBorder;
            borders[2] = kSpacing;
            return TRUE;
        }
        case SB_GETRECT: {
            const int part = static_cast<int>(wParam);
            if (!Valid(part) || !lParam)
                return FALSE;
            *reinterpret_cast<RECT*>(lParam) = PartRect(part);
            return TRUE;
        }
        case SB_SETTEXTW: {
            // The low byte is the part and the next byte the drawing flags: 0x0201 means part 1
            // with kind 0x0200. Owner drawing is refused and the old text stays.
            const int part = LOBYTE(static_cast<WORD>(wParam));
            if (!Valid(part) || (wParam & SBT_OWNERDRAW))
                return FALSE;
            Part& p = m_parts[static_cast<std::size_t>(part)];
            p.text = lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"";
            p.kind = wParam & 0xFF00;
            Redraw(part);
            return TRUE;
        }
        case SB_GETTEXTLENGTHW:
        case SB_GETTEXTW: {
            const int part = LOBYTE(static_cast<WORD>(wParam));
            if (!Valid(part))
                return 0;
            const Part& p = m_parts[static_cast<std::size_t>(part)];
            // The message has no room for a buffer size, so the caller must provide the length
            // from SB_GETTEXTLENGTHW plus one character for the terminator.
            if (message == SB_GETTEXTW && lParam)
                std::wmemcpy(reinterpret_cast<wchar_t*>(lParam), p.text.c_str(), p.text.size() + 1);
            // Length in the low word, flags in the high word: five characters with kind 0x0100
            // give 0x01000005.
            return MAKELRESULT(static_cast<int>(p.text.size()), static_cast<int>(p.kind));
        }
        case SB_SETTIPTEXTW: {
            const int part = static_cast<int>(wParam);
            if (!Valid(part))
                return FALSE;
            m_parts[static_cast<std::size_t>(part)].tip = lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"";
            SyncTools();
            return TRUE;
        }
        case SB_GETTIPTEXTW: {
            // Unlike in SB_SETTIPTEXTW, wParam is split here: the part in the low word, the buffer
            // size in characters in the high word.
            const int part = LOWORD(static_cast<DWORD>(wParam));
            const int size = HIWORD(static_cast<DWORD>(wParam));
            auto* buffer = reinterpret_cast<wchar_t*>(lParam);
            if (!Valid(part) || !buffer || size <= 0)
                return 0;
            const std::wstring& tip = m_parts[static_cast<std::size_t>(part)].tip;
            // One character is kept for the terminator: a buffer of 4 and the tip "Save" give
            // "Sav" and the answer 3.
            const std::size_t n = std::min(tip.size(), static_cast<std::size_t>(size) - 1);
            std::wmemcpy(buffer, tip.c_str(), n);
            buffer[n] = L'\0';
            return static_cast<LRESULT>(n);
        }
        case SB_SETICON: {
            const int part = static_cast<int>(wParam);
            if (!Valid(part))
                return FALSE;
            m_parts[static_cast<std::size_t>(part)].icon = reinterpret_cast<HICON>(lParam);
            Redraw(part);
            return TRUE;
        }
        case SB_GETICON: {
            const int part = static_cast<int>(wParam);
            return Valid(part) ? reinterpret_cast<LRESULT>(m_parts[static_cast<std::size_t>(part)].icon) : 0;
        }
        case WM_LBUTTONUP: {
            NMMOUSE mouse;
            mouse.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // A click between or beyond the parts gives -1. The step through LONG_PTR extends the
            // sign, so the unsigned field has all bits set.
            mouse.dwItemSpec = static_cast<DWORD_PTR>(static_cast<LONG_PTR>(PartAt(mouse.pt)));
            Notify(NM_CLICK, &mouse.hdr);
            return 0;
        }
        case WM_SIZE:
            // A part with a negative edge follows the window's width, so its tool rectangle
            // changes with the size.
            SyncTools();
            InvalidateRect(Window(), nullptr, TRUE);
            return 0;
        case WM_SETFONT:
            SetFont(reinterpret_cast<HFONT>(wParam));
            if (LOWORD(static_cast<DWORD>(lParam)))
                InvalidateRect(Window(), nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(AssignedFont());
        case WM_SETTEXT: {
            const LRESULT result = DefWindowProcW(Window(), message, wParam, lParam);
            // The window text doubles as the text of the first part. The other way round
            // SB_SETTEXTW on part 0 leaves the window text as it is.
            if (!m_parts.empty()) {
                m_parts[0].text = lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"";
                Redraw(0);
            }
            return result;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
        case WM_PRINTCLIENT:
            return PaintMessage(Window(), message, wParam, [&](HDC dc) { Draw(dc); });
        default:
            return DefWindowProcW(Window(), message, wParam, lParam);
        }
    }

private:
    // 16 for the icon, 2 for the edge and 2 * 2 for the borders: 22 pixels.
    int Height() const { return kIcon + 2 + 2 * kVerticalBorder; }

    void Create()
    {
        // One part with edge -1 spans the whole bar, so texts can be set before SB_SETPARTS.
        m_parts.assign(1, Part{});
        if (!(Style() & CCS_NORESIZE)) {
            HWND parent = GetParent(Window());
            RECT area{};
            if (parent)
                GetClientRect(parent, &area);
            const int height = Height();
            // CCS_BOTTOM includes the bit of CCS_TOP, so it serves as the mask and the result is
            // compared whole. Without the top style the bar goes to the bottom: in a parent 300
            // pixels high, y is 278.
            const int y = (Style() & CCS_BOTTOM) == CCS_TOP ? 0 : area.bottom - height;
            SetWindowPos(Window(), nullptr, 0, y, area.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        // Looked at during creation only; without this style m_tip stays null and tip texts are
        // stored but not shown.
        if (Style() & SBARS_TOOLTIPS)
            m_tip =
                CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, Window(), nullptr, nullptr, nullptr);
    }

    bool Valid(int part) const { return part >= 0 && part < static_cast<int>(m_parts.size()); }

    LRESULT SetParts(int count, const int* edges)
    {
        if (count < 1 || count > kMaxParts || !edges)
            return FALSE;
        // Parts that remain keep their text, icon and tip, and those beyond the new count are
        // dropped with theirs.
        m_parts.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            m_parts[static_cast<std::size_t>(i)].right = edges[i];
        SyncTools();
        InvalidateRect(Window(), nullptr, TRUE);
        return TRUE;
    }

    RECT PartRect(int part) const
    {
        RECT client;
        GetClientRect(Window(), &client);
        // With edges 100 and -1 in a client area of 300 by 22, part 0 runs from 0 to 100 and part
        // 1 from 102 to 300, both from 2 to 20 in height. The part number must be valid.
        const int left = part == 0 ? kHorizontalBorder : m_parts[static_cast<std::size_t>(part - 1)].right + kSpacing;
        const int ownRight = m_parts[static_cast<std::size_t>(part)].right;
        const int right = ownRight < 0 ? client.right - kHorizontalBorder : ownRight;
        // An edge left of the part's start gives an empty rectangle, not a reversed one; Draw
        // skips such a part and PartAt cannot hit it.
        return RECT{left, kVerticalBorder, std::max(left, static_cast<int>(right)),
                    std::max(static_cast<int>(kVerticalBorder), static_cast<int>(client.bottom) - kVerticalBorder)};
    }

    int PartAt(POINT point) const
    {
        for (int i = 0; i < static_cast<int>(m_parts.size()); ++i) {
            const RECT r = PartRect(i);
            // The height is ignored, so the borders above and below count as the part. The gap
            // does not: with an edge at 100, pixels 100 and 101 belong to no part.
            if (point.x >= r.left && point.x < r.right)
                return i;
        }
        return -1;
    }

    void Redraw(int part)
    {
        const RECT r = PartRect(part);
        InvalidateRect(Window(), &r, TRUE);
    }

    // One rectangle tool per part that has a tip text.
    void SyncTools()
    {
        if (!m_tip)
            return;
        // Copied before m_tooled is reset, since the loop needs to know which tools exist from the
        // last time.
        const std::vector<bool> had = m_tooled;
        m_tooled.assign(m_parts.size(), false);
        // Runs over the larger of the two counts so that tools of dropped parts are removed: going
        // from 3 parts to 1 deletes tools 1 and 2 if they were there.
        for (int i = 0; i < static_cast<int>(std::max(had.size(), m_parts.size())); ++i) {
            TOOLINFOW info;
            info.cbSize = TTTOOLINFOW_V2_SIZE;
            info.hwnd = Window();
            // Window and part number together name the tool, so TTM_DELTOOLW finds what
            // TTM_ADDTOOLW added.
            info.uId = static_cast<UINT_PTR>(i);
            const bool wanted = Valid(i) && !m_parts[static_cast<std::size_t>(i)].tip.empty();
            if (wanted) {
                info.rect = PartRect(i);
                info.lpszText = const_cast<LPWSTR>(m_parts[static_cast<std::size_t>(i)].tip.c_str());
                SendMessageW(m_tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
                m_tooled[static_cast<std::size_t>(i)] = true;
            } else if (i < static_cast<int>(had.size()) && had[static_cast<std::size_t>(i)]) {
                SendMessageW(m_tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
            }
        }
    }

    void Draw(HDC dc)
    {
        RECT client;
        GetClientRect(Window(), &client);
        paint::Fill(dc, client, COLOR_BTNFACE);
        HGDIOBJ old = SelectObject(dc, Font());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        for (int i = 0; i < static_cast<int>(m_parts.size()); ++i) {
            const Part& p = m_parts[static_cast<std::size_t>(i)];
            const RECT r = PartRect(i);
            if (r.right <= r.left)
                continue;
            // A raised part takes the same two colours in the opposite order; SBT_POPOUT wins if
            // SBT_NOBORDERS is set too.
            if (p.kind & SBT_POPOUT)
                paint::Edge(dc, r, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
            else if (!(p.kind & SBT_NOBORDERS))
                paint::Edge(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
            RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
            // For a part starting at 0 the icon is drawn at x = 2 and the text begins at 21;
            // without an icon the text begins at 3.
            int x = inner.left + 1;
            if (p.icon) {
                DrawIconEx(dc, x, inner.top + (inner.bottom - inner.top - kIcon) / 2, p.icon, kIcon, kIcon, 0, nullptr,
                           DI_NORMAL);
                x += kIcon + 2;
            }
            RECT text{x + 1, inner.top, inner.right - 1, inner.bottom};
            // With no room left beside the icon the text is skipped.
            if (!p.text.empty() && text.right > text.left)
                DrawTextW(dc, p.text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        SelectObject(dc, old);
    }

    std::vector<Part> m_parts{1};
    // For each part, whether SyncTools last registered a tool for it.
    std::vector<bool> m_tooled;
    HWND m_tip = nullptr;
};

struct Registration {
    // Runs while static objects are initialised, so the class is registered without a call from
    // the program.
    Registration() { RegisterControlClass(STATUSCLASSNAMEW, &StateProc<StatusBar>); }
} g_registration;

} // namespace

} // namespace platform::controls
