/*
 * Shows a number as a percentage on a progress bar, with static windows around it for icon, label,
 * value and limits. Update stores the texts of value and limits; SetBarPosition and
 * UpdateStateIcon both parse them again through ReadNumbers, so bar and icon judge the same
 * numbers. Create has to run before anything is visible, and the orientation has to be set before
 * Create, which alone reads it for the layout.
 */
#include "uiframework/controls/FdtFloatBarControl.h"

#include "dtmframework/foundation/Conversions.h"
#include "platform/controls/StaticControl.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/controls/BlockEvents.h"
#include "uiframework/controls/ControlWindows.h"
#include "uiframework/shell/DefaultLabelWidth.h"
#include "uiframework/shell/IconTable.h"
#include "uiframework/shell/TextResource.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIHelpers.h"

#include <algorithm>
#include <cmath>

namespace {

// Without SS_NOTIFY a static is transparent to the mouse, which matters for the icon and label
// that carry tooltips.
constexpr DWORD kStaticStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | SS_NOTIFY;

HWND CreateStatic(DWORD extraStyle, int x, int y, int width, int height, HWND parent, HFONT font)
{
    HWND window = ::CreateWindowExW(0, L"Static", L"", kStaticStyle | extraStyle, x, y, width, height, parent, nullptr,
                                    nullptr, nullptr);
    if (window)
        ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return window;
}

// A finite decimal number; "inf", "nan" and texts that are no number are none.
bool ReadFinite(const _bstr_t& text, double& number)
{
    try {
        number = CConversions::to_double(text.c_str());
    } catch (const std::exception&) {
        return false;
    }
    // For an infinity or a NaN, number has been overwritten although the result is false.
    return std::isfinite(number);
}

// How much of the range from minimum to maximum (minimum < maximum, value between them) the value
// covers, in whole percent. Limits near the largest double make the range or the product overflow:
// the halves then give the same share without leaving the doubles.
int PercentOfRange(double value, double minimum, double maximum)
{
    const double range = maximum - minimum;
    double share = (value - minimum) * 100.0 / range;
    // From -1e308 to 1e308 the range overflows to infinity; for the value 0 the halves give 5e307
    // / 1e308, which is 50 percent.
    if (!std::isfinite(range) || !std::isfinite(share))
        share = (value / 2 - minimum / 2) / (maximum / 2 - minimum / 2) * 100.0;
    // Fractions are cut, not rounded: 50 in 0 to 200 gives 25, and 99.9 percent gives 99. The
    // clamp absorbs rounding errors at the ends.
    return static_cast<int>(std::clamp(std::trunc(share), 0.0, 100.0));
}

} // namespace

CFdtFloatBarControl::CFdtFloatBarControl(long controlId, IApplicationView* view, IUIController* controller,
                                         bool enableIconTooltip, bool showInstanceDatasetIcon)
    : CFdtControlBase(controlId, view, controller, enableIconTooltip, showInstanceDatasetIcon)
{
    m_labelWidth = DefaultLabelWidth();
    m_labelHeight = 24;
    m_refreshing = false;
}

CFdtFloatBarControl::~CFdtFloatBarControl()
{
    CFdtFloatBarControl::Destroy();
    // The font is deleted after Destroy because the value window uses it and a static does not own
    // the font it is given.
    if (m_boldFont)
        ::DeleteObject(m_boldFont);
}

