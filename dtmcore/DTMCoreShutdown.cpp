// The shut-down of the DTM's communication before the frame releases it, and the closing of the
// connection to the device.
#include "DeviceModel/parameters/Operations.h"
#include "dtmcore/DTMCoreImpl.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/UIManager.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/MessageLoop.h"
#include "dtmframework/foundation/ProgressTicker.h"
#include "dtmframework/foundation/ThreadRunner.h"
#include "platform/com/Apartment.h"

#include <memory>

namespace {

constexpr DWORD ShutdownTickInterval = 500;
constexpr SHORT ShutdownTickStep = 10;

// Runs one step of the shut-down; a failure is logged and the shut-down goes on with its next step.
template <class Step> void RunShutdownStep(const wchar_t* method, const _bstr_t& tag, Step&& step)
{
    try {
        step();
    }
    FRAMEWORK_CATCH_LOG_SOURCE(method, tag)
}

} // namespace

bool CDTMCoreImpl::StartShutdownThread()
{
    std::lock_guard<std::mutex> lock(m_shutdownLock);
    {
        // One shut-down at a time.
        std::lock_guard<std::mutex> order(m_orderLock);
        if (m_shutdownActive)
            return false;
        m_shutdownActive = true;
    }
    // The thread of an earlier shut-down has passed its last step: it is joined.
    if (m_shutdownThread.IsValid()) {
        WaitForSingleObject(m_shutdownThread.GetHandle(), INFINITE);
        m_shutdownThread.Close();
    }
    m_shutdownThread = Threading::CThreadRunner<CDTMCoreImpl>::Run(this, &CDTMCoreImpl::ShutdownThread);
    if (m_shutdownThread.IsValid())
        return true;
    std::lock_guard<std::mutex> order(m_orderLock);
    m_shutdownActive = false;
    return false;
}

void CDTMCoreImpl::Terminate()
{
    // An order the worker still finishes uses the base's implementation object; other queued work
    // is dropped and a running device method is aborted, so that nothing of the DTM runs after its
    // release.
    if (Threading::IsSingleThreadedApartment()) {
        // A frame's thread does not wait for the threads of the DTM (its waits would hold up those
        // of the frame's other DTMs that run inside them, and a thread may wait for this one): they
        // are told to end, and while one still runs the base stays for the end of the DTM, which
        // joins them on a thread of its own (CDTMCore::End).
        StopWorkerForRelease(CFlushAllButOrdersPredicate());
        if (CUIManager* manager = GetUIManager())
            manager->EndNotificationThreadIfIdle();
        if (HasThreadsToEnd())
            return;
        CDTMBase::Terminate();
        return;
    }
    WaitForShutdownThread();
    if (!StopWorkerForRelease(CFlushAllButOrdersPredicate()))
        return; // the worker still uses the core and the base: both stay
    CDTMBase::Terminate();
}

bool CDTMCoreImpl::HasThreadsToEnd()
{
    if (m_workerQueue.HasThread())
        return true;
    if (CUIManager* manager = GetUIManager(); manager && manager->HasNotificationThread())
        return true;
    // A shut-down thread past its last step is joined without waiting for anything.
    std::lock_guard<std::mutex> lock(m_orderLock);
    return m_shutdownActive;
}

void CDTMCoreImpl::EndThreads()
{
    WaitForShutdownThread();
    m_workerQueue.Stop(false);
}

void CDTMCoreImpl::WaitForShutdownThread()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_shutdownLock);
            if (!m_shutdownThread.IsValid() || m_shutdownThread.GetId() == GetCurrentThreadId())
                return;
            bool active = false;
            {
                std::lock_guard<std::mutex> order(m_orderLock);
                active = m_shutdownActive;
            }
            if (!active) {
                WaitForSingleObject(m_shutdownThread.GetHandle(), INFINITE);
                m_shutdownThread.Close();
                return;
            }
        }
        // The shut-down's events to the frame may need this thread's apartment meanwhile.
        Threading::PumpMessages();
        Sleep(10);
    }
}

unsigned CDTMCoreImpl::ShutdownThread()
{
    const _bstr_t tag = GetTag();
    const HRESULT com = CoInitialize(nullptr);
    std::unique_ptr<CProgressTicker> ticker;
    RunShutdownStep(L"CDTMCoreImpl::ShutdownThread", tag, [&] {
        ticker.reset(CProgressTicker::Create());
        if (ticker->Initialize(this, nullptr, true))
            ticker->RunProgress(ShutdownTickInterval, ShutdownTickStep,
                                GetLanguageText(L"DTMCOREIMPL_SHUTDOWN_THREAD"));
    });
    RunShutdownStep(L"CDTMCoreImpl::ShutdownThread", tag, [&] {
        // Queued work is dropped; an accepted upload or download still runs and finishes its order.
        m_workerQueue.RemoveIf(CFlushAllButOrdersPredicate());
        auto* close = new CommandRequest(CommandRequestType::CloseConnection, _bstr_t(L""));
        if (!PostRequest(close))
            delete close;
    });
    RunShutdownStep(L"CDTMCoreImpl::ShutdownThread", tag, [&] {
        IOperations* operations = m_pDeviceModel ? m_pDeviceModel->GetOperations() : nullptr;
        if (operations && operations->IsMethodRunning())
            operations->Cancel();
        // A method that waits for the user, in an abort method too, ends: the worker must stop.
        EndMethodWaits();
    });
    // The worker closes the connection before it ends.
    RunShutdownStep(L"CDTMCoreImpl::ShutdownThread", tag, [&] { m_workerQueue.Stop(false); });
    RunShutdownStep(L"CDTMCoreImpl::ShutdownThread", tag, [&] { m_communicationProvider.Uninitialize(); });
    RunShutdownStep(L"CDTMCoreImpl::ShutdownThread", tag, [&] {
        if (ticker) {
            ticker->StopProgress(true);
            ticker->Terminate();
        }
    });
    ticker.reset();
    SignalPreparedToReleaseCommunication();
    {
        // From here on the thread touches nothing of the core.
        std::lock_guard<std::mutex> order(m_orderLock);
        m_shutdownActive = false;
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}

void CDTMCoreImpl::CloseConnection()
{
    CHartAccessSynchron& access = GetHartAccess();
    CBaseException failure;
    try {
        if (access.IsConnected())
            access.Disconnect();
    }
    FRAMEWORK_CATCH_CAPTURE(L"CDTMCoreImpl::CloseConnection", failure)
    // A failed disconnect is not reported: the connection is aborted instead.
    if (failure.IsSet())
        access.Abort(false);
}
