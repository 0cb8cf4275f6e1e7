#include "uiframework/controls/FdtTextControl.h"

#include "dtmframework/foundation/Conversions.h"
#include "platform/controls/StaticControl.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/controls/BlockEvents.h"
#include "uiframework/controls/ControlWindows.h"
#include "uiframework/editmodel/Validator.h"
#include "uiframework/editmodel/ValidatorFactory.h"
#include "uiframework/shell/ApplicationView.h"
#include "uiframework/shell/DefaultLabelWidth.h"
#include "uiframework/shell/IconTable.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIEvents.h"
#include "uiframework/shell/UIHelpers.h"

#include <algorithm>

CFdtTextControl::CFdtTextControl(long controlId, IApplicationView* view, IUIController* controller,
                                 bool enableIconTooltip, bool showInstanceDatasetIcon)
    : CFdtControlBase(controlId, view, controller, enableIconTooltip, showInstanceDatasetIcon)
{
    SetLabelledGeometry(DefaultLabelWidth(), 150, 24);
    SetUnitGeometry(24, 22);
}

CFdtTextControl::~CFdtTextControl()
{
    // No window may outlive the object that handles its messages.
    if (IsAttached()) {
        if (m_hWnd)
            UnsubclassWindow(TRUE);
    } else {
        CFdtTextControl::Destroy();
    }
}

void CFdtTextControl::Create()
{
    CreateWindows(0);
}

void CFdtTextControl::CreateWindows(DWORD extraBoxStyle)
{
    if (IsAttached() || m_hWnd)
        return;
    HWND parent = ViewWindow();
    m_labelWindow = CreateLabelWindow();
    m_iconWindow = CreateStateIconWindow();
    if (m_autoWidth) {
        const int w = m_stringLength * GetTextWidth(parent, L"W", controls::GuiFont()) + 6;
        m_controlWidth = std::max(m_controlWidth, w);
    }
    const int boxX = ControlLeft();
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP | ES_AUTOHSCROLL | extraBoxStyle;
    if (m_alignment == 2)
        style |= ES_RIGHT;
    else if (m_alignment == 3)
        style |= ES_CENTER;
    RECT place{boxX, 0, boxX + m_controlWidth, m_controlHeight};
    ATL::CWindowImpl<CFdtTextControl, WTL::CEditT<ATL::CWindow>, ATL::CNullTraits>::Create(parent, place, L"", style,
                                                                                           WS_EX_CLIENTEDGE);
    if (m_hWnd) {
        ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(controls::GuiFont()), FALSE);
        if (m_stringLength >= 0)
            ::SendMessageW(m_hWnd, EM_LIMITTEXT, static_cast<WPARAM>(m_stringLength), 0);
        ::SetWindowContextHelpId(m_hWnd, m_helpContextId);
    }
    m_unitWindow = controls::CreateChild(L"Static", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | SS_CENTERIMAGE,
                                         boxX + m_controlWidth + m_unitGap, -2, m_unitWidth, m_unitHeight + 2, parent);
}

