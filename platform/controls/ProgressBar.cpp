// The progress bar: range, position and step, drawn in the highlight colour on the face colour
// inside a one-pixel sunken edge.
#include "platform/controls/ProgressBar.h"

#include "platform/controls/CommonControlPainting.h"
#include "platform/controls/CommonControlSupport.h"
#include "platform/ui/Painting.h"

#include <algorithm>

namespace platform::controls {

namespace {

// Keeps a range, a position and a step as plain ints and turns them into a bar whenever the window
// is painted. Handle receives the messages; those that change the range or position go through
// SetRange and SetPosition, which clamp the position and invalidate the window, so the drawing
// itself comes later. Draw serves both WM_PAINT and WM_PRINTCLIENT and works out the bar afresh
// from the fields, with nothing cached between calls.
class ProgressBar : public ControlState {
public:
    using ControlState::ControlState;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case PBM_SETRANGE:
            return SetRange(LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam)));
        case PBM_SETRANGE32:
            return SetRange(static_cast<int>(wParam), static_cast<int>(lParam));
        case PBM_GETRANGE:
            if (lParam) {
                auto* range = reinterpret_cast<PBRANGE*>(lParam);
                range->iLow = m_low;
                range->iHigh = m_high;
            }
            return wParam ? m_low : m_high;
        case PBM_SETPOS:
            return SetPosition(static_cast<int>(wParam));
        case PBM_DELTAPOS:
            return SetPosition(m_position + static_cast<int>(wParam));
        case PBM_GETPOS:
            return m_position;
        case PBM_SETSTEP: {
            const int previous = m_step;
            m_step = static_cast<int>(wParam);
            return previous;
        }
        case PBM_STEPIT: {
            // The sum is made in 64 bits so that a large step cannot overflow. What passes the
            // high end is carried on from the low end: with range 0 to 100, position 95 and step
            // 10, 105 becomes 5. The clamp catches a negative step and a step longer than the
            // range.
            long long next = static_cast<long long>(m_position) + m_step;
            if (next > m_high)
                next = m_low + (next - m_high);
            return SetPosition(static_cast<int>(std::clamp<long long>(next, m_low, m_high)));
        }
        case WM_SETFONT:
            SetFont(reinterpret_cast<HFONT>(wParam));
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(AssignedFont());
        case WM_ERASEBKGND:
            // Draw fills the whole client area itself, so erasing first would only add flicker.
            return 1;
        case WM_ENABLE:
        case WM_SIZE:
            InvalidateRect(Window(), nullptr, FALSE);
            return DefWindowProcW(Window(), message, wParam, lParam);
        case WM_PAINT:
            Paint();
            return 0;
        case WM_PRINTCLIENT:
            Draw(reinterpret_cast<HDC>(wParam));
            return 0;
        default:
            return DefWindowProcW(Window(), message, wParam, lParam);
        }
    }

private:
    LRESULT SetRange(int low, int high)
    {
        // Packed before the fields change; only the low 16 bits of each end fit in the answer.
        const LRESULT previous = MAKELRESULT(m_low, m_high);
        m_low = low;
        m_high = high;
        // std::clamp needs ordered bounds, so with high below low the upper bound becomes low and
        // the position lands there.
        m_position = std::clamp(m_position, m_low, std::max(m_low, m_high));
        InvalidateRect(Window(), nullptr, FALSE);
        return previous;
    }

    LRESULT SetPosition(int position)
    {
        const int previous = m_position;
        m_position = std::clamp(position, m_low, std::max(m_low, m_high));
        // Setting the same position again costs no repaint.
        if (m_position != previous)
            InvalidateRect(Window(), nullptr, FALSE);
        return previous;
    }

    void Paint()
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(Window(), &ps);
        Draw(dc);
        EndPaint(Window(), &ps);
    }

    void Draw(HDC dc)
    {
        RECT client;
        GetClientRect(Window(), &client);
        paint::Fill(dc, client, COLOR_BTNFACE);
        paint::Edge(dc, client, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
        RECT inner{client.left + 2, client.top + 2, client.right - 2, client.bottom - 2};
        // An empty range would divide by zero below; background and edge are drawn by now.
        if (inner.right <= inner.left || inner.bottom <= inner.top || m_high <= m_low)
            return;
        const bool vertical = (Style() & PBS_VERTICAL) != 0;
        const int length = vertical ? inner.bottom - inner.top : inner.right - inner.left;
        // The product is 64 bits wide and the quotient rounds down: length 196, range 0 to 100 and
        // position 50 give 98 pixels.
        const int filled = static_cast<int>(static_cast<long long>(length) * (m_position - m_low) / (m_high - m_low));
        if (filled <= 0)
            return;
        if (Style() & PBS_SMOOTH) {
            const RECT bar = vertical ? RECT{inner.left, inner.bottom - filled, inner.right, inner.bottom}
                                      : RECT{inner.left, inner.top, inner.left + filled, inner.bottom};
            paint::Fill(dc, bar, COLOR_HIGHLIGHT);
            return;
        }
        // Blocks two thirds as long as the bar is thick, two pixels apart, as far as the position
        // reaches (the last one whole unless it would pass the end).
        const int thickness = vertical ? inner.right - inner.left : inner.bottom - inner.top;
        // At least 2, because a thickness of 1 would give a block of 0.
        const int block = std::max(2, thickness * 2 / 3);
        // With thickness 16 a block is 10 and the pitch 12, so 98 filled pixels of 196 give nine
        // blocks, the last from 96 to 106.
        for (int start = 0; start < filled; start += block + 2) {
            const int end = std::min(start + block, length);
            const RECT r = vertical ? RECT{inner.left, inner.bottom - end, inner.right, inner.bottom - start}
                                    : RECT{inner.left + start, inner.top, inner.left + end, inner.bottom};
            paint::Fill(dc, r, COLOR_HIGHLIGHT);
        }
    }

    int m_low = 0;
    int m_high = 100;
    int m_position = 0;
    int m_step = 10;
};

// The constructor runs during static initialisation, so the window class is registered without a
// call from elsewhere.
struct Registration {
    Registration() { RegisterControlClass(PROGRESS_CLASSW, &StateProc<ProgressBar>); }
} g_registration;

} // namespace

} // namespace platform::controls
