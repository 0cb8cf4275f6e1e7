// The progress ticker and its thread.
#pragma once

#include "dtmframework/foundation/CriticalSection.h"
#include "dtmframework/foundation/ProgressTicker.h"
#include "dtmframework/foundation/ThreadInfo.h"
#include "platform/win32/Handles.h"

// Moves a progress display from a worker thread, which the public methods steer through shared
// fields and three events. RunProgress fills the fields and wakes the thread, StopProgress signals
// it and polls the state, and Terminate waits for its end.
class CProgressTickerImpl : public CProgressTicker {
public:
    CProgressTickerImpl();
    ~CProgressTickerImpl() override;
    CProgressTickerImpl(const CProgressTickerImpl&) = delete;
    CProgressTickerImpl& operator=(const CProgressTickerImpl&) = delete;

    bool Initialize(IProgressTarget* target, IProgressTickerCallback* completion, bool show) override;
    void Terminate() override;
    bool RunProgress(DWORD interval, SHORT percentStep, const _bstr_t& text) override;
    bool RunProgress(DWORD interval, DWORD duration, const _bstr_t& text) override;
    ProgressTickerState StopProgress(bool pumpMessages) override;
    ProgressTickerState GetState() override;

private:
    unsigned ThreadProc();
    void RunStepped();
    void RunTimed();
    void Report(SHORT percent, bool show);
    void SetState(ProgressTickerState state);

    IProgressTarget* m_target = nullptr;
    IProgressTickerCallback* m_completion = nullptr;
    // RunProgress refuses this value, so it stands here only until a first timed run is accepted.
    DWORD m_duration = 0xFFFFFFFFu;
    DWORD m_interval = 0;
    SHORT m_percentStep = 0;
    _bstr_t m_text = L"";
    HANDLE m_runEvent = nullptr;
    HANDLE m_stopEvent = nullptr;
    HANDLE m_terminateEvent = nullptr;
    // RunProgress sets a run state and the thread sets idle again, which keeps two runs from
    // overlapping.
    ProgressTickerState m_state = ProgressTickerNotInitialized;
    Threading::CCriticalSection m_lock;
    Threading::ThreadInfo m_thread;
    bool m_show = true;
};
