/*
 * Lays out one radio button per choice and keeps buttons, selection and icon in step. The choices
 * and the arrangement have to be set before Create, which turns them into windows; Update then
 * takes selection and flags from the ControlData, with events blocked meanwhile. A pick arrives in
 * OnOptionSelected, which changes m_choices first and then fires the event. Each option pairs its
 * button with a static caption, and EnableOptions swaps which of the two shows the text.
 */
#include "uiframework/controls/FdtOptionControl.h"

#include "platform/controls/StaticControl.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/controls/BlockEvents.h"
#include "uiframework/controls/ControlWindows.h"
#include "uiframework/shell/DefaultLabelWidth.h"
#include "uiframework/shell/IconTable.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIEvents.h"
#include "uiframework/shell/UIHelpers.h"

#include <algorithm>

CFdtOptionControl::CFdtOptionControl(long controlId, IApplicationView* view, IUIController* controller,
                                     bool enableIconTooltip, bool showInstanceDatasetIcon)
    : CFdtControlBase(controlId, view, controller, enableIconTooltip, showInstanceDatasetIcon)
{
    // The size is that of one option, not of the group: with the spacing of 10, options step by
    // 210 across or 26 down.
    SetLabelledGeometry(DefaultLabelWidth() + 50, 200, 16);
}

CFdtOptionControl::~CFdtOptionControl()
{
    CFdtOptionControl::Destroy();
}

