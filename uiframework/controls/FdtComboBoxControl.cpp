/*
 * Keeps a drop-down list in step with ControlData and reports the user's picks. Update loads
 * choices, selection, flags and texts from the XML with events blocked; a pick travels the other
 * way, from the reflected command through OnSelChange to the controller. Both paths use m_choices
 * to translate between a list index and a choice.
 */
#include "uiframework/controls/FdtComboBoxControl.h"

#include "uiframework/controls/BlockEvents.h"
#include "uiframework/shell/UIEvents.h"
#include "uiframework/shell/UIHelpers.h"

CFdtComboBoxControl::CFdtComboBoxControl(long controlId, IApplicationView* view, IUIController* controller,
                                         bool enableIconTooltip, bool showInstanceDatasetIcon)
    : CFdtComboBoxBase(controlId, view, controller, enableIconTooltip, showInstanceDatasetIcon)
{
}

CFdtComboBoxControl::~CFdtComboBoxControl()
{
    // Runs here while the members of this class still exist; the qualified name fixes the call at
    // compile time.
    CFdtComboBoxControl::Destroy();
}

bool CFdtComboBoxControl::Update(IXMLDOMNode* controlData)
{
    // Comes before the refill and the new selection: OnSelChange neither fires nor touches the
    // icon while m_blockEvents is set.
    CBlockEvents block(&m_blockEvents);
    m_hasValue = false;
    m_valueIndex = -1;
    m_refreshing = false;
    if (ReadChoiceCollection(controlData))
        FillList();
    if (GetNodeValueByXPath(controlData, L"./@available", L"") == L"0") {
        if (m_hWnd)
            ::SendMessageW(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        m_available = false;
    } else {
        m_available = true;
    }
    _bstr_t value;
    if (GetOptionalNodeValue(controlData, L"./@value", value)) {
        const long index = m_choices.SelectByTag(value);
        if (m_hWnd)
            ::SendMessageW(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        // The presence of the attribute counts, whatever index the lookup gave.
        m_hasValue = true;
        m_valueIndex = index;
    } else if (m_hWnd) {
        ::SendMessageW(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    }
    ReadSemanticError(controlData);
    ReadTooltip(controlData, m_labelWindow);
    ReadUnit(controlData, m_unitWindow);
    ReadLabel(controlData, m_labelWindow);
    ReadRefreshing(controlData);
    // Must precede UpdateEnableState, which reads m_enabled through IsEditable.
    m_enabled = ReadFlag(controlData, L"./@enabled");
    UpdateEnableState();
    SetVisible(ReadFlag(controlData, L"./@visible"));
    ReadModified(controlData);
    UpdateStateIcon();
    return false;
}

void CFdtComboBoxControl::UpdateEnableState()
{
    // A read-only control keeps the enable state its window already has.
    if (!IsReadOnly() && m_hWnd)
        ::EnableWindow(m_hWnd, IsEditable());
}

void CFdtComboBoxControl::SetChoices(const CChoiceCollection& choices)
{
    m_choices = choices;
    FillList();
}

void CFdtComboBoxControl::FillList()
{
    // Without a window the choices are only stored, and the fill is not counted.
    if (!m_hWnd)
        return;
    ++m_fills;
    FillItems();
}

void CFdtComboBoxControl::SetVisible(bool visible)
{
    const int show = visible ? SW_SHOW : SW_HIDE;
    for (HWND window : {m_hWnd, m_labelWindow, m_unitWindow, m_iconWindow})
        if (window && ::IsWindow(window))
            ::ShowWindow(window, show);
}

void CFdtComboBoxControl::OnSelChange()
{
    if (m_controller && !m_blockEvents && m_hWnd) {
        const long index = static_cast<long>(::SendMessageW(m_hWnd, CB_GETCURSEL, 0, 0));
        CComboBoxSetEventImpl event(m_viewId, m_controlId, m_tag, m_choices.GetAt(index), index,
                                    m_showInstanceDatasetIcon);
        // A handler that rebuilt the view took this control with it.
        if (!FireValueEvent(event, m_blockEvents))
            return;
    }
    // Reached also without a controller. After an event, FireValueEvent has already stored any
    // error that came back.
    if (!m_blockEvents)
        UpdateStateIcon();
}

LRESULT CFdtComboBoxControl::OnReflectedCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    switch (HIWORD(wParam)) {
    case CBN_SELCHANGE:
        // The control may be gone after this call, so nothing of it is touched before returning.
        OnSelChange();
        return 0;
    case CBN_DROPDOWN:
        OnDropDown();
        return 0;
    default:
        handled = FALSE;
        return 0;
    }
}