void CFdtTextControl::Destroy()
{
    if (IsAttached())
        return;
    controls::DestroyChild(m_labelWindow);
    controls::DestroyChild(m_iconWindow);
    controls::DestroyChild(m_unitWindow);
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

void CFdtTextControl::SetLabel(const _bstr_t& text)
{
    if (!m_labelWindow || text == m_label)
        return;
    m_label = text;
    SetWindowTextOf(m_labelWindow, text);
}

std::vector<HWND> CFdtTextControl::Windows() const
{
    std::vector<HWND> windows{m_labelWindow, m_iconWindow, m_hWnd};
    if (m_unit.length())
        windows.push_back(m_unitWindow);
    return windows;
}

bool CFdtTextControl::Update(IXMLDOMNode* controlData)
{
    CBlockEvents block(&m_blockEvents);
    m_refreshing = false;
    m_hasValue = false;
    m_value = L"";
    SetValidator(CValidatorFactory::Instance().CreateValidator(
        controlData, m_controller ? m_controller->GetTextResource() : nullptr, nullptr));
    ReadAvailable(controlData);
    _bstr_t value;
    if (GetOptionalNodeValue(controlData, L"./@value", value)) {
        SetWindowTextOf(m_hWnd, value);
        if (m_hWnd)
            ::SendMessageW(m_hWnd, EM_SETMODIFY, FALSE, 0);
        m_hasValue = true;
        m_value = value;
    }
    ReadSemanticError(controlData);
    // The unit window is part of the control's extent only while it shows a unit text: fitting an
    // empty unit window to its text changes no place in the view.
    const bool unitShownBefore = m_unit.length() > 0;
    ReadUnit(controlData, m_unitWindow);
    const bool unitResized = AdjustUnitWidth();
    const bool unitShown = m_unit.length() > 0;
    bool extentChanged = unitShown != unitShownBefore || (unitResized && unitShown);
    ReadLabel(controlData, m_labelWindow);
    SetLabel(GetWindowTextOf(m_labelWindow));
    if (m_autoIncreaseLabelHeight && m_labelWindow) {
        const RECT place = controls::PlaceInParent(m_labelWindow);
        const int width = place.right - place.left;
        // The wrapped height of the same text at the same width is the one measured before.
        if (width != m_wrappedLabelWidth || m_label != m_wrappedLabel) {
            RECT needed{place.left, place.top, place.right, place.top};
            if (HDC dc = ::GetDC(m_labelWindow)) {
                HGDIOBJ old = ::SelectObject(dc, controls::GuiFont());
                std::wstring text = m_label.wstr();
                ::DrawTextExW(dc, text.data(), -1, &needed, DT_CALCRECT | DT_WORDBREAK, nullptr);
                ::SelectObject(dc, old);
                ::ReleaseDC(m_labelWindow, dc);
                m_wrappedLabel = m_label;
                m_wrappedLabelWidth = width;
                m_wrappedLabelHeight = needed.bottom - needed.top;
            } else {
                m_wrappedLabelWidth = -1;
                m_wrappedLabelHeight = 0;
            }
        }
        if (m_wrappedLabelHeight > place.bottom - place.top) {
            ::MoveWindow(m_labelWindow, place.left, place.top, width, m_wrappedLabelHeight, TRUE);
            extentChanged = true;
        }
    }
    ReadTooltip(controlData, m_labelWindow);
    ReadRefreshing(controlData);
    m_enabled = ReadFlag(controlData, L"./@enabled");
    UpdateEnableState();
    ReadModified(controlData);
    _bstr_t length;
    if (GetOptionalNodeValue(controlData, L"./@stringLength", length))
        SetStringLength(CConversions::to_long(length.c_str(), 10));
    SetVisible(ReadFlag(controlData, L"./@visible"));
    ReadHelpContextId(controlData);
    if (m_hWnd)
        ::SetWindowContextHelpId(m_hWnd, m_helpContextId);
    UpdateStateIcon();
    return extentChanged;
}

void CFdtTextControl::ShowValueText(const _bstr_t& text, bool hasValue)
{
    CBlockEvents block(&m_blockEvents);
    SetWindowTextOf(m_hWnd, text);
    m_value = text;
    if (hasValue)
        m_hasValue = true;
    if (m_hWnd)
        ::SendMessageW(m_hWnd, EM_SETMODIFY, FALSE, 0);
    UpdateStateIcon();
}

void CFdtTextControl::UpdateEnableState()
{
    if (!IsReadOnly() && m_hWnd)
        ::SendMessageW(m_hWnd, EM_SETREADONLY, !IsEditable(), 0);
}

void CFdtTextControl::AttachToDialogItems(HWND label, HWND icon, HWND box, HWND unit)
{
    SetAttached(true);
    if (label && ::IsWindow(label)) {
        m_labelWindow = label;
        ::SetWindowLongPtrW(label, GWL_STYLE, ::GetWindowLongPtrW(label, GWL_STYLE) | SS_NOTIFY);
    }
    if (icon && ::IsWindow(icon)) {
        m_iconWindow = icon;
        ::SetWindowLongPtrW(icon, GWL_STYLE, ::GetWindowLongPtrW(icon, GWL_STYLE) | SS_NOTIFY);
    }
    if (box && ::IsWindow(box)) {
        const LONG_PTR style = ::GetWindowLongPtrW(box, GWL_STYLE);
        if ((style & ES_READONLY) || (style & WS_DISABLED))
            SetReadOnly(true);
        SubclassWindow(box);
        ::SetWindowLongPtrW(box, GWL_STYLE, style | ES_AUTOHSCROLL);
        if (m_stringLength >= 0) {
            ::SendMessageW(box, EM_LIMITTEXT, static_cast<WPARAM>(m_stringLength), 0);
            TruncateToStringLength();
        }
    }
    if (unit && ::IsWindow(unit))
        m_unitWindow = unit;
}

void CFdtTextControl::SetUnit(const _bstr_t& text)
{
    if (!m_unitWindow || text == m_unit)
        return;
    m_unit = text;
    SetWindowTextOf(m_unitWindow, text);
    AdjustUnitWidth();
}

void CFdtTextControl::SetValidator(IValidator* validator)
{
    m_validator.reset(validator);
}

void CFdtTextControl::SetStringLength(int length)
{
    if (length < 0)
        return;
    m_stringLength = length;
    if (m_hWnd) {
        ::SendMessageW(m_hWnd, EM_LIMITTEXT, static_cast<WPARAM>(length), 0);
        TruncateToStringLength();
    }
}

void CFdtTextControl::SetVisible(bool visible)
{
    m_visible = visible;
    const int show = visible ? SW_SHOW : SW_HIDE;
    for (HWND window : {m_hWnd, m_labelWindow, m_unitWindow, m_iconWindow})
        if (window && ::IsWindow(window))
            ::ShowWindow(window, show);
}

bool CFdtTextControl::Validate()
{
    if (!m_validator)
        return true;
    if (m_validator->Validate(_variant_t(GetWindowTextOf(m_hWnd)))) {
        m_validationErrorText = L"";
        return true;
    }
    m_validationErrorText = m_validator->GetMessage();
    return false;
}

void CFdtTextControl::UpdateStateIcon()
{
    int state = kStateNormal;
    _bstr_t error = L"";
    if (!IsAvailable()) {
        state = kStateNotAvailable;
    } else if (!Validate()) {
        state = kStateInvalid;
        error = GetValidationMessage();
    } else if (HasSemanticError()) {
        state = kStateInvalid;
        error = GetSemanticErrorText();
    } else if (IsModified()) {
        state = kStateModified;
    } else if (m_showInstanceDatasetIcon) {
        state = kStateDataSet;
    } else if (m_refreshing) {
        state = kStateRefreshing;
    }
    ApplyState(state, error, m_iconWindow, true);
}

bool CFdtTextControl::IsModified()
{
    return m_modified || (m_hasValue && GetWindowTextOf(m_hWnd) != m_value);
}

bool CFdtTextControl::SendValue()
{
    if (!m_controller || m_blockEvents || !m_hWnd)
        return true;
    if (!::SendMessageW(m_hWnd, EM_GETMODIFY, 0, 0))
        return true;
    const _bstr_t text = GetWindowTextOf(m_hWnd);
    ::SendMessageW(m_hWnd, EM_SETMODIFY, FALSE, 0);
    const bool valid = Validate();
    CTextDataSetEventImpl event(m_viewId, m_controlId, m_tag, text, valid, m_showInstanceDatasetIcon);
    if (!FireValueEvent(event, m_blockEvents))
        return false;
    if (event.IsError())
        UpdateStateIcon();
    return true;
}

void CFdtTextControl::SetPasswordStyle()
{
    if (!m_hWnd)
        return;
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, ::GetWindowLongPtrW(m_hWnd, GWL_STYLE) | ES_PASSWORD);
    ::SendMessageW(m_hWnd, EM_SETPASSWORDCHAR, L'*', 0);
}

