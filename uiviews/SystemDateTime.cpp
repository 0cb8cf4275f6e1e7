/*
 * Drives a dialog panel that shows the computer's local time as running text and lets the user
 * either follow that time or set a date and time in two pickers. Activate starts a one-shot timer
 * whose tick starts the one-second timer; Deactivate stops both. While the check box is set, a
 * tick copies the current time into the pickers, and it rewrites the text in either case. Labels,
 * month names and day names are looked up by key through Text, while the language code decides
 * only the order of the date's parts.
 */
#include "uiviews/SystemDateTime.h"

#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/controls/ButtonControl.h"
#include "platform/controls/DateTimePicker.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Timers.h"
#include "uiframework/shell/TextResource.h"
#include "uiframework/shell/UIHelpers.h"

#include <ctime>
#include <cwchar>
#include <cwctype>
#include <string>

namespace {

// Indexed by wMonth - 1, since SYSTEMTIME counts months from 1.
constexpr const wchar_t* kMonths[] = {L"Month_January",   L"Month_February", L"Month_March",    L"Month_April",
                                      L"Month_May",       L"Month_June",     L"Month_July",     L"Month_August",
                                      L"Month_September", L"Month_October",  L"Month_November", L"Month_December"};
// By the day of the week of a SYSTEMTIME: 0 is Sunday.
constexpr const wchar_t* kDays[] = {L"DoW_Sunday",   L"DoW_Monday", L"DoW_Tuesday", L"DoW_Wednesday",
                                    L"DoW_Thursday", L"DoW_Friday", L"DoW_Saturday"};

// Both strings must end together: "10" against "1031" leaves the loop at i = 2 with b[2] still
// '3', so they differ.
bool EqualsIgnoringCase(const std::wstring& a, const wchar_t* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return i == a.size() && !b[i];
}

} // namespace

CSystemDateTime::CSystemDateTime(IZelkParameterAccess* access) : m_access(access)
{
    if (!m_access)
        return;
    // A missing interface is tolerated: LanguageCode then returns an empty string and the date
    // gets the month-first layout. Other failures leave the constructor as a _com_error.
    const HRESULT hr = m_access->QueryInterface(IID_IDTMBaseServices, reinterpret_cast<void**>(&m_baseServices));
    if (FAILED(hr) && hr != E_NOINTERFACE)
        _com_issue_error(hr);
}

_bstr_t CSystemDateTime::Text(const wchar_t* key)
{
    // m_texts takes precedence over the controller's resource. With neither, the key itself
    // becomes the visible text.
    ITextResource* texts = m_texts ? m_texts : (m_controller ? m_controller->GetTextResource() : nullptr);
    return texts ? texts->GetText(_bstr_t(key)) : _bstr_t(key);
}

void CSystemDateTime::GetFirstSystemTime(SYSTEMTIME& time)
{
    time = LocalTimeNow();
}

SYSTEMTIME CSystemDateTime::LocalTimeNow()
{
    // The clock value is split in two: 1700000000123 gives 1700000000 seconds for localtime_r and
    // 123 for wMilliseconds.
    const std::int64_t milliseconds = platform::GetUtcMilliseconds();
    const std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    SYSTEMTIME time{};
    // A tm counts years from 1900 and months from 0, so March 2024 arrives as 124 and 2. Weekdays
    // need no shift, as both structures start at Sunday = 0.
    time.wYear = static_cast<WORD>(local.tm_year + 1900);
    time.wMonth = static_cast<WORD>(local.tm_mon + 1);
    time.wDayOfWeek = static_cast<WORD>(local.tm_wday);
    time.wDay = static_cast<WORD>(local.tm_mday);
    time.wHour = static_cast<WORD>(local.tm_hour);
    time.wMinute = static_cast<WORD>(local.tm_min);
    // A tm may hold 60 for a leap second, which is outside the range of a SYSTEMTIME.
    time.wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
    time.wMilliseconds = static_cast<WORD>(milliseconds % 1000);
    return time;
}

void CSystemDateTime::GetSelectedDate(SYSTEMTIME& date)
{
    // Cleared first, so that without the picker the caller gets all zeros rather than old
    // contents.
    date = SYSTEMTIME{};
    if (m_date)
        ::SendMessageW(m_date, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date));
}

