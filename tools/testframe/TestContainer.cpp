/*
 * Answers and records the calls a DTM makes on its frame, with settings that can change while
 * calls run. The interface methods turn their arguments into text and pass them to Answer, which
 * picks the failure, the script or the default and then records the call with its result. PutFlag
 * and PutText turn the chosen answer into the COM out value and the HRESULT. m_lock guards the
 * settings but is not held while an observer, a script or the save handler runs, because these may
 * call back into the container. Opening and closing controls is handed to m_post after the request
 * was accepted. Clear must come before the container is dropped if a DTM in the topology holds the
 * container, or the two keep each other alive.
 */
#include "tools/testframe/TestContainer.h"

#include "platform/win32/Threads.h"

#include <utility>

namespace testframe {

namespace {
// These texts are recorded with each call and are also the first half of the "Interface::Method"
// key that SetScript takes. Changing one here means that scripts set under the old name are no
// longer found.
constexpr const wchar_t* kContainer = L"IFdtContainer";
constexpr const wchar_t* kEvents = L"IDtmEvents";
constexpr const wchar_t* kTopology = L"IFdtTopology";
constexpr const wchar_t* kAuditTrail = L"IDtmAuditTrailEvents";
constexpr const wchar_t* kExplorer = L"IExplorerContainer";
} // namespace

std::wstring ArgumentText(BSTR text)
{
    return platform::ToWString(text);
}

// VARIANT_TRUE is -1 and VARIANT_FALSE is 0. Any other value is kept as its number, so a caller
// that passes 1 is recorded as "1" and not as "true".
std::wstring ArgumentText(VARIANT_BOOL flag)
{
    return flag == VARIANT_TRUE ? L"true" : flag == VARIANT_FALSE ? L"false" : std::to_wstring(flag);
}

std::wstring ArgumentText(LONG number)
{
    return std::to_wstring(number);
}

// The recorder must not be null, since Answer uses it unchecked. post is needed as soon as a
// control handler is set.
CTestContainer::CTestContainer(std::shared_ptr<CCallRecorder> recorder, std::function<void(std::function<void()>)> post)
    : m_recorder(std::move(recorder)), m_post(std::move(post))
{
}

// Replaces the whole entry of the interface, so setting Answer undoes an earlier Off or Fail. The
// failure code is used only with Fail.
void CTestContainer::SetBehaviour(REFIID iid, InterfaceBehaviour behaviour, HRESULT failure)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_behaviours[iid] = Behaviour{behaviour, failure};
}

void CTestContainer::SetScript(const std::wstring& name, FrameScript script)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (script)
        m_scripts[name] = std::move(script);
    else
        m_scripts.erase(name);
}

void CTestContainer::SetObserver(std::function<void(const FrameCall& call)> observer)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_observer = std::move(observer);
}

void CTestContainer::SetSaveAnswer(SaveAnswer answer)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_saveAnswer = answer;
}

// With an empty handler an accepted request succeeds without saving anything.
void CTestContainer::SetSaveHandler(std::function<HRESULT()> save)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_save = std::move(save);
}

// A failing result still takes up one UserDialog call, but its text is not handed out, because
// PutText gives null for a failure.
void CTestContainer::AddDialogAnswer(const std::wstring& answer, HRESULT result)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_dialogAnswers.push_back(FrameAnswer{result, VARIANT_TRUE, answer});
}

std::size_t CTestContainer::PendingDialogAnswers() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_dialogAnswers.size();
}

void CTestContainer::SetXmlSchemaPath(const std::wstring& path)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_schemaPath = path;
}

// The map holds a reference to the DTM until the tag is set again, removed with a null dtm, or
// Clear runs.
void CTestContainer::SetTopologyDtm(const std::wstring& systemTag, IDtm* dtm)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (dtm)
        m_topology[systemTag] = dtm;
    else
        m_topology.erase(systemTag);
}

// Both handlers are replaced together, so passing an empty function switches that one off even if
// the other is kept.
void CTestContainer::SetControlHandlers(
    std::function<void(const std::wstring& systemTag, const std::wstring& functionCall)> open,
    std::function<void(const std::wstring& invokeId)> close)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_openControl = std::move(open);
    m_closeControl = std::move(close);
}

