/*
 * Builds a gauge from pieces that must move together: a caption window, the control's own anchor
 * window and two hosted components, needle and readout. The anchor is the reference for the
 * layout: SetPosition shifts the caption and the anchor, then PlaceGauge and PlaceReadout work out
 * the hosts' places from where the anchor now stands. Update carries the data of one XML node to
 * the needle, the readout, the range, the unit and the caption, and ends by placing the readout
 * again.
 */
#include "uiframework/controls/FdtGaugeDisplayControl.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "platform/controls/StaticControl.h"
#include "platform/ui/Painting.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/shell/ApplicationView.h"

namespace {

// The window's rectangle in the client coordinates of view.
RECT PlaceIn(HWND view, HWND window)
{
    // GetWindowRect answers in screen coordinates while child windows are moved in client
    // coordinates, so both corners are converted. With the view's client origin at screen (100,
    // 50), a window at screen (110, 80) comes out at (10, 30).
    RECT r{};
    ::GetWindowRect(window, &r);
    POINT a{r.left, r.top};
    POINT b{r.right, r.bottom};
    ::ScreenToClient(view, &a);
    ::ScreenToClient(view, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

} // namespace

CFdtGaugeDisplayControl::CFdtGaugeDisplayControl(long controlId, IApplicationView* view, IUIController* controller,
                                                 bool enableIconTooltip, bool showInstanceDatasetIcon)
    : CFdtDisplayControlBase(controlId, view, controller, enableIconTooltip, showInstanceDatasetIcon)
{
    SetLabelledGeometry(280, 280, 175, 24);
    SetUnitGeometry(24, 24);
}

CFdtGaugeDisplayControl::~CFdtGaugeDisplayControl()
{
    ReleaseWindows();
    m_readout.reset();
    m_gauge.reset();
}

void CFdtGaugeDisplayControl::Create()
{
    if (!CanCreate())
        return;
    HWND parent = ViewWindow();
    m_labelWindow =
        ::CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | SS_NOTIFY | SS_CENTER, 0, 0,
                          m_labelWidth, m_labelHeight, parent, nullptr, nullptr, nullptr);
    if (m_labelWindow)
        ::SendMessageW(m_labelWindow, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    // The anchor has to exist before PlaceGauge and PlaceReadout run, because both return without
    // doing anything while m_hWnd is null.
    CreateOwnWindow(RECT{0, 0, 1, 1}, WS_CHILD | WS_VISIBLE | SS_NOTIFY, WS_EX_TRANSPARENT);
    m_gauge = std::make_unique<CAngularGaugeHost>(parent);
    ApplyHelpContextId();
    CreateReadout(m_readout, kReadoutHeight, kReadoutWidth);
    PlaceGauge();
    PlaceReadout();
}

void CFdtGaugeDisplayControl::Destroy()
{
    // Adopted windows belong to their dialog, so nothing is destroyed here for an attached
    // control.
    if (IsAttached())
        return;
    if (m_labelWindow && ::IsWindow(m_labelWindow))
        ::DestroyWindow(m_labelWindow);
    m_labelWindow = nullptr;
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

void CFdtGaugeDisplayControl::SetLabel(const _bstr_t& text)
{
    if (!m_labelWindow)
        return;
    m_label = text;
    SetWindowTextOf(m_labelWindow, text);
    ::ShowWindow(m_labelWindow, SW_HIDE);
    ::ShowWindow(m_labelWindow, SW_SHOW);
}

void CFdtGaugeDisplayControl::SetUnit(const _bstr_t& text)
{
    if (!m_gauge)
        return;
    // The unit is stored only together with a gauge to show it; a call before Create leaves m_unit
    // as it was.
    m_unit = text;
    m_gauge->SetUnit(text);
}

RECT CFdtGaugeDisplayControl::GetBoundingRect() const
{
    return BoundingRectOf({m_labelWindow, m_gauge ? m_gauge->GetComponentWindow() : nullptr});
}

void CFdtGaugeDisplayControl::SetPosition(int x, int y)
{
    const POINT at = GetPosition();
    // Both windows move by the same difference, so the distance between them is kept. From (10,
    // 10) to (30, 15) each one shifts by (20, 5).
    for (HWND window : {m_labelWindow, m_hWnd})
        OffsetWindow(window, x - at.x, y - at.y);
    // The hosts are placed from the anchor's actual position, so this must follow the move above.
    PlaceGauge();
    // PlaceGauge returns early when there is no gauge host; this call places the readout in that
    // case too.
    PlaceReadout();
}

void CFdtGaugeDisplayControl::PlaceGauge()
{
    if (!m_hWnd || !m_gauge || !m_gauge->GetHostWindow())
        return;
    const RECT anchor = PlaceIn(ViewWindow(), m_hWnd);
    HWND host = m_gauge->GetHostWindow();
    ::MoveWindow(host, anchor.left, anchor.top + m_labelHeight, CAngularGaugeHost::kWidth, CAngularGaugeHost::kHeight,
                 TRUE);
    for (HWND window : {m_gauge->GetComponentWindow(), host})
        if (window) {
            ::ShowWindow(window, SW_HIDE);
            ::ShowWindow(window, SW_SHOW);
        }
    // Raising the gauge's windows can change what lies over what, so the readout is placed and
    // raised again after each move of the gauge.
    PlaceReadout();
}

void CFdtGaugeDisplayControl::PlaceReadout()
{
    if (!m_hWnd || !m_readout || !m_readout->GetHostWindow())
        return;
    const RECT anchor = PlaceIn(ViewWindow(), m_hWnd);
    // Centred under the needle: (280 - 50) / 2 across, 127 below the gauge's top edge.
    m_readout->Move(anchor.left + 115, anchor.top + 151);
    HWND host = m_readout->GetHostWindow();
    // A new child goes to the bottom of its siblings: the readout is raised over the gauge.
    ::SetWindowPos(host, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::ShowWindow(host, SW_HIDE);
    ::ShowWindow(host, SW_SHOW);
    ::EnableWindow(host, TRUE);
    ::SendMessageW(host, WM_SETREDRAW, TRUE, 0);
}

void CFdtGaugeDisplayControl::SetVisible(bool visible)
{
    m_visible = visible;
    const int show = visible ? SW_SHOW : SW_HIDE;
    for (HWND window : {m_labelWindow, m_readout ? m_readout->GetHostWindow() : nullptr})
        if (window && ::IsWindow(window))
            ::ShowWindow(window, show);
    if (m_gauge && m_gauge->GetComponentWindow())
        m_gauge->SetVisible(visible);
}

void CFdtGaugeDisplayControl::UpdateStateIcon()
{
    RemoveTooltip(m_hWnd);
    // The view is told only when the state really changes, so repeated calls cause no further view
    // updates.
    if (m_state != kStateNormal) {
        m_state = kStateNormal;
        if (m_view)
            m_view->UpdateViewState(m_controlId);
    }
}

bool CFdtGaugeDisplayControl::Update(IXMLDOMNode* controlData)
{
    try {
        _bstr_t value;
        const bool hasValue = ReadValue(controlData, value);
        ShowWithPrecision(controlData, m_readout.get(), hasValue, [&] {
            if (m_gauge)
                m_gauge->SetValue(value);
            if (m_readout)
                m_readout->SetText(value);
        });
        const _bstr_t maximum = GetNodeValueByXPath(controlData, L"./@max", L"");
        // Without a maximum in the data the gauge keeps the range ends it had.
        if (maximum.length() && m_gauge)
            m_gauge->SetRangeEnds(CConversions::to_double(maximum.c_str()));
        ReadSemanticError(controlData);
        SetUnit(GetNodeValueByXPath(controlData, L"./@unit", L""));
        ReadCaption(controlData);
        ReadInputState(controlData);
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(L"CFdtGaugeDisplayControl::Update"));
    }
    PlaceReadout();
    return false;
}
