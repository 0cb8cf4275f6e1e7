/*
 * Implements the shared part of a view's controls: it reads common ControlData attributes into
 * flags and cached texts, turns a state into an icon and tooltip, and places a group of windows as
 * one item. The readers fill the flags, DisplayState ranks them into one state, and ApplyState
 * shows that state and tells the view when it changed. Events go out through FireEvent, which
 * notices when a handler deletes the control during the call. Geometry has to be set before the
 * label and icon windows are created, because their creation uses the stored sizes.
 */
#include "uiframework/controls/FdtControlBase.h"

#include "dtmframework/foundation/Conversions.h"
#include "platform/controls/StaticControl.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/controls/ControlWindows.h"
#include "uiframework/shell/ApplicationView.h"
#include "uiframework/shell/IconTable.h"
#include "uiframework/shell/TextResource.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIEvents.h"
#include "uiframework/shell/UIHelpers.h"

#include <algorithm>
#include <climits>

namespace {

// Only the exact text "1" counts: an absent attribute and the text "true" both give false, unlike
// ReadFlag, where both give true.
bool IsOne(IXMLDOMNode* node, const wchar_t* xpath)
{
    _bstr_t value;
    return GetOptionalNodeValue(node, xpath, value) && value == L"1";
}

} // namespace

CFdtControlBase::CFdtControlBase(long controlId, IApplicationView* view, IUIController* controller,
                                 bool enableIconTooltip, bool showInstanceDatasetIcon)
    : m_view(view), m_controller(controller), m_controlId(controlId),
      m_showInstanceDatasetIcon(showInstanceDatasetIcon), m_enableIconTooltip(enableIconTooltip)
{
}

CFdtControlBase::~CFdtControlBase()
{
    *m_alive = false;
}

bool CFdtControlBase::IsEditable()
{
    // Without a controller the enabled flag alone decides.
    return m_enabled && (!m_controller || m_controller->IsEditingAllowed());
}

