#include "DeviceModel/methods/SecondTicker.h"

#include "dtmframework/foundation/BaseException.h"
#include "platform/win32/MultimediaTimers.h"

CSecondTicker::CSecondTicker(std::function<bool()> tick) : m_tick(std::move(tick)) {}

void CSecondTicker::OnTimer(UINT timerId, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* ticker = reinterpret_cast<CSecondTicker*>(user);
    bool goOn = false;
    try {
        goOn = ticker->m_tick();
    } catch (...) {
        goOn = false;
    }
    if (!goOn) {
        timeKillEvent(timerId);
        // The waiting thread may end the ticker once this is set: nothing of it is touched later.
        ticker->m_done.Set();
    }
}

CSecondTicker::Outcome CSecondTicker::Run(HANDLE runEnd)
{
    m_timer = timeSetEvent(1000, 500, &CSecondTicker::OnTimer, reinterpret_cast<DWORD_PTR>(this),
                           TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
    if (m_timer == 0) {
        throw CBaseException(FRAMEWORK_LOCATION(L"CSecondTicker::Run"), 512, _bstr_t(L"The timer did not start"));
    }
    HANDLE handles[2] = {m_done.GetHandle(), runEnd};
    const DWORD count = runEnd != nullptr ? 2 : 1;
    const DWORD waited = WaitForMultipleObjects(count, handles, FALSE, INFINITE);
    if (waited == WAIT_OBJECT_0) {
        return TICKS_ENDED;
    }
    Stop();
    if (waited == WAIT_OBJECT_0 + 1) {
        return RUN_ENDED;
    }
    throw CBaseException(FRAMEWORK_LOCATION(L"CSecondTicker::Run"), 512, _bstr_t(L"The wait for the timer failed"));
}

void CSecondTicker::Stop()
{
    // A tick that has ended the timer itself sets the done event before it returns.
    if (timeKillEvent(m_timer) != TIMERR_NOERROR) {
        WaitForSingleObject(m_done.GetHandle(), INFINITE);
    }
}