void CFdtOptionControl::Create()
{
    // A second run would append a second set of buttons to m_options.
    if (m_labelWindow)
        return;
    HWND parent = ViewWindow();
    m_labelWindow = CreateLabelWindow();
    m_iconWindow = CreateStateIconWindow();
    const int x0 = ControlLeft();
    int x = x0;
    int y = 0;
    const unsigned long k = m_itemsEachLine;
    HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    for (long i = 0; i < m_choices.GetCount(); ++i) {
        const CChoice& choice = m_choices.GetAt(i);
        auto option = std::make_unique<COptionButton>(this, choice.GetTag(), choice.GetCaption());
        DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | BS_AUTORADIOBUTTON;
        if (i == 0)
            style |= WS_GROUP | WS_TABSTOP;
        RECT place{x, y, x + m_controlWidth, y + m_controlHeight};
        option->Create(parent, place, L"", style);
        if (option->m_hWnd) {
            ::SendMessageW(option->m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
            // Created without WS_VISIBLE, as an enabled button shows its own text; the caption
            // takes over when EnableOptions disables the option.
            option->m_captionWindow = controls::CreateChild(L"Static", WS_CHILD | WS_CLIPCHILDREN | SS_NOTIFY, x + 16,
                                                            y - 1, m_controlWidth - 16, m_controlHeight, parent);
            SetWindowTextOf(option->m_hWnd, choice.GetCaption());
            SetWindowTextOf(option->m_captionWindow, choice.GetCaption());
            const bool selected =
                choice.GetTag() == m_choices.GetSelected().GetTag() && !m_choices.GetSelected().IsEmpty();
            ::SendMessageW(option->m_hWnd, BM_SETCHECK, selected ? BST_CHECKED : BST_UNCHECKED, 0);
            // Puts the button directly behind the previous one in the z-order, which keyboard
            // navigation follows, so that no caption stands between two buttons.
            if (!m_options.empty() && m_options.back()->m_hWnd)
                ::SetWindowPos(option->m_hWnd, m_options.back()->m_hWnd, 0, 0, 0, 0,
                               SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
        }
        // Kept even when its window could not be created, so loops over m_options have to test
        // m_hWnd.
        m_options.push_back(std::move(option));
        const unsigned long count = static_cast<unsigned long>(i) + 1;
        // From the second option on, a count that is a multiple of k ends the row, or the column
        // when not horizontal. With k = 3 the option at i = 2 gives count 3, so the fourth starts
        // at x0, 26 lower, or at y = 0, 210 further right. With k = 0 nothing wraps, and the test
        // keeps the remainder from dividing by zero.
        if (k != 0 && i >= 1 && count % k == 0) {
            if (m_horizontal) {
                x = x0;
                y += m_spacing + m_controlHeight;
            } else {
                x += m_spacing + m_controlWidth;
                y = 0;
            }
        } else if (m_horizontal) {
            x += m_spacing + m_controlWidth;
        } else {
            y += m_spacing + m_controlHeight;
        }
    }
}

void CFdtOptionControl::Destroy()
{
    m_options.clear();
    controls::DestroyChild(m_labelWindow);
    controls::DestroyChild(m_iconWindow);
}

bool CFdtOptionControl::Update(IXMLDOMNode* controlData)
{
    CBlockEvents block(&m_blockEvents);
    ReadTooltip(controlData, m_labelWindow);
    ReadLabel(controlData, m_labelWindow);
    ReadAvailable(controlData);
    ReadSemanticError(controlData);
    ReadModified(controlData);
    ReadRefreshing(controlData);
    _bstr_t value;
    // Without a value the first choice is selected, so an earlier selection does not survive such
    // an update.
    m_choices.SelectByTag(GetOptionalNodeValue(controlData, L"./@value", value) ? value : m_choices.GetAt(0).GetTag());
    CheckSelected();
    m_enabled = ReadFlag(controlData, L"./@enabled");
    UpdateEnableState();
    UpdateStateIcon();
    return false;
}

void CFdtOptionControl::UpdateEnableState()
{
    if (!IsReadOnly())
        EnableOptions(IsEditable());
}

void CFdtOptionControl::SetPosition(int x, int y)
{
    // Taken once before anything moves, since the position is computed from the windows
    // themselves. Going from (10, 20) to (30, 25) shifts each window by (20, 5), which keeps the
    // layout.
    const POINT now = GetPosition();
    const int dx = x - now.x;
    const int dy = y - now.y;
    for (HWND window : AllWindows())
        OffsetWindow(window, dx, dy);
}

void CFdtOptionControl::SetChoices(const CChoiceCollection& choices)
{
    m_choices = choices;
    if (m_choices.GetSelected().IsEmpty() && m_choices.GetCount() > 0)
        m_choices.SelectByTag(m_choices.GetAt(0).GetTag());
}

void CFdtOptionControl::SetArrangement(bool horizontal, unsigned long itemsEachLine)
{
    m_horizontal = horizontal;
    m_itemsEachLine = itemsEachLine;
}

void CFdtOptionControl::CheckSelected()
{
    const CChoice& selected = m_choices.GetSelected();
    // Each button is set explicitly, because BM_SETCHECK, unlike a click, does not clear the
    // others of the group. An empty selection unchecks them all.
    for (const auto& option : m_options) {
        if (!option->m_hWnd)
            continue;
        const bool check = !selected.IsEmpty() && option->GetTag() == selected.GetTag();
        ::SendMessageW(option->m_hWnd, BM_SETCHECK, check ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

void CFdtOptionControl::EnableOptions(bool enable)
{
    for (const auto& option : m_options) {
        HWND button = option->m_hWnd;
        HWND caption = option->m_captionWindow;
        if (!button)
            continue;
        // An option counts as enabled only with its button enabled and its caption hidden. One
        // that already fits is skipped, which spares it the text changes and the focus move below.
        const bool shown = ::IsWindowEnabled(button) && !(caption && ::IsWindowVisible(caption));
        if (shown == enable)
            continue;
        if (enable) {
            SetWindowTextOf(caption, option->GetCaption());
            SetWindowTextOf(button, option->GetCaption());
            ::EnableWindow(button, TRUE);
            if (caption)
                ::ShowWindow(caption, SW_HIDE);
        } else {
            // Read before the button is disabled, as that can take the focus away. The parent then
            // gets the focus, also when no window has it, so that keys do not go to a disabled
            // button.
            const bool focused = ::GetFocus() == button;
            ::EnableWindow(button, FALSE);
            SetWindowTextOf(button, L"");
            if (caption)
                ::ShowWindow(caption, SW_SHOW);
            if (focused || ::GetFocus() == nullptr)
                ::SetFocus(::GetParent(button));
        }
    }
}

void CFdtOptionControl::OnOptionSelected(const _bstr_t& tag)
{
    if (!m_choices.GetSelected().IsEmpty() && tag == m_choices.GetSelected().GetTag())
        return;
    // Must precede the event, which carries the new selection.
    m_choices.SelectByTag(tag);
    if (m_controller && !m_blockEvents) {
        COptionSetEventImpl event(m_viewId, m_controlId, m_tag, m_choices.GetSelected(), m_showInstanceDatasetIcon);
        // A handler that rebuilt the view took this control with it.
        if (!FireValueEvent(event, m_blockEvents))
            return;
    }
    UpdateStateIcon();
}

void CFdtOptionControl::UpdateStateIcon()
{
    // The first matching case wins: a modified value with a semantic error shows kStateInvalid and
    // the error text.
    int state = kStateNormal;
    _bstr_t error = L"";
    if (!IsAvailable()) {
        state = kStateNotAvailable;
    } else if (HasSemanticError()) {
        state = kStateInvalid;
        error = GetSemanticErrorText();
    } else if (m_modified) {
        state = kStateModified;
    } else if (m_showInstanceDatasetIcon) {
        state = kStateDataSet;
    } else if (m_refreshing) {
        state = kStateRefreshing;
    }
    ApplyState(state, error, m_iconWindow, false);
}

std::vector<HWND> CFdtOptionControl::BoundingWindows() const
{
    // Every option counts: with one option a line the first line holds two, and a rectangle of the
    // lines' ends alone would leave the second one to the next row.
    std::vector<HWND> windows{m_labelWindow, m_iconWindow};
    for (const auto& option : m_options)
        windows.push_back(option->m_hWnd);
    return windows;
}

// Unlike BoundingWindows this includes the captions: they must move along, but are not measured,
// as they start a pixel above their buttons.
std::vector<HWND> CFdtOptionControl::AllWindows() const
{
    std::vector<HWND> windows{m_labelWindow, m_iconWindow};
    for (const auto& option : m_options) {
        windows.push_back(option->m_hWnd);
        windows.push_back(option->m_captionWindow);
    }
    return windows;
}
