#include "uiframework/controls/FdtDatePickerControl.h"

#include "platform/controls/StaticControl.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Painting.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/controls/BlockEvents.h"
#include "uiframework/editmodel/Validator.h"
#include "uiframework/editmodel/ValidatorFactory.h"
#include "uiframework/shell/DefaultLabelWidth.h"
#include "uiframework/shell/IconTable.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIEvents.h"
#include "uiframework/shell/UIHelpers.h"

#include <ctime>
#include <cwchar>

namespace {

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// A calendar date that the picker can show: an OLE automation date (years from 100) that the picker
// refuses before 1601, so that it would go on showing the date before.
bool IsValidDate(int year, int month, int day)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1601 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    const int last = days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    return day <= last;
}

bool SameDay(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

} // namespace

CFdtDatePickerControl::CFdtDatePickerControl(long controlId, IApplicationView* view, IUIController* controller,
                                             bool enableIconTooltip, bool showInstanceDatasetIcon)
    : CFdtPickerControlBase(controlId, view, controller, enableIconTooltip, showInstanceDatasetIcon,
                            DefaultLabelWidth())
{
}

CFdtDatePickerControl::~CFdtDatePickerControl()
{
    CFdtDatePickerControl::Destroy();
}

void CFdtDatePickerControl::Destroy()
{
    // The focus leaving a picker that goes sends nothing: a handler that rebuilt the view after a
    // commit would get the same date again, and rebuild again.
    CBlockEvents block(&m_blockEvents);
    CFdtPickerControlBase::Destroy();
}

void CFdtDatePickerControl::Create()
{
    if (m_hWnd)
        return;
    CreateWindows(DTS_SHORTDATEFORMAT);
    m_shownDate = GetPickerTime();
    m_appliedDate = m_shownDate;
}

_bstr_t CFdtDatePickerControl::DateText(const SYSTEMTIME& date)
{
    wchar_t text[16];
    std::swprintf(text, std::size(text), L"%04d-%02d-%02d", date.wYear, date.wMonth, date.wDay);
    return text;
}

SYSTEMTIME CFdtDatePickerControl::ParseDate(const _bstr_t& text)
{
    SYSTEMTIME result = picker_parts::UtcNow();
    int year = 0;
    int month = 0;
    int day = 0;
    if (std::swscanf(text.c_str(), L"%4d-%2d-%2d", &year, &month, &day) != 3)
        return result;
    if (!IsValidDate(year, month, day)) {
        result.wYear = 1900;
        result.wMonth = 1;
        result.wDay = 1;
        return result;
    }
    result.wYear = static_cast<WORD>(year);
    result.wMonth = static_cast<WORD>(month);
    result.wDay = static_cast<WORD>(day);
    return result;
}

SYSTEMTIME CFdtDatePickerControl::GetPickerDate() const
{
    return GetPickerTime();
}

bool CFdtDatePickerControl::Validate()
{
    if (!m_validator)
        return true;
    if (m_validator->Validate(_variant_t(DateText(GetPickerDate())))) {
        m_validationMessage = L"";
        return true;
    }
    m_validationMessage = m_validator->GetMessage();
    return false;
}

void CFdtDatePickerControl::UpdateStateIcon()
{
    _bstr_t tooltip;
    const int state = EntryState([this] { return Validate(); }, m_validationMessage, tooltip);
    ApplyState(state, tooltip, m_iconWindow, false);
}

bool CFdtDatePickerControl::Commit()
{
    // A commit inside the handler of one (the focus leaving while the handler loads a new layout)
    // sends nothing: the handler may be destroying this control's view.
    if (!m_controller || m_blockEvents || m_committing || !m_hWnd)
        return true;
    const _bstr_t text = DateText(GetPickerDate());
    const bool valid = Validate();
    CGenericSetEventImpl event(m_viewId, m_controlId, m_tag, text, valid, m_showInstanceDatasetIcon);
    bool deleted = false;
    m_committing = true;
    FireEvent(event, m_blockEvents, &deleted);
    if (deleted)
        return false;
    m_committing = false;
    if (event.IsError()) {
        SetSemanticError(event.GetErrorText());
        UpdateStateIcon();
    }
    return true;
}

bool CFdtDatePickerControl::CommitIfValid()
{
    UpdateStateIcon();
    if (!Validate())
        return true;
    return Commit();
}

bool CFdtDatePickerControl::Update(IXMLDOMNode* controlData)
{
    CBlockEvents block(&m_blockEvents);

    m_validator.reset(CValidatorFactory::Instance().CreateValidator(
        controlData, m_controller ? m_controller->GetTextResource() : nullptr, nullptr));
    const _bstr_t absent = L"\x1F absent \x1F";
    SetAvailable(GetNodeValueByXPath(controlData, L"./@available", L"") != L"0");
    const _bstr_t value = GetNodeValueByXPath(controlData, L"./@value", absent);
    if (value != absent) {
        m_appliedDate = ParseDate(value);
        if (m_hWnd)
            ::SendMessageW(m_hWnd, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&m_appliedDate));
    }
    const _bstr_t error = GetNodeValueByXPath(controlData, L"./@semanticError", absent);
    if (error != absent)
        SetSemanticError(error);
    else
        ClearSemanticError();
    m_enabled = ReadFlag(controlData, L"./@enabled");
    ReadTooltip(controlData, m_hWnd);
    ReadLabel(controlData, m_labelWindow);
    m_modified = GetNodeValueByXPath(controlData, L"./@modified", L"") == L"1";
    UpdateStateIcon();
    m_shownDate = GetPickerDate();
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    m_edited = false;
    return false;
}

LRESULT CFdtDatePickerControl::OnReflectedNotify(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header)
        return 0;
    if (header->code == DTN_DATETIMECHANGE) {
        if (IsEditable()) {
            const auto* change = reinterpret_cast<const NMDATETIMECHANGE*>(lParam);
            m_edited = !SameDay(change->st, m_shownDate);
        }
        return 0;
    }
    if (header->code == DTN_CLOSEUP) {
        if (!IsEditable()) {
            ::SendMessageW(m_hWnd, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&m_appliedDate));
        } else if (!m_blockEvents && m_edited) {
            CommitIfValid();
        }
        return 0;
    }
    handled = FALSE;
    return 0;
}

LRESULT CFdtDatePickerControl::OnChar(UINT, WPARAM, LPARAM, BOOL& handled)
{
    handled = IsEditable() ? FALSE : TRUE;
    return 0;
}

LRESULT CFdtDatePickerControl::OnKeyUp(UINT, WPARAM key, LPARAM, BOOL&)
{
    // A key-up whose key-down went elsewhere (the Return that closed a dialog) does nothing.
    if (key == VK_RETURN && TakeReturnDown()) {
        if (IsEditable() && m_edited)
            CommitIfValid();
    }
    return 0;
}

LRESULT CFdtDatePickerControl::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& handled)
{
    ForgetReturnDown();
    if (IsEditable() && m_edited && !CommitIfValid()) {
        // The handler deleted the control, and with it the picker: nothing of it is left to touch.
        return 0;
    }
    handled = FALSE;
    return 0;
}
