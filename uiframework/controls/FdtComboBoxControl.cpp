#include "uiframework/controls/FdtComboBoxControl.h"

#include "platform/controls/StaticControl.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/controls/BlockEvents.h"
#include "uiframework/controls/ControlWindows.h"
#include "uiframework/shell/DefaultLabelWidth.h"
#include "uiframework/shell/FdtControlFactory.h"
#include "uiframework/shell/IconTable.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIEvents.h"
#include "uiframework/shell/UIHelpers.h"

CFdtComboBoxControl::CFdtComboBoxControl(long controlId, IApplicationView* view, IUIController* controller,
                                         bool enableIconTooltip, bool showInstanceDatasetIcon)
    : CFdtControlBase(controlId, view, controller, enableIconTooltip, showInstanceDatasetIcon)
{
    m_labelWidth = DefaultLabelWidth();
    m_labelHeight = 32;
    m_iconGap = 0;
    m_controlGap = 10;
    m_controlWidth = 150;
    m_controlHeight = 24;
    m_unitGap = 10;
    m_unitWidth = 30;
    m_unitHeight = 24;
}

CFdtComboBoxControl::~CFdtComboBoxControl()
{
    CFdtComboBoxControl::Destroy();
}

void CFdtComboBoxControl::Create()
{
    if (m_hWnd)
        return;
    HWND parent = ViewWindow();
    m_labelWindow = CreateLabelWindow();
    const int iconX = m_labelWidth + m_iconGap;
    m_iconWindow = CreateStateIconWindow();
    const int boxX = iconX + 16 + m_controlGap;
    RECT place{boxX, 0, boxX + m_controlWidth, m_controlHeight};
    ATL::CWindowImpl<CFdtComboBoxControl, ATL::CWindow, ATL::CNullTraits>::Create(
        parent, place, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST,
        WS_EX_CLIENTEDGE);
    if (m_hWnd)
        ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    m_unitWindow = controls::CreateChild(L"Static", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                                         boxX + m_controlWidth + m_unitGap, 0, m_unitWidth, m_unitHeight, parent);
}

void CFdtComboBoxControl::Destroy()
{
    controls::DestroyChild(m_labelWindow);
    controls::DestroyChild(m_unitWindow);
    controls::DestroyChild(m_iconWindow);
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

bool CFdtComboBoxControl::Update(IXMLDOMNode* controlData)
{
    CBlockEvents block(&m_blockEvents);
    m_hasValue = false;
    m_valueIndex = -1;
    m_refreshing = false;
    CComPtr<IXMLDOMNode> collection;
    if (SUCCEEDED(controlData->selectSingleNode(_bstr_t(L".//ChoiceCollection").GetBSTR(), &collection)) &&
        collection) {
        CChoiceCollection choices;
        CFdtControlFactory::ReadChoices(collection, choices);
        if (choices != m_choices) {
            m_choices = choices;
            FillList();
        }
    }
    const _bstr_t absent = L"\x1F absent \x1F";
    if (GetNodeValueByXPath(controlData, L"./@available", absent) == L"0") {
        if (m_hWnd)
            ::SendMessageW(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        m_available = false;
    } else {
        m_available = true;
    }
    const _bstr_t value = GetNodeValueByXPath(controlData, L"./@value", absent);
    if (value != absent) {
        const long index = m_choices.SelectByTag(value);
        if (m_hWnd)
            ::SendMessageW(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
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
    m_enabled = ReadFlag(controlData, L"./@enabled");
    UpdateEnableState();
    SetVisible(ReadFlag(controlData, L"./@visible"));
    ReadModified(controlData);
    UpdateStateIcon();
    return false;
}

void CFdtComboBoxControl::UpdateEnableState()
{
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
    if (!m_hWnd)
        return;
    ++m_fills;
    ::SendMessageW(m_hWnd, CB_RESETCONTENT, 0, 0);
    for (long i = 0; i < m_choices.GetCount(); ++i)
        ::SendMessageW(m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_choices.GetAt(i).GetCaption().c_str()));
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
        bool deleted = false;
        FireEvent(event, m_blockEvents, &deleted);
        // A handler that rebuilt the view took this control with it.
        if (deleted)
            return;
        if (event.IsError())
            SetSemanticError(event.GetErrorText());
    }
    if (!m_blockEvents)
        UpdateStateIcon();
}

void CFdtComboBoxControl::OnDropDown()
{
    if (!m_hWnd)
        return;
    const int fieldHeight = static_cast<int>(::SendMessageW(m_hWnd, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    const RECT place = controls::PlaceInParent(m_hWnd);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, place.right - place.left, fieldHeight * m_visibleItems,
                   SWP_NOMOVE | SWP_NOZORDER);
}

void CFdtComboBoxControl::UpdateStateIcon()
{
    int state = kStateNormal;
    _bstr_t error = L"";
    const long selection = m_hWnd ? static_cast<long>(::SendMessageW(m_hWnd, CB_GETCURSEL, 0, 0)) : -1;
    if (!IsAvailable()) {
        state = kStateNotAvailable;
    } else if (HasSemanticError()) {
        state = kStateInvalid;
        error = GetSemanticErrorText();
    } else if (m_modified || (m_hasValue && selection != m_valueIndex)) {
        state = kStateModified;
    } else if (m_showInstanceDatasetIcon) {
        state = kStateDataSet;
    } else if (m_refreshing) {
        state = kStateRefreshing;
    }
    ApplyState(state, error, m_iconWindow, false);
}

LRESULT CFdtComboBoxControl::OnReflectedCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    switch (HIWORD(wParam)) {
    case CBN_SELCHANGE:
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