void CFdtControlBase::SetStateIcon(HWND window, HICON icon)
{
    if (window && ::IsWindow(window))
        ::SendMessageW(window, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

void CFdtControlBase::SetLabelLines(int lines)
{
    m_labelLines = lines;
    // A single line leaves the height as it was. With a text line of 16 pixels, three lines give
    // 48. SetLabelledGeometry writes the same field, so the later call wins.
    if (lines > 1)
        m_labelHeight = lines * GetTextHeight(ViewWindow(), L"(", nullptr);
}

void CFdtControlBase::SetSemanticError(const _bstr_t& text)
{
    m_semanticError = true;
    m_semanticErrorText = text;
}

void CFdtControlBase::ClearSemanticError()
{
    m_semanticError = false;
    m_semanticErrorText = L"";
}

void CFdtControlBase::ReadModified(IXMLDOMNode* node)
{
    m_modified = IsOne(node, L"./@modified");
}

void CFdtControlBase::ReadSimulated(IXMLDOMNode* node)
{
    m_simulated = IsOne(node, L"./@simulated");
}

void CFdtControlBase::ReadRefreshing(IXMLDOMNode* node)
{
    m_refreshing = IsOne(node, L"./@refreshing");
}

void CFdtControlBase::ReadAvailable(IXMLDOMNode* node)
{
    _bstr_t value;
    // Only a present "0" makes the control unavailable; an absent attribute or any other text
    // leaves it available.
    m_available = !(GetOptionalNodeValue(node, L"./@available", value) && value == L"0");
}

void CFdtControlBase::ReadSemanticError(IXMLDOMNode* node)
{
    _bstr_t value;
    // Presence alone raises the error, even with an empty text; an absent attribute clears the
    // flag.
    m_semanticError = GetOptionalNodeValue(node, L"./@semanticError", value);
    m_semanticErrorText = value;
}

bool CFdtControlBase::ReadLabel(IXMLDOMNode* node, HWND labelWindow)
{
    _bstr_t value;
    // Without a window the text is not stored either, so a later read with a window still sees a
    // difference and sets it. An absent attribute keeps the old label.
    if (!GetOptionalNodeValue(node, L"./@label", value) || !labelWindow || value == m_label)
        return false;
    m_label = value;
    SetWindowTextOf(labelWindow, value);
    return true;
}

bool CFdtControlBase::ReadUnit(IXMLDOMNode* node, HWND unitWindow)
{
    _bstr_t value;
    // Follows the rule of ReadLabel, with m_unit as the remembered text.
    if (!GetOptionalNodeValue(node, L"./@unit", value) || !unitWindow || value == m_unit)
        return false;
    m_unit = value;
    SetWindowTextOf(unitWindow, value);
    return true;
}

void CFdtControlBase::ReadTooltip(IXMLDOMNode* node, HWND window)
{
    if (!window)
        return;
    const _bstr_t value = GetTooltipText(node);
    // An absent attribute reads as empty and so removes the tooltip. m_tooltip remembers one text
    // whatever the window, so passing a second window with the same text does nothing.
    if (value == m_tooltip)
        return;
    m_tooltip = value;
    if (value.length())
        AddTooltip(window, value);
    else
        RemoveTooltip(window);
}

_bstr_t CFdtControlBase::GetTooltipText(IXMLDOMNode* node)
{
    return GetNodeValueByXPath(node, L"./@tooltip", L"");
}

void CFdtControlBase::ReadHelpContextId(IXMLDOMNode* node)
{
    // "-1" stands in for an absent attribute, so an explicit "-1" also leaves the stored id alone.
    const _bstr_t value = GetNodeValueByXPath(node, L"./@helpContextID", L"-1");
    if (value != L"-1")
        m_helpContextId = CConversions::to_ulong(value.c_str(), 10);
}

bool CFdtControlBase::ReadFlag(IXMLDOMNode* node, const wchar_t* xpath)
{
    _bstr_t value;
    if (!GetOptionalNodeValue(node, xpath, value))
        return true;
    return CConversions::to_bool(value);
}

_bstr_t CFdtControlBase::GetStateTooltip(int state)
{
    ITextResource* texts = m_controller ? m_controller->GetTextResource() : nullptr;
    if (!texts)
        return L"";
    switch (state) {
    case kStateRefreshing:
        return texts->GetText(29);
    case kStateSimulated:
        return texts->GetText(_bstr_t(L"TOOLTIP_SIMULATED_VALUE"));
    case kStateDataSet:
        return texts->GetText(36);
    case kStateModified:
        return texts->GetText(30);
    case kStateInvalid:
        return texts->GetText(35);
    case kStateNotAvailable:
        return texts->GetText(28);
    default:
        return L"";
    }
}

int CFdtControlBase::StateIconId(int state, bool sharedMapping)
{
    // 34 is also the icon of the normal state. A modified control therefore looks normal under the
    // shared mapping, and a simulated one does under the direct mapping.
    switch (state) {
    case kStateRefreshing:
        return 16;
    case kStateSimulated:
        return sharedMapping ? 23 : 34;
    case kStateDataSet:
        return 6;
    case kStateModified:
        return sharedMapping ? 34 : 31;
    case kStateInvalid:
        return 30;
    case kStateNotAvailable:
        return 29;
    default:
        return 34;
    }
}

void CFdtControlBase::ShowStateIcon(HWND window)
{
    SetStateIcon(window, GetIconById(StateIconId(m_state, true)));
}

void CFdtControlBase::ApplyState(int state, const _bstr_t& errorText, HWND iconWindow, bool sharedMapping)
{
    // Taken before m_state is overwritten, because the direct mapping needs the answer again at
    // the end.
    const bool changed = state != m_state;
    if (sharedMapping) {
        if (changed) {
            // Has to be stored first: ShowStateIcon picks the icon from m_state, and the view can
            // ask for the state through GetState.
            m_state = state;
            ShowStateIcon(iconWindow);
            if (m_view)
                m_view->UpdateViewState(m_controlId);
        }
    } else {
        SetStateIcon(iconWindow, GetIconById(StateIconId(state, false)));
    }
    _bstr_t tooltip = state == kStateInvalid ? errorText : _bstr_t(L"");
    // The simulated state is not in this list, so it ends with no tooltip. An invalid state shows
    // its error text even when icon tooltips are off.
    if (m_enableIconTooltip &&
        (state == kStateNotAvailable || state == kStateRefreshing || state == kStateModified || state == kStateDataSet))
        tooltip = GetStateTooltip(state);
    if (tooltip.length()) {
        // The view is called only for a text that differs from the one shown. Clearing
        // m_iconTooltip on removal lets the same text be added again later.
        if (tooltip != m_iconTooltip) {
            m_iconTooltip = tooltip;
            AddTooltip(iconWindow, tooltip);
        }
    } else {
        RemoveTooltip(iconWindow);
        m_iconTooltip = L"";
    }
    // The direct mapping stores the state only now, after the icon and tooltip, and still before
    // the view is told.
    if (!sharedMapping && changed) {
        m_state = state;
        if (m_view)
            m_view->UpdateViewState(m_controlId);
    }
}

int CFdtControlBase::MeasureTextWidth(const _bstr_t& text, HFONT font)
{
    return GetTextWidth(ViewWindow(), text, font);
}

_bstr_t CFdtControlBase::GetWindowTextOf(HWND window)
{
    if (!window || !::IsWindow(window))
        return L"";
    const int length = ::GetWindowTextLengthW(window);
    // One extra character for the terminating null: a length of 5 needs a buffer of 6. The
    // reported length can exceed the real one, so the text is cut to what was copied.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = ::GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(std::max(copied, 0)));
    return _bstr_t(text);
}

void CFdtControlBase::SetWindowTextOf(HWND window, const _bstr_t& text)
{
    if (window && ::IsWindow(window))
        ::SetWindowTextW(window, text.c_str());
}

void CFdtControlBase::OffsetWindow(HWND window, int dx, int dy)
{
    if (!window || !::IsWindow(window))
        return;
    // SetWindowPos takes parent coordinates for a child window, so the offset is added to the
    // place in the parent. SWP_NOSIZE makes the two zero sizes ignored.
    const RECT place = controls::PlaceInParent(window);
    ::SetWindowPos(window, nullptr, place.left + dx, place.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::InvalidateRect(window, nullptr, TRUE);
}

RECT CFdtControlBase::BoundingRectOf(const std::vector<HWND>& windows)
{
    RECT bounds{};
    bool any = false;
    for (HWND window : windows) {
        if (!window || !::IsWindow(window))
            continue;
        RECT r{};
        ::GetWindowRect(window, &r);
        // The first window found replaces the zero rectangle. Merging with it instead would
        // stretch the bounds to the screen origin: windows spanning 100 to 150 and 160 to 260 must
        // give 100 to 260, not 0 to 260.
        if (!any) {
            bounds = r;
            any = true;
        } else {
            bounds.left = std::min(bounds.left, r.left);
            bounds.top = std::min(bounds.top, r.top);
            bounds.right = std::max(bounds.right, r.right);
            bounds.bottom = std::max(bounds.bottom, r.bottom);
        }
    }
    return bounds;
}

SIZE CFdtControlBase::SizeOf(const std::vector<HWND>& windows) const
{
    const RECT r = BoundingRectOf(windows);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

POINT CFdtControlBase::PositionOf(const std::vector<HWND>& windows) const
{
    const RECT r = BoundingRectOf(windows);
    POINT topLeft{r.left, r.top};
    // Without a view window the result stays in screen coordinates.
    if (HWND view = ViewWindow())
        ::ScreenToClient(view, &topLeft);
    return topLeft;
}

void CFdtControlBase::MoveTo(const std::vector<HWND>& bounding, const std::vector<HWND>& windows, int x, int y)
{
    // One offset for all windows keeps their spacing. From (10, 20) to (30, 25) each window moves
    // by 20 and 5, and a zero offset returns early without repainting.
    const POINT now = PositionOf(bounding);
    const int dx = x - now.x;
    const int dy = y - now.y;
    if (dx == 0 && dy == 0)
        return;
    for (HWND window : windows)
        OffsetWindow(window, dx, dy);
}

HWND CFdtControlBase::ViewWindow() const
{
    return m_view ? m_view->GetHwnd() : nullptr;
}

void CFdtControlBase::SetLabelledGeometry(int labelWidth, int controlWidth, int controlHeight, int labelHeight)
{
    m_labelWidth = labelWidth;
    m_labelHeight = labelHeight;
    // These gaps feed ControlLeft: a label width of 120 puts the control at 120 + 0 + 16 + 10 =
    // 146.
    m_iconGap = 0;
    m_controlGap = 10;
    m_controlWidth = controlWidth;
    m_controlHeight = controlHeight;
}

void CFdtControlBase::SetUnitGeometry(int unitWidth, int unitHeight)
{
    m_unitGap = 10;
    m_unitWidth = unitWidth;
    m_unitHeight = unitHeight;
}

HWND CFdtControlBase::CreateLabelWindow(DWORD style) const
{
    return controls::CreateChild(L"Static", WS_CHILD | WS_VISIBLE | style, 0, 0, m_labelWidth, m_labelHeight,
                                 ViewWindow());
}

HWND CFdtControlBase::CreateStateIconWindow()
{
    HWND icon = controls::CreateChild(L"Static", WS_CHILD | WS_VISIBLE | SS_ICON | SS_NOTIFY, m_labelWidth + m_iconGap,
                                      0, 16, 16, ViewWindow());
    // Matches the initial m_state of normal. The shared mapping sets an icon only on a change, so
    // the first one has to be right from the start.
    SetStateIcon(icon, GetIconById(34));
    return icon;
}

int CFdtControlBase::DisplayState() const
{
    // The order is the priority: an unavailable control with a semantic error shows as
    // unavailable. The modified and simulated flags play no part here.
    if (!m_available)
        return kStateNotAvailable;
    if (m_semanticError)
        return kStateInvalid;
    if (m_showInstanceDatasetIcon)
        return kStateDataSet;
    if (m_refreshing)
        return kStateRefreshing;
    return kStateNormal;
}

void CFdtControlBase::ReadInconsistentFlag(IXMLDOMNode* node)
{
    _bstr_t inconsistent;
    // Writes the same error fields as ReadSemanticError, so the reader called last decides.
    if (GetOptionalNodeValue(node, L"./@inconsistentFlag", inconsistent))
        SetSemanticError(inconsistent);
    else
        ClearSemanticError();
}

void CFdtControlBase::ShowTooltipOn(std::initializer_list<HWND> windows, const _bstr_t& text)
{
    for (HWND window : windows) {
        if (text.length())
            AddTooltip(window, text);
        else
            RemoveTooltip(window);
    }
}

// False can mean blocked, no controller or deleted; only the deleted flag tells them apart.
bool CFdtControlBase::FireEvent(CUIEventBase& event, bool blocked, bool* deleted)
{
    if (deleted)
        *deleted = false;
    if (!m_controller || blocked)
        return false;
    const std::weak_ptr<bool> alive = m_alive;
    // Shares ownership of the flag, so it can still be read after the control and its own m_alive
    // are gone.
    const std::shared_ptr<bool> keep = alive.lock();
    m_controller->FireEvent(&event);
    if (!*keep) {
        if (deleted)
            *deleted = true;
        return false;
    }
    return true;
}

bool CFdtControlBase::FireValueEvent(CUIEventBase& event, bool blocked)
{
    bool deleted = false;
    // The return value is ignored because it is false for a blocked event too. In that case the
    // control still exists and this method returns true.
    FireEvent(event, blocked, &deleted);
    if (deleted)
        return false;
    // An event without an error leaves an earlier semantic error in place.
    if (event.IsError())
        SetSemanticError(event.GetErrorText());
    return true;
}

void CFdtControlBase::AddTooltip(HWND window, const _bstr_t& text)
{
    if (m_view && window)
        m_view->AddToolTip(window, text);
}

void CFdtControlBase::RemoveTooltip(HWND window)
{
    if (m_view && window)
        m_view->RemoveToolTip(window);
}

void GetFirstAndLastTabItem(HWND dialog, HWND& first, HWND& last)
{
    // A null start yields the first tab stop, and stepping back from it wraps round to the last.
    // If there is no tab stop, both results are null.
    first = ::GetNextDlgTabItem(dialog, nullptr, FALSE);
    last = first ? ::GetNextDlgTabItem(dialog, first, TRUE) : nullptr;
    if (!last)
        last = first;
}
