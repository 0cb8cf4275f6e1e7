/*
 * Shows one value as a row of windows: a label, a state icon (the control's own window), a hosted
 * readout and a unit text. The constructor sets the geometry, Create() makes the windows, and
 * Update() refreshes them from a ControlData node. The readout is positioned from the icon, so
 * whatever moves the icon has to call PlaceDisplay() afterwards.
 */
#include "uiframework/controls/FdtAnalogDisplayControl.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "platform/controls/StaticControl.h"
#include "platform/ui/Painting.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/controls/ControlWindows.h"
#include "uiframework/editmodel/EnumParameterDescriptor.h"
#include "uiframework/shell/DefaultLabelWidth.h"
#include "uiframework/shell/IconTable.h"

namespace {

bool IsEnumeration(EValueType type)
{
    // A range test: it relies on the enumeration types standing next to each other in EValueType.
    return type >= EEnum8 && type <= EEnum32;
}

} // namespace

CFdtAnalogDisplayControl::CFdtAnalogDisplayControl(long controlId, IApplicationView* view, IUIController* controller,
                                                   bool enableIconTooltip, bool showInstanceDatasetIcon)
    : CFdtDisplayControlBase(controlId, view, controller, enableIconTooltip, showInstanceDatasetIcon)
{
    SetLabelledGeometry(DefaultLabelWidth(), 150, 24);
    SetUnitGeometry(24, 24);
}

CFdtAnalogDisplayControl::~CFdtAnalogDisplayControl()
{
    // The windows go before the host object that is released next.
    ReleaseWindows();
    m_host.reset();
}

void CFdtAnalogDisplayControl::Create()
{
    if (!CanCreate())
        return;
    m_labelWindow = CreateLabelWindow();
    const int iconX = m_labelWidth + m_iconGap;
    // SS_NOTIFY is needed for the icon to receive mouse input; a static control without it lets
    // the mouse through to its parent.
    CreateOwnWindow(RECT{iconX, 0, iconX + 16, 16}, WS_CHILD | WS_VISIBLE | SS_NOTIFY | SS_ICON);
    SetStateIcon(m_hWnd, GetIconById(34));
    CreateReadout(m_host, 24, 150);
    // The text starts 4 pixels lower and is 4 pixels shorter, so with a unit height of 24 it
    // covers 4 to 24 and ends level with the row.
    m_unitWindow = controls::CreateChild(L"Static", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                                         ControlLeft() + m_controlWidth + m_unitGap, 4, m_unitWidth, m_unitHeight - 4,
                                         ViewWindow());
    ApplyHelpContextId();
    // Needs both the icon and the readout, so it comes last.
    PlaceDisplay();
}

