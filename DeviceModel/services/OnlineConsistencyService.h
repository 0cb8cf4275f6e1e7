// Makes the online data set (data set 2) hold what the device holds and remembers whether it does.
// A run reads a list of parameters through the communication service, lets the data set run its
// update rules and commit its working copy, and reports progress and the outcome to the frame and
// to every open control.
#pragma once

#include "platform/com/Types.h"
#include "platform/win32/CriticalSection.h"

#include <vector>

class CBaseLibraryInterfaces;
class ICommunication;
class ICommunicationOptimizer;
class IVirtualMemory;

class IOnlineConsistencyService {
public:
    virtual ~IOnlineConsistencyService() = default;
    // One run; true when every parameter was read. Never throws.
    virtual bool CreateConsistentOnlineDataSet() = 0;
    virtual bool IsConsistent() = 0;
    virtual void SetInconsistent() = 0;
    virtual void SetConsistent() = 0;
    // Asks a running run to stop before its next parameter; does not wait.
    virtual void Abort() = 0;
    virtual LONG GetReadSubsetFlag() = 0;
    // 0: the run reads the parameters that carry update rules; other values: the readable ones.
    virtual void SetReadSubsetFlag(LONG flag) = 0;
};

class COnlineConsistencyService : public IOnlineConsistencyService {
public:
    // UI notification codes of a run.
    static constexpr LONG kNotifyProgress = 140;
    static constexpr LONG kNotifyStarted = 141;
    static constexpr LONG kNotifyResult = 142;
    // Read attempts per parameter.
    static constexpr int kReadAttempts = 5;

    // Every collaborator is borrowed.
    COnlineConsistencyService(ICommunication* communication, IVirtualMemory* onlineDataSet,
                              CBaseLibraryInterfaces* baseLibraryInterfaces);
    COnlineConsistencyService(const COnlineConsistencyService&) = delete;
    COnlineConsistencyService& operator=(const COnlineConsistencyService&) = delete;
    ~COnlineConsistencyService() override;

    bool CreateConsistentOnlineDataSet() override;
    bool IsConsistent() override;
    void SetInconsistent() override;
    void SetConsistent() override;
    void Abort() override;
    LONG GetReadSubsetFlag() override { return m_readSubsetFlag; }
    void SetReadSubsetFlag(LONG flag) override { m_readSubsetFlag = flag; }

protected:
    // Clears an abort request left from before this run, then sends the start signals.
    void SignalStart();
    // Sends the end signals: "success", "canceled" when the run was aborted, else "error".
    void SignalEnd(bool success);
    // The end of a run: the consistent flag, after a failure also a cleared read optimizer (the next
    // read fetches every parameter again), then the end signals. Never throws.
    void FinishRun(bool success);
    void ReadParameterList();
    std::vector<LONG> SelectParametersToRead(const std::vector<LONG>& ids, ICommunicationOptimizer* optimizer);
    // Throws when an abort was requested before a parameter, or when a parameter failed every attempt.
    void ReadParameters(const std::vector<LONG>& ids);
    // Under the critical section: when an abort was requested, takes it over (the run counts as
    // aborted), marks the data set inconsistent and throws "Online Consistency Aborted".
    void CheckAbort(const wchar_t* method);
    bool WasAborted();

    void NotifyAll(LONG code, const wchar_t* text);
    void SignalProgress(const wchar_t* titleKey, WORD percent, bool show);

    std::vector<LONG> m_parameterIds;
    ICommunication* m_pCommunication;
    CBaseLibraryInterfaces* m_pBaseLibraryInterfaces;
    IVirtualMemory* m_pOnlineDataSet;
    bool m_consistent = false;
    bool m_abort = false;
    // Set when an abort request stopped the current run; cleared at the start of each run.
    bool m_aborted = false;
    LONG m_readSubsetFlag = 0;
    // Guards the consistent, abort and aborted flags.
    CRITICAL_SECTION m_lock;
};