// Interface behaviours, the save answer, the dialog answers and the schema path stay as they were;
// they hold no DTM or handler.
void CTestContainer::Clear()
{
    // These locals outlive the lock below, so the DTMs and the captures of the handlers are
    // released with m_lock free. A DTM that calls the container from its release would otherwise
    // wait for a mutex its own thread holds. Locals are destroyed in reverse order, so topology
    // goes last, when the handlers, scripts and observer are already gone.
    std::map<std::wstring, CComPtr<IDtm>> topology;
    std::function<HRESULT()> save;
    std::function<void(const std::wstring&, const std::wstring&)> open;
    std::function<void(const std::wstring&)> close;
    std::map<std::wstring, FrameScript> scripts;
    std::function<void(const FrameCall&)> observer;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        topology.swap(m_topology);
        save.swap(m_save);
        open.swap(m_openControl);
        close.swap(m_closeControl);
        scripts.swap(m_scripts);
        observer.swap(m_observer);
    }
}

// Off acts only here: a pointer obtained before the switch keeps working, and Answer treats its
// calls as usual. Each IID is looked up by itself, so switching off IDtmEvents leaves IDtmEvents2
// available.
HRESULT CTestContainer::QueryInterface(REFIID iid, void** object)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto found = m_behaviours.find(iid);
        if (found != m_behaviours.end() && found->second.behaviour == InterfaceBehaviour::Off) {
            if (object)
                *object = nullptr;
            return E_NOINTERFACE;
        }
    }
    return ComObject::QueryInterface(iid, object);
}

void* CTestContainer::FindBaseInterface(REFIID iid)
{
    // The cast picks one base for IDispatch, so that each query yields the same pointer.
    // Converting this straight to void* would lose the adjustment to that base.
    if (IsEqualIID(iid, IID_IDispatch))
        return static_cast<IFdtContainer*>(this);
    return nullptr;
}

FrameAnswer CTestContainer::Answer(REFIID iid, const wchar_t* interfaceName, const wchar_t* method,
                                   std::vector<std::wstring> arguments, const std::function<FrameAnswer()>& byDefault)
{
    // The observer and the script see S_OK as the result, because the real one is known only after
    // the answer.
    FrameCall call{interfaceName, method, std::move(arguments), S_OK, GetCurrentThreadId()};
    Behaviour behaviour;
    FrameScript script;
    std::function<void(const FrameCall&)> observer;
    {
        // Everything the call needs is copied in one locked step and used after the lock is
        // released. m_lock is not recursive, so a script that calls SetScript or AddDialogAnswer
        // would hang if it ran under it. A setting changed during the call counts from the next
        // call on.
        std::lock_guard<std::mutex> lock(m_lock);
        const auto found = m_behaviours.find(iid);
        if (found != m_behaviours.end())
            behaviour = found->second;
        const auto scripted = m_scripts.find(call.Name());
        if (scripted != m_scripts.end())
            script = scripted->second;
        observer = m_observer;
    }
    if (observer)
        observer(call);
    FrameAnswer answer;
    // Fail wins over a script. When either applies, byDefault does not run, so its side effects,
    // such as saving or taking a dialog answer, do not happen.
    if (behaviour.behaviour == InterfaceBehaviour::Fail)
        answer.result = behaviour.failure;
    else if (script)
        answer = script(call);
    else
        answer = byDefault();
    // Recording comes after answering, so calls that arrive while this one is being answered are
    // recorded before it. Parameter changes reported during a save, for example, stand ahead of
    // their SaveRequest.
    call.result = answer.result;
    m_recorder->Record(std::move(call));
    return answer;
}

FrameAnswer CTestContainer::Answer(REFIID iid, const wchar_t* interfaceName, const wchar_t* method,
                                   std::vector<std::wstring> arguments, FrameAnswer byDefault)
{
    // The capture by reference is enough because the other overload runs the function before it
    // returns. Left out, byDefault is S_OK with VARIANT_TRUE and an empty text.
    return Answer(iid, interfaceName, method, std::move(arguments), [&byDefault] { return byDefault; });
}