void CFdtAnalogDisplayControl::Destroy()
{
    // While the control is attached nothing is destroyed.
    if (IsAttached())
        return;
    controls::DestroyChild(m_labelWindow);
    controls::DestroyChild(m_unitWindow);
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

void CFdtAnalogDisplayControl::SetLabel(const _bstr_t& text)
{
    if (!m_labelWindow || text == m_label)
        return;
    m_label = text;
    SetWindowTextOf(m_labelWindow, text);
}

void CFdtAnalogDisplayControl::SetUnit(const _bstr_t& text)
{
    if (!m_unitWindow)
        return;
    m_unit = text;
    SetWindowTextOf(m_unitWindow, text);
    // Has to follow the text change, because it measures what the window now holds.
    FitUnitText();
}

RECT CFdtAnalogDisplayControl::GetBoundingRect() const
{
    return BoundingRectOf({m_labelWindow, m_hWnd, m_host ? m_host->GetComponentWindow() : nullptr, m_unitWindow});
}

void CFdtAnalogDisplayControl::SetPosition(int x, int y)
{
    // All windows shift by the same distance: from (10, 20) to (30, 25) each moves by 20 and 5,
    // which keeps their spacing. The readout is not in the list; PlaceDisplay() moves it after the
    // icon.
    const POINT at = GetPosition();
    for (HWND window : {m_labelWindow, m_hWnd, m_unitWindow})
        OffsetWindow(window, x - at.x, y - at.y);
    PlaceDisplay();
}

void CFdtAnalogDisplayControl::PlaceDisplay()
{
    // Without a host window or an icon there is nothing to align, so the call does nothing.
    if (!m_host || !m_host->GetHostWindow() || !m_hWnd)
        return;
    const RECT icon = controls::PlaceInParent(m_hWnd);
    HWND host = m_host->GetHostWindow();
    ::MoveWindow(host, icon.left + 16 + m_controlGap, icon.top, 150, 24, TRUE);
    if (HWND component = m_host->GetComponentWindow())
        ::ShowWindow(component, SW_SHOW);
    ::SetWindowPos(host, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::EnableWindow(host, TRUE);
    ::SendMessageW(host, WM_SETREDRAW, TRUE, 0);
}

void CFdtAnalogDisplayControl::SetVisible(bool visible)
{
    m_visible = visible;
    const int show = visible ? SW_SHOW : SW_HIDE;
    for (HWND window : {m_hWnd, m_labelWindow, m_unitWindow})
        if (window && ::IsWindow(window))
            ::ShowWindow(window, show);
    if (m_host && m_host->GetComponentWindow())
        m_host->SetVisible(visible);
}

bool CFdtAnalogDisplayControl::FitUnitText()
{
    if (!m_unitWindow || !::IsWindow(m_unitWindow))
        return false;
    // Measured with the font that CreateChild() gave the window; another font would give a wrong
    // width.
    const int width = MeasureTextWidth(GetWindowTextOf(m_unitWindow), controls::GuiFont());
    const RECT place = controls::PlaceInParent(m_unitWindow);
    // The window only grows. At 24 pixels wide, a 40-pixel text widens it to 50, and a 20-pixel
    // text leaves it alone. The result tells the caller whether the row became wider.
    if (place.right - place.left >= width)
        return false;
    ::MoveWindow(m_unitWindow, place.left, place.top, width + 10, place.bottom - place.top, FALSE);
    ::RedrawWindow(m_unitWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    return true;
}

void CFdtAnalogDisplayControl::UpdateStateIcon()
{
    // The first matching condition wins, so a simulated value that fails validation shows as
    // invalid, and refreshing shows only when nothing else applies.
    int state = kStateNormal;
    _bstr_t error = L"";
    if (!IsAvailable()) {
        state = kStateNotAvailable;
    } else if (!Validate()) {
        state = kStateInvalid;
        error = m_validationMessage;
    } else if (HasSemanticError()) {
        state = kStateInvalid;
        error = GetSemanticErrorText();
    } else if (m_showInstanceDatasetIcon) {
        state = kStateDataSet;
    } else if (m_simulated) {
        state = kStateSimulated;
    } else if (m_refreshing) {
        state = kStateRefreshing;
    }
    ApplyState(state, error, m_hWnd, true);
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

bool CFdtAnalogDisplayControl::Update(IXMLDOMNode* controlData)
{
    // Declared outside the try block so that a widening already done is still reported when a
    // later step throws.
    bool widened = false;
    try {
        _bstr_t value;
        // The host is part of the condition because the callback below dereferences it; the value
        // is read even without a host.
        const bool hasValue = ReadValue(controlData, value) && m_host;
        ShowWithPrecision(controlData, m_host.get(), hasValue, [&] {
            // The validator checks the DTM's value; an enumeration shows the caption of it.
            if (IsEnumeration(m_valueType)) {
                const CEnumParameterDescriptor descriptor(controlData);
                m_host->SetText(descriptor.GetValueCaption());
            } else {
                m_host->SetText(value);
            }
        });
        ReadSemanticError(controlData);
        ReadUnit(controlData, m_unitWindow);
        // Comes after ReadUnit(), since the fit depends on the new unit text.
        widened = FitUnitText();
        ReadCaption(controlData);
        ReadSimulated(controlData);
        if (m_host) {
            // m_simulated picks the colour, so this stays behind ReadSimulated().
            m_host->SetColor(m_simulated ? CAnalogDisplayHost::kYellow : CAnalogDisplayHost::kGreen);
            m_host->ApplyStyle();
        }
        ReadInputState(controlData);
    } catch (...) {
        // The error is logged and goes no further. Steps after the failing one are skipped, so
        // what they would have refreshed keeps its earlier state.
        LogCurrentException(FRAMEWORK_LOCATION(L"CFdtAnalogDisplayControl::Update"));
    }
    return widened;
}
