/*
 * Shows the DTM's value in a drop-down list and sends the user's choice as an event once it is
 * confirmed. Update brings in choices, value and state from a node and remembers the value's index
 * both for comparison and for undoing. The reflected notifications and the Return key lead to
 * Commit, which compares the selection with that index and fires the event. The handler may
 * destroy this control, so after a false result from Commit no member may be touched. A shared
 * block on events keeps Update and Destroy from sending anything.
 */
#include "uiframework/controls/FdtCustomComboBoxControl.h"

#include "platform/ui/GdiText.h"
#include "uiframework/controls/BlockEvents.h"
#include "uiframework/controls/ControlWindows.h"
#include "uiframework/shell/UIEvents.h"
#include "uiframework/shell/UIHelpers.h"

CFdtCustomComboBoxControl::CFdtCustomComboBoxControl(long controlId, IApplicationView* view, IUIController* controller,
                                                     bool enableIconTooltip, bool showInstanceDatasetIcon)
    : CFdtComboBoxBase(controlId, view, controller, enableIconTooltip, showInstanceDatasetIcon)
{
}

CFdtCustomComboBoxControl::~CFdtCustomComboBoxControl()
{
    // Called from this destructor so that the version with the event block runs; in the base
    // destructor this class's override would no longer be reached.
    CFdtCustomComboBoxControl::Destroy();
}

void CFdtCustomComboBoxControl::Destroy()
{
    // The focus leaving a field that goes sends nothing: a handler that rebuilt the view after a
    // commit would get the same choice again, and rebuild again.
    CBlockEvents block(&m_blockEvents);
    CFdtComboBoxBase::Destroy();
}

std::vector<HWND> CFdtCustomComboBoxControl::Windows() const
{
    std::vector<HWND> windows{m_labelWindow, m_hWnd, m_iconWindow};
    if (GetWindowTextOf(m_unitWindow).length())
        windows.push_back(m_unitWindow);
    return windows;
}

bool CFdtCustomComboBoxControl::IsEditable()
{
    return !IsReadOnly() && CFdtControlBase::IsEditable();
}

