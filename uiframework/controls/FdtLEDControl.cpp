/*
 * Shows the status of a parameter as a label window, a state icon and a column of LEDs, fed from a
 * ControlData node. Update reads the node, has UpdateLEDs bring m_leds into line with its
 * enumerators and lays the column out again only when UpdateLEDs asks for it. Label, size and
 * position work only between Create and Destroy, since they depend on m_hWnd.
 */
#include "uiframework/controls/FdtLEDControl.h"

#include "platform/controls/StaticControl.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/controls/BlockEvents.h"
#include "uiframework/controls/LEDColumn.h"
#include "uiframework/shell/DefaultLabelWidth.h"
#include "uiframework/shell/IconTable.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIHelpers.h"

#include <algorithm>

CFdtLEDControl::CFdtLEDControl(long controlId, IApplicationView* view, IUIController* controller,
                               bool enableIconTooltip, bool showInstanceDatasetIcon)
    : CFdtControlBase(controlId, view, controller, enableIconTooltip, showInstanceDatasetIcon)
{
    SetLabelledGeometry(DefaultLabelWidth(), 20, 20);
}

CFdtLEDControl::~CFdtLEDControl()
{
    CFdtLEDControl::Destroy();
}

void CFdtLEDControl::Create()
{
    if (m_hWnd)
        return;
    RECT place{0, 0, m_labelWidth, 32};
    ATL::CWindowImpl<CFdtLEDControl, ATL::CWindow, ATL::CNullTraits>::Create(
        ViewWindow(), place, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | SS_NOTIFY);
    if (!m_hWnd)
        return;
    ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    m_stateIcon = CreateStateIconWindow();
    ArrangeLeds();
}

void CFdtLEDControl::Destroy()
{
    m_leds.clear();
    // The icon window can already be gone when the view took its children down first, so the
    // handle is tested before it is destroyed.
    if (m_stateIcon && ::IsWindow(m_stateIcon))
        ::DestroyWindow(m_stateIcon);
    m_stateIcon = nullptr;
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

void CFdtLEDControl::SetLabel(const _bstr_t& text)
{
    if (m_hWnd)
        SetWindowText(text.c_str());
}

bool CFdtLEDControl::Update(IXMLDOMNode* controlData)
{
    CBlockEvents block(&m_blockEvents);
    ReadAvailable(controlData);
    ReadSemanticError(controlData);
    ReadLabel(controlData, m_hWnd);
    ReadTooltip(controlData, m_hWnd);
    ReadRefreshing(controlData);
    ReadModified(controlData);
    ReadLEDValue(controlData);
    const std::vector<LEDEnumerator> enumerators = ReadLEDEnumerators(controlData);
    // Every LED of the panel is lit, in the colour of its status.
    const bool rearrange =
        UpdateLEDs(*this, ViewWindow(), m_leds, enumerators, [](CLEDItem& led, const LEDEnumerator& e) {
            led.SetColor(LEDStatusColor(e.status));
            led.SetLit(true);
        });
    ReadInconsistentFlag(controlData);
    m_enabled = ReadFlag(controlData, L"./@enabled");
    // Follows UpdateLEDs and the read of m_enabled, so that LEDs just added get the new state too.
    UpdateEnableState();
    UpdateStateIcon();
    if (rearrange)
        ArrangeLeds();
    return false;
}

void CFdtLEDControl::UpdateStateIcon()
{
    ApplyState(DisplayState(), m_semanticErrorText, m_stateIcon, false);
}

void CFdtLEDControl::UpdateEnableState()
{
    // Without a controller nothing forbids editing, and the data's own flag decides alone.
    const bool enable = m_enabled && (!m_controller || m_controller->IsEditingAllowed());
    for (const auto& led : m_leds)
        led->Enable(enable);
}

SIZE CFdtLEDControl::GetSize()
{
    if (!m_hWnd)
        return SIZE{0, 0};
    // LEDs stand 25 pixels apart with no gap after the last: three give 25 * 3 - 5 = 70.
    const int n = static_cast<int>(m_leds.size());
    // Without LEDs the column has no height, not a negative one.
    return SIZE{m_labelWidth + m_iconGap + m_controlGap + WidestLED(m_leds) + 16, std::max(0, 25 * n - 5)};
}

void CFdtLEDControl::SetPosition(int x, int y)
{
    if (!m_hWnd)
        return;
    const POINT at = PositionOf({m_hWnd});
    // Label and icon move by the same offset and keep their distance. The LEDs come last because
    // their layout starts from the icon window.
    OffsetWindow(m_hWnd, x - at.x, y - at.y);
    OffsetWindow(m_stateIcon, x - at.x, y - at.y);
    ArrangeLeds();
}

void CFdtLEDControl::ArrangeLeds()
{
    ArrangeLEDColumn(m_leds, m_stateIcon, m_controlGap);
}
