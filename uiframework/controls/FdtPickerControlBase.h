// What the date and the time picker controls share: the label, the state icon and the picker
// window of a labelled row (label width x 32, the 16 x 16 icon, a gap of 10, the picker 150 x 24),
// placed and measured as one; the ControlData update (validator, availability, value, semantic
// error, enabled flag, tooltip, label, modified flag, state); the change detection against the shown
// value; the send of an edited value as one GenericSet event on close-up, Return or focus loss,
// never a second one while the edit model handles it, nor while the picker is destroyed; the
// handlers that swallow keys while editing is not allowed, and the background in the window colour,
// or the face colour while editing is not allowed.
//
// T supplies the value's text and its parse (static _bstr_t ValueText(const SYSTEMTIME&), static
// SYSTEMTIME ParseValue(const _bstr_t&)), when two picker values count as the same
// (static bool SameValue(const SYSTEMTIME&, const SYSTEMTIME&)), and what sets it apart:
// - kReadsRefreshing: the update reads "./@refreshing";
// - kKeepsFocusedEdit: an update leaves the focused picker as the user edits it, unless the change
//   is being sent by Return;
// - kRestoresSpinChange: a change while editing is not allowed puts the applied value back at once;
// - kRepaintsStateIcon: the icon window is repainted after each state update.
#pragma once

#include "platform/controls/DateTimePicker.h"
#include "platform/controls/StaticControl.h"
#include "platform/ui/AtlWindow.h"
#include "uiframework/controls/BlockEvents.h"
#include "uiframework/controls/ControlWindows.h"
#include "uiframework/controls/FdtControlBase.h"
#include "uiframework/editmodel/Validator.h"
#include "uiframework/editmodel/ValidatorFactory.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIEvents.h"
#include "uiframework/shell/UIHelpers.h"

#include <memory>
#include <vector>

namespace picker_parts {
// The current date and time in UTC, from the platform's clock of local time (which tests replace).
SYSTEMTIME UtcNow();
} // namespace picker_parts

template <class T>
class CFdtPickerControlBase : public ATL::CWindowImpl<T, ATL::CWindow, ATL::CNullTraits>, public CFdtControlBase {
    using Window = ATL::CWindowImpl<T, ATL::CWindow, ATL::CNullTraits>;

public:
    CFdtPickerControlBase(long controlId, IApplicationView* view, IUIController* controller, bool enableIconTooltip,
                          bool showInstanceDatasetIcon, int labelWidth)
        : CFdtControlBase(controlId, view, controller, enableIconTooltip, showInstanceDatasetIcon)
    {
        SetLabelledGeometry(labelWidth, 150, 24);
    }
    // The derived control destroys the windows while it still handles their messages.
    ~CFdtPickerControlBase() override
    {
        if (m_readOnlyBrush)
            ::DeleteObject(m_readOnlyBrush);
        if (m_editableBrush)
            ::DeleteObject(m_editableBrush);
    }

    // The focus leaving a picker that goes sends nothing: a handler that rebuilt the view after a
    // send would get the same value again, and rebuild again.
    void Destroy() override
    {
        CBlockEvents block(&m_blockEvents);
        controls::DestroyChild(m_labelWindow);
        controls::DestroyChild(m_iconWindow);
        if (this->m_hWnd && ::IsWindow(this->m_hWnd))
            this->DestroyWindow();
    }
    void SetLabel(const _bstr_t& text) override
    {
        if (!m_labelWindow)
            return;
        m_label = text;
        SetWindowTextOf(m_labelWindow, text);
    }
    // False in read-only mode, else the base's rule.
    bool IsEditable() override { return !IsReadOnly() && CFdtControlBase::IsEditable(); }

