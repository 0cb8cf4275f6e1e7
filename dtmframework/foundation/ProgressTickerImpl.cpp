/*
 * Sends progress reports from one worker thread that waits on events between runs. RunProgress
 * stores the parameters and the kind of run, then signals the run event; ThreadProc reports 0,
 * enters the stepped or timed loop, reports 100 and sets the state back to idle. Parameters and
 * state are shared under one lock, which the thread gives up before it calls the target or the
 * completion. Initialize has to succeed before a run can start, and Terminate ends the thread
 * before it closes the events.
 */
#include "dtmframework/foundation/ProgressTickerImpl.h"

#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/MessageLoop.h"
#include "dtmframework/foundation/ThreadRunner.h"
#include "platform/com/Apartment.h"
#include "platform/win32/Clock.h"

#include <algorithm>

CProgressTickerImpl::CProgressTickerImpl() = default;

CProgressTickerImpl::~CProgressTickerImpl()
{
    // The thread works on this object's members, so it has to end before they are destroyed.
    Terminate();
}

bool CProgressTickerImpl::Initialize(IProgressTarget* target, IProgressTickerCallback* completion, bool show)
{
    CAutoLock lock(m_lock.Get());
    m_target = target;
    m_completion = completion;
    m_show = show;
    // A repeated call only replaces the three values above. Report reads the target anew each
    // time, while a run keeps the show flag and completion it copied at its start.
    if (m_state != ProgressTickerNotInitialized)
        return true;
    // Run and stop reset themselves once a wait has taken them. Terminate is a manual-reset event
    // and stays signalled, so it ends the loop of the current run and then also the outer wait in
    // ThreadProc.
    m_runEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_stopEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_terminateEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The thread copies event handles into its wait array on entry, so all three events must exist
    // before it starts.
    if (m_runEvent && m_stopEvent && m_terminateEvent && !m_thread.IsValid())
        m_thread = Threading::CThreadRunner<CProgressTickerImpl>::Run(this, &CProgressTickerImpl::ThreadProc);
    if (!m_runEvent || !m_stopEvent || !m_terminateEvent || !m_thread.IsValid()) {
        for (HANDLE* event : {&m_runEvent, &m_stopEvent, &m_terminateEvent}) {
            if (*event)
                CloseHandle(*event);
            *event = nullptr;
        }
        return false;
    }
    m_state = ProgressTickerIdle;
    return true;
}

void CProgressTickerImpl::Terminate()
{
    {
        CAutoLock lock(m_lock.Get());
        if (m_state == ProgressTickerNotInitialized)
            return;
    }
    // The lock is not held during this wait: the thread needs it in Report and SetState before it
    // can finish, and holding it here would block both sides. The events are closed only after the
    // thread is gone, since it may still be waiting on them.
    if (m_thread.IsValid()) {
        SetEvent(m_terminateEvent);
        Threading::WaitForObjectWithMessageLoop(m_thread.GetHandle(), INFINITE);
        m_thread.Close();
    }
    CAutoLock lock(m_lock.Get());
    for (HANDLE* event : {&m_terminateEvent, &m_stopEvent, &m_runEvent}) {
        if (*event)
            CloseHandle(*event);
        *event = nullptr;
    }
    m_state = ProgressTickerNotInitialized;
}

bool CProgressTickerImpl::RunProgress(DWORD interval, SHORT percentStep, const _bstr_t& text)
{
    CAutoLock lock(m_lock.Get());
    if (m_state == ProgressTickerNotInitialized)
        throw CBaseException(FRAMEWORK_LOCATION(L"CProgressTickerImpl::RunProgress"), 528, L"");
    if (percentStep > 100)
        throw CBaseException(FRAMEWORK_LOCATION(L"CProgressTickerImpl::RunProgress"), 551,
                             _bstr_t(L"dwPercentStep=") + CConversions::to_string(static_cast<int>(percentStep)));
    if (m_state == ProgressTickerTimedRun || m_state == ProgressTickerSteppedRun)
        return false;
    m_interval = interval;
    m_percentStep = percentStep;
    m_text = text;
    // The state is set before the event because ThreadProc picks the loop by it. If the signal
    // fails, it goes back to idle, or later runs would be refused as overlapping.
    m_state = ProgressTickerSteppedRun;
    // A stop that came while no run was in progress must not end this run.
    ResetEvent(m_stopEvent);
    if (!SetEvent(m_runEvent)) {
        m_state = ProgressTickerIdle;
        return false;
    }
    return true;
}

bool CProgressTickerImpl::RunProgress(DWORD interval, DWORD duration, const _bstr_t& text)
{
    CAutoLock lock(m_lock.Get());
    if (m_state == ProgressTickerTimedRun || m_state == ProgressTickerSteppedRun)
        return false;
    if (m_state == ProgressTickerNotInitialized)
        throw CBaseException(FRAMEWORK_LOCATION(L"CProgressTickerImpl::RunProgress"), 528, L"");
    if (duration == 0xFFFFFFFFu)
        return false;
    m_interval = interval;
    m_duration = duration;
    m_text = text;
    m_state = ProgressTickerTimedRun;
    ResetEvent(m_stopEvent);
    if (!SetEvent(m_runEvent)) {
        m_state = ProgressTickerIdle;
        return false;
    }
    return true;
}