// The flag counts only on success: an answer of E_FAIL with the default VARIANT_TRUE writes
// VARIANT_FALSE and returns E_FAIL. A null out pointer gives E_POINTER, though the call has been
// answered and recorded by then.
HRESULT CTestContainer::PutFlag(const FrameAnswer& answer, VARIANT_BOOL* out)
{
    if (!out)
        return E_POINTER;
    *out = SUCCEEDED(answer.result) ? answer.flag : VARIANT_FALSE;
    return answer.result;
}

// On success the caller owns the new BSTR and frees it; an empty text gives an empty string, not
// null. A failure writes null, so nothing is left to free.
HRESULT CTestContainer::PutText(const FrameAnswer& answer, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = SUCCEEDED(answer.result) ? SysAllocString(answer.text.c_str()) : nullptr;
    return answer.result;
}

// --- IFdtContainer ------------------------------------------------------------------------------

HRESULT CTestContainer::SaveRequest(BSTR systemTag, VARIANT_BOOL* accepted)
{
    // Counts the request for its whole length, with observer, script and save included. The
    // destructor takes it back on every way out, also when one of them throws.
    struct InProgress {
        std::atomic<int>& count;
        explicit InProgress(std::atomic<int>& c) : count(c) { ++count; }
        ~InProgress() { --count; }
    } inProgress(m_saveRequestsInProgress);
    const FrameAnswer answer = Answer(IID_IFdtContainer, kContainer, L"SaveRequest", {ArgumentText(systemTag)}, [this] {
        // The handler is copied under the lock and run after it, since the DTM being saved may
        // call the container again.
        std::function<HRESULT()> save;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            switch (m_saveAnswer) {
            case SaveAnswer::Refuse:
                return FrameAnswer{S_OK, VARIANT_FALSE, {}};
            case SaveAnswer::Fail:
                return FrameAnswer{E_FAIL, VARIANT_FALSE, {}};
            case SaveAnswer::Accept:
                break;
            }
            save = m_save;
        }
        // The frame saves while the DTM waits for the answer: a DTM that asks while it is being
        // released can be saved only then. The answer is the save's own.
        const HRESULT saved = save ? save() : S_OK;
        // Any success code of the save becomes S_OK with VARIANT_TRUE, so S_FALSE (1) counts as
        // saved. A failure such as E_FAIL is returned as it is, with VARIANT_FALSE.
        return SUCCEEDED(saved) ? FrameAnswer{} : FrameAnswer{saved, VARIANT_FALSE, {}};
    });
    return PutFlag(answer, accepted);
}

HRESULT CTestContainer::GetXMLSchemaPath(BSTR systemTag, BSTR* path)
{
    const FrameAnswer answer =
        Answer(IID_IFdtContainer, kContainer, L"GetXMLSchemaPath", {ArgumentText(systemTag)}, [this] {
            std::lock_guard<std::mutex> lock(m_lock);
            return FrameAnswer{S_OK, VARIANT_TRUE, m_schemaPath};
        });
    return PutText(answer, path);
}

// No lock state is kept: two LockDataSet calls in a row both succeed by default. A refusal needs a
// script.
HRESULT CTestContainer::LockDataSet(BSTR systemTag, VARIANT_BOOL* locked)
{
    return PutFlag(Answer(IID_IFdtContainer, kContainer, L"LockDataSet", {ArgumentText(systemTag)}), locked);
}

HRESULT CTestContainer::UnlockDataSet(BSTR systemTag, VARIANT_BOOL* unlocked)
{
    return PutFlag(Answer(IID_IFdtContainer, kContainer, L"UnlockDataSet", {ArgumentText(systemTag)}), unlocked);
}

// --- IDtmEvents ---------------------------------------------------------------------------------

HRESULT CTestContainer::OnParameterChanged(BSTR systemTag, BSTR parameters)
{
    // The event methods have no out value, so only the HRESULT of the answer reaches the DTM; a
    // flag or text set by a script is ignored.
    return Answer(IID_IDtmEvents, kEvents, L"OnParameterChanged", {ArgumentText(systemTag), ArgumentText(parameters)})
        .result;
}