    // Applies the ControlData (see kKeepsFocusedEdit); answers false.
    bool Update(IXMLDOMNode* controlData) override
    {
        CBlockEvents block(&m_blockEvents);
        if (T::kKeepsFocusedEdit && m_hasFocus && IsEditable() && !m_sendingByReturn)
            return false;
        m_validator.reset(CValidatorFactory::Instance().CreateValidator(
            controlData, m_controller ? m_controller->GetTextResource() : nullptr, nullptr));
        SetAvailable(GetNodeValueByXPath(controlData, L"./@available", L"") != L"0");
        _bstr_t value;
        if (GetOptionalNodeValue(controlData, L"./@value", value)) {
            m_valueTime = T::ParseValue(value);
            SetPickerTime(m_valueTime);
        }
        _bstr_t error;
        if (GetOptionalNodeValue(controlData, L"./@semanticError", error))
            SetSemanticError(error);
        else
            ClearSemanticError();
        m_enabled = ReadFlag(controlData, L"./@enabled");
        if (T::kReadsRefreshing) {
            ReadRefreshing(controlData);
            UpdateEnableState();
        }
        ReadTooltip(controlData, this->m_hWnd);
        ReadLabel(controlData, m_labelWindow);
        m_modified = GetNodeValueByXPath(controlData, L"./@modified", L"") == L"1";
        UpdateState();
        m_shownTime = GetPickerTime();
        if (this->m_hWnd)
            ::InvalidateRect(this->m_hWnd, nullptr, TRUE);
        m_changed = false;
        return false;
    }

    // True without a validator; else the validator's verdict on the picker's value text, whose
    // message is kept for a failure.
    bool Validate()
    {
        if (!m_validator)
            return true;
        if (m_validator->Validate(_variant_t(T::ValueText(GetPickerTime())))) {
            m_validationMessage = L"";
            return true;
        }
        m_validationMessage = m_validator->GetMessage();
        return false;
    }
    // The entry state with its icon and tooltip.
    void UpdateState()
    {
        _bstr_t tooltip;
        const int state = EntryState([this] { return Validate(); }, m_validationMessage, tooltip);
        ApplyState(state, tooltip, m_iconWindow, false);
        if (T::kRepaintsStateIcon && m_iconWindow)
            ::InvalidateRect(m_iconWindow, nullptr, TRUE);
    }
    _bstr_t GetValidationMessage() const { return m_validationMessage; }

    SIZE GetSize() override { return SizeOf(Windows()); }
    POINT GetPosition() override { return PositionOf(Windows()); }
    void SetPosition(int x, int y) override { MoveTo(Windows(), x, y); }