// Must not be called from the ticker's own thread, for instance out of a report or the completion:
// that thread sets the idle state only after the callback has returned, so the loop below would
// never end.
ProgressTickerState CProgressTickerImpl::StopProgress(bool pumpMessages)
{
    HANDLE stop;
    {
        CAutoLock lock(m_lock.Get());
        stop = m_stopEvent;
        if (m_state == ProgressTickerIdle || m_state == ProgressTickerNotInitialized)
            return m_state;
    }
    SetEvent(stop);
    // Idle is set after the closing report of 100, so once this loop ends the stopped run sends
    // nothing more. Sleep(0) gives the processor to other ready threads between polls.
    for (;;) {
        ProgressTickerState state = GetState();
        if (state == ProgressTickerIdle || state == ProgressTickerNotInitialized)
            return state;
        if (pumpMessages)
            Threading::PumpMessages();
        Sleep(0);
    }
}

ProgressTickerState CProgressTickerImpl::GetState()
{
    CAutoLock lock(m_lock.Get());
    return m_state;
}

void CProgressTickerImpl::SetState(ProgressTickerState state)
{
    CAutoLock lock(m_lock.Get());
    m_state = state;
}

void CProgressTickerImpl::Report(SHORT percent, bool show)
{
    IProgressTarget* target;
    _bstr_t text;
    {
        // Target and text are copied so that the call below runs without the lock; a slow target
        // then does not hold up GetState or StopProgress in other threads.
        CAutoLock lock(m_lock.Get());
        target = m_target;
        text = m_text;
    }
    if (target)
        target->SignalProgress(text, percent, show);
}

unsigned CProgressTickerImpl::ThreadProc()
{
    HRESULT com = CoInitialize(nullptr);
    const HANDLE events[2] = {m_terminateEvent, m_runEvent};
    for (;;) {
        // When both events are signalled the lower index wins, so termination goes before a new
        // run. A failed wait leaves the loop as well.
        DWORD result = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        if (result != WAIT_OBJECT_0 + 1)
            break;
        bool show;
        ProgressTickerState state;
        {
            CAutoLock lock(m_lock.Get());
            show = m_show;
            state = m_state;
        }
        // A failing report never ends the thread.
        try {
            Report(0, show);
            if (state == ProgressTickerSteppedRun)
                RunStepped();
            else if (state == ProgressTickerTimedRun)
                RunTimed();
        } catch (...) {
            LogCurrentException(FRAMEWORK_LOCATION(L"CProgressTickerImpl::ThreadProc"));
        }
        // The closing report has its own try block, so it is still attempted when the run ended
        // with an exception.
        try {
            Report(100, false);
        } catch (...) {
            LogCurrentException(FRAMEWORK_LOCATION(L"CProgressTickerImpl::ThreadProc"));
        }
        SetState(ProgressTickerIdle);
    }
    SetState(ProgressTickerIdle);
    // Only a successful CoInitialize may be balanced by CoUninitialize.
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}

void CProgressTickerImpl::RunStepped()
{
    DWORD interval;
    SHORT step;
    bool show;
    {
        CAutoLock lock(m_lock.Get());
        interval = m_interval;
        step = m_percentStep;
        show = m_show;
    }
    const HANDLE events[2] = {m_terminateEvent, m_stopEvent};
    int percent = 0;
    for (;;) {
        // The time-out is the tick. Any other result, be it stop, terminate or a failed wait, ends
        // the run.
        if (WaitForMultipleObjects(2, events, FALSE, interval) != WAIT_TIMEOUT)
            return;
        // With step 30 the reports are 30, 60, 90, 100 and then 30 again; the sum 120 is cut to
        // 100.
        percent = std::min(percent + step, 100);
        Report(static_cast<SHORT>(percent), show);
        if (percent == 100)
            percent = 0; // the next report is one step again
    }
}

void CProgressTickerImpl::RunTimed()
{
    DWORD interval;
    DWORD duration;
    bool show;
    IProgressTickerCallback* completion;
    {
        CAutoLock lock(m_lock.Get());
        interval = m_interval;
        duration = m_duration;
        show = m_show;
        completion = m_completion;
    }
    const HANDLE events[2] = {m_terminateEvent, m_stopEvent};
    const DWORD start = GetTickCount();
    DWORD elapsed = 0;
    for (;;) {
        // The subtraction cannot wrap, because the loop is left as soon as elapsed reaches
        // duration. The last wait is shortened to end on time: interval 400 and duration 1000 give
        // waits of about 400, 400 and 200. Duration 0 waits 0 and completes at once.
        DWORD wait = std::min(interval, duration - elapsed);
        if (WaitForMultipleObjects(2, events, FALSE, wait) != WAIT_TIMEOUT)
            return;
        // Unsigned subtraction stays right when the tick count wraps during the run.
        elapsed = GetTickCount() - start;
        if (elapsed >= duration) {
            // Told before ThreadProc sends the closing 100; a run that is stopped or terminated
            // returns above and skips it.
            if (completion)
                completion->OnProgressCompleted();
            return;
        }
        // Adding 0.5 makes the cut to int round to nearest: 666 of 1000 gives 67.1, reported as
        // 67.
        double share = static_cast<double>(elapsed) / static_cast<double>(duration) * 100.0 + 0.5;
        Report(static_cast<SHORT>(static_cast<int>(share)), show);
    }
}