HRESULT CTestContainer::OnErrorMessage(BSTR systemTag, BSTR message)
{
    return Answer(IID_IDtmEvents, kEvents, L"OnErrorMessage", {ArgumentText(systemTag), ArgumentText(message)}).result;
}

HRESULT CTestContainer::OnProgress(BSTR systemTag, BSTR title, LONG percentage, VARIANT_BOOL show)
{
    // The argument types select the ArgumentText overload: a percentage of 40 with VARIANT_TRUE is
    // recorded as "40" and "true".
    return Answer(IID_IDtmEvents, kEvents, L"OnProgress",
                  {ArgumentText(systemTag), ArgumentText(title), ArgumentText(percentage), ArgumentText(show)})
        .result;
}

HRESULT CTestContainer::OnUploadFinished(BSTR invokeId, VARIANT_BOOL success)
{
    return Answer(IID_IDtmEvents, kEvents, L"OnUploadFinished", {ArgumentText(invokeId), ArgumentText(success)}).result;
}

HRESULT CTestContainer::OnDownloadFinished(BSTR invokeId, VARIANT_BOOL success)
{
    return Answer(IID_IDtmEvents, kEvents, L"OnDownloadFinished", {ArgumentText(invokeId), ArgumentText(success)})
        .result;
}

HRESULT CTestContainer::OnApplicationClosed(BSTR invokeId)
{
    return Answer(IID_IDtmEvents, kEvents, L"OnApplicationClosed", {ArgumentText(invokeId)}).result;
}

HRESULT CTestContainer::OnFunctionChanged(BSTR systemTag)
{
    return Answer(IID_IDtmEvents, kEvents, L"OnFunctionChanged", {ArgumentText(systemTag)}).result;
}

HRESULT CTestContainer::OnChannelFunctionChanged(BSTR systemTag, BSTR channelPath)
{
    return Answer(IID_IDtmEvents, kEvents, L"OnChannelFunctionChanged",
                  {ArgumentText(systemTag), ArgumentText(channelPath)})
        .result;
}

HRESULT CTestContainer::OnPrint(BSTR systemTag, BSTR functionCall)
{
    return Answer(IID_IDtmEvents, kEvents, L"OnPrint", {ArgumentText(systemTag), ArgumentText(functionCall)}).result;
}

HRESULT CTestContainer::OnNavigation(BSTR systemTag, BSTR navigation)
{
    return Answer(IID_IDtmEvents, kEvents, L"OnNavigation", {ArgumentText(systemTag), ArgumentText(navigation)}).result;
}

HRESULT CTestContainer::OnOnlineStateChanged(BSTR systemTag, VARIANT_BOOL online)
{
    return Answer(IID_IDtmEvents, kEvents, L"OnOnlineStateChanged", {ArgumentText(systemTag), ArgumentText(online)})
        .result;
}

HRESULT CTestContainer::OnPreparedToRelease(BSTR systemTag)
{
    return Answer(IID_IDtmEvents, kEvents, L"OnPreparedToRelease", {ArgumentText(systemTag)}).result;
}

HRESULT CTestContainer::OnPreparedToReleaseCommunication(BSTR systemTag)
{
    return Answer(IID_IDtmEvents, kEvents, L"OnPreparedToReleaseCommunication", {ArgumentText(systemTag)}).result;
}

HRESULT CTestContainer::OnInvokedFunctionFinished(BSTR invokeId, VARIANT_BOOL success)
{
    return Answer(IID_IDtmEvents, kEvents, L"OnInvokedFunctionFinished",
                  {ArgumentText(invokeId), ArgumentText(success)})
        .result;
}

// A failure set for IDtmEvents does not reach this method, and a script must use the name
// "IDtmScanEvents::OnScanResponse".
HRESULT CTestContainer::OnScanResponse(BSTR invokeId, BSTR response)
{
    // IDtmEvents and IDtmScanEvents share the method; the frame records it under the scan events.
    return Answer(IID_IDtmScanEvents, L"IDtmScanEvents", L"OnScanResponse",
                  {ArgumentText(invokeId), ArgumentText(response)})
        .result;
}