void CFdtFloatBarControl::Create()
{
    // An existing bar means the windows are there, so a second call changes nothing.
    if (m_hWnd)
        return;
    HWND parent = ViewWindow();
    HFONT gui = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    LOGFONTW description{};
    ::GetObjectW(gui, sizeof description, &description);
    description.lfWeight = FW_BOLD;
    m_boldFont = ::CreateFontIndirectW(&description);

    const int G = kGap;
    const int H = m_labelHeight;
    const int L = m_labelWidth;
    // The 16 pixels of the icon and one gap come before the label.
    const int left = G + 16;
    m_iconWindow = CreateStatic(SS_ICON, 0, 0, 16, 16, parent, gui);
    SetStateIcon(m_iconWindow, GetIconById(34));
    m_labelWindow = CreateStatic(0, left, 0, L, H, parent, gui);
    if (m_label.length())
        SetWindowTextOf(m_labelWindow, m_label);
    if (m_vertical) {
        // With L = 100 and H = 24 the bar is 150 high and runs from y = 58 to 208, below the label
        // and value rows.
        const int barHeight = static_cast<int>(1.5 * L);
        m_valueWindow = CreateStatic(0, left, G + H, L, H, parent, m_boldFont);
        RECT bar{left, 2 * G + 2 * H, left + 24, 2 * G + 2 * H + barHeight};
        ATL::CWindowImpl<CFdtFloatBarControl, ATL::CWindow, ATL::CNullTraits>::Create(
            parent, bar, L"", WS_CHILD | WS_VISIBLE | PBS_SMOOTH | PBS_VERTICAL);
        // The font's height in points, at the bar window's resolution.
        int points = 0;
        if (HDC dc = ::GetDC(m_hWnd ? m_hWnd : parent)) {
            // lfHeight is negative when it gives the character height, hence the minus: -11 at 96
            // dpi gives 8 points. Without a device context points stays 0.
            points = -description.lfHeight * 72 / ::GetDeviceCaps(dc, LOGPIXELSY);
            ::ReleaseDC(m_hWnd ? m_hWnd : parent, dc);
        }
        // The minimum stands at the lower end of the bar and the maximum at its top, since a
        // vertical bar fills upwards. With the numbers above and 8 points, the minimum's top is at
        // 208 - 16 = 192.
        m_minimumWindow = CreateStatic(0, G + H + left, 2 * G + 2 * H + barHeight - 2 * points, L / 2, 32, parent, gui);
        m_maximumWindow = CreateStatic(0, G + H + left, 2 * G + 2 * H, L / 2, 32, parent, gui);
    } else {
        m_valueWindow = CreateStatic(SS_RIGHT, L + 26, 0, L, H, parent, m_boldFont);
        // With L = 100 the bar runs from x = 21 to 226, and the right-aligned value and maximum
        // also end at 226.
        RECT bar{left, G + H, left + 2 * L + 5, G + H + 24};
        ATL::CWindowImpl<CFdtFloatBarControl, ATL::CWindow, ATL::CNullTraits>::Create(
            parent, bar, L"", WS_CHILD | WS_VISIBLE | PBS_SMOOTH);
        m_minimumWindow = CreateStatic(0, left, 2 * G + 2 * H, L / 2, 32, parent, gui);
        m_maximumWindow = CreateStatic(SS_RIGHT, 2 * L + 26 - L / 2, 2 * G + 2 * H, L / 2, 32, parent, gui);
    }
}