bool CFdtTextControl::AdjustUnitWidth()
{
    if (!m_unitWindow || !::IsWindow(m_unitWindow))
        return false;
    const int textWidth = GetTextWidth(m_unitWindow, GetWindowTextOf(m_unitWindow), controls::GuiFont());
    const RECT place = controls::PlaceInParent(m_unitWindow);
    if (place.right - place.left == textWidth + 10)
        return false;
    ::MoveWindow(m_unitWindow, place.left, place.top, textWidth + 10, place.bottom - place.top, TRUE);
    ::UpdateWindow(m_unitWindow);
    return true;
}

bool CFdtTextControl::TruncateToStringLength()
{
    const _bstr_t text = GetWindowTextOf(m_hWnd);
    if (m_stringLength < 0 || static_cast<int>(text.length()) <= m_stringLength)
        return true;
    SetWindowTextOf(m_hWnd, _bstr_t(text.wstr().substr(0, static_cast<size_t>(m_stringLength))));
    ::SendMessageW(m_hWnd, EM_SETSEL, static_cast<WPARAM>(m_stringLength), static_cast<LPARAM>(m_stringLength));
    ::SendMessageW(m_hWnd, EM_SCROLLCARET, 0, 0);
    return false;
}

LRESULT CFdtTextControl::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    handled = FALSE;
    if (IsAttached())
        UnsubclassWindow(TRUE);
    return 0;
}

LRESULT CFdtTextControl::OnKeyDown(UINT, WPARAM key, LPARAM, BOOL& handled)
{
    if (key == VK_RETURN)
        m_returnDown = true;
    handled = FALSE;
    return 0;
}

LRESULT CFdtTextControl::OnKeyUp(UINT, WPARAM key, LPARAM, BOOL&)
{
    // A key-up whose key-down went elsewhere (the Return that closed a dialog) does nothing.
    if (key == VK_RETURN && m_returnDown) {
        m_returnDown = false;
        if (!SendValue())
            return 0;
        UpdateStateIcon();
    }
    return 0;
}

LRESULT CFdtTextControl::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& handled)
{
    handled = FALSE;
    m_returnDown = false;
    if (!SendValue()) {
        // The handler deleted the control, and with it the box: nothing of it is left to touch.
        handled = TRUE;
        return 0;
    }
    UpdateStateIcon();
    return 0;
}

LRESULT CFdtTextControl::OnReflectedCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (HIWORD(wParam) == EN_CHANGE) {
        OnChange();
        return 0;
    }
    handled = FALSE;
    return 0;
}

void CFdtTextControl::OnChange()
{
    if (m_blockEvents)
        return;
    ClearSemanticError();
    UpdateStateIcon();
}