void CSystemDateTime::GetSelectedTime(SYSTEMTIME& time)
{
    time = SYSTEMTIME{};
    if (m_time)
        ::SendMessageW(m_time, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
}

bool CSystemDateTime::IsUsingSystemTime()
{
    // A missing check box counts as not set, so ticks then leave the pickers alone.
    return m_useSystemTime && ::SendMessageW(m_useSystemTime, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

LRESULT CSystemDateTime::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_pcTime = GetDlgItem(kPcTimeId);
    m_useSystemTime = GetDlgItem(kUseSystemTimeId);
    m_date = GetDlgItem(kDateId);
    m_time = GetDlgItem(kTimeId);
    // BM_SETCHECK sends no BN_CLICKED, so the pickers have to be disabled here to match the set
    // box.
    if (m_useSystemTime)
        ::SendMessageW(m_useSystemTime, BM_SETCHECK, BST_CHECKED, 0);
    if (m_date)
        ::EnableWindow(m_date, FALSE);
    if (m_time)
        ::EnableWindow(m_time, FALSE);
    SetLabels();
    return TRUE;
}

void CSystemDateTime::SetLabels()
{
    const struct {
        int id;
        const wchar_t* key;
    } labels[] = {{kPcTimeLabelId, L"PcTimeLabel"},
                  {kUseSystemTimeId, L"lUseSystemTimeLabel"},
                  {kDateLabelId, L"last_clock_date_Label"},
                  {kTimeLabelId, L"last_clock_time_Label"}};
    for (const auto& label : labels)
        if (HWND item = GetDlgItem(label.id))
            ::SetWindowTextW(item, static_cast<const wchar_t*>(Text(label.key)));
}

LRESULT CSystemDateTime::OnUseSystemTimeClicked(WORD, WORD, HWND, BOOL&)
{
    const BOOL pick = IsUsingSystemTime() ? FALSE : TRUE;
    if (m_date)
        ::EnableWindow(m_date, pick);
    if (m_time)
        ::EnableWindow(m_time, pick);
    return 0;
}

void CSystemDateTime::Activate()
{
    // The first text appears after about half a second, the following ones at one-second steps.
    m_active = true;
    ::SetTimer(m_hWnd, kFirstTickTimer, 500, nullptr);
    ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
}

void CSystemDateTime::Deactivate()
{
    // Both timers are stopped because the panel may be hidden before the first tick has swapped
    // them.
    m_active = false;
    ::KillTimer(m_hWnd, kTickTimer);
    ::KillTimer(m_hWnd, kFirstTickTimer);
    ::ShowWindow(m_hWnd, SW_HIDE);
}

LRESULT CSystemDateTime::OnTimer(UINT, WPARAM id, LPARAM, BOOL& handled)
{
    // A window timer repeats until killed, so the first one removes itself before the regular one
    // takes over.
    if (id == kFirstTickTimer) {
        ::KillTimer(m_hWnd, kFirstTickTimer);
        ::SetTimer(m_hWnd, kTickTimer, 1000, nullptr);
        Tick();
    } else if (id == kTickTimer) {
        Tick();
    } else {
        // Leaves timers with other ids to the rest of the message handling.
        handled = FALSE;
    }
    return 0;
}

void CSystemDateTime::Tick()
{
    // Once the box is cleared the pickers are no longer written, which keeps the user's entry from
    // being overwritten every second.
    if (IsUsingSystemTime()) {
        SYSTEMTIME now = LocalTimeNow();
        if (m_date)
            ::SendMessageW(m_date, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&now));
        if (m_time)
            ::SendMessageW(m_time, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&now));
    }
    FormatDateTime();
}

_bstr_t CSystemDateTime::LanguageCode()
{
    if (!m_baseServices)
        return L"";
    _variant_t value;
    if (FAILED(m_baseServices->GetItem(_bstr_t(L"LanguageCode").GetBSTR(), &value)))
        return L"";
    // The conversion accepts numbers as well as strings: an integer 1031 becomes "1031".
    _variant_t text;
    if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR)) || text.vt != VT_BSTR)
        return L"";
    // Copies the string, because text frees its own BSTR on return.
    return _bstr_t(text.bstrVal, true);
}

_bstr_t CSystemDateTime::FormatDateTime(const SYSTEMTIME& time, const _bstr_t& languageCode)
{
    // The range checks guard the table lookups: a month of 0 would index -1, and shows as "-/-"
    // instead.
    const _bstr_t month = time.wMonth >= 1 && time.wMonth <= 12 ? Text(kMonths[time.wMonth - 1]) : _bstr_t(L"-/-");
    const _bstr_t day = time.wDayOfWeek <= 6 ? Text(kDays[time.wDayOfWeek]) : _bstr_t(L"-/-");
    const std::wstring code = languageCode.wstr();
    // Translated names go in as values of our own format, never as a format.
    wchar_t text[256] = {};
    // These two codes put the day first: "Tuesday, 5. March 2024 14:07:09". Any other code, the
    // empty one included, gives "Tuesday, March 5, 2024 14:07:09".
    if (EqualsIgnoringCase(code, L"7") || EqualsIgnoringCase(code, L"1031"))
        std::swprintf(text, 256, L"%ls, %d. %ls %d %02d:%02d:%02d", static_cast<const wchar_t*>(day), time.wDay,
                      static_cast<const wchar_t*>(month), time.wYear, time.wHour, time.wMinute, time.wSecond);
    else
        std::swprintf(text, 256, L"%ls, %ls %d, %d %02d:%02d:%02d", static_cast<const wchar_t*>(day),
                      static_cast<const wchar_t*>(month), time.wDay, time.wYear, time.wHour, time.wMinute,
                      time.wSecond);
    return _bstr_t(text);
}

void CSystemDateTime::FormatDateTime()
{
    const _bstr_t text = FormatDateTime(LocalTimeNow(), LanguageCode());
    if (m_pcTime)
        ::SetWindowTextW(m_pcTime, static_cast<const wchar_t*>(text));
}

void CSystemDateTime::UpdateUI(long code, const _bstr_t& text)
{
    if (code != 1)
        return;
    const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(text);
    // A missing attribute reads as "0" and changes nothing. Only the fixed labels need resetting,
    // since each tick looks up the names and the language code afresh.
    if (document && GetNodeValueByXPath(document, L"/DTMInfo/@languageChanged", L"0") == _bstr_t(L"1"))
        SetLabels();
}