void CFdtFloatBarControl::Destroy()
{
    for (HWND* window : {&m_labelWindow, &m_iconWindow, &m_valueWindow, &m_minimumWindow, &m_maximumWindow})
        controls::DestroyChild(*window);
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

void CFdtFloatBarControl::SetLabel(const _bstr_t& text)
{
    m_label = text;
    if (m_labelWindow)
        SetWindowTextOf(m_labelWindow, text);
}

int CFdtFloatBarControl::GetBarPosition() const
{
    return m_hWnd ? static_cast<int>(::SendMessageW(m_hWnd, PBM_GETPOS, 0, 0)) : 0;
}

bool CFdtFloatBarControl::ReadNumbers(double& minimum, double& maximum, double& value) const
{
    // Reading stops at the first text that is no finite number, so the later outputs keep what the
    // caller put in them.
    return ReadFinite(m_minimumText, minimum) && ReadFinite(m_maximumText, maximum) && ReadFinite(m_valueText, value);
}

void CFdtFloatBarControl::SetBarPosition()
{
    double minimum = 0;
    double maximum = 0;
    double value = 0;
    // With an unreadable number the bar stays where it was.
    if (!ReadNumbers(minimum, maximum, value))
        return;
    // The position is a percentage, which fits a progress bar's default range of 0 to 100. For
    // limits of 0 and 10, a value of 12 gives 100. When value, minimum and maximum are equal it
    // stays 0, and the division by an empty range is avoided.
    int position = 0;
    if (value < minimum)
        position = 0;
    else if (value > maximum)
        position = 100;
    else if (maximum > minimum)
        position = PercentOfRange(value, minimum, maximum);
    if (m_hWnd)
        ::SendMessageW(m_hWnd, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void CFdtFloatBarControl::UpdateStateIcon()
{
    double minimum = 0;
    double maximum = 0;
    double value = 0;
    // Both limits count as inside. An unreadable or empty number also makes this false, so the
    // icon then shows the invalid state.
    const bool inRange = ReadNumbers(minimum, maximum, value) && minimum <= value && value <= maximum;
    int state = kStateNormal;
    _bstr_t tooltip = L"";
    // The first match wins: an unavailable value is not reported as out of range, and a range
    // error hides a semantic error.
    if (!IsAvailable()) {
        state = kStateNotAvailable;
    } else if (!inRange) {
        state = kStateInvalid;
        if (ITextResource* texts = m_controller ? m_controller->GetTextResource() : nullptr)
            tooltip = texts->GetText(_bstr_t(L"FdtFloatBarControl_Value_Out_Of_Range"));
    } else if (HasSemanticError()) {
        state = kStateInvalid;
        tooltip = GetSemanticErrorText();
    } else if (m_showInstanceDatasetIcon) {
        state = kStateDataSet;
    } else if (m_refreshing) {
        state = kStateRefreshing;
    }
    SetStateIcon(m_iconWindow, GetIconById(StateIconId(state, false)));
    // An invalid state is not listed, so its own error text survives even when icon tooltips are
    // off.
    if (m_enableIconTooltip &&
        (state == kStateRefreshing || state == kStateDataSet || state == kStateModified || state == kStateNotAvailable))
        tooltip = GetStateTooltip(state);
    if (tooltip.length()) {
        // An unchanged text is not added again on each update.
        if (tooltip != m_iconTooltip) {
            m_iconTooltip = tooltip;
            AddTooltip(m_iconWindow, tooltip);
        }
    } else {
        RemoveTooltip(m_iconWindow);
        m_iconTooltip = L"";
    }
    // The view is told only when the state differs from the last one.
    if (state != m_state) {
        m_state = state;
        if (m_view)
            m_view->UpdateViewState(m_controlId);
    }
}

bool CFdtFloatBarControl::Update(IXMLDOMNode* controlData)
{
    CBlockEvents block(&m_blockEvents);
    m_refreshing = false;
    ReadAvailable(controlData);
    const _bstr_t unit = GetNodeValueByXPath(controlData, L"./@unit", L"");
    _bstr_t value;
    if (GetOptionalNodeValue(controlData, L"./@value", value)) {
        // The number is kept without the unit because it is parsed later; only the window shows
        // both.
        m_valueText = value;
        SetWindowTextOf(m_valueWindow, value + unit);
    }
    _bstr_t minimum;
    if (GetOptionalNodeValue(controlData, L"./@min", minimum)) {
        m_minimumText = minimum;
        SetWindowTextOf(m_minimumWindow, minimum + unit);
    }
    _bstr_t maximum;
    if (GetOptionalNodeValue(controlData, L"./@max", maximum)) {
        m_maximumText = maximum;
        SetWindowTextOf(m_maximumWindow, maximum + unit);
    }
    // This needs all three texts, so it follows them. A node with only a value is measured against
    // the limits kept from earlier nodes.
    SetBarPosition();
    ReadSemanticError(controlData);
    ReadLabel(controlData, m_labelWindow);
    ReadTooltip(controlData, m_labelWindow);
    ReadRefreshing(controlData);
    m_enabled = ReadFlag(controlData, L"./@enabled");
    m_visible = ReadFlag(controlData, L"./@visible");
    for (HWND window : Windows())
        if (window && ::IsWindow(window))
            ::ShowWindow(window, m_visible ? SW_SHOW : SW_HIDE);
    // The icon comes last because it depends on the availability, numbers, semantic error and
    // refreshing flag read above.
    UpdateStateIcon();
    return false;
}
