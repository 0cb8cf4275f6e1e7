#include "uiframework/editmodel/TimerView.h"

#include "uiframework/editmodel/EditModel.h"

CTimerView::~CTimerView()
{
    // The window and its timers go before the object, so no tick reaches a dead edit model.
    if (IsWindow())
        DestroyWindow();
}

void CTimerView::StartTimer(UINT period, UINT_PTR id)
{
    if (!IsWindow())
        return;
    if (id == kRefreshTimerId && m_refreshTimerRunning)
        KillTimer(id);
    SetTimer(id, period);
    if (id == kRefreshTimerId)
        m_refreshTimerRunning = true;
}

void CTimerView::StopTimer(UINT_PTR id)
{
    if (id == kRefreshTimerId) {
        if (!m_refreshTimerRunning)
            return;
        m_refreshTimerRunning = false;
    }
    if (IsWindow())
        KillTimer(id);
}

LRESULT CTimerView::OnTimer(UINT, WPARAM id, LPARAM, BOOL&)
{
    if (m_editModel)
        m_editModel->OnTimer(static_cast<UINT_PTR>(id));
    return 0;
}