    HWND GetLabelWindow() const { return m_labelWindow; }
    HWND GetIconWindow() const { return m_iconWindow; }

protected:
    // Label, state icon (icon 34) and the picker with the style and, when given, the display format,
    // shown, in the default GUI font, and the two background brushes; the picker's value is the shown
    // and the applied one.
    void CreateWindows(DWORD pickerStyle, const wchar_t* format = nullptr)
    {
        if (this->m_hWnd)
            return;
        HWND parent = ViewWindow();
        m_labelWindow = CreateLabelWindow(WS_CLIPCHILDREN);
        m_iconWindow = CreateStateIconWindow();
        const int x = ControlLeft();
        RECT place{x, 0, x + m_controlWidth, m_controlHeight};
        Window::Create(parent, place, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP | pickerStyle,
                       WS_EX_CLIENTEDGE);
        if (this->m_hWnd) {
            ::SendMessageW(this->m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(controls::GuiFont()), FALSE);
            ::ShowWindow(this->m_hWnd, SW_SHOW);
            if (format)
                ::SendMessageW(this->m_hWnd, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(format));
        }
        if (!m_readOnlyBrush)
            m_readOnlyBrush = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
        if (!m_editableBrush)
            m_editableBrush = ::CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
        m_shownTime = GetPickerTime();
        m_valueTime = m_shownTime;
    }
    SYSTEMTIME GetPickerTime() const
    {
        SYSTEMTIME time{};
        if (this->m_hWnd)
            ::SendMessageW(this->m_hWnd, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
        return time;
    }
    void SetPickerTime(const SYSTEMTIME& time)
    {
        if (this->m_hWnd)
            ::SendMessageW(this->m_hWnd, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    }

    // One GenericSet event with the picker's value text, unless events are blocked; an error that
    // comes back becomes the semantic error. False when the control was deleted meanwhile. A send
    // inside the edit model's handling of one (the focus leaving the picker because the handler moved
    // it, or destroyed the view) sends nothing: the value is on its way already.
    bool SendValue()
    {
        if (!m_controller || m_blockEvents || m_sending || !this->m_hWnd)
            return true;
        const _bstr_t text = T::ValueText(GetPickerTime());
        const bool valid = Validate();
        CGenericSetEventImpl event(m_viewId, m_controlId, m_tag, text, valid, m_showInstanceDatasetIcon);
        m_sending = true;
        if (!FireValueEvent(event, m_blockEvents))
            return false;
        m_sending = false;
        if (event.IsError())
            UpdateState();
        return true;
    }
    // State, then the commit when the value is valid; false when the control was deleted.
    bool CommitIfValid()
    {
        UpdateState();
        if (!Validate())
            return true;
        return SendValue();
    }

    LRESULT OnReflectedNotify(UINT, WPARAM, LPARAM lParam, BOOL& handled)
    {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!header)
            return 0;
        if (header->code == DTN_DATETIMECHANGE) {
            if (IsEditable()) {
                const auto* change = reinterpret_cast<const NMDATETIMECHANGE*>(lParam);
                m_changed = !T::SameValue(change->st, m_shownTime);
            } else if (T::kRestoresSpinChange) {
                SetPickerTime(m_valueTime);
            }
            return 0;
        }
        if (header->code == DTN_CLOSEUP) {
            if (!IsEditable())
                SetPickerTime(m_valueTime);
            else if (!m_blockEvents && m_changed)
                CommitIfValid();
            return 0;
        }
        handled = FALSE;
        return 0;
    }
    // Keys are swallowed while editing is not allowed. Only a Return pressed here lets its key-up
    // send; one that chooses a day in a dropped calendar belongs to the close-up.
    LRESULT OnKeyDown(UINT, WPARAM key, LPARAM, BOOL& handled)
    {
        if (!IsEditable())
            return 0;
        if (key == VK_RETURN && !::SendMessageW(this->m_hWnd, DTM_GETMONTHCAL, 0, 0))
            m_returnDown = true;
        handled = FALSE;
        return 0;
    }
    LRESULT OnChar(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        handled = IsEditable() ? FALSE : TRUE;
        return 0;
    }
    LRESULT OnKeyUp(UINT, WPARAM key, LPARAM, BOOL&)
    {
        // A key-up whose key-down went elsewhere (the Return that closed a dialog) does nothing.
        if (key != VK_RETURN || !TakeReturnDown() || !IsEditable() || !m_changed)
            return 0;
        m_sendingByReturn = true;
        if (!CommitIfValid())
            return 0; // the handler deleted the control
        m_sendingByReturn = false;
        return 0;
    }
    LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        m_hasFocus = true;
        handled = FALSE;
        return 0;
    }
    LRESULT OnKillFocus(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        m_hasFocus = false;
        m_returnDown = false;
        if (IsEditable() && m_changed && !CommitIfValid()) {
            // The handler deleted the control, and with it the picker: nothing of it is left to touch.
            return 0;
        }
        handled = FALSE;
        return 0;
    }
    LRESULT OnEraseBackground(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        RECT client{};
        ::GetClientRect(this->m_hWnd, &client);
        ::FillRect(reinterpret_cast<HDC>(wParam), &client, IsEditable() ? m_editableBrush : m_readOnlyBrush);
        return 1;
    }

    HWND m_labelWindow = nullptr;
    HWND m_iconWindow = nullptr;
    std::unique_ptr<IValidator> m_validator;
    _bstr_t m_validationMessage = L"";
    // Set while Update runs and while the picker is destroyed: no event is sent.
    bool m_blockEvents = false;
    // The user changed the value since the last Update.
    bool m_changed = false;
    // The picker's value at the end of the last Update, and the value last taken from "./@value".
    SYSTEMTIME m_shownTime{};
    SYSTEMTIME m_valueTime{};
    // Kept by the set-focus and kill-focus handlers.
    bool m_hasFocus = false;

private:
    std::vector<HWND> Windows() const { return {m_labelWindow, m_iconWindow, this->m_hWnd}; }
    // True once after a Return's key-down here.
    bool TakeReturnDown()
    {
        const bool down = m_returnDown;
        m_returnDown = false;
        return down;
    }

    HBRUSH m_readOnlyBrush = nullptr;
    HBRUSH m_editableBrush = nullptr;
    bool m_returnDown = false;
    bool m_sendingByReturn = false;
    // Set while the edit model handles this control's event.
    bool m_sending = false;
};