bool CFdtCustomComboBoxControl::Update(IXMLDOMNode* controlData)
{
    // Held for the whole update: hiding a field that has the focus makes it lose the focus, and
    // that notification would otherwise commit a half-updated selection.
    CBlockEvents block(&m_blockEvents);
    bool layoutChanged = false;
    m_hasValue = false;
    m_valueIndex = -1;
    m_refreshing = false;
    // Comes before the value, because the value's tag is looked up in these choices. A node
    // without choices keeps the present list.
    if (ReadChoiceCollection(controlData)) {
        FillItems();
        // The call stands on the left of the "or" so that it runs even when the layout has already
        // changed.
        layoutChanged = Widen() || layoutChanged;
    }
    if (GetNodeValueByXPath(controlData, L"./@available", L"") == L"0") {
        if (m_hWnd)
            ::SendMessageW(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        m_lastApplied = -1;
        m_available = false;
    } else {
        m_available = true;
    }
    _bstr_t value;
    if (GetOptionalNodeValue(controlData, L"./@value", value)) {
        // The DTM's value is a tag; from here on it is handled as an index into the choices.
        m_valueIndex = m_choices.SelectByTag(value);
        m_hasValue = true;
        // An open list keeps what the user highlights; undoing returns to the new value.
        if (m_hWnd && !::SendMessageW(m_hWnd, CB_GETDROPPEDSTATE, 0, 0))
            ::SendMessageW(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(m_valueIndex), 0);
        // Set even while the list is open. With choice 3 highlighted and a new value at index 1,
        // the list stays on 3, but undoing selects 1.
        m_lastApplied = m_valueIndex;
    } else {
        if (m_hWnd)
            ::SendMessageW(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        m_lastApplied = -1;
    }
    ReadSemanticError(controlData);
    ReadTooltip(controlData, m_labelWindow);
    ReadUnit(controlData, m_unitWindow);
    ReadLabel(controlData, m_labelWindow);
    layoutChanged = GrowLabel() || layoutChanged;
    ReadRefreshing(controlData);
    // Acts on a change only, since UpdateEnableState closes the list and would otherwise shut it
    // under the user at every refresh.
    if (const bool enabled = ReadFlag(controlData, L"./@enabled"); enabled != m_enabled) {
        m_enabled = enabled;
        UpdateEnableState();
    }
    const bool visible = ReadFlag(controlData, L"./@visible");
    // Goes over all windows, not just those counted for the size, so a unit without text is hidden
    // as well.
    for (HWND window : AllWindows())
        if (window && ::IsWindow(window))
            ::ShowWindow(window, visible ? SW_SHOW : SW_HIDE);
    ReadModified(controlData);
    UpdateStateIcon();
    return layoutChanged;
}

// Grows the label and does not shrink it. A label 16 high whose text wraps to 39 becomes 39 high
// at the same width; a shorter text later leaves it at 39.
bool CFdtCustomComboBoxControl::GrowLabel()
{
    if (!m_autoIncreaseLabelHeight || !m_labelWindow)
        return false;
    const RECT place = controls::PlaceInParent(m_labelWindow);
    // Starts with no height at the label's width; the measuring call moves the bottom down.
    // Without a device context the height stays 0 and nothing is resized.
    RECT needed{place.left, place.top, place.right, place.top};
    if (HDC dc = ::GetDC(m_labelWindow)) {
        // A fresh device context has the system font, so the label's font is selected for
        // measuring and the old one put back before release.
        HGDIOBJ old = ::SelectObject(dc, controls::GuiFont());
        std::wstring text = GetWindowTextOf(m_labelWindow).wstr();
        ::DrawTextExW(dc, text.data(), -1, &needed, DT_CALCRECT | DT_WORDBREAK, nullptr);
        ::SelectObject(dc, old);
        ::ReleaseDC(m_labelWindow, dc);
    }
    if (needed.bottom - needed.top <= place.bottom - place.top)
        return false;
    ::MoveWindow(m_labelWindow, place.left, place.top, place.right - place.left, needed.bottom - needed.top, TRUE);
    return true;
}

void CFdtCustomComboBoxControl::UpdateEnableState()
{
    if (!m_hWnd)
        return;
    ::SendMessageW(m_hWnd, CB_SHOWDROPDOWN, FALSE, 0);
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CFdtCustomComboBoxControl::SetChoices(const CChoiceCollection& choices)
{
    m_choices.Assign(choices);
    FillItems();
    Widen();
}

bool CFdtCustomComboBoxControl::Widen()
{
    const int before = m_controlWidth;
    for (long i = 0; i < m_choices.GetCount(); ++i) {
        const int needed = MeasureTextWidth(m_choices.GetAt(i).GetCaption(), controls::GuiFont()) + 20;
        // Widens in steps of 37 until caption plus 20 fits. From 100, a caption of 130 needs 150:
        // 137 is too small, 174 fits. The width carries on to the next choice and does not go back
        // down.
        while (needed > m_controlWidth)
            m_controlWidth += 37;
    }
    if (m_controlWidth == before)
        return false;
    if (m_hWnd) {
        const RECT field = controls::PlaceInParent(m_hWnd);
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, m_controlWidth, field.bottom - field.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The unit follows the field's new right edge and keeps its own height and top.
        if (m_unitWindow) {
            const RECT unit = controls::PlaceInParent(m_unitWindow);
            ::SetWindowPos(m_unitWindow, nullptr, field.left + m_controlWidth + m_unitGap, unit.top, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    return true;
}

void CFdtCustomComboBoxControl::SetUnit(const _bstr_t& text)
{
    if (!m_unitWindow)
        return;
    SetWindowTextOf(m_unitWindow, text);
    FitUnit();
}

// Needs an existing unit window, which SetUnit checks. A text 25 wide gives a window 35 wide; an
// unchanged width skips the resize and the repaint.
void CFdtCustomComboBoxControl::FitUnit()
{
    const int width = MeasureTextWidth(GetWindowTextOf(m_unitWindow), controls::GuiFont()) + 10;
    const RECT unit = controls::PlaceInParent(m_unitWindow);
    if (unit.right - unit.left == width)
        return;
    m_unitWidth = width;
    ::SetWindowPos(m_unitWindow, nullptr, 0, 0, width, unit.bottom - unit.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::RedrawWindow(m_unitWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

bool CFdtCustomComboBoxControl::Commit()
{
    // A commit inside the handler of one (the focus leaving while the handler loads a new layout)
    // sends nothing: the handler may be destroying this control's view.
    if (!m_controller || m_blockEvents || m_committing || !m_hWnd)
        return true;
    const long index = Selection();
    // Nothing selected (no value came, or it matched no choice): there is no choice to send.
    if (index < 0 || index >= m_choices.GetCount())
        return true;
    // An unmodified control sends nothing if the selection is the DTM's value, or if no value has
    // come. With the value at 2, selecting 3 is sent. Once m_modified is set, returning to 2 is
    // sent too.
    if (!m_modified && (!m_hasValue || index == m_valueIndex))
        return true;
    CComboBoxSetEventImpl event(m_viewId, m_controlId, m_tag, m_choices.GetAt(index), index, m_showInstanceDatasetIcon);
    m_committing = true;
    // A handler that rebuilt the view took this control with it.
    if (!FireValueEvent(event, m_blockEvents))
        return false;
    // Reached only while the control still exists; after a false result even resetting this flag
    // would write to freed memory.
    m_committing = false;
    return true;
}

void CFdtCustomComboBoxControl::Undo()
{
    // Goes back to the index of the last Update, not to the last choice sent; -1 clears the
    // selection. Setting it by message raises no selection notification, so this cannot lead to a
    // commit.
    if (m_hWnd)
        ::SendMessageW(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(m_lastApplied), 0);
}

LRESULT CFdtCustomComboBoxControl::OnReflectedCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    const bool editable = IsEditable();
    switch (HIWORD(wParam)) {
    case CBN_DROPDOWN:
        if (editable && m_hWnd) {
            SizeDroppedList();
            // Lets the notification travel on after the list has been sized.
            handled = FALSE;
        }
        return 0;
    case CBN_SELENDOK:
        // Puts the old choice back as soon as one is picked. An editable field waits for the
        // close-up, which commits.
        if (!editable)
            Undo();
        return 0;
    case CBN_CLOSEUP:
    case CBN_KILLFOCUS:
        if (!editable) {
            Undo();
            return 0;
        }
        // A Return pressed here but released in another field must not count later, so the focus
        // loss forgets it.
        if (HIWORD(wParam) == CBN_KILLFOCUS)
            m_returnDown = false;
        // The order matters: if Commit returns false the control is gone, and the second test,
        // which reads a member, is skipped.
        if (Commit() && !m_blockEvents)
            UpdateStateIcon();
        return 0;
    default:
        handled = FALSE;
        return 0;
    }
}

LRESULT CFdtCustomComboBoxControl::OnKeyDown(UINT, WPARAM key, LPARAM, BOOL& handled)
{
    // A Return that picks in the dropped list is the close-up's, not a commit of its own.
    if (key == VK_RETURN)
        m_returnDown = m_hWnd && !::SendMessageW(m_hWnd, CB_GETDROPPEDSTATE, 0, 0);
    handled = FALSE;
    return 0;
}

LRESULT CFdtCustomComboBoxControl::OnKeyUp(UINT, WPARAM key, LPARAM, BOOL&)
{
    // Key-ups stop here; only a Return whose key-down this field had commits.
    if (key == VK_RETURN && m_returnDown) {
        // Cleared before the commit, because afterwards the control may no longer exist.
        m_returnDown = false;
        if (IsEditable() && Commit())
            UpdateStateIcon();
    }
    return 0;
}

LRESULT CFdtCustomComboBoxControl::OnControlColor(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // Asked anew at each painting, so the repaint in UpdateEnableState is enough to change the
    // colour.
    const int face = IsEditable() ? COLOR_WINDOW : COLOR_BTNFACE;
    HDC dc = reinterpret_cast<HDC>(wParam);
    ::SetBkColor(dc, ::GetSysColor(face));
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    // A system brush belongs to Windows and must not be deleted. It matches the text background
    // set above, so text and field show one colour.
    return reinterpret_cast<LRESULT>(::GetSysColorBrush(face));
}
