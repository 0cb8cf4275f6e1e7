/*
 * Shows a number bit by bit: a bold caption with a separator line, a state icon and a column of
 * LEDs. Update reads the value and the enumerators, and each LED's colour and lit state are
 * computed from both. The caption's text and the granted column width together decide where the
 * line runs, so SetLabel, SetLabelWidth and Update all end up in LayoutCaption. The separator is a
 * child of the caption window, while the icon belongs to the view and has to be moved and
 * destroyed separately.
 */
#include "uiframework/controls/FdtLEDControl2.h"

#include "platform/controls/StaticControl.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/controls/BlockEvents.h"
#include "uiframework/controls/LEDColumn.h"
#include "uiframework/shell/DefaultLabelWidth.h"
#include "uiframework/shell/IconTable.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIHelpers.h"

CFdtLEDControl2::CFdtLEDControl2(long controlId, IApplicationView* view, IUIController* controller,
                                 bool enableIconTooltip, bool showInstanceDatasetIcon)
    : CFdtControlBase(controlId, view, controller, enableIconTooltip, showInstanceDatasetIcon)
{
    SetLabelledGeometry(DefaultLabelWidth(), 200, 20);
}

CFdtLEDControl2::~CFdtLEDControl2()
{
    // The window goes before the font it draws with is deleted.
    CFdtLEDControl2::Destroy();
    if (m_captionFont)
        ::DeleteObject(m_captionFont);
}

void CFdtLEDControl2::Create()
{
    if (m_hWnd)
        return;
    RECT place{0, 0, m_controlWidth, m_controlHeight};
    ATL::CWindowImpl<CFdtLEDControl2, ATL::CWindow, ATL::CNullTraits>::Create(
        ViewWindow(), place, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | SS_ENDELLIPSIS);
    if (!m_hWnd)
        return;
    // A stock font cannot be altered, so its description is copied and a new font is made that
    // differs in weight only.
    LOGFONTW description{};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
    description.lfWeight = FW_BOLD;
    m_captionFont = ::CreateFontIndirectW(&description);
    ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_captionFont), TRUE);
    m_stateIcon = ::CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY | SS_ICON, 0, 20, 16, 16,
                                    ViewWindow(), nullptr, nullptr, nullptr);
    SetStateIcon(m_stateIcon, GetIconById(34));
    ArrangeLeds();
}

void CFdtLEDControl2::Destroy()
{
    m_leds.clear();
    if (m_stateIcon && ::IsWindow(m_stateIcon))
        ::DestroyWindow(m_stateIcon);
    m_stateIcon = nullptr;
    if (m_separator.m_hWnd && ::IsWindow(m_separator.m_hWnd))
        m_separator.DestroyWindow();
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

void CFdtLEDControl2::SetLabel(const _bstr_t& text)
{
    if (!m_hWnd)
        return;
    // The text has to be set first, because LayoutCaption measures what the window holds.
    SetWindowText(text.c_str());
    LayoutCaption();
}

void CFdtLEDControl2::SetLabelWidth(int width)
{
    // Kept even without a window; the next LayoutCaption on a created window uses it.
    m_columnLabelWidth = width;
    LayoutCaption();
}

// Replaces the separator with one that runs from the end of the text to the column width. A text
// 60 wide in a column of 200 gives a line from 60 to 200; in a column of 50 it gives none.
void CFdtLEDControl2::LayoutCaption()
{
    if (!m_hWnd)
        return;
    if (m_separator.m_hWnd && ::IsWindow(m_separator.m_hWnd))
        m_separator.DestroyWindow();
    RECT r{};
    GetClientRect(&r);
    // The added blank keeps the line off the last letter. An empty caption gets no blank, and its
    // line starts at the left edge.
    _bstr_t text = GetWindowTextOf(m_hWnd);
    if (text.length())
        text += L" ";
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
    r.left += text.length() ? GetTextWidth(m_hWnd, text, font) : 0;
    r.right = m_columnLabelWidth;
    // Until a column grants a width the line would run backwards: none then.
    if (r.right > r.left)
        m_separator.Create(m_hWnd, r, WS_CHILD | WS_VISIBLE);
    // The caption window only ever grows here: with a width of 200, a column of 250 widens it to
    // 250, and a later column of 180 leaves it there. Position and height stay as they are.
    if (m_columnLabelWidth > m_controlWidth) {
        const POINT at = PositionOf({m_hWnd});
        RECT window{};
        GetWindowRect(&window);
        ::MoveWindow(m_hWnd, at.x, at.y, m_columnLabelWidth, window.bottom - window.top, TRUE);
        m_controlWidth = m_columnLabelWidth;
    }
}

bool CFdtLEDControl2::Update(IXMLDOMNode* controlData)
{
    CBlockEvents block(&m_blockEvents);
    ReadAvailable(controlData);
    ReadSemanticError(controlData);
    ReadLabel(controlData, m_hWnd);
    LayoutCaption();
    ReadTooltip(controlData, m_hWnd);
    ReadRefreshing(controlData);
    ReadModified(controlData);
    const std::uint32_t value = ReadLEDValue(controlData);
    const std::vector<LEDEnumerator> enumerators = ReadLEDEnumerators(controlData);
    const bool rearrange =
        UpdateLEDs(*this, ViewWindow(), m_leds, enumerators, [value](CLEDItem2& led, const LEDEnumerator& e) {
            // A value of 5 lights the LEDs of bits 1 and 4 but not that of bit 2.
            led.Show(LEDStatusColor(e.status), IsLit(value, e.value));
        });
    ReadInconsistentFlag(controlData);
    m_enabled = ReadFlag(controlData, L"./@enabled");
    // Comes after UpdateLEDs so that new LED windows are enabled or disabled as well.
    UpdateEnableState();
    UpdateStateIcon();
    if (rearrange)
        ArrangeLeds();
    return false;
}

void CFdtLEDControl2::UpdateStateIcon()
{
    ApplyState(DisplayState(), m_semanticErrorText, m_stateIcon, false);
}

void CFdtLEDControl2::UpdateEnableState()
{
    const bool enable = m_enabled && (!m_controller || m_controller->IsEditingAllowed());
    for (const auto& led : m_leds)
        if (led->GetHostWindow())
            ::EnableWindow(led->GetHostWindow(), enable);
}

SIZE CFdtLEDControl2::GetSize()
{
    if (!m_hWnd)
        return SIZE{0, 0};
    const int n = static_cast<int>(m_leds.size());
    // Four LEDs give a height of 25 * 4 + 15 = 115; without LEDs 15 remain.
    return SIZE{m_controlGap + m_iconGap + WidestLED(m_leds) + 16, 25 * n + 15};
}

void CFdtLEDControl2::SetPosition(int x, int y)
{
    if (!m_hWnd)
        return;
    const POINT at = PositionOf({m_hWnd});
    OffsetWindow(m_hWnd, x - at.x, y - at.y);
    OffsetWindow(m_stateIcon, x - at.x, y - at.y);
    ArrangeLeds();
}

void CFdtLEDControl2::ArrangeLeds()
{
    ArrangeLEDColumn(m_leds, m_stateIcon, m_controlGap);
}
