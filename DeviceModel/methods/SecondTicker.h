// A count of seconds for the pages that wait on their own (the delay, the timed message): a
// periodic multimedia timer of 1000 ms (resolution 500 ms) runs the tick on the timer thread once
// a second until the tick answers false, while the method's thread waits for that end.
#pragma once

#include "dtmframework/foundation/Event.h"
#include "platform/com/Types.h"

#include <functional>

class CSecondTicker {
public:
    enum Outcome {
        TICKS_ENDED,
        // The end event was set first; no tick runs any more.
        RUN_ENDED,
    };

    // The tick must not throw; it answers whether the count goes on.
    explicit CSecondTicker(std::function<bool()> tick);
    CSecondTicker(const CSecondTicker&) = delete;
    CSecondTicker& operator=(const CSecondTicker&) = delete;

    // Starts the timer and waits without time limit for the ticks to end or for runEnd (may be
    // null) to be set. Raises CBaseException when the timer does not start or the wait fails; in
    // every case no tick runs once it returns.
    Outcome Run(HANDLE runEnd);

private:
    static void OnTimer(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
    // Ends the timer and waits for a tick that ends it meanwhile.
    void Stop();

    std::function<bool()> m_tick;
    Threading::CEvent m_done{true, false};
    UINT m_timer = 0;
};