// Has an IID of its own, so making IDtmEvents fail leaves this event answered as before.
HRESULT CTestContainer::OnStateChanged(BSTR systemTag, BSTR stateTransition)
{
    return Answer(IID_IDtmEvents2, L"IDtmEvents2", L"OnStateChanged",
                  {ArgumentText(systemTag), ArgumentText(stateTransition)})
        .result;
}

// --- IFdtDialog ---------------------------------------------------------------------------------

HRESULT CTestContainer::UserDialog(BSTR systemTag, BSTR dialog, BSTR* answer)
{
    // Only the default answer takes an entry from the queue; calls answered by a script or by Fail
    // leave PendingDialogAnswers unchanged. With two answers queued, the third call gets
    // E_UNEXPECTED and a null text.
    const FrameAnswer result =
        Answer(IID_IFdtDialog, L"IFdtDialog", L"UserDialog", {ArgumentText(systemTag), ArgumentText(dialog)}, [this] {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_dialogAnswers.empty())
                return FrameAnswer{E_UNEXPECTED, VARIANT_FALSE, {}}; // the script has no answer left
            FrameAnswer next = m_dialogAnswers.front();
            m_dialogAnswers.pop_front();
            return next;
        });
    return PutText(result, answer);
}

// --- IFdtActiveX --------------------------------------------------------------------------------

HRESULT CTestContainer::OpenActiveXControlRequest(BSTR systemTag, BSTR functionCall, VARIANT_BOOL* result)
{
    // The texts are copied because the BSTRs belong to the caller and may be freed once the
    // request returns, while the posted work runs later.
    const std::wstring tag = ArgumentText(systemTag);
    const std::wstring call = ArgumentText(functionCall);
    const FrameAnswer answer = Answer(IID_IFdtActiveX, L"IFdtActiveX", L"OpenActiveXControlRequest", {tag, call});
    // The test is for exactly VARIANT_TRUE (-1): a script that answers with flag 1 passes the 1 on
    // to the DTM, but no control is opened.
    if (SUCCEEDED(answer.result) && answer.flag == VARIANT_TRUE) {
        std::lock_guard<std::mutex> lock(m_lock);
        // m_post is called with m_lock held, so it must queue the work and not run it at once, or
        // a handler that calls the container would block. The work owns a copy of the handler and
        // still runs if the handler is replaced or cleared meanwhile.
        if (m_openControl)
            m_post([open = m_openControl, tag, call] { open(tag, call); });
    }
    return PutFlag(answer, result);
}

// Works like the open request: only an accepted request posts the handler, with its own copies of
// the handler and the id.
HRESULT CTestContainer::CloseActiveXControlRequest(BSTR invokeId, VARIANT_BOOL* result)
{
    const std::wstring id = ArgumentText(invokeId);
    const FrameAnswer answer = Answer(IID_IFdtActiveX, L"IFdtActiveX", L"CloseActiveXControlRequest", {id});
    if (SUCCEEDED(answer.result) && answer.flag == VARIANT_TRUE) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_closeControl)
            m_post([close = m_closeControl, id] { close(id); });
    }
    return PutFlag(answer, result);
}

// --- IFdtTopology -------------------------------------------------------------------------------

HRESULT CTestContainer::GetDtmForSystemTag(BSTR systemTag, IDtm** dtm)
{
    // Unlike in the other methods, a null out pointer is turned away before Answer, so such a call
    // is neither observed nor recorded.
    if (!dtm)
        return E_POINTER;
    *dtm = nullptr;
    CComPtr<IDtm> found;
    const FrameAnswer answer =
        Answer(IID_IFdtTopology, kTopology, L"GetDtmForSystemTag", {ArgumentText(systemTag)}, [&] {
            std::lock_guard<std::mutex> lock(m_lock);
            const auto known = m_topology.find(ArgumentText(systemTag));
            if (known == m_topology.end())
                return FrameAnswer{E_INVALIDARG, VARIANT_FALSE, {}};
            // The copy takes a reference while the lock is held, so the DTM stays alive even if
            // its tag is removed before the method returns.
            found = known->second;
            return FrameAnswer{};
        });
    // Detach passes that reference to the caller, who must release it. Only the default answer
    // fills found, so a script that succeeds yields a null DTM.
    if (SUCCEEDED(answer.result))
        *dtm = found.Detach();
    return answer.result;
}

