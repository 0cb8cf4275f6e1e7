/*
 * Carries out a run that refreshes the online data set from the device and keeps a flag saying
 * whether the last outcome was good. A run goes from the start signals through the choice of
 * parameters, the reads, the update rules and the commit to FinishRun, which sets the flag and
 * sends the end signals. Errors inside a run travel as exceptions up to
 * CreateConsistentOnlineDataSet and leave it only as false. Abort merely sets a flag under the
 * critical section; the reading loop picks it up between two parameters.
 */
#include "DeviceModel/services/OnlineConsistencyService.h"

#include "DeviceModel/commands/Communication.h"
#include "DeviceModel/commands/CommunicationOptimizer.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "dtmframework/HART/HartBaseLibraryInterfaces.h"
#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/UIManager.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"

COnlineConsistencyService::COnlineConsistencyService(ICommunication* communication, IVirtualMemory* onlineDataSet,
                                                     CBaseLibraryInterfaces* baseLibraryInterfaces)
    : m_pCommunication(communication), m_pBaseLibraryInterfaces(baseLibraryInterfaces), m_pOnlineDataSet(onlineDataSet)
{
    InitializeCriticalSection(&m_lock);
}

COnlineConsistencyService::~COnlineConsistencyService()
{
    DeleteCriticalSection(&m_lock);
}

bool COnlineConsistencyService::IsConsistent()
{
    CAutoLock lock(&m_lock);
    return m_consistent;
}

void COnlineConsistencyService::SetInconsistent()
{
    CAutoLock lock(&m_lock);
    m_consistent = false;
}

void COnlineConsistencyService::SetConsistent()
{
    CAutoLock lock(&m_lock);
    m_consistent = true;
}

void COnlineConsistencyService::Abort()
{
    CAutoLock lock(&m_lock);
    m_abort = true;
}

bool COnlineConsistencyService::WasAborted()
{
    CAutoLock lock(&m_lock);
    // Both flags count: m_aborted for a request that CheckAbort has taken over, m_abort for one
    // that came too late for the loop to see.
    return m_aborted || m_abort;
}

void COnlineConsistencyService::NotifyAll(LONG code, const wchar_t* text)
{
    if (m_pBaseLibraryInterfaces != nullptr && m_pBaseLibraryInterfaces->m_pUIManager != nullptr) {
        m_pBaseLibraryInterfaces->m_pUIManager->NotifyAll(code, _bstr_t(text));
    }
}

void COnlineConsistencyService::SignalProgress(const wchar_t* titleKey, WORD percent, bool show)
{
    if (m_pBaseLibraryInterfaces != nullptr && m_pBaseLibraryInterfaces->m_pDTMBase != nullptr) {
        // The start and end signals pass no key and so show an empty title.
        const _bstr_t title = titleKey != nullptr ? GetLanguageText(titleKey) : _bstr_t(L"");
        m_pBaseLibraryInterfaces->m_pDTMBase->SignalProgress(title, static_cast<SHORT>(percent), show);
    }
}

void COnlineConsistencyService::CheckAbort(const wchar_t* method)
{
    // The request is copied out and turned into m_aborted in one locked step, so it stops the run
    // once and is still known when the result is reported. The throw comes after the lock is
    // released.
    bool abort = false;
    {
        CAutoLock lock(&m_lock);
        abort = m_abort;
        if (abort) {
            m_abort = false;
            m_aborted = true;
        }
    }
    if (abort) {
        SetInconsistent();
        throw CBaseException(FRAMEWORK_LOCATION(method), _bstr_t(L"Online Consistency Aborted"), _bstr_t(L""));
    }
}

void COnlineConsistencyService::SignalStart()
{
    {
        // An abort request belongs to the run it was made for; one left from before does not
        // stop this run.
        CAutoLock lock(&m_lock);
        m_abort = false;
        m_aborted = false;
    }
    SignalProgress(nullptr, 0, true);
    NotifyAll(kNotifyStarted, L"");
    NotifyAll(kNotifyProgress, L"0");
}

