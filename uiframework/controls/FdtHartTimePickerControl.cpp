#include "uiframework/controls/FdtHartTimePickerControl.h"

#include "uiframework/controls/BlockEvents.h"
#include "uiframework/editmodel/Validator.h"
#include "uiframework/editmodel/ValidatorFactory.h"
#include "uiframework/shell/DefaultLabelWidth.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIEvents.h"
#include "uiframework/shell/UIHelpers.h"

#include <cwchar>
#include <iterator>

namespace {

bool SameTimeOfDay(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wHour == b.wHour && a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

} // namespace

CFdtHartTimePickerControl::CFdtHartTimePickerControl(long controlId, IApplicationView* view, IUIController* controller,
                                                     bool enableIconTooltip, bool showInstanceDatasetIcon)
    : CFdtPickerControlBase(controlId, view, controller, enableIconTooltip, showInstanceDatasetIcon,
                            DefaultLabelWidth())
{
}

CFdtHartTimePickerControl::~CFdtHartTimePickerControl()
{
    // A changed time stays changed after it was sent: the focus loss of a picker being destroyed
    // (often by the handler of that send) sends nothing.
    m_blockEvents = true;
    CFdtHartTimePickerControl::Destroy();
}

void CFdtHartTimePickerControl::Create()
{
    if (m_hWnd)
        return;
    CreateWindows(DTS_UPDOWN);
    if (m_hWnd)
        ::SendMessageW(m_hWnd, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(L"HH:mm:ss"));
    m_shownTime = GetPickerTime();
    m_valueTime = m_shownTime;
}

_bstr_t CFdtHartTimePickerControl::TimeText(const SYSTEMTIME& time)
{
    wchar_t text[16];
    std::swprintf(text, std::size(text), L"%02d:%02d:%02d", time.wHour, time.wMinute, time.wSecond);
    return text;
}

SYSTEMTIME CFdtHartTimePickerControl::ParseTime(const _bstr_t& text)
{
    SYSTEMTIME result = picker_parts::UtcNow();
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (std::swscanf(text.c_str(), L"%2d:%2d:%2d", &hour, &minute, &second) != 3)
        return result;
    const bool valid = hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
    result.wHour = static_cast<WORD>(valid ? hour : 0);
    result.wMinute = static_cast<WORD>(valid ? minute : 0);
    result.wSecond = static_cast<WORD>(valid ? second : 0);
    return result;
}

bool CFdtHartTimePickerControl::Validate()
{
    if (!m_validator)
        return true;
    if (m_validator->Validate(_variant_t(TimeText(GetPickerTime())))) {
        m_validationMessage = L"";
        return true;
    }
    m_validationMessage = m_validator->GetMessage();
    return false;
}

void CFdtHartTimePickerControl::UpdateState()
{
    _bstr_t tooltip;
    const int state = EntryState([this] { return Validate(); }, m_validationMessage, tooltip);
    ApplyState(state, tooltip, m_iconWindow, false);
    if (m_iconWindow)
        ::InvalidateRect(m_iconWindow, nullptr, TRUE);
}

bool CFdtHartTimePickerControl::Update(IXMLDOMNode* controlData)
{
    CBlockEvents block(&m_blockEvents);
    // The time the user is editing in the focused field stays.
    if (m_hasFocus && IsEditable() && !m_sendingByEnter)
        return false;
    m_validator.reset(CValidatorFactory::Instance().CreateValidator(
        controlData, m_controller ? m_controller->GetTextResource() : nullptr, nullptr));
    const _bstr_t absent = L"\x1F absent \x1F";
    SetAvailable(GetNodeValueByXPath(controlData, L"./@available", L"") != L"0");
    const _bstr_t value = GetNodeValueByXPath(controlData, L"./@value", absent);
    if (value != absent) {
        m_valueTime = ParseTime(value);
        SetPickerTime(m_valueTime);
    }
    const _bstr_t error = GetNodeValueByXPath(controlData, L"./@semanticError", absent);
    if (error != absent)
        SetSemanticError(error);
    else
        ClearSemanticError();
    m_enabled = ReadFlag(controlData, L"./@enabled");
    ReadRefreshing(controlData);
    UpdateEnableState();
    ReadTooltip(controlData, m_hWnd);
    ReadLabel(controlData, m_labelWindow);
    m_modified = GetNodeValueByXPath(controlData, L"./@modified", L"") == L"1";
    UpdateState();
    m_shownTime = GetPickerTime();
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    m_changed = false;
    return false;
}

bool CFdtHartTimePickerControl::Send()
{
    if (!m_controller || m_blockEvents || !m_hWnd)
        return true;
    const _bstr_t text = TimeText(GetPickerTime());
    const bool valid = Validate();
    CGenericSetEventImpl event(m_viewId, m_controlId, m_tag, text, valid, m_showInstanceDatasetIcon);
    bool deleted = false;
    FireEvent(event, m_blockEvents, &deleted);
    if (deleted)
        return false;
    if (event.IsError()) {
        SetSemanticError(event.GetErrorText());
        UpdateState();
    }
    return true;
}

bool CFdtHartTimePickerControl::SendIfValid()
{
    UpdateState();
    if (!Validate())
        return true;
    return Send();
}

LRESULT CFdtHartTimePickerControl::OnReflectedNotify(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header)
        return 0;
    if (header->code == DTN_DATETIMECHANGE) {
        if (IsEditable()) {
            const auto* change = reinterpret_cast<const NMDATETIMECHANGE*>(lParam);
            m_changed = !SameTimeOfDay(change->st, m_shownTime);
        } else {
            // A spin click while editing is not allowed: the DTM's time again.
            SetPickerTime(m_valueTime);
        }
        return 0;
    }
    if (header->code == DTN_CLOSEUP) {
        if (!IsEditable())
            SetPickerTime(m_valueTime);
        else if (!m_blockEvents && m_changed)
            SendIfValid();
        return 0;
    }
    handled = FALSE;
    return 0;
}

LRESULT CFdtHartTimePickerControl::OnChar(UINT, WPARAM, LPARAM, BOOL& handled)
{
    handled = IsEditable() ? FALSE : TRUE;
    return 0;
}

LRESULT CFdtHartTimePickerControl::OnKeyUp(UINT, WPARAM key, LPARAM, BOOL&)
{
    // A key-up whose key-down went elsewhere (the Enter that closed a dialog) does nothing.
    if (key != VK_RETURN || !TakeReturnDown() || !IsEditable() || !m_changed)
        return 0;
    m_sendingByEnter = true;
    if (!SendIfValid())
        return 0; // the handler deleted the control
    m_sendingByEnter = false;
    return 0;
}

LRESULT CFdtHartTimePickerControl::OnSetFocus(UINT, WPARAM, LPARAM, BOOL& handled)
{
    m_hasFocus = true;
    handled = FALSE;
    return 0;
}

LRESULT CFdtHartTimePickerControl::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& handled)
{
    m_hasFocus = false;
    ForgetReturnDown();
    if (IsEditable() && m_changed && !SendIfValid()) {
        // The handler deleted the control, and with it the picker: nothing of it is left to touch.
        return 0;
    }
    handled = FALSE;
    return 0;
}