HRESULT CTestContainer::GetChildNodes(BSTR systemTag, BSTR channelPath, BSTR* childNodes)
{
    return PutText(
        Answer(IID_IFdtTopology, kTopology, L"GetChildNodes", {ArgumentText(systemTag), ArgumentText(channelPath)}),
        childNodes);
}

// By default this answers with an empty text and leaves m_topology as it is; only SetTopologyDtm
// adds DTMs.
HRESULT CTestContainer::CreateChild(BSTR childDescription, BSTR channelPath, BSTR* answer)
{
    return PutText(Answer(IID_IFdtTopology, kTopology, L"CreateChild",
                          {ArgumentText(childDescription), ArgumentText(channelPath)}),
                   answer);
}

HRESULT CTestContainer::DeleteChild(BSTR child, BSTR channelPath, VARIANT_BOOL* result)
{
    return PutFlag(
        Answer(IID_IFdtTopology, kTopology, L"DeleteChild", {ArgumentText(child), ArgumentText(channelPath)}), result);
}

HRESULT CTestContainer::ReleaseDtmForSystemTag(BSTR systemTag, VARIANT_BOOL* result)
{
    // Tells by the flag whether the tag is known, and S_OK comes back either way. The entry stays
    // in m_topology, so GetDtmForSystemTag still finds the DTM afterwards.
    const FrameAnswer answer =
        Answer(IID_IFdtTopology, kTopology, L"ReleaseDtmForSystemTag", {ArgumentText(systemTag)}, [&] {
            std::lock_guard<std::mutex> lock(m_lock);
            const bool known = m_topology.count(ArgumentText(systemTag)) != 0;
            return FrameAnswer{S_OK, known ? VARIANT_TRUE : VARIANT_FALSE, {}};
        });
    return PutFlag(answer, result);
}

// --- IDtmAuditTrailEvents -----------------------------------------------------------------------

HRESULT CTestContainer::OnStartTransaction(BSTR systemTag, VARIANT_BOOL* accepted)
{
    // Transactions are not tracked: by default a start inside a running transaction, or an end
    // without a start, is accepted too.
    return PutFlag(Answer(IID_IDtmAuditTrailEvents, kAuditTrail, L"OnStartTransaction", {ArgumentText(systemTag)}),
                   accepted);
}

HRESULT CTestContainer::OnAuditTrailEvent(BSTR systemTag, BSTR event)
{
    return Answer(IID_IDtmAuditTrailEvents, kAuditTrail, L"OnAuditTrailEvent",
                  {ArgumentText(systemTag), ArgumentText(event)})
        .result;
}

HRESULT CTestContainer::OnEndTransaction(BSTR systemTag, VARIANT_BOOL* accepted)
{
    return PutFlag(Answer(IID_IDtmAuditTrailEvents, kAuditTrail, L"OnEndTransaction", {ArgumentText(systemTag)}),
                   accepted);
}

// --- IExplorerContainer -------------------------------------------------------------------------

HRESULT CTestContainer::ExplorerRequest1(BSTR first, BSTR second)
{
    // The four explorer requests differ only in the recorded method name, which lets each be
    // scripted on its own, while a behaviour set for the interface covers them all.
    return Answer(IID_IExplorerContainer, kExplorer, L"ExplorerRequest1", {ArgumentText(first), ArgumentText(second)})
        .result;
}

HRESULT CTestContainer::ExplorerRequest2(BSTR first, BSTR second)
{
    return Answer(IID_IExplorerContainer, kExplorer, L"ExplorerRequest2", {ArgumentText(first), ArgumentText(second)})
        .result;
}

HRESULT CTestContainer::ExplorerRequest3(BSTR first, BSTR second)
{
    return Answer(IID_IExplorerContainer, kExplorer, L"ExplorerRequest3", {ArgumentText(first), ArgumentText(second)})
        .result;
}

HRESULT CTestContainer::ExplorerRequest4(BSTR first, BSTR second)
{
    return Answer(IID_IExplorerContainer, kExplorer, L"ExplorerRequest4", {ArgumentText(first), ArgumentText(second)})
        .result;
}

} // namespace testframe
