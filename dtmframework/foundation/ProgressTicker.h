// Keeps the frame's progress display moving while an operation cannot report its own progress.
#pragma once

#include "dtmframework/foundation/ProgressTarget.h"
#include "platform/com/Bstr.h"

enum ProgressTickerState : LONG {
    ProgressTickerTimedRun = 0,
    ProgressTickerSteppedRun = 1,
    ProgressTickerNotInitialized = 2,
    ProgressTickerIdle = 3,
};

// Told when a timed run has reached its duration.
class IProgressTickerCallback {
public:
    virtual ~IProgressTickerCallback() = default;
    virtual void OnProgressCompleted() = 0;
};

class CProgressTicker {
public:
    virtual ~CProgressTicker() = default;
    // Stores the target, completion and show flag; creates the events and starts the thread once.
    virtual bool Initialize(IProgressTarget* target, IProgressTickerCallback* completion, bool show) = 0;
    // Ends the thread and closes the events; the ticker is then not initialised.
    virtual void Terminate() = 0;
    // Stepped run: reports 0, then the percentage raised by step every interval (capped at 100,
    // then starting over at step), and 100 with show false when stopped. Throws CBaseException
    // 528 when not initialised and 551 for a step above 100; false while a run is in progress.
    virtual bool RunProgress(DWORD interval, SHORT percentStep, const _bstr_t& text) = 0;
    // Timed run: reports the share of duration that has passed every interval, tells the
    // completion when it is reached, then reports 100 with show false. False while a run is in
    // progress or for the duration 0xFFFFFFFF; 528 when not initialised.
    virtual bool RunProgress(DWORD interval, DWORD duration, const _bstr_t& text) = 0;
    // Ends the current run and waits for the thread to be idle, pumping messages when asked.
    // Returns the state reached (idle or not initialised).
    virtual ProgressTickerState StopProgress(bool pumpMessages) = 0;
    virtual ProgressTickerState GetState() = 0;

    // A new, not yet initialised ticker, owned by the caller.
    static CProgressTicker* Create();
};
