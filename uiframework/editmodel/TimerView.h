// The edit model's hidden window for its ticks: timer 10 reads the refreshing parameters of the
// current view, timer 11 clears the status message. Each WM_TIMER becomes the edit model's OnTimer.
// Window timers run on the replaceable clock, so tests move time instead of waiting.
#pragma once

#include "platform/ui/DialogImpl.h"
#include "platform/win32/Timers.h"

class CEditModel;

constexpr UINT_PTR kRefreshTimerId = 10;
constexpr UINT_PTR kStatusMessageTimerId = 11;

class CTimerView : public ATL::CDialogImpl<CTimerView> {
public:
    enum { IDD = 206 };

    explicit CTimerView(CEditModel* editModel) : m_editModel(editModel) {}
    ~CTimerView() override;
    CTimerView(const CTimerView&) = delete;
    CTimerView& operator=(const CTimerView&) = delete;

    BEGIN_MSG_MAP(CTimerView)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    END_MSG_MAP()

    // Sets the timer, or sets it again with the new period: the next tick comes one full period
    // from now. Timer 10 is never set twice.
    void StartTimer(UINT period, UINT_PTR id);
    // Timer 10 only while it runs; any other id is killed.
    void StopTimer(UINT_PTR id);
    bool IsRefreshTimerRunning() const { return m_refreshTimerRunning; }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) { return TRUE; }
    LRESULT OnTimer(UINT, WPARAM id, LPARAM, BOOL&);

    CEditModel* m_editModel;
    bool m_refreshTimerRunning = false;
};
