/*
 * Maps a ControlData node onto LED rows placed beside the icon window. Update reads the shared
 * state flags and the value, picks the BitEnumerator entries equal to the control's mask, then
 * creates or refreshes the matching row. m_rows and m_rowTooltips share one index and are filled
 * and cleared together. ArrangeRows derives the rows' places from the icon, so Create has to come
 * before a row can be placed, and the mask has to be set before Update compares against it.
 */
#include "uiframework/controls/FdtBitControl.h"

#include "dtmframework/foundation/Conversions.h"
#include "platform/controls/StaticControl.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/controls/BlockEvents.h"
#include "uiframework/shell/DefaultLabelWidth.h"
#include "uiframework/shell/IconTable.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIHelpers.h"

#include <algorithm>

CFdtBitControl::CFdtBitControl(long controlId, IApplicationView* view, IUIController* controller,
                               bool enableIconTooltip, bool showInstanceDatasetIcon)
    : CFdtControlBase(controlId, view, controller, enableIconTooltip, showInstanceDatasetIcon)
{
    SetLabelledGeometry(DefaultLabelWidth(), 0, 0);
}

CFdtBitControl::~CFdtBitControl()
{
    // The window must go while this object is still whole: ATL's window base expects it to be gone
    // when its own destructor runs.
    CFdtBitControl::Destroy();
}

void CFdtBitControl::Create()
{
    if (m_hWnd)
        return;
    RECT place{0, 0, 16, 16};
    ATL::CWindowImpl<CFdtBitControl, ATL::CWindow, ATL::CNullTraits>::Create(
        ViewWindow(), place, L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY | SS_ICON);
    if (!m_hWnd)
        return;
    SetStateIcon(m_hWnd, GetIconById(34));
    ArrangeRows();
}

void CFdtBitControl::Destroy()
{
    m_rows.clear();
    m_rowTooltips.clear();
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

void CFdtBitControl::SetLabel(const _bstr_t& text)
{
    if (m_hWnd)
        SetWindowText(text.c_str());
}

bool CFdtBitControl::Update(IXMLDOMNode* controlData)
{
    CBlockEvents block(&m_blockEvents);
    m_refreshing = false;
    ReadAvailable(controlData);
    ReadSemanticError(controlData);
    ReadTooltip(controlData, m_hWnd);
    ReadRefreshing(controlData);
    ReadModified(controlData);
    // Parsed before any row is touched, so a malformed value leaves the LEDs as they were,
    // although the flags above are already read.
    const std::uint32_t value = CConversions::to_uint(GetNodeValueByXPath(controlData, L"./@value", L"0").c_str(), 10);

    bool created = false;
    CComPtr<IXMLDOMNodeList> entries;
    LONG count = 0;
    if (controlData && SUCCEEDED(controlData->selectNodes(_bstr_t(L".//BitEnumerator").GetBSTR(), &entries)) && entries)
        entries->get_length(&count);
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> entry;
        if (FAILED(entries->get_item(i, &entry)) || !entry)
            continue;
        const std::uint32_t bit = CConversions::to_uint(GetNodeValueByXPath(entry, L"./@value", L"0").c_str(), 10);
        // Equality, not overlap: a mask of 6 takes an entry of value 6 and skips entries of 2 and
        // 4.
        if (bit != m_bitMask)
            continue;
        const _bstr_t label = GetNodeValueByXPath(entry, L"./@label", L"");
        std::size_t row = 0;
        while (row < m_rows.size() && m_rows[row]->GetValue() != bit)
            ++row;
        if (row == m_rows.size()) {
            // Both lists grow in the same step to keep the index valid for both. The empty start
            // text means an entry without a tooltip sets none.
            m_rows.push_back(std::make_unique<CLEDItem>(ViewWindow(), bit));
            m_rowTooltips.emplace_back(L"");
            created = true;
        }
        CLEDItem& led = *m_rows[row];
        if (led.GetItemWindowTextBstr() != label)
            led.SetLabel(label, MeasureTextWidth(label, static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))));
        led.SetColor(LEDStatusColor(GetNodeValueByXPath(entry, L"./@status", L"")));
        // With bit 4, a value of 5 lights the LED (5 & 4 = 4) and a value of 3 leaves it dark.
        led.SetLit(IsOn(value, bit));
        const _bstr_t tooltip = GetNodeValueByXPath(entry, L"./@tooltip", L"");
        if (tooltip != m_rowTooltips[row]) {
            m_rowTooltips[row] = tooltip;
            ShowTooltipOn({led.GetControlWindow(), led.GetLabelWindow()}, tooltip);
        }
    }
    if (created)
        ArrangeRows();

    ReadInconsistentFlag(controlData);
    m_enabled = true;
    UpdateEnableState();
    UpdateStateIcon();
    return created;
}

void CFdtBitControl::UpdateStateIcon()
{
    ApplyState(DisplayState(), m_semanticErrorText, m_hWnd, true);
}

void CFdtBitControl::UpdateEnableState()
{
    const bool enable = CFdtControlBase::IsEditable();
    for (const auto& row : m_rows)
        row->Enable(enable);
}

SIZE CFdtBitControl::GetSize()
{
    if (!m_hWnd)
        return SIZE{0, 0};
    int widest = 0;
    for (const auto& row : m_rows)
        widest = std::max(widest, row->GetWidth());
    const int n = static_cast<int>(m_rows.size());
    // Rows stand 25 apart and the last one has no gap of 5 below it: one row gives 20, three give
    // 70. Without rows the height is 0, not -5.
    return SIZE{m_iconGap + m_controlGap + 16 + widest, n ? 25 * n - 5 : 0};
}

void CFdtBitControl::SetPosition(int x, int y)
{
    if (!m_hWnd)
        return;
    // Only the icon is moved by the difference; the rows follow because ArrangeRows computes their
    // places from it again.
    const POINT at = PositionOf({m_hWnd});
    OffsetWindow(m_hWnd, x - at.x, y - at.y);
    ArrangeRows();
}

void CFdtBitControl::ArrangeRows()
{
    if (!m_hWnd)
        return;
    const POINT at = PositionOf({m_hWnd});
    int y = at.y;
    for (const auto& row : m_rows) {
        row->MoveTo(at.x + 16 + m_controlGap, y);
        y += 25;
    }
}