void COnlineConsistencyService::SignalEnd(bool success)
{
    NotifyAll(kNotifyProgress, L"100");
    SignalProgress(nullptr, 100, true);
    // WasAborted must be asked before m_abort is cleared below, or a request that came after the
    // last check would be reported as "error". After a success such a request changes nothing: the
    // result stays "success".
    NotifyAll(kNotifyResult, success ? L"success" : (WasAborted() ? L"canceled" : L"error"));
    SignalProgress(nullptr, 100, false);
    CAutoLock lock(&m_lock);
    m_abort = false;
}

bool COnlineConsistencyService::CreateConsistentOnlineDataSet()
{
    bool result = false;
    CBaseException error;
    try {
        SignalStart();
        m_parameterIds = m_readSubsetFlag == 0 ? m_pOnlineDataSet->GetParametersWithUpdaters()
                                               : m_pOnlineDataSet->GetReadableParameters();
        ReadParameterList();
        // The update rules work on the values just read, so they follow the reads, and they
        // precede the commit so that their results go in with it. A failure in either step also
        // makes the run fail, because result is set last.
        m_pOnlineDataSet->RunAllUpdaters(true);
        m_pOnlineDataSet->GetBufferAdministration()->CommitWorkingCopy();
        result = true;
    }
    FRAMEWORK_CATCH_CAPTURE(L"COnlineConsistencyService::CreateConsistentOnlineDataSet", error)
    FinishRun(result);
    return result;
}

void COnlineConsistencyService::FinishRun(bool success)
{
    if (success) {
        SetConsistent();
    } else {
        try {
            if (ICommunicationOptimizer* optimizer = m_pCommunication->GetOptimizer()) {
                // SelectParametersToRead has already announced every chosen parameter as pending,
                // although a failed run may have read only some of them. Clearing keeps the next
                // run from skipping the rest.
                optimizer->Clear();
            }
        } catch (...) {
            // The optimizer forgets nothing more than it can; the run's outcome stands.
        }
        SetInconsistent();
    }
    try {
        SignalEnd(success);
    } catch (...) {
        // The signals are reports only; the result stands.
    }
}

void COnlineConsistencyService::ReadParameterList()
{
    ICommunicationOptimizer* optimizer = m_pCommunication->GetOptimizer();
    if (optimizer != nullptr) {
        ReadParameters(SelectParametersToRead(m_parameterIds, optimizer));
    } else {
        ReadParameters(m_parameterIds);
    }
}

std::vector<LONG> COnlineConsistencyService::SelectParametersToRead(const std::vector<LONG>& ids,
                                                                    ICommunicationOptimizer* optimizer)
{
    std::vector<LONG> selected;
    for (LONG id : ids) {
        if (optimizer->NeedsRead(id)) {
            // All chosen ids are announced before the first one is read.
            optimizer->AddPending(id);
            selected.push_back(id);
        }
    }
    return selected;
}

void COnlineConsistencyService::ReadParameters(const std::vector<LONG>& ids)
{
    const auto count = static_cast<double>(ids.size());
    DWORD counter = 0;
    for (LONG id : ids) {
        // The check sits outside the attempts, so a request made during a failing read waits until
        // that parameter has succeeded or used up its attempts.
        CheckAbort(L"COnlineConsistencyService::ReadParameters");
        CBaseException error;
        for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
            // Each attempt starts without an error: if two attempts fail and the third succeeds,
            // nothing is left to rethrow and the loop ends there.
            error = CBaseException();
            try {
                m_pCommunication->ReadParameter(id);
            }
            FRAMEWORK_CATCH_CAPTURE(L"COnlineConsistencyService::ReadParameters", error)
            if (!error.IsSet()) {
                break;
            }
        }
        if (error.IsSet()) {
            error.Rethrow(FRAMEWORK_LOCATION(L"COnlineConsistencyService::ReadParameters"));
        }
        ++counter;
        // The fraction is cut off: three parameters report 33, 66 and 100. With an empty list the
        // loop body never runs, so there is no division by zero.
        const auto percent = static_cast<WORD>(static_cast<double>(counter) / count * 100.0);
        SignalProgress(L"ONLINE_CONSISTENCY_LOADING", percent, true);
        NotifyAll(kNotifyProgress, CConversions::to_string(static_cast<unsigned int>(percent)));
    }
}
