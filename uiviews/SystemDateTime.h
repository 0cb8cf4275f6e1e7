// Custom dialog 800 of the online control, on the page of the method that sets the device's clock:
// the PC's date and time in the DTM's language, refreshed every second while the page shows it, and
// either the PC's clock ("Use System Time") or a date and a time the user picks, which the method
// handling puts into the page's reply.
// Time and time zone come from the platform's clock, which tests replace.
#pragma once

#include "dtmcore/DTMCoreInterfaces.h"
#include "platform/fdt/SatelliteInterfaces.h"
#include "platform/win32/LocalTime.h"
#include "uiviews/CustomDialogBase.h"

class CSystemDateTime : public CCustomDialogBase<CSystemDateTime, 800, ISystemDateTimeDialog> {
    using Base = CCustomDialogBase<CSystemDateTime, 800, ISystemDateTimeDialog>;

public:
    static constexpr int kPcTimeLabelId = 801;
    static constexpr int kPcTimeId = 802;
    static constexpr int kUseSystemTimeId = 803;
    static constexpr int kDateId = 804;
    static constexpr int kTimeId = 805;
    static constexpr int kDateLabelId = 806;
    static constexpr int kTimeLabelId = 807;
    static constexpr UINT_PTR kTickTimer = 2;
    static constexpr UINT_PTR kFirstTickTimer = 3;

    // Keeps the DTM's interface and asks it for its base services (none is accepted).
    explicit CSystemDateTime(IZelkParameterAccess* access);

    BEGIN_MSG_MAP(CSystemDateTime)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    COMMAND_HANDLER(kUseSystemTimeId, BN_CLICKED, OnUseSystemTimeClicked)
    CHAIN_MSG_MAP(Base)
    END_MSG_MAP()

    // Shows the dialog; the PC time follows 500 ms later, then every second.
    void Activate() override;
    void Deactivate() override;
    // Code 1 with languageChanged "1": the labels again.
    void UpdateUI(long code, const _bstr_t& text) override;

    // ISystemDateTimeDialog: the PC's local time now, the pickers' date and time.
    void GetFirstSystemTime(SYSTEMTIME& time) override;
    void GetSelectedDate(SYSTEMTIME& date) override;
    void GetSelectedTime(SYSTEMTIME& time) override;
    static SYSTEMTIME LocalTimeNow();
    // Writes the PC's date and time into the PC time display, in the DTM's language.
    void FormatDateTime();
    // The text of FormatDateTime for a time and a language code.
    _bstr_t FormatDateTime(const SYSTEMTIME& time, const _bstr_t& languageCode);
    void SetLabels();
    bool IsUsingSystemTime();

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM id, LPARAM, BOOL& handled);
    LRESULT OnUseSystemTimeClicked(WORD, WORD, HWND, BOOL&);
    void Tick();
    _bstr_t Text(const wchar_t* key);
    _bstr_t LanguageCode();

    CComPtr<IZelkParameterAccess> m_access;
    CComPtr<IDTMBaseServices> m_baseServices;
    HWND m_pcTime = nullptr;
    HWND m_useSystemTime = nullptr;
    HWND m_date = nullptr;
    HWND m_time = nullptr;
};
